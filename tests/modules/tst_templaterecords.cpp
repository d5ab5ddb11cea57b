/*
 * Checks the plain records that template pages are built from, and the comparison that decides
 * whether a page's values were edited. The constructor tests run Param and TemplateInfo through
 * their argument lists and compare the resulting fields, and default-built Template, ParamGroup
 * and ModuleData must come out empty or zero. The comparison test builds two row lists with rows()
 * and hands them to CModule::paramsDiffer. Data-driven tests take their cases from the slot of the
 * same name ending in _data, and no state is shared between tests.
 */
#include "moduledata.h"
#include "param.h"
#include "paramgroup.h"
#include "template.h"
#include "templateinfo.h"
#include "cmodule.h"
#include "testenvironment.h"

#include <QtTest>

namespace {

// Turns a list of values into untagged rows labelled by their index, so {"n", "9600"} with the
// prefix "other" gives the labels other0 and other1. Two lists built with different prefixes
// differ in every label while their values can still match.
std::vector<Param> rows(const QStringList& values, const QString& strLabelPrefix = QString())
{
    std::vector<Param> list;
    for (int i = 0; i < values.size(); ++i)
        list.emplace_back(QString(), strLabelPrefix + QString::number(i), values[i]);
    return list;
}

} // namespace

class TestTemplateRecords : public QObject
{
    Q_OBJECT

private slots:
    // argCount picks how many constructor arguments are passed; the columns after it hold the
    // fields expected from that call. A row with fewer arguments thus pins the defaults of the
    // parameters left out: empty texts, not read-only, and bCanApply true.
    void paramConstructor_data()
    {
        QTest::addColumn<int>("argCount");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("canApply");
        QTest::newRow("default") << 0 << "" << "" << "" << false << true;
        QTest::newRow("tag only") << 1 << "" << "" << "volumeMax" << false << true;
        QTest::newRow("tag and label") << 2 << "音量上限:" << "" << "volumeMax" << false << true;
        QTest::newRow("tag, label, value") << 3 << "音量上限:" << "100" << "volumeMax" << false << true;
        QTest::newRow("read-only") << 4 << "音量上限:" << "100" << "volumeMax" << true << true;
        QTest::newRow("not for all boxes") << 5 << "音量上限:" << "100" << "volumeMax" << true << false;
    }

    void paramConstructor()
    {
        QFETCH(int, argCount);
        QFETCH(QString, label);
        QFETCH(QString, value);
        QFETCH(QString, tag);
        QFETCH(bool, readOnly);
        QFETCH(bool, canApply);
        const QString t = QStringLiteral("volumeMax"), l = QStringLiteral("音量上限:"), v = QStringLiteral("100");
        // Param's arguments run tag, label, value, read-only, can-apply, while the data columns
        // run label, value, tag. The last branch serves argCount 5.
        const Param p = argCount == 0 ? Param()
            : argCount == 1           ? Param(t)
            : argCount == 2           ? Param(t, l)
            : argCount == 3           ? Param(t, l, v)
            : argCount == 4           ? Param(t, l, v, true)
                                      : Param(t, l, v, true, false);
        QCOMPARE(p.strLabel, label);
        QCOMPARE(p.strValue, value);
        QCOMPARE(p.strTag, tag);
        QCOMPARE(p.nType, 0);
        QCOMPARE(p.bReadOnly, readOnly);
        QCOMPARE(p.bCanApply, canApply);
        QVERIFY(p.strComment.isEmpty());
        QVERIFY(p.strComboData.isEmpty());
    }

    // A null QByteArray stands for a null pointer here, while QByteArray("") is empty but not null
    // and so passes a pointer to an empty string. Both must end as an empty text.
    void templateInfo_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("name");    // null: a null pointer
        QTest::addColumn<QByteArray>("comment"); // null: a null pointer
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("expectedComment");
        QTest::newRow("null texts") << 5 << QByteArray() << QByteArray() << true << "" << "";
        QTest::newRow("UTF-8 texts") << 7 << QByteArray("大厅") << QByteArray("二楼|备注") << false
                                     << "大厅" << "二楼|备注";
        QTest::newRow("empty texts") << -1 << QByteArray("") << QByteArray("") << false << "" << "";
    }

    void templateInfo()
    {
        QFETCH(int, id);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, comment);
        QFETCH(bool, readOnly);
        QFETCH(QString, expectedName);
        QFETCH(QString, expectedComment);
        const TemplateInfo info(id, name.isNull() ? nullptr : name.constData(),
                                comment.isNull() ? nullptr : comment.constData(), readOnly);
        QCOMPARE(info.nId, id);
        // QCOMPARE treats a null QString and an empty one as equal, so a name built from a null
        // pointer may be either.
        QCOMPARE(info.strName, expectedName);
        QCOMPARE(info.strComment, expectedComment);
        QCOMPARE(info.bReadOnly, readOnly);
        QVERIFY(info.strType.isEmpty());
    }

    // The two-argument constructor takes a QString rather than a character pointer, and leaves
    // comment and type empty and the record editable.
    void templateInfoFromIdAndName()
    {
        const TemplateInfo info(3, QStringLiteral("自动"));
        QCOMPARE(info.nId, 3);
        QCOMPARE(info.strName, QStringLiteral("自动"));
        QVERIFY(info.strComment.isEmpty());
        QVERIFY(!info.bReadOnly);
        QVERIFY(info.strType.isEmpty());
    }

    void defaultRecords()
    {
        const Template tmpl;
        QCOMPARE(tmpl.nId, 0);
        QVERIFY(tmpl.strName.isEmpty() && tmpl.strComment.isEmpty() && tmpl.strType.isEmpty());
        QVERIFY(!tmpl.bReadOnly);
        QVERIFY(tmpl.groups.empty());
        const ParamGroup group;
        QCOMPARE(group.nWidth, 0);
        QCOMPARE(group.nLabelWidth, 0);
        QVERIFY(group.strTitle.isEmpty());
        QVERIFY(group.params.empty());
        const ModuleData data;
        QVERIFY(data.templates.empty());
        QVERIFY(data.moduleId.isEmpty());
        QCOMPARE(data.curTemplate, 0);
        QCOMPARE(data.curSubtype, 0);
    }

    // Here a is the edited page and b the stored one, and the result follows the rows of a from
    // index 1 on. Row 0 is skipped, so {n, 9600} against {m, 9600} counts as equal. A row of a
    // with no partner in b is a difference; extra rows of b are not. Swapping the arguments can
    // therefore change the result: {n, 1} against {n, 1, 2} gives false, the reverse gives true.
    void paramsDiffer_data()
    {
        QTest::addColumn<QStringList>("a");
        QTest::addColumn<QStringList>("b");
        QTest::addColumn<bool>("labelsDiffer");
        QTest::addColumn<bool>("expected");
        QTest::newRow("equal") << QStringList{"n", "9600", "8"} << QStringList{"n", "9600", "8"} << false << false;
        QTest::newRow("last row differs") << QStringList{"n", "9600", "8"} << QStringList{"n", "9600", "7"} << false << true;
        QTest::newRow("middle row differs") << QStringList{"n", "9600", "8"} << QStringList{"n", "4800", "8"} << false << true;
        QTest::newRow("only row 0 differs") << QStringList{"n", "9600"} << QStringList{"m", "9600"} << false << false;
        QTest::newRow("one row that differs") << QStringList{"n"} << QStringList{"m"} << false << false;
        QTest::newRow("a empty") << QStringList{} << QStringList{"n", "1"} << false << false;
        QTest::newRow("case counts") << QStringList{"n", "even"} << QStringList{"n", "EVEN"} << false << true;
        QTest::newRow("labels are not compared") << QStringList{"n", "1"} << QStringList{"n", "1"} << true << false;
        QTest::newRow("b longer, same rows") << QStringList{"n", "1"} << QStringList{"n", "1", "2"} << false << false;
        QTest::newRow("b longer, differs beyond a") << QStringList{"n", "1"} << QStringList{"n", "1", "x"} << false << false;
        // A stored page shorter than the edited one is not read past its end.
        QTest::newRow("b shorter, same rows") << QStringList{"n", "1", "2"} << QStringList{"n", "1"} << false << true;
        QTest::newRow("b holds only row 0") << QStringList{"n", "1"} << QStringList{"n"} << false << true;
        QTest::newRow("b empty") << QStringList{"n", "1"} << QStringList{} << false << true;
        QTest::newRow("a one row, b empty") << QStringList{"n"} << QStringList{} << false << false;
    }

    void paramsDiffer()
    {
        QFETCH(QStringList, a);
        QFETCH(QStringList, b);
        QFETCH(bool, labelsDiffer);
        QFETCH(bool, expected);
        const std::vector<Param> rowsA = rows(a);
        const std::vector<Param> rowsB = rows(b, labelsDiffer ? QStringLiteral("other") : QString());
        QCOMPARE(CModule::paramsDiffer(rowsA, rowsB), expected);
    }
};

ZENTRO_TEST_MAIN(TestTemplateRecords)
#include "tst_templaterecords.moc"
