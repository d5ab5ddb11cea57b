#include "cmainapp.h"

#include <QQmlApplicationEngine>
#include <QUrl>

int main(int argc, char** argv)
{
    CMainApp app(argc, argv);

    // Declared after the application object, so it is destroyed first on every way out.
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    if (engine.rootObjects().isEmpty())
        return -1;
    return app.exec();
}
