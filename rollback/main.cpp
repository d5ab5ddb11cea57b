#include "cinstancelock.h"
#include "mainwindow.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QUrl>

int main(int argc, char** argv)
{
    MainWindow app(argc, argv);

    // One rollback at a time: a second instance ends without showing anything.
    CInstanceLock instance(QStringLiteral("PMFallback"), QStringLiteral("PMFallbackObject"));
    if (!instance.tryLock())
        return 0;
    // Held while the tool is open: an Updater run then leaves the installation alone.
    app.openInstallation();

    // Declared after the application object, so it is destroyed first.
    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("mainwindow"), &app);
    engine.load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    if (engine.rootObjects().isEmpty())
        return -1;
    return app.exec();
}
