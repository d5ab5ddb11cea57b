// Every parameter page finds a row by the label it shows, so within one group no two rows may
// bear the same label, in Chinese and in English. The pages are built by the real modules for
// every kind of template and set-top box, for both user grades, with the program's own
// English file installed by the language switch.

#include "appsettings.h"
#include "cmainapp.h"
#include "cmodule.h"
#include "cmodulemanager.h"
#include "testenvironment.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {

struct Variant
{
    QString strName;
    QJsonObject reply;
    QString strComment; // the template's comment: a box's address|version|kind
};

// The templates each module is built from. The device pages have the same rows for every
// template (only the spotlight's roles come from the template); a box's page depends on its
// model, on whether its comment names the extended settings and on its cashier interface.
QList<Variant> variants(const QString& strModule)
{
    const QJsonObject device{{"query", "templateParam"}, {"id", 7}, {"name", "样板"}, {"serialPort", "通用9600"}};
    if (strModule == QLatin1String("spotlight")) {
        QJsonObject reply = device;
        reply.insert(QStringLiteral("style"), QStringLiteral("主灯=1|筒灯=2|灯带=0|射灯=4"));
        return {{QStringLiteral("roles"), reply, QString()}};
    }
    if (strModule != QLatin1String("setTopBox"))
        return {{QStringLiteral("page"), device, QString()}};

    QList<Variant> boxes;
    const char* const types[] = {"MA-A1-Q9", "MB-B2-Q9", "MC-C3-Q9", "MD-D4-Q9", ""};
    const char* const comments[] = {"192.168.10.101|V5.2.18|2T", "192.168.10.101"};
    const char* const cashiers[] = {"0", "2"};
    for (const char* pszType : types) {
        for (const char* pszComment : comments) {
            for (const char* pszCashier : cashiers) {
                QJsonObject record{{"query", "templateParam"},
                                   {"id", 623045905},
                                   {"name", "101"},
                                   {"mac", "04:BC:87:2E:7A:11"},
                                   {"settings", QStringLiteral("drinkInterface=%1").arg(QLatin1String(pszCashier))},
                                   {"touchTemplate", "触摸屏A"},
                                   {"controllerTemplate", "中控A"},
                                   {"effectorTemplate", ""},
                                   {"lightTemplate", "灯光A"},
                                   {"touchPort", "COM2"},
                                   {"controllerPort", "COM3"},
                                   {"effectorPort", ""},
                                   {"drinkAddress", "192.168.10.5"},
                                   {"upgradeLevel", "2"}};
                if (*pszType)
                    record.insert(QStringLiteral("stbType"), QLatin1String(pszType));
                boxes.append({QStringLiteral("%1 %2 cashier %3")
                                  .arg(*pszType ? QLatin1String(pszType) : QLatin1String("no type"),
                                       QLatin1String(pszComment), QLatin1String(pszCashier)),
                              record, QLatin1String(pszComment)});
            }
        }
    }
    return boxes;
}

// The labels that more than one row of the group bears.
QStringList repeatedLabels(const ParamGroup& group)
{
    QStringList seen;
    QStringList repeated;
    for (const Param& row : group.params) {
        if (seen.contains(row.strLabel) && !repeated.contains(row.strLabel))
            repeated << row.strLabel;
        seen << row.strLabel;
    }
    return repeated;
}

int rowByTag(const ParamGroup& group, const QString& strTag)
{
    for (size_t i = 0; i < group.params.size(); ++i) {
        if (group.params[i].strTag == strTag)
            return int(i);
    }
    return -1;
}

} // namespace

class TestRowLabels : public QObject
{
    Q_OBJECT

    CMainApp* app() const { return static_cast<CMainApp*>(QCoreApplication::instance()); }
    CModuleManager* manager() const { return app()->moduleManager(); }

    Template build(const QString& strModule, const Variant& variant)
    {
        CModule* pModule = manager()->moduleById(strModule);
        Template tmpl;
        tmpl.nId = variant.reply.value(QStringLiteral("id")).toInt();
        tmpl.strName = variant.reply.value(QStringLiteral("name")).toString();
        tmpl.strComment = variant.strComment;
        tmpl.strType = variant.reply.value(QStringLiteral("stbType")).toString();
        pModule->buildParamGroups(tmpl, variant.reply);
        return tmpl;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY(manager());
    }

    void cleanup()
    {
        manager()->switchLanguage(QStringLiteral("ZH"));
        app()->settings()->userGrade = false;
    }

    void uniqueWithinGroup_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<bool>("advanced");
        const char* const modules[] = {"setTopBox", "controller", "spotlight", "touchScreen", "effector", "serialPort"};
        for (const char* pszModule : modules) {
            QTest::addRow("%s, basic user", pszModule) << QString::fromLatin1(pszModule) << false;
            QTest::addRow("%s, advanced user", pszModule) << QString::fromLatin1(pszModule) << true;
        }
    }

    void uniqueWithinGroup()
    {
        QFETCH(QString, module);
        QFETCH(bool, advanced);
        QVERIFY(manager()->moduleById(module));
        app()->settings()->userGrade = advanced;
        QCOMPARE(manager()->isAdvancedUser(), advanced);

        for (const Variant& variant : variants(module)) {
            manager()->switchLanguage(QStringLiteral("ZH"));
            const Template chinese = build(module, variant);
            manager()->switchLanguage(QStringLiteral("EN"));
            QCOMPARE(manager()->language(), QStringLiteral("EN"));
            const Template english = build(module, variant);

            QVERIFY(!chinese.groups.empty());
            QCOMPARE(english.groups.size(), chinese.groups.size());
            for (size_t g = 0; g < chinese.groups.size(); ++g) {
                const QString strWhere = QStringLiteral("%1, group %2").arg(variant.strName).arg(g);
                QVERIFY2(!chinese.groups[g].params.empty(), qPrintable(strWhere));
                QCOMPARE(english.groups[g].params.size(), chinese.groups[g].params.size());
                QVERIFY2(repeatedLabels(chinese.groups[g]).isEmpty(),
                         qPrintable(strWhere + ": " + repeatedLabels(chinese.groups[g]).join(' ')));
                QVERIFY2(repeatedLabels(english.groups[g]).isEmpty(),
                         qPrintable(strWhere + ": " + repeatedLabels(english.groups[g]).join(' ')));
            }
            // The English page is really in English: its first group's title is translated.
            QVERIFY2(english.groups[0].strTitle != chinese.groups[0].strTitle, qPrintable(variant.strName));
        }
    }

    // A change of the cashier interface relabels the address row with the page's own texts,
    // so an English page keeps English labels.
    void cashierAddressRelabel_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("address");
        QTest::newRow("Chinese") << "ZH" << "收银系统IP:";
        QTest::newRow("English") << "EN" << "Server IP:";
    }

    void cashierAddressRelabel()
    {
        QFETCH(QString, language);
        QFETCH(QString, address);
        manager()->switchLanguage(language);
        QCOMPARE(manager()->language(), language);
        const Variant saas = variants(QStringLiteral("setTopBox")).at(1); // model A, SaaS cashier
        QVERIFY(saas.strName.endsWith(QLatin1String("cashier 2")));
        Template box = build(QStringLiteral("setTopBox"), saas);
        const int nInterface = rowByTag(box.groups[1], QStringLiteral("drinkInterface"));
        const int nAddress = rowByTag(box.groups[1], QStringLiteral("drinkAddress"));
        QCOMPARE(nAddress, 2);
        QVERIFY(nInterface >= 0);
        QCOMPARE(box.groups[1].params[size_t(nAddress)].strLabel, QStringLiteral("锦帆门店ID:"));

        ModuleData data;
        data.moduleId = QStringLiteral("setTopBox");
        data.templates = {box};
        data.curSubtype = 1;
        manager()->setCache(data);
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        manager()->setTemplateProperty(box.groups[1].params[size_t(nInterface)].strLabel, QStringLiteral("通用接口"));
        QCOMPARE(manager()->paramAt(nAddress).strLabel, address);
        // The address row is recognised under its new label: the message names the address.
        QCOMPARE(tips.count(), 1);
        QVERIFY(tips.at(0).at(0).toString().contains(QStringLiteral("收银系统IP")));

        manager()->setTemplateProperty(box.groups[1].params[size_t(nInterface)].strLabel, QStringLiteral("锦帆SaaS2.0"));
        QCOMPARE(manager()->paramAt(nAddress).strLabel, QStringLiteral("锦帆门店ID:"));
        manager()->setCache(ModuleData());
    }

    // A setting copied to a box whose page was never loaded gives that box a name row labelled
    // as its page would label it.
    void nameRowOfUnloadedBox_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::newRow("Chinese") << "ZH" << "包房名称:";
        QTest::newRow("English") << "EN" << "Name:";
    }

    void nameRowOfUnloadedBox()
    {
        QFETCH(QString, language);
        QFETCH(QString, name);
        manager()->switchLanguage(language);
        Template source = build(QStringLiteral("setTopBox"), variants(QStringLiteral("setTopBox")).at(0));
        QCOMPARE(source.groups[0].params[0].strLabel, name);
        Template unloaded;
        unloaded.nId = 623045906;
        unloaded.strName = QStringLiteral("102");
        unloaded.strType = source.strType;
        unloaded.strComment = QStringLiteral("192.168.10.102|V5.2.18|2T");

        int nRow = -1;
        const std::vector<Param>& rows = source.groups[0].params;
        for (size_t i = 0; i < rows.size() && nRow < 0; ++i) {
            if (rows[i].strTag == QLatin1String("uiStyle"))
                nRow = int(i);
        }
        QVERIFY(nRow >= 0);
        QVERIFY(rows[size_t(nRow)].bCanApply && !rows[size_t(nRow)].bReadOnly);

        ModuleData data;
        data.moduleId = QStringLiteral("setTopBox");
        data.templates = {source, unloaded};
        data.curTemplate = 0;
        data.curSubtype = 0;
        manager()->setCache(data);
        manager()->applyStbPropertyToAll(nRow, true);
        const Template& copied = manager()->templateAt(1);
        QVERIFY(!copied.groups.empty());
        QCOMPARE(copied.groups[0].params.at(0).strTag, QStringLiteral("name"));
        QCOMPARE(copied.groups[0].params.at(0).strLabel, name);
        QCOMPARE(copied.groups[0].params.at(0).strValue, QStringLiteral("102"));
        QVERIFY(repeatedLabels(copied.groups[0]).isEmpty());
        manager()->setCache(ModuleData());
    }
};

ZENTRO_TEST_MAIN_WITH(CMainApp, TestRowLabels)
#include "tst_rowlabels.moc"
