/*
 * Checks how the server addresses are read from config/cloudServers.conf and how request URLs are
 * built from them, both into fixed buffers and as QUrl. The file is looked up in the working
 * folder, and the process-wide record behind the accessors and builders is filled at its first
 * use, so initTestCase() must change folder and write its file before anything touches that
 * record. The loader tests fill records of their own from temporary folders and then return to the
 * shared one. Log messages are collected throughout, because the redirect notice and the refusal
 * of a short buffer are part of the tested behaviour.
 */
#include "cloudservers.h"
#include "testenvironment.h"

#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <cstring>

namespace {

// Fills the buffers before a builder runs, so that a byte written outside the allowed size shows
// up as a change.
constexpr char kGuard = '#';

// Test files are written with ' for " so that they read as JSON in the source.
QByteArray json(const char* pszText)
{
    // Every apostrophe is replaced, so rows that need escaped quotes inside a string are written
    // out directly instead.
    return QByteArray(pszText).replace('\'', '"');
}

QStringList g_messages;
QtMessageHandler g_previousHandler = nullptr;

// Records the text and passes it on, so messages still reach the test log. The pointer is null
// until qInstallMessageHandler() has returned, hence the check.
void collectMessage(QtMsgType type, const QMessageLogContext& context, const QString& strText)
{
    g_messages.append(strText);
    if (g_previousHandler)
        g_previousHandler(type, context, strText);
}

// The built-in values, as domain and intraIp in turn: cloud at 0 and 1, WeChat at 2 and 3, console
// at 4 and 5, ad at 6 and 7. The rows below change values by these positions.
const QStringList kDefaults{"cloud.zentrovia.example",   "172.16.100.10",
                            "wechat.zentrovia.example",  "172.16.100.11",
                            "console.zentrovia.example", "172.16.100.12",
                            "ad.zentrovia.example",      "172.16.100.12"};

// Flattens a record in the order of kDefaults. Each field is read up to its terminator, so an
// unterminated one would run on and fail the comparison.
QStringList fields(const CloudServers& s)
{
    QStringList list;
    for (const ServerEndpoint* p : {&s.cloudServer, &s.wechatServer, &s.consoleServer, &s.adServer})
        list << QString::fromUtf8(p->domain) << QString::fromUtf8(p->intraIp);
    return list;
}

// Works on a copy of the list, so kDefaults stays intact; {{4, "k.test"}} replaces the console
// domain alone. The positions must lie within the list.
QStringList withFields(QStringList list, const QList<QPair<int, QString>>& changes)
{
    for (const auto& change : changes)
        list[change.first] = change.second;
    return list;
}

// Replaces any earlier file. A failed check leaves only this helper, so the calling test then goes
// on with whatever is on disk.
void writeEndpointFile(const QString& strFolder, const QByteArray& content)
{
    QVERIFY(QDir(strFolder).mkpath(QStringLiteral("config")));
    QFile file(strFolder + QStringLiteral("/config/cloudServers.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
}

enum Builder { CloudServer, Kiosk, Wechat, CloudOnProxy };

// formatCloudUrlOnHost() takes a va_list, so this wrapper collects the variable arguments for it
// and closes the list before returning.
bool buildOnHost(char* buf, int size, const char* pszHost, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool bOk = formatCloudUrlOnHost(buf, size, pszHost, format, args);
    va_end(args);
    return bOk;
}

// Sends the same format and arguments through the builder of the given number, so one table of
// sizes serves all four. The default branch is the cloud path on a fixed LAN host.
bool build(int nBuilder, char* buf, int size, const char* pszPath, int nClubId)
{
    switch (nBuilder) {
    case CloudServer:
        return formatCloudServerUrl(buf, size, "%s&clubid=%d", pszPath, nClubId);
    case Kiosk:
        return formatKioskUrl(buf, size, "%s&clubid=%d", pszPath, nClubId);
    case Wechat:
        return formatWechatUrl(buf, size, "%s&clubid=%d", pszPath, nClubId);
    default:
        return buildOnHost(buf, size, "192.168.1.20", "%s&clubid=%d", pszPath, nClubId);
    }
}

} // namespace

class TestCloudServers : public QObject
{
    Q_OBJECT

    QTemporaryDir m_processDir; // the working folder while the process-wide record loads
    // Restored at the end, before the temporary folder that served as working folder is removed.
    QString m_strOldCwd;

private slots:
    void initTestCase()
    {
        // The handler must be in place before the first load, and the folder and its file before
        // the first accessor; otherwise the built-in values would stay in the record for the whole
        // run.
        g_previousHandler = qInstallMessageHandler(collectMessage);
        m_strOldCwd = QDir::currentPath();
        writeEndpointFile(m_processDir.path(),
                          json("{'cloudServer': {'domain': 'cloud.venue.test', 'intraIp': '10.1.2.3'},\n"
                               " 'wechatServer': {'domain': 'wx.venue.test'}}"));
        QVERIFY(QDir::setCurrent(m_processDir.path()));
        QVERIFY(g_messages.isEmpty());
        // This first access loads the record. The empty message list before it and the single
        // notice after it show that nothing had loaded it earlier.
        QCOMPARE(QByteArray(cloudServerDomain()), QByteArray("cloud.venue.test"));
        QCOMPARE(g_messages, QStringList{"Cloud Server Redirected."});
    }

    void cleanupTestCase()
    {
        QDir::setCurrent(m_strOldCwd);
        qInstallMessageHandler(g_previousHandler);
    }

    void init()
    {
        // Runs before each data row as well, so the messages of one row cannot satisfy or spoil
        // the next.
        g_messages.clear();
    }

    void loadCloudServers_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        // The eight values in the order of kDefaults. The notice is expected when the resulting
        // cloud domain differs from the built-in one; changes to other fields do not cause it.
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("redirected");

        QTest::newRow("no file") << QByteArray() << kDefaults << false;
        QTest::newRow("empty file") << QByteArray("") << kDefaults << false;
        QTest::newRow("only the cloud entry")
            << (json("{'cloudServer':{'domain':'cloud.venue.test','intraIp':'10.0.0.9'}}"))
            << withFields(kDefaults, {{0, "cloud.venue.test"}, {1, "10.0.0.9"}}) << true;
        QTest::newRow("all four, pretty printed")
            << QByteArray("{\r\n  \"cloudServer\" : {\r\n    \"domain\" : \"c.test\",\r\n"
                          "    \"intraIp\" : \"10.0.0.1\"\r\n  },\r\n"
                          "  \"wechatServer\":{\"intraIp\":\"10.0.0.2\",\"domain\":\"w.test\"},\n"
                          "  \"consoleServer\":{\"domain\":\"k.test\",\"intraIp\":\"10.0.0.3\"},\n"
                          "  \"adServer\":{\"domain\":\"a.test\",\"intraIp\":\"10.0.0.4\"}\n}\n")
            << QStringList{"c.test", "10.0.0.1", "w.test", "10.0.0.2",
                           "k.test", "10.0.0.3", "a.test", "10.0.0.4"}
            << true;
        // The login, password included, must not go to the WeChat host.
        QTest::newRow("cloud entry without domain, WeChat entry follows")
            << (json("{'cloudServer':{'intraIp':'10.0.0.9'},'wechatServer':{'domain':'wx.test'}}"))
            << withFields(kDefaults, {{1, "10.0.0.9"}, {2, "wx.test"}}) << false;
        QTest::newRow("entry without intraIp, next entry has one")
            << (json("{'consoleServer':{'domain':'k.test'},'adServer':{'intraIp':'10.9.9.9'}}"))
            << withFields(kDefaults, {{4, "k.test"}, {7, "10.9.9.9"}}) << false;
        // An entry without members ends at its own brace and must not pick up the values of the
        // next entry.
        QTest::newRow("empty entry")
            << (json("{'cloudServer':{},'wechatServer':{'domain':'wx.test','intraIp':'10.0.0.2'}}"))
            << withFields(kDefaults, {{2, "wx.test"}, {3, "10.0.0.2"}}) << false;
        QTest::newRow("domain cut to 63, intraIp to 15")
            << QByteArray("{\"cloudServer\":{\"domain\":\"") + QByteArray(80, 'd')
                   + "\",\"intraIp\":\"123.123.123.123.4567\"}}"
            << withFields(kDefaults, {{0, QString(63, 'd')}, {1, "123.123.123.123"}}) << true;
        // A domain that is present but empty replaces the built-in one, unlike a missing domain,
        // and counts as a redirect.
        QTest::newRow("empty domain")
            << (json("{'cloudServer':{'domain':''}}"))
            << withFields(kDefaults, {{0, ""}}) << true;
        // The notice depends on the value, not on the entry being there: the same domain with a
        // new intraIp stays silent.
        QTest::newRow("the built-in domain again")
            << (json("{'cloudServer':{'domain':'cloud.zentrovia.example','intraIp':'10.0.0.9'}}"))
            << withFields(kDefaults, {{1, "10.0.0.9"}}) << false;
        // The text before the spaces is 35 bytes long, so the WeChat entry begins at offset 535,
        // past the 511 bytes that are read, and keeps its defaults.
        QTest::newRow("entry that begins after byte 511")
            << (json("{'cloudServer':{'domain':'c.test'},")) + QByteArray(500, ' ')
                   + json("'wechatServer':{'domain':'wx.test'}}")
            << withFields(kDefaults, {{0, "c.test"}}) << true;
        // The opening brace is at offset 500 and the name starts at 502, so the last byte read, at
        // 510, leaves only "cloudServ", which matches no entry.
        QTest::newRow("entry name cut by the 511-byte limit")
            << QByteArray(500, ' ') + json("{'cloudServer':{'domain':'abcdefghijklmnop'}}")
            << kDefaults << false;
        // With 480 spaces the value starts at offset 506, so offsets 506 to 510 hold "abcde". A
        // value cut by the limit is kept as far as it was read, and still triggers the notice.
        QTest::newRow("value running over byte 511")
            << QByteArray(480, ' ') + json("{'cloudServer':{'domain':'abcdefghijklmnop'}}")
            << withFields(kDefaults, {{0, "abcde"}}) << true;
        QTest::newRow("entry name as a value is no entry")
            << (json("{'adServer':{'domain':'cloudServer'},'cloudServer':{'domain':'c.test'}}"))
            << withFields(kDefaults, {{0, "c.test"}, {6, "cloudServer"}}) << true;
        // Only the entry's own members count: a nested object's, or text inside a string, never.
        QTest::newRow("braces inside strings and nested objects")
            << QByteArray("{\"cloudServer\":{\"note\":\"}{\",\"extra\":{\"domain\":\"inner.test\"},"
                          "\"intraIp\":\"10.0.0.7\"},\"wechatServer\":{\"domain\":\"wx.test\"}}")
            << withFields(kDefaults, {{1, "10.0.0.7"}, {2, "wx.test"}}) << false;
        QTest::newRow("nested domain before the entry's own")
            << QByteArray("{\"cloudServer\":{\"extra\":{\"domain\":\"inner.test\",\"list\":[{\"intraIp\":\"1.1.1.1\"}]},"
                          "\"domain\":\"own.test\",\"intraIp\":\"10.0.0.7\"}}")
            << withFields(kDefaults, {{0, "own.test"}, {1, "10.0.0.7"}}) << true;
        // The escaped quotes do not end the note, so the text that looks like a domain member
        // inside it is skipped.
        QTest::newRow("key quoted inside a string value")
            << QByteArray("{\"cloudServer\":{\"note\":\"\\\"domain\\\":\\\"evil.test\",\"domain\":\"own.test\"}}")
            << withFields(kDefaults, {{0, "own.test"}}) << true;
        // A value that is not a string leaves the default in place, and reading goes on with the
        // next member.
        QTest::newRow("number instead of text")
            << (json("{'cloudServer':{'domain':5,'intraIp':'10.0.0.8'},'wechatServer':{'domain':'wx.test'}}"))
            << withFields(kDefaults, {{1, "10.0.0.8"}, {2, "wx.test"}}) << false;
        // Here the text ends inside a value: what has been read of it is kept, and so is the
        // complete domain before it.
        QTest::newRow("unterminated entry")
            << (json("{'cloudServer':{'domain':'c.test','intraIp':'10.0.0."))
            << withFields(kDefaults, {{0, "c.test"}, {1, "10.0.0."}}) << true;
        // The second object lies behind the NUL byte and is not seen, so the WeChat domain stays
        // at its default.
        QTest::newRow("NUL ends the text")
            << (json("{'cloudServer':{'intraIp':'10.0.0.6'}}")) + QByteArray(1, '\0')
                   + json("{'wechatServer':{'domain':'wx.test'}}")
            << withFields(kDefaults, {{1, "10.0.0.6"}}) << false;
        QTest::newRow("not JSON at all") << QByteArray("cloudServer = other.test\n") << kDefaults << false;
    }

    void loadCloudServers()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        QFETCH(bool, redirected);
        QTemporaryDir dir;
        // A null content means no file at all, while an empty one writes a file of zero bytes;
        // isEmpty() would merge the two rows.
        if (!content.isNull())
            writeEndpointFile(dir.path(), content);
        QVERIFY(QDir::setCurrent(dir.path()));
        CloudServers servers;
        // Fills the record with a visible letter, so a field that the loader leaves unset or
        // unterminated cannot pass for a default.
        std::memset(&servers, 'x', sizeof servers);
        ::loadCloudServers(servers);
        // Goes back before the comparisons: a failing one leaves the function at once, and the
        // temporary folder is removed with it.
        QVERIFY(QDir::setCurrent(m_processDir.path()));

        QCOMPARE(fields(servers), expected);
        QCOMPARE(g_messages, redirected ? QStringList{"Cloud Server Redirected."} : QStringList());
    }

    void unreadableFileKeepsDefaults()
    {
        // A folder in the file's place exists but cannot be read as a file, even by root.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("config/cloudServers.conf")));
        QVERIFY(QDir::setCurrent(dir.path()));
        CloudServers servers;
        ::loadCloudServers(servers);
        QVERIFY(QDir::setCurrent(m_processDir.path()));
        QCOMPARE(fields(servers), kDefaults);
        // A file that cannot be read is passed over in silence.
        QVERIFY(g_messages.isEmpty());
    }

    void processRecordIsLoadedOnce()
    {
        // The file changes after the load, yet the values stay and no second notice appears. The
        // WeChat entry named only a domain, so its intraIp is still the built-in one.
        writeEndpointFile(m_processDir.path(), json("{'cloudServer':{'domain':'changed.test'}}"));
        const CloudServers& servers = cloudServers();
        QCOMPARE(&servers, &cloudServers());
        QCOMPARE(fields(servers),
                 withFields(kDefaults, {{0, "cloud.venue.test"}, {1, "10.1.2.3"}, {2, "wx.venue.test"}}));
        QCOMPARE(QByteArray(cloudServerDomain()), QByteArray("cloud.venue.test"));
        QCOMPARE(QByteArray(cloudServerIntraIp()), QByteArray("10.1.2.3"));
        QCOMPARE(QByteArray(wechatServerDomain()), QByteArray("wx.venue.test"));
        QCOMPARE(QByteArray(wechatServerIntraIp()), QByteArray("172.16.100.11"));
        QCOMPARE(QByteArray(consoleServerDomain()), QByteArray("console.zentrovia.example"));
        QCOMPARE(QByteArray(consoleServerIntraIp()), QByteArray("172.16.100.12"));
        QCOMPARE(QByteArray(adServerDomain()), QByteArray("ad.zentrovia.example"));
        QCOMPARE(QByteArray(adServerIntraIp()), QByteArray("172.16.100.12"));
        QVERIFY(g_messages.isEmpty());
    }

    // Each URL is tried at its exact size and at the sizes where truncation could begin. Lengths
    // are taken from the expected text, so they follow any change to the URLs.
    void builders_data()
    {
        QTest::addColumn<int>("builder");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("expected"); // null: the buffer is not touched

        const QByteArray cloud = "https://cloud.venue.test:11443/zqcloud/deviceconfig.html?method=init&clubid=-42";
        const QByteArray kiosk = "https://cloud.venue.test:11443/kiosk/deviceconfig.html?method=init&clubid=-42";
        const QByteArray wechat = "https://wx.venue.test/wechat/deviceconfig.html?method=init&clubid=-42";
        const QByteArray proxy = "https://192.168.1.20:11443/zqcloud/deviceconfig.html?method=init&clubid=-42";
        QTest::newRow("cloud server") << int(CloudServer) << 256 << cloud;
        QTest::newRow("kiosk") << int(Kiosk) << 256 << kiosk;
        QTest::newRow("wechat, default port") << int(Wechat) << 256 << wechat;
        QTest::newRow("cloud base on the LAN proxy") << int(CloudOnProxy) << 256 << proxy;

        // A URL that does not fit whole is refused, never cut: a cut one would go elsewhere
        // or lose its last values.
        for (const auto& b : {qMakePair(int(CloudServer), cloud), qMakePair(int(Kiosk), kiosk),
                              qMakePair(int(Wechat), wechat), qMakePair(int(CloudOnProxy), proxy)}) {
            const int n = b.second.size();
            // The length of the fixed part before the page name. For the cloud URL it is 39 of 79
            // characters: size 80 succeeds, while 79 and 40 must give an empty text, the latter
            // although the base alone would fit.
            const int nBase = b.second.indexOf("deviceconfig");
            const QByteArray name = QByteArray::number(b.first);
            QTest::newRow(name + ": exact fit") << b.first << n + 1 << b.second;
            QTest::newRow(name + ": one short") << b.first << n << QByteArray("");
            QTest::newRow(name + ": base only") << b.first << nBase + 1 << QByteArray("");
            QTest::newRow(name + ": base cut") << b.first << 10 << QByteArray("");
            QTest::newRow(name + ": terminator only") << b.first << 1 << QByteArray("");
            // With size 0 there is no room even for a terminator, so nothing may be written; a
            // null expected value stands for that.
            QTest::newRow(name + ": no buffer") << b.first << 0 << QByteArray();
        }
    }

    void builders()
    {
        QFETCH(int, builder);
        QFETCH(int, size);
        QFETCH(QByteArray, expected);
        // The 16 extra bytes lie behind the size that the builder is told, and must still hold the
        // guard afterwards.
        QByteArray buffer(size + 16, kGuard);
        const bool bBuilt = build(builder, buffer.data(), size, "deviceconfig.html?method=init", -42);
        QCOMPARE(bBuilt, !expected.isEmpty());
        // Has to come before the text comparison, because an untouched buffer holds no terminator
        // from the builder.
        if (expected.isNull()) {
            QCOMPARE(buffer, QByteArray(size + 16, kGuard));
            return;
        }
        QCOMPARE(QByteArray(buffer.constData()), expected);
        QCOMPARE(buffer.mid(size), QByteArray(16, kGuard));
        // A refusal must also be logged with the buffer size.
        if (!bBuilt && size > 0)
            QVERIFY2(g_messages.join('\n').contains(QStringLiteral("does not fit its buffer of %1").arg(size)),
                     qPrintable(g_messages.join('\n')));
    }

    void urlBuilders_data()
    {
        QTest::addColumn<int>("builder");
        QTest::addColumn<QString>("base");
        QTest::newRow("cloud server") << int(CloudServer) << "https://cloud.venue.test:11443/zqcloud/";
        QTest::newRow("kiosk") << int(Kiosk) << "https://cloud.venue.test:11443/kiosk/";
        QTest::newRow("wechat") << int(Wechat) << "https://wx.venue.test/wechat/";
        QTest::newRow("cloud base on the LAN proxy") << int(CloudOnProxy) << "https://192.168.1.20:11443/zqcloud/";
    }

    // Every value arrives as given, whatever it holds and however long the URL grows.
    void urlBuilders()
    {
        QFETCH(int, builder);
        QFETCH(QString, base);
        // Each of the 18 characters takes three bytes in UTF-8 and so nine when escaped, 162 in
        // all. That brings the cloud server URL to 306 characters, beyond a 255-character limit.
        // The "&x=1" would become an item of its own if it were not escaped.
        const QString strUser = QString(18, QChar(0x738B)) + QStringLiteral("&x=1");
        // Holds the characters that have a meaning in a URL: left as they are, & would end the
        // value, # would start the fragment, and + is read as a space by form decoders.
        const QString strPassword = QStringLiteral("a+b c%d&e=f#g?h/i");
        const UrlQueryItems items = {{"method", "login"}, {"user", strUser},
                                     {"password", strPassword}, {"account", "600000010"}};
        QUrl url;
        switch (builder) {
        case CloudServer:
            url = cloudServerUrl(QStringLiteral("deviceconfig.html"), items);
            break;
        case Kiosk:
            url = kioskUrl(QStringLiteral("deviceconfig.html"), items);
            break;
        case Wechat:
            url = wechatUrl(QStringLiteral("deviceconfig.html"), items);
            break;
        default:
            url = cloudUrlOnHost("192.168.1.20", QStringLiteral("deviceconfig.html"), items);
            break;
        }
        QVERIFY(url.isValid());
        const QString strText = url.toString(QUrl::FullyEncoded);
        QVERIFY2(strText.size() > 255, qPrintable(strText));
        QVERIFY2(strText.startsWith(base + QStringLiteral("deviceconfig.html?method=login&user=%E7%8E%8B")),
                 qPrintable(strText));
        QVERIFY2(strText.endsWith(QStringLiteral("&password=a%2Bb%20c%25d%26e%3Df%23g%3Fh%2Fi&account=600000010")),
                 qPrintable(strText));
        // Parses the text as a receiver would, from its encoded form, so the check does not rely
        // on what the QUrl object holds.
        const QUrlQuery query(QUrl::fromEncoded(strText.toLatin1()));
        QCOMPARE(query.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded), strUser);
        QCOMPARE(query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded), strPassword);
        QCOMPARE(query.queryItemValue(QStringLiteral("account")), QStringLiteral("600000010"));
        // Four items went in; a fifth would mean that a value had been split at its &.
        QCOMPARE(query.queryItems().size(), 4);
    }

    // An empty value still reads "key=", whichever kind of empty text it is.
    void emptyValues()
    {
        // Null and empty texts are mixed on purpose, and the keys must also keep their order.
        const QUrl url = cloudServerUrl(QStringLiteral("deviceconfig.html"),
                                        {{"method", "login"}, {"user", QString()},
                                         {"password", QStringLiteral("")}, {"account", QString()}});
        QCOMPARE(url.query(QUrl::FullyEncoded), QStringLiteral("method=login&user=&password=&account="));
    }

    void longestBaseIs86Characters()
    {
        const QByteArray host(63, 'h');
        char szUrl[160];
        buildOnHost(szUrl, sizeof szUrl, host.constData(), "%s", "");
        QCOMPARE(int(std::strlen(szUrl)), 86);
        QCOMPARE(QByteArray(szUrl), "https://" + host + ":11443/zqcloud/");
    }

    void percentInTheHostIsNoFormat()
    {
        char szUrl[160];
        // The host must be copied as plain text. If it became part of the format, its %s would
        // consume the 7 meant for the path and %n would write to memory.
        buildOnHost(szUrl, sizeof szUrl, "%s%n.test", "x%d", 7);
        QCOMPARE(QByteArray(szUrl), QByteArray("https://%s%n.test:11443/zqcloud/x7"));
    }
};

ZENTRO_TEST_MAIN(TestCloudServers)
#include "tst_cloudservers.moc"
