/*
 * Checks what happens when a value is typed into a row of the parameter page: the manager either
 * stores it and marks the template as modified, or keeps the old value and sends one message. A
 * test builds a page, either by hand or through the module's own buildParamGroups, hands it to the
 * manager with setCache, edits a row through its label and then reads rows, flags and signals
 * back. Further tests compare the checks with what the upload writes, repeat them with translated
 * labels, and cover renaming, the cashier rows and relabelling. The manager is shared, so its page
 * is closed before each test.
 */
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "testenvironment.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

// Parameter edits as the parameter page makes them: setTemplateProperty with the label the
// row shows, its checks and messages, the name row and the cashier rows.
namespace {

// These texts are compared with the emitted message character by character, including the
// full-width quotation marks. They are source texts, so they hold only while no translator is
// installed.
const QString kRange100 = QStringLiteral("请输入0 ~ 100之间的数字");
const QString kWhole = QStringLiteral("请输入整数");
const QString kNoJoin = QStringLiteral("代码中不能包含“|”");
const QString kNoSettings = QStringLiteral("不能包含“^”或“=”");

// One template of the module whose group nGroup is selected and holds a first row and then
// the row under test (so the edit never touches the name row).
ModuleData pageWith(const QString& strModule, int nGroup, const Param& row, const QString& strType)
{
    Template tmpl;
    tmpl.nId = 7;
    tmpl.strName = QStringLiteral("T");
    tmpl.strType = strType;
    // Every group up to nGroup gets a first row. For nGroup 2 that makes three groups, and the row
    // under test becomes index 1 of the third, which is where checks() looks for it.
    for (int g = 0; g <= nGroup; ++g)
        tmpl.groups.push_back(ParamGroup{400, 150, QStringLiteral("组"), {Param(QString(), QStringLiteral("首行:"), QStringLiteral("T"))}});
    tmpl.groups[size_t(nGroup)].params.push_back(row);
    ModuleData data;
    data.moduleId = strModule;
    data.templates = {tmpl};
    data.curSubtype = nGroup;
    return data;
}

ParamGroup group(const QString& strTitle, std::initializer_list<Param> rows)
{
    return ParamGroup{400, 150, strTitle, rows};
}

// The index of the first row of the group that bears the label; -1 when none does.
int rowIndex(const ModuleData& data, int nGroup, const QString& strLabel)
{
    // at() throws when the template or group does not exist, so a wrong group number in the test
    // data ends the test instead of reading past the vector.
    const std::vector<Param>& rows = data.templates.at(0).groups.at(size_t(nGroup)).params;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].strLabel == strLabel)
            return int(i);
    }
    return -1;
}

// A few English labels of the device pages, as a translation would give them.
class EnglishLabels : public QTranslator
{
public:
    QString translate(const char* pszContext, const char* pszSource, const char* = nullptr, int = -1) const override
    {
        // Context and source text must both match, since 原调: exists in the effector and in the
        // controller. The CModuleManager entries are messages, not labels. 连接指令 stands without
        // number and colon because the page adds these after the translation, giving "Connect2:".
        static const struct
        {
            const char* pszContext;
            const char* pszSource;
            const char* pszEnglish;
        } kLabels[] = {
            {"CModuleEffector", "连接指令", "Connect"},
            {"CModuleEffector", "原调:", "Original Key:"},
            {"CModuleEffector", "命令前:", "Before Command:"},
            {"CModuleController", "原调:", "Original Key:"},
            {"CModuleController", "排风开:", "Fan On:"},
            {"CModuleSerialPort", "波特率:", "Baud Rate:"},
            {"CModuleSerialPort", "校　验:", "Parity:"},
            {"CModuleManager", "请输入整数", "Please enter a whole number"},
            {"CModuleManager", "代码中不能包含“|”", "A code cannot contain \"|\""},
        };
        for (const auto& label : kLabels) {
            if (qstrcmp(pszContext, label.pszContext) == 0 && qstrcmp(pszSource, label.pszSource) == 0)
                return QString::fromUtf8(label.pszEnglish);
        }
        // A null string leaves the source text in place, so labels outside the table stay Chinese.
        return QString();
    }

    // A translator that reports itself empty makes installTranslator return false, and
    // englishLabels checks that result.
    bool isEmpty() const override { return false; }
};

} // namespace

class TestParamEdits : public QObject
{
    Q_OBJECT

    CMainApp* app() const { return static_cast<CMainApp*>(QCoreApplication::instance()); }
    CModuleManager* manager() const { return app()->moduleManager(); }

    // One template of the module with the page the module builds, group nGroup selected. The
    // reply sets a few numbers and names two light roles, for the spotlight.
    ModuleData realPage(const QString& strModule, int nGroup) const
    {
        Template tmpl;
        tmpl.nId = 7;
        tmpl.strName = QStringLiteral("T");
        // The labels are made here, in the language of the translator installed at this moment. A
        // test that wants translated labels must install its translator before it calls realPage.
        // In the style text the bar separates the two roles, and 射灯 becomes the label "射灯:" that
        // the spotlight row of checks_data looks for.
        manager()->moduleById(strModule)->buildParamGroups(
            tmpl, QJsonObject{{"name", "T"}, {"speed", 9600}, {"dataLength", 10}, {"style", QStringLiteral("主灯=1|射灯=3")}});
        ModuleData data;
        data.moduleId = strModule;
        data.templates = {tmpl};
        data.curSubtype = nGroup;
        return data;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
    }

    void init()
    {
        // Runs before each test function and each data row. The tests count the change to
        // "modified", so an edited page left by the preceding row must not remain open.
        manager()->close();
    }

    void checks_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message"); // "" when the value is taken
        QTest::addColumn<bool>("real");       // the row stands on its module's page

        const QString stb = QStringLiteral("setTopBox");
        const QString a = QStringLiteral("MA-A1-Q9");
        // Builds a row for a set-top box page made by pageWith, in its third group. The model
        // defaults to A and matters only where a limit depends on it. "before" must differ from
        // the value, because an equal value is ignored without any check.
        auto box = [&](const char* name, const char* label, const char* tag, const char* before,
                       const char* value, const QString& message, const QString& type = QStringLiteral("MA-A1-Q9")) {
            QTest::newRow(name) << stb << 2 << QString::fromUtf8(label) << QString::fromUtf8(tag) << type
                                << QString::fromUtf8(before) << QString::fromUtf8(value) << message << false;
        };
        // The ten ranges.
        box("max volume 1", "最大音量:", "volumeMax", "", "1", "");
        box("max volume 10", "最大音量:", "volumeMax", "1", "10", "");
        // Both ends of a range belong to it: 100 is taken in the next row, 101 is refused and the
        // row keeps its 10.
        box("max volume 101", "最大音量:", "volumeMax", "10", "101", kRange100);
        box("max volume 100", "最大音量:", "volumeMax", "10", "100", "");
        box("start volume 0", "初始音量:", "volumeStarup", "50", "0", "");
        box("start volume -1", "初始音量:", "volumeStarup", "50", "-1", kRange100);
        box("atmosphere 100", "气氛音量:", "volumeAtomsphere", "50", "100", "");
        box("default songs volume 101", "公播音量:", "volumeDefaultSong", "40", "101", kRange100);
        box("tv width 100", "TV水平安全区:", "tvSafeWidth", "0", "100", "");
        box("tv height 101", "TV垂直安全区:", "tvSafeHeight", "0", "101", kRange100);
        // The upper end is 150 here, not 100, so 150 is taken and 151 refused with a message that
        // names this range.
        box("disco 150", "串烧音量:", "volumeDisco", "80", "150", "");
        box("disco 151", "串烧音量:", "volumeDisco", "80", "151", QStringLiteral("请输入0 ~ 150之间的数字"));
        box("original 49", "原唱增益:", "volumeOrig", "100", "49", QStringLiteral("请输入50 ~ 200之间的数字"));
        box("original 200", "原唱增益:", "volumeOrig", "100", "200", "", QStringLiteral("MC-C3-Q9"));
        // The upper limit of this row depends on the model. On C 180 and 200 are both taken; on A
        // the range ends at 150, so the same 180 is refused.
        box("vocal 180 on C", "伴唱增益:", "volumeVocal", "100", "180", "", QStringLiteral("MC-C3-Q9"));
        box("vocal 200 on C", "伴唱增益:", "volumeVocal", "100", "200", "", QStringLiteral("MC-C3-Q9"));
        box("vocal 180 on A", "伴唱增益:", "volumeVocal", "100", "180", QStringLiteral("请输入50 ~ 150之间的数字"));
        box("vocal 150 on B", "伴唱增益:", "volumeVocal", "100", "150", "", QStringLiteral("MB-B2-Q9"));
        // The range starts at 1, so 0 is refused here although the volume rows take it.
        box("sensitivity 0", "语音灵敏度:", "voiceSensitivity", "15", "0", QStringLiteral("请输入1 ~ 50之间的数字"));
        box("sensitivity 50", "语音灵敏度:", "voiceSensitivity", "15", "50", "");
        // A range row takes only a whole number: text is never stored as 0.
        box("sensitivity empty", "语音灵敏度:", "voiceSensitivity", "15", "", QStringLiteral("请输入1 ~ 50之间的数字"));
        box("start volume letters", "初始音量:", "volumeStarup", "50", "abc", kRange100);
        box("start volume 12a", "初始音量:", "volumeStarup", "50", "12a", kRange100);
        box("start volume empty", "初始音量:", "volumeStarup", "50", "", kRange100);
        // The number after the blank is within the range, yet the text is refused: a blank is not
        // trimmed away.
        box("start volume blank", "初始音量:", "volumeStarup", "50", " 5", kRange100);
        // Too large for a 32-bit int. It has to end in the range message like any other bad text,
        // not wrap around to some number that fits.
        box("start volume huge", "初始音量:", "volumeStarup", "50", "99999999999", kRange100);
        // A sign is read as the upload reads it.
        box("start volume signed", "初始音量:", "volumeStarup", "50", "+5", "");
        // Other numbers of a box.
        box("score sensitivity", "评分灵敏度:", "scoreSensitivity", "15", "30", "");
        // Rows without a range ask only for a whole number and have a message that names no
        // limits. The text here is a 3 and the letter o.
        box("score sensitivity letters", "评分灵敏度:", "scoreSensitivity", "15", "3o", kWhole);
        box("score threshold empty", "评分识别最小阈值:", "scoreThreshold", "10", "", kWhole);
        box("upgrade level", "升级等级:", "upgradeLevel", "1", "x", kWhole);
        // Text that goes into the box's settings string.
        box("caption with caret", "滚动字幕:", "scrollText", "欢迎", "欢迎^光临", kNoSettings);
        box("caption with equals", "滚动字幕:", "scrollText", "欢迎", "a=b", kNoSettings);
        // Only "^" and "=" are refused in these texts; a bar is ordinary text in a caption.
        box("caption with bar", "滚动字幕:", "scrollText", "欢迎", "欢迎|光临", "");
        box("password with caret", "系统密码:", "systemPassword", "58069715", "12^34", kNoSettings);
        box("password", "系统密码:", "systemPassword", "58069715", "12345678", "");
        box("host account", "播放主机账号:", "playHostAccount", "", "x=1", kNoSettings);
        box("mural address", "联屏IP:", "muralScreenIP", "", "1^2", kNoSettings);
        box("default songs", "公播歌曲:", "defaultSongs", "1,2", "1,2^x=3", kNoSettings);
        // The value uses bars between its own parts and holds neither "^" nor "=", so it passes
        // the same check as the caption.
        box("power-off", "自动关机:", "autoPoweroffParam", "", "1|星期一 |02:00|poweroff|1", "");
        // One "=" inside any of the parts is enough to refuse the whole value.
        box("network", "本地IP配置:", "ipConfiguration", "", "DHCP|a=b|||||", kNoSettings);
        // Fields of the box's record are JSON values of their own.
        QTest::newRow("cashier address with caret") << stb << 1 << QStringLiteral("收银系统IP:")
            << QStringLiteral("drinkAddress") << a << "" << "a^b" << "" << false;

        // Device rows on the pages their modules build, found by position: "before" is what
        // the page shows.
        auto device = [](const char* name, const char* module, int group, const char* label,
                         const char* value, const QString& message) {
            // Tag, type and old value stay empty here: with the last column true, checks() takes
            // the row and its old value from the page the module builds.
            QTest::newRow(name) << QString::fromLatin1(module) << group << QString::fromUtf8(label) << QString()
                                << QString() << QString() << QString::fromUtf8(value) << message << true;
        };
        device("touch crcIndex", "touchScreen", 1, "crcIndex:", "7", "");
        device("touch crcIndex 12a", "touchScreen", 1, "crcIndex:", "12a", kWhole);
        device("touch crcIndex signed", "touchScreen", 1, "crcIndex:", "+7", "");
        device("touch point empty", "touchScreen", 1, "point4Y:", "", kWhole);
        // A text row on the same page as the number rows. It takes letters, a bar, "^" and "=", so
        // the number check must not spread to the whole group.
        device("touch lead tag", "touchScreen", 1, "leadTag:", "A|^=B", "");
        device("touch name", "touchScreen", 0, "串口模板:", "a|b", "");
        device("serial speed", "serialPort", 0, "波特率:", "115200", "");
        device("serial speed abc", "serialPort", 0, "波特率:", "abc", kWhole);
        // A trailing dot makes it a decimal number, which is refused even though its value would
        // be whole.
        device("serial data bits", "serialPort", 0, "数据位:", "8.", kWhole);
        device("serial stop bits", "serialPort", 0, "停止位:", "", kWhole);
        device("serial stop bits blank", "serialPort", 0, "停止位:", " 1", kWhole);
        // Parity is a letter, so this row must stay outside the number check that covers speed,
        // data bits and stop bits in the same group.
        device("serial parity", "serialPort", 0, "校　验:", "E", "");
        // A bar is refused in a code, while the blank in the next row is ordinary text.
        device("controller key", "controller", 3, "音乐音量+:", "A|B", kNoJoin);
        device("controller key plain", "controller", 3, "音乐音量+:", "A B", "");
        // "原调:" of the controller is a position of "send"; the effector's is a whole text.
        device("controller send", "controller", 4, "原调:", "x|y", kNoJoin);
        device("controller light", "controller", 4, "全开", "x|y", kNoJoin);
        // The value is nothing but the separator, which shows that a bar is refused wherever it
        // stands, also with no text around it.
        device("controller volume", "controller", 1, "100:", "|", kNoJoin);
        device("controller air", "controller", 5, "查询空调状态:", "a|", kNoJoin);
        // This row names a serial-port template and is not a code, so the controller's bar check
        // leaves it alone.
        device("controller serial template", "controller", 0, "串口模板:", "a|b", "");
        // The connect rows refuse a bar, but 命令前:, 命令后: and 原调: in the same group take it. The
        // check is therefore made per row; one rule for the whole effector group would fail these
        // cases.
        device("effector connect", "effector", 0, "连接指令1:", "a|b", kNoJoin);
        device("effector connect 3", "effector", 0, "连接指令3:", "|", kNoJoin);
        device("effector before", "effector", 0, "命令前:", "a|b", "");
        device("effector after", "effector", 0, "命令后:", "a|b", "");
        device("effector original key", "effector", 0, "原调:", "a|b", "");
        device("effector tone", "effector", 2, "1:", "a|b", kNoJoin);
        device("effector mic", "effector", 4, "100:", "a|b", kNoJoin);
        // The bar is allowed in a light role's value, unlike in the codes of the controller and
        // the effector.
        device("spotlight role", "spotlight", 0, "射灯:", "灯光|3", "");
        // The set-top box's labels mean nothing on another page.
        QTest::newRow("set-top box label on a device page")
            << "controller" << 4 << "最大音量:" << QString() << QString() << "1" << "500" << "" << false;
        // The serial-port page would refuse "x" for this label. On the spotlight page the label
        // has no meaning, so the text is taken.
        QTest::newRow("device label elsewhere") << "spotlight" << 0 << "波特率:" << QString() << QString() << "1"
                                                << "x" << "" << false;
    }

    void checks()
    {
        QFETCH(QString, module);
        QFETCH(int, group);
        QFETCH(QString, label);
        QFETCH(QString, tag);
        QFETCH(QString, type);
        QFETCH(QString, before);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(bool, real);

        CModuleManager* pManager = manager();
        // Rows without a page of their own stand second in their group.
        ModuleData data = pageWith(module, group, Param(tag, label, before), type);
        // Index 0 holds the filler row that pageWith puts first.
        int nRow = 1;
        if (real) {
            data = realPage(module, group);
            nRow = rowIndex(data, group, label);
            // Without this check a label missing from the page would lead to an index of -1 in the
            // next statement.
            QVERIFY2(nRow >= 0, qPrintable(label));
            before = data.templates[0].groups[size_t(group)].params[size_t(nRow)].strValue;
            // An equal value is ignored: it gives neither a message nor a change, so the row would
            // fail below for a reason that has nothing to do with its check.
            QVERIFY(before != value);
        }
        pManager->setCache(data);
        // The spies are created after setCache, so signals sent while the page is loaded are not
        // counted.
        QSignalSpy tips(pManager, &CModuleManager::messageTip);
        QSignalSpy modified(pManager, &CModuleManager::isTemplateModifiedChanged);
        pManager->setTemplateProperty(label, value);

        // The empty message column stands for "taken". Everything below follows from it: the new
        // value, the flag and one change signal, or else the old value, no flag and one message.
        const bool bTaken = message.isEmpty();
        QCOMPARE(pManager->paramAt(nRow).strValue, bTaken ? value : before);
        QCOMPARE(pManager->isTemplateModified(), bTaken);
        QCOMPARE(modified.count(), bTaken ? 1 : 0);
        QCOMPARE(tips.count(), bTaken ? 0 : 1);
        if (!bTaken)
            QCOMPARE(tips.at(0).at(0).toString(), message);
        // The row kept its label and key, and the template its name.
        QCOMPARE(pManager->paramAt(nRow).strLabel, label);
        // The edited row is not the name row, so a changed template name would mean that the edit
        // reached the wrong row.
        QCOMPARE(pManager->templateAt(0).strName, QStringLiteral("T"));
    }

    // A number row takes an edit exactly when its page would upload it: what is refused here
    // would otherwise be dropped silently by the upload.
    void editTakenExactlyWhenUploaded_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        // Edge cases of a whole number: signs, leading zeros, the largest int and one above it,
        // blanks, a decimal, hexadecimal and full-width digits. The stored values 9600 and 10 must
        // not be added, because an unchanged row gives no message and is not written either, so
        // the comparison would fail. The 15 texts on two pages make 30 rows.
        const QStringList texts = {"115200", "0", "-3", "+5", "007", "2147483647", "2147483648", "", "12a",
                                   " 7", "7 ", "1.5", "0x10", "１２", "-"};
        for (const QString& strText : texts) {
            QTest::addRow("touch screen \"%s\"", qPrintable(strText))
                << "touchScreen" << 1 << "dataLength:" << "dataLength" << strText;
            QTest::addRow("serial port \"%s\"", qPrintable(strText))
                << "serialPort" << 0 << "波特率:" << "speed" << strText;
        }
    }

    void editTakenExactlyWhenUploaded()
    {
        QFETCH(QString, module);
        QFETCH(int, group);
        QFETCH(QString, label);
        QFETCH(QString, key);
        QFETCH(QString, text);
        CModuleManager* pManager = manager();
        // Kept as the state before the edit, since writeParams compares against it to find the
        // changed rows.
        const ModuleData stored = realPage(module, group);
        pManager->setCache(stored);
        QSignalSpy tips(pManager, &CModuleManager::messageTip);
        pManager->setTemplateProperty(label, text);
        // No message means the manager took the text. The upload is asked separately below, and
        // both answers must agree.
        const bool bTaken = tips.isEmpty();

        // The page writes back what the edited copy holds now (a changed row only).
        ModuleData edited = pManager->cache();
        const int nRow = rowIndex(edited, group, label);
        // The text is put into the copy even when the edit was refused. Otherwise a refused row
        // would still hold its stored value and be left out as unchanged, and the upload's own
        // check of the text would never be reached.
        edited.templates[0].groups[size_t(group)].params[size_t(nRow)].strValue = text;
        QJsonObject out;
        pManager->moduleById(module)->writeParams(out, edited.templates[0].groups, stored.templates[0].groups,
                                                  QString(), false);
        // The key is in the output only if the upload accepts the text. "12a" must be missing here
        // and have caused a message above; "+5" must be present without one.
        QCOMPARE(out.contains(key), bTaken);
        if (bTaken) {
            QCOMPARE(pManager->paramAt(nRow).strValue, text);
            // The upload writes a number, not the typed text: "007" stays "007" in the row but
            // arrives as 7.
            QCOMPARE(out.value(key).toInt(), text.toInt());
        }
    }

    // Rows are found by position, so the checks hold whatever language the pages show.
    void englishLabels_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const QString noJoin = QStringLiteral("A code cannot contain \"|\"");
        // The label is the translated word with the number and colon added, so it names the second
        // connect row.
        QTest::newRow("effector connect") << "effector" << 0 << "Connect2:" << "a|b" << noJoin;
        // The same English label appears on the controller page two rows below with the opposite
        // result: here the bar is taken, there it is refused. The label alone therefore cannot
        // decide.
        QTest::newRow("effector original key") << "effector" << 0 << "Original Key:" << "a|b" << "";
        QTest::newRow("effector before") << "effector" << 0 << "Before Command:" << "a|b" << "";
        QTest::newRow("controller original key") << "controller" << 4 << "Original Key:" << "a|b" << noJoin;
        QTest::newRow("controller fan") << "controller" << 4 << "Fan On:" << "FA 20 99 AF" << "";
        // The value ends in two letters O, not zeros. The message comes from the manager's context
        // and is expected in English as well.
        QTest::newRow("serial speed") << "serialPort" << 0 << "Baud Rate:" << "96OO" << "Please enter a whole number";
        QTest::newRow("serial parity") << "serialPort" << 0 << "Parity:" << "O" << "";
    }

    void englishLabels()
    {
        QFETCH(QString, module);
        QFETCH(int, group);
        QFETCH(QString, label);
        QFETCH(QString, value);
        QFETCH(QString, message);
        EnglishLabels english;
        // The translator has to cover both steps: realPage makes the labels in its language, and
        // setTemplateProperty makes the message.
        QVERIFY(QCoreApplication::installTranslator(&english));
        const ModuleData data = realPage(module, group);
        const int nRow = rowIndex(data, group, label);
        CModuleManager* pManager = manager();
        pManager->setCache(data);
        QSignalSpy tips(pManager, &CModuleManager::messageTip);
        pManager->setTemplateProperty(label, value);
        // Removed before the first check on the results, so a failing check does not leave while
        // the labels are still translated. The message was already recorded by the spy.
        QCoreApplication::removeTranslator(&english);

        QVERIFY2(nRow >= 0, qPrintable(label));
        // A refused row must still show the text it had in the page as built; data is the test's
        // own copy and does not change with the edit.
        QCOMPARE(pManager->paramAt(nRow).strValue, message.isEmpty() ? value : data.templates[0].groups[size_t(group)].params[size_t(nRow)].strValue);
        QCOMPARE(tips.count(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(tips.at(0).at(0).toString(), message);
    }

    // A value equal to the stored one changes nothing and checks nothing.
    void sameValueDoesNothing()
    {
        CModuleManager* pManager = manager();
        // The stored 150 lies outside the range of this row, which ends at 100. Typing it again
        // must still give no message, because the comparison with the stored value comes before
        // the check.
        pManager->setCache(pageWith(QStringLiteral("setTopBox"), 2,
                                    Param(QStringLiteral("volumeMax"), QStringLiteral("最大音量:"), QStringLiteral("150")),
                                    QStringLiteral("MA-A1-Q9")));
        QSignalSpy tips(pManager, &CModuleManager::messageTip);
        QSignalSpy modified(pManager, &CModuleManager::isTemplateModifiedChanged);
        pManager->setTemplateProperty(QStringLiteral("最大音量:"), QStringLiteral("150"));
        QCOMPARE(tips.count(), 0);
        QCOMPARE(modified.count(), 0);
        QVERIFY(!pManager->isTemplateModified());
    }

    void nothingToEdit()
    {
        CModuleManager* pManager = manager();
        // One spy covers all the cases, including the setCache calls between them, so neither
        // loading a page nor an edit without a target may announce a change.
        QSignalSpy modified(pManager, &CModuleManager::isTemplateModifiedChanged);
        ModuleData data = pageWith(QStringLiteral("serialPort"), 0, Param(QString(), QStringLiteral("波特率:"), "9600"), QString());
        pManager->setCache(data);
        pManager->setTemplateProperty(QString(), QStringLiteral("1"));          // no label
        pManager->setTemplateProperty(QStringLiteral("数据位:"), QStringLiteral("1")); // no such row
        // The page has only group 0. The label does exist there, so the edit must fail on the
        // selected group and not fall back to the first.
        data.curSubtype = 3;                                                      // no such group
        pManager->setCache(data);
        pManager->setTemplateProperty(QStringLiteral("波特率:"), QStringLiteral("1"));
        data.curSubtype = 0;
        // With a single template, index 1 is one past the end.
        data.curTemplate = 1;                                                     // no such template
        pManager->setCache(data);
        pManager->setTemplateProperty(QStringLiteral("波特率:"), QStringLiteral("1"));
        data.curTemplate = 0;
        // A template without groups has no name row, so even the label of the name row finds
        // nothing to change.
        data.templates[0].groups.clear();                                         // page not loaded
        pManager->setCache(data);
        pManager->setTemplateProperty(QStringLiteral("模板名称:"), QStringLiteral("1"));
        QCOMPARE(modified.count(), 0);
    }

    void modifiedIsAnnouncedOnce()
    {
        CModuleManager* pManager = manager();
        pManager->setCache(pageWith(QStringLiteral("serialPort"), 0, Param(QString(), QStringLiteral("波特率:"), "9600"), QString()));
        QSignalSpy modified(pManager, &CModuleManager::isTemplateModifiedChanged);
        pManager->setTemplateProperty(QStringLiteral("波特率:"), QStringLiteral("4800"));
        pManager->setTemplateProperty(QStringLiteral("波特率:"), QStringLiteral("2400"));
        // The second edit changes the value again but not the flag, which is already set, so no
        // second signal follows.
        QCOMPARE(modified.count(), 1);
        QVERIFY(pManager->isTemplateModified());
        // A read-only template still takes values; the page offers no editing for it.
        ModuleData data = pManager->cache();
        data.templates[0].bReadOnly = true;
        pManager->setCache(data);
        pManager->setTemplateProperty(QStringLiteral("波特率:"), QStringLiteral("1200"));
        QCOMPARE(pManager->paramAt(1).strValue, QStringLiteral("1200"));
    }

    void nameRowRenamesTheTemplate()
    {
        CModuleManager* pManager = manager();
        Template tmpl;
        tmpl.nId = 5;
        tmpl.strName = QStringLiteral("旧名");
        // Both groups hold a row with the same label. Only the one in the first group is the name
        // row, so an edit has to look at the group as well as the label.
        tmpl.groups = {group(QStringLiteral("通用属性"), {Param(QString(), QStringLiteral("模板名称:"), QStringLiteral("旧名"))}),
                       group(QStringLiteral("其他"), {Param(QString(), QStringLiteral("模板名称:"), QStringLiteral("x"))})};
        ModuleData data;
        data.moduleId = QStringLiteral("controller");
        // The default template in front puts the edited one at index 1, so a signal that carried 0
        // or the id 5 would be noticed.
        data.templates = {Template(), tmpl};
        data.curTemplate = 1;
        pManager->setCache(data);
        QSignalSpy update(pManager, &CModuleManager::templateUpdate);

        pManager->setTemplateProperty(QStringLiteral("模板名称:"), QStringLiteral("新名"));
        QCOMPARE(pManager->templateAt(1).strName, QStringLiteral("新名"));
        QCOMPARE(update.count(), 1);
        // The signal carries the index of the renamed template in the list, not its id.
        QCOMPARE(update.at(0).at(0).toInt(), 1);

        // The same label in another group is just a row.
        pManager->selectSubtype(1);
        pManager->setTemplateProperty(QStringLiteral("模板名称:"), QStringLiteral("别名"));
        QCOMPARE(pManager->templateAt(1).strName, QStringLiteral("新名"));
        // paramAt reads the selected group, so index 0 is now the row of the second group.
        QCOMPARE(pManager->paramAt(0).strValue, QStringLiteral("别名"));
        QCOMPARE(update.count(), 1);
    }

    void cashierInterface_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("message");
        // The choice decides what the address row is called: the SaaS choices ask for a store id,
        // the others for an address. Whether the row already has a value decides the message: a
        // demand to set it, or a note that the interface changed.
        QTest::newRow("SaaS 2.0 without store id") << "锦帆SaaS2.0" << "" << "锦帆门店ID:" << "必须设置锦帆门店ID，锦帆收银才会启用！";
        QTest::newRow("SaaS with store id") << "锦帆SaaS" << "1024" << "锦帆门店ID:" << "收银接口已变更，请按需设置锦帆门店ID！";
        // "0" counts as no store id, so the message is the same demand as for an empty text.
        QTest::newRow("SaaS with store id 0") << "锦帆SaaS" << "0" << "锦帆门店ID:" << "必须设置锦帆门店ID，锦帆收银才会启用！";
        QTest::newRow("local without address") << "锦帆本地" << "" << "收银系统IP:" << "必须设置收银系统IP，收银系统才会启用！";
        QTest::newRow("local with address") << "锦帆本地" << "192.168.1.2" << "收银系统IP:" << "收银接口已变更，请按需设置收银系统IP！";
        QTest::newRow("general") << "通用接口" << "10.0.0.1" << "收银系统IP:" << "收银接口已变更，请按需设置收银系统IP！";
    }

    void cashierInterface()
    {
        QFETCH(QString, choice);
        QFETCH(QString, address);
        QFETCH(QString, label);
        QFETCH(QString, message);
        CModuleManager* pManager = manager();
        Template box;
        box.nId = 600000001;
        box.strName = QStringLiteral("101");
        box.strType = QStringLiteral("MA-A1-Q9");
        // The row starts with a choice that none of the data rows uses, so each of them is a real
        // change and not an ignored equal value.
        Param iface(QStringLiteral("drinkInterface"), QStringLiteral("收银接口:"), QStringLiteral("禾岚小网"));
        iface.nType = 1;
        iface.strComboData = QStringLiteral("drinkInterface");
        // The cashier group is the second one and is selected below. Its rows are the menu switch
        // at 0, the interface at 1 and the address at 2, and the checks use these indexes.
        box.groups = {group(QStringLiteral("常用配置"), {Param(QStringLiteral("name"), QStringLiteral("包房名称:"), QStringLiteral("101"))}),
                      group(QStringLiteral("收银配置"),
                            {Param(QStringLiteral("disableDrinkMenu"), QStringLiteral("酒水点单:"), QStringLiteral("ON")), iface,
                             Param(QStringLiteral("drinkAddress"), QStringLiteral("收银系统IP:"), address)})};
        ModuleData data;
        data.moduleId = QStringLiteral("setTopBox");
        data.templates = {box};
        data.curSubtype = 1;
        pManager->setCache(data);
        QSignalSpy drink(pManager, &CModuleManager::drinkApiChanged);
        QSignalSpy tips(pManager, &CModuleManager::messageTip);

        pManager->setTemplateProperty(QStringLiteral("收银接口:"), choice);
        QCOMPARE(pManager->paramAt(1).strValue, choice);
        QCOMPARE(pManager->paramAt(2).strLabel, label);
        // Only the label of the address row follows the choice; what was entered stays, even when
        // it now stands under the store id label.
        QCOMPARE(pManager->paramAt(2).strValue, address);
        QCOMPARE(drink.count(), 1);
        // One edit gives exactly one message, so the demand and the note never appear together.
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), message);
    }

    void renameByTag()
    {
        CModuleManager* pManager = manager();
        Template box;
        box.nId = 1;
        // Two rows share the key b, so that the test can show that only the first of them gets the
        // new label.
        box.groups = {group(QStringLiteral("g"), {Param(QStringLiteral("a"), QStringLiteral("A:"), QStringLiteral("1")),
                                                  Param(QStringLiteral("b"), QStringLiteral("B:"), QStringLiteral("2")),
                                                  Param(QStringLiteral("b"), QStringLiteral("B2:"), QStringLiteral("3"))})};
        ModuleData data;
        data.moduleId = QStringLiteral("setTopBox");
        data.templates = {box};
        pManager->setCache(data);
        QSignalSpy modified(pManager, &CModuleManager::isTemplateModifiedChanged);
        pManager->setTemplatePropertyName(QStringLiteral("b"), QStringLiteral("Bee:"));
        // This call and the two after it must change nothing: an empty label, an empty key and a
        // key that no row has.
        pManager->setTemplatePropertyName(QStringLiteral("a"), QString());
        pManager->setTemplatePropertyName(QString(), QStringLiteral("X:"));
        pManager->setTemplatePropertyName(QStringLiteral("zz"), QStringLiteral("Z:"));
        QCOMPARE(pManager->getPropertyName(0), QStringLiteral("A:"));
        QCOMPARE(pManager->getPropertyName(1), QStringLiteral("Bee:"));
        QCOMPARE(pManager->getPropertyName(2), QStringLiteral("B2:"));
        QCOMPARE(pManager->getPropertyTag(1), QStringLiteral("b"));
        // Three rows end at index 2; an index past the end gives an empty text.
        QCOMPARE(pManager->getPropertyName(3), QString());
        QCOMPARE(pManager->paramAt(1).strValue, QStringLiteral("2"));
        // Changing a label leaves the template unmodified, since the label is only what the page
        // shows and the value is still "2".
        QCOMPARE(modified.count(), 0);

        // Only the set-top box page is asked for names and keys.
        data = pManager->cache();
        // The rows are the same as before and only the module differs, so the empty answers below
        // come from the module check and not from missing rows.
        data.moduleId = QStringLiteral("controller");
        pManager->setCache(data);
        QCOMPARE(pManager->getPropertyName(0), QString());
        QCOMPARE(pManager->getPropertyTag(0), QString());
    }
};

// As app() casts the running instance to CMainApp without a check, the test must be started with
// that application class.
ZENTRO_TEST_MAIN_WITH(CMainApp, TestParamEdits)

#include "tst_paramedits.moc"
