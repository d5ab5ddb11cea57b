/*
 * Checks how several codes are kept in one bar-separated text. Splitting, joining and reading the
 * entry's id are tried on plain values, while read and write are tried as a pair. read hands out a
 * fixed number of parts and remembers the rest by template id and key; write puts that rest behind
 * the edited rows. A text longer than the rows therefore survives only if read ran first for the
 * same id and key.
 */
#include "joinedcodes.h"
#include "testenvironment.h"

#include <QtTest>

namespace {

// Tag and label are the same in all rows, so a difference that write finds can come only from the
// value.
std::vector<Param> rows(const QStringList& values)
{
    std::vector<Param> list;
    for (const QString& strValue : values)
        list.emplace_back(QString(), QStringLiteral("r:"), strValue);
    return list;
}

} // namespace

class TestJoinedCodes : public QObject
{
    Q_OBJECT

private slots:
    // An empty text is one empty part, but a missing key or a number gives no parts at all. A bar
    // at the end opens a last, empty part, so "a||b|" has four.
    void split_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("codes") << QJsonObject{{"k", "a||b|"}} << QStringList{"a", "", "b", ""};
        QTest::newRow("empty text") << QJsonObject{{"k", ""}} << QStringList{""};
        QTest::newRow("missing") << QJsonObject() << QStringList();
        QTest::newRow("not a text") << QJsonObject{{"k", 12}} << QStringList();
    }

    void split()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QStringList, parts);
        QCOMPARE(JoinedCodes::split(reply, QStringLiteral("k")), parts);
    }

    // Only trailing empty codes are dropped; leading and inner ones hold the later codes in place.
    // Splitting and joining is thus no exact round trip: "a||b|" comes back as "a||b".
    void join_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("joined");
        QTest::newRow("inner gap") << QStringList{"a", "", "b"} << "a||b";
        QTest::newRow("trailing gaps") << QStringList{"a", "b", "", ""} << "a|b";
        QTest::newRow("leading gaps") << QStringList{"", "", "c"} << "||c";
        QTest::newRow("all empty") << QStringList{"", "", ""} << "";
        QTest::newRow("none") << QStringList() << "";
    }

    void join()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, joined);
        QCOMPARE(JoinedCodes::join(codes), joined);
    }

    void entryTemplateId_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<int>("id");
        QTest::newRow("text") << QJsonObject{{"id", "201"}} << 201;
        QTest::newRow("new template") << QJsonObject{{"id", "0"}} << 0;
        // 4294967291 is 2^32 - 5, so read as a signed 32-bit number it is -5.
        QTest::newRow("unsigned form of a negative id") << QJsonObject{{"id", "4294967291"}} << -5;
        QTest::newRow("number") << QJsonObject{{"id", 17}} << 17;
        QTest::newRow("missing") << QJsonObject() << 0;
    }

    void entryTemplateId()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(int, id);
        QCOMPARE(JoinedCodes::entryTemplateId(entry), id);
    }

    void readRemembersTheTail()
    {
        JoinedCodes joined;
        const QJsonObject reply{{"k", "a|b|c|d|"}, {"short", "x"}};
        // The text has five parts, the last one empty after the final bar. Two are handed out and
        // three remain, the empty one included.
        QCOMPARE(joined.read(5, reply, QStringLiteral("k"), 2), QStringList({"a", "b"}));
        QCOMPARE(joined.tail(5, QStringLiteral("k")), QStringList({"c", "d", ""}));
        // A text shorter than the requested count is padded with empty parts and leaves no tail.
        QCOMPARE(joined.read(5, reply, QStringLiteral("short"), 3), QStringList({"x", "", ""}));
        QCOMPARE(joined.tail(5, QStringLiteral("short")), QStringList());
        QCOMPARE(joined.tail(6, QStringLiteral("k")), QStringList());
        // Nothing is remembered for a template the cloud does not know yet.
        joined.read(0, reply, QStringLiteral("k"), 2);
        QCOMPARE(joined.tail(0, QStringLiteral("k")), QStringList());
        // Reading again replaces what was remembered.
        joined.read(5, QJsonObject{{"k", "a|b"}}, QStringLiteral("k"), 2);
        // Without this reset, a write after the second read would append "c" and "d", which the
        // newer text no longer has.
        QCOMPARE(joined.tail(5, QStringLiteral("k")), QStringList());
    }

    // The remembered tail is "t1||t3" in all cases. "-" marks no write, since an empty string
    // could also be a written text.
    void write_data()
    {
        QTest::addColumn<QStringList>("edited");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("swap"); // positions 1 and 0 for the first two rows
        QTest::addColumn<QString>("written"); // "-": not written

        QTest::newRow("unchanged") << QStringList{"a", "b"} << QStringList{"a", "b"} << 0 << 2 << false << "-";
        QTest::newRow("changed") << QStringList{"a", "c"} << QStringList{"a", "b"} << 0 << 2 << false
                                 << "a|c|t1||t3";
        // A row that is absent from the stored list counts as changed, so the text is written
        // although the values look the same.
        QTest::newRow("stored lacks a row") << QStringList{"a", "b"} << QStringList{"a"} << 0 << 2 << false
                                            << "a|b|t1||t3";
        QTest::newRow("stored empty") << QStringList{"a", "b"} << QStringList() << 0 << 2 << false << "a|b|t1||t3";
        // Row 0 differs, but the range starts at row 1, so the difference is not seen.
        QTest::newRow("change outside the rows") << QStringList{"x", "a", "b"} << QStringList{"y", "a", "b"} << 1
                                                 << 2 << false << "-";
        QTest::newRow("rows from an offset") << QStringList{"x", "a", "c"} << QStringList{"x", "a", "b"} << 1 << 2
                                             << false << "a|c|t1||t3";
        // Row 0 goes to position 1 and row 1 to position 0: "a", "c" becomes "c|a", and the tail
        // still follows.
        QTest::newRow("by position") << QStringList{"a", "c"} << QStringList{"a", "b"} << 0 << 2 << true
                                     << "c|a|t1||t3";
        // One row is there where two are asked for, so nothing is written rather than a shortened
        // text.
        QTest::newRow("edited lacks rows") << QStringList{"a"} << QStringList() << 0 << 2 << false << "-";
        QTest::newRow("no rows") << QStringList() << QStringList() << 0 << 0 << false << "-";
    }

    void write()
    {
        QFETCH(QStringList, edited);
        QFETCH(QStringList, stored);
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(bool, swap);
        QFETCH(QString, written);
        JoinedCodes joined;
        // Seeds the tail for id 9, which the entry below repeats as text. "s0" and "s1" must never
        // show up in a result: changes are judged against the stored rows, not against this reply.
        joined.read(9, QJsonObject{{"k", "s0|s1|t1||t3"}}, QStringLiteral("k"), 2);
        QJsonObject entry{{"id", "9"}, {"name", "T"}};
        const int positions[] = {1, 0};
        const bool bWrote = joined.write(entry, QStringLiteral("k"), rows(edited), rows(stored), size_t(first),
                                         size_t(count), swap ? positions : nullptr);
        QCOMPARE(bWrote, written != QLatin1String("-"));
        // Unless something was written, the key has to be absent; an empty value would not do.
        if (bWrote)
            QCOMPARE(entry.value(QStringLiteral("k")).toString(), written);
        else
            QVERIFY(!entry.contains(QStringLiteral("k")));
    }
};

ZENTRO_TEST_MAIN(TestJoinedCodes)
#include "tst_joinedcodes.moc"
