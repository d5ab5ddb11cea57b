#include "cmainapp.h"
#include "cmodulemanager.h"
#include "cmodulesettopbox.h"
#include "demovenuecloud.h"
#include "qhttpclient.h"
#include "testenvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

// The set-top box list as the box list page drives it: search, hiding offline boxes, and
// copying one setting or all settings to the other boxes, whose upload then goes to the
// cloud stand-in serving a copy of the demo venue over TLS. The operator is a basic user,
// so some rows are read-only.
namespace {

const QString kBox = QStringLiteral("setTopBox");

// Rows of the demo venue's box list.
enum DemoRow { R101, R102, R103, R105, RVIP1, R201, R202, R203, RVIP2, R301, R302, RMini1 };

struct Box
{
    QString strName;
    QString strComment;
    int nId;
    QString strType;
};

ModuleData boxList(const QList<Box>& boxes)
{
    ModuleData data;
    data.moduleId = kBox;
    for (const Box& box : boxes) {
        Template tmpl;
        tmpl.nId = box.nId;
        tmpl.strName = box.strName;
        tmpl.strComment = box.strComment;
        tmpl.strType = box.strType;
        data.templates.push_back(tmpl);
    }
    return data;
}

// One box's entry of an upload, with its settings string taken apart.
struct Entry
{
    QJsonObject object;
    QMap<QString, QString> settings;
};

// The network keys a box's static address is stored in.
const QStringList kNetworkKeys{"ipAssignment", "staticIp", "netmask", "gateway", "dns", "dns2", "ipConfiguration"};

// A settings string taken apart.
QMap<QString, QString> settingsOf(const QString& strSettings)
{
    QMap<QString, QString> settings;
    for (const QString& strPair : strSettings.split(QLatin1Char('^'), Qt::SkipEmptyParts))
        settings.insert(strPair.section(QLatin1Char('='), 0, 0), strPair.section(QLatin1Char('='), 1));
    return settings;
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The page of the box that already uses the cashier interface copied to every box.
enum class HolderPage { NotOpened, Opened, NoPageBeforeTheSave };

} // namespace

Q_DECLARE_METATYPE(HolderPage)

class TestStbListOps : public QObject
{
    Q_OBJECT

    CMainApp* app() const { return static_cast<CMainApp*>(QCoreApplication::instance()); }
    CModuleManager* manager() const { return app()->moduleManager(); }
    CModule* boxes() const { return manager()->moduleById(kBox); }

    // The demo venue as delivered, loaded again by the manager.
    void freshVenue()
    {
        QVERIFY2(m_venue.reload(), qPrintable(m_venue.errorString()));
        boxes()->m_data.templates.clear();
        manager()->refreshData();
        QTRY_COMPARE(boxes()->m_data.templates.size(), size_t(12));
        boxes()->discardUnstoredSet();
        manager()->close();
        m_cloud.clearRequests();
    }

    // Opens the box list with the pages of the first box and of the given rows loaded; the
    // first box is current again at the end.
    bool openWithPages(const QList<int>& rows)
    {
        manager()->open(kBox);
        if (!waitForPage(0))
            return false;
        for (const int nRow : rows) {
            manager()->selectTemplate(nRow);
            if (!waitForPage(nRow))
                return false;
        }
        manager()->selectTemplate(0);
        return true;
    }

    bool waitForPage(int nRow)
    {
        return QTest::qWaitFor([&] { return manager()->templateAt(nRow).groups.size() == 3; }, 10000);
    }

    // The index of the row with the key in the current box's group, which becomes selected.
    int rowOf(int nGroup, const QString& strTag)
    {
        manager()->selectSubtype(nGroup);
        for (int i = 0; i < manager()->paramCount(); ++i) {
            if (manager()->paramAt(i).strTag == strTag)
                return i;
        }
        return -1;
    }

    // Sets a row of the current box as the page does, by its label.
    void setRow(int nGroup, const QString& strTag, const QString& strValue)
    {
        const int nRow = rowOf(nGroup, strTag);
        QVERIFY2(nRow >= 0, qPrintable(strTag));
        manager()->setTemplateProperty(manager()->paramAt(nRow).strLabel, strValue);
        QCOMPARE(manager()->paramAt(nRow).strValue, strValue);
    }

    QString rowValue(int nBox, int nGroup, const QString& strTag) const
    {
        const Template& box = manager()->templateAt(nBox);
        if (size_t(nGroup) >= box.groups.size())
            return QStringLiteral("<no group>");
        const Param* pParam = CModuleSetTopBox::findParamByTag(box.groups[size_t(nGroup)].params, strTag);
        return pParam ? pParam->strValue : QStringLiteral("<no row>");
    }

    // Saves and returns the uploaded entries by box name.
    QMap<QString, Entry> save()
    {
        m_cloud.clearRequests();
        QMap<QString, Entry> entries;
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        QSignalSpy failed(manager(), &CModuleManager::saveTemplatesFailed);
        if (!manager()->saveTemplates())
            return entries;
        // The save may wait for the venue's list before its upload starts.
        if (!QTest::qWaitFor([&] { return succeeded.count() + failed.count() > 0; }, 20000))
            return entries;
        for (const CloudRequest& r : m_cloud.requests()) {
            if (r.request.query().queryItemValue(QStringLiteral("method")) != QLatin1String("set_param"))
                continue;
            for (const QJsonValue& value : QJsonDocument::fromJson(r.request.body).object().value("data").toArray()) {
                Entry entry;
                entry.object = value.toObject();
                entry.settings = settingsOf(entry.object.value(QStringLiteral("settings")).toString());
                entries.insert(entry.object.value(QStringLiteral("name")).toString(), entry);
            }
        }
        return entries;
    }

    DemoVenueCloud m_venue;
    CloudSimulator& m_cloud = m_venue.cloud();

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY2(m_venue.start(), qPrintable(m_venue.errorString()));
        manager()->setRecord(true);
        manager()->userLogin(QStringLiteral("installer"), QStringLiteral("ktv-2024"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(manager()->clubId(), DemoVenueCloud::kClubId, 10000);
        QVERIFY(!manager()->isAdvancedUser());
    }

    void init()
    {
        manager()->setCurRoom(0);
        manager()->hideOfflineStb(false);
    }

    void cleanup()
    {
        QVERIFY(QTest::qWaitFor([&] { return !boxes()->isUploading(); }, 20000));
        // No page request of the case is still on its way.
        QTRY_VERIFY_WITH_TIMEOUT(boxes()->findChildren<QHttpClient*>().isEmpty(), 20000);
        manager()->close();
    }

    void cleanupTestCase()
    {
        m_cloud.stop();
        QHttpClient::clearNetworkManagers();
    }

    void hideOffline_data()
    {
        QTest::addColumn<QStringList>("comments");
        QTest::addColumn<int>("hidden");
        QTest::addColumn<int>("room");
        QTest::newRow("offline, online, offline") << QStringList{"离线", "192.168.1.9|V5.2.18|2T", "离线"} << 2 << 1;
        QTest::newRow("none offline") << QStringList{"10.0.0.1|V1|1T", "10.0.0.2"} << 0 << 0;
        QTest::newRow("all offline: the row stays") << QStringList{"离线", "离线"} << 2 << 3;
        // An offline box whose list entry still names its version and disk counts too.
        QTest::newRow("offline with version and disk") << QStringList{"离线|V5.2.18|2T", "离线|V5.2.16|4T", "10.0.0.3"}
                                                       << 2 << 2;
        QTest::newRow("an address is no offline box") << QStringList{"10.0.0.1", "离线中|V1|1T"} << 0 << 0;
    }

    void hideOffline()
    {
        QFETCH(QStringList, comments);
        QFETCH(int, hidden);
        QFETCH(int, room);
        QList<Box> list;
        for (int i = 0; i < comments.size(); ++i)
            list << Box{QString::number(101 + i), comments[i], 600000001 + i, QStringLiteral("MA-A1-Q9")};
        manager()->setCache(boxList(list));
        manager()->setCurRoom(3); // a row that stays when every box is offline

        QSignalSpy count(manager(), &CModuleManager::hideRoomCountChanged);
        QSignalSpy roomChanged(manager(), &CModuleManager::curRoomChanged);
        manager()->hideOfflineStb(true);
        QCOMPARE(manager()->hideRoomCount(), hidden);
        QCOMPARE(manager()->curRoom(), room);
        QCOMPARE(count.count(), 1);
        QCOMPARE(roomChanged.count(), room == 3 ? 0 : 1);

        manager()->hideOfflineStb(false);
        QCOMPARE(manager()->curRoom(), 0);
        QCOMPARE(manager()->hideRoomCount(), 0);
        QCOMPARE(count.count(), 1);
        QCOMPARE(roomChanged.count(), (room == 3 ? 0 : 1) + (room == 0 ? 0 : 1));
    }

    void search_data()
    {
        QTest::addColumn<int>("startRoom");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("rooms");
        QTest::addColumn<QList<int>>("tips");
        QTest::newRow("find next, the last row ends the pass")
            << 0 << QStringList{"10", "10", "10", "10"} << QList<int>{0, 1, 2, 0} << QList<int>{0, 0, 0, 0};
        QTest::newRow("no box: a tip on every call")
            << 1 << QStringList{"zz", "zz"} << QList<int>{1, 1} << QList<int>{1, 2};
        QTest::newRow("a text that matched once never tips")
            << 2 << QStringList{"101", "101", "101"} << QList<int>{0, 0, 0} << QList<int>{0, 0, 0};
        QTest::newRow("by address") << 0 << QStringList{"192.168.3.22"} << QList<int>{1} << QList<int>{0};
        QTest::newRow("by account") << 0 << QStringList{"700000030"} << QList<int>{2} << QList<int>{0};
        QTest::newRow("a typed MAC address finds the account")
            << 2 << QStringList{"24:59:0b:00:00:14"} << QList<int>{1} << QList<int>{0};
        QTest::newRow("blanks around the text") << 0 << QStringList{"  210 "} << QList<int>{2} << QList<int>{0};
        QTest::newRow("a new text starts at the top")
            << 0 << QStringList{"102", "10"} << QList<int>{1, 0} << QList<int>{0, 0};
        QTest::newRow("case-sensitive") << 0 << QStringList{"a"} << QList<int>{0} << QList<int>{1};
    }

    void search()
    {
        QFETCH(int, startRoom);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, rooms);
        QFETCH(QList<int>, tips);
        // Box 202 has the account of 24:59:0b:00:00:14; addresses and accounts hold no "10".
        manager()->open(kBox); // the search starts afresh
        manager()->setCache(boxList({{"101", "192.168.3.21|V1|2T", 600000001, "MA-A1-Q9"},
                                     {"102", "192.168.3.22|V1|2T", 600000020, "MA-A1-Q9"},
                                     {"210", "离线", 700000030, "MB-B2-Q9"}}));
        manager()->setCurRoom(startRoom);
        QSignalSpy tipSpy(manager(), &CModuleManager::messageTip);
        for (int i = 0; i < texts.size(); ++i) {
            manager()->searchStb(texts[i]);
            QCOMPARE(manager()->curRoom(), rooms[i]);
            QCOMPARE(tipSpy.count(), tips[i]);
        }
        for (const QList<QVariant>& tip : tipSpy)
            QCOMPARE(tip.at(0).toString(), QStringLiteral("未找到"));
    }

    void autoPoweroffStatus_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        QTest::newRow("on") << "1|星期一 星期二 |04:30|poweroff|1" << 1;
        QTest::newRow("off") << "0|星期一 星期二 星期三 星期四 星期五 |02:00|poweroff|1" << 0;
        QTest::newRow("the single text 1") << "1" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("two parts") << "1|" << 1;
        QTest::newRow("not a number") << "on|星期一 |02:00|reboot|0" << 0;
    }

    void autoPoweroffStatus()
    {
        QFETCH(QString, value);
        QFETCH(int, status);
        QCOMPARE(manager()->autoPoweroffStatus(value), status);
    }

    void currentStbIp()
    {
        ModuleData data = boxList({{"101", "192.168.3.21|V1|2T", 600000001, "MA-A1-Q9"}, {"102", "离线", 600000002, "MA-A1-Q9"}});
        manager()->setCache(data);
        QCOMPARE(manager()->currentStbIp(), QStringLiteral("192.168.3.21"));
        data.curTemplate = 1;
        manager()->setCache(data);
        QCOMPARE(manager()->currentStbIp(), QStringLiteral("离线"));
        data.curTemplate = 2;
        manager()->setCache(data);
        QCOMPARE(manager()->currentStbIp(), QString());
        data.curTemplate = 0;
        data.moduleId = QStringLiteral("serialPort");
        manager()->setCache(data);
        QCOMPARE(manager()->currentStbIp(), QString());
    }

    // Copying all settings reaches the boxes of the source's model, loaded or not, and never
    // gives them the source's room name, server mode, network setting or read-only rows.
    void copyAllSettings_data()
    {
        QTest::addColumn<bool>("applyAll");
        QTest::addColumn<QStringList>("targets");
        QTest::newRow("online boxes") << false << QStringList{"102", "105", "VIP1"};
        QTest::newRow("all boxes") << true << QStringList{"102", "103", "105", "VIP1"};
    }

    void copyAllSettings()
    {
        QFETCH(bool, applyAll);
        QFETCH(QStringList, targets);
        freshVenue();
        // 102 and 201 loaded; 103 (offline), 105 and VIP1 of the same model never loaded.
        QVERIFY(openWithPages({R102, R201}));
        setRow(2, QStringLiteral("serverType"), QStringLiteral("ON"));
        setRow(2, QStringLiteral("ipConfiguration"),
               QStringLiteral("静态IP|192.168.10.101|255.255.255.0|192.168.10.1|114.114.114.114|"));
        setRow(2, QStringLiteral("volumeMax"), QStringLiteral("66"));
        setRow(1, QStringLiteral("drinkOrderPageStyle"), QStringLiteral("ON"));
        // A row a basic user may not change, which differs between the two boxes.
        QCOMPARE(rowValue(R101, 2, QStringLiteral("uiLogoUrl")), QStringLiteral("Logo03"));
        QCOMPARE(rowValue(R102, 2, QStringLiteral("uiLogoUrl")), QStringLiteral("Logo01"));

        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        manager()->applyStbSettingToAll(R101, applyAll);
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("设置已复制到全部项目"));
        QVERIFY(manager()->isTemplateModified());
        // The loaded box of the same model: the copied values, its own name, mode and address.
        QCOMPARE(rowValue(R102, 2, QStringLiteral("volumeMax")), QStringLiteral("66"));
        QCOMPARE(rowValue(R102, 1, QStringLiteral("drinkOrderPageStyle")), QStringLiteral("ON"));
        QCOMPARE(rowValue(R102, 0, QStringLiteral("name")), QStringLiteral("102"));
        QCOMPARE(rowValue(R102, 2, QStringLiteral("serverType")), QStringLiteral("OFF"));
        QVERIFY(rowValue(R102, 2, QStringLiteral("ipConfiguration")).contains(QStringLiteral("192.168.10.102")));
        QCOMPARE(rowValue(R102, 2, QStringLiteral("uiLogoUrl")), QStringLiteral("Logo01"));
        // A box that was never loaded: a page without the source's own rows.
        QCOMPARE(rowValue(RVIP1, 0, QStringLiteral("name")), QStringLiteral("VIP1"));
        QCOMPARE(rowValue(RVIP1, 2, QStringLiteral("volumeMax")), QStringLiteral("66"));
        for (const char* pszTag : {"serverType", "ipConfiguration", "defaultLanguage", "upgradeLevel"})
            QCOMPARE(rowValue(RVIP1, 2, QLatin1String(pszTag)), QStringLiteral("<no row>"));
        QCOMPARE(rowValue(RVIP1, 0, QStringLiteral("mac")), QStringLiteral("<no row>"));
        // Other models and, unless asked, offline boxes keep what they had.
        QVERIFY(manager()->templateAt(R202).groups.empty());
        QCOMPARE(rowValue(R201, 2, QStringLiteral("volumeMax")), QStringLiteral("100"));
        QCOMPARE(manager()->templateAt(R103).groups.empty(), !applyAll);

        const QMap<QString, Entry> uploaded = save();
        QStringList names = uploaded.keys();
        names.removeOne(QStringLiteral("101"));
        names.sort();
        QCOMPARE(names, targets);
        for (const QString& strName : targets) {
            const Entry& entry = uploaded[strName];
            QCOMPARE(entry.settings.value(QStringLiteral("volumeMax")), QStringLiteral("66"));
            QCOMPARE(entry.settings.value(QStringLiteral("drinkOrderPageStyle")), QStringLiteral("1"));
            QCOMPARE(entry.object.value(QStringLiteral("name")).toString(), strName);
            for (const QString& strKey : kNetworkKeys + QStringList{"serverType", "defaultLanguage", "drinkDebugging",
                                                                     "disableDebugInfo", "uiLogoUrl"})
                QVERIFY2(!entry.settings.contains(strKey), qPrintable(strName + ": " + strKey));
            QVERIFY2(!entry.object.contains(QStringLiteral("upgradeLevel")), qPrintable(strName));
            QVERIFY2(!QJsonDocument(entry.object).toJson().contains("192.168.10.101"), qPrintable(strName));
        }
        // The cloud keeps each box's own network setting.
        QVERIFY(m_cloud.venue().templateParam(kBox, 600007173).value("settings").toString()
                    .contains(QStringLiteral("staticIp=192.168.10.105")));
    }

    void copyAllSettingsFromASourceWithoutPage()
    {
        freshVenue();
        QVERIFY(openWithPages({}));
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        QSignalSpy modified(manager(), &CModuleManager::isTemplateModifiedChanged);
        manager()->applyStbSettingToAll(RVIP1, true); // its page never arrived
        manager()->applyStbSettingToAll(-1, true);
        manager()->applyStbSettingToAll(12, true);
        QCOMPARE(tips.count(), 0);
        QCOMPARE(modified.count(), 0);
        QVERIFY(manager()->templateAt(R105).groups.empty());

        // A page whose first group holds the name row alone gives nothing either.
        ModuleData data = boxList({{"101", "10.0.0.1", 600000001, "MA-A1-Q9"}, {"102", "10.0.0.2", 600000002, "MA-A1-Q9"}});
        data.templates[0].groups = {ParamGroup{450, 150, QStringLiteral("常用配置"),
                                               {Param(QStringLiteral("name"), QStringLiteral("包房名称:"), QStringLiteral("101"))}}};
        manager()->setCache(data);
        manager()->applyStbSettingToAll(0, true);
        QCOMPARE(tips.count(), 0);
        QVERIFY(manager()->templateAt(1).groups.empty());

        // Only the box list copies settings.
        data.moduleId = QStringLiteral("serialPort");
        manager()->setCache(data);
        manager()->applyStbPropertyToAll(0, true);
        QCOMPARE(tips.count(), 0);
        QVERIFY(manager()->templateAt(1).groups.empty());
    }

    // One row copied to the other boxes: loaded and never-loaded boxes of every model that
    // can hold the value; the upload carries the value to exactly those boxes.
    void copyOneRow_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("applyAll");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QString>("uploaded");
        QTest::addColumn<QString>("tip");
        const QStringList online{"102", "105", "201", "202", "301", "302", "VIP1", "VIP2"};
        const QStringList all = online + QStringList{"103", "203", "迷你1"};
        QTest::newRow("volume to every model") << 2 << "volumeMax" << "77" << true << all << "77"
                                               << "全部机顶盒已应用此项";
        QTest::newRow("volume to online boxes") << 2 << "volumeMax" << "77" << false << online << "77"
                                                << "所有在线机顶盒已应用此项";
        QTest::newRow("skin: its model only") << 0 << "uiStyle" << "赛博" << true
                                              << QStringList{"102", "103", "105", "VIP1"} << "3"
                                              << "全部机顶盒已应用此项";
        QTest::newRow("orientation: its model only") << 0 << "uiOrientation" << "横屏-翻转" << false
                                                     << QStringList{"102", "105", "VIP1"} << "3"
                                                     << "所有在线机顶盒已应用此项";
        // 720p is no mode of the B model; the tip counts the boxes that took it.
        QTest::newRow("TV mode the B model lacks") << 2 << "tvMode" << "720p" << false
                                                   << QStringList{"102", "105", "301", "302", "VIP1"} << "7"
                                                   << "5台机顶盒已应用此项，3台机顶盒的型号不支持此值";
        // Port 2 exists on the B model but not on the C model.
        QTest::newRow("port the C model lacks") << 0 << "touchPort" << "COM2" << false
                                                << QStringList{"105", "201", "202", "VIP1", "VIP2"} << "COM2"
                                                << "5台机顶盒已应用此项，2台机顶盒的型号不支持此值";
        // The room TV is a list on the A model and a switch on the others.
        QTest::newRow("row of another kind") << 2 << "openedRoomTv" << "看看TV" << true
                                             << QStringList{"102", "103", "105", "VIP1"} << "2"
                                             << "4台机顶盒已应用此项，7台机顶盒的型号不支持此值";
        QTest::newRow("a switch every model has") << 2 << "autoCloseTv" << "ON" << false << online << "1"
                                                  << "所有在线机顶盒已应用此项";
    }

    void copyOneRow()
    {
        QFETCH(int, group);
        QFETCH(QString, tag);
        QFETCH(QString, value);
        QFETCH(bool, applyAll);
        QFETCH(QStringList, targets);
        QFETCH(QString, uploaded);
        QFETCH(QString, tip);
        freshVenue();
        QVERIFY(openWithPages({R102, R201, R301}));
        setRow(group, tag, value);
        const int nRow = rowOf(group, tag);

        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        manager()->applyStbPropertyToAll(nRow, applyAll);
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), tip);

        const QMap<QString, Entry> entries = save();
        QStringList names = entries.keys();
        names.removeOne(QStringLiteral("101"));
        names.sort();
        QStringList expected = targets;
        expected.sort();
        QCOMPARE(names, expected);
        for (const QString& strName : targets) {
            const Entry& entry = entries[strName];
            const QString strGot = entry.object.contains(tag) ? entry.object.value(tag).toString()
                                                              : entry.settings.value(tag);
            QCOMPARE(strGot, uploaded);
            QCOMPARE(entry.object.value(QStringLiteral("name")).toString(), strName);
            for (const QString& strKey : kNetworkKeys + QStringList{"serverType"})
                QVERIFY2(!entry.settings.contains(strKey), qPrintable(strName + ": " + strKey));
        }
    }

    // The cashier interface copied to the other boxes clears the addresses they hold, as a
    // change on a box's own page does: a loaded box's row shows it at once, under the label
    // of its new interface, another box's when its page arrives; the upload carries what the
    // rows show and the cloud keeps it.
    void copyCashierInterface()
    {
        freshVenue();
        QVERIFY(openWithPages({R102}));
        const QString strInterface = QStringLiteral("drinkInterface");
        const QString strAddress = QStringLiteral("drinkAddress");
        setRow(1, strInterface, QStringLiteral("锦帆本地"));
        QCOMPARE(rowValue(R101, 1, strAddress), QString());
        manager()->applyStbPropertyToAll(rowOf(1, strInterface), true);

        QCOMPARE(rowValue(R102, 1, strInterface), QStringLiteral("锦帆本地"));
        QCOMPARE(rowValue(R102, 1, strAddress), QString());
        // 105 keeps a store id behind 锦帆SaaS; its page arrives after the copy.
        QCOMPARE(rowValue(R105, 1, strAddress), QStringLiteral("<no row>"));
        manager()->selectTemplate(R105);
        QTRY_VERIFY(rowValue(R105, 1, strAddress) != QLatin1String("<no row>"));
        QCOMPARE(rowValue(R105, 1, strInterface), QStringLiteral("锦帆本地"));
        QCOMPARE(rowValue(R105, 1, strAddress), QString());
        manager()->selectSubtype(1);
        const int nAddress = rowOf(1, strAddress);
        QCOMPARE(manager()->paramAt(nAddress).strLabel, QStringLiteral("收银系统IP:"));
        manager()->selectSubtype(0);
        // The pages of the boxes never selected come too, before the operator saves.
        for (int i = 0; i < manager()->templateCount(); ++i)
            QTRY_VERIFY(rowValue(i, 1, strAddress) != QLatin1String("<no row>"));

        const QMap<QString, Entry> entries = save();
        QCOMPARE(entries.size(), 12);
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            QCOMPARE(it->object.value(strAddress), QJsonValue(QString()));
            QCOMPARE(it->settings.value(strInterface), QStringLiteral("3"));
        }
        for (const int nId : {623045906, 600007171, 600007173, 663084320})
            QCOMPARE(m_cloud.venue().templateParam(kBox, nId).value(strAddress), QJsonValue(QString()));
    }

    // The cashier interface of 101 copied to every box. The box that already uses it (105
    // with the store id JF20871 behind 锦帆SaaS, VIP2 with 192.168.10.5 behind 禾岚小网)
    // keeps its address and is not uploaded, whether its page was opened or not. Every other
    // box takes the interface, and its address, left as the cloud holds it, is cleared as on
    // its own page. A save made before the other boxes' pages came sends their interface and
    // leaves their addresses as they are, since what they held was not known.
    void copyCashierInterfaceABoxHas_data()
    {
        QTest::addColumn<QString>("interfaceText");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("holder");
        QTest::addColumn<QString>("holderAddress");
        QTest::addColumn<HolderPage>("holderPage");
        const std::pair<const char*, HolderPage> pages[] = {
            {"not opened", HolderPage::NotOpened},
            {"opened", HolderPage::Opened},
            {"no page before the save", HolderPage::NoPageBeforeTheSave},
        };
        for (const auto& page : pages) {
            QTest::addRow("锦帆SaaS, 105 %s", page.first)
                << "锦帆SaaS" << "2" << "JF30000" << int(R105) << "JF20871" << page.second;
            QTest::addRow("禾岚小网, VIP2 %s", page.first)
                << "禾岚小网" << "1" << "192.168.10.8" << int(RVIP2) << "192.168.10.5" << page.second;
        }
    }

    void copyCashierInterfaceABoxHas()
    {
        QFETCH(QString, interfaceText);
        QFETCH(QString, number);
        QFETCH(QString, typed);
        QFETCH(int, holder);
        QFETCH(QString, holderAddress);
        QFETCH(HolderPage, holderPage);
        const QString strInterface = QStringLiteral("drinkInterface");
        const QString strAddress = QStringLiteral("drinkAddress");
        freshVenue();
        QVERIFY(openWithPages(holderPage == HolderPage::Opened ? QList<int>{holder} : QList<int>{}));
        if (holderPage == HolderPage::Opened)
            QCOMPARE(rowValue(holder, 1, strAddress), holderAddress);
        setRow(1, strInterface, interfaceText);
        setRow(1, strAddress, typed);
        if (holderPage == HolderPage::NoPageBeforeTheSave) {
            m_cloud.setCloudAnswerDelay([](const HttpRequest& request) {
                return request.query().queryItemValue(QStringLiteral("method")) == QLatin1String("get_param") ? 4000 : 0;
            });
        }
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        manager()->applyStbPropertyToAll(rowOf(1, strInterface), true);
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("全部机顶盒已应用此项"));
        const bool bPagesCame = holderPage != HolderPage::NoPageBeforeTheSave;
        if (bPagesCame) {
            // The operator saves some time later, when the boxes' pages may have come.
            const bool bAllPages = QTest::qWaitFor([&] {
                for (int i = 0; i < manager()->templateCount(); ++i) {
                    if (rowValue(i, 1, strAddress) == QLatin1String("<no row>"))
                        return false;
                }
                return true;
            }, 10000);
            if (!bAllPages)
                qWarning("Not every box's page came before the save");
        }

        QMap<QString, int> ids;
        QMap<QString, QString> storedAddresses;
        for (int i = 0; i < manager()->templateCount(); ++i) {
            const Template& box = manager()->templateAt(i);
            ids.insert(box.strName, box.nId);
            storedAddresses.insert(box.strName, m_cloud.venue().templateParam(kBox, box.nId).value(strAddress).toString());
        }
        const QString strHolder = manager()->templateAt(holder).strName;
        const QMap<QString, Entry> entries = save();
        m_cloud.setCloudAnswerDelay(nullptr);

        // Every box's entry, whole.
        QStringList expectedNames = ids.keys();
        if (bPagesCame)
            expectedNames.removeOne(strHolder);
        QCOMPARE(entries.keys(), expectedNames);
        // The box that already uses the interface first.
        QStringList order = entries.keys();
        if (order.removeOne(strHolder))
            order.prepend(strHolder);
        for (const QString& strName : order) {
            QJsonObject expected{{"id", QString::number(uint(ids.value(strName)))},
                                 {"name", strName},
                                 {"settings", strInterface + QLatin1Char('=') + number},
                                 {"configHost", "winapp"},
                                 {"configUser", "installer"}};
            if (strName == QLatin1String("101"))
                expected.insert(strAddress, typed);
            else if (bPagesCame)
                expected.insert(strAddress, QString());
            QCOMPARE(compact(entries.value(strName).object), compact(expected));
        }

        // What the cloud holds now.
        for (auto it = ids.begin(); it != ids.end(); ++it) {
            const QJsonObject stored = m_cloud.venue().templateParam(kBox, it.value());
            const QString strStoredInterface =
                settingsOf(stored.value(QStringLiteral("settings")).toString()).value(strInterface);
            QString strExpectedAddress = storedAddresses.value(it.key());
            if (it.key() == QLatin1String("101"))
                strExpectedAddress = typed;
            else if (bPagesCame && it.key() != strHolder)
                strExpectedAddress.clear();
            QCOMPARE(strStoredInterface, number);
            QCOMPARE(stored.value(strAddress).toString(), strExpectedAddress);
        }
        QCOMPARE(storedAddresses.value(strHolder), holderAddress);
    }

    // The network setting: each box keeps its own address and takes the rest; offline boxes
    // are never changed, nor boxes whose model has no network row.
    void copyNetworkSetting()
    {
        freshVenue();
        QVERIFY(openWithPages({R102, R201}));
        setRow(2, QStringLiteral("ipConfiguration"),
               QStringLiteral("静态IP|192.168.10.101|255.255.0.0|192.168.10.254|114.114.114.114|8.8.8.8"));
        const int nRow = rowOf(2, QStringLiteral("ipConfiguration"));
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        manager()->applyStbPropertyToAll(nRow, true);
        QCOMPARE(tips.count(), 1);
        QCOMPARE(rowValue(R102, 2, QStringLiteral("ipConfiguration")),
                 QStringLiteral("静态IP|192.168.10.102|255.255.0.0|192.168.10.254|114.114.114.114|8.8.8.8"));
        QCOMPARE(rowValue(R201, 2, QStringLiteral("ipConfiguration")),
                 QStringLiteral("静态IP|192.168.10.201|255.255.0.0|192.168.10.254|114.114.114.114|8.8.8.8"));
        QVERIFY(manager()->templateAt(R103).groups.empty());

        const QMap<QString, Entry> entries = save();
        QStringList names = entries.keys();
        names.sort();
        QCOMPARE(names, (QStringList{"101", "102", "105", "201", "202", "301", "302", "VIP1", "VIP2"}));
        QMap<QString, QString> addresses;
        for (int i = 0; i < manager()->templateCount(); ++i)
            addresses.insert(manager()->templateAt(i).strName, manager()->templateAt(i).firstCommentField());
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            QCOMPARE(it->settings.value(QStringLiteral("staticIp")), addresses.value(it.key()));
            QCOMPARE(it->settings.value(QStringLiteral("ipAssignment")), QStringLiteral("1"));
            QCOMPARE(it->settings.value(QStringLiteral("netmask")), QStringLiteral("255.255.0.0"));
            QCOMPARE(it->settings.value(QStringLiteral("dns2")), QStringLiteral("8.8.8.8"));
        }
    }

    // Rows that belong to one box, or that the operator may not change, are never copied;
    // the rules hold whatever the row's label says, in any language.
    void rowsNeverCopied_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("label");
        QTest::newRow("server mode") << 2 << "serverType" << "Server Mode:";
        QTest::newRow("room name") << 0 << "name" << "Room Name:";
        QTest::newRow("hardware address (read-only)") << 0 << "mac" << "Hardware Info:";
        QTest::newRow("upgrade level (read-only for a basic user)") << 2 << "upgradeLevel" << "Upgrade Level:";
    }

    void rowsNeverCopied()
    {
        QFETCH(int, group);
        QFETCH(QString, tag);
        QFETCH(QString, label);
        freshVenue();
        QVERIFY(openWithPages({R102}));
        const int nRow = rowOf(group, tag);
        QVERIFY(nRow >= 0);
        manager()->setTemplatePropertyName(tag, label);
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        QSignalSpy modified(manager(), &CModuleManager::isTemplateModifiedChanged);
        manager()->applyStbPropertyToAll(nRow, true);
        QCOMPARE(tips.count(), 0);
        QCOMPARE(modified.count(), 0);
        QVERIFY(manager()->templateAt(R105).groups.empty());
        QCOMPARE(rowValue(R102, 0, QStringLiteral("name")), QStringLiteral("102"));
    }

    // Model-bound rows are recognised by their keys: with English labels they still stay on
    // boxes of the source's model.
    void modelBoundRowsByKey()
    {
        freshVenue();
        QVERIFY(openWithPages({R102, R201}));
        setRow(2, QStringLiteral("balanceVolMode"), QStringLiteral("声压级"));
        const int nRow = rowOf(2, QStringLiteral("balanceVolMode"));
        manager()->setTemplatePropertyName(QStringLiteral("balanceVolMode"), QStringLiteral("Volume Balance:"));
        manager()->applyStbPropertyToAll(nRow, true);
        QCOMPARE(rowValue(R102, 2, QStringLiteral("balanceVolMode")), QStringLiteral("声压级"));
        QCOMPARE(rowValue(R201, 2, QStringLiteral("balanceVolMode")), QStringLiteral("自动"));
        QVERIFY(manager()->templateAt(R202).groups.empty());
        QVERIFY(manager()->templateAt(R301).groups.empty());

        // A port row named in English keeps the B model's second port on B boxes.
        manager()->selectTemplate(R201);
        setRow(0, QStringLiteral("touchPort"), QStringLiteral("COM2"));
        manager()->setTemplatePropertyName(QStringLiteral("touchPort"), QStringLiteral("Touch Port:"));
        manager()->applyStbPropertyToAll(rowOf(0, QStringLiteral("touchPort")), false);
        QCOMPARE(rowValue(R102, 0, QStringLiteral("touchPort")), QStringLiteral("COM2")); // its own
        QCOMPARE(rowValue(R202, 0, QStringLiteral("touchPort")), QStringLiteral("COM2"));
        QCOMPARE(rowValue(R105, 0, QStringLiteral("touchPort")), QStringLiteral("<no row>"));
        QVERIFY(manager()->templateAt(R302).groups.empty());
    }

    // The interface language belongs to the A model's software, whose boxes show the row
    // read-only. Copied from a box of another model it reaches every other model and no A
    // box, whether that box's page was loaded or not.
    void rowReadOnlyOnTheTargetsModel()
    {
        const QString strTag = QStringLiteral("defaultLanguage");
        freshVenue();
        QVERIFY(openWithPages({R102, R201}));
        manager()->selectTemplate(R201);
        setRow(2, strTag, QStringLiteral("English"));
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        manager()->applyStbPropertyToAll(rowOf(2, strTag), true);
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("全部机顶盒已应用此项"));
        QCOMPARE(rowValue(R102, 2, strTag), QStringLiteral("简体中文"));
        for (const int nRow : {R101, R103, R105, RVIP1})
            QCOMPARE(rowValue(nRow, 2, strTag), nRow == R101 ? QStringLiteral("简体中文") : QStringLiteral("<no group>"));

        const QMap<QString, Entry> entries = save();
        QCOMPARE(entries.keys(), (QStringList{"201", "202", "203", "301", "302", "VIP2", "迷你1"}));
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            QCOMPARE(it->settings, (QMap<QString, QString>{{strTag, "2"}}));
            QVERIFY2(!it->object.contains(QStringLiteral("drinkAddress")), qPrintable(it.key()));
        }
        for (int i = 0; i < manager()->templateCount(); ++i) {
            const Template& box = manager()->templateAt(i);
            const QString strStored = settingsOf(m_cloud.venue().templateParam(kBox, box.nId).value("settings").toString())
                                          .value(strTag);
            QCOMPARE(strStored == QLatin1String("2"), entries.contains(box.strName) || box.strName == QLatin1String("201"));
        }
    }

    // A value outside the range of the target's model stays away from that box.
    void valueOutsideTheTargetModelsRange()
    {
        freshVenue();
        QVERIFY(openWithPages({R102, R301}));
        manager()->selectTemplate(R301);
        setRow(2, QStringLiteral("volumeVocal"), QStringLiteral("180"));
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        manager()->applyStbPropertyToAll(rowOf(2, QStringLiteral("volumeVocal")), false);
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("1台机顶盒已应用此项，7台机顶盒的型号不支持此值"));
        QCOMPARE(rowValue(R302, 2, QStringLiteral("volumeVocal")), QStringLiteral("180"));
        QCOMPARE(rowValue(R102, 2, QStringLiteral("volumeVocal")), QStringLiteral("100"));
        QVERIFY(manager()->templateAt(R105).groups.empty());
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestStbListOps)

#include "tst_stblistops.moc"
