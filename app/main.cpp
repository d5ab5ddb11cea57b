#include "cmainapp.h"
#include "mainscene.h"

#include <QQmlApplicationEngine>

int main(int argc, char** argv)
{
    CMainApp app(argc, argv);

    // Declared after the application object, so it is destroyed first on every way out.
    QQmlApplicationEngine engine;
    if (!loadMainScene(engine, app.moduleManager()))
        return -1;
    const int nResult = app.exec();
    finishMainScene(engine);
    return nResult;
}
