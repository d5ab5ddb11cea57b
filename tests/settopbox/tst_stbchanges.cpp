/*
 * Checks what a set-top box sends to the cloud after its parameters were edited. Most tests build
 * a page from a record, edit a copy of its groups and hand both versions to the module's
 * writeParams, then compare the resulting JSON entry and the returned flag. uploadThroughTheCloud
 * takes the longer path: login, page load, edits through the manager, save, and a look at the
 * request that reached the simulator. That path relies on initTestCase having written the venue,
 * started the simulator and logged in. The table of upload cases drives both the venue's boxes and
 * the data rows, so the two stay in step.
 */
#include "appsettings.h"
#include "cloudsimulator.h"
#include "qhttpclient.h"
#include "stbtestsupport.h"
#include "testca.h"
#include "testenvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Box types of the models that the tests call A, B and C. kOther is a type that belongs to none of
// these and gets the rows and numbers of the remaining models.
const char kA[] = "MA-A1-Q9";
const char kB[] = "MB-B2-Q9";
const char kC[] = "MC-C3-Q9";
const char kOther[] = "MD-D4-Q9";

// Three fields with two separators. write() counts the separators, so this comment makes a box an
// extended one.
const char kExtended[] = "192.168.10.101|V5.2.18|2T";

// Edits as the manager makes them: row tag and new value, in the group the tag lives in.
using Edits = QList<QPair<QString, QString>>;

// The entry as it stands before writeParams runs. An entry that still equals it afterwards means
// that nothing was changed, and the call must then have returned false.
QJsonObject baseEntry()
{
    return QJsonObject{{"id", 623045905}, {"name", "101"}};
}

// Added keys win over the base: with {"name": "102"} the result has id 623045905 and name 102, not
// 101.
QJsonObject withBase(const QJsonObject& added)
{
    QJsonObject entry = baseEntry();
    for (auto it = added.begin(); it != added.end(); ++it)
        entry.insert(it.key(), it.value());
    return entry;
}

// What an upload carries besides the changes.
QJsonObject changed(QJsonObject added)
{
    // Both keys are expected only together with a real change; an unchanged entry stays without
    // them. The user is the account that initTestCase logs in and checks in the settings, so the
    // two places must agree.
    added.insert(QStringLiteral("configHost"), QStringLiteral("winapp"));
    added.insert(QStringLiteral("configUser"), QStringLiteral("installer01"));
    return withBase(added);
}

// Entries compare as text, so that a failure shows them.
QByteArray json(const QJsonObject& object)
{
    // QJsonObject keeps its keys sorted, so two entries with the same contents give the same text
    // whatever the order of insertion.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Reads a settings string back with the module's own parser. This lets the round-trip tests
// compare key by key, without depending on the order of the keys in the text.
QJsonObject parsed(const QString& strSettings)
{
    QJsonObject settings;
    CModuleSetTopBox::parseSettings(settings, strSettings, QStringLiteral("离线"));
    return settings;
}

// The venue's number is written to venue.json, awaited after the login and expected in the address
// of the upload request.
const int kClub = 30517;

// The templates that the boxes' template rows name, as the venue's other modules hold them.
struct NamedTemplate
{
    // Also the name of the JSON file that writeVenue puts the template into.
    const char* pszModule;
    int nId;
    const char* pszName;
};

// Each id occurs once in the whole table, so a name looked up in the wrong module shows up as a
// wrong number. The templates named "Auto" and "None" collide with English choices on the page:
// choosing "None" for the controller must upload 0, not 209. initTestCase expects exactly three
// touchScreen rows.
const NamedTemplate kNamedTemplates[] = {
    {"touchScreen", 101, "触摸屏A"}, {"touchScreen", 102, "触摸屏B"}, {"touchScreen", 109, "Auto"},
    {"controller", 201, "中控A"},    {"controller", 202, "中控B"},    {"controller", 209, "None"},
    {"effector", 501, "音效A"},      {"spotlight", 401, "灯光A"},     {"spotlight", 402, "灯光B"},
};

// A box of the venue, its edits through the manager and what its upload entry carries.
struct UploadCase
{
    const char* pszName;
    const char* pszType;
    QString strSettings; // the box's stored settings string
    Edits edits;
    // A tag is listed once for each refused edit, in the order of the edits. Setting volumeMax to
    // "101", "" and "80" refuses the first two, so the list holds volumeMax twice.
    QStringList refused;  // tags of the edits the manager refuses
    // Becomes the user grade before the page is opened.
    bool bAdvanced;
    // The English texts are installed before the page is opened and stay until the case ends.
    bool bEnglish;
    QJsonObject changes;  // the entry's keys besides "id", "name", "configHost" and "configUser";
                          // empty: nothing is uploaded
};

// The worked changes of the boxes' upload, each on a box of its own: box i has the account
// 700000001 + i and the room name 201 + i.
const std::vector<UploadCase>& uploadCases()
{
    // Built once, on the first call. A case is known everywhere by its index here: the venue, the
    // box id, the room name and the data row all derive from it, so cases can be added or moved
    // without touching other code.
    static const std::vector<UploadCase> s_cases = {
        {"worked example", kA, "closeRoomOnStartup=1^uiLogoUrl=0",
         {{"closeRoomOnStartup", "OFF"}, {"uiLogoUrl", "Logo03"}}, {}, false, false,
         {{"settings", "closeRoomOnStartup=0^uiLogoUrl=2"}}},
        {"edited back", kA, "", {{"closeRoomQuickly", "ON"}, {"closeRoomQuickly", "OFF"}}, {}, true, false, {}},
        {"room name only", kC, "", {{"name", "302 豪包"}}, {}, true, false, {{"name", "302 豪包"}}},
        {"inverted switch", kOther, "hideHdSongs=0", {{"hideHdSongs", "OFF"}}, {}, true, false,
         {{"settings", "hideHdSongs=1"}}},
        {"cashier interface clears the address", kA, "", {{"drinkInterface", "锦帆SaaS"}}, {}, true, false,
         {{"drinkAddress", ""}, {"settings", "drinkInterface=2"}}},
        {"cashier interface with a new address", kA, "", {{"drinkInterface", "锦帆SaaS2.0"}, {"drinkAddress", "88"}},
         {}, true, false, {{"drinkAddress", "88"}, {"settings", "drinkInterface=4"}}},
        {"cashier interface with the stored address typed again", kA, "",
         {{"drinkInterface", "锦帆本地"}, {"drinkAddress", "192.168.10.5"}}, {}, true, false,
         {{"drinkAddress", "192.168.10.5"}, {"settings", "drinkInterface=3"}}},
        {"reserved password", kA, "", {{"systemPassword", "12345678"}}, {}, true, false, {}},
        {"new password", kB, "", {{"systemPassword", "13572468"}}, {}, true, false,
         {{"settings", "systemPassword=13572468"}}},
        {"password with a separator", kB, "", {{"systemPassword", "1357^2468"}}, {"systemPassword"}, true, false, {}},
        {"emptied text", kA, "", {{"scrollText", ""}}, {}, true, false, {{"settings", "scrollText="}}},
        {"emptied choice", kA, "uiOrientation=2", {{"uiOrientation", ""}}, {}, true, false,
         {{"settings", "uiOrientation=0"}}},
        {"volume in range", kA, "", {{"volumeMax", "101"}, {"volumeMax", ""}, {"volumeMax", "80"}},
         {"volumeMax", "volumeMax"}, true, false, {{"settings", "volumeMax=80"}}},
        {"upgrade level", kA, "", {{"upgradeLevel", "3a"}, {"upgradeLevel", "3"}}, {"upgradeLevel"}, true, false,
         {{"upgradeLevel", 3}}},
        {"numbered pictures and logo", kA, "", {{"uiLogoUrl", "Logo12"}, {"bkgrndUrlNo", "背景03"}}, {}, true, false,
         {{"settings", "bkgrndUrlNo=3^uiLogoUrl=11"}}},
        {"background unlocked", kOther, "bkgrndUrlNo=2", {{"bkgrndUrlNo", "未锁定"}}, {}, true, false,
         {{"settings", "bkgrndUrlNo=0"}}},
        {"spare picture", kB, "", {{"bkgrndUrlUserNo", "备用图片02"}}, {}, true, false,
         {{"settings", "bkgrndUrlUserNo=2"}}},
        {"A skin for an advanced user", kA, "", {{"uiStyle", "缤纷"}}, {}, true, false, {{"settings", "uiStyle=8"}}},
        // A skin the basic user's drop-down does not offer (copied from another box) keeps
        // its own number.
        {"A skin for a basic user", kA, "uiStyle=3", {{"uiStyle", "缤纷"}}, {}, false, false,
         {{"settings", "uiStyle=8"}}},
        {"B tv mode", kB, "", {{"tvMode", "720x480i60Hz"}}, {}, true, false, {{"settings", "tvMode=15"}}},
        {"A tv mode", kA, "", {{"tvMode", "720p"}}, {}, true, false, {{"settings", "tvMode=7"}}},
        {"C tv mode", kC, "tvMode=0", {{"tvMode", "1080i"}}, {}, true, false, {{"settings", "tvMode=6"}}},
        {"templates and ports", kA, "",
         {{"touchTemplate", "触摸屏B"}, {"lightTemplate", "无"}, {"effectorPort", "USB1"}}, {}, true, false,
         {{"touchTemplateId", 102}, {"lightTemplateId", 0}, {"effectorPort", "USB1"}}},
        {"network", kA, "",
         {{"ipConfiguration", "静态IP|10.0.0.5|255.0.0.0|10.0.0.1|10.0.0.2|"}}, {}, true, false,
         {{"settings", "dns=10.0.0.2^dns2=^gateway=10.0.0.1^ipAssignment=1^netmask=255.0.0.0^staticIp=10.0.0.5"}}},
        {"power-off schedule", kC, "", {{"autoPoweroffParam", "1|星期一 |03:00|reboot|0"}}, {}, true, false,
         {{"settings", "autoPoweroffParam=1|星期一 |03:00|reboot|0"}}},
        {"English orientation", kA, "", {{"uiOrientation", "Portrait-Clockwise"}}, {}, true, true,
         {{"settings", "uiOrientation=1"}}},
        {"English none", kA, "", {{"controllerTemplate", "None"}, {"controllerPort", "None"}}, {}, true, true,
         {{"controllerTemplateId", 0}, {"controllerPort", "无"}}},
    };
    return s_cases;
}

int boxId(size_t nCase)
{
    return 700000001 + int(nCase);
}

QString boxName(size_t nCase)
{
    return QString::number(201 + int(nCase));
}

// Replaces an existing file. The result is false when the file cannot be opened and also when
// write() reports -1; the QFile destructor closes the file.
bool writeJson(const QString& strPath, const QJsonObject& root)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(QJsonDocument(root).toJson()) > 0;
}

// The venue of the upload cases: the named templates and one box per case, modelled on box
// 101 of the demo venue.
bool writeVenue(const QString& strFolder)
{
    const QDir folder(strFolder);
    // The venue holds the hash of the password, while initTestCase logs in with its plain text. A
    // change to one needs the same change to the other.
    const QJsonObject venue{{"clubInfoId", kClub}, {"clubName", "机顶盒上传测试店"},
                            {"users", QJsonArray{QJsonObject{{"user", "installer01"},
                                                             {"password", CloudVenue::hashPassword("pw", 1000)},
                                                             {"realName", "安装员"}}}}};
    if (!writeJson(folder.filePath("venue.json"), venue))
        return false;
    // The templates are collected by module first, because a module's file holds all of its
    // templates in a single array.
    QMap<QString, QJsonArray> modules;
    // The names contain Chinese characters, so they are read as UTF-8; the module names are plain
    // ASCII and can be read as Latin-1.
    for (const NamedTemplate& named : kNamedTemplates)
        modules[QLatin1String(named.pszModule)].append(QJsonObject{
            {"id", named.nId}, {"name", QString::fromUtf8(named.pszName)}, {"comment", ""}, {"readonly", 0},
            {"params", QJsonObject()}});
    for (size_t i = 0; i < uploadCases().size(); ++i) {
        const UploadCase& upload = uploadCases()[i];
        QJsonObject params = boxRecord(QLatin1String(upload.pszType), upload.strSettings);
        // The id and name stand beside "params" in the venue file, with values of the case's own,
        // so the copies from the record are taken out.
        for (const char* pszKey : {"query", "id", "name"})
            params.remove(QLatin1String(pszKey));
        modules[QStringLiteral("setTopBox")].append(QJsonObject{
            {"id", boxId(i)}, {"name", boxName(i)},
            {"comment", QStringLiteral("192.168.10.%1|V5.2.18|2T").arg(10 + i)}, {"readonly", 0},
            {"params", params}});
    }
    // Writes one file for each module, such as touchScreen.json and setTopBox.json. The first file
    // that cannot be written ends the whole setup with false.
    for (auto it = modules.constBegin(); it != modules.constEnd(); ++it) {
        if (!writeJson(folder.filePath(it.key() + QStringLiteral(".json")), QJsonObject{{"templates", it.value()}}))
            return false;
    }
    return true;
}

} // namespace

// The simulator, the login and the loaded modules are shared by all tests of the class. Upload
// cases change the venue, so each works on a box of its own. The writeParams tests build their
// boxes locally and leave the manager's boxes alone, but they still need the login for the user
// name and for the templates found by name.
class TestStbChanges : public QObject
{
    Q_OBJECT

    CMainApp* app() const { return static_cast<CMainApp*>(QCoreApplication::instance()); }
    CModuleSetTopBox& module() const { return stbModule(app()); }

    // Gives a box its page groups directly, where uploadThroughTheCloud has to wait for them to
    // arrive. The default comment makes the box an extended one; powerOffNeedsAnExtendedComment
    // replaces it afterwards.
    Template page(const QString& strType, const QString& strSettings, const QString& strComment = QLatin1String(kExtended))
    {
        return buildBox(module(), boxRecord(strType, strSettings), strComment);
    }

    // Applies edits to a copy of the groups; a tag the page lacks gets a row of its own in
    // the last group, as a row copied from another box would.
    static std::vector<ParamGroup> edited(std::vector<ParamGroup> groups, const Edits& edits)
    {
        // The groups were passed by value, so the caller's stored groups stay as they were and can
        // serve as the other side of the comparison. Edits apply in order, and a later edit of the
        // same tag replaces an earlier one.
        for (const auto& edit : edits) {
            // The row is searched anew for each edit. Adding a row can move the vector's elements,
            // so a pointer must not be kept from one edit to the next.
            Param* pParam = nullptr;
            for (int g = 0; g < int(groups.size()) && !pParam; ++g)
                pParam = paramByTag(groups, g, edit.first);
            if (pParam) {
                pParam->strValue = edit.second;
            } else {
                // The added row needs a label, here the tag with a colon: a row without one is not
                // uploaded, and tests of foreign rows would then pass for the wrong reason. There
                // must be at least one group, because back() on an empty vector is undefined.
                groups.back().params.emplace_back(edit.first, edit.first + QLatin1Char(':'), edit.second);
            }
        }
        return groups;
    }

    // Members are destroyed in reverse order, so the simulator goes before the folder it was
    // loaded from and the CA it was started with.
    TestCa m_ca;
    QTemporaryDir m_venue;
    CloudSimulator m_cloud;

    // Sets the values through the manager, each in the group its row stands in; the tags of
    // the values the manager did not take go to pRefused.
    bool editThroughManager(int nIndex, const Edits& edits, QStringList* pRefused)
    {
        // The box at nIndex must already be the selected one, with its page loaded. The calls that
        // choose a group and set a value take no box index and work on the current selection.
        CModuleManager* pManager = app()->moduleManager();
        for (const auto& edit : edits) {
            const Template& box = pManager->templateAt(nIndex);
            int nGroup = -1;
            for (size_t g = 0; g < box.groups.size() && nGroup < 0; ++g) {
                if (CModuleSetTopBox::findParamByTag(box.groups[g].params, edit.first))
                    nGroup = int(g);
            }
            // A tag without a row on the page is an error in the test case and ends the edits
            // here. A refused value is different: it is noted in pRefused and the remaining edits
            // go on.
            if (nGroup < 0)
                return false;
            // setTemplateProperty finds the row by its label alone, so the group that holds the
            // row has to be selected first.
            pManager->selectSubtype(nGroup);
            const Param* pRow = CModuleSetTopBox::findParamByTag(pManager->groupAt(nGroup).params, edit.first);
            pManager->setTemplateProperty(pRow->strLabel, edit.second);
            // The row is looked up again after the change, so that the check does not depend on a
            // pointer taken before the manager touched the groups.
            pRow = CModuleSetTopBox::findParamByTag(pManager->groupAt(nGroup).params, edit.first);
            // Refusal is recognised by its effect: the row does not show the new text. The
            // comparison is exact, so a value that the manager took but wrote differently would
            // count as refused too.
            if (pRow->strValue != edit.second)
                *pRefused << edit.first;
        }
        pManager->selectSubtype(0);
        return true;
    }

    // Compares the edited copy with the stored groups. With bStoredGroups false the stored side is
    // empty, as for a box whose page was never loaded, and every row then counts as changed. The
    // result is that of writeParams: true when the entry received something to upload.
    bool write(QJsonObject& entry, const Template& stored, const Edits& edits, bool bStoredGroups = true)
    {
        const bool bExtended = stored.strComment.count(QLatin1Char('|')) >= 2;
        return module().writeParams(entry, edited(stored.groups, edits),
                                    bStoredGroups ? stored.groups : std::vector<ParamGroup>(), stored.strType,
                                    bExtended);
    }

private slots:
    void initTestCase()
    {
        // Checked before anything opens a port or logs in. A failure in initTestCase makes Qt Test
        // skip the test functions, so outside the private network none of them runs.
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY2(m_ca.isValid(), qPrintable(m_ca.errorString()));
        // Has to come before the login, which is the first time this process connects to the
        // simulator started with this CA.
        m_ca.trustInProcess();
        // The files must be complete before the simulator loads the folder in the next step.
        QVERIFY(writeVenue(m_venue.path()));
        QVERIFY2(m_cloud.load(m_venue.path()), qPrintable(m_cloud.errorString()));
        CloudPorts ports;
        ports.nWechat = -1;
        QVERIFY2(m_cloud.start(m_ca, ports), qPrintable(m_cloud.errorString()));

        // The login loads the venue: the boxes and the templates that template rows name.
        CModuleManager* pManager = app()->moduleManager();
        pManager->setRecord(true);
        pManager->userLogin(QStringLiteral("installer01"), QStringLiteral("pw"), QString());
        // The login runs asynchronously. The macro keeps the event loop going until the venue's
        // number appears, for at most ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(pManager->clubId(), kClub, 10000);
        // Waits for the boxes of all upload cases. The comparison of the touch-screen templates
        // after it does not wait, so it relies on that module being loaded no later than the
        // boxes.
        QTRY_COMPARE(pManager->moduleById(QStringLiteral("setTopBox"))->m_data.templates.size(), uploadCases().size());
        QCOMPARE(pManager->moduleById(QStringLiteral("touchScreen"))->m_data.templates.size(), size_t(3));
        // Uploads are expected to carry this name as configUser.
        QCOMPARE(app()->settings()->userName, QStringLiteral("installer01"));
    }

    void cleanupTestCase()
    {
        m_cloud.stop();
        // cleanupTestCase runs while the application object still exists, so the network managers
        // are cleared before it goes.
        QHttpClient::clearNetworkManagers();
    }

    // Qt Test calls this before each data row as well as before each plain test. A test that
    // switches to a basic user therefore does not have to switch back.
    void init()
    {
        app()->settings()->userGrade = true;
    }

    void changes_data()
    {
        // The type constants are char arrays; QTest's stream operator turns them into QString for
        // the columns declared that way.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("settings"); // the stored box's settings string
        QTest::addColumn<Edits>("edits");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QJsonObject>("expected"); // the entry after the call; false result when it is the base

        // Rows that expect this object also expect a false result, because changes() derives the
        // flag from it.
        const QJsonObject unchanged = baseEntry();
        QTest::newRow("worked example")
            << kA << "closeRoomOnStartup=1^uiLogoUrl=0"
            << Edits{{"closeRoomOnStartup", "OFF"}, {"uiLogoUrl", "Logo03"}} << false
            << changed({{"settings", "closeRoomOnStartup=0^uiLogoUrl=2"}});
        // With no edits both sides are equal, so neither settings nor the configHost and
        // configUser keys may appear.
        QTest::newRow("nothing changed") << kA << "" << Edits{} << true << unchanged;
        // A change is judged by the value and not by the fact that a row was set: 90 over a stored
        // 90 uploads nothing.
        QTest::newRow("value set to what it was") << kB << "volumeMax=90" << Edits{{"volumeMax", "90"}} << true << unchanged;
        // The room name is a field of the entry itself and does not go into the settings string.
        QTest::newRow("room name only") << kC << "" << Edits{{"name", "102"}} << true << changed({{"name", "102"}});
        // The key says "hide" while its row shows whether the songs are visible, so the switch is
        // turned round: a stored 0 is shown as ON, and OFF goes up as 1. disableDrinkMenu in the
        // next row works the same way, ON giving 0.
        QTest::newRow("inverted switch off") << kOther << "hideHdSongs=0" << Edits{{"hideHdSongs", "OFF"}} << true
                                             << changed({{"settings", "hideHdSongs=1"}});
        QTest::newRow("inverted switch on") << kA << "" << Edits{{"disableDrinkMenu", "ON"}} << true
                                            << changed({{"settings", "disableDrinkMenu=0"}});
        // The text is matched with its case: "on" is not ON and goes up as 0, which differs from
        // the stored 1.
        QTest::newRow("switch with another text") << kA << "closeRoomQuickly=1" << Edits{{"closeRoomQuickly", "on"}}
                                                  << true << changed({{"settings", "closeRoomQuickly=0"}});

        // The cashier interface and its address: the address goes up as the page holds it,
        // which the change of the interface on the page emptied unless the operator gave one.
        QTest::newRow("cashier interface clears the address")
            << kA << "" << Edits{{"drinkInterface", "锦帆SaaS"}, {"drinkAddress", ""}} << true
            << changed({{"drinkAddress", ""}, {"settings", "drinkInterface=2"}});
        // The typed address equals the stored one, yet it is uploaded. A change to another
        // interface sends the address along, whether or not the address itself changed.
        QTest::newRow("cashier interface with the stored address typed again")
            << kA << "" << Edits{{"drinkInterface", "锦帆SaaS"}, {"drinkAddress", "192.168.10.5"}} << true
            << changed({{"drinkAddress", "192.168.10.5"}, {"settings", "drinkInterface=2"}});
        QTest::newRow("cashier interface with a new address")
            << kA << "" << Edits{{"drinkInterface", "锦帆SaaS"}, {"drinkAddress", "88"}} << true
            << changed({{"drinkAddress", "88"}, {"settings", "drinkInterface=2"}});
        // The general interface has the number 0, and a change to it sends no drinkAddress key at
        // all, unlike the changes to other interfaces.
        QTest::newRow("back to the general interface keeps the address")
            << kB << "drinkInterface=3" << Edits{{"drinkInterface", "通用接口"}} << true
            << changed({{"settings", "drinkInterface=0"}});

        // The box password.
        QTest::newRow("reserved password") << kA << "" << Edits{{"systemPassword", "12345678"}} << true << unchanged;
        // Reserved passwords count as no change. On their own they leave the entry as it was and
        // the result false.
        QTest::newRow("reserved password of one digit") << kA << "" << Edits{{"systemPassword", "8"}} << true << unchanged;
        // Only the reserved password is dropped; the volume edited beside it is still uploaded.
        QTest::newRow("reserved password beside another change")
            << kA << "" << Edits{{"systemPassword", "1234567890"}, {"volumeMax", "80"}} << true
            << changed({{"settings", "volumeMax=80"}});
        QTest::newRow("new password") << kA << "" << Edits{{"systemPassword", "13572468"}} << true
                                      << changed({{"settings", "systemPassword=13572468"}});

        // Emptied and odd values.
        QTest::newRow("emptied text") << kA << "" << Edits{{"scrollText", ""}} << true << changed({{"settings", "scrollText="}});
        // An emptied choice matches none of its texts and takes the fallback of its key, which is
        // 0 here but 1 for tvLogoSize in the next row.
        QTest::newRow("emptied choice") << kA << "uiOrientation=2" << Edits{{"uiOrientation", ""}} << true
                                        << changed({{"settings", "uiOrientation=0"}});
        QTest::newRow("emptied choice with its own fallback") << kA << "tvLogoSize=2" << Edits{{"tvLogoSize", ""}} << true
                                                              << changed({{"settings", "tvLogoSize=1"}});
        // writeParams does not check ranges: an empty number becomes 0. Through the manager the
        // same empty volumeMax is refused before it gets this far, as the upload cases show.
        QTest::newRow("emptied number") << kA << "" << Edits{{"volumeMax", ""}} << true << changed({{"settings", "volumeMax=0"}});
        QTest::newRow("number with blanks") << kA << "" << Edits{{"volumeMax", " 80 "}} << true
                                            << changed({{"settings", "volumeMax=80"}});
        // The whole text has to be a number: "12a" becomes 0, not 12, while the blanks around " 80
        // " are ignored.
        QTest::newRow("number that is not one") << kA << "" << Edits{{"tvSafeWidth", "12a"}} << true
                                                << changed({{"settings", "tvSafeWidth=0"}});
        // The upgrade level is a field beside the settings string and must be the number 3, not
        // the text "3"; compared as JSON text the two differ.
        QTest::newRow("upgrade level is a JSON number") << kA << "" << Edits{{"upgradeLevel", "3"}} << true
                                                        << changed({{"upgradeLevel", 3}});
        QTest::newRow("touch coordinates") << kA << "" << Edits{{"touchReverse", "水平、垂直都反向"}} << true
                                           << changed({{"settings", "touchReverse=3"}});
        // 3 is the number of the choice that reverses both directions and also the result for a
        // text that matches no choice.
        QTest::newRow("touch coordinates unknown text") << kA << "touchReverse=0" << Edits{{"touchReverse", "x"}} << true
                                                        << changed({{"settings", "touchReverse=3"}});
        // The fallback is 1 here, not 0, so fallbacks have to be kept for each key.
        QTest::newRow("track at start unknown text") << kA << "setVocalOnStart=0" << Edits{{"setVocalOnStart", "x"}}
                                                     << true << changed({{"settings", "setVocalOnStart=1"}});

        // Numbered option texts.
        QTest::newRow("logo 12") << kA << "" << Edits{{"uiLogoUrl", "Logo12"}} << true << changed({{"settings", "uiLogoUrl=11"}});
        // Logo texts count from one and the stored numbers from zero: Logo12 gives 11 and Logo03
        // gives 2. A text without digits ends up as if its number were 0, one less being -1.
        QTest::newRow("logo not a number") << kA << "" << Edits{{"uiLogoUrl", "Logo"}} << true
                                           << changed({{"settings", "uiLogoUrl=-1"}});
        // Backgrounds are not shifted the way logos are: 背景03 stays 3, because 0 already stands
        // for the unlocked choice.
        QTest::newRow("background 03") << kA << "" << Edits{{"bkgrndUrlNo", "背景03"}} << true
                                       << changed({{"settings", "bkgrndUrlNo=3"}});
        QTest::newRow("background unlocked") << kOther << "bkgrndUrlNo=2" << Edits{{"bkgrndUrlNo", "未锁定"}} << true
                                             << changed({{"settings", "bkgrndUrlNo=0"}});
        // The prefix matters as well as the digits. 图片3 is not a background text, so the result is
        // 0 and not 3.
        QTest::newRow("background other text") << kC << "bkgrndUrlNo=2" << Edits{{"bkgrndUrlNo", "图片3"}} << true
                                               << changed({{"settings", "bkgrndUrlNo=0"}});
        QTest::newRow("spare picture 02") << kB << "" << Edits{{"bkgrndUrlUserNo", "备用图片02"}} << true
                                          << changed({{"settings", "bkgrndUrlUserNo=2"}});
        QTest::newRow("spare picture emptied") << kB << "" << Edits{{"bkgrndUrlUserNo", ""}} << true
                                               << changed({{"settings", "bkgrndUrlUserNo=0"}});

        // Skins by model and grade.
        QTest::newRow("A skin for an advanced user") << kA << "" << Edits{{"uiStyle", "缤纷"}} << true
                                                     << changed({{"settings", "uiStyle=8"}});
        QTest::newRow("A skin for a basic user") << kA << "uiStyle=3" << Edits{{"uiStyle", "缤纷"}} << false
                                                 << changed({{"settings", "uiStyle=8"}});
        // A stored number the list has no text for is shown as the number (here copied from
        // another box) and goes back as it came.
        QTest::newRow("A skin beyond the list") << kA << "uiStyle=3" << Edits{{"uiStyle", "12"}} << false
                                                << changed({{"settings", "uiStyle=12"}});
        QTest::newRow("A skin of every user") << kA << "" << Edits{{"uiStyle", "黑金"}} << false
                                              << changed({{"settings", "uiStyle=4"}});
        // The same skin text has its own number in each model's list: 黑金 is 4 on model A, but 0 on
        // kOther.
        QTest::newRow("B skin 经典") << kB << "" << Edits{{"uiStyle", "经典"}} << true << changed({{"settings", "uiStyle=3"}});
        QTest::newRow("B skin 缤纷") << kB << "" << Edits{{"uiStyle", "缤纷"}} << true << changed({{"settings", "uiStyle=8"}});
        QTest::newRow("C skin 赛博") << kC << "" << Edits{{"uiStyle", "赛博"}} << true << changed({{"settings", "uiStyle=2"}});
        QTest::newRow("other skin of model A") << kOther << "uiStyle=1" << Edits{{"uiStyle", "黑金"}} << true
                                               << changed({{"settings", "uiStyle=0"}});

        // TV modes by model.
        QTest::newRow("B tv mode") << kB << "" << Edits{{"tvMode", "720x480i60Hz"}} << true
                                   << changed({{"settings", "tvMode=15"}});
        QTest::newRow("A tv mode 720p") << kA << "" << Edits{{"tvMode", "720p"}} << true << changed({{"settings", "tvMode=7"}});
        QTest::newRow("C tv mode 1080i") << kC << "tvMode=0" << Edits{{"tvMode", "1080i"}} << true
                                         << changed({{"settings", "tvMode=6"}});
        QTest::newRow("other tv mode 1080p") << kOther << "" << Edits{{"tvMode", "1080p"}} << true
                                             << changed({{"settings", "tvMode=0"}});
        // A row copied from a box of another model can carry a text that is foreign to this one.
        // It still gives a number, 6 here, whereas model B's own 720x480i60Hz gives 15.
        QTest::newRow("A tv mode of model B") << kA << "tvMode=0" << Edits{{"tvMode", "1920x1080p60Hz"}} << true
                                              << changed({{"settings", "tvMode=6"}});

        // Record fields.
        QTest::newRow("template by name") << kA << "" << Edits{{"controllerTemplate", "中控B"}} << true
                                          << changed({{"controllerTemplateId", 202}});
        // Templates go up as ids under a key of their own with the suffix Id. 中控B is found as 202
        // among the controller templates loaded at login, and the choice for none becomes 0.
        QTest::newRow("no template") << kA << "" << Edits{{"lightTemplate", "无"}} << true << changed({{"lightTemplateId", 0}});
        QTest::newRow("automatic template") << kB << "" << Edits{{"touchTemplate", "自动"}} << true
                                            << changed({{"touchTemplateId", 0}});
        // A name that the loaded effector templates do not contain gives 0, the same as no
        // template.
        QTest::newRow("unknown template") << kB << "" << Edits{{"effectorTemplate", "音效Z"}} << true
                                          << changed({{"effectorTemplateId", 0}});
        QTest::newRow("port") << kC << "" << Edits{{"touchPort", "USB1"}} << true << changed({{"touchPort", "USB1"}});
        // Ports go up as their text, so none is sent as 无, where a template would send 0.
        QTest::newRow("no port") << kC << "" << Edits{{"controllerPort", "无"}} << true << changed({{"controllerPort", "无"}});

        // Rows the page has for a model but the boxes' older upload skipped: uploaded.
        QTest::newRow("casting on other") << kOther << "" << Edits{{"openedHpplay", "ON"}} << true
                                          << changed({{"settings", "openedHpplay=1"}});
        QTest::newRow("Tencent video on other") << kOther << "" << Edits{{"openedTencentTv", "ON"}} << true
                                                << changed({{"settings", "openedTencentTv=1"}});
        QTest::newRow("room TV switch on other") << kOther << "" << Edits{{"openedRoomTv", "ON"}} << true
                                                 << changed({{"settings", "openedRoomTv=1"}});
        QTest::newRow("disk check on C") << kC << "" << Edits{{"checkHddSmart", "OFF"}} << true
                                         << changed({{"settings", "checkHddSmart=0"}});
        QTest::newRow("disk check on other") << kOther << "" << Edits{{"checkHddSmart", "OFF"}} << true
                                             << changed({{"settings", "checkHddSmart=0"}});
        // This key is a list of choices on model A and a plain switch on kOther: the choice here
        // gives 2, while ON there gives 1.
        QTest::newRow("room TV choice on A") << kA << "" << Edits{{"openedRoomTv", "看看TV"}} << true
                                             << changed({{"settings", "openedRoomTv=2"}});

        // Rows that do not belong to the box's model are not uploaded.
        QTest::newRow("network on other") << kOther << ""
                                          << Edits{{"ipConfiguration", "静态IP|1.2.3.4|255.0.0.0|1.2.3.1|1.1.1.1|"}}
                                          << true << unchanged;
        // The page of this model has no such row, so edited() adds one with a label. That it stays
        // out of the entry shows that writeParams itself checks which rows belong to the model.
        QTest::newRow("mural screen on other") << kOther << "" << Edits{{"muralScreenIP", "1.2.3.4"}} << true << unchanged;
        QTest::newRow("scoring threshold on other") << kOther << "" << Edits{{"scoreThreshold", "5"}} << true << unchanged;
        // The same edit as in the row before, on a model that has the threshold: here it must be
        // uploaded.
        QTest::newRow("scoring threshold on B") << kB << "" << Edits{{"scoreThreshold", "5"}} << true
                                                << changed({{"settings", "scoreThreshold=5"}});
        QTest::newRow("third-party apps on other") << kOther << "" << Edits{{"thirdAppDisable", "ON"}} << true
                                                   << changed({{"settings", "thirdAppDisable=1"}});
        QTest::newRow("third-party apps on C") << kC << "" << Edits{{"thirdAppDisable", "ON"}} << true << unchanged;
        // One row fills six keys. The text splits at '|' into mode, address, netmask, gateway and
        // two name servers; 静态IP becomes ipAssignment=1, and the closing '|' leaves an empty sixth
        // part that goes up as "dns2=". The settings string lists its keys in alphabetical order.
        QTest::newRow("network on A")
            << kA << "" << Edits{{"ipConfiguration", "静态IP|10.0.0.5|255.0.0.0|10.0.0.1|10.0.0.2|"}} << true
            << changed({{"settings", "dns=10.0.0.2^dns2=^gateway=10.0.0.1^ipAssignment=1^netmask=255.0.0.0^staticIp=10.0.0.5"}});

        // Keys without a row of their own.
        QTest::newRow("extended voice for an advanced user") << kC << "" << Edits{{"voiceRecognizeEx", "ON"}} << true
                                                             << changed({{"settings", "voiceRecognizeEx=1"}});
        // The same row and edit as before, but for a basic user the key is left out, so the grade
        // has to be set before writeParams runs.
        QTest::newRow("extended voice for a basic user") << kC << "" << Edits{{"voiceRecognizeEx", "ON"}} << false << unchanged;
        QTest::newRow("festive countdown on B") << kB << "" << Edits{{"festivePlayCountdown", "ON"}} << true
                                                << changed({{"settings", "festivePlayCountdown=1"}});
        QTest::newRow("festive countdown on C") << kC << "" << Edits{{"festivePlayCountdown", "ON"}} << true << unchanged;
        QTest::newRow("the hardware address is never uploaded") << kA << "" << Edits{{"mac", "00:11:22:33:44:55"}} << true
                                                                << unchanged;
    }

    void changes()
    {
        QFETCH(QString, type);
        QFETCH(QString, settings);
        QFETCH(Edits, edits);
        QFETCH(bool, advanced);
        QFETCH(QJsonObject, expected);
        // Set before the page is built, so that building the page and writing the entry both run
        // with the grade of the case.
        app()->settings()->userGrade = advanced;
        const Template stored = page(type, settings);
        QJsonObject entry = baseEntry();
        const bool bResult = write(entry, stored, edits);
        // The entries are compared before the flag, because their text tells more about a failure
        // than true against false.
        QCOMPARE(json(entry), json(expected));
        // The flag must be true exactly when the entry was changed, so it follows from the
        // expected entry and needs no column.
        QCOMPARE(bResult, expected != baseEntry());
    }

    void powerOffNeedsAnExtendedComment()
    {
        // The schedule is uploaded as it stands on the page, including the blank after the weekday
        // and its own '|' separators.
        const Edits edits{{"autoPoweroffParam", "1|星期一 |03:00|reboot|0"}};
        Template stored = page(kC, QString());
        QJsonObject entry = baseEntry();
        QVERIFY(write(entry, stored, edits));
        QCOMPARE(json(entry), json(changed({{"settings", "autoPoweroffParam=1|星期一 |03:00|reboot|0"}})));

        // The same rows, but the box's comment no longer carries version and disk size.
        stored.strComment = QStringLiteral("192.168.10.101");
        entry = baseEntry();
        QVERIFY(!write(entry, stored, edits));
        QCOMPARE(json(entry), json(baseEntry()));
    }

    void rowWithoutLabelIsNotUploaded()
    {
        const Template stored = page(kA, QString());
        // Both edits would be uploaded as they are. Clearing the label of one row must drop that
        // row alone and leave the room name.
        std::vector<ParamGroup> groups = edited(stored.groups, {{"volumeMax", "80"}, {"name", "102"}});
        // Relies on volumeMax standing in the third group; paramByTag must find it, since its
        // result is used directly.
        paramByTag(groups, 2, QStringLiteral("volumeMax"))->strLabel.clear();
        QJsonObject entry = baseEntry();
        QVERIFY(module().writeParams(entry, groups, stored.groups, stored.strType, true));
        QCOMPARE(json(entry), json(changed({{"name", "102"}})));
    }

    void missingStoredRowCountsAsChanged()
    {
        Template stored = page(kB, QString());
        std::vector<Param>& rows = stored.groups[2].params;
        // Takes the row out of the stored side only. The page built below from the same settings
        // still has it, so it is the single difference between the two sides.
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [](const Param& p) { return p.strTag == QLatin1String("wifiMode"); }),
                   rows.end());
        const Template box = page(kB, QString());
        QJsonObject entry = baseEntry();
        QVERIFY(module().writeParams(entry, box.groups, stored.groups, stored.strType, true));
        // The row goes up with its default 0 although nobody edited it: with nothing stored to
        // compare with, the cloud's value cannot be taken as equal.
        QCOMPARE(json(entry), json(changed({{"settings", "wifiMode=0"}})));
    }

    // A cashier interface copied to a box before its page came: the box's page holds its name
    // row and the interface row alone. While the interface the box stores is not known, the
    // box may already use this one, and its address stays as the cloud holds it; a stored
    // interface known to be another clears the address.
    void interfaceOnAPageWithoutAddressRow_data()
    {
        QTest::addColumn<bool>("storedKnown");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("stored interface not known") << false << changed({{"settings", "drinkInterface=2"}});
        QTest::newRow("stored interface known") << true
                                                << changed({{"drinkAddress", ""}, {"settings", "drinkInterface=2"}});
    }

    void interfaceOnAPageWithoutAddressRow()
    {
        QFETCH(bool, storedKnown);
        QFETCH(QJsonObject, expected);
        Template stored = page(kA, QString()); // 通用接口 with an address
        QCOMPARE(paramByTag(stored.groups, 1, QStringLiteral("drinkInterface"))->strValue, QStringLiteral("通用接口"));
        // A copy, so that the new interface set on the next line does not change the stored groups
        // it is compared with.
        Param interfaceRow = *paramByTag(stored.groups, 1, QStringLiteral("drinkInterface"));
        interfaceRow.strValue = QStringLiteral("锦帆SaaS");
        // Three groups as on a full page, so that the rows keep their group index; the last group
        // stays empty.
        std::vector<ParamGroup> groups(3);
        // The first row of the first group is the room name. When no stored groups are given it is
        // uploaded too, but its value 101 is already in the entry, so the expected entries do not
        // show it.
        groups[0].params.push_back(stored.groups[0].params.front());
        groups[1].params.push_back(interfaceRow);
        QJsonObject entry = baseEntry();
        QVERIFY(module().writeParams(entry, groups, storedKnown ? stored.groups : std::vector<ParamGroup>(),
                                     stored.strType, true));
        QCOMPARE(json(entry), json(expected));
    }

    // A box whose stored copy never had its page uploads all it shows, and what it uploads
    // reads back as what the page was built from.
    void wholePageRoundTrip_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("modelSettings");
        QTest::addColumn<int>("keys"); // settings keys uploaded, the six network keys included
        // The counts differ because each model uploads only the rows it has. Adding a row to a
        // model's page, or taking one away, changes its number here.
        QTest::newRow("A") << kA << "uiStyle=8^tvMode=7^bkgrndUrlNo=3^openedRoomTv=2" << 85;
        QTest::newRow("B") << kB << "uiStyle=3^tvMode=15^bkgrndUrlNo=3^openedRoomTv=1" << 83;
        QTest::newRow("C") << kC << "uiStyle=2^tvMode=14^bkgrndUrlNo=6^openedRoomTv=1" << 67;
        QTest::newRow("other") << kOther << "uiStyle=1^tvMode=11^bkgrndUrlNo=5^openedRoomTv=1" << 58;
    }

    void wholePageRoundTrip()
    {
        QFETCH(QString, type);
        QFETCH(QString, modelSettings);
        QFETCH(int, keys);
        // Values other than the defaults wherever a key has a choice.
        const QString strSettings = QStringLiteral(
            "autoShowTv=0^enableAirConditioner=1^autoSwitchAccompany=0^handwritingSystem=1^closeRoomOnStartup=1"
            "^defaultSongs=1,2,5^autoPoweroffParam=1|星期六 |03:00|reboot|0^defaultLanguage=5^disableDebugInfo=0"
            "^disableDrinkMenu=0^disableHdmiAudio=0^disableShutdownPassword=1^disableSongRecord=0^disableSongScore=0"
            "^songScoreOnStartup=1^bootSelfTest=1^hideCloudSongs=1^keepPickedSongs=1^hideHdSongs=0^hideDiscoSongs=1"
            "^specialSongEntry=3^muralScreenManufacturer=1^vgaDisplayMode=1^outputFormatCVBS=2^autoCloseTv=1"
            "^hideTouchPoint=1^openedHpplay=1^scrollText=欢迎^playHostAccount=600000001^stopPlayWhenCloseRoom=1"
            "^closeRoomQuickly=1^systemPassword=13572468^touchReverse=1^tvSafeHeight=3^tvSafeWidth=4^uiOrientation=3"
            "^volumeAtomsphere=51^volumeDefaultSong=41^volumeDisco=81^volumeMax=99^volumeStarup=49^voiceRecognize=1"
            "^voiceSensitivity=16^scoreSensitivity=17^scoreThreshold=11^scoreThresholdMax=90^balanceVolMode=3"
            "^tvMulticast=1^serverType=1^closeDuoScreen=2^disableControlRoom=1^enableAdjustTone=0^isGiftEnabled=0"
            "^isGiftMusic=0^wechatPickSong=0^userChoiceSkin=0^bkgrndUrlUserNo=2^checkHddSmart=0^uiLogoUrl=14"
            "^drinkInterface=5^drinkDebugging=1^syncCloudRoomStatus=0^setVocalOnStart=0^autoDspEq=1"
            "^customEqOnStartup=1^customEqMode=1^wifiMode=1^disableTouchCalibration=1^volumeVocal=120"
            "^scrollTextSize=2^tvLogoSize=0^stopScrollPhoneNum=1^screenAspectRatio=0^drinkOrderPageStyle=1"
            "^adDisplayMode=1^bassCtrlSmartLight=2^muralScreenIP=10.0.0.8^announceTableNum=1^volumeOrig=150"
            "^logLevel=3^musicWhenPlayDefaultSong=1^adDebugging=1^thirdAppDisable=1^openedTencentTv=1"
            "^openedKugouTv=1^openedWeSingTv=1^waitExternalStore=1"
            "^ipAssignment=1^staticIp=10.0.0.5^netmask=255.0.0.0^gateway=10.0.0.1^dns=10.0.0.2^dns2=10.0.0.3^")
            + modelSettings;
        const Template box = page(type, strSettings);
        QJsonObject entry = baseEntry();
        // With no stored groups every row counts as changed, so the entry holds the whole page.
        QVERIFY(module().writeParams(entry, box.groups, {}, box.strType, true));

        QCOMPARE(entry.value("name").toString(), QStringLiteral("101"));
        // The ids belong to the template names in the box record: 101 is 触摸屏A and 401 is 灯光A. The
        // effector gives 0.
        QCOMPARE(entry.value("touchTemplateId").toInt(), 101);
        QCOMPARE(entry.value("controllerTemplateId").toInt(), 201);
        QCOMPARE(entry.value("effectorTemplateId").toInt(), 0);
        QCOMPARE(entry.value("lightTemplateId").toInt(), 401);
        QCOMPARE(entry.value("touchPort").toString(), QStringLiteral("COM2"));
        QCOMPARE(entry.value("effectorPort").toString(), QStringLiteral("无"));
        // The interface is not the general one, but the address row is uploaded too.
        QCOMPARE(entry.value("drinkAddress").toString(), QStringLiteral("192.168.10.5"));
        // Compared as QJsonValue, so the text "2" would fail as well as another number.
        QCOMPARE(entry.value("upgradeLevel"), QJsonValue(2));
        QVERIFY(!entry.contains("mac"));

        const QStringList entries = entry.value("settings").toString().split(QLatin1Char('^'));
        // The count finds keys that were left out. The loop below walks over the uploaded keys
        // only and would not notice them.
        QCOMPARE(entries.size(), keys);
        // Settings that the model does not have are still in this object. They do no harm, because
        // the comparison starts from what was uploaded.
        const QJsonObject original = parsed(strSettings);
        const QJsonObject uploaded = parsed(entry.value("settings").toString());
        for (const QString& strEntry : entries) {
            // Takes what stands before the first '='.
            const QString strKey = strEntry.section(QLatin1Char('='), 0, 0);
            QVERIFY2(uploaded.value(strKey) == original.value(strKey), qPrintable(strEntry));
        }
    }

    // Shown texts stand for the same values in every language.
    void englishTexts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Edits>("edits");
        QTest::addColumn<bool>("storedGroups");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("orientation") << kA << Edits{{"uiOrientation", "Portrait-Clockwise"}} << true
                                     << changed({{"settings", "uiOrientation=1"}});
        // The cloud holds 无 whatever the language of the page, so the English text has to be
        // turned back.
        QTest::newRow("port none") << kA << Edits{{"controllerPort", "None"}} << true << changed({{"controllerPort", "无"}});
        // The venue has a controller template really named "None" with id 209. The page's own
        // choice must win and give 0; "Auto" in the next row likewise gives 0, not 109.
        QTest::newRow("template none") << kA << Edits{{"controllerTemplate", "None"}} << true
                                       << changed({{"controllerTemplateId", 0}});
        QTest::newRow("template auto") << kA << Edits{{"touchTemplate", "Auto"}} << true << changed({{"touchTemplateId", 0}});
        QTest::newRow("balance from the drop-down") << kB << Edits{{"balanceVolMode", "By SPL Mode"}} << true
                                                    << changed({{"settings", "balanceVolMode=2"}});
        // The odd capital is part of the text that the drop-down writes and has to be matched as
        // it is, and so is the colon in the row after it.
        QTest::newRow("landscape as the drop-down writes it") << kC << Edits{{"uiOrientation", "LandScape"}} << true
                                                              << changed({{"settings", "uiOrientation=0"}});
        QTest::newRow("touch coordinates") << kC << Edits{{"touchReverse", "HorizontalReverse:"}} << true
                                           << changed({{"settings", "touchReverse=0"}});
    }

    void englishTexts()
    {
        QFETCH(QString, type);
        QFETCH(Edits, edits);
        QFETCH(bool, storedGroups);
        QFETCH(QJsonObject, expected);
        // Must exist before the page is built, so that the stored rows carry English texts like
        // the edits do. It lasts until the end of the function and so covers the upload as well.
        EnglishTexts english;
        QVERIFY(english.isLoaded());
        // The stored values 2 and 1 differ from the numbers that the rows expect, so each edit of
        // these two keys is a real change.
        const Template stored = page(type, QStringLiteral("uiOrientation=2^touchReverse=1"));
        QJsonObject entry = baseEntry();
        QVERIFY(write(entry, stored, edits, storedGroups));
        QCOMPARE(json(entry), json(expected));
    }

    // An English page whose stored copy never had its page: the shown texts go back as the
    // values they were built from.
    void englishPageUploadsItsValues()
    {
        EnglishTexts english;
        QVERIFY(english.isLoaded());
        const QJsonObject record = boxRecord(kB, QStringLiteral("balanceVolMode=1^uiOrientation=1"));
        QJsonObject emptyTemplates = record;
        // Empty names make the page show its own automatic and none choices instead of the
        // templates that the record names.
        emptyTemplates.insert(QStringLiteral("touchTemplate"), QString());
        emptyTemplates.insert(QStringLiteral("controllerTemplate"), QString());
        emptyTemplates.insert(QStringLiteral("touchPort"), QString());
        Template box = buildBox(module(), emptyTemplates);
        // Proves that the page was built in English; otherwise the round trip below would say
        // nothing about translated texts.
        QCOMPARE(paramByTag(box.groups, 2, QStringLiteral("balanceVolMode"))->strValue,
                 QStringLiteral("By Amplitude Mode"));
        QJsonObject entry = baseEntry();
        // With no stored groups the shown texts alone decide the result, so a text that is not
        // recognised ends up as a wrong number.
        QVERIFY(module().writeParams(entry, box.groups, {}, box.strType, true));
        const QJsonObject uploaded = parsed(entry.value("settings").toString());
        QCOMPARE(uploaded.value("balanceVolMode").toString(), QStringLiteral("1"));
        QCOMPARE(uploaded.value("uiOrientation").toString(), QStringLiteral("1"));
        // A touch-screen template really named "Auto" and a controller template named "None"
        // are not what the page's automatic and none choices mean.
        QCOMPARE(entry.value("touchTemplateId").toInt(), 0);
        QCOMPARE(entry.value("controllerTemplateId").toInt(), 0);
        QCOMPARE(entry.value("touchPort").toString(), QStringLiteral("无"));
    }

    // The worked changes of a box, edited through the manager and saved through the module's
    // upload to the cloud stand-in: only the changed box is uploaded, with exactly these
    // entries.
    void uploadThroughTheCloud_data()
    {
        // The index into uploadCases(), from which the test derives the box id and the room name.
        QTest::addColumn<int>("box");
        for (size_t i = 0; i < uploadCases().size(); ++i)
            QTest::newRow(uploadCases()[i].pszName) << int(i);
    }

    void uploadThroughTheCloud()
    {
        QFETCH(int, box);
        const UploadCase& upload = uploadCases()[size_t(box)];
        CModuleManager* pManager = app()->moduleManager();
        // Grade and language come first, because the manager builds the box's page under them.
        app()->settings()->userGrade = upload.bAdvanced;
        // Owned by a pointer, so that the English texts are dropped on every way out, including
        // the early return of a failed check.
        std::unique_ptr<EnglishTexts> pEnglish(upload.bEnglish ? new EnglishTexts : nullptr);
        QVERIFY(!pEnglish || pEnglish->isLoaded());

        // The box's page arrives from the cloud when its row is selected.
        pManager->open(QStringLiteral("setTopBox"));
        // The box is searched by id, so the test does not depend on the order in which the manager
        // lists the boxes. An index equal to the count means that it was not found.
        int nIndex = 0;
        while (nIndex < pManager->templateCount() && pManager->templateAt(nIndex).nId != boxId(size_t(box)))
            ++nIndex;
        QVERIFY(nIndex < pManager->templateCount());
        pManager->selectTemplate(nIndex);
        // The page arrives asynchronously. The edits below look for rows in its groups and would
        // find none before that.
        QTRY_VERIFY(!pManager->templateAt(nIndex).groups.empty());
        QStringList refused;
        QVERIFY(editThroughManager(nIndex, upload.edits, &refused));
        QCOMPARE(refused, upload.refused);

        // Clears the requests of the login and the page load, so that only those of the save are
        // examined.
        m_cloud.clearRequests();
        // The spies must be in place before the save, as they record only what is emitted after
        // their creation. Created after the edits, they also leave out tips shown while editing.
        QSignalSpy succeeded(pManager, &CModuleManager::saveTemplatesSucceeded);
        QSignalSpy failed(pManager, &CModuleManager::saveTemplatesFailed);
        QSignalSpy tips(pManager, &CModuleManager::messageTip);
        // Refused edits leave nothing to save: the save does nothing at all.
        const bool bModified = pManager->isTemplateModified();
        // One accepted edit is enough: volumeMax has two of three values refused and the box
        // counts as modified, while the password with a separator is the only edit and is refused.
        // Switching a value ON and OFF again also counts as modified, although nothing will
        // differ.
        QCOMPARE(bModified, upload.refused.size() < upload.edits.size());
        QVERIFY(pManager->saveTemplates());
        // A modified box reports success once even when it turns out that there is nothing to
        // upload. Without modifications no signal is awaited.
        if (bModified)
            QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 15000);
        QCOMPARE(failed.count(), 0);
        QVERIFY(!pManager->isTemplateModified());
        QList<HttpRequest> posts;
        // Other requests may come between, so only those that set parameters are kept.
        for (const CloudRequest& request : m_cloud.requests()) {
            if (request.request.query().queryItemValue(QStringLiteral("method")) == QLatin1String("set_param"))
                posts << request.request;
        }
        // Closed before the comparisons below, each of which ends the function when it fails, so
        // that the next case does not find the module still open.
        pManager->close();

        if (upload.changes.isEmpty()) {
            QCOMPARE(posts.size(), 0);
            // A modified box without a real difference shows one tip saying that no parameter was
            // changed, and sends nothing. A box whose edits were all refused shows no tip during
            // the save.
            QCOMPARE(tips.count(), bModified ? 1 : 0);
            if (bModified)
                QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("参数无修改"));
            return;
        }
        // The upload carries the id as text, although the venue file holds it as a number. The
        // name is always sent, the old one unless the case changed it.
        QJsonObject entry{{"id", QString::number(boxId(size_t(box)))}, {"name", boxName(size_t(box))},
                          {"configHost", "winapp"}, {"configUser", "installer01"}};
        for (auto it = upload.changes.constBegin(); it != upload.changes.constEnd(); ++it)
            entry.insert(it.key(), it.value());
        // The data array has a single entry, so an upload of any other box of the venue would fail
        // the comparison.
        const QJsonObject body{{"query", "setTemplate"}, {"module", "setTopBox"}, {"data", QJsonArray{entry}}};
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].target, QByteArray("/zqcloud/deviceconfig.html?method=set_param&module=setTopBox&clubid=")
                                      + QByteArray::number(kClub));
        QCOMPARE(posts[0].header("content-type"), QByteArray("application/json; charset=utf-8"));
        // The body must match to the character, indentation included. That works because
        // QJsonObject sorts the keys on both sides.
        QCOMPARE(QString::fromUtf8(posts[0].body), QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Indented)));
        // Looks at the simulator's own venue to see that the request was applied there and not
        // only received.
        QCOMPARE(m_cloud.venue().templateParam(QStringLiteral("setTopBox"), boxId(size_t(box))).value("name").toString(),
                 entry.value("name").toString());
    }

    void networkLineIsLogged()
    {
        const Template stored = page(kA, QString());
        QJsonObject entry = baseEntry();
        // Has to be announced before the call, and the test fails if the message does not come.
        // Splitting a text that has no separator gives one part, hence the size 1 for this box,
        // which has no network settings.
        QTest::ignoreMessage(QtDebugMsg, "Error:ipConfiguration split size: 1");
        QVERIFY(write(entry, stored, {{"volumeMax", "80"}}));
    }
};

// The application created here has to be a CMainApp, since app() casts the running instance to
// that type without a check.
ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestStbChanges)
#include "tst_stbchanges.moc"
