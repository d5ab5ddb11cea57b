/*
 * Checks how CModuleController turns a cloud reply into six groups of rows and turns edited rows
 * back into the joined values of the upload. The replies hold numbered codes such as "S20", so a
 * value tells which position it came from. The write cases build a page, copy it, edit the copy by
 * group and label, and hand both versions to the module, which returns the keys that differ. Parts
 * beyond the shown positions are not in the rows: the module remembers them from the last build of
 * that template id, so a page must be built and written by the same module object.
 */
#include "cmodulecontroller.h"
#include "pagetest.h"
#include "testenvironment.h"

#include <QtTest>

using namespace pagetest;

namespace {

// Each joined value has exactly as many parts as the page has positions for it. "send" and "light"
// share the host group, which gives 26 + 10 = 36 rows.
QJsonObject fullReply()
{
    return QJsonObject{{"query", "templateParam"},
                       {"name", "标准中控"},
                       {"serialPort", "通用9600"},
                       {"serial", "9600 8N1"},
                       {"musicVolume", codes("M", 101)},
                       {"micVolume", codes("K", 101)},
                       {"recv", codes("R", 20)},
                       {"send", codes("S", 26)},
                       {"light", codes("L", 10)},
                       {"airConditioner", codes("A", 19)}};
}

// The order is the order of the positions in "recv": "切歌:" is entry 8 and shows "R8".
const QStringList kRecvLabels = {"音乐音量+:", "音乐音量-:", "Mic音量+:", "Mic音量-:", "发送呼叫:",
                                 "原/伴唱:", "重唱:", "暂停/播放:", "切歌:", "气氛1(喇叭):",
                                 "气氛2(鼓掌):", "气氛3(口哨):", "气氛4(鼓点):", "音效1(标准):",
                                 "音效2(专业):", "音效3(抒情):", "音效4(动感):", "音乐静音:",
                                 "设备断电:", "取消呼叫:"};

// The first 26 labels belong to "send" and the last ten to "light". The light labels have no
// colon, so an edit must name them without one, as in "4/全开=ALL". The order of the "send" labels
// is not that of the positions; page() lists the mapping.
const QStringList kHostLabels = {"发送呼叫:", "原调:", "升调:", "降调:", "音效1(标准):", "音效2(专业):",
                                 "音效3(抒情):", "音效4(动感):", "音乐静音:", "音乐放音:", "灯光全关:",
                                 "音效器音量+:", "音效器音量-:", "Mic音量+:", "Mic音量-:", "取消呼叫:",
                                 "设备断电:", "门牌灯(未开房):", "门牌灯(已开房):", "门牌灯(待清洁):",
                                 "门牌灯(预定):", "门牌灯(已结账):", "门牌灯(故障):", "门牌灯(带客):",
                                 "排风开:", "排风关:",
                                 "灯光1", "灯光2", "灯光3", "灯光4", "灯光5", "灯光6", "灯光7", "灯光8",
                                 "灯光9", "全开"};

const QStringList kAirLabels = {"指令发送前缀:", "状态接收前缀:", "模式不变:", "模式循环:", "制冷模式:",
                                "制热模式:", "送风模式:", "风速不变:", "风速自动:", "关闭送风:",
                                "风速低:", "风速中:", "风速高:", "温度不变:", "温度+:", "温度-:",
                                "最低温度:", "最高温度:", "查询空调状态:"};

// Runs in step with the ten light rows. The last entry is empty because "全开" has neither tag nor
// comment.
const QStringList kScenes = {"标准/Ｋ歌", "浪漫/选秀", "明亮/商务", "动感", "抒情", "柔和", "慢摇",
                             "演唱会", "电影/清洁", ""};

QStringList volumeLabels()
{
    QStringList labels;
    // Both ends are included, which gives the 101 labels "0:" to "100:".
    for (int i = 0; i <= 100; ++i)
        labels << QString::number(i) + ':';
    return labels;
}

} // namespace

class TestControllerPage : public QObject
{
    Q_OBJECT

private slots:
    void page()
    {
        CModuleController module(nullptr);
        Template tmpl;
        // The template starts with eight empty groups, yet six are expected afterwards: building a
        // page replaces the groups instead of adding to them or filling them.
        tmpl.groups.resize(8);
        module.buildParamGroups(tmpl, fullReply());
        QCOMPARE(groupSizes(tmpl), QList<int>({2, 101, 101, 20, 36, 19}));

        struct Layout
        {
            const char* pszTitle;
            int nWidth;
            int nLabelWidth;
        };
        const Layout layouts[] = {{"通用属性", 380, 120}, {"音乐音量", 250, 70}, {"Mic音量", 250, 70},
                                  {"墙板设置", 320, 170}, {"主机发送", 320, 170}, {"空调", 320, 170}};
        for (size_t g = 0; g < 6; ++g) {
            QCOMPARE(tmpl.groups[g].strTitle, QString::fromUtf8(layouts[g].pszTitle));
            QCOMPARE(tmpl.groups[g].nWidth, layouts[g].nWidth);
            QCOMPARE(tmpl.groups[g].nLabelWidth, layouts[g].nLabelWidth);
        }
        // The template's own name was not set above, so the first row must take it from the reply.
        QCOMPARE(values(tmpl.groups[0]), QStringList({"标准中控", "通用9600"}));
        QCOMPARE(labels(tmpl.groups[1]), volumeLabels());
        QCOMPARE(labels(tmpl.groups[2]), volumeLabels());
        QCOMPARE(labels(tmpl.groups[3]), kRecvLabels);
        QCOMPARE(labels(tmpl.groups[4]), kHostLabels);
        QCOMPARE(labels(tmpl.groups[5]), kAirLabels);
        QCOMPARE(values(tmpl.groups[1]), codes("M", 101).split('|'));
        QCOMPARE(values(tmpl.groups[2]), codes("K", 101).split('|'));
        QCOMPARE(values(tmpl.groups[3]), codes("R", 20).split('|'));
        QCOMPARE(values(tmpl.groups[5]), codes("A", 19).split('|'));

        // The host group: "send" in page order, then the light scenes.
        QStringList host;
        // Entry i is the "send" position shown in row i. Positions 22 to 25 come before 20 and 21,
        // so row 20 (door sign reserved) shows "S22" and row 24 (ventilation on) shows "S20".
        for (int p : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22, 23, 24, 25, 20, 21})
            host << "S" + QString::number(p);
        host += codes("L", 10).split('|');
        QCOMPARE(values(tmpl.groups[4]), host);

        // Group 0 holds the name and the serial port rather than codes, so the check starts at
        // group 1.
        for (size_t g = 1; g < 6; ++g) {
            for (size_t i = 0; i < tmpl.groups[g].params.size(); ++i) {
                const Param& row = tmpl.groups[g].params[i];
                QCOMPARE(row.nType, 0);
                QVERIFY(!row.bReadOnly && row.bCanApply);
                QVERIFY(row.strComboData.isEmpty());
                // Rows 26 to 35 of the host group are the light scenes; row 26 takes scene 0.
                const bool bLight = g == 4 && i >= 26;
                const QString strScene = bLight ? kScenes[int(i) - 26] : QString();
                QCOMPARE(row.strTag, strScene);
                QCOMPARE(row.strComment, strScene);
            }
        }
    }

    void emptyReply()
    {
        CModuleController module(nullptr);
        // "recv" is a number instead of a string and the other joined keys are missing. Both cases
        // read as an empty value, and the page still has its full set of rows.
        const Template tmpl = build(module, 1, QJsonObject{{"name", "空"}, {"recv", 17}});
        QCOMPARE(groupSizes(tmpl), QList<int>({2, 101, 101, 20, 36, 19}));
        for (size_t g = 1; g < 6; ++g) {
            for (const Param& row : tmpl.groups[g].params)
                QVERIFY(row.strValue.isEmpty());
        }
    }

    void shortAndLongValues()
    {
        CModuleController module(nullptr);
        QJsonObject reply = fullReply();
        // Two parts fill the first two rows and the other 18 stay empty.
        reply["recv"] = "A|B";
        // The parts "S26" to "S29" get no rows. The group keeps its 36 rows, and the light codes
        // still start at row 26 with "L0".
        reply["send"] = codes("S", 30);
        const Template tmpl = build(module, 1, reply);
        const QStringList recv = values(tmpl.groups[3]);
        QCOMPARE(recv.mid(0, 2), QStringList({"A", "B"}));
        QCOMPARE(recv.mid(2), QStringList(QVector<QString>(18).toList()));
        QCOMPARE(tmpl.groups[4].params.size(), size_t(36));
        QCOMPARE(tmpl.groups[4].params[24].strLabel, QStringLiteral("排风开:"));
        QCOMPARE(tmpl.groups[4].params[24].strValue, QStringLiteral("S20"));
        QCOMPARE(tmpl.groups[4].params[20].strLabel, QStringLiteral("门牌灯(预定):"));
        QCOMPARE(tmpl.groups[4].params[20].strValue, QStringLiteral("S22"));
        QCOMPARE(tmpl.groups[4].params[26].strValue, QStringLiteral("L0"));
    }

    // "expected" lists just the keys that the writer should add. An empty object means that
    // nothing is written and that writeParams returns false.
    void write_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QJsonObject>("expected");

        const QJsonObject full = fullReply();
        QTest::newRow("nothing changed") << full << QStringList() << QJsonObject();
        // The name is part of the entry before writeParams is called, so a new name alone adds no
        // key and does not count as written.
        QTest::newRow("name only") << full << QStringList{"0/模板名称:=新中控"} << QJsonObject();
        // "自动" stands for no serial port template and is written as the number 0.
        QTest::newRow("serial port automatic") << full << QStringList{"0/串口模板:=自动"}
                                               << QJsonObject{{"serialTempId", 0}};

        // Ventilation on is row 24 of the group but position 20 of "send"; writing by row number
        // would change "S24" instead.
        QStringList send = codes("S", 26).split('|');
        send[20] = "X";
        QTest::newRow("ventilation on") << full << QStringList{"4/排风开:=X"} << QJsonObject{{"send", send.join('|')}};
        // The reverse case: row 20 belongs to position 22.
        QStringList reserved = codes("S", 26).split('|');
        reserved[22] = "Y";
        QTest::newRow("door sign reserved") << full << QStringList{"4/门牌灯(预定):=Y"}
                                            << QJsonObject{{"send", reserved.join('|')}};

        // Parts beyond the shown positions stay after them.
        QJsonObject longSend = full;
        longSend["send"] = codes("S", 30);
        QStringList send30 = codes("S", 30).split('|');
        send30[20] = "X";
        QTest::newRow("send with 30 parts") << longSend << QStringList{"4/排风开:=X"}
                                            << QJsonObject{{"send", send30.join('|')}};
        QJsonObject gappedSend = full;
        // The parts after "S25" are two empty ones, "T28" and two more empty ones. The gaps before
        // "T28" are kept because they hold its position, and the empty parts after it are dropped.
        gappedSend["send"] = codes("S", 26) + "|||T28||";
        QTest::newRow("send tail with gaps") << gappedSend << QStringList{"4/发送呼叫:=C"}
                                             << QJsonObject{{"send", "C" + codes("S", 26).mid(2) + "|||T28"}};
        QJsonObject longRecv = full;
        longRecv["recv"] = codes("R", 22);
        // The replaced text includes the letter and the bar, so it matches "R8|" but not "R18|".
        QTest::newRow("recv with 22 parts") << longRecv << QStringList{"3/切歌:=N"}
                                            << QJsonObject{{"recv", codes("R", 22).replace("R8|", "N|")}};
        QJsonObject longMusic = full;
        longMusic["musicVolume"] = codes("M", 104);
        QTest::newRow("music volume with 104 parts") << longMusic << QStringList{"1/0:=Z"}
                                                     << QJsonObject{{"musicVolume", "Z" + codes("M", 104).mid(2)}};

        // Only trailing empty positions go.
        QJsonObject shortMusic = full;
        // Positions 60 to 100 have rows but no values. The written text must end at "M59" and not
        // with 41 bars.
        shortMusic["musicVolume"] = codes("M", 60);
        QTest::newRow("music volume ending at 59") << shortMusic << QStringList{"1/10:=Z"}
                                                   << QJsonObject{{"musicVolume", codes("M", 60).replace("M10|", "Z|")}};
        // Emptying position 10 leaves "M9||M11": the bar stays, or else the later codes would move
        // down by one.
        QTest::newRow("inner gap stays") << shortMusic << QStringList{"1/10:="}
                                         << QJsonObject{{"musicVolume", codes("M", 60).replace("M10|", "|")}};
        QJsonObject oneAir = full;
        oneAir["airConditioner"] = "A0";
        // Clearing the sole code still writes the key, with an empty string, since the change has
        // to reach the cloud.
        QTest::newRow("all empty") << oneAir << QStringList{"5/指令发送前缀:="} << QJsonObject{{"airConditioner", ""}};
        QJsonObject noAir = full;
        noAir.remove("airConditioner");
        // A key that was not in the reply starts as 19 empty rows. "模式循环:" is position 3, so three
        // bars come before the code.
        QTest::newRow("missing key edited") << noAir << QStringList{"5/模式循环:=03"}
                                            << QJsonObject{{"airConditioner", "|||03"}};

        QStringList light = codes("L", 10).split('|');
        light[9] = "ALL";
        // "light" and "send" share a group but are compared separately, so an edited scene does
        // not bring "send" into the upload.
        QTest::newRow("light scene") << full << QStringList{"4/全开=ALL"} << QJsonObject{{"light", light.join('|')}};
        QTest::newRow("two groups") << full << QStringList{"2/100:=K", "3/重唱:=again"}
                                    << QJsonObject{{"micVolume", codes("K", 100) + "|K"},
                                                   {"recv", codes("R", 20).replace("R6|", "again|")}};
        // The label stands in the wall-panel group too; the host group's row is position 0 of "send".
        QTest::newRow("same label in two groups") << full << QStringList{"4/发送呼叫:=H"}
                                                  << QJsonObject{{"send", "H" + codes("S", 26).mid(2)}};
    }

    void write()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QStringList, edits);
        QFETCH(QJsonObject, expected);
        CModuleController module(nullptr);
        const Template stored = build(module, 201, reply);
        // The copy is edited while "stored" stays as it was loaded, because the writer finds the
        // changed keys by comparing the two.
        Template edited = stored;
        QVERIFY(applyEdits(edited, edits));
        const Written written = writePage(module, edited, stored.groups);
        // QJsonObject keeps its keys sorted, so the compact text does not depend on the order in
        // which keys were added.
        QCOMPARE(compact(written.keys), compact(expected));
        QCOMPARE(written.bWrote, !expected.isEmpty());
    }

    // With no stored groups to compare with, the unedited page is written in full. The id is 0, so
    // the four "send" parts beyond the page are left out, although this module object has just
    // built the page from them.
    void newTemplateWritesEveryKey()
    {
        CModuleController module(nullptr);
        QJsonObject reply = fullReply();
        reply["send"] = codes("S", 30);
        Template tmpl = build(module, 0, reply);
        const Written written = writePage(module, tmpl, {});
        QVERIFY(written.bWrote);
        // A template the cloud does not know yet has nothing beyond its shown positions.
        QCOMPARE(compact(written.keys),
                 compact(QJsonObject{{"serialTempId", 0},
                                     {"musicVolume", codes("M", 101)},
                                     {"micVolume", codes("K", 101)},
                                     {"recv", codes("R", 20)},
                                     {"send", codes("S", 26)},
                                     {"light", codes("L", 10)},
                                     {"airConditioner", codes("A", 19)}}));
    }

    // The remembered parts belong to one template and key, as last loaded.
    void tailsPerTemplate()
    {
        // One module object serves both templates, and both pages are built before either is
        // written. Loading 202 must therefore not displace the parts remembered for 201.
        CModuleController module(nullptr);
        QJsonObject first = fullReply();
        first["send"] = codes("S", 26) + "|P26|P27";
        QJsonObject second = fullReply();
        second["send"] = codes("S", 26) + "|Q26";
        const Template a = build(module, 201, first);
        const Template b = build(module, 202, second);

        Template editedA = a;
        Template editedB = b;
        // An edit is needed because an unchanged "send" would not be written at all. "升调:" is
        // position 2, far from the end that is checked.
        QVERIFY(edit(editedA, 4, QStringLiteral("升调:"), QStringLiteral("U")));
        QVERIFY(edit(editedB, 4, QStringLiteral("升调:"), QStringLiteral("U")));
        QVERIFY(writePage(module, editedA, a.groups).keys.value("send").toString().endsWith("|P26|P27"));
        QVERIFY(writePage(module, editedB, b.groups).keys.value("send").toString().endsWith("|Q26"));

        // A copy made in the program (id 0) has no tail of its own.
        Template copy = editedA;
        // The groups still come from template 201; the changed id alone makes the extra parts
        // disappear.
        copy.nId = 0;
        QVERIFY(writePage(module, copy, a.groups).keys.value("send").toString().endsWith("|S25"));

        // Loaded again without the extra parts: they are no longer added.
        const Template reloaded = build(module, 201, fullReply());
        Template editedAgain = reloaded;
        QVERIFY(edit(editedAgain, 4, QStringLiteral("升调:"), QStringLiteral("U")));
        QVERIFY(writePage(module, editedAgain, reloaded.groups).keys.value("send").toString().endsWith("|S25"));
    }

    void rowKinds()
    {
        // The name and the serial port are plain text. The rows of groups 1 to 5 are positions of
        // a joined value, where a bar inside a code would split it in two.
        QCOMPARE(CModuleController::rowKind(0, 0), RowRules::FreeText);
        QCOMPARE(CModuleController::rowKind(0, 1), RowRules::FreeText);
        QCOMPARE(CModuleController::rowKind(1, 0), RowRules::JoinedCode);
        QCOMPARE(CModuleController::rowKind(4, 1), RowRules::JoinedCode); // "原调:" is a position here
        QCOMPARE(CModuleController::rowKind(4, 35), RowRules::JoinedCode);
        QCOMPARE(CModuleController::rowKind(5, 18), RowRules::JoinedCode);
        // A group index past the last group falls back to free text.
        QCOMPARE(CModuleController::rowKind(6, 0), RowRules::FreeText);
    }
};

ZENTRO_TEST_MAIN(TestControllerPage)
#include "tst_controllerpage.moc"
