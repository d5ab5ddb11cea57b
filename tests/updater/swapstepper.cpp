// Runs the replacement of the waiting files of an Updater folder, as the Updater does (the
// installation's lock held), and ends itself right after the given step (see
// SteppingReplacer).
//   swapstepper UPDATER_FOLDER [kill N | stop N]
// Prints one line per step and "steps N" at the end; only "busy" (exit code 3) when Quillane
// holds the installation.
#include "cinstallationlock.h"
#include "steppingreplacer.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2)
        return 2;
    CInstallationLock installation;
    if (!installation.tryLock(arguments.at(1))) {
        std::printf("busy\n");
        return 3;
    }
    std::unique_ptr<SteppingReplacer> replacer(SteppingReplacer::fromArguments(arguments.mid(2)));
    QStringList failed;
    replacer->replaceNewFiles(arguments.at(1), &failed);
    std::printf("steps %d\n", replacer->steps());
    return failed.isEmpty() ? 0 : 1;
}
