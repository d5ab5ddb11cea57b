/*
 * Builds the parameter page of a set-top box from a record, a settings string and a comment, and
 * compares the resulting groups and rows with expected values. Most tests go through build(),
 * which sets the user grade, edits the standard record and returns the finished Template;
 * groupHeaders calls the module directly. Data functions supply the cases, and paramByTag finds a
 * row by group index and tag. The application, its settings and its module manager are shared by
 * all tests, so what one test leaves in them is there for the next.
 */
#include "appsettings.h"
#include "stbtestsupport.h"
#include "testenvironment.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Box types as they appear in the record. Matching is by exact case: the lower-case form of kA
// gets 69 rows, the same as kOther, which stands for a type with no rows of its own.
const char kA[] = "MA-A1-Q9";
const char kB[] = "MB-B2-Q9";
const char kC[] = "MC-C3-Q9";
const char kOther[] = "MD-D4-Q9";

// A record field the box's record lacks.
const QJsonValue kAbsent(QStringLiteral("(absent)"));

// Expected contents of one page row. The cases fill it with positional braces, so reordering the
// fields silently swaps values of the same type, such as bReadOnly and bCanApply.
struct Row
{
    QString strLabel;
    QString strValue;
    bool bReadOnly;
    bool bCanApply;
    // In the cases below 0 goes with plain text rows, which have an empty strComboData, and 1 with
    // choice rows, which name a list there. Switches count as choices from the list "onOff".
    int nType;
    QString strComment;
    QString strComboData;
};

} // namespace

// Lets Row travel through QTest::addColumn and QFETCH, which store values as QVariant. The macro
// has to stand at global scope, which is why it follows the unnamed namespace.
Q_DECLARE_METATYPE(Row)

class TestStbPage : public QObject
{
    Q_OBJECT

    CMainApp* app() const { return static_cast<CMainApp*>(QCoreApplication::instance()); }
    // Hands out the application's own manager, so a cache or connection set here outlives the test
    // that made it.
    CModuleManager* manager() const { return app()->moduleManager(); }

    // Makes one page. The settings string holds key=value pairs joined by '^'; the comment holds
    // fields joined by '|', with the box's address first. The default comment has two bars, which
    // is what makes the power-off row appear.
    Template build(const QString& strType, const QString& strSettings, bool bAdvanced,
                   const QJsonObject& recordChanges = {},
                   const QString& strComment = QStringLiteral("192.168.10.101|V5.2.18|2T"))
    {
        // Must come before the build, as the grade decides which rows exist and which are
        // read-only. It is written on each call because the settings keep the value from the
        // previous one.
        app()->settings()->userGrade = bAdvanced;
        QJsonObject record = boxRecord(strType, strSettings);
        for (auto it = recordChanges.begin(); it != recordChanges.end(); ++it) {
            // A marker text is used instead of null because null is itself a tested value: a null
            // upgradeLevel shows "0", while a removed one shows an empty text.
            if (it.value() == kAbsent)
                record.remove(it.key());
            else
                record.insert(it.key(), it.value());
        }
        return buildBox(stbModule(app()), record, strComment);
    }

private slots:
    // When a check fails here, Qt Test skips the remaining test functions, so nothing is built
    // outside the private network or without a manager.
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY(manager());
    }

    // The totals follow a few rules. A and B lose two rows for a basic user (91 to 89, 89 to 87),
    // while C and the other type lose none. A comment with fewer than two bars costs one row for
    // any type tried here: 91 to 90, 73 to 72, 69 to 68.
    void rowCounts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<int>("rows");
        const QString strExtended = QStringLiteral("192.168.10.101|V5.2.18|2T");
        const QString strShort = QStringLiteral("192.168.10.101|V5.2.18");
        QTest::newRow("A, advanced, extended") << kA << true << strExtended << 91;
        QTest::newRow("B, advanced, extended") << kB << true << strExtended << 89;
        QTest::newRow("C, advanced, extended") << kC << true << strExtended << 73;
        QTest::newRow("other, advanced, extended") << kOther << true << strExtended << 69;
        QTest::newRow("A, basic user") << kA << false << strExtended << 89;
        QTest::newRow("B, basic user") << kB << false << strExtended << 87;
        QTest::newRow("C, basic user") << kC << false << strExtended << 73;
        QTest::newRow("other, basic user") << kOther << false << strExtended << 69;
        QTest::newRow("A, one bar in the comment") << kA << true << strShort << 90;
        QTest::newRow("other, no bar in the comment") << kOther << true << "192.168.10.101" << 68;
        QTest::newRow("offline C") << kC << true << "离线" << 72;
        // A box without a type is treated like one of an unlisted type: both have 69 rows.
        QTest::newRow("no type") << QString() << true << strExtended << 69;
        QTest::newRow("type in lower case") << "ma-a1-q9" << true << strExtended << 69;
    }

    // The first two groups have a fixed size of 11 and 10 rows, so differences between models fall
    // in the third: 91 - 21 = 70 rows for A, but 69 - 21 = 48 for the other type.
    void rowCounts()
    {
        QFETCH(QString, type);
        QFETCH(bool, advanced);
        QFETCH(QString, comment);
        QFETCH(int, rows);
        const Template tmpl = build(type, QString(), advanced, {}, comment);
        // Has to precede the indexing below: a failed QCOMPARE leaves the function, so groups[0]
        // and groups[1] are read only when they exist. The size_t casts give both sides the same
        // type, which QCOMPARE requires.
        QCOMPARE(tmpl.groups.size(), size_t(3));
        QCOMPARE(tmpl.groups[0].params.size(), size_t(11));
        QCOMPARE(tmpl.groups[1].params.size(), size_t(10));
        int nRows = 0;
        for (const ParamGroup& group : tmpl.groups)
            nRows += int(group.params.size());
        QCOMPARE(nRows, rows);
        // Labels identify rows within a group.
        for (const ParamGroup& group : tmpl.groups) {
            // A new set for each group, so the same label may appear again in another group.
            QSet<QString> labels;
            for (const Param& param : group.params) {
                // Checked before the insert, since a set would swallow the duplicate. The message
                // is the label that occurs twice.
                QVERIFY2(!labels.contains(param.strLabel), qPrintable(param.strLabel));
                labels.insert(param.strLabel);
            }
        }
    }

    // Calls buildParamGroups on a template that is already partly filled, to pin down what it does
    // with old contents: surplus groups go, but rows already present stay.
    void groupHeaders()
    {
        Template tmpl;
        // Five groups to start with, so that the later size check of three proves the list is cut
        // down and not only extended.
        tmpl.groups.resize(5);
        tmpl.groups[0].params.emplace_back(QStringLiteral("old"), QStringLiteral("旧:"));
        stbModule(app()).buildParamGroups(tmpl, boxRecord(kA, QString()));
        QCOMPARE(tmpl.groups.size(), size_t(3));
        const QStringList titles{"常用配置", "收银配置", "高级配置"};
        // The middle group is narrower than its neighbours but has wider labels: 370 with 170 for
        // the label, against 450 with 150.
        const int widths[] = {450, 370, 450};
        const int labelWidths[] = {150, 170, 150};
        for (size_t g = 0; g < 3; ++g) {
            QCOMPARE(tmpl.groups[g].strTitle, titles[int(g)]);
            QCOMPARE(tmpl.groups[g].nWidth, widths[g]);
            QCOMPARE(tmpl.groups[g].nLabelWidth, labelWidths[g]);
        }
        // The old row is still in front and the new rows follow it, starting with "name". A caller
        // who wants only fresh rows must therefore pass a template without any.
        QCOMPARE(tmpl.groups[0].params.front().strTag, QStringLiteral("old"));
        QCOMPARE(tmpl.groups[0].params[1].strTag, QStringLiteral("name"));
    }

    // Each case picks one row by group index (0 to 2, in the order of the titles above) and tag,
    // then states all seven of its fields. Empty settings mean that nothing is stored, so such
    // cases pin down the defaults.
    void rows_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QJsonObject>("record"); // changed record fields; undefined removes one
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<Row>("row");

        const QJsonObject none;
        const QString onOff = QStringLiteral("onOff");
        const QString serialPorts = QStringLiteral("serialPortList");
        // The semicolon is followed by a wide ideographic space, not an ASCII one. The comparison
        // is exact, so retyping the text with a normal space makes the cases fail.
        const QString strHint = QStringLiteral("云账号: 623045905;　E500");
        // Record fields.
        QTest::newRow("room name") << kA << "" << none << true << 0 << "name"
                                   << Row{"包房名称:", "101", false, false, 0, strHint, ""};
        // An account number inside a known range yields a model name, here still "E500" at the
        // upper end. The next case lies outside the ranges and falls back to the box type as text.
        QTest::newRow("account hint at the end of the model range")
            << kB << "" << QJsonObject{{"id", 663108863}} << true << 0 << "name"
            << Row{"包房名称:", "101", false, false, 0, "云账号: 663108863;　E500", ""};
        QTest::newRow("account hint outside the model ranges")
            << kB << "" << QJsonObject{{"id", 600007171}} << true << 0 << "name"
            << Row{"包房名称:", "101", false, false, 0, "云账号: 600007171;　MB-B2-Q9", ""};
        // With neither field present the number becomes 0, and the separator disappears together
        // with the type, so the hint ends right after the number.
        QTest::newRow("account hint without a type")
            << QString() << "" << QJsonObject{{"id", kAbsent}} << true << 0 << "name"
            << Row{"包房名称:", "101", false, false, 0, "云账号: 0", ""};
        // A fraction is not cut down to 12; the whole value is rejected and shown as 0.
        QTest::newRow("account that is not whole")
            << kC << "" << QJsonObject{{"id", 12.5}} << true << 0 << "name"
            << Row{"包房名称:", "101", false, false, 0, "云账号: 0;　MC-C3-Q9", ""};
        // Read-only even for an advanced user, yet still marked as applicable: the two flags are
        // independent of each other. The room name above is the opposite, editable but not
        // applicable.
        QTest::newRow("hardware address") << kA << "" << none << true << 0 << "mac"
                                          << Row{"硬件信息:", "04:BC:87:2E:7A:11", true, true, 0, "", ""};
        QTest::newRow("upgrade level as a number") << kA << "" << QJsonObject{{"upgradeLevel", 3}} << true << 2
                                                   << "upgradeLevel" << Row{"升级等级:", "3", false, true, 0, "", ""};
        // The user grade changes only bReadOnly here; the value and bCanApply stay as an advanced
        // user sees them.
        QTest::newRow("upgrade level for a basic user") << kA << "" << none << false << 2 << "upgradeLevel"
                                                        << Row{"升级等级:", "2", true, true, 0, "", ""};
        // This and the next two cases share a rule: a field that is present but holds no whole
        // number (true, 1.5 or null) shows "0".
        QTest::newRow("upgrade level true") << kA << "" << QJsonObject{{"upgradeLevel", true}} << true << 2
                                            << "upgradeLevel" << Row{"升级等级:", "0", false, true, 0, "", ""};
        QTest::newRow("upgrade level fraction") << kA << "" << QJsonObject{{"upgradeLevel", 1.5}} << true << 2
                                                << "upgradeLevel" << Row{"升级等级:", "0", false, true, 0, "", ""};
        QTest::newRow("upgrade level null") << kA << "" << QJsonObject{{"upgradeLevel", QJsonValue::Null}} << true
                                            << 2 << "upgradeLevel" << Row{"升级等级:", "0", false, true, 0, "", ""};
        // A missing field differs from a null one: it leaves the text empty instead of "0".
        QTest::newRow("upgrade level missing") << kA << "" << QJsonObject{{"upgradeLevel", kAbsent}}
                                               << true << 2 << "upgradeLevel"
                                               << Row{"升级等级:", "", false, true, 0, "", ""};
        QTest::newRow("touch template") << kA << "" << none << true << 0 << "touchTemplate"
                                        << Row{"触摸屏模板:", "触摸屏A", false, true, 1, "", "touchScreen"};
        // An empty touch screen template means automatic choice, whereas the empty controller
        // template in the next case means none. The placeholder depends on the row.
        QTest::newRow("no touch template") << kA << "" << QJsonObject{{"touchTemplate", ""}} << true << 0
                                           << "touchTemplate" << Row{"触摸屏模板:", "自动", false, true, 1, "", "touchScreen"};
        QTest::newRow("no controller template") << kA << "" << QJsonObject{{"controllerTemplate", ""}} << true << 0
                                                << "controllerTemplate"
                                                << Row{"中控盒模板:", "无", false, true, 1, "", "controller"};
        // Templates are stored by name, so "2" is shown as it stands and not looked up as the
        // position of an entry, unlike the numbered choices such as uiStyle.
        QTest::newRow("template name that looks like an index")
            << kA << "" << QJsonObject{{"effectorTemplate", "2"}} << true << 0 << "effectorTemplate"
            << Row{"音效器模板:", "2", false, true, 1, "", "effector"};
        // A number in place of the name is not turned into the text "401"; it counts as no
        // template.
        QTest::newRow("template id is not a name") << kB << "" << QJsonObject{{"lightTemplate", 401}} << true << 0
                                                   << "lightTemplate"
                                                   << Row{"智能灯光模板:", "无", false, true, 1, "", "spotlight"};
        QTest::newRow("port") << kA << "" << none << true << 0 << "controllerPort"
                              << Row{"中控盒端口:", "COM3", false, true, 1, "", serialPorts};
        // The standard record sets a controller port but no effector port, so this row shows the
        // placeholder for none.
        QTest::newRow("no port") << kA << "" << none << true << 0 << "effectorPort"
                                 << Row{"音效器端口:", "无", false, true, 1, "", serialPorts};
        QTest::newRow("cashier address") << kA << "drinkInterface=3" << none << true << 1 << "drinkAddress"
                                         << Row{"收银系统IP:", "192.168.10.5", false, true, 0, "需开启酒水点单！", ""};
        // The label of this row depends on another setting: drinkInterface 2 and 4 turn it into a
        // store id, while 3 and text that is not a number keep the address label. The value comes
        // from the same record field in each case.
        QTest::newRow("cashier store id 锦帆SaaS") << kA << "drinkInterface=2" << none << true << 1 << "drinkAddress"
                                                  << Row{"锦帆门店ID:", "192.168.10.5", false, true, 0, "需开启酒水点单！", ""};
        QTest::newRow("cashier store id 锦帆SaaS2.0") << kC << "drinkInterface=4" << none << true << 1 << "drinkAddress"
                                                     << Row{"锦帆门店ID:", "192.168.10.5", false, true, 0, "需开启酒水点单！", ""};
        QTest::newRow("cashier interface not a number") << kA << "drinkInterface=x" << none << true << 1 << "drinkAddress"
                                                        << Row{"收银系统IP:", "192.168.10.5", false, true, 0, "需开启酒水点单！", ""};

        // Switches.
        QTest::newRow("switch on") << kA << "closeRoomOnStartup=1" << none << true << 1 << "closeRoomOnStartup"
                                   << Row{"开机锁房:", "ON", false, true, 1, "", onOff};
        QTest::newRow("switch off") << kA << "closeRoomOnStartup=0" << none << true << 1 << "closeRoomOnStartup"
                                    << Row{"开机锁房:", "OFF", false, true, 1, "", onOff};
        // Text that is not a number counts as 0, so the switch shows OFF.
        QTest::newRow("switch not a number") << kA << "closeRoomOnStartup=x" << none << true << 1 << "closeRoomOnStartup"
                                             << Row{"开机锁房:", "OFF", false, true, 1, "", onOff};
        // Any non-zero number is on, not just 1: 7 shows ON.
        QTest::newRow("switch other number") << kA << "closeRoomOnStartup=7" << none << true << 1 << "closeRoomOnStartup"
                                             << Row{"开机锁房:", "ON", false, true, 1, "", onOff};
        // Nothing is stored for this switch, and the row shows OFF instead of an empty text.
        QTest::newRow("switch without default") << kB << "" << none << true << 2 << "announceTableNum"
                                                << Row{"点歌报台:", "OFF", false, true, 1, "", onOff};
        // The setting says what is disabled while the row says what is offered, so the value is
        // flipped: 0 shows ON.
        QTest::newRow("inverted switch 0") << kA << "disableDrinkMenu=0" << none << true << 1 << "disableDrinkMenu"
                                           << Row{"酒水点单:", "ON", false, true, 1, "", onOff};
        // With nothing stored this row shows OFF, so the default of the setting itself is 1, the
        // disabled state.
        QTest::newRow("inverted switch 1") << kA << "" << none << true << 1 << "disableDrinkMenu"
                                           << Row{"酒水点单:", "OFF", false, true, 1, "", onOff};
        // The text counts as 0 first and is flipped afterwards, giving ON. The same kind of text
        // in the plain switch above gives OFF, so the order of the two steps matters.
        QTest::newRow("inverted switch not a number") << kA << "hideHdSongs=on" << none << true << 2 << "hideHdSongs"
                                                      << Row{"显示高清歌曲:", "ON", false, true, 1, "仅PMRV5.0有效", onOff};
        // The same box and settings as the next case; only the grade differs, and with it only
        // bReadOnly.
        QTest::newRow("read-only for basic users") << kB << "" << none << false << 1 << "drinkDebugging"
                                                   << Row{"调试模式:", "OFF", true, true, 1, "", onOff};
        QTest::newRow("editable for advanced users") << kB << "" << none << true << 1 << "drinkDebugging"
                                                     << Row{"调试模式:", "OFF", false, true, 1, "", onOff};
        // An inverted switch that is also locked for basic users: the flip affects the value and
        // the grade affects the flag, without touching each other.
        QTest::newRow("debug info for basic users") << kC << "" << none << false << 2 << "disableDebugInfo"
                                                    << Row{"调试信息:", "OFF", true, true, 1, "", onOff};
        QTest::newRow("plain hint") << kA << "" << none << true << 2 << "enableAdjustTone"
                                    << Row{"启用升降调:", "ON", false, true, 1, "仅用于RA", onOff};

        // Choices.
        QTest::newRow("A skin 3") << kA << "uiStyle=3" << none << true << 0 << "uiStyle"
                                  << Row{"界面皮肤:", "赛博", false, true, 1, "", "uiStyle"};
        // On A, a number past the end of the list is shown as the stored text, so the operator
        // still sees what the box holds.
        QTest::newRow("A skin beyond the list") << kA << "uiStyle=12" << none << true << 0 << "uiStyle"
                                                << Row{"界面皮肤:", "12", false, true, 1, "", "uiStyle"};
        // The text is not treated as the number 1: with its sign it matches no entry and is shown
        // unchanged.
        QTest::newRow("A skin with a sign") << kA << "uiStyle=+1" << none << true << 0 << "uiStyle"
                                            << Row{"界面皮肤:", "+1", false, true, 1, "", "uiStyle"};
        // A key stored with an empty value is not the same as a number beyond the list: it shows
        // the placeholder for none.
        QTest::newRow("A skin empty") << kA << "uiStyle=" << none << true << 0 << "uiStyle"
                                      << Row{"界面皮肤:", "无", false, true, 1, "", "uiStyle"};
        // A number that does not fit an int is not shown as text, unlike 12 above; the row falls
        // back to a named skin.
        QTest::newRow("A skin too large for an int") << kA << "uiStyle=99999999999" << none << true << 0 << "uiStyle"
                                                     << Row{"界面皮肤:", "经典", false, true, 1, "", "uiStyle"};
        // The numbering belongs to the model: 3 is a different skin on B than on A.
        QTest::newRow("B skin 3") << kB << "uiStyle=3" << none << true << 0 << "uiStyle"
                                  << Row{"界面皮肤:", "经典", false, true, 1, "", "uiStyle"};
        // B's skin numbers have gaps. A number without an entry gives an empty text here, whereas
        // A shows the raw number.
        QTest::newRow("B skin gap") << kB << "uiStyle=1" << none << true << 0 << "uiStyle"
                                    << Row{"界面皮肤:", "", false, true, 1, "", "uiStyle"};
        QTest::newRow("C skin 1") << kC << "uiStyle=1" << none << true << 0 << "uiStyle"
                                  << Row{"界面皮肤:", "炫视", false, true, 1, "", "uiStyle"};
        QTest::newRow("other skin default") << kOther << "" << none << true << 0 << "uiStyle"
                                            << Row{"界面皮肤:", "炫彩", false, true, 1, "", "uiStyle"};
        QTest::newRow("orientation") << kC << "uiOrientation=2" << none << true << 0 << "uiOrientation"
                                     << Row{"屏幕方向:", "竖屏-逆时针左旋", false, true, 1, "", "orientation"};
        QTest::newRow("B tv mode 8") << kB << "tvMode=8" << none << true << 2 << "tvMode"
                                     << Row{"TV屏幕模式:", "1280x720p60Hz", false, true, 1, "", "tvMode"};
        QTest::newRow("B tv mode default") << kB << "" << none << true << 2 << "tvMode"
                                           << Row{"TV屏幕模式:", "1080i", false, true, 1, "", "tvMode"};
        // C's list has a gap at 3 and handles it as B does for its skins, with an empty text.
        QTest::newRow("C tv mode gap") << kC << "tvMode=3" << none << true << 2 << "tvMode"
                                       << Row{"TV屏幕模式:", "", false, true, 1, "", "tvMode"};
        QTest::newRow("A tv mode 14") << kA << "tvMode=14" << none << true << 2 << "tvMode"
                                      << Row{"TV屏幕模式:", "NTSC", false, true, 1, "", "tvMode"};
        // An absent level and the stored level 1 in the next case both show the entry for none, so
        // this text alone does not tell which of them is stored.
        QTest::newRow("log level absent") << kA << "" << none << true << 2 << "logLevel"
                                          << Row{"调试信息输出:", "无", false, true, 1, "仅用于RA", "logLevel"};
        QTest::newRow("log level 1") << kA << "logLevel=1" << none << false << 2 << "logLevel"
                                     << Row{"调试信息输出:", "无", true, true, 1, "仅用于RA", "logLevel"};
        // A stored 0 has no entry and leaves the text empty. With nothing stored, as in the next
        // case, the first spare picture is shown, so the default is not 0.
        QTest::newRow("spare background 0") << kC << "bkgrndUrlUserNo=0" << none << true << 2 << "bkgrndUrlUserNo"
                                            << Row{"炫视背景05:", "", false, true, 1, "", "bkgrndUrlUserNo"};
        QTest::newRow("spare background default") << kC << "" << none << true << 2 << "bkgrndUrlUserNo"
                                                  << Row{"炫视背景05:", "备用图片01", false, true, 1, "", "bkgrndUrlUserNo"};
        QTest::newRow("A background") << kA << "bkgrndUrlNo=3" << none << true << 2 << "bkgrndUrlNo"
                                      << Row{"背景图:", "背景03", false, true, 1, "", "uiBkgrndUrl"};
        // A's list ends before 6, so the raw number appears. The other type, in the next case, has
        // an entry for 6 and also another label for the same tag.
        QTest::newRow("A background beyond its list") << kA << "bkgrndUrlNo=6" << none << true << 2 << "bkgrndUrlNo"
                                                      << Row{"背景图:", "6", false, true, 1, "", "uiBkgrndUrl"};
        QTest::newRow("other background") << kOther << "bkgrndUrlNo=6" << none << true << 2 << "bkgrndUrlNo"
                                          << Row{"炫视背景图:", "背景06", false, true, 1, "", "uiBkgrndUrl"};
        // Stored values count from 0 and the names from 1, so 14 is Logo15 and the default is
        // Logo01.
        QTest::newRow("logo") << kB << "uiLogoUrl=14" << none << true << 2 << "uiLogoUrl"
                              << Row{"品牌LOGO:", "Logo15", false, true, 1, "", "uiLogoUrl"};
        QTest::newRow("logo for a basic user") << kB << "" << none << false << 2 << "uiLogoUrl"
                                               << Row{"品牌LOGO:", "Logo01", true, true, 1, "", "uiLogoUrl"};
        // Here the model and not the grade decides: the row is locked on A even for an advanced
        // user, and open on B even for a basic one.
        QTest::newRow("language read-only on A") << kA << "defaultLanguage=2" << none << true << 2 << "defaultLanguage"
                                                 << Row{"界面语言:", "English", true, true, 1, "", "defaultLanguage"};
        QTest::newRow("language editable on B") << kB << "defaultLanguage=5" << none << false << 2 << "defaultLanguage"
                                                << Row{"界面语言:", "မြန်မာ", false, true, 1, "", "defaultLanguage"};
        // One tag, two kinds of row: on A the value 3 picks an entry from a list of its own, while
        // on B the row is a switch and 3 merely counts as on.
        QTest::newRow("A room TV choice") << kA << "openedRoomTv=3" << none << true << 2 << "openedRoomTv"
                                          << Row{"包房电视:", "飞沙TV", false, true, 1, "", "openedRoomTv"};
        QTest::newRow("B room TV switch") << kB << "openedRoomTv=3" << none << true << 2 << "openedRoomTv"
                                          << Row{"包房电视:", "ON", false, true, 1, "", onOff};
        QTest::newRow("balance") << kOther << "balanceVolMode=2" << none << true << 2 << "balanceVolMode"
                                 << Row{"音量平衡:", "声压级", false, true, 1, "", "balanceVolMode"};
        QTest::newRow("screen type") << kC << "closeDuoScreen=1" << none << true << 2 << "closeDuoScreen"
                                     << Row{"屏幕界面模式:", "单屏1080", false, true, 1, "仅用于RD/RC，重启生效", "screenType"};
        QTest::newRow("cashier interface") << kA << "drinkInterface=4" << none << true << 1 << "drinkInterface"
                                           << Row{"收银接口:", "锦帆SaaS2.0", false, true, 1, "需开启酒水点单！", "drinkInterface"};
        QTest::newRow("touch coordinates default") << kA << "" << none << true << 2 << "touchReverse"
                                                   << Row{"触屏坐标模式:", "保持原状", false, true, 1, "", "touchReverse"};
        QTest::newRow("scroll text size") << kB << "" << none << true << 2 << "scrollTextSize"
                                          << Row{"字幕大小:", "中(默认)", false, true, 1, "仅用于RA/RB", "scrollTextSize"};

        // Text settings.
        QTest::newRow("system password") << kA << "" << none << true << 2 << "systemPassword"
                                         << Row{"系统密码:", "58069715", false, true, 0, "", ""};
        QTest::newRow("volume") << kA << "volumeMax=90" << none << true << 2 << "volumeMax"
                                << Row{"最大音量:", "90", false, true, 0, "", ""};
        QTest::newRow("mural screen address") << kB << "muralScreenIP=10.0.0.8" << none << true << 2 << "muralScreenIP"
                                              << Row{"联屏IP:", "10.0.0.8", false, true, 0, "仅用于RA/RB", ""};
        // The default schedule is one text with fields joined by '|', including a space after the
        // last weekday. The row is editable, but like the room name it cannot be applied by
        // itself.
        QTest::newRow("power-off schedule") << kC << "" << none << true << 2 << "autoPoweroffParam"
                                            << Row{"自动关机:", "0|星期一 星期二 星期三 星期四 星期五 |02:00|poweroff|1",
                                                   false, false, 0, "", ""};
        // With no network settings stored, the row is guessed from the address in the comment:
        // DHCP, that address, a mask of three full octets, and then three times the same address
        // with 1 as its last octet.
        QTest::newRow("network guessed from the box's address")
            << kA << "" << none << true << 2 << "ipConfiguration"
            << Row{"本地IP配置:", "DHCP|192.168.10.101|255.255.255.0|192.168.10.1|192.168.10.1|192.168.10.1", false,
                   true, 0, "", ""};
        // Once an address is stored nothing is guessed. The two fields that are not in the
        // settings stay empty, which leaves the two bars at the end.
        QTest::newRow("stored network") << kC << "ipAssignment=1^staticIp=10.0.0.5^netmask=255.0.0.0^gateway=10.0.0.1"
                                        << none << true << 2 << "ipConfiguration"
                                        << Row{"本地IP配置:", "静态IP|10.0.0.5|255.0.0.0|10.0.0.1||", false, true, 0, "", ""};
    }

    // Compares field by field instead of whole rows, so a failure names the field that differs.
    void rows()
    {
        QFETCH(QString, type);
        QFETCH(QString, settings);
        QFETCH(QJsonObject, record);
        QFETCH(bool, advanced);
        QFETCH(int, group);
        QFETCH(QString, tag);
        QFETCH(Row, row);
        Template tmpl = build(type, settings, advanced, record);
        // The pointer leads into tmpl, so the template has to stay in a variable for as long as
        // the row is read. A null result means that the row is missing and must be caught before
        // the comparisons.
        const Param* pParam = paramByTag(tmpl.groups, group, tag);
        QVERIFY(pParam);
        QCOMPARE(pParam->strLabel, row.strLabel);
        QCOMPARE(pParam->strValue, row.strValue);
        QCOMPARE(pParam->bReadOnly, row.bReadOnly);
        QCOMPARE(pParam->bCanApply, row.bCanApply);
        QCOMPARE(pParam->nType, row.nType);
        QCOMPARE(pParam->strComment, row.strComment);
        QCOMPARE(pParam->strComboData, row.strComboData);
    }

    // Covers only whether a row is present, always in the third group, where the models differ.
    // The model, the grade and the number of bars in the comment each decide about some rows.
    void rowsByModel_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("shown");
        // The network row needs no bar in the comment, unlike the power-off row below.
        QTest::newRow("network on C") << kC << true << "1.2.3.4" << "ipConfiguration" << true;
        QTest::newRow("network never on other") << kOther << true << "1.2.3.4" << "ipConfiguration" << false;
        QTest::newRow("ads on A for advanced") << kA << true << "" << "adDisplayMode" << true;
        QTest::newRow("ads on B for advanced") << kB << true << "" << "adDebugging" << true;
        QTest::newRow("no ads for basic users") << kB << false << "" << "adDisplayMode" << false;
        QTest::newRow("no ads on C") << kC << true << "" << "adDisplayMode" << false;
        // Only the number of bars counts: two are enough even with nothing between or after them
        // and no address in front. The next case has one bar and loses the row.
        QTest::newRow("power-off with two bars") << kOther << true << "离线||" << "autoPoweroffParam" << true;
        QTest::newRow("no power-off with one bar") << kA << true << "1.2.3.4|V5" << "autoPoweroffParam" << false;
        QTest::newRow("accompaniment gain on C") << kC << true << "" << "volumeOrig" << true;
        QTest::newRow("no accompaniment gain on B") << kB << true << "" << "volumeOrig" << false;
        QTest::newRow("Kugou on C") << kC << true << "" << "openedKugouTv" << true;
        QTest::newRow("no Kugou on other") << kOther << true << "" << "openedKugouTv" << false;
        QTest::newRow("casting on other") << kOther << true << "" << "openedHpplay" << true;
        QTest::newRow("no casting on A") << kA << true << "" << "openedHpplay" << false;
        QTest::newRow("scoring thresholds on B") << kB << true << "" << "scoreThresholdMax" << true;
        QTest::newRow("no scoring thresholds on A") << kA << true << "" << "scoreThreshold" << false;
        QTest::newRow("no extended voice row") << kA << true << "" << "voiceRecognizeEx" << false;
        QTest::newRow("no player row") << kB << true << "" << "playerSdk" << false;
    }

    void rowsByModel()
    {
        QFETCH(QString, type);
        QFETCH(bool, advanced);
        QFETCH(QString, comment);
        QFETCH(QString, tag);
        QFETCH(bool, shown);
        Template tmpl = build(type, QString(), advanced, {}, comment);
        // An unknown tag gives null as well, so the cases that expect false prove something only
        // while their tag is spelled exactly as in the code that builds the page.
        QCOMPARE(paramByTag(tmpl.groups, 2, tag) != nullptr, shown);
    }

    // Each choice row names the list that the manager offers for it.
    void optionListNames()
    {
        // Expected list for each choice row, by tag. Most share the name of their tag; the ports
        // use one common list, and the orientation, templates, screen type and background have
        // names of their own.
        const QMap<QString, QString> lists{
            {"uiStyle", "uiStyle"}, {"uiOrientation", "orientation"}, {"touchTemplate", "touchScreen"},
            {"touchPort", "serialPortList"}, {"controllerTemplate", "controller"}, {"controllerPort", "serialPortList"},
            {"effectorTemplate", "effector"}, {"effectorPort", "serialPortList"}, {"lightTemplate", "spotlight"},
            {"drinkInterface", "drinkInterface"}, {"muralScreenManufacturer", "muralScreenManufacturer"},
            {"scrollTextSize", "scrollTextSize"}, {"stopScrollPhoneNum", "stopScrollPhoneNum"}, {"logLevel", "logLevel"},
            {"handwritingSystem", "handwritingSystem"}, {"setVocalOnStart", "setVocalOnStart"},
            {"touchReverse", "touchReverse"}, {"screenAspectRatio", "screenAspectRatio"},
            {"outputFormatCVBS", "outputFormatCVBS"}, {"vgaDisplayMode", "vgaDisplayMode"}, {"tvMode", "tvMode"},
            {"specialSongEntry", "specialSongEntry"}, {"defaultLanguage", "defaultLanguage"},
            {"openedRoomTv", "openedRoomTv"}, {"tvMulticast", "tvMulticast"}, {"balanceVolMode", "balanceVolMode"},
            {"autoDspEq", "autoDspEq"}, {"customEqMode", "customEqMode"}, {"bassCtrlSmartLight", "bassCtrlSmartLight"},
            {"closeDuoScreen", "screenType"}, {"bkgrndUrlNo", "uiBkgrndUrl"}, {"bkgrndUrlUserNo", "bkgrndUrlUserNo"},
            {"uiLogoUrl", "uiLogoUrl"}, {"tvLogoSize", "tvLogoSize"}};
        // Collects the tags met on any model, so that entries of the table which no model uses are
        // noticed too.
        QSet<QString> seen;
        // All four types are needed because some tags are choices on one model only: openedRoomTv
        // is a list on A but a switch on B.
        for (const char* pszType : {kA, kB, kC, kOther}) {
            const Template tmpl = build(QLatin1String(pszType), QString(), true);
            for (const ParamGroup& group : tmpl.groups) {
                for (const Param& param : group.params) {
                    // Text rows have no list, and switches share a single one, so neither belongs
                    // in the table.
                    if (param.nType != 1 || param.strComboData == QLatin1String("onOff"))
                        continue;
                    // Comes before the lookup: for an unknown tag value() returns an empty text,
                    // and the comparison would then fail without saying which row is missing from
                    // the table.
                    QVERIFY2(lists.contains(param.strTag), qPrintable(param.strTag));
                    QCOMPARE(param.strComboData, lists.value(param.strTag));
                    seen.insert(param.strTag);
                }
            }
        }
        // Only tags from the table get into the set, so equal sizes mean that each entry was met
        // at least once.
        QCOMPARE(seen.size(), lists.size());
    }

    // Building a page also announces the account and the hardware address through the manager.
    // Three builds record what is sent for normal, missing and oddly typed fields, and in which
    // order.
    void accountAndAddressSignals()
    {
        QStringList events;
        auto idConnection = connect(manager(), &CModuleManager::textId, this,
                                    [&events](const QString& strId) { events << "id " + strId; });
        auto macConnection = connect(manager(), &CModuleManager::textMac, this,
                                     [&events](const QString& strMac) { events << "mac " + strMac; });
        build(kA, QString(), true);
        // The address is a number too large for a 32-bit int, to show that it comes out in full
        // and without an exponent. The missing account is announced as 0.
        build(QString(), QString(), true, QJsonObject{{"id", kAbsent}, {"mac", 3000000000.0}});
        // An account given as text is not parsed, so "17" is announced as 0. A missing address is
        // still announced, as an empty text.
        build(kB, QString(), true, QJsonObject{{"mac", kAbsent}, {"id", "17"}});
        // Both lambdas hold a reference to the local list while the manager lives on. They are
        // disconnected before the comparison, which leaves the function when it fails; otherwise a
        // later build would write to a list that is gone.
        disconnect(idConnection);
        disconnect(macConnection);
        // Six entries for three builds: each sends the account first and then the address, even
        // when there is nothing to show.
        QCOMPARE(events, (QStringList{"id 623045905", "mac 04:BC:87:2E:7A:11", "id 0", "mac 3000000000", "id 0", "mac "}));
    }

    // Answers arrive late: the operator may have selected another box meanwhile. The guess
    // is the built box's own.
    void networkGuessIsTheBuiltBoxs()
    {
        // Fills the manager's cache with two other boxes and selects the second, so a guess taken
        // from the current selection would start from the wrong address.
        ModuleData data;
        data.moduleId = QStringLiteral("setTopBox");
        Template other;
        other.nId = 1;
        other.strComment = QStringLiteral("10.9.9.9|V5.2.18|2T");
        data.templates = {other, other};
        data.curTemplate = 1;
        manager()->setCache(data);
        const Template tmpl = build(kB, QString(), true, {}, QStringLiteral("172.16.4.20|V5.2.18|2T"));
        // Reads the network row by position, so this relies on it being the second row of the
        // third group. Each address in it comes from the comment handed to build, none from the
        // cached boxes.
        QCOMPARE(tmpl.groups[2].params[1].strValue,
                 QStringLiteral("DHCP|172.16.4.20|255.255.255.0|172.16.4.1|172.16.4.1|172.16.4.1"));
        // Puts an empty cache back, as the manager is shared and later tests should not find the
        // two boxes in it.
        manager()->setCache(ModuleData());
    }

    // Checks that headings, labels, placeholders, hints and choice texts are translated together.
    // The texts must be loaded before build, because the rows hold finished strings.
    void englishPage()
    {
        EnglishTexts english;
        QVERIFY(english.isLoaded());
        // An empty template and an empty port bring out both placeholders, automatic and none,
        // while the two stored numbers select entries whose texts are translated.
        Template tmpl = build(kA, QStringLiteral("uiOrientation=1^balanceVolMode=1"), true,
                              QJsonObject{{"touchTemplate", ""}, {"effectorPort", ""}});
        QCOMPARE(tmpl.groups[0].strTitle, QStringLiteral("Common"));
        QCOMPARE(tmpl.groups[1].strTitle, QStringLiteral("Drinking"));
        QCOMPARE(tmpl.groups[2].strTitle, QStringLiteral("Advanced"));
        const Param* pName = paramByTag(tmpl.groups, 0, QStringLiteral("name"));
        QCOMPARE(pName->strLabel, QStringLiteral("Name:"));
        // Only the leading word is translated; the model name and the wide space are the same as
        // in the Chinese hint.
        QCOMPARE(pName->strComment, QStringLiteral("Account: 623045905;　E500"));
        QCOMPARE(paramByTag(tmpl.groups, 0, QStringLiteral("touchTemplate"))->strValue, QStringLiteral("Auto"));
        QCOMPARE(paramByTag(tmpl.groups, 0, QStringLiteral("effectorPort"))->strValue, QStringLiteral("None"));
        QCOMPARE(paramByTag(tmpl.groups, 0, QStringLiteral("uiOrientation"))->strValue,
                 QStringLiteral("Portrait-Clockwise"));
        // The same language as the drop-down that offers the choices.
        QCOMPARE(paramByTag(tmpl.groups, 2, QStringLiteral("balanceVolMode"))->strValue,
                 QStringLiteral("By Amplitude Mode"));
        // Option texts that stay as they are in every language.
        QCOMPARE(paramByTag(tmpl.groups, 2, QStringLiteral("setVocalOnStart"))->strValue, QStringLiteral("原唱"));
    }
};

// The application has to be a CMainApp, since app() casts to it without a check. The moc file is
// included below because the class with Q_OBJECT is defined in this source file.
ZENTRO_TEST_MAIN_WITH(CMainApp, TestStbPage)
#include "tst_stbpage.moc"
