/*
 * Checks how song records are read from two answer formats and from typed id text, and how search
 * and details requests are addressed. Each test is a pair: a "_data" function fills a table, and
 * the function of the same name runs once per row and fetches the columns by name. Parsed songs go
 * through describe(), so one string comparison covers id, texts and the hasDetails flag. Nothing
 * is shared between rows but constants, so rows can be added or reordered freely.
 */
#include "cloudservers.h"
#include "songquery.h"
#include "testenvironment.h"

#include <QUrlQuery>
#include <QtTest>

// The song catalogue's answer parsers and request addresses, without a network.
namespace {

// "id|name|singer|version|details" of each song.
QStringList describe(const std::vector<SongInfo>& songs)
{
    QStringList list;
    // The five-argument form of arg() fills the places in one pass, so a "%1" inside a song name
    // would stay as it is and not be replaced again.
    for (const SongInfo& song : songs)
        list << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(QString::number(song.songId), song.songName, song.singerName, song.version,
                         song.hasDetails ? QStringLiteral("known") : QStringLiteral("unknown"));
    return list;
}

// Song ids are 64 bits wide but arrive as two 32-bit halves. The cast comes before the shift,
// because shifting a plain int by 32 is undefined.
const quint64 k2p32 = quint64(1) << 32;

} // namespace

class TestSongQuery : public QObject
{
    Q_OBJECT

private slots:
    void itemList_data()
    {
        // QFETCH looks columns up by name and type, so both must match the fetch in itemList().
        // Plain literals in a row are stored as QString, which is why the bodies here are built as
        // QByteArray.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("songs");
        const QByteArray head = "{\"code\":0,\"data\":[\n";
        // The first field is the low half of the id and the second the high half: 5 and 1 give 1 *
        // 2^32 + 5 = 4294967301.
        QTest::newRow("the worked item") << head + "{\"item\":\"5|1|Song|Singer|MTV|\"}\n]}"
                                         << QStringList{QString::number(k2p32 + 5) + "|Song|Singer|MTV|known"};
        QTest::newRow("items in order, texts in UTF-8")
            << head + "{\"item\":\"9|0|后来|刘若英|演唱会|\"},\n{\"item\":\"7|0|十年|陈奕迅|MTV\"}\n]}"
            << QStringList{"9|后来|刘若英|演唱会|known", "7|十年|陈奕迅|MTV|known"};
        // An item with fewer fields is still a song. "12" has no high half, which counts as 0, so
        // the id is 12; an empty item gives id 0 and empty texts, and is not dropped.
        QTest::newRow("missing fields are empty or 0") << head + "{\"item\":\"12\"},{\"item\":\"\"}]}"
                                                       << QStringList{"12||||known", "0||||known"};
        // The second item here is complete, but only a comma after an item makes the parser go on,
        // so one song is expected.
        QTest::newRow("no comma ends the list") << head + "{\"item\":\"1|0|A|B|C|\"}\n{\"item\":\"2|0|D|E|F|\"}]}"
                                                << QStringList{"1|A|B|C|known"};
        // This body differs from the others in that no line break follows "[". The parser takes
        // the bracket together with the break as the start of the list.
        QTest::newRow("no marker, no songs") << QByteArray("{\"code\":0,\"data\":[{\"item\":\"1|0|A|B|C|\"}]}")
                                             << QStringList{};
        QTest::newRow("an item cut off is left out") << head + "{\"item\":\"1|0|A|B|C|\"},\n{\"item\":\"2|0|Trunc"
                                                     << QStringList{"1|A|B|C|known"};
        // Each half is read on its own as an unsigned 32-bit number. "-5" and "x" both become 0;
        // 4294967296 is one too large for its half and becomes 0, while the 7 beside it still
        // counts, giving 7 * 2^32.
        QTest::newRow("numbers that are none read as 0")
            << head + "{\"item\":\"-5|x|A|B|C|\"},{\"item\":\"4294967296|7|D|E|F|\"}]}"
            << QStringList{"0|A|B|C|known", QString::number(7 * k2p32) + "|D|E|F|known"};
        // Both halves at their maximum give 4294967295 * 2^32 + 4294967295 = 2^64 - 1, which a
        // signed 64-bit id could not hold.
        QTest::newRow("the largest id stays unsigned")
            << head + "{\"item\":\"4294967295|4294967295|Max|Top|MTV|\"}]}"
            << QStringList{"18446744073709551615|Max|Top|MTV|known"};
        QTest::newRow("empty body") << QByteArray() << QStringList{};
    }

    void itemList()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, songs);
        const std::vector<SongInfo> parsed = SongQuery::fromItemList(body);
        QCOMPARE(describe(parsed), songs);
        // The id text must be the number in decimal, not the halves as they came: "5|1" has to
        // show as 4294967301.
        for (const SongInfo& song : parsed)
            QCOMPARE(song.idText, QString::number(song.songId));
    }

    void json_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("songs");
        // In this format "code" is the low half and "codeEx" the high half, so 5 and 1 again give
        // 4294967301, and 3 with 0 stays 3.
        QTest::newRow("a page") << QByteArray(R"({"code":0,"medias":{"list":[
            {"songName":"后来","singerName":"刘若英","version":"MTV","code":3,"codeEx":0},
            {"songName":"Song","singerName":"Singer","version":"演唱会","code":5,"codeEx":1}]}})")
                                << QStringList{"3|后来|刘若英|MTV|known",
                                               QString::number(k2p32 + 5) + "|Song|Singer|演唱会|known"};
        // Halves from 2^31 on are still whole unsigned numbers.
        QTest::newRow("halves above 2^31") << QByteArray(R"({"medias":{"list":[
            {"songName":"A","singerName":"B","version":"C","code":4294967295,"codeEx":3000000000}]}})")
                                           << QStringList{QString::number(3000000000ULL * k2p32 + 4294967295ULL) + "|A|B|C|known"};
        // Three list elements must give three songs. A negative or fractional number, a number
        // held in a string and an element that is no object all read as 0 or empty, without
        // shortening the list.
        QTest::newRow("wrong types read as empty or 0") << QByteArray(R"({"medias":{"list":[
            {"songName":7,"code":-1,"codeEx":1.5}, "text", {"code":"12"}]}})")
                                                        << QStringList{"0||||known", "0||||known", "0||||known"};
        QTest::newRow("not an object") << QByteArray("[1,2]") << QStringList{};
        QTest::newRow("no list") << QByteArray(R"({"medias":{}})") << QStringList{};
        QTest::newRow("not JSON") << QByteArray("<html>") << QStringList{};
    }

    void json()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, songs);
        QCOMPARE(describe(SongQuery::fromJson(body)), songs);
    }

    void idText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint64>("id");
        QTest::newRow("plain") << "7" << true << quint64(7);
        QTest::newRow("spaces around") << " 7 " << true << quint64(7);
        QTest::newRow("leading zeros") << "007" << true << quint64(7);
        QTest::newRow("above the signed range") << "18446744073709551615" << true << quint64(18446744073709551615ULL);
        // This is 2^64, one above the largest id in the row before. It has to be refused, not
        // wrapped round to 0 and accepted.
        QTest::newRow("beyond 64 bits") << "18446744073709551616" << false << quint64(0);
        QTest::newRow("negative") << "-7" << false << quint64(0);
        // A plus sign is refused although the number itself would be in range; blanks around the
        // digits and leading zeros are accepted.
        QTest::newRow("sign") << "+7" << false << quint64(0);
        QTest::newRow("text") << "abc" << false << quint64(0);
        QTest::newRow("empty") << "" << false << quint64(0);
    }

    void idText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(quint64, id);
        // The start value 99 shows that a refused text also writes the output: the rows with valid
        // == false expect 0, which would fail if the variable were left alone.
        quint64 nId = 99;
        QCOMPARE(SongQuery::parseSongId(text, &nId), valid);
        QCOMPARE(nId, id);
        // A row's entry keeps its text and is named by it until the catalogue answers.
        const SongInfo entry = SongQuery::fromIdText(text);
        // The id text is kept exactly as given, blanks included, while the name is trimmed: " 7 "
        // keeps idText " 7 " but is named "7". Text that is no id gives an entry with id 0.
        QCOMPARE(entry.idText, text);
        QCOMPARE(entry.songId, id);
        QCOMPARE(entry.songName, text.trimmed());
        QVERIFY(!entry.hasDetails);
    }

    void urls_data()
    {
        QTest::addColumn<QString>("mediaServer");
        QTest::addColumn<bool>("search");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sent");
        const QString strWechat = QStringLiteral("https://%1/wechat/").arg(QString::fromUtf8(wechatServerDomain()));
        const QString strMedia = QStringLiteral("http://192.168.50.7:12080/stb/");
        const QString strOdd = QStringLiteral("R&B #1 100% C++ a=b;c/d?");
        // An empty media server name sends the request to the WeChat service; otherwise it goes to
        // the named server, with another path and another parameter.
        QTest::newRow("WeChat search") << "" << true << "ABC" << strWechat + "query.html?page=1&pageItems=20&fuzzy="
                                       << "fuzzy" << "ABC";
        QTest::newRow("WeChat search, reserved characters") << "" << true << strOdd
                                                            << strWechat + "query.html?page=1&pageItems=20&fuzzy="
                                                            << "fuzzy" << strOdd;
        // On a media server the search text is sent as a spoken sentence, so the fixed words 点一首
        // are put before it and are encoded with it.
        QTest::newRow("spoken request") << "192.168.50.7" << true << "ABC" << strMedia + "speech_recognize.html?text="
                                        << "text" << "点一首ABC";
        QTest::newRow("spoken request, reserved characters") << "192.168.50.7" << true << strOdd
                                                             << strMedia + "speech_recognize.html?text="
                                                             << "text" << "点一首" + strOdd;
        // The list of ids is passed on untouched, here with its leading comma.
        QTest::newRow("WeChat details") << "" << false << ",4294967301,99" << strWechat + "code2info.html?id="
                                        << "id" << ",4294967301,99";
        QTest::newRow("media server details") << "192.168.50.7" << false << "7,3,9" << strMedia + "code2info.html?id="
                                              << "id" << "7,3,9";
        QTest::newRow("WeChat search, no text") << "" << true << QString() << strWechat + "query.html?page=1&pageItems=20&fuzzy="
                                               << "fuzzy" << "";
        QTest::newRow("details, no ids") << "192.168.50.7" << false << QString() << strMedia + "code2info.html?id="
                                         << "id" << "";
        // No length limit: the whole text is sent.
        const QString strLong = QString(700, QChar(0x6B4C));
        QTest::newRow("long search") << "" << true << strLong << strWechat + "query.html?page=1&pageItems=20&fuzzy="
                                     << "fuzzy" << strLong;
        const QString strManyIds = QStringLiteral("18446744073709551615,").repeated(80) + QStringLiteral("1");
        // 80 times 21 characters and a final "1" make 1681 characters of ids, which must arrive
        // whole.
        QTest::newRow("long details") << "" << false << strManyIds << strWechat + "code2info.html?id="
                                      << "id" << strManyIds;
    }

    void urls()
    {
        QFETCH(QString, mediaServer);
        QFETCH(bool, search);
        QFETCH(QString, text);
        QFETCH(QString, base);
        QFETCH(QString, key);
        QFETCH(QString, sent);
        const QUrl url = search ? SongQuery::searchUrl(mediaServer, text) : SongQuery::detailsUrl(mediaServer, text);
        QVERIFY(url.isValid());
        const QString strEncoded = QString::fromLatin1(url.toEncoded());
        QVERIFY2(strEncoded.startsWith(base), qPrintable(strEncoded));
        // Every character is percent-encoded but the unreserved ones: a server that reads "+"
        // as a space, or splits at "&", "#" or "=", still gets the text.
        const QString strValue = strEncoded.mid(base.size());
        // The value is all that follows the base, so this also fails if another parameter is
        // appended after the text.
        QCOMPARE(strValue, QString::fromLatin1(QUrl::toPercentEncoding(sent)));
        QCOMPARE(QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded), sent);
    }
};

ZENTRO_TEST_MAIN(TestSongQuery)

#include "tst_songquery.moc"
