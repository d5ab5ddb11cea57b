/*
 * Checks the choice lists that the module manager offers for a tag: the number of entries, their
 * texts and ids, what an index outside the list gives and which texts are translated. Tests of
 * lists that depend on the box model first put an edited copy into the manager with setCache, then
 * read the list back entry by entry. Lists built from stored templates or from cloud data have
 * tests of their own. Manager and settings are shared by the whole run, so the advanced grade is
 * reset after each test.
 */
#include "appsettings.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "testenvironment.h"

#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

// The option lists of the choice rows, as the drop-down's model reads them through
// comboListCount and comboListItem.
namespace {

// How much of a list is translated. FirstOnly fits lists whose first entry is a word such as 无 and
// whose other entries are port names that stay the same in any language.
enum Translated { All, None, FirstOnly };

// Marks every text the manager translates, so a test sees which texts go through the
// translation (and are looked up again after a language switch).
class MarkingTranslator : public QTranslator
{
public:
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        // Other contexts get a null string, which Qt takes as "no translation" and answers with
        // the source text, so only the manager's own texts carry the mark.
        if (qstrcmp(context, "CModuleManager") != 0)
            return QString();
        return QStringLiteral("«") + QString::fromUtf8(sourceText) + QStringLiteral("»");
    }
    // The base class reports an empty translator while no file is loaded, and installTranslator
    // then returns false and sends no language change. The texts here are made in code, so this
    // has to say otherwise.
    bool isEmpty() const override { return false; }
};

// The text expected from MarkingTranslator for a source text: 自动 becomes «自动».
QString marked(const QString& strText)
{
    return QStringLiteral("«") + strText + QStringLiteral("»");
}

// The edited copy of a set-top box module whose current box is of model strModel; its
// first group is selected unless nGroup says otherwise.
ModuleData boxOf(const QString& strModel, int nGroup = 0)
{
    Template box;
    box.nId = 600000001;
    box.strName = QStringLiteral("101");
    box.strType = strModel;
    // Two groups, so nGroup may be 0 or 1; countsFollowTheFirstGroup needs the second one to
    // select away from the first.
    box.groups = {ParamGroup{450, 150, QStringLiteral("常用配置"), {Param(QStringLiteral("name"), QStringLiteral("包房名称:"), QStringLiteral("101"))}},
                  ParamGroup{370, 170, QStringLiteral("收银配置"), {}}};
    ModuleData data;
    data.moduleId = QStringLiteral("setTopBox");
    data.templates = {box};
    data.curSubtype = nGroup;
    return data;
}

Template named(int nId, const QString& strName)
{
    Template tmpl;
    tmpl.nId = nId;
    tmpl.strName = strName;
    // The comment is derived from the name so that moduleTemplates can tell which template an
    // entry's comment came from.
    tmpl.strComment = QStringLiteral("备注") + strName;
    return tmpl;
}

QStringList split(const char* pszEntries)
{
    // Only the ASCII comma separates entries: 水平、垂直都反向 holds an ideographic comma and stays one
    // entry. An empty text would give a list with one empty entry, not an empty list.
    return QString::fromUtf8(pszEntries).split(QLatin1Char(','));
}

} // namespace

class TestOptionLists : public QObject
{
    Q_OBJECT

    CMainApp* app() const { return static_cast<CMainApp*>(QCoreApplication::instance()); }
    CModuleManager* manager() const { return app()->moduleManager(); }

    // Reads a list as a view would, count first and then each index below it. The result depends
    // on the cached copy and the user grade at the time of the call, so both must be set before.
    QStringList entries(const QString& strTag)
    {
        QStringList list;
        const int nCount = manager()->comboListCount(strTag);
        for (int i = 0; i < nCount; ++i)
            list << manager()->comboListItem(strTag, i).strName;
        return list;
    }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip all test functions, so nothing runs outside
        // the private network.
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
    }

    void cleanup()
    {
        // Qt Test calls this after every data row too. Without it a row with the advanced grade
        // would leave model A with nine skins instead of five for whatever runs next.
        app()->settings()->userGrade = false;
    }

    void fixedLists_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("translated");
        QTest::addColumn<QString>("beyond"); // what an index beyond the list gives

        const QString a = QStringLiteral("MA-A1-Q9");
        const QString b = QStringLiteral("MB-B2-Q9");
        const QString c = QStringLiteral("MC-C3-Q9");
        auto row = [](const char* name, const QString& tag, const QString& model, bool adv, const char* list,
                      int tr, const QString& beyond) {
            // The values must be streamed in the order of the addColumn calls above, with matching
            // types.
            QTest::newRow(name) << tag << model << adv << split(list) << tr << beyond;
        };
        // The last argument is the text at three past the count. Lists differ here: this one
        // answers with its last entry, defaultLanguage with its first, and onOff with an empty
        // text.
        row("orientation", "orientation", a, false, "横屏,竖屏-顺时针右旋,竖屏-逆时针左旋,横屏-翻转", All, "横屏-翻转");
        row("defaultLanguage", "defaultLanguage", a, false, "简体中文,繁體中文,English,日本語の,한글,မြန်မာ,越南语", All, "简体中文");
        row("openedRoomTv", "openedRoomTv", a, false, "关闭,电视高清直播,看看TV,飞沙TV", All, "飞沙TV");
        row("touchReverse", "touchReverse", b, false, "保持原状,水平反向,垂直反向,水平、垂直都反向", All, "保持原状");
        row("tvMulticast", "tvMulticast", a, false, "内部集成,外部App", All, "内部集成");
        row("balanceVolMode", "balanceVolMode", c, false, "自动,振幅,声压级,振幅V2.0", All, "自动");
        row("autoDspEq", "autoDspEq", a, false, "固定,匹配歌曲风格", All, "固定");
        row("bassCtrlSmartLight", "bassCtrlSmartLight", a, false, "关闭,快速,极速", All, "关闭");
        row("customEqMode", "customEqMode", a, false, "关闭,声域聚变(DivodUdudi)", All, "关闭");
        row("setVocalOnStart", "setVocalOnStart", a, false, "伴唱,原唱", All, "伴唱");
        row("handwritingSystem", "handwritingSystem", a, false, "Android,IOS", All, "Android");
        row("playerSdk", "playerSdk", a, false, "ExoPlayer,MediaPlayer", All, "ExoPlayer");
        // Numbered texts go on past the count: two entries plus three is index 5, which is shown
        // as number 06. For uiLogoUrl below, 15 plus 3 is index 18, hence Logo19.
        row("bkgrndUrlUserNo", "bkgrndUrlUserNo", a, false, "备用图片01,备用图片02", All, "备用图片06");
        row("uiLogoUrl", "uiLogoUrl", a, false,
            "Logo01,Logo02,Logo03,Logo04,Logo05,Logo06,Logo07,Logo08,Logo09,Logo10,Logo11,Logo12,Logo13,Logo14,Logo15",
            All, "Logo19");
        row("screenType", "screenType", c, false, "双屏,单屏1080,单屏720", All, "双屏");
        row("drinkInterface", "drinkInterface", a, false,
            "通用接口,禾岚小网,锦帆SaaS,锦帆本地,锦帆SaaS2.0,锦帆本地2.0,锦帆连锁", All, "通用接口");
        row("screenAspectRatio", "screenAspectRatio", a, false, "16:10,16:9", All, "16:10");
        row("logLevel", "logLevel", a, false, "无,严重错误,全部信息(NET),全部信息(RAM),全部信息(EMMC)", All, "无");
        row("ipAssignment", "ipAssignment", a, false, "DHCP,静态IP", All, "静态IP");
        row("specialSongEntry", "specialSongEntry", b, false, "民族,粤语,闽南语,越南语", All, "民族");
        row("muralScreenManufacturer", "muralScreenManufacturer", a, false, "火山,融视", All, "火山");
        row("vgaDisplayMode", "vgaDisplayMode", b, false, "1280p,1920p", All, "1280p");
        row("outputFormatCVBS", "outputFormatCVBS", b, false, "关闭,PAL,NTSC", All, "关闭");
        // Index 6 falls back to the entry marked as default, which is the second one, not the
        // first.
        row("scrollTextSize", "scrollTextSize", a, false, "小,中(默认),大", All, "中(默认)");
        row("tvLogoSize", "tvLogoSize", a, false, "小,中(默认),大", All, "中(默认)");
        row("stopScrollPhoneNum", "stopScrollPhoneNum", a, false, "持续滚动,不显示", All, "持续滚动");
        row("onOff", "onOff", a, false, "ON,OFF", None, "");

        // The same index means another port on another model: index 1 is COM2 on A, COM1 on B and
        // Q7, and COM3 on C and on a model the manager does not know.
        row("serial ports A", "serialPortList", a, false, "无,COM2,COM3,COM4,USB1,USB2", FirstOnly, "");
        row("serial ports B", "serialPortList", b, false, "无,COM1,COM2,COM3,COM4,USB1,USB2", FirstOnly, "");
        row("serial ports Q7", "serialPortList", "Q7", false, "无,COM1,COM2,USB1,USB2", FirstOnly, "");
        row("serial ports other", "serialPortList", "MZ-Z9", false, "无,COM3,COM4,USB1,USB2", FirstOnly, "");
        row("serial ports C", "serialPortList", c, false, "无,COM3,COM4,USB1,USB2", FirstOnly, "");

        row("skins A advanced", "uiStyle", a, true, "经典,炫彩,炫夜,赛博,黑金,生日,国庆,七夕・中秋,缤纷", All, "");
        row("skins A", "uiStyle", a, false, "经典,炫彩,炫夜,赛博,黑金", All, "");
        // Model B has its own order and its texts are not translated, although 经典 and 黑金 are
        // translated in the list of model A.
        row("skins B", "uiStyle", b, true, "赛博,黑金,经典,缤纷", None, "");
        row("skins C", "uiStyle", c, false, "炫彩,炫视,赛博", All, "");
        // An empty model gets the list of model C, and the advanced grade does not widen it.
        row("skins other", "uiStyle", "", true, "炫彩,炫视,赛博", All, "");

        // Adjacent literals are joined into one text, so each piece but the last must end with a
        // comma or two modes would merge. The list has 20 modes; index 23 gives the first.
        row("TV modes B", "tvMode", b, false,
            "1920x1080p60Hz,1920x1080p59Hz,1920x1080p50Hz,1920x1080p30Hz,1920x1080p29Hz,1920x1080i60Hz,"
            "1920x1080i59Hz,1920x1080i50Hz,1280x720p60Hz,1280x720p59Hz,1280x720p50Hz,720x576p50Hz,"
            "720x576i50Hz,720x480p60Hz,720x480p59Hz,720x480i60Hz,720x480i59Hz,4096x2160p60Hz,"
            "4096x2160p59Hz,4096x2160p50Hz", None, "1920x1080p60Hz");
        row("TV modes A", "tvMode", a, false, "1080p,1080i,720p,PAL,NTSC", None, "1080i");
        row("backgrounds A", "uiBkgrndUrl", a, false, "背景01,背景02,背景03", All, "背景07");
        // 未锁定 takes index 0, so index and number agree here: 7 plus 3 is index 10, and the fixed 0
        // before the number makes it 背景010. For model A index 6 is 背景07.
        row("backgrounds B", "uiBkgrndUrl", b, false, "未锁定,背景01,背景02,背景03,背景04,背景05,背景06", All, "背景010");
    }

    void fixedLists()
    {
        QFETCH(QString, tag);
        QFETCH(QString, model);
        QFETCH(bool, advanced);
        QFETCH(QStringList, entries);
        QFETCH(int, translated);
        QFETCH(QString, beyond);
        app()->settings()->userGrade = advanced;
        manager()->setCache(boxOf(model));

        // The fetched list hides the method of the same name, hence this->.
        QCOMPARE(this->entries(tag), entries);
        // In a fixed list the id is the index itself; a template list carries the template's id
        // instead.
        for (int i = 0; i < entries.size(); ++i)
            QCOMPARE(manager()->comboListItem(tag, i).nId, i);
        // The numbered texts in the beyond column are worked out for this distance of three, so
        // changing it means changing those rows.
        const int nBeyond = entries.size() + 3;
        QCOMPARE(manager()->comboListItem(tag, nBeyond).strName, beyond);
        QCOMPARE(manager()->comboListItem(tag, -1).strName, QString());

        // Which entries go through the translation, and so follow a language switch.
        MarkingTranslator translator;
        // Installed only after the plain texts were compared, since from here on translated
        // entries come back marked. If a check below fails and returns early, the translator's
        // destructor takes it out of the application.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        for (int i = 0; i < entries.size(); ++i) {
            const bool bTranslated = translated == All || (translated == FirstOnly && i == 0);
            const QString strShown = manager()->comboListItem(tag, i).strName;
            // Looking for the mark alone also accepts entries whose number is filled in after the
            // translation.
            if (bTranslated)
                QVERIFY2(strShown.contains(QStringLiteral("«")), qPrintable(strShown));
            else
                QCOMPARE(strShown, entries[i]);
        }
        QCoreApplication::removeTranslator(&translator);
    }

    // The counts of the serial ports and the skins follow the model as the first group
    // shows it; the entries always follow the box's model.
    void countsFollowTheFirstGroup()
    {
        // With the second group selected stbType is empty, so the ports get the count of an
        // unknown model, 5, where model A has 6. Index 1 is still COM2, the entry of model A. The
        // skins drop from 5 to 3 in the same way, while backgrounds and TV modes keep their 3 and
        // 5.
        manager()->setCache(boxOf(QStringLiteral("MA-A1-Q9"), 1));
        QCOMPARE(manager()->stbType(), QString());
        QCOMPARE(manager()->stbTypeEx(), QStringLiteral("MA-A1-Q9"));
        QCOMPARE(manager()->comboListCount(QStringLiteral("serialPortList")), 5);
        QCOMPARE(manager()->comboListItem(QStringLiteral("serialPortList"), 1).strName, QStringLiteral("COM2"));
        QCOMPARE(manager()->comboListCount(QStringLiteral("uiStyle")), 3);
        QCOMPARE(manager()->comboListCount(QStringLiteral("uiBkgrndUrl")), 3);
        QCOMPARE(manager()->comboListCount(QStringLiteral("tvMode")), 5);
    }

    void advancedGradeWidensTheSkins()
    {
        manager()->setCache(boxOf(QStringLiteral("MA-A1-Q9")));
        QCOMPARE(manager()->comboListCount(QStringLiteral("uiStyle")), 5);
        // The cache is not set again: the grade is looked up at every count, so the list grows
        // from 5 to 9 at once.
        app()->settings()->userGrade = true;
        QCOMPARE(manager()->comboListCount(QStringLiteral("uiStyle")), 9);
        QCOMPARE(manager()->comboListItem(QStringLiteral("uiStyle"), 8).strName, QStringLiteral("缤纷"));
    }

    void unknownTagHasOneEmptyEntry()
    {
        // The count is 1 and not 0, so a caller looping over an unknown list still gets one row,
        // with an empty text.
        QCOMPARE(manager()->comboListCount(QStringLiteral("noSuchList")), 1);
        QCOMPARE(manager()->comboListItem(QStringLiteral("noSuchList"), 0).strName, QString());
        QCOMPARE(manager()->comboListCount(QStringLiteral("OnOff")), 1); // case matters
    }

    void moduleTemplates()
    {
        CModule* pSerial = manager()->moduleById(QStringLiteral("serialPort"));
        CModule* pTouch = manager()->moduleById(QStringLiteral("touchScreen"));
        CModule* pController = manager()->moduleById(QStringLiteral("controller"));
        // These lists are written into the modules themselves and stay there after the test; a
        // later test that reads them has to set its own.
        pSerial->m_data.templates = {named(301, QStringLiteral("通用9600")), named(302, QStringLiteral("中控19200"))};
        pTouch->m_data.templates = {named(101, QStringLiteral("红外"))};
        pController->m_data.templates.clear();

        // A serial-port template added on the serial-port page but not saved.
        ModuleData serialEdit = pSerial->m_data;
        // The push goes into a copy, so the stored list keeps its two templates, as the second
        // half of the test relies on. The new template has id 0, the same id as the leading 无
        // entry.
        serialEdit.templates.push_back(named(0, QStringLiteral("S1")));
        manager()->setCache(serialEdit);
        QCOMPARE(entries(QStringLiteral("serialPort")), QStringList({"无", "通用9600", "中控19200", "S1"}));

        // Elsewhere the stored list is offered.
        manager()->setCache(boxOf(QStringLiteral("MA-A1-Q9")));
        QCOMPARE(entries(QStringLiteral("serialPort")), QStringList({"无", "通用9600", "中控19200"}));
        QCOMPARE(entries(QStringLiteral("touchScreen")), QStringList({"自动", "红外"}));
        QCOMPARE(entries(QStringLiteral("controller")), QStringList({"无"}));

        // Index 0 is the leading entry 无, so index 2 is the second stored template, 302. With two
        // templates index 3 is already outside the list and gives an empty text.
        const TemplateInfo info = manager()->comboListItem(QStringLiteral("serialPort"), 2);
        QCOMPARE(info.nId, 302);
        QCOMPARE(info.strComment, QStringLiteral("备注中控19200"));
        QCOMPARE(manager()->comboListItem(QStringLiteral("serialPort"), 0).nId, 0);
        QCOMPARE(manager()->comboListItem(QStringLiteral("serialPort"), 3).strName, QString());
        QCOMPARE(manager()->comboListItem(QStringLiteral("serialPort"), -1).strName, QString());

        MarkingTranslator translator;
        QCoreApplication::installTranslator(&translator);
        // Only the leading entry is translated. Template names are data and must come back
        // unmarked.
        QCOMPARE(manager()->comboListItem(QStringLiteral("touchScreen"), 0).strName, marked(QStringLiteral("自动")));
        QCOMPARE(manager()->comboListItem(QStringLiteral("serialPort"), 0).strName, marked(QStringLiteral("无")));
        QCOMPARE(manager()->comboListItem(QStringLiteral("serialPort"), 1).strName, QStringLiteral("通用9600"));
        QCoreApplication::removeTranslator(&translator);
    }

    void lights()
    {
        // The venue's lights arrive with its data; their names are not shown.
        manager()->onCloudDataReply(true, R"({"query":"deviceTemplates",
            "lightList":[{"name":"顶灯"},{"name":"筒灯"},{"name":"灯带"}]})");
        // Three lights give four entries: an empty one for no choice, then texts numbered by
        // position, so the id equals the index.
        QCOMPARE(entries(QStringLiteral("lightList")), QStringList({"", "灯光1", "灯光2", "灯光3"}));
        QCOMPARE(manager()->comboListItem(QStringLiteral("lightList"), 2).nId, 2);
        MarkingTranslator translator;
        QCoreApplication::installTranslator(&translator);
        // The expected text is the marked pattern «灯光%1» with the number put in afterwards, which
        // gives «灯光1».
        QCOMPARE(manager()->comboListItem(QStringLiteral("lightList"), 1).strName, marked(QStringLiteral("灯光%1")).replace("%1", "1"));
        QCoreApplication::removeTranslator(&translator);
    }
};

// The application object must be a CMainApp, because app() casts the running instance to it
// without a check.
ZENTRO_TEST_MAIN_WITH(CMainApp, TestOptionLists)

#include "tst_optionlists.moc"
