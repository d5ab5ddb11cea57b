#include "moduledata.h"
#include "param.h"
#include "paramgroup.h"
#include "template.h"
#include "templateinfo.h"
#include "cmodule.h"
#include "testenvironment.h"

#include <QtTest>

#include <functional>

namespace {

Param makeParam(int n)
{
    Param p(QStringLiteral("tag%1").arg(n), QStringLiteral("标签%1:").arg(n),
            QStringLiteral("value%1").arg(n), n % 2 == 1, n % 3 != 0);
    p.nType = n % 3;
    p.strComment = QStringLiteral("hint%1").arg(n);
    p.strComboData = QStringLiteral("list%1").arg(n);
    return p;
}

ModuleData makeModuleData()
{
    ModuleData data;
    data.moduleId = QStringLiteral("controller");
    data.curTemplate = 1;
    data.curSubtype = 2;
    for (int t = 0; t < 2; ++t) {
        Template tmpl;
        tmpl.nId = 40 + t;
        tmpl.strName = QStringLiteral("包厢%1").arg(t);
        tmpl.strComment = QStringLiteral("comment|x|y");
        tmpl.bReadOnly = t == 1;
        tmpl.strType = QStringLiteral("MA-A1-Q9");
        for (int g = 0; g < 2; ++g) {
            ParamGroup group;
            group.nWidth = 400 + g;
            group.nLabelWidth = 120 + g;
            group.strTitle = QStringLiteral("组%1").arg(g);
            for (int r = 0; r < 3; ++r)
                group.params.push_back(makeParam(t * 100 + g * 10 + r));
            tmpl.groups.push_back(group);
        }
        data.templates.push_back(tmpl);
    }
    return data;
}

// Field by field, every level; the records have no comparison of their own.
QString firstDifference(const Param& a, const Param& b)
{
    if (a.strLabel != b.strLabel)
        return QStringLiteral("strLabel");
    if (a.strValue != b.strValue)
        return QStringLiteral("strValue");
    if (a.strTag != b.strTag)
        return QStringLiteral("strTag");
    if (a.nType != b.nType)
        return QStringLiteral("nType");
    if (a.bReadOnly != b.bReadOnly)
        return QStringLiteral("bReadOnly");
    if (a.bCanApply != b.bCanApply)
        return QStringLiteral("bCanApply");
    if (a.strComment != b.strComment)
        return QStringLiteral("strComment");
    if (a.strComboData != b.strComboData)
        return QStringLiteral("strComboData");
    return QString();
}

QString firstDifference(const ModuleData& a, const ModuleData& b)
{
    if (a.moduleId != b.moduleId || a.curTemplate != b.curTemplate || a.curSubtype != b.curSubtype)
        return QStringLiteral("module fields");
    if (a.templates.size() != b.templates.size())
        return QStringLiteral("template count");
    for (size_t t = 0; t < a.templates.size(); ++t) {
        const Template& ta = a.templates[t];
        const Template& tb = b.templates[t];
        if (ta.nId != tb.nId || ta.strName != tb.strName || ta.strComment != tb.strComment
            || ta.bReadOnly != tb.bReadOnly || ta.strType != tb.strType)
            return QStringLiteral("template %1").arg(t);
        if (ta.groups.size() != tb.groups.size())
            return QStringLiteral("template %1 group count").arg(t);
        for (size_t g = 0; g < ta.groups.size(); ++g) {
            const ParamGroup& ga = ta.groups[g];
            const ParamGroup& gb = tb.groups[g];
            if (ga.nWidth != gb.nWidth || ga.nLabelWidth != gb.nLabelWidth || ga.strTitle != gb.strTitle)
                return QStringLiteral("template %1 group %2").arg(t).arg(g);
            if (ga.params.size() != gb.params.size())
                return QStringLiteral("template %1 group %2 row count").arg(t).arg(g);
            for (size_t r = 0; r < ga.params.size(); ++r) {
                const QString strField = firstDifference(ga.params[r], gb.params[r]);
                if (!strField.isEmpty())
                    return QStringLiteral("template %1 group %2 row %3 %4").arg(t).arg(g).arg(r).arg(strField);
            }
        }
    }
    return QString();
}

using Mutation = std::function<void(ModuleData&)>;

const std::vector<std::pair<const char*, Mutation>>& mutations()
{
    static const std::vector<std::pair<const char*, Mutation>> s_mutations = {
        {"row value", [](ModuleData& d) { d.templates[1].groups[1].params[2].strValue = "80"; }},
        {"row label", [](ModuleData& d) { d.templates[0].groups[0].params[0].strLabel += "x"; }},
        {"row tag", [](ModuleData& d) { d.templates[0].groups[1].params[1].strTag.clear(); }},
        {"row flags", [](ModuleData& d) { d.templates[0].groups[0].params[1].bCanApply = !d.templates[0].groups[0].params[1].bCanApply; }},
        {"row hint and list", [](ModuleData& d) { d.templates[1].groups[0].params[0].strComboData = "other"; }},
        {"row appended", [](ModuleData& d) { d.templates[0].groups[0].params.push_back(Param()); }},
        {"row removed", [](ModuleData& d) { d.templates[1].groups[1].params.pop_back(); }},
        {"group title", [](ModuleData& d) { d.templates[0].groups[1].strTitle = "新"; }},
        {"group width", [](ModuleData& d) { d.templates[1].groups[0].nLabelWidth = 1; }},
        {"groups cleared", [](ModuleData& d) { d.templates[0].groups.clear(); }},
        {"template name", [](ModuleData& d) { d.templates[0].strName = "renamed"; }},
        {"template id", [](ModuleData& d) { d.templates[1].nId = 0; }},
        {"template removed", [](ModuleData& d) { d.templates.erase(d.templates.begin()); }},
        {"module id", [](ModuleData& d) { d.moduleId = "effector"; }},
        {"current indices", [](ModuleData& d) { d.curSubtype = 0; }},
    };
    return s_mutations;
}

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
        QCOMPARE(info.strName, expectedName);
        QCOMPARE(info.strComment, expectedComment);
        QCOMPARE(info.bReadOnly, readOnly);
        QVERIFY(info.strType.isEmpty());
    }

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

    // A copy is a value of its own, at every level: changing it leaves the original alone,
    // whether made by construction (the manager's edited copy) or by assignment (the copy
    // put back after a save).
    void copiesAreIndependent_data()
    {
        QTest::addColumn<int>("mutation");
        QTest::addColumn<bool>("assign");
        for (size_t i = 0; i < mutations().size(); ++i) {
            QTest::addRow("%s, copy-constructed", mutations()[i].first) << int(i) << false;
            QTest::addRow("%s, assigned", mutations()[i].first) << int(i) << true;
        }
    }

    void copiesAreIndependent()
    {
        QFETCH(int, mutation);
        QFETCH(bool, assign);
        const ModuleData pristine = makeModuleData();
        ModuleData original = makeModuleData();
        ModuleData copy;
        if (assign)
            copy = original;
        else
            copy = ModuleData(original);
        QCOMPARE(firstDifference(copy, original), QString());

        mutations()[size_t(mutation)].second(copy);
        QVERIFY(!firstDifference(copy, original).isEmpty());
        QCOMPARE(firstDifference(original, pristine), QString());

        // And the other way round: the copy does not follow later changes of the original.
        ModuleData copy2 = original;
        mutations()[size_t(mutation)].second(original);
        QCOMPARE(firstDifference(copy2, pristine), QString());
    }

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
