// Runs Quillane's rollback of an Updater folder through the tool's application object, as
// its dialog's "确定" does, and ends itself right after the given step (see
// SteppingReplacer).
//   quillanestepper UPDATER_FOLDER [kill N | stop N]
// Prints one line per step and, at the end, "steps N" and "failed A,B"; only "busy" when the
// Updater holds the installation.
// Exit code: 0 when every file was rolled back, 1 when some were not, 3 when it was busy.
#include "mainwindow.h"
#include "steppingreplacer.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.size() < 2)
        return 2;
    SteppingReplacer* pReplacer = SteppingReplacer::fromArguments(arguments.mid(2));
    MainWindow app(argc, argv, arguments.at(1), pReplacer);
    app.openInstallation();
    if (app.installationBusy()) {
        std::printf("busy\n");
        return 3;
    }
    app.startFallback();
    std::printf("steps %d\nfailed %s\n", pReplacer->steps(), qPrintable(app.failedFiles().join(QLatin1Char(','))));
    return app.failedFiles().isEmpty() ? 0 : 1;
}
