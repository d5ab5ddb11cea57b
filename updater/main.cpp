#include "cinstancelock.h"
#include "mainwindow.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Before anything else: a second instance must not send a request, bind the channel's
    // port or touch the log.
    CInstanceLock instance(QStringLiteral("RAQtpegl"), QStringLiteral("PMUpdateObject"));
    if (!instance.tryLock())
        return 0;

#ifdef UPDATER_WATCHDOG_MS
    // Test builds shorten the run's time limit.
    MainWindow app(argc, argv, UPDATER_WATCHDOG_MS, UPDATER_STALL_MS);
#else
    MainWindow app(argc, argv);
#endif

    // Declared after the application object, so it is destroyed first.
    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("mainwindow"), &app);
    engine.load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    if (engine.rootObjects().isEmpty())
        return -1;
    const int nResult = app.exec();
    // A log writer stuck on a file system that does not answer must not keep the process,
    // and with it the instance lock, alive: it has had its time.
    if (!app.stopLog()) {
        std::fflush(nullptr);
        std::_Exit(nResult);
    }
    return nResult;
}
