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

#include <QQmlApplicationEngine>
#include <QQmlContext>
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
