/*
 * Checks how the touch-screen module turns a cloud reply into two groups of editable rows, and
 * which JSON keys it sends back once rows have been edited. A shared reply feeds the tests that
 * need a full record. The write tests build a template from it, change a copy and compare that
 * copy with the stored groups, so just the differences come out; with no stored groups, everything
 * writable does. Many checks find a row by its position, so they depend on the row order staying
 * as it is.
 */
#include "cmoduletouchscreen.h"
#include "pagetest.h"
#include "testenvironment.h"

#include <QtTest>

using namespace pagetest;

namespace {

// A touch screen as the cloud answers it, with the serial-port template as a name.
const QByteArray kReply = R"({"query":"templateParam","name":"红外触摸框","serialPort":"触屏115200",
    "serial":"115200 8N1","serialTempId":304,"leadTag":"AA55","leadTagLength":2,"dataLength":10,
    "crcIndex":9,"crcAdd":0,"xLowIndex":4,"xHighIndex":5,"yLowIndex":6,"yHighIndex":7,
    "buttonTypeIndex":3,"buttonDown":1,"buttonUp":0,"buttonPress":2,"point1X":0,"point1Y":0,
    "point2X":4095,"point2Y":0,"point3X":0,"point3Y":4095,"point4X":4095,"point4Y":4095})";

// The order matters: page() expects one row per key in this sequence, labelled with the key and a
// colon. It also gives the positions used elsewhere, for example crcAdd at 4 and buttonUp at 11.
const QStringList kProtocolKeys = {"leadTag", "leadTagLength", "dataLength", "crcIndex", "crcAdd",
                                   "xLowIndex", "xHighIndex", "yLowIndex", "yHighIndex",
                                   "buttonTypeIndex", "buttonDown", "buttonUp", "buttonPress",
                                   "point1X", "point1Y", "point2X", "point2Y", "point3X", "point3Y",
                                   "point4X", "point4Y"};

} // namespace

class TestTouchScreenPage : public QObject
{
    Q_OBJECT

private slots:
    void commonGroup()
    {
        // A group that had other rows keeps only two, and only the fields of the common rows
        // change: flags a row had before stay.
        ParamGroup group;
        // The tag and the two flags given here have to turn up again in the checks on row 0, while
        // the default-made second row shows the opposite flags.
        group.params.emplace_back(QStringLiteral("tag"), QStringLiteral("old:"), QStringLiteral("x"), true, false);
        group.params.emplace_back();
        group.params.emplace_back(QString(), QStringLiteral("surplus:"), QStringLiteral("y"));
        CModule::buildCommonGroup(group, json(kReply));

        QCOMPARE(group.nWidth, 380);
        QCOMPARE(group.nLabelWidth, 120);
        QCOMPARE(group.strTitle, QStringLiteral("通用属性"));
        QCOMPARE(labels(group), QStringList({"模板名称:", "串口模板:"}));
        QCOMPARE(values(group), QStringList({"红外触摸框", "触屏115200"}));
        const Param& name = group.params[0];
        QCOMPARE(name.nType, 0);
        QVERIFY(name.bReadOnly && !name.bCanApply);
        QCOMPARE(name.strTag, QStringLiteral("tag"));
        const Param& serial = group.params[1];
        QCOMPARE(serial.nType, 1);
        // The row's value is the template name from serialPort, but its comment comes from another
        // key of the reply, serial.
        QCOMPARE(serial.strComment, QStringLiteral("115200 8N1"));
        QCOMPARE(serial.strComboData, QStringLiteral("serialPort"));
        QVERIFY(!serial.bReadOnly && serial.bCanApply);
        QVERIFY(serial.strTag.isEmpty());

        // A group without rows still gets both of them. A number as the name and a null serialPort
        // both give an empty text, and the absent serial key leaves the comment empty.
        ParamGroup bare;
        CModule::buildCommonGroup(bare, json(R"({"name":5,"serialPort":null})"));
        QCOMPARE(values(bare), QStringList({"", ""}));
        QCOMPARE(bare.params[1].strComment, QString());
    }

    void page()
    {
        CModuleTouchScreen module(nullptr);
        Template tmpl;
        tmpl.groups.resize(4); // surplus groups go
        // This row must not survive in front of or behind the new ones; the count of 21 and the
        // label list below would both show it.
        tmpl.groups[1].params.emplace_back(QString(), QStringLiteral("stale:"), QStringLiteral("1"));
        module.buildParamGroups(tmpl, json(kReply));
        QCOMPARE(groupSizes(tmpl), QList<int>({2, 21}));

        const ParamGroup& protocol = tmpl.groups[1];
        QCOMPARE(protocol.nWidth, 320);
        QCOMPARE(protocol.nLabelWidth, 200);
        QCOMPARE(protocol.strTitle, QStringLiteral("数据协议"));
        QStringList expectedLabels;
        for (const QString& strKey : kProtocolKeys)
            expectedLabels << strKey + ':';
        QCOMPARE(labels(protocol), expectedLabels);
        // Numbers appear as decimal text in the order of kProtocolKeys, so crcIndex 9 is the
        // fourth value and crcAdd 0 the fifth.
        QCOMPARE(values(protocol), QStringList({"AA55", "2", "10", "9", "0", "4", "5", "6", "7", "3", "1", "0",
                                                "2", "0", "0", "4095", "0", "0", "4095", "4095", "4095"}));
        for (const Param& row : protocol.params) {
            QCOMPARE(row.nType, 0);
            QVERIFY(row.strTag.isEmpty() && row.strComment.isEmpty() && row.strComboData.isEmpty());
            QVERIFY(!row.bReadOnly && row.bCanApply);
        }
    }

    void oddReplyValues()
    {
        CModuleTouchScreen module(nullptr);
        const Template tmpl = build(module, 1, json(R"({"name":"T","crcIndex":7.9,"dataLength":"8",
                                                        "buttonUp":-2,"leadTagLength":null})"));
        // Positions follow kProtocolKeys: 0 is leadTag, 1 leadTagLength, 2 dataLength, 3 crcIndex
        // and 11 buttonUp. An absent text key gives an empty row, whereas a null number gives 0.
        const QStringList shown = values(tmpl.groups[1]);
        QCOMPARE(shown[0], QString()); // no leadTag
        QCOMPARE(shown[3], QStringLiteral("0")); // 7.9 is no whole number
        QCOMPARE(shown[2], QStringLiteral("0")); // a text is no number
        QCOMPARE(shown[11], QStringLiteral("-2"));
        QCOMPARE(shown[1], QStringLiteral("0"));
    }

    void write_data()
    {
        // Each edit names the group, the row label and the new text. "1/buttonUp:=12" puts 12 into
        // the row "buttonUp:" of the second group; the colon is part of the label.
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<bool>("newTemplate"); // the stored template has no groups
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("nothing changed") << QStringList() << false << QByteArray("{}");
        // The template name has no key of its own in what this page writes, so changing it alone
        // writes nothing.
        QTest::newRow("name only") << QStringList{"0/模板名称:=新名字"} << false << QByteArray("{}");
        // A changed serial-port row goes out under serialTempId, not under the serialPort key it
        // was read from.
        QTest::newRow("serial port template") << QStringList{"0/串口模板:=通用9600"} << false
                                              << QByteArray(R"({"serialTempId":0})");
        QTest::newRow("serial port automatic") << QStringList{"0/串口模板:=自动"} << false
                                               << QByteArray(R"({"serialTempId":0})");
        QTest::newRow("one number") << QStringList{"1/buttonUp:=12"} << false << QByteArray(R"({"buttonUp":12})");
        QTest::newRow("negative number") << QStringList{"1/crcAdd:=-3"} << false << QByteArray(R"({"crcAdd":-3})");
        // Texts that are no whole number never reach the cloud as 0.
        QTest::newRow("12a") << QStringList{"1/buttonUp:=12a"} << false << QByteArray("{}");
        QTest::newRow("abc") << QStringList{"1/point2X:=abc"} << false << QByteArray("{}");
        QTest::newRow("empty") << QStringList{"1/dataLength:="} << false << QByteArray("{}");
        QTest::newRow("blank inside") << QStringList{"1/dataLength:=1 0"} << false << QByteArray("{}");
        // The text is all digits, but 99999999999 is above 2147483647, the largest 32-bit int, so
        // the key is left out instead of being sent cut short.
        QTest::newRow("beyond int") << QStringList{"1/dataLength:=99999999999"} << false << QByteArray("{}");
        // A bad number drops just its own key; the good edit beside it is still written.
        QTest::newRow("bad and good") << QStringList{"1/buttonUp:=abc", "1/crcAdd:=5"} << false
                                      << QByteArray(R"({"crcAdd":5})");
        QTest::newRow("lead tag") << QStringList{"1/leadTag:=55AA"} << false << QByteArray(R"({"leadTag":"55AA"})");
        // The words for none and automatic are choices, not tag text: both are written as an empty
        // leadTag, and the key itself must be present.
        QTest::newRow("lead tag none") << QStringList{"1/leadTag:=无"} << false << QByteArray(R"({"leadTag":""})");
        QTest::newRow("lead tag automatic") << QStringList{"1/leadTag:=自动"} << false
                                            << QByteArray(R"({"leadTag":""})");
        // What counts is the final text against the stored one. buttonUp was 0, became 7 and is 0
        // again, so there is no difference to write.
        QTest::newRow("edited back") << QStringList{"1/buttonUp:=7", "1/buttonUp:=0"} << false << QByteArray("{}");

        // With nothing stored to compare with, unchanged values are written too: serialTempId and
        // the 21 protocol keys, 22 in all.
        const QByteArray all = R"({"serialTempId":0,"leadTag":"AA55","leadTagLength":2,"dataLength":10,
            "crcIndex":9,"crcAdd":0,"xLowIndex":4,"xHighIndex":5,"yLowIndex":6,"yHighIndex":7,
            "buttonTypeIndex":3,"buttonDown":1,"buttonUp":0,"buttonPress":2,"point1X":0,"point1Y":0,
            "point2X":4095,"point2Y":0,"point3X":0,"point3Y":4095,"point4X":4095,"point4Y":4095})";
        QTest::newRow("new template") << QStringList() << true << all;
        // Even for a new template a bad number is left out rather than replaced by a default, so
        // the expected object is the full one less that key.
        QJsonObject withoutButtonUp = json(all);
        withoutButtonUp.remove(QStringLiteral("buttonUp"));
        QTest::newRow("new template with a bad number") << QStringList{"1/buttonUp:=12a"} << true
                                                        << compact(withoutButtonUp);
    }

    void write()
    {
        QFETCH(QStringList, edits);
        QFETCH(bool, newTemplate);
        QFETCH(QByteArray, expected);
        CModuleTouchScreen module(nullptr);
        const Template stored = build(module, 101, json(kReply));
        // The edits go into a copy, because the stored groups must keep the built values for the
        // comparison.
        Template edited = stored;
        QVERIFY(applyEdits(edited, edits));
        const Written written = writePage(module, edited, newTemplate ? std::vector<ParamGroup>() : stored.groups);
        // The expected text is parsed and both sides are printed the same way, so line breaks and
        // key order in the test data make no difference.
        QCOMPARE(compact(written.keys), compact(json(expected)));
        QCOMPARE(written.bWrote, !written.keys.isEmpty());
    }

    void unlabelledRowsAreNotWritten()
    {
        CModuleTouchScreen module(nullptr);
        Template edited = build(module, 101, json(kReply));
        // Group 0, row 1 is the serial-port template and group 1, row 4 is crcAdd. Without a label
        // a row is passed over when writing, although its value is still there.
        edited.groups[0].params[1].strLabel.clear();
        edited.groups[1].params[4].strLabel.clear();
        // The empty stored list asks for every labelled row, so a missing key can come from the
        // cleared label and not from an unchanged value.
        const Written written = writePage(module, edited, {});
        QVERIFY(written.bWrote);
        QVERIFY(!written.keys.contains(QStringLiteral("serialTempId")));
        QVERIFY(!written.keys.contains(QStringLiteral("crcAdd")));
        // 22 keys for a new template, less the two whose labels were cleared.
        QCOMPARE(written.keys.size(), 20);
    }
};

ZENTRO_TEST_MAIN(TestTouchScreenPage)
#include "tst_touchscreenpage.moc"
