// Runs the replacement of the waiting files of an Updater folder, as the Updater does, and
// ends itself right after the given step (see SteppingReplacer).
//   swapstepper UPDATER_FOLDER [kill N | stop N]
// Prints one line per step and "steps N" at the end.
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
    std::unique_ptr<SteppingReplacer> replacer(SteppingReplacer::fromArguments(arguments.mid(2)));
    QStringList failed;
    replacer->replaceNewFiles(arguments.at(1), &failed);
    std::printf("steps %d\n", replacer->steps());
    return failed.isEmpty() ? 0 : 1;
}
