/*
 * Checks the serial port page in both directions: a cloud reply becomes one group of five text
 * rows, and edited rows become the JSON keys to upload. The write tests build a stored page, edit
 * a copy of it and compare the two, so the expected JSON holds what differs. Parity is the special
 * row: the cloud keeps it as a character code while the page shows the character.
 */
#include "cmoduleserialport.h"
#include "pagetest.h"
#include "testenvironment.h"

#include <QtTest>

using namespace pagetest;

namespace {

// Parity 78 is the character code of N, which is what the page has to show.
const QByteArray kReply = R"({"query":"templateParam","name":"通用9600","speed":9600,"data":8,"stop":1,"parity":78})";

} // namespace

class TestSerialPortPage : public QObject
{
    Q_OBJECT

private slots:
    void page()
    {
        CModuleSerialPort module(nullptr);
        Template tmpl;
        // Three empty groups are put in beforehand; a single group of five rows afterwards proves
        // that building replaces old groups and does not append to them.
        tmpl.groups.resize(3);
        module.buildParamGroups(tmpl, json(kReply));
        QCOMPARE(groupSizes(tmpl), QList<int>({5}));
        const ParamGroup& group = tmpl.groups[0];
        QCOMPARE(group.nWidth, 330);
        QCOMPARE(group.nLabelWidth, 130);
        QCOMPARE(group.strTitle, QStringLiteral("参数配置"));
        // The parity label contains an ideographic space, U+3000, and the edits further down must
        // spell it the same way to find the row.
        QCOMPARE(labels(group), QStringList({"模板名称:", "波特率:", "数据位:", "停止位:", "校\u3000验:"}));
        QCOMPARE(values(group), QStringList({"通用9600", "9600", "8", "1", "N"}));
        for (const Param& row : group.params) {
            QCOMPARE(row.nType, 0);
            QVERIFY(row.strTag.isEmpty() && row.strComment.isEmpty() && row.strComboData.isEmpty());
            QVERIFY(!row.bReadOnly && row.bCanApply);
        }
    }

    void shownValues_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("even parity") << QByteArray(R"({"speed":4800,"data":7,"stop":2,"parity":69})")
                                     << QStringList{"", "4800", "7", "2", "E"};
        // Keys the reply lacks are shown as 0, but a parity of 0 is shown as an empty text because
        // it stands for no character.
        QTest::newRow("no parity") << QByteArray(R"({"parity":0})") << QStringList{"", "0", "0", "0", ""};
        // Just the low byte counts: 334 is 256 + 78, and 78 is N.
        QTest::newRow("low byte") << QByteArray(R"({"parity":334})") << QStringList{"", "0", "0", "0", "N"};
        // A negative code is read as a signed byte: -23 + 256 = 233, which is é in Latin-1.
        QTest::newRow("signed byte") << QByteArray(R"({"parity":-23})") << QStringList{"", "0", "0", "0", "é"};
        QTest::newRow("texts") << QByteArray(R"({"speed":"9600","parity":"N","name":3})")
                               << QStringList{"", "0", "0", "0", ""};
        // A number with a fraction is not cut down to 9600; it reads as 0, like a value of the
        // wrong type.
        QTest::newRow("fraction") << QByteArray(R"({"speed":9600.5})") << QStringList{"", "0", "0", "0", ""};
    }

    void shownValues()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, shown);
        CModuleSerialPort module(nullptr);
        QCOMPARE(values(build(module, 1, json(reply)).groups[0]), shown);
    }

    void write_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<bool>("newTemplate");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("nothing changed") << QStringList() << false << QByteArray("{}");
        // The name row is not among the keys this page writes, so renaming alone yields an empty
        // object.
        QTest::newRow("name only") << QStringList{"0/模板名称:=S2"} << false << QByteArray("{}");
        QTest::newRow("speed") << QStringList{"0/波特率:=19200"} << false << QByteArray(R"({"speed":19200})");
        QTest::newRow("speed and stop") << QStringList{"0/波特率:=115200", "0/停止位:=2"} << false
                                        << QByteArray(R"({"speed":115200,"stop":2})");
        // Texts that are no whole number never reach the cloud as 0.
        QTest::newRow("speed abc") << QStringList{"0/波特率:=abc"} << false << QByteArray("{}");
        QTest::newRow("data bits 8a") << QStringList{"0/数据位:=8a"} << false << QByteArray("{}");
        QTest::newRow("stop bits empty") << QStringList{"0/停止位:="} << false << QByteArray("{}");
        QTest::newRow("bad speed, good data") << QStringList{"0/波特率:=abc", "0/数据位:=7"} << false
                                              << QByteArray(R"({"data":7})");
        QTest::newRow("parity E") << QStringList{"0/校\u3000验:=E"} << false << QByteArray(R"({"parity":69})");
        // The first character decides: O has the code 79 and the rest of the word is ignored.
        QTest::newRow("parity word") << QStringList{"0/校\u3000验:=Odd"} << false << QByteArray(R"({"parity":79})");
        QTest::newRow("parity empty") << QStringList{"0/校\u3000验:="} << false << QByteArray(R"({"parity":0})");
        // The reverse of the signed byte above: é is 233, and 233 - 256 = -23.
        QTest::newRow("parity Latin-1") << QStringList{"0/校\u3000验:=é"} << false << QByteArray(R"({"parity":-23})");
        // This character has no Latin-1 form, so it is written as 0, just like an empty parity.
        QTest::newRow("parity beyond Latin-1") << QStringList{"0/校\u3000验:=偶"} << false
                                               << QByteArray(R"({"parity":0})");
        QTest::newRow("new template") << QStringList() << true
                                      << QByteArray(R"({"speed":9600,"data":8,"stop":1,"parity":78})");
        // Even a new template leaves out a speed that is no number, while the other rows are still
        // written.
        QTest::newRow("new template, bad speed") << QStringList{"0/波特率:=abc"} << true
                                                 << QByteArray(R"({"data":8,"stop":1,"parity":78})");
    }

    void write()
    {
        QFETCH(QStringList, edits);
        QFETCH(bool, newTemplate);
        QFETCH(QByteArray, expected);
        CModuleSerialPort module(nullptr);
        const Template stored = build(module, 301, json(kReply));
        // The edits go into a copy, because the stored page is the base the write compares with.
        Template edited = stored;
        QVERIFY(applyEdits(edited, edits));
        // An empty list of old groups stands for a new template: with nothing to compare with,
        // unchanged rows are written too.
        const Written written = writePage(module, edited, newTemplate ? std::vector<ParamGroup>() : stored.groups);
        QCOMPARE(compact(written.keys), compact(json(expected)));
        // The returned flag has to be true exactly when at least one key was written.
        QCOMPARE(written.bWrote, !written.keys.isEmpty());
    }
};

ZENTRO_TEST_MAIN(TestSerialPortPage)
#include "tst_serialportpage.moc"
