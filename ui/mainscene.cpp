#include "mainscene.h"

#include "cinstallationlinks.h"
#include "clistmodelcategory.h"
#include "clistmodelcombolist.h"
#include "clistmodeldeviceconfig.h"
#include "clistmodelproperty.h"
#include "clistmodelsongs.h"
#include "clistmodelsubtype.h"
#include "cmodulemanager.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QUrl>

void registerListModelTypes()
{
    static const bool s_bRegistered = [] {
        const char* const pszUri = "vod.zoqua.CModel";
        qmlRegisterType<CListModelProperty>(pszUri, 1, 0, "ListModelProperty");
        qmlRegisterType<CListModelCategory>(pszUri, 1, 0, "ListModelCategory");
        qmlRegisterType<CListModelSubtype>(pszUri, 1, 0, "ListModelSubtype");
        qmlRegisterType<CListModelComboList>(pszUri, 1, 0, "ListModelComboList");
        qmlRegisterType<CListModelDeviceConfig>(pszUri, 1, 0, "ListModelDeviceConfig");
        qmlRegisterType<CListModelSongs>(pszUri, 1, 0, "ListModelSongs");
        return true;
    }();
    Q_UNUSED(s_bRegistered)
}

bool loadMainScene(QQmlApplicationEngine& engine, CModuleManager* pManager)
{
    registerListModelTypes();
    engine.rootContext()->setContextProperty(QStringLiteral("manager"), pManager);
    engine.rootContext()->setContextProperty(QStringLiteral("links"), new CInstallationLinks(&engine));
    engine.load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    return !engine.rootObjects().isEmpty();
}
