/*
 * Checks the effector settings page in both directions: a JSON reply becomes five groups of rows,
 * and edited rows become JSON keys again. fullReply() is the baseline, and the data functions vary
 * the reply or the rows around it. The write cases build a template, edit a copy and hand over the
 * copy together with the stored groups, so that only differences come out. Building and writing go
 * through the same module object, because reply parts that have no row must still come back in the
 * written text.
 */
#include "cmoduleeffector.h"
#include "pagetest.h"
#include "testenvironment.h"

#include <QtTest>

using namespace pagetest;

namespace {

// The lists have exactly as many parts as the page has rows for them: 3, 10, 21, 101 and 101.
// Nothing is padded or left over, so a case that needs a gap or a surplus replaces the key itself.
// codes("P", 10) yields "P0|P1|...|P9".
QJsonObject fullReply()
{
    return QJsonObject{{"query", "templateParam"},
                       {"name", "数字音效器DSP-8"},
                       {"serialPort", "音效器4800偶校验"},
                       {"serial", "4800 8E1"},
                       {"connect", "C0|C1|C2"},
                       {"cmdBefore", "F0 43 10"},
                       {"cmdAfter", "F7"},
                       {"originTone", "B0 07 40"},
                       {"profiles", codes("P", 10)},
                       {"tones", codes("T", 21)},
                       {"musicVolume", codes("M", 101)},
                       {"micVolume", codes("K", 101)}};
}

// ("音效", 1, 10) gives "音效1:" to "音效10:"; an empty prefix with 0 and 101 gives "0:" to "100:". The
// colon is part of the label, so edits have to name it too.
QStringList numbered(const QString& strPrefix, int nFirst, int nCount)
{
    QStringList labels;
    for (int i = 0; i < nCount; ++i)
        labels << strPrefix + QString::number(nFirst + i) + ':';
    return labels;
}

} // namespace

// Qt Test runs the private slots. One whose name ends in _data only supplies rows, and the slot of
// the same name without the suffix then runs once per row.
class TestEffectorPage : public QObject
{
    Q_OBJECT

private slots:
    void page()
    {
        CModuleEffector module(nullptr);
        Template tmpl;
        // Seven blank groups play the part of an earlier page. The sizes checked below hold only
        // if the builder discards them; appending would leave twelve groups.
        tmpl.groups.resize(7);
        module.buildParamGroups(tmpl, fullReply());
        QCOMPARE(groupSizes(tmpl), QList<int>({8, 10, 21, 101, 101}));

        struct Layout
        {
            const char* pszTitle;
            int nWidth;
            int nLabelWidth;
        };
        const Layout layouts[] = {{"设备属性", 420, 150}, {"音效模式", 390, 100}, {"音调", 330, 70},
                                  {"音乐音量", 330, 70}, {"Mic音量", 330, 70}};
        // A failed QCOMPARE returns from the function, so the size check above has to come first:
        // it guards the indexing from here on.
        for (size_t g = 0; g < 5; ++g) {
            QCOMPARE(tmpl.groups[g].strTitle, QString::fromUtf8(layouts[g].pszTitle));
            QCOMPARE(tmpl.groups[g].nWidth, layouts[g].nWidth);
            QCOMPARE(tmpl.groups[g].nLabelWidth, layouts[g].nLabelWidth);
        }
        QCOMPARE(labels(tmpl.groups[0]), QStringList({"模板名称:", "串口模板:", "连接指令1:", "连接指令2:",
                                                      "连接指令3:", "命令前:", "命令后:", "原调:"}));
        QCOMPARE(values(tmpl.groups[0]), QStringList({"数字音效器DSP-8", "音效器4800偶校验", "C0", "C1", "C2",
                                                      "F0 43 10", "F7", "B0 07 40"}));
        // The serial port row differs from the plain rows checked in the last loop: its type is 1
        // and its comment carries the reply's "serial" text.
        QCOMPARE(tmpl.groups[0].params[1].nType, 1);
        QCOMPARE(tmpl.groups[0].params[1].strComment, QStringLiteral("4800 8E1"));
        QCOMPARE(labels(tmpl.groups[1]), numbered("音效", 1, 10));
        QCOMPARE(labels(tmpl.groups[2]), numbered(QString(), 1, 21));
        // Volume labels count from 0, so label and part index agree. Tone labels count from 1, so
        // tone "1:" holds part 0.
        QCOMPARE(labels(tmpl.groups[3]), numbered(QString(), 0, 101));
        QCOMPARE(labels(tmpl.groups[4]), numbered(QString(), 0, 101));
        QCOMPARE(values(tmpl.groups[1]), codes("P", 10).split('|'));
        QCOMPARE(values(tmpl.groups[2]), codes("T", 21).split('|'));
        QCOMPARE(values(tmpl.groups[3]), codes("M", 101).split('|'));
        QCOMPARE(values(tmpl.groups[4]), codes("K", 101).split('|'));
        for (size_t g = 0; g < 5; ++g) {
            // Group 0 starts at row 2 to leave out the name and the serial port, the latter having
            // a type and a comment of its own.
            for (size_t i = g == 0 ? 2 : 0; i < tmpl.groups[g].params.size(); ++i) {
                const Param& row = tmpl.groups[g].params[i];
                QCOMPARE(row.nType, 0);
                QVERIFY(!row.bReadOnly && row.bCanApply);
                QVERIFY(row.strTag.isEmpty() && row.strComment.isEmpty() && row.strComboData.isEmpty());
            }
        }
    }

    // The row counts must not depend on the reply: missing parts show as empty rows and surplus
    // parts get no row.
    void shownValues_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QStringList>("device"); // rows 2 to 7 of group 0
        QTest::addColumn<int>("tones");          // rows of the key group, whatever the reply holds
        QTest::newRow("nothing") << QJsonObject{{"name", "X"}} << QStringList{"", "", "", "", "", ""} << 21;
        QTest::newRow("five connect parts") << QJsonObject{{"connect", "a|b|c|d|e"}}
                                            << QStringList{"a", "b", "c", "", "", ""} << 21;
        QTest::newRow("one connect part") << QJsonObject{{"connect", "A5 00"}}
                                          << QStringList{"A5 00", "", "", "", "", ""} << 21;
        // Only "connect" is split at the bar in group 0, so "F0|43" stays in one row. The number 5
        // is not a text and shows as empty.
        QTest::newRow("whole texts are not split")
            << QJsonObject{{"cmdBefore", "F0|43"}, {"cmdAfter", "F7|"}, {"originTone", 5}}
            << QStringList{"", "", "", "F0|43", "F7|", ""} << 21;
        QTest::newRow("25 tones") << QJsonObject{{"tones", codes("T", 25)}} << QStringList{"", "", "", "", "", ""}
                                  << 21;
    }

    void shownValues()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QStringList, device);
        QFETCH(int, tones);
        CModuleEffector module(nullptr);
        const Template tmpl = build(module, 7, reply);
        QCOMPARE(groupSizes(tmpl), QList<int>({8, 10, 21, 101, 101}));
        QCOMPARE(values(tmpl.groups[0]).mid(2), device);
        QCOMPARE(int(tmpl.groups[2].params.size()), tones);
    }

    // An edit reads "group/label=value": "1/音效3:=X" sets the third row of group 1, so P2 becomes
    // X. The expected object holds just the keys that must be written; an empty one means no write
    // at all.
    void write_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QJsonObject>("expected");

        const QJsonObject full = fullReply();
        QTest::newRow("nothing changed") << full << QStringList() << QJsonObject();
        // The name is not among the keys written here, so changing it alone counts as no change.
        QTest::newRow("name only") << full << QStringList{"0/模板名称:=DSP-9"} << QJsonObject();
        QTest::newRow("serial port none") << full << QStringList{"0/串口模板:=无"} << QJsonObject{{"serialTempId", 0}};
        QTest::newRow("effect mode 3") << full << QStringList{"1/音效3:=X"}
                                       << QJsonObject{{"profiles", "P0|P1|X|P3|P4|P5|P6|P7|P8|P9"}};
        // Clearing the last row drops its separator as well, while clearing a middle row, as in
        // the next case, keeps both bars so that C2 stays in third place.
        QTest::newRow("connect") << full << QStringList{"0/连接指令3:="} << QJsonObject{{"connect", "C0|C1"}};
        QTest::newRow("connect inner gap") << full << QStringList{"0/连接指令2:="} << QJsonObject{{"connect", "C0||C2"}};
        // The words 自动 and 无 in a command row are not sent as such; both are written as an empty
        // text.
        QTest::newRow("command before automatic") << full << QStringList{"0/命令前:=自动"}
                                                  << QJsonObject{{"cmdBefore", ""}};
        QTest::newRow("command after none") << full << QStringList{"0/命令后:=无"} << QJsonObject{{"cmdAfter", ""}};
        QTest::newRow("command before text") << full << QStringList{"0/命令前:=F0 41"}
                                             << QJsonObject{{"cmdBefore", "F0 41"}};
        QTest::newRow("whole text with bar") << full << QStringList{"0/原调:=B0|07"}
                                             << QJsonObject{{"originTone", "B0|07"}};
        QTest::newRow("mic volume 100") << full << QStringList{"4/100:="}
                                        << QJsonObject{{"micVolume", codes("K", 100)}};

        // Parts beyond the shown positions stay after them.
        QJsonObject longTones = full;
        longTones["tones"] = codes("T", 25);
        // mid(2) cuts "T0" and leaves "|T1|...|T24", so the expected text is "Z|T1|...|T24": 21
        // parts from the rows and 4 that were never shown.
        QTest::newRow("25 tones") << longTones << QStringList{"2/1:=Z"}
                                  << QJsonObject{{"tones", "Z" + codes("T", 25).mid(2)}};
        QJsonObject longConnect = full;
        longConnect["connect"] = "C0|C1|C2|C3|C4";
        QTest::newRow("five connect parts") << longConnect << QStringList{"0/连接指令1:=N"}
                                            << QJsonObject{{"connect", "N|C1|C2|C3|C4"}};
        // Empty rows are dropped only at the very end of the whole text. With C3 and C4 behind
        // them, the three empty parts must stay, or C3 would move to the front.
        QTest::newRow("five connect parts, shown ones emptied")
            << longConnect << QStringList{"0/连接指令1:=", "0/连接指令2:=", "0/连接指令3:="}
            << QJsonObject{{"connect", "|||C3|C4"}};
        QJsonObject shortConnect = full;
        shortConnect["connect"] = "A5 00";
        // The single stored part fills row 1 and leaves rows 2 and 3 empty. Setting row 3
        // therefore writes an empty second part between the two codes.
        QTest::newRow("one connect part") << shortConnect << QStringList{"0/连接指令3:=A5 02"}
                                          << QJsonObject{{"connect", "A5 00||A5 02"}};
    }

    void write()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QStringList, edits);
        QFETCH(QJsonObject, expected);
        CModuleEffector module(nullptr);
        // The id must not be 0, because surplus parts are not remembered for a new template and
        // the long cases would lose their tails.
        const Template stored = build(module, 501, reply);
        Template edited = stored;
        QVERIFY(applyEdits(edited, edits));
        const Written written = writePage(module, edited, stored.groups);
        QCOMPARE(compact(written.keys), compact(expected));
        QCOMPARE(written.bWrote, !expected.isEmpty());
    }

    // With id 0 and no stored groups there is nothing to compare with, so all the keys are
    // written, even those just as the reply had them. The serial port row names a template, yet
    // its id comes out as 0 in this module built without a manager.
    void newTemplateWritesEveryKey()
    {
        CModuleEffector module(nullptr);
        const Template tmpl = build(module, 0, fullReply());
        const Written written = writePage(module, tmpl, {});
        QVERIFY(written.bWrote);
        QCOMPARE(compact(written.keys),
                 compact(QJsonObject{{"serialTempId", 0},
                                     {"connect", "C0|C1|C2"},
                                     {"cmdBefore", "F0 43 10"},
                                     {"cmdAfter", "F7"},
                                     {"originTone", "B0 07 40"},
                                     {"profiles", codes("P", 10)},
                                     {"tones", codes("T", 21)},
                                     {"musicVolume", codes("M", 101)},
                                     {"micVolume", codes("K", 101)}}));
    }

    // Rows that share one bar-separated text are JoinedCode; rows that hold a whole value are
    // FreeText. The kinds travel as int because the columns are declared so.
    void rowKinds_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("kind");
        QTest::newRow("name") << 0 << 0 << int(RowRules::FreeText);
        QTest::newRow("serial port") << 0 << 1 << int(RowRules::FreeText);
        QTest::newRow("connect 1") << 0 << 2 << int(RowRules::JoinedCode);
        QTest::newRow("connect 3") << 0 << 4 << int(RowRules::JoinedCode);
        QTest::newRow("command before") << 0 << 5 << int(RowRules::FreeText);
        QTest::newRow("origin tone") << 0 << 7 << int(RowRules::FreeText);
        QTest::newRow("effect mode") << 1 << 9 << int(RowRules::JoinedCode);
        QTest::newRow("mic volume") << 4 << 100 << int(RowRules::JoinedCode);
        // The page has groups 0 to 4. An index past them must give FreeText instead of failing.
        QTest::newRow("no such group") << 5 << 0 << int(RowRules::FreeText);
    }

    void rowKinds()
    {
        QFETCH(int, group);
        QFETCH(int, row);
        QFETCH(int, kind);
        QCOMPARE(int(CModuleEffector::rowKind(group, row)), kind);
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated .moc has to be included
// here, after the class.
ZENTRO_TEST_MAIN(TestEffectorPage)
#include "tst_effectorpage.moc"
