#include "cmainapp.h"
#include "cmodulemanager.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QUrl>

int main(int argc, char** argv)
{
    CMainApp app(argc, argv);

    // Declared after the application object, so it is destroyed first on every way out.
    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("manager"), app.moduleManager());
    engine.load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    if (engine.rootObjects().isEmpty())
        return -1;
    return app.exec();
}
