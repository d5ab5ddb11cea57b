#include "mainscene.h"

#include "cinstallationlinks.h"
#include "clistmodelcategory.h"
#include "clistmodelcombolist.h"
#include "clistmodeldeviceconfig.h"
#include "clistmodelproperty.h"
#include "clistmodelsongs.h"
#include "clistmodelsubtype.h"
#include "cmodulemanager.h"
#include "cstbvalues.h"

#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlIncubationController>
#include <QUrl>

void registerSceneTypes()
{
    static const bool s_bRegistered = [] {
        const char* const pszUri = "vod.zoqua.CModel";
        qmlRegisterType<CListModelProperty>(pszUri, 1, 0, "ListModelProperty");
        qmlRegisterType<CListModelCategory>(pszUri, 1, 0, "ListModelCategory");
        qmlRegisterType<CListModelSubtype>(pszUri, 1, 0, "ListModelSubtype");
        qmlRegisterType<CListModelComboList>(pszUri, 1, 0, "ListModelComboList");
        qmlRegisterType<CListModelDeviceConfig>(pszUri, 1, 0, "ListModelDeviceConfig");
        qmlRegisterType<CListModelSongs>(pszUri, 1, 0, "ListModelSongs");
        // Only for the enums: the pages name the manager's answers as it declares them. The
        // one manager is the context property "manager".
        qmlRegisterUncreatableType<CModuleManager>(pszUri, 1, 0, "CModuleManager",
                                                   QStringLiteral("the scene's manager is the context property \"manager\""));
        return true;
    }();
    Q_UNUSED(s_bRegistered)
}

bool loadMainScene(QQmlApplicationEngine& engine, CModuleManager* pManager)
{
    registerSceneTypes();
    engine.rootContext()->setContextProperty(QStringLiteral("manager"), pManager);
    engine.rootContext()->setContextProperty(QStringLiteral("links"), new CInstallationLinks(&engine));
    engine.rootContext()->setContextProperty(QStringLiteral("stbValues"), new CStbValues(&engine));
    engine.load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    return !engine.rootObjects().isEmpty();
}

void finishMainScene(QQmlEngine& engine)
{
    // A creation still under way when the engine goes is reported by it at its end ("items
    // in the process of being created at engine destruction"). The bound only keeps a scene
    // that never stops making rows from holding up the end of the program.
    QQmlIncubationController* pController = engine.incubationController();
    QElapsedTimer timer;
    timer.start();
    while (pController && pController->incubatingObjectCount() > 0 && !timer.hasExpired(10000))
        pController->incubateFor(50);
}
