/*
 * Checks the zqKtv helpers for text comparison, encoding, shell quoting, dates, files and folders
 * against fixed tables, and in places against Qt's own codec, /bin/sh and a German locale. A slot
 * ending in _data fills a table, and Qt Test then runs the slot of the same name once per row. The
 * setup slot fixes the time zone and makes a temporary folder the working directory, which the
 * date rows and the relative paths rely on. Functions that write into a caller's buffer get one
 * filled with a guard byte and longer than the size they are told, so a write past the end shows
 * up. Files, folders and the shared number record outlive a single row, so some rows and checks
 * depend on what ran before.
 */
#include "ktvutils.h"
#include "testenvironment.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <ctime>

namespace {

// Fills output buffers before a call. None of the expected texts written into such buffers
// contains it, so a stray byte, even a NUL, shows as a change.
constexpr char kGuard = '#';

// Copies by explicit length, so NUL bytes inside the data and at its end take part in the
// comparison.
QByteArray fromVector(const std::vector<uint8_t>& data)
{
    return QByteArray(reinterpret_cast<const char*>(data.data()), int(data.size()));
}

// Truncates, so writing the same file again for a later row leaves no old bytes behind. The QFile
// destructor closes the file before the caller reads it. A failed check returns from this helper
// and marks the test as failed, but the calling slot carries on.
void writeFile(const QString& strPath, const QByteArray& data)
{
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), qint64(data.size()));
}

// Every byte from nFrom on still holds the guard.
bool guardIntact(const QByteArray& buffer, int nFrom)
{
    // When nFrom equals the buffer size there is nothing to look at and the result is true.
    for (int i = nFrom; i < buffer.size(); ++i) {
        if (buffer[i] != kGuard)
            return false;
    }
    return true;
}

} // namespace

class TestKtvUtils : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Working directory from before the tests. It has to be restored before m_dir goes away,
    // because m_dir deletes its folder when the test object is destroyed.
    QString m_strOldCwd;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The record is shared state that the numberRecord test overwrites and does not reset, so
        // its starting value of 0 and empty text can be checked only here, before the other slots
        // run.
        QCOMPARE(qint64(zqKtv::numberRecord().nValue), qint64(0));
        QVERIFY(zqKtv::numberRecord().strText.empty());
        // A zone east of UTC without daylight saving, so local and UTC dates differ.
        qputenv("TZ", "CST-8");
        // Makes the C library take over the new TZ value; localtime_r, for one, need not look at
        // it by itself. POSIX counts offsets west of Greenwich as positive, so CST-8 means eight
        // hours ahead of UTC.
        tzset();
        m_strOldCwd = QDir::currentPath();
        // Relative paths in later tests, such as "info\\five.txt" or "one\\two\\three", are
        // resolved from here, while the checks reach the same files through m_dir.
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void cleanupTestCase()
    {
        QDir::setCurrent(m_strOldCwd);
    }

    // The expected values are exactly -1, 0 and 1, not merely a sign. Here n is an upper limit:
    // the comparison ends at n bytes or at the end of the strings, whichever comes first.
    void strncaseCompareAscii_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("expected");
        QTest::newRow("mac prefix, mixed case") << QByteArray("04:bc:87:2e") << QByteArray("04:BC:87:2E") << 11 << 0;
        QTest::newRow("a sorts first") << QByteArray("04:bc:87:2e") << QByteArray("04:BC:87:2F") << 11 << -1;
        QTest::newRow("b sorts first") << QByteArray("04:BC:87:2F") << QByteArray("04:bc:87:2e") << 11 << 1;
        QTest::newRow("difference beyond n") << QByteArray("abcX") << QByteArray("ABCY") << 3 << 0;
        QTest::newRow("n zero") << QByteArray("a") << QByteArray("b") << 0 << 0;
        // With n at 40 and three letters on both sides, the comparison has to stop at the common
        // NUL instead of reading on behind it.
        QTest::newRow("both end within n") << QByteArray("abc") << QByteArray("ABC") << 40 << 0;
        // At index 3 the NUL of "abc" meets 'D', and the end of a string sorts below any
        // character.
        QTest::newRow("a ends first") << QByteArray("abc") << QByteArray("ABCD") << 40 << -1;
        QTest::newRow("b ends first") << QByteArray("abcd") << QByteArray("ABC") << 40 << 1;
        // Folding goes to upper case: 'a' becomes 'A' (0x41), below '_' (0x5F).
        QTest::newRow("folds to upper case") << QByteArray("a") << QByteArray("_") << 1 << -1;
        // These are the UTF-8 bytes of ä and Ä. The lead bytes match, then 0xA4 is greater than
        // 0x84, giving 1; folding beyond ASCII would give 0.
        QTest::newRow("non-ASCII not folded") << QByteArray("\xc3\xa4") << QByteArray("\xc3\x84") << 2 << 1;
        // Holds when bytes compare as unsigned: 0xC3 is 195, above 'Z' at 90. As a signed char it
        // would be -61 and sort first.
        QTest::newRow("high byte above ASCII") << QByteArray("\xc3") << QByteArray("z") << 1 << 1;
    }

    void strncaseCompareAscii()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(int, n);
        QFETCH(int, expected);
        QCOMPARE(zqKtv::strncaseCompareAscii(a.constData(), b.constData(), n), expected);
    }

    void strcaseCompareAscii_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("equal ignoring case") << QByteArray("Setup.EXE") << QByteArray("setup.exe") << 0;
        // There is no length limit here, so the NUL after "setup" is compared with '.' and the
        // shorter text sorts first.
        QTest::newRow("prefix sorts first") << QByteArray("setup") << QByteArray("setup.exe") << -1;
        QTest::newRow("longer sorts last") << QByteArray("setup.exe") << QByteArray("SETUP") << 1;
        QTest::newRow("both empty") << QByteArray("") << QByteArray("") << 0;
    }

    void strcaseCompareAscii()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(int, expected);
        QCOMPARE(zqKtv::strcaseCompareAscii(a.constData(), b.constData()), expected);
    }

    void compareNullReadsAsEmpty()
    {
        // Null against "" is equal, and null against "a" gives -1, just as an empty string would.
        // The last call has the null on the right, so both sides are covered.
        QCOMPARE(zqKtv::strncaseCompareAscii(nullptr, "", 5), 0);
        QCOMPARE(zqKtv::strncaseCompareAscii(nullptr, "a", 5), -1);
        QCOMPARE(zqKtv::strcaseCompareAscii("a", nullptr), 1);
    }

    // outSize counts bytes and includes the closing NUL. Text that does not fit is cut at a
    // character boundary, so the output does not end in half a sequence.
    void utf16ToUtf8_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("outSize");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("ascii") << QStringLiteral("abc") << 16 << QByteArray("abc");
        QTest::newRow("two bytes") << QStringLiteral("ä") << 16 << QByteArray("\xc3\xa4");
        QTest::newRow("three bytes") << QStringLiteral("中") << 16 << QByteArray("\xe4\xb8\xad");
        // The emoji is the pair D83D DE00. Each half is encoded as its own three-byte sequence, ED
        // A0 BD and ED B8 80, six bytes in all, where standard UTF-8 would use a single four-byte
        // sequence.
        QTest::newRow("surrogates one by one") << QStringLiteral("😀") << 16
                                                << QByteArray("\xed\xa0\xbd\xed\xb8\x80");
        // Two ASCII bytes, three for the Chinese character and one NUL make 6. In the next row,
        // with 5, the three-byte character would leave no room for the NUL, so it is dropped
        // whole.
        QTest::newRow("exact fit") << QStringLiteral("ab中") << 6 << QByteArray("ab\xe4\xb8\xad");
        QTest::newRow("next character does not fit") << QStringLiteral("ab中") << 5 << QByteArray("ab");
        QTest::newRow("room for the NUL only") << QStringLiteral("abc") << 1 << QByteArray("");
        QTest::newRow("empty") << QString() << 4 << QByteArray("");
    }

    void utf16ToUtf8()
    {
        QFETCH(QString, input);
        QFETCH(int, outSize);
        QFETCH(QByteArray, expected);
        QByteArray buffer(outSize + 8, kGuard);
        // No input length is passed; the function relies on the NUL that QString::utf16() puts at
        // the end.
        const char* pResult = zqKtv::utf16ToUtf8(buffer.data(), input.utf16(), outSize);
        QCOMPARE(pResult, buffer.constData());
        QCOMPARE(QByteArray(pResult), expected);
        // The function may use all outSize bytes, so checking starts at outSize and covers the
        // eight extra guard bytes.
        QVERIFY(guardIntact(buffer, outSize));
    }

    // result is the number of characters written without the NUL, or -1 on failure. On failure
    // text is left unset because the buffer is not compared with it.
    void base64Encode_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("outSize");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("abc") << QByteArray("abc") << 32 << 4 << QByteArray("YWJj");
        QTest::newRow("a") << QByteArray("a") << 32 << 4 << QByteArray("YQ==");
        QTest::newRow("ab") << QByteArray("ab") << 32 << 4 << QByteArray("YWI=");
        QTest::newRow("empty") << QByteArray("") << 32 << 0 << QByteArray("");
        // The explicit length 4 keeps the trailing zero byte, which the constructor without a
        // length would take as the end. The expected text also shows that '/' of the standard
        // alphabet is used.
        QTest::newRow("binary") << QByteArray("\xff\xfe\xfd\x00", 4) << 32 << 8 << QByteArray("//79AA==");
        // Four bytes need two groups of four characters, so 8 plus the NUL is 9. The next row
        // offers 8 and gets -1 instead of text without a terminator.
        QTest::newRow("text and NUL fit exactly") << QByteArray("abcd") << 9 << 8 << QByteArray("YWJjZA==");
        QTest::newRow("no room for the NUL") << QByteArray("abcd") << 8 << -1 << QByteArray();
        QTest::newRow("far too small") << QByteArray("abcd") << 3 << -1 << QByteArray();
        QTest::newRow("zero size") << QByteArray("a") << 0 << -1 << QByteArray();
        // Even empty input needs one byte for the NUL, so size 0 fails here too.
        QTest::newRow("empty input, zero size") << QByteArray("") << 0 << -1 << QByteArray();
    }

    void base64Encode()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, outSize);
        QFETCH(int, result);
        QFETCH(QByteArray, text);
        QByteArray buffer(outSize + 16, kGuard);
        QCOMPARE(zqKtv::base64Encode(reinterpret_cast<const uint8_t*>(data.constData()), data.size(),
                                     buffer.data(), outSize),
                 result);
        if (result >= 0)
            QCOMPARE(QByteArray(buffer.constData()), text);
        // After success everything behind the NUL must be untouched: for "abcd" the result is 8,
        // so checking starts at 9. After a failure it starts at 0, which means that not even a
        // partial result may have been written.
        QVERIFY(guardIntact(buffer, result >= 0 ? result + 1 : 0));
    }

    // Each call spoils one argument and keeps the others valid, so the -1 can be traced to that
    // argument. The arrays need no initial values because their contents are not read here.
    void base64BadArguments()
    {
        char out[16];
        const uint8_t data[] = {'a'};
        QCOMPARE(zqKtv::base64Encode(nullptr, 1, out, sizeof out), -1);
        QCOMPARE(zqKtv::base64Encode(data, 1, nullptr, sizeof out), -1);
        QCOMPARE(zqKtv::base64Encode(data, -1, out, sizeof out), -1);
        uint8_t bytes[16];
        QCOMPARE(zqKtv::base64Decode(nullptr, 4, bytes, sizeof bytes), -1);
        QCOMPARE(zqKtv::base64Decode("YWJj", 4, nullptr, sizeof bytes), -1);
        QCOMPARE(zqKtv::base64Decode("YWJj", -1, bytes, sizeof bytes), -1);
    }

    // Two failures are kept apart: -1 for an output that is too small, as for bad arguments, and
    // -2 for text that is not valid base64. On success the result is the number of decoded bytes.
    void base64Decode_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("outSize");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("abc") << QByteArray("YWJj") << 16 << 3 << QByteArray("abc");
        QTest::newRow("two padding") << QByteArray("YQ==") << 16 << 1 << QByteArray("a");
        QTest::newRow("one padding") << QByteArray("YWI=") << 16 << 2 << QByteArray("ab");
        // Padding may be missing altogether, but if present it must be complete: "YQ" gives one
        // byte, while "YQ=" further down is refused.
        QTest::newRow("padding left out") << QByteArray("YQ") << 16 << 1 << QByteArray("a");
        QTest::newRow("white space around") << QByteArray(" \tYWI=\r\n") << 16 << 2 << QByteArray("ab");
        QTest::newRow("binary") << QByteArray("//79AA==") << 16 << 4 << QByteArray("\xff\xfe\xfd\x00", 4);
        QTest::newRow("empty") << QByteArray("") << 16 << 0 << QByteArray();
        QTest::newRow("only white space") << QByteArray("  \n") << 16 << 0 << QByteArray();
        // The output size is measured against the length of the text, not of the result. "YWJj"
        // decodes to 3 bytes, yet size 4 is accepted and size 3 is refused in the next row.
        QTest::newRow("output equal to n") << QByteArray("YWJj") << 4 << 3 << QByteArray("abc");
        QTest::newRow("output smaller than n") << QByteArray("YWJj") << 3 << -1 << QByteArray();
        QTest::newRow("outside the alphabet") << QByteArray("YW*j") << 16 << -2 << QByteArray();
        // White space is skipped at the ends, as in the row " \tYWI=\r\n", but counts as an
        // invalid character between letters.
        QTest::newRow("space inside") << QByteArray("YW Jj") << 16 << -2 << QByteArray();
        // In the URL-safe alphabet '_' stands for '/', so this would be "//79". That alphabet is
        // not accepted.
        QTest::newRow("URL-safe alphabet") << QByteArray("__79") << 16 << -2 << QByteArray();
        QTest::newRow("padding first") << QByteArray("=YWJ") << 16 << -2 << QByteArray();
        QTest::newRow("short padding") << QByteArray("YQ=") << 16 << -2 << QByteArray();
        QTest::newRow("three padding") << QByteArray("Y===") << 16 << -2 << QByteArray();
        // One character carries six bits, which is less than a byte, so nothing can be decoded
        // from it.
        QTest::newRow("single character") << QByteArray("Y") << 16 << -2 << QByteArray();
    }

    void base64Decode()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, outSize);
        QFETCH(int, result);
        QFETCH(QByteArray, bytes);
        QByteArray buffer(outSize + 16, kGuard);
        QCOMPARE(zqKtv::base64Decode(text.constData(), text.size(),
                                     reinterpret_cast<uint8_t*>(buffer.data()), outSize),
                 result);
        if (result >= 0)
            QCOMPARE(buffer.left(result), bytes);
        // Unlike the encoder, the decoder adds no NUL, so the guard must begin right behind the
        // last decoded byte.
        QVERIFY(guardIntact(buffer, result >= 0 ? result : 0));
    }

    void base64RoundTripMatchesQt()
    {
        QByteArray data;
        // Lengths 0 to 64 cover the three possible remainders of a division by 3, and so the cases
        // with no, one and two padding characters.
        for (int n = 0; n <= 64; ++n) {
            // Large enough at each length: 64 bytes give 88 characters and a NUL, and the buffer
            // then has 136 bytes.
            QByteArray text(n * 2 + 8, kGuard);
            const int nLen = zqKtv::base64Encode(reinterpret_cast<const uint8_t*>(data.constData()),
                                                 data.size(), text.data(), text.size());
            QCOMPARE(QByteArray(text.constData(), nLen), data.toBase64());
            // The decoder wants at least as many output bytes as there are characters, so n bytes
            // would not do. The extra one keeps the buffer from being empty when n is 0.
            QByteArray back(nLen + 1, kGuard);
            QCOMPARE(zqKtv::base64Decode(text.constData(), nLen,
                                         reinterpret_cast<uint8_t*>(back.data()), back.size()),
                     n);
            QCOMPARE(back.left(n), data);
            // Appending at the end of the pass keeps data.size() equal to n at its start. The
            // bytes run 11, 48, 85 and so on and wrap at 256; since 37 is odd, none repeats within
            // these 65 passes.
            data.append(char(n * 37 + 11));
        }
    }

    void shellEscape_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("escaped");
        QTest::newRow("plain") << QByteArray("abc") << QByteArray("'abc'");
        QTest::newRow("empty") << QByteArray("") << QByteArray("''");
        // Inside single quotes the shell has no escape, so a quote is written as '\'': close the
        // quoted part, add an escaped quote, open again. "it's" thus becomes 'it'\''s'.
        QTest::newRow("single quote") << QByteArray("it's") << QByteArray("'it'\\''s'");
        QTest::newRow("double quote and backslash") << QByteArray("a\"b\\c") << QByteArray("'a\"b\\c'");
        // If the quoting failed, the shell would create a file named pwned, and the test that runs
        // /bin/sh looks for exactly that name. Inside single quotes the $ has no special meaning,
        // so the text passes unchanged.
        QTest::newRow("command substitution") << QByteArray("$(touch pwned)")
                                              << QByteArray("'$(touch pwned)'");
        QTest::newRow("separators and globs") << QByteArray("x; touch pwned | `id` & *")
                                              << QByteArray("'x; touch pwned | `id` & *'");
        // An opening quote, '\'' twice and a closing quote give ''\'''\'''. The empty quoted parts
        // between them add nothing to the word.
        QTest::newRow("quotes only") << QByteArray("''") << QByteArray("''\\'''\\'''");
        QTest::newRow("white space and UTF-8") << QByteArray("a b\tc\n中")
                                               << QByteArray("'a b\tc\n中'");
    }

    void shellEscape()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, escaped);
        std::vector<char> buffer;
        const char* pszWord = zqKtv::shellEscape(buffer, input.constData());
        QCOMPARE(QByteArray(pszWord), escaped);
        // The returned pointer leads into the caller's vector, so the word lasts no longer than
        // that vector and its current contents.
        QCOMPARE(pszWord, buffer.data());
    }

    // The shell itself must read the escaped text back as the one original word, and run
    // nothing that the text contains.
    void shellEscapeIsOneWordForTheShell_data()
    {
        // Qt Test finds a table by the slot's name, so this forwards to the existing one. The
        // expected column is filled too but is not fetched here.
        shellEscape_data();
    }

    void shellEscapeIsOneWordForTheShell()
    {
        QFETCH(QByteArray, input);
        // A fresh folder per row, used as the shell's working directory, so a file left by one row
        // cannot make another fail.
        QTemporaryDir dir;
        std::vector<char> buffer;
        // printf repeats its format for every further argument. One word gives one bar; if "a b"
        // were split, the output would be "a|b|" instead of "a b|".
        const QByteArray command = QByteArray("printf '%s|' ") + zqKtv::shellEscape(buffer, input.constData());
        QProcess shell;
        shell.setWorkingDirectory(dir.path());
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(command)});
        QVERIFY(shell.waitForFinished(10000));
        QCOMPARE(shell.exitCode(), 0);
        QCOMPARE(shell.readAllStandardOutput(), input + '|');
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pwned"))));
    }

    void shellEscapeOfNull()
    {
        std::vector<char> buffer;
        QCOMPARE(QByteArray(zqKtv::shellEscape(buffer, nullptr)), QByteArray("''"));
    }

    void parseDateTime_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: 0
        // Local time, hence eight hours ahead of UTC: this is 23:08:09 UTC on 4 March. A parser
        // that took the text as UTC would be off by 28800 seconds.
        const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::LocalTime);
        QTest::newRow("dashes, two digits") << QByteArray("2024-03-05 07:08:09") << t;
        QTest::newRow("slashes, one digit") << QByteArray("2024/3/5 7:8:9") << t;
        QTest::newRow("dots") << QByteArray("2024.03.05 07:08:09") << t;
        // Missing time fields count as zero, so a bare date means local midnight.
        QTest::newRow("date only") << QByteArray("2024-03-05")
                                   << QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::LocalTime);
        QTest::newRow("end of year") << QByteArray("1999-12-31 23:59:59")
                                     << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::LocalTime);
        QTest::newRow("empty") << QByteArray("") << QDateTime();
        QTest::newRow("no date") << QByteArray("yesterday") << QDateTime();
        QTest::newRow("year and month only") << QByteArray("2024-03") << QDateTime();
        // Fields out of range give 0 and do not roll over. Plain mktime would turn month 13 into
        // January 2025, and hour 24 in the next row into midnight of 6 March.
        QTest::newRow("month 13") << QByteArray("2024-13-05 07:08:09") << QDateTime();
        QTest::newRow("hour 24") << QByteArray("2024-03-05 24:00:00") << QDateTime();
    }

    void parseDateTime()
    {
        QFETCH(QByteArray, text);
        QFETCH(QDateTime, expected);
        const time_t t = zqKtv::parseDateTime(text.constData());
        QCOMPARE(qint64(t), expected.isValid() ? expected.toSecsSinceEpoch() : qint64(0));
    }

    void parseDateTimeOfNull()
    {
        QCOMPARE(zqKtv::parseDateTime(nullptr), time_t(0));
    }

    void formatDate_data()
    {
        QTest::addColumn<qint64>("utcSeconds");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("expected");
        // Built in UTC so that the conversion to local time is left to formatDate. 07:08:09 UTC is
        // 15:08:09 local on the same day.
        const qint64 nMorning = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC).toSecsSinceEpoch();
        // 20:00 UTC is already the next day eight hours east.
        const qint64 nEvening = QDateTime(QDate(2024, 3, 4), QTime(20, 0), Qt::UTC).toSecsSinceEpoch();
        QTest::newRow("local date") << nMorning << 32 << QByteArray("2024-03-05");
        QTest::newRow("local, not UTC") << nEvening << 32 << QByteArray("2024-03-05");
        // Ten characters and the NUL fill 11 bytes. With 5 in the next row, four characters remain
        // and the text is still terminated.
        QTest::newRow("exact fit") << nMorning << 11 << QByteArray("2024-03-05");
        QTest::newRow("cut") << nMorning << 5 << QByteArray("2024");
        QTest::newRow("single byte") << nMorning << 1 << QByteArray("");
    }

    void formatDate()
    {
        QFETCH(qint64, utcSeconds);
        QFETCH(int, size);
        QFETCH(QByteArray, expected);
        QByteArray buffer(size + 8, kGuard);
        zqKtv::formatDate(time_t(utcSeconds), buffer.data(), size);
        QCOMPARE(QByteArray(buffer.constData()), expected);
        QVERIFY(guardIntact(buffer, size));
    }

    void formatHttpDate_data()
    {
        QTest::addColumn<qint64>("utcSeconds");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("expected");
        // The same instant as nMorning in the formatDate table. Local time would read 15:08:09, so
        // this also shows that the HTTP date is in UTC.
        QTest::newRow("tuesday") << qint64(1709622489) << 64 << QByteArray("Tue, 05 Mar 2024 07:08:09 GMT");
        // One second past the epoch, because a time of 0 is the request for the current time.
        QTest::newRow("epoch") << qint64(1) << 64 << QByteArray("Thu, 01 Jan 1970 00:00:01 GMT");
        // Sunday is weekday 0 and December is month 11 in struct tm, so this row reaches the first
        // day name and the last month name.
        QTest::newRow("december sunday") << qint64(1703980800) << 64 << QByteArray("Sun, 31 Dec 2023 00:00:00 GMT");
        // Eight characters, including the space after 05, and the NUL make 9.
        QTest::newRow("cut") << qint64(1709622489) << 9 << QByteArray("Tue, 05 ");
    }

    void formatHttpDate()
    {
        QFETCH(qint64, utcSeconds);
        QFETCH(int, size);
        QFETCH(QByteArray, expected);
        QByteArray buffer(size + 8, kGuard);
        time_t t = time_t(utcSeconds);
        zqKtv::formatHttpDate(buffer.data(), size, &t);
        QCOMPARE(QByteArray(buffer.constData()), expected);
        // The time is passed by pointer because 0 gets replaced; any other value must come back
        // unchanged.
        QCOMPARE(qint64(t), utcSeconds);
        QVERIFY(guardIntact(buffer, size));
    }

    void formatHttpDateOfZeroIsNow()
    {
        char szText[64];
        time_t t = 0;
        const qint64 nBefore = QDateTime::currentSecsSinceEpoch();
        zqKtv::formatHttpDate(szText, sizeof szText, &t);
        // The zero must have been replaced by the current time in the caller's variable. Five
        // seconds leave room for a slow machine.
        QVERIFY(qint64(t) >= nBefore && qint64(t) <= nBefore + 5);
        const QDateTime parsed = QDateTime::fromString(QString::fromLatin1(szText), Qt::RFC2822Date);
        // Reading the text back shows that it describes the very time stored in t, not a second
        // reading of the clock.
        QCOMPARE(parsed.toSecsSinceEpoch(), qint64(t));
    }

    // Under a German locale strftime would write "Di" and "Mär".
    void formatHttpDateIgnoresLocale()
    {
        QTemporaryDir localeDir;
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                         QStringLiteral("UTF-8"), localeDir.filePath(QStringLiteral("de_DE.UTF-8"))});
        // Success is judged by the locale folder being there, not by the exit code, since
        // localedef can return nonzero for mere warnings and still write its output.
        if (!localedef.waitForFinished(60000) || localedef.exitStatus() != QProcess::NormalExit
            || !QFile::exists(localeDir.filePath(QStringLiteral("de_DE.UTF-8"))))
            QSKIP("localedef cannot build a German locale here");

        // Tells the C library where to look for locales, so the freshly built one is found without
        // being installed.
        qputenv("LOCPATH", localeDir.path().toLocal8Bit());
        // The returned string may be overwritten by the next setlocale call, so it is copied into
        // a QByteArray before the locale changes.
        const QByteArray oldLocale = std::setlocale(LC_ALL, nullptr);
        QVERIFY(std::setlocale(LC_ALL, "de_DE.UTF-8"));
        time_t t = 1709622489;
        char szLocal[64];
        struct tm tmUtc;
        gmtime_r(&t, &tmUtc);
        // Serves as a control: if this does not come out in German, the locale was not in effect
        // and an English HTTP date would prove nothing.
        std::strftime(szLocal, sizeof szLocal, "%a %b", &tmUtc);
        char szText[64];
        zqKtv::formatHttpDate(szText, sizeof szText, &t);
        // Restored before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the German locale to the tests that follow.
        std::setlocale(LC_ALL, oldLocale.constData());
        qunsetenv("LOCPATH");

        QCOMPARE(QByteArray(szLocal), QByteArray("Di Mär"));
        QCOMPARE(QByteArray(szText), QByteArray("Tue, 05 Mar 2024 07:08:09 GMT"));
    }

    // readFile appends one NUL to what it read, so "hello" gives 6 bytes. An empty file gives an
    // empty result without that NUL, the same as a missing file.
    void readFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("none.txt") << QByteArray();
        QTest::newRow("empty") << QByteArray("") << QStringLiteral("empty.txt") << QByteArray();
        QTest::newRow("text") << QByteArray("hello") << QStringLiteral("hello.txt")
                              << QByteArray("hello\0", 6);
        QTest::newRow("binary with NUL") << QByteArray("a\0b", 3) << QStringLiteral("bin.dat")
                                         << QByteArray("a\0b\0", 4);
        QTest::newRow("large") << QByteArray(200000, 'x') << QStringLiteral("large.dat")
                               << QByteArray(200000, 'x') + QByteArray(1, '\0');
    }

    void readFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(QByteArray, expected);
        QDir(m_dir.path()).mkpath(QStringLiteral("read"));
        const QString strPath = m_dir.filePath(QStringLiteral("read/") + name);
        // Null and empty differ here: QByteArray() means that no file is written, while
        // QByteArray("") creates one of zero length.
        if (!content.isNull())
            writeFile(strPath, content);
        QCOMPARE(fromVector(zqKtv::readFile(strPath.toUtf8().constData())), expected);
        // The same file named with Windows separators.
        const QByteArray windowsPath = QByteArray("read\\") + name.toUtf8();
        QCOMPARE(fromVector(zqKtv::readFile(windowsPath.constData())), expected);
    }

    void readFileOfDevicesAndFolders()
    {
        // This device never reports an end, so reading until the end would not finish. The result
        // has to stop at 128 bytes.
        const std::vector<uint8_t> zeros = zqKtv::readFile("/dev/zero");
        QCOMPARE(fromVector(zeros), QByteArray(128, '\0'));
        QVERIFY(zqKtv::readFile("/dev/null").empty());
        // A folder, a null path and an empty path all give an empty result, like a file that is
        // not there.
        QVERIFY(zqKtv::readFile(m_dir.path().toUtf8().constData()).empty());
        QVERIFY(zqKtv::readFile(nullptr).empty());
        QVERIFY(zqKtv::readFile("").empty());
    }

    void fileExistsAndSize_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<qint64>("size");
        QTest::newRow("file") << QByteArray("info/five.txt") << true << qint64(5);
        QTest::newRow("Windows separators") << QByteArray("info\\five.txt") << true << qint64(5);
        QTest::newRow("leading dot") << QByteArray(".\\info\\five.txt") << true << qint64(5);
        QTest::newRow("empty file") << QByteArray("info/zero.txt") << true << qint64(0);
        // A folder exists but reports size 0, as do an empty file and a missing path. A size of 0
        // therefore needs fileExists to tell these apart.
        QTest::newRow("folder") << QByteArray("info") << true << qint64(0);
        QTest::newRow("missing") << QByteArray("info/missing.txt") << false << qint64(0);
        QTest::newRow("empty path") << QByteArray("") << false << qint64(0);
    }

    void fileExistsAndSize()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, exists);
        QFETCH(qint64, size);
        QDir(m_dir.path()).mkpath(QStringLiteral("info"));
        writeFile(m_dir.filePath(QStringLiteral("info/five.txt")), "12345");
        writeFile(m_dir.filePath(QStringLiteral("info/zero.txt")), "");
        QCOMPARE(zqKtv::fileExists(path.constData()), exists);
        QCOMPARE(qint64(zqKtv::fileSize(path.constData())), size);
    }

    // The folders stay in m_dir from row to row, so the rows use different names. A row whose last
    // folder was already there would fail the first check of the test.
    void makeDirectories_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QStringList>("created"); // relative to the working folder
        QTest::newRow("three levels, backslashes") << QByteArray("one\\two\\three")
                                                   << QStringList{"one", "one/two", "one/two/three"};
        QTest::newRow("three levels, slashes") << QByteArray("s1/s2/s3")
                                               << QStringList{"s1", "s1/s2", "s1/s2/s3"};
        QTest::newRow("leading dot") << QByteArray(".\\d1\\d2") << QStringList{"d1", "d1/d2"};
        // Goes up from the working folder and back into it by name, so the result still lands in
        // m_dir. The ".." must be passed over, not created.
        QTest::newRow("leading dot-dot") << QByteArray("..\\" + QFileInfo(m_dir.path()).fileName().toUtf8()
                                                       + "\\up1\\up2")
                                         << QStringList{"up1", "up1/up2"};
        // The separator at the end must neither cause a failure nor stop t2 from being made.
        QTest::newRow("trailing separator") << QByteArray("t1\\t2\\") << QStringList{"t1", "t1/t2"};
        QTest::newRow("absolute") << (m_dir.path() + "/abs/a1/a2").toUtf8()
                                  << QStringList{"abs", "abs/a1", "abs/a1/a2"};
        // After the first row one and one/two are there already, so existing levels have to be
        // accepted and just the last one is added.
        QTest::newRow("partly there") << QByteArray("one\\two\\four") << QStringList{"one/two/four"};
    }

    void makeDirectories()
    {
        QFETCH(QByteArray, path);
        QFETCH(QStringList, created);
        const QDir cwd(m_dir.path());
        // Without this check a folder left over from earlier would let the test pass although
        // nothing was created.
        QVERIFY(!cwd.exists(created.last()));
        QVERIFY(zqKtv::makeDirectories(path.constData()));
        for (const QString& strDir : created)
            QVERIFY2(QFileInfo(cwd.filePath(strDir)).isDir(), qPrintable(strDir));
        // Existing now: true again, nothing changes.
        QVERIFY(zqKtv::makeDirectories(path.constData()));
    }

    void makeDirectoriesFails()
    {
        writeFile(m_dir.filePath(QStringLiteral("plainfile")), "x");
        // The first level is a regular file, so nothing can be created below it. The call must
        // report that instead of returning true.
        QVERIFY(!zqKtv::makeDirectories("plainfile\\sub\\deeper"));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("plainfile/sub"))));
        QVERIFY(!zqKtv::makeDirectories(""));
        QVERIFY(!zqKtv::makeDirectories(nullptr));
        // An existing file counts as an existing path.
        QVERIFY(zqKtv::makeDirectories("plainfile"));
    }

    // A network share is not a folder at the root of this machine.
    void makeDirectoriesOfANetworkShare()
    {
        const QString strRootFolder = QStringLiteral("/zqktv-share-test-host");
        // The cleanup below deletes this folder with all its contents, so the test refuses to
        // start if it was there beforehand.
        QVERIFY(!QFileInfo::exists(strRootFolder));
        // With the backslashes simply turned round, this would read
        // //zqktv-share-test-host/share/dir, which Linux resolves from the root folder. The call
        // must return false and create nothing.
        const bool bMade = zqKtv::makeDirectories("\\\\zqktv-share-test-host\\share\\dir");
        const bool bCreated = QFileInfo::exists(strRootFolder);
        if (bCreated)
            QDir(strRootFolder).removeRecursively();
        // Checked after the cleanup, since a failing QVERIFY returns immediately and would leave
        // the folder behind.
        QVERIFY(!bCreated);
        QVERIFY(!bMade);
    }

    // Pins the fixed values as literals, so changing one of them in the helpers means changing it
    // here as well.
    void setTopBoxConstants()
    {
        QCOMPARE(zqKtv::getStbHttpPort(), 12080);
        QCOMPARE(zqKtv::getStbHttpsPort(), 12443);
        QCOMPARE(zqKtv::getStbServicePort(), 13080);
        QCOMPARE(zqKtv::getStbReservedNumber(), 11);
        QCOMPARE(QByteArray(zqKtv::getStbModel()), QByteArray("PC-Q9"));
        QCOMPARE(QByteArray(zqKtv::getStbSystemPartition()),
                 QByteArray("/dev/block/platform/hi_mci.1/by-name/system"));
        QCOMPARE(QByteArray(zqKtv::getStbStorageSerialFile()),
                 QByteArray("/sys/devices/platform/hi_mci.1/mmc_host/mmc0/mmc0:0001/serial"));
        QCOMPARE(QByteArray(zqKtv::getStbOtherAppMarker()), QByteArray("/tmp/.3rdAppRunning"));
        QCOMPARE(QByteArray(zqKtv::getStbUpgradeListName()), QByteArray("q9upgrade.lsp"));
        QCOMPARE(QByteArray(zqKtv::getEmptyText()), QByteArray(""));
        QCOMPARE(zqKtv::stbReservedOperation1(), 0);
        QCOMPARE(zqKtv::stbReservedOperation2(), 0);
        QCOMPARE(zqKtv::stbReservedOperation3(), 0);
    }

    void numberRecord_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QByteArray>("textBefore");
        QTest::addColumn<QByteArray>("textAfter");
        QTest::newRow("empty text") << qint64(0) << QByteArray("") << QByteArray("0");
        QTest::newRow("stale text") << qint64(42) << QByteArray("41") << QByteArray("42");
        // The text is rewritten only if it does not read as the number. "0042" already means 42
        // and keeps its leading zeros, while "41" in the row above is replaced.
        QTest::newRow("reads as the number") << qint64(42) << QByteArray("0042") << QByteArray("0042");
        // Too large for 32 bits, so the value must pass through as a 64-bit number with its sign.
        QTest::newRow("negative") << qint64(-9000000000) << QByteArray("x") << QByteArray("-9000000000");
        // The whole text has to be a number: "7a" begins with the right digit but is still
        // replaced by "7".
        QTest::newRow("trailing junk") << qint64(7) << QByteArray("7a") << QByteArray("7");
    }

    void numberRecord()
    {
        QFETCH(qint64, value);
        QFETCH(QByteArray, textBefore);
        QFETCH(QByteArray, textAfter);
        // A reference to the one shared record, not a copy, so the assignments below are what
        // syncNumberText works on. Both fields are set in each row, so rows do not depend on one
        // another.
        zqKtv::NumberRecord& record = zqKtv::numberRecord();
        record.nValue = value;
        record.strText = textBefore.toStdString();
        zqKtv::syncNumberText();
        QCOMPARE(QByteArray::fromStdString(zqKtv::numberRecord().strText), textAfter);
        QCOMPARE(qint64(zqKtv::numberRecord().nValue), value);
    }

    void diskMountsOnThePc()
    {
        // Starts with an entry so that the test can see the map being emptied, not just left
        // alone.
        std::map<std::string, std::string> mounts{{"/mnt/sda1", "/dev/sda1"}};
        QCOMPARE(zqKtv::queryDiskMounts(mounts), 0);
        QVERIFY(mounts.empty());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included after the class, as the .moc line below does.
ZENTRO_TEST_MAIN(TestKtvUtils)
#include "tst_ktvutils.moc"
