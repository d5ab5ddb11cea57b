/*
 * Checks the spotlight page, which turns one style text such as a=3|b=0 into a row for each role
 * and joins the rows into such a text again on saving. The shown value is a translated prefix
 * followed by the number, so the tests save values made in Chinese and in English and expect the
 * same numbers back. As in the other page tests, a stored page is built, a copy is edited, and the
 * two are compared on writing. The style is one key, so a change in one row uploads the roles of
 * all rows.
 */
#include "cmodulespotlight.h"
#include "pagetest.h"
#include "testenvironment.h"

#include <QTranslator>
#include <QtTest>

using namespace pagetest;

namespace {

// The English form of the light prefix, as the program's English translation gives it.
class EnglishLights : public QTranslator
{
public:
    QString translate(const char* pszContext, const char* pszSource, const char* = nullptr, int = -1) const override
    {
        // Both context and source text must match, so other texts the program translates stay as
        // they are.
        if (qstrcmp(pszContext, "CModuleSpotlight") == 0 && QString::fromUtf8(pszSource) == QStringLiteral("灯光"))
            return QStringLiteral("Light");
        // A null string tells Qt that this translator has no answer, and the lookup goes on to the
        // source text; an empty but non-null string would be taken as the translation.
        return QString();
    }
    // A QTranslator without a loaded file reports itself empty, and installTranslator treats that
    // as a failure. This one answers from code, so it has to say otherwise.
    bool isEmpty() const override { return false; }
};

QJsonObject styleReply(const QString& strStyle)
{
    return QJsonObject{{"query", "templateParam"}, {"name", "包房灯光"}, {"style", strStyle}};
}

} // namespace

class TestSpotlightPage : public QObject
{
    Q_OBJECT

private slots:
    void page()
    {
        CModuleSpotlight module(nullptr);
        Template tmpl;
        tmpl.groups.resize(2);
        module.buildParamGroups(tmpl, styleReply(QStringLiteral("a=3|b=0")));
        QCOMPARE(groupSizes(tmpl), QList<int>({3}));
        const ParamGroup& group = tmpl.groups[0];
        QCOMPARE(group.nWidth, 320);
        QCOMPARE(group.nLabelWidth, 140);
        QCOMPARE(group.strTitle, QStringLiteral("配置参数"));
        QCOMPARE(labels(group), QStringList({"模板名称:", "a:", "b:"}));
        // The number 0 means that no light is chosen and is shown as an empty text, not as 灯光0.
        QCOMPARE(values(group), QStringList({"包房灯光", "灯光3", ""}));
        QCOMPARE(group.params[0].nType, 0);
        QVERIFY(group.params[0].strComboData.isEmpty());
        // Row 0 is the name, a plain text row; the roles start at row 1 and offer a list to choose
        // from.
        for (size_t i = 1; i < group.params.size(); ++i) {
            const Param& role = group.params[i];
            QCOMPARE(role.nType, 1);
            QCOMPARE(role.strComboData, QStringLiteral("lightList"));
            QVERIFY(role.strTag.isEmpty() && role.strComment.isEmpty());
            QVERIFY(!role.bReadOnly && role.bCanApply);
        }
    }

    void rows_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("values");
        // A usable entry has exactly one equals sign. The empty part, c without a sign and d=1=2
        // with two signs give no row, and the entries after them are still read.
        QTest::newRow("unusable entries") << styleReply(QStringLiteral("a=3||c|d=1=2|e=5"))
                                          << QStringList{"模板名称:", "a:", "e:"}
                                          << QStringList{"包房灯光", "灯光3", "灯光5"};
        QTest::newRow("empty style") << styleReply(QString()) << QStringList{"模板名称:"} << QStringList{"包房灯光"};
        QTest::newRow("no style") << QJsonObject{{"name", "X"}} << QStringList{"模板名称:"} << QStringList{"X"};
        QTest::newRow("style not a text") << QJsonObject{{"name", "X"}, {"style", 3}} << QStringList{"模板名称:"}
                                          << QStringList{"X"};
        // The number is handled as text: 00 is not the same as 0, so it is shown with its zeros
        // and not as an empty choice.
        QTest::newRow("leading zeros") << styleReply(QStringLiteral("a=00|b=07"))
                                       << QStringList{"模板名称:", "a:", "b:"}
                                       << QStringList{"包房灯光", "灯光00", "灯光07"};
    }

    void rows()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, values);
        CModuleSpotlight module(nullptr);
        const Template tmpl = build(module, 401, reply);
        // The fetched variables hide the helper functions of the same names, hence the namespace
        // prefix.
        QCOMPARE(pagetest::labels(tmpl.groups[0]), labels);
        QCOMPARE(pagetest::values(tmpl.groups[0]), values);
    }

    void write_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("nothing changed") << "a=3|b=0" << QStringList() << QByteArray("{}");
        QTest::newRow("name only") << "a=3|b=0" << QStringList{"0/模板名称:=新灯光"} << QByteArray("{}");
        QTest::newRow("other row changed") << "a=3|b=0|c=1" << QStringList{"0/c:=灯光2"}
                                           << QByteArray(R"({"style":"a=3|b=0|c=2"})");
        // The style is put together from the rows, so entries that gave no row are gone after the
        // first real change.
        QTest::newRow("unusable entries dropped") << "a=3||c|d=1=2|e=5" << QStringList{"0/e:=灯光6"}
                                                  << QByteArray(R"({"style":"a=3|e=6"})");
        // The reverse of loading: an emptied row is saved as 0, and the role itself stays in the
        // style.
        QTest::newRow("empty choice") << "a=3|b=1" << QStringList{"0/a:="} << QByteArray(R"({"style":"a=0|b=1"})");
        QTest::newRow("leading zeros kept") << "a=00|b=1" << QStringList{"0/b:=灯光4"}
                                            << QByteArray(R"({"style":"a=00|b=4"})");
        // The number never depends on the language the value was made in.
        QTest::newRow("English value") << "a=3|b=1" << QStringList{"0/b:=Light12"}
                                       << QByteArray(R"({"style":"a=3|b=12"})");
        QTest::newRow("bare number") << "a=3|b=1" << QStringList{"0/b:=5"} << QByteArray(R"({"style":"a=3|b=5"})");
        QTest::newRow("prefix alone") << "a=3|b=1" << QStringList{"0/b:=灯光"} << QByteArray(R"({"style":"a=3|b=0"})");
        QTest::newRow("English prefix alone") << "a=3|b=1" << QStringList{"0/b:=Light"}
                                              << QByteArray(R"({"style":"a=3|b=0"})");
        // A role loaded without a number is saved as 0 once another row causes a write.
        QTest::newRow("empty number loaded") << "a=|b=1" << QStringList{"0/b:=灯光2"}
                                             << QByteArray(R"({"style":"a=0|b=2"})");
    }

    void write()
    {
        QFETCH(QString, style);
        QFETCH(QStringList, edits);
        QFETCH(QByteArray, expected);
        CModuleSpotlight module(nullptr);
        const Template stored = build(module, 401, styleReply(style));
        Template edited = stored;
        QVERIFY(applyEdits(edited, edits));
        const Written written = writePage(module, edited, stored.groups);
        QCOMPARE(compact(written.keys), compact(json(expected)));
        QCOMPARE(written.bWrote, !written.keys.isEmpty());
    }

    void newTemplate()
    {
        CModuleSpotlight module(nullptr);
        // The page holds nothing but the name row, yet a new template must still write its style,
        // as an empty text.
        const Template onlyName = build(module, 0, styleReply(QString()));
        Written written = writePage(module, onlyName, {});
        QVERIFY(written.bWrote);
        QCOMPARE(compact(written.keys), QByteArray(R"({"style":""})"));

        const Template roles = build(module, 0, styleReply(QStringLiteral("主灯=1|射灯=0")));
        written = writePage(module, roles, {});
        QCOMPARE(compact(written.keys), QByteArray(R"({"style":"主灯=1|射灯=0"})"));
    }

    // A page built in one language and saved in the other keeps every number.
    void languageSwitch_data()
    {
        QTest::addColumn<bool>("buildInEnglish");
        QTest::newRow("built in English, saved in Chinese") << true;
        QTest::newRow("built in Chinese, saved in English") << false;
    }

    void languageSwitch()
    {
        QFETCH(bool, buildInEnglish);
        EnglishLights english;
        CModuleSpotlight module(nullptr);
        // The prefix is put into the value while the page is built, so the translator has to be in
        // place before that.
        if (buildInEnglish)
            QCoreApplication::installTranslator(&english);
        const Template stored = build(module, 402, styleReply(QStringLiteral("主灯=1|筒灯=12|灯带=00|射灯=0")));
        // Row 2 is 筒灯, after the name and 主灯. The check proves that the page really was built in
        // the intended language.
        QCOMPARE(stored.groups[0].params[2].strValue,
                 buildInEnglish ? QStringLiteral("Light12") : QStringLiteral("灯光12"));
        // The language changes between building and writing, so the prefixes in the stored values
        // no longer match the current one.
        if (buildInEnglish)
            QCoreApplication::removeTranslator(&english);
        else
            QCoreApplication::installTranslator(&english);
        Template edited = stored;
        // A real change is needed, since an untouched page writes no style. After the English
        // build this leaves both prefixes on one page.
        QVERIFY(edit(edited, 0, QStringLiteral("射灯:"), QStringLiteral("灯光5"))); // chosen from the list
        const Written written = writePage(module, edited, stored.groups);
        // In the first case the translator has already been removed; removing it again does no
        // harm.
        QCoreApplication::removeTranslator(&english);
        QCOMPARE(written.keys.value(QStringLiteral("style")).toString(),
                 QStringLiteral("主灯=1|筒灯=12|灯带=00|射灯=5"));
    }
};

ZENTRO_TEST_MAIN(TestSpotlightPage)
#include "tst_spotlightpage.moc"
