/*
 * Checks how a CModuleManager starts up, logs in, takes in cloud replies and scales sizes, against
 * scripted servers and LAN peers instead of real ones. Tests of the start-up script the peers and
 * the cloud, fill the in-memory settings, and then build their own manager with construct(), whose
 * constructor blocks until discovery, login and venue data are settled. Later tests drive the
 * application's own manager, so what one leaves in it is seen by the next, and the declaration
 * order matters. The settings object and the two HTTP servers are shared by the whole run, and
 * init() resets them before each test row.
 */
#include "appsettings.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "csettingsfile.h"
#include "qhttpclient.h"
#include "testca.h"
#include "testenvironment.h"
#include "testhttpserver.h"
#include "testlanpeer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>
#include <qpa/qplatformscreen.h>
#include <qpa/qwindowsysteminterface.h>

#include <atomic>
#include <memory>
#include <time.h>

// Runs inside netns-run with an adapter 192.168.50.10/24 that also carries the addresses the
// LAN peers answer from; the cloud listens on localhost:11443, a LAN cloud proxy on
// 192.168.50.20:11443.
namespace {

// How far past its bound a start-up wait may end: the little work around it, never a
// coarse timer's slack (5 % of the wait).
constexpr qint64 kWaitSlackMs = 60;

// The base venue reply. It has no clubInfoId and no userRealName, so it counts as plain venue data
// and not as the answer to a successful login; tests that need a login reply add those keys with
// venueWith().
const char kVenue[] = R"({"query":"deviceTemplates","clubName":"演示店",
  "lightList":[{"name":"前厅"},{"name":"走廊"}],
  "setTopBox":[{"id":101,"name":"包厢标准","comment":"c|1.0|64G","readonly":0,"type":"MA-A1-Q9"}],
  "controller":[{"id":201,"name":"中控A"},{"id":202,"name":"中控B","readonly":1}]})";

// Returns the base venue with the given keys added. A key that is already there is replaced and
// not merged: passing a lightList drops both lights of the base.
QByteArray venueWith(const QJsonObject& extra)
{
    QJsonObject venue = QJsonDocument::fromJson(kVenue).object();
    for (auto it = extra.begin(); it != extra.end(); ++it)
        venue.insert(it.key(), it.value());
    return QJsonDocument(venue).toJson(QJsonDocument::Compact);
}

// Filled by captureLog() while that handler is installed. Tests clear it first, so that they count
// only their own messages.
QStringList g_log;

// Keeps the bare text and passes nothing on to the previous handler, so messages do not reach the
// test output while it is installed.
void captureLog(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    g_log << msg;
}

// Tells the requests apart: login and venue data share one path and differ in this query item. It
// is empty when the item is absent.
QString method(const HttpRequest& r)
{
    return r.query().queryItemValue(QStringLiteral("method"));
}

// A monitor of the given size in pixels and millimetres; Qt deletes it when it is removed.
class TestScreen : public QPlatformScreen
{
public:
    TestScreen(const QSize& pixels, const QSizeF& millimetres)
        : m_pixels(pixels)
        , m_millimetres(millimetres)
    {
    }

    QRect geometry() const override { return QRect(QPoint(0, 0), m_pixels); }
    int depth() const override { return 32; }
    QImage::Format format() const override { return QImage::Format_RGB32; }
    QSizeF physicalSize() const override { return m_millimetres; }

private:
    // Size and physical size are independent, so a test can keep the pixels and vary only the
    // millimetres that decide the size class.
    QSize m_pixels;
    QSizeF m_millimetres;
};

// Sleeps until the monotonic clock, on which Qt's timers run, stands nMs into a second. A
// coarse timer moves its wake-up to the full second when that lies within 5 % of its
// interval, so a deadline shortly before a full second shows whether a wait overruns.
void startAtSecondFraction(int nMs)
{
    // Loops because a sleep may end late or a little early; only a wake-up inside the wanted
    // millisecond returns. nMs must lie in 0 to 999, or the comparison never holds.
    for (;;) {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        const int nNowMs = int(ts.tv_nsec / 1000000);
        if (nNowMs == nMs)
            return;
        // Sleeps to the start of the wanted millisecond, wrapping into the next second if it has
        // passed. At .850300 with nMs 800 this is 950 * 1000 - 300 = 949700 microseconds, which
        // ends at .800000. The difference is at least 1 ms here, since equality has returned, so
        // the unsigned value cannot wrap below zero.
        QThread::usleep(uint(((nMs - nNowMs + 1000) % 1000) * 1000 - ts.tv_nsec / 1000 % 1000));
    }
}

// Processor time of the calling thread only. Time spent asleep does not count, which tells a quiet
// wait from a busy loop of the same length.
qint64 threadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The cloud accepts the connection and the request but never answers.
const HttpResponse& neverAnswers()
{
    // Built once and then copied into each reply. The 60 s delay is far beyond the 6 s and 3 s
    // bounds that the tests expect, so the client's own limit ends the wait.
    static const HttpResponse s_response = [] {
        HttpResponse r = HttpResponse::json("{}");
        r.delayMs = 60000;
        return r;
    }();
    return s_response;
}

} // namespace

// The test slots run in the order they are declared. That order carries meaning:
// venueDataNeedsAVenue() needs a manager without a venue, and uiSizeWithoutAScreen() removes the
// screens the others rely on.
class TestModuleManager : public QObject
{
    Q_OBJECT

    CMainApp* app() const { return static_cast<CMainApp*>(QCoreApplication::instance()); }
    // Tests write these fields directly to set up a state, and read them back to see what the
    // manager stored.
    AppSettings* settings() const { return app()->settings(); }

    // Builds a manager as the application does and measures its constructor.
    std::unique_ptr<CModuleManager> construct(qint64* pElapsedMs = nullptr)
    {
        // The constructor does its waiting before it returns, so the elapsed time covers
        // discovery, login and the wait for venue data. It is read before the manager is handed
        // out, so destruction is never included.
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<CModuleManager> p(new CModuleManager(nullptr));
        if (pElapsedMs)
            *pElapsedMs = timer.elapsed();
        return p;
    }

    // The cloud answers a login with loginReply and the venue data request with the venue.
    void scriptCloud(const QByteArray& loginReply)
    {
        // The reply is captured by value because the handler outlives this call. Any other method
        // gets a 404, so an unexpected request cannot pass for a venue.
        m_cloud->setHandler([loginReply](const HttpRequest& r) {
            if (method(r) == QLatin1String("login"))
                return HttpResponse::json(loginReply);
            if (method(r) == QLatin1String("init"))
                return HttpResponse::json(kVenue);
            return HttpResponse::text(404, "unknown");
        });
    }

    void storeUser(const QString& strUser, const QString& strPassword, int nAccount, bool bRecord)
    {
        // Changes the settings in memory only; nothing is written to the file here. An account of
        // 0 stands for none, and bRecord is the remember flag.
        settings()->userName = strUser;
        settings()->password = strPassword;
        settings()->cloudAccount = nAccount;
        settings()->record = bRecord;
    }

    // The proxy is reached by its address, so the certificate has to name that address for TLS to
    // accept it. Declared before the servers, which get a pointer to it: members are destroyed in
    // reverse order, so the authority outlives both.
    TestCa m_ca{{QStringLiteral("IP:192.168.50.20")}};
    std::unique_ptr<TestHttpServer> m_cloud;
    std::unique_ptr<TestHttpServer> m_proxy;

private slots:
    void initTestCase()
    {
        // A failure in initTestCase() makes Qt Test skip all the test functions, so without the
        // private network no test sends its queries into a real one.
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY2(m_ca.isValid(), qPrintable(m_ca.errorString()));
        // Trust is set up before any client connects, as the servers present certificates of this
        // authority.
        m_ca.trustInProcess();
        m_cloud.reset(new TestHttpServer(&m_ca));
        QVERIFY(m_cloud->listen(11443));
        m_proxy.reset(new TestHttpServer(&m_ca));
        QVERIFY(m_proxy->listen(11443, QStringLiteral("192.168.50.20")));
    }

    void init()
    {
        // Qt Test calls this before every data row as well as every test function, so request
        // counts start at zero for each row.
        m_cloud->clearLog();
        m_proxy->clearLog();
        scriptCloud(kVenue);
        m_proxy->setHandler([](const HttpRequest&) { return HttpResponse::json(kVenue); });
        // Without a stored user a start-up sends no login. Tests that want one store it themselves
        // after this.
        storeUser(QString(), QString(), 0, false);
        settings()->language.clear();
    }

    void cleanupTestCase()
    {
        QHttpClient::clearNetworkManagers();
    }

    void screenClass_data()
    {
        // The class follows from the area in square millimetres: below 22000 it is 0, from 22000
        // to 66735 it is 1, from 66736 it is 2. The first row gives 340 * 190 = 64600 and so 1,
        // the second 400 * 170 = 68000 and so 2.
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("screenClass");
        QTest::newRow("340x190") << 340.0 << 190.0 << 1;
        QTest::newRow("400x170") << 400.0 << 170.0 << 2;
        QTest::newRow("150x95") << 150.0 << 95.0 << 0;
        // The area is 21999.9. Rounding would make it 22000 and class 1; the expected 0 pins that
        // the fraction is dropped before the comparison.
        QTest::newRow("21999.9 cut to 21999") << 219.999 << 100.0 << 0;
        QTest::newRow("22000") << 220.0 << 100.0 << 1;
        // This row and the next lie on either side of the upper limit, one square millimetre
        // apart.
        QTest::newRow("66735") << 667.35 << 100.0 << 1;
        QTest::newRow("66736") << 667.36 << 100.0 << 2;
    }

    void screenClass()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, screenClass);
        QCOMPARE(CModuleManager::screenClassOf(width, height), screenClass);
    }

    void uiSize_data()
    {
        QTest::addColumn<int>("screenClass");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("scaled");
        // The reference case: a large screen of 1920 x 1080 leaves a size as it is. The next two
        // rows change only the class, which gives the enlargement for smaller screens, 100 to 177
        // and 100 to 207.
        QTest::newRow("large") << 2 << 1920 << 1080 << 100 << 100;
        QTest::newRow("medium") << 1 << 1920 << 1080 << 100 << 177;
        QTest::newRow("small") << 0 << 1920 << 1080 << 100 << 207;
        // Turning the screen must not shrink anything: with width and height swapped the size is
        // still unchanged.
        QTest::newRow("large portrait") << 2 << 1080 << 1920 << 90 << 90;
        // Resolution and class act together. 72 * 1366 / 1920 is about 51.2, and the small
        // screen's 2.07 brings that to about 106.
        QTest::newRow("small 1366") << 0 << 1366 << 768 << 72 << 106;
    }

    void uiSize()
    {
        QFETCH(int, screenClass);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, size);
        QFETCH(int, scaled);
        QCOMPARE(CModuleManager::scaleUiSize(size, screenClass, width, height), scaled);
    }

    void nothingAnswersAndNoStoredUser()
    {
        // No replies are added, so these peers only record what they receive. They listen on the
        // two ports to which the manager sends its queries.
        TestLanPeer media(19231), proxy(19261);
        QVERIFY(media.start());
        QVERIFY(proxy.start());
        // The query id is the time in seconds. The clock may tick during construction, so the id
        // is checked against the range from nBefore to nAfter and not against one value.
        const uint nBefore = uint(QDateTime::currentSecsSinceEpoch());
        qint64 nElapsed = 0;
        auto pManager = construct(&nElapsed);
        const uint nAfter = uint(QDateTime::currentSecsSinceEpoch());

        // At least 800 ms shows that the whole discovery window was waited out; the upper bound
        // leaves a second for a slow machine.
        QVERIFY2(nElapsed >= 800 && nElapsed < 1800, qPrintable(QString::number(nElapsed)));
        // With no media server and no login reply the id stays at -1. A login that was answered
        // but failed gives 0 instead, see startupLoginFails().
        QCOMPARE(pManager->clubId(), -1);
        QCOMPARE(QByteArray(pManager->cloudProxy()), QByteArray());
        QCOMPARE(pManager->mediaServerIp(), QString());
        QVERIFY(pManager->loginAgain());
        QCOMPARE(m_cloud->requestCount(), 0);

        // Both queries go to the group and to the subnet's broadcast address, with one id.
        const QRegularExpression mediaQuery(
            QStringLiteral("^\\{\"query\":\"mediaServer\",\"id\":(\\d+),\"port\":19232,\"type\":\"Zentro\"\\}$"));
        const QRegularExpression proxyQuery(QStringLiteral("^\\{\"query\":\"cloudProxy\",\"id\":(\\d+)\\}$"));
        // Retried because the peers may still be taking in datagrams when the constructor returns.
        QTRY_COMPARE(media.queries().size(), 2);
        QTRY_COMPARE(proxy.queries().size(), 2);
        QStringList targets;
        QSet<QString> ids;
        for (const auto& q : media.queries() + proxy.queries()) {
            const auto m = mediaQuery.match(QString::fromLatin1(q.payload));
            const auto p = proxyQuery.match(QString::fromLatin1(q.payload));
            // The payload itself is the failure message, so a changed query format is visible at
            // once.
            QVERIFY2(m.hasMatch() || p.hasMatch(), q.payload.constData());
            const QString strId = m.hasMatch() ? m.captured(1) : p.captured(1);
            QVERIFY(strId.toUInt() >= nBefore && strId.toUInt() <= nAfter);
            ids << strId;
            targets << q.strToIp;
            // The queries leave from the port on which the manager listens for replies, so a peer
            // can simply answer the sender.
            QCOMPARE(q.nFromPort, quint16(19232));
        }
        // Four datagrams, one id: the set collapses equal ids, so a second id would make its size
        // 2.
        QCOMPARE(ids.size(), 1);
        targets.sort();
        // The order of arrival is not fixed, so the list is sorted first. Each target appears
        // twice, once for each kind of query.
        QCOMPARE(targets, QStringList({"192.168.50.255", "192.168.50.255", "224.0.0.8", "224.0.0.8"}));
        for (const auto& q : media.queries())
            QVERIFY(mediaQuery.match(QString::fromLatin1(q.payload)).hasMatch());
    }

    void mediaServerOnThisPc_data()
    {
        // Both the loopback address and the adapter's own address have to count as this PC; in
        // either case the first answer ends the discovery.
        QTest::addColumn<QString>("from");
        QTest::newRow("loopback") << QStringLiteral("127.0.0.1");
        QTest::newRow("own address") << QStringLiteral("192.168.50.10");
    }

    void mediaServerOnThisPc()
    {
        QFETCH(QString, from);
        TestLanPeer media(19231), proxy(19261);
        media.addReply(from, R"({"query":"mediaServer","clubInfoId":12})");
        // Sent 150 ms late, well inside the 800 ms window. It would be picked up if the manager
        // went on listening after the answer from this PC.
        proxy.addReply(QStringLiteral("192.168.50.20"), R"({"query":"cloudProxy","ip":"192.168.50.20"})", 150);
        QVERIFY(media.start());
        QVERIFY(proxy.start());
        storeUser(QStringLiteral("op"), QStringLiteral("pw"), 0, true);
        // When the venue data request arrives tells when the discovery ended, whatever the
        // answer then takes.
        QElapsedTimer clock;
        // Stays at -1 if no request ever comes, which the check below rejects.
        std::atomic<qint64> nRequestedMs{-1};
        m_cloud->setHandler([&clock, &nRequestedMs](const HttpRequest&) {
            nRequestedMs = clock.elapsed();
            return HttpResponse::json(kVenue);
        });

        clock.start();
        auto pManager = construct();
        QCOMPARE(pManager->clubId(), 12);
        QCOMPARE(pManager->mediaServerIp(), from);
        // The discovery stopped at the first answer: the later proxy was never read.
        QCOMPARE(QByteArray(pManager->cloudProxy()), QByteArray());
        // A request before 800 ms means that the window was cut short by the local answer.
        QVERIFY2(nRequestedMs >= 0 && nRequestedMs < 800, qPrintable(QString::number(nRequestedMs)));

        // No login; the venue data were requested and awaited.
        const QList<HttpRequest> log = m_cloud->requests();
        // Exactly one request although a remembered user is stored: a venue id from the media
        // server makes the login unnecessary.
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].path(), QByteArray("/zqcloud/deviceconfig.html"));
        QCOMPARE(method(log[0]), QStringLiteral("init"));
        QCOMPARE(log[0].query().queryItemValue("clubid"), QStringLiteral("12"));
        // Checked straight after construction with no further wait, so the reply must have been
        // processed inside the constructor.
        QCOMPARE(pManager->strClubName(), QStringLiteral("演示店"));
        QCOMPARE(pManager->lightList(), QStringList({"前厅", "走廊"}));
        QCOMPARE(pManager->moduleById("setTopBox")->m_data.templates.size(), size_t(1));
        QCOMPARE(pManager->moduleById("controller")->m_data.templates.size(), size_t(2));
        // The venue reply has no such key; a module without a list ends up empty and is not an
        // error.
        QVERIFY(pManager->moduleById("effector")->m_data.templates.empty());
        QVERIFY(pManager->loginAgain()); // shown again at every start
    }

    // Of several media servers the smallest venue id wins; an answer without a venue (an id
    // below 1, or none) never takes the place of one, also from this PC.
    void mediaServersOnTheLan_data()
    {
        QTest::addColumn<QString>("firstFrom");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QString>("secondFrom");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("club");
        QTest::addColumn<QString>("server");
        const QString strEleven = QStringLiteral("192.168.50.11");
        const QString strTwelve = QStringLiteral("192.168.50.12");
        const QString strLoopback = QStringLiteral("127.0.0.1");
        // Each row sends two answers in a fixed order and names the winning id and sender. This
        // row and the next swap the order, so that neither first nor last can win by position
        // alone.
        QTest::newRow("7 then 5") << strEleven << QByteArray("7") << strTwelve << QByteArray("5") << 5 << strTwelve;
        QTest::newRow("5 then 7") << strEleven << QByteArray("5") << strTwelve << QByteArray("7") << 5 << strEleven;
        // An empty byte array stands for an answer without a clubInfoId, see the reply lambda in
        // the test.
        QTest::newRow("missing then 9") << strEleven << QByteArray() << strTwelve << QByteArray("9") << 9 << strTwelve;
        QTest::newRow("7 then 0") << strEleven << QByteArray("7") << strTwelve << QByteArray("0") << 7 << strEleven;
        QTest::newRow("0 then 7") << strEleven << QByteArray("0") << strTwelve << QByteArray("7") << 7 << strTwelve;
        // -3 is smaller than 7, so a plain minimum would pick it. Ids below 1 must be sorted out
        // before the comparison.
        QTest::newRow("7 then -3") << strEleven << QByteArray("7") << strTwelve << QByteArray("-3") << 7 << strEleven;
        QTest::newRow("7 then missing") << strEleven << QByteArray("7") << strTwelve << QByteArray() << 7 << strEleven;
        // An answer from this PC normally ends the discovery. Without a venue it must neither end
        // it nor replace the 7 already found.
        QTest::newRow("7 then 0 from this PC") << strEleven << QByteArray("7") << strLoopback << QByteArray("0") << 7 << strEleven;
    }

    void mediaServersOnTheLan()
    {
        QFETCH(QString, firstFrom);
        QFETCH(QByteArray, first);
        QFETCH(QString, secondFrom);
        QFETCH(QByteArray, second);
        QFETCH(int, club);
        QFETCH(QString, server);
        auto reply = [](const QByteArray& id) {
            return id.isEmpty() ? QByteArray(R"({"query":"mediaServer"})")
                                : R"({"query":"mediaServer","clubInfoId":)" + id + "}";
        };
        TestLanPeer media(19231);
        media.addReply(firstFrom, reply(first));
        // The delay of 50 ms fixes the order of the two answers while staying inside the window.
        media.addReply(secondFrom, reply(second), 50);
        QVERIFY(media.start());

        qint64 nElapsed = 0;
        auto pManager = construct(&nElapsed);
        QCOMPARE(pManager->clubId(), club);
        QCOMPARE(pManager->mediaServerIp(), server);
        // Answers from other machines never shorten the window, because a smaller id may still
        // follow.
        QVERIFY(nElapsed >= 800);
        QVERIFY(m_cloud->waitForRequests(1));
        QCOMPARE(m_cloud->requests()[0].query().queryItemValue("clubid"), QString::number(club));
    }

    void cloudProxies_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("proxy");
        // Of several proxies the one with the smallest last number wins, whichever answers first.
        QTest::newRow(".20 then .7") << QStringList{"192.168.50.20", "192.168.50.7"} << "192.168.50.7";
        QTest::newRow(".7 then .20") << QStringList{"192.168.50.7", "192.168.50.20"} << "192.168.50.7";
        QTest::newRow("same last number") << QStringList{"192.168.50.7", "10.1.1.7"} << "192.168.50.7";
        // Each entry breaks the four-number form in its own way: a host name, a number above 255,
        // five numbers, a leading blank, a path, an empty part, a sign. The value becomes the host
        // of the cloud URL, so nothing but a plain address may pass.
        QTest::newRow("not addresses") << QStringList{"proxy.example", "999.1.1.1", "1.2.3.4.5", " 1.2.3.4",
                                                      "1.2.3.4/x", "1..3.4", "+1.2.3.4"}
                                       << QString();
        // A rejected answer does not block a valid one that follows.
        QTest::newRow("address after junk") << QStringList{"evil.example/x?", "192.168.50.20"} << "192.168.50.20";
    }

    void cloudProxies()
    {
        QFETCH(QStringList, answers);
        QFETCH(QString, proxy);
        TestLanPeer proxies(19261);
        int nDelay = 0;
        for (const QString& ip : answers) {
            // Every answer comes from the same peer address, so the result must be taken from the
            // ip field and not from the sender.
            proxies.addReply(QStringLiteral("192.168.50.11"),
                             QJsonDocument(QJsonObject{{"query", "cloudProxy"}, {"ip", ip}}).toJson(QJsonDocument::Compact),
                             nDelay);
            // The first answer goes out at once and the rest 30 ms later. That orders the rows
            // with two answers; among the rejected ones the order does not matter.
            nDelay = 30;
        }
        QVERIFY(proxies.start());
        // A stored user does not log in when a proxy answered.
        storeUser(QStringLiteral("op"), QStringLiteral("pw"), 0, true);
        auto pManager = construct();
        QCOMPARE(QString::fromLatin1(pManager->cloudProxy()), proxy);
        // Without an accepted proxy the stored user does log in to the cloud, so the count is
        // checked only when a proxy was chosen. The wait gives a late request the time to show up.
        if (!proxy.isEmpty()) {
            QTest::qWait(200);
            QCOMPARE(m_cloud->requestCount(), 0);
        }
    }

    void junkDatagramsAreIgnored()
    {
        TestLanPeer media(19231);
        media.addReply(QStringLiteral("192.168.50.11"), "not json at all");
        // Its id 3 would beat the valid 4 if the query name were not checked.
        media.addReply(QStringLiteral("192.168.50.11"), R"({"query":"somethingElse","clubInfoId":3})");
        media.addReply(QStringLiteral("192.168.50.11"), R"(["mediaServer"])");
        // 600 opening braces are long and deeply nested but never complete, so parsing has to fail
        // without upsetting the discovery.
        media.addReply(QStringLiteral("192.168.50.11"), QByteArray(600, '{'));
        // Comes after the junk: reading must go on past each bad datagram for this one to be
        // found.
        media.addReply(QStringLiteral("192.168.50.12"), R"({"query":"mediaServer","clubInfoId":4})", 30);
        QVERIFY(media.start());
        auto pManager = construct();
        QCOMPARE(pManager->clubId(), 4);
        QCOMPARE(pManager->mediaServerIp(), QStringLiteral("192.168.50.12"));
    }

    void proxyServesTheVenueButNeverTheLogin()
    {
        TestLanPeer media(19231), proxy(19261);
        media.addReply(QStringLiteral("192.168.50.11"), R"({"query":"mediaServer","clubInfoId":8})");
        proxy.addReply(QStringLiteral("192.168.50.20"), R"({"query":"cloudProxy","ip":"192.168.50.20"})");
        QVERIFY(media.start());
        QVERIFY(proxy.start());
        auto pManager = construct();
        QCOMPARE(pManager->clubId(), 8);
        QCOMPARE(QByteArray(pManager->cloudProxy()), QByteArray("192.168.50.20"));
        // The venue data go through the proxy during the start-up, and the cloud itself sees
        // nothing until a login is asked for below.
        QCOMPARE(m_proxy->requestCount(), 1);
        QCOMPARE(method(m_proxy->requests()[0]), QStringLiteral("init"));
        QCOMPARE(m_cloud->requestCount(), 0);

        char szUrl[160];
        // The caller gives only the page and its arguments, in printf style. The manager puts
        // scheme, host, port and directory in front, and the host is the proxy once one is known.
        pManager->formatCloudUrl(szUrl, sizeof szUrl, "deviceconfig.html?method=init&clubid=%d", 8);
        QCOMPARE(QByteArray(szUrl), QByteArray("https://192.168.50.20:11443/zqcloud/deviceconfig.html?method=init&clubid=8"));

        pManager->userLogin(QStringLiteral("op"), QStringLiteral("pw"), QStringLiteral("1"));
        QVERIFY(m_cloud->waitForRequests(1));
        QCOMPARE(method(m_cloud->requests()[0]), QStringLiteral("login"));
        // Still the one request from the start-up: the login with its password went to the cloud
        // directly.
        QCOMPARE(m_proxy->requestCount(), 1);
    }

    void startupLoginRemembered()
    {
        // The name field holds two parts split by a tab, and only the part before the tab becomes
        // the display name. The clubInfoId gives the start-up its venue.
        scriptCloud(venueWith({{"userRealName", "王工\tdevelopment 组"}, {"clubInfoId", 33}}));
        // The ampersand, equals sign and blank in the password would split or change the query if
        // they were sent unencoded.
        storeUser(QStringLiteral("installer"), QStringLiteral("p&w=1 2"), 600000010, true);
        // Cleared so that the checks below can pass only with values from the login reply.
        settings()->userRealName.clear();
        settings()->userGrade = false;

        qint64 nElapsed = 0;
        auto pManager = construct(&nElapsed);
        // Well under the 6 s bound of the login wait, so the reply itself must have ended it.
        QVERIFY2(nElapsed < 4000, qPrintable(QString::number(nElapsed)));
        QCOMPARE(pManager->clubId(), 33);

        // The login reply already filled the lists, so the venue data are not waited for.
        QVERIFY(m_cloud->waitForRequests(2));
        const QList<HttpRequest> log = m_cloud->requests();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].path(), QByteArray("/zqcloud/deviceconfig.html"));
        const QUrlQuery login = log[0].query();
        QCOMPARE(login.queryItemValue("method"), QStringLiteral("login"));
        QCOMPARE(login.queryItemValue("user"), QStringLiteral("installer"));
        // The default decoding may leave some characters percent-encoded, so the comparison asks
        // for the fully decoded text.
        QCOMPARE(login.queryItemValue("password", QUrl::FullyDecoded), QStringLiteral("p&w=1 2"));
        QCOMPARE(login.queryItemValue("account"), QStringLiteral("600000010"));
        QCOMPARE(method(log[1]), QStringLiteral("init"));
        QCOMPARE(log[1].query().queryItemValue("clubid"), QStringLiteral("33"));

        QCOMPARE(settings()->userRealName, QStringLiteral("王工"));
        QVERIFY(settings()->userGrade);
        QVERIFY(pManager->isAdvancedUser());
        QVERIFY(pManager->loginAgain());
        // Loaded into a fresh object, so the check sees what the login wrote to the file and not
        // the settings in memory.
        AppSettings stored;
        QVERIFY(CSettingsFile::load(configFilePath(), stored));
        QCOMPARE(stored.userName, QStringLiteral("installer"));
        QVERIFY(stored.record);
    }

    void startupLoginFails_data()
    {
        QTest::addColumn<QByteArray>("reply");
        // A refusal with a text and a body that cannot be parsed take the same way out: venue 0
        // and the login page shown again.
        QTest::newRow("refused") << QByteArray(R"({"query":"login","errMsg":"密码错误"})");
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>");
    }

    void startupLoginFails()
    {
        QFETCH(QByteArray, reply);
        scriptCloud(reply);
        storeUser(QStringLiteral("installer"), QStringLiteral("wrong"), 0, true);
        qint64 nElapsed = 0;
        auto pManager = construct(&nElapsed);
        QCOMPARE(pManager->clubId(), 0);
        QVERIFY2(nElapsed < 4000, qPrintable(QString::number(nElapsed)));
        // One request, the login. Without a venue id there is nothing to ask venue data for.
        QCOMPARE(m_cloud->requestCount(), 1);
        QVERIFY(pManager->loginAgain());
    }

    // A login that is not remembered still gives this run its venue and its user: the
    // start-up goes on to the venue data at once, the display name and the grade are the
    // login's, and the file keeps nothing of the user.
    void startupLoginNotRemembered()
    {
        scriptCloud(venueWith({{"userRealName", "王工\tdevelopment"}, {"clubInfoId", 33}, {"language", "EN"}}));
        storeUser(QStringLiteral("installer"), QStringLiteral("pw"), 0, false);
        settings()->userRealName = QStringLiteral("before");
        settings()->userGrade = false;
        qint64 nElapsed = 0;
        auto pManager = construct(&nElapsed);
        QVERIFY2(nElapsed < 4000, qPrintable(QString::number(nElapsed)));
        QCOMPARE(pManager->clubId(), 33);
        QVERIFY(m_cloud->waitForRequests(2));
        QCOMPARE(method(m_cloud->requests()[1]), QStringLiteral("init"));
        QCOMPARE(m_cloud->requests()[1].query().queryItemValue("clubid"), QStringLiteral("33"));
        QCOMPARE(pManager->userRealName(), QStringLiteral("王工"));
        QVERIFY(pManager->isAdvancedUser());
        QCOMPARE(pManager->sessionUser(), QStringLiteral("installer"));
        QCOMPARE(settings()->language, QStringLiteral("EN"));
        QCOMPARE(pManager->moduleById("controller")->m_data.templates.size(), size_t(2));
        QVERIFY(pManager->loginAgain());
        AppSettings stored;
        QVERIFY(CSettingsFile::load(configFilePath(), stored));
        QVERIFY(!stored.record);
        QCOMPARE(stored.userName, QString());
        // Read as raw JSON too, because a loaded AppSettings would not show what the file itself
        // says about the name and the grade.
        QFile file(configFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject o = CSettingsFile::decode(file.readAll());
        QCOMPARE(o.value("userRealName").toString(), QString());
        // The default is true, so a missing key would fail here: the file has to say false
        // explicitly.
        QCOMPARE(o.value("userGrade").toBool(true), false);
    }

    // The waits end on their bounds, not a coarse timer's slack later: each is started so
    // that its deadline falls 200 (100) ms before a full second.
    void loginWaitEndsOnTime()
    {
        m_cloud->setHandler([](const HttpRequest&) { return neverAnswers(); });
        storeUser(QStringLiteral("installer"), QStringLiteral("pw"), 0, true);
        // The 6 s deadline then falls at .800 as well. A coarse timer could push it to the full
        // second, 200 ms late, which is more than kWaitSlackMs allows.
        startAtSecondFraction(800);
        qint64 nElapsed = 0;
        auto pManager = construct(&nElapsed);
        // No answer at all leaves the id at -1, unlike a refused login.
        QCOMPARE(pManager->clubId(), -1);
        QVERIFY(m_cloud->waitForRequests(1));
        QVERIFY2(nElapsed >= 5998 && nElapsed <= 6000 + kWaitSlackMs, qPrintable(QString::number(nElapsed)));
    }

    void venueDataWaitEndsOnTime()
    {
        m_cloud->setHandler([](const HttpRequest&) { return neverAnswers(); });
        TestLanPeer media(19231);
        // The answer from this PC ends the discovery at once and brings the venue id, so the only
        // long wait left is the one for the venue data.
        media.addReply(QStringLiteral("127.0.0.1"), R"({"query":"mediaServer","clubInfoId":12})");
        QVERIFY(media.start());
        // The 3 s deadline falls at .900. 5 % of 3000 ms is 150 ms, enough for a coarse timer to
        // reach the full second 100 ms later and miss the bound.
        startAtSecondFraction(900);
        qint64 nElapsed = 0;
        auto pManager = construct(&nElapsed);
        // The venue id comes from the media server and survives the missing venue data.
        QCOMPARE(pManager->clubId(), 12);
        QVERIFY(m_cloud->waitForRequests(1));
        QVERIFY2(nElapsed >= 2998 && nElapsed <= 3000 + kWaitSlackMs, qPrintable(QString::number(nElapsed)));
    }

    // With the reply port taken nothing can be heard: the window is waited out once, quietly.
    void discoveryWithoutItsPort()
    {
        QUdpSocket holder;
        // Binding without address sharing makes the manager's own bind to the reply port fail.
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, 19232, QUdpSocket::DontShareAddress));
        g_log.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        const qint64 nCpuBefore = threadCpuMs();
        qint64 nElapsed = 0;
        auto pManager = construct(&nElapsed);
        const qint64 nCpu = threadCpuMs() - nCpuBefore;
        // Put back before the first check, since a failed check returns from the function and
        // would leave the capturing handler installed.
        qInstallMessageHandler(previous);
        QCOMPARE(pManager->clubId(), -1);
        QVERIFY2(nElapsed >= 800 && nElapsed < 1800, qPrintable(QString::number(nElapsed)));
        // A loop that polled a dead socket would burn processor time for most of the 800 ms
        // window; a sleeping wait uses next to none.
        QVERIFY2(nCpu < 400, qPrintable(QString::number(nCpu)));
        // The failed bind is reported, but once only and not on every turn of the wait.
        QCOMPARE(g_log.filter(QStringLiteral("19232")).size(), 1);
    }

    // A long login keeps every value: nothing is cut at a fixed length.
    void longLoginKeepsEveryValue()
    {
        // U+738B takes three bytes in UTF-8 and so nine characters when percent-encoded: 18 of
        // them alone give 162. The tail adds characters that have a meaning of their own in a
        // query.
        const QString strUser = QString(18, QChar(0x738B)) + QStringLiteral("+管理员&x=1");
        const QString strPassword = QStringLiteral("密码 +&=%#?") + QString(40, QLatin1Char('p'));
        CModuleManager* pManager = app()->moduleManager();
        pManager->userLogin(strUser, strPassword, QStringLiteral("623014656"));
        QVERIFY(m_cloud->waitForRequests(1));
        const HttpRequest r = m_cloud->requests()[0];
        // Makes sure that the test really passes the length of a 255-character buffer; otherwise
        // the comparisons below would prove little.
        QVERIFY2(r.target.size() > 255, r.target.constData());
        const QUrlQuery q = r.query();
        QCOMPARE(q.queryItemValue("method"), QStringLiteral("login"));
        QCOMPARE(q.queryItemValue("user", QUrl::FullyDecoded), strUser);
        QCOMPARE(q.queryItemValue("password", QUrl::FullyDecoded), strPassword);
        QCOMPARE(q.queryItemValue("account"), QStringLiteral("623014656"));
        // The reply changes the shared manager, so it should land here and not in the middle of
        // the next test.
        QTest::qWait(100);
    }

    // An empty value is sent as "key=": a password that could not be read back from the
    // settings file is such a value.
    void loginWithAnEmptyPassword()
    {
        settings()->password = QString();
        CModuleManager* pManager = app()->moduleManager();
        pManager->userLogin(QStringLiteral("op"), QString(), QStringLiteral("623014656"));
        QVERIFY(m_cloud->waitForRequests(1));
        // The raw target is compared, which also fixes the order of the items and shows that the
        // empty one is not left out.
        QCOMPARE(m_cloud->requests()[0].target,
                 QByteArray("/zqcloud/deviceconfig.html?method=login&user=op&password=&account=623014656"));
        QTest::qWait(100);
    }

    void loginTexts_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("sentPassword");
        QTest::addColumn<QString>("sentAccount");
        QTest::addColumn<int>("storedAccount");
        // The login page shows a stored password as stars of the same length. Six stars for the
        // six characters of s3cr3t mean that the field was left alone, so the stored password is
        // sent.
        QTest::newRow("stars of the stored length") << "******" << "12" << "s3cr3t" << "12" << 12;
        // Five stars do not match the stored length, so they count as a typed password and are
        // sent as they are.
        QTest::newRow("stars of another length") << "*****" << "12" << "*****" << "12" << 12;
        // Blanks around the account are removed before it is sent and stored.
        QTest::newRow("typed password") << "neu!" << " 623014656 " << "neu!" << "623014656" << 623014656;
        // An account given as a hardware address is turned into its decimal number first; both the
        // request and the settings get the number.
        QTest::newRow("hardware address") << "x" << "24:59:0b:00:00:0a" << "x" << "600000010" << 600000010;
        // Text that is no number still goes to the cloud unchanged, but the setting is an integer
        // and becomes 0.
        QTest::newRow("not a number") << "x" << "venue-7" << "x" << "venue-7" << 0;
    }

    void loginTexts()
    {
        QFETCH(QString, password);
        QFETCH(QString, account);
        QFETCH(QString, sentPassword);
        QFETCH(QString, sentAccount);
        QFETCH(int, storedAccount);
        // Starts with account 5, which no row uses, so an account that was not stored would be
        // noticed.
        storeUser(QStringLiteral("u1"), QStringLiteral("s3cr3t"), 5, true);
        CModuleManager* pManager = app()->moduleManager();
        QVERIFY(pManager->userLogin(QStringLiteral("u1"), password, account));
        QVERIFY(m_cloud->waitForRequests(1));
        const QUrlQuery q = m_cloud->requests()[0].query();
        QCOMPARE(q.queryItemValue("password", QUrl::FullyDecoded), sentPassword);
        QCOMPARE(q.queryItemValue("account", QUrl::FullyDecoded), sentAccount);
        QCOMPARE(settings()->password, sentPassword);
        QCOMPARE(settings()->cloudAccount, storedAccount);
        QTest::qWait(100); // let the reply land before the next row
    }

    void replyMessages_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        // Only a login reply with its own errMsg shows that text. The other rows, down to an HTTP
        // error, fall back to one general message.
        QTest::newRow("cloud's text") << 200 << QByteArray(R"({"query":"login","errMsg":"账号已停用"})") << "账号已停用";
        QTest::newRow("login without text") << 200 << QByteArray(R"({"query":"login"})") << "连接云服务器失败！";
        QTest::newRow("not JSON") << 200 << QByteArray("oops") << "连接云服务器失败！";
        QTest::newRow("other query") << 200 << QByteArray(R"({"query":"templateParam"})") << "连接云服务器失败！";
        QTest::newRow("HTTP error") << 500 << QByteArray("{}") << "连接云服务器失败！";
    }

    void replyMessages()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        m_cloud->setHandler([status, reply](const HttpRequest&) { return HttpResponse::json(reply, status); });
        CModuleManager* pManager = app()->moduleManager();
        // Starts from false so that the failure has to change the flag, which lets the signal be
        // counted.
        pManager->setLoginAgain(false);
        QSignalSpy tips(pManager, &CModuleManager::messageTip);
        QSignalSpy loginAgain(pManager, &CModuleManager::loginAgainChanged);
        pManager->userLogin(QStringLiteral("u"), QStringLiteral("p"), QString());
        QTRY_COMPARE(tips.count(), 1);
        QCOMPARE(tips[0][0].toString(), message);
        QCOMPARE(loginAgain.count(), 1);
        QVERIFY(pManager->loginAgain());
        QVERIFY(pManager->clubId() >= 0);
    }

    void passwordNeverLogged()
    {
        HttpResponse slow = HttpResponse::json("{}");
        // Longer than the client is expected to wait: the tip has to come from its timeout and not
        // from this reply.
        slow.delayMs = 8000;
        m_cloud->setHandler([slow](const HttpRequest&) { return slow; });
        g_log.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        CModuleManager* pManager = app()->moduleManager();
        QSignalSpy tips(pManager, &CModuleManager::messageTip);
        pManager->userLogin(QStringLiteral("u"), QStringLiteral("TopSecret-42"), QString());
        QVERIFY(tips.wait(8000));
        qInstallMessageHandler(previous);
        const QString strLog = g_log.join('\n');
        // Shows that the failed request really was logged; without that, a missing password would
        // prove nothing.
        QVERIFY2(strLog.contains(QStringLiteral("Time out.")), qPrintable(strLog));
        QVERIFY2(!strLog.contains(QStringLiteral("TopSecret")), qPrintable(strLog));
    }

    void venueDataNeedsAVenue()
    {
        CModuleManager* pManager = app()->moduleManager();
        // A precondition on the shared manager. A login reply with a clubInfoId would set a venue,
        // so this test has to stay ahead of whatClosesTheLoginPage().
        QVERIFY(pManager->clubId() <= 0);
        pManager->refreshData();
        pManager->requestClubData();
        // Time for a wrongly sent request to arrive before the count is checked.
        QTest::qWait(300);
        QCOMPARE(m_cloud->requestCount(), 0);
    }

    void venueDataReply()
    {
        CModuleManager* pManager = app()->moduleManager();
        pManager->setRecord(false);
        // Emptied first so that the name in the reply is a change and emits its signal once.
        pManager->setStrClubName(QString());
        QSignalSpy clubName(pManager, &CModuleManager::strClubNameChanged);
        QSignalSpy language(pManager, &CModuleManager::languageChanged);
        // Hands the reply in directly, without the network. It holds a text where a module's list
        // should be, and a light list with a number, a string and an array next to its one object.
        pManager->onCloudDataReply(true, venueWith({{"language", "ZH"}, {"spotlight", "not an array"},
                                                    {"lightList", QJsonArray{QJsonObject{{"name", "A"}}, 5, "B", QJsonArray{}}}}));
        QCOMPARE(pManager->strClubName(), QStringLiteral("演示店"));
        QCOMPARE(clubName.count(), 1);
        // Only objects name lights.
        QCOMPARE(pManager->lightList(), QStringList({"A"}));
        // A value of the wrong type is taken as an empty list and does not stop the rest of the
        // reply.
        QVERIFY(pManager->moduleById("spotlight")->m_data.templates.empty());
        // The second controller carries readonly as the number 1, which has to be read as true.
        const Template& ro = pManager->moduleById("controller")->m_data.templates[1];
        QCOMPARE(ro.nId, 202);
        QVERIFY(ro.bReadOnly);
        QCOMPARE(settings()->language, QStringLiteral("ZH"));
        QCOMPARE(language.count(), 1);

        // The same name again changes nothing; a reply without lists empties them.
        pManager->onCloudDataReply(true, R"({"query":"deviceTemplates","clubName":"演示店"})");
        QCOMPARE(clubName.count(), 1);
        QVERIFY(pManager->moduleById("controller")->m_data.templates.empty());
        QVERIFY(pManager->lightList().isEmpty());
    }

    // Only the answer to a login closes the login page; the venue data, whenever they come,
    // leave it where it is.
    void whatClosesTheLoginPage_data()
    {
        // The remember flag varies independently of the kind of reply, so that neither the flag
        // nor a changed language can be what closes the page.
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("closes");
        QTest::newRow("venue data") << true << QByteArray(kVenue) << false;
        QTest::newRow("venue data with a language") << false << venueWith({{"language", "ZH"}}) << false;
        // What marks a login reply is its user name and venue id; the query name is the same as in
        // the plain venue data.
        QTest::newRow("login, remembered") << true << venueWith({{"userRealName", "王工"}, {"clubInfoId", 33}}) << true;
        QTest::newRow("login, not remembered") << false << venueWith({{"userRealName", "王工"}, {"clubInfoId", 33}}) << true;
    }

    void whatClosesTheLoginPage()
    {
        QFETCH(bool, remember);
        QFETCH(QByteArray, reply);
        QFETCH(bool, closes);
        CModuleManager* pManager = app()->moduleManager();
        pManager->setRecord(remember);
        // The page starts open, so a closing reply emits exactly one change and any other reply
        // none.
        pManager->setLoginAgain(true);
        QSignalSpy loginAgain(pManager, &CModuleManager::loginAgainChanged);
        pManager->onCloudDataReply(true, reply);
        QCOMPARE(pManager->loginAgain(), !closes);
        QCOMPARE(loginAgain.count(), closes ? 1 : 0);
        QCOMPARE(pManager->strClubName(), QStringLiteral("演示店"));
    }

    void replyKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("handled");
        // The kind given to create() decides how the manager treats the finished request. The same
        // valid body is used for both rows, so only the kind can make the difference.
        QTest::newRow("venue data") << 0 << true;
        QTest::newRow("unknown kind") << 7 << false;
    }

    void replyKinds()
    {
        QFETCH(int, kind);
        QFETCH(bool, handled);
        m_cloud->setHandler([](const HttpRequest&) {
            return HttpResponse::json(R"({"query":"deviceTemplates","clubName":"Kind test"})");
        });
        CModuleManager* pManager = app()->moduleManager();
        pManager->setStrClubName(QString());
        QHttpClient* pClient = QHttpClient::create(kind, pManager);
        // Connected before the spy, so the manager's slot comes first when the signal is emitted.
        connect(pClient, &QHttpClient::downloadCompleted, pManager, &CModuleManager::onQueryCompleted);
        QSignalSpy done(pClient, &QHttpClient::downloadCompleted);
        pClient->get(m_cloud->url(QStringLiteral("/zqcloud/x")), 0, 0, 3000);
        QVERIFY(done.wait(5000));
        QCOMPARE(pManager->strClubName(), handled ? QStringLiteral("Kind test") : QString());
    }

    void logOut()
    {
        CModuleManager* pManager = app()->moduleManager();
        storeUser(QStringLiteral("op"), QStringLiteral("pw"), 77, true);
        settings()->userRealName = QStringLiteral("显示名");
        settings()->language = QStringLiteral("EN");
        QSignalSpy user(pManager, &CModuleManager::userNameChanged);
        QSignalSpy password(pManager, &CModuleManager::userPasswordChanged);
        QSignalSpy account(pManager, &CModuleManager::cloudAccountChanged);
        // Logging out clears the name, the password and the account, each with its signal, while
        // the display name and the language stay.
        pManager->cancellationLogin();
        QCOMPARE(user.count(), 1);
        QCOMPARE(password.count(), 1);
        QCOMPARE(account.count(), 1);
        QCOMPARE(settings()->userName, QString());
        QCOMPARE(settings()->cloudAccount, 0);
        QCOMPARE(settings()->userRealName, QStringLiteral("显示名"));
        QCOMPARE(settings()->language, QStringLiteral("EN"));

        QFile file(configFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject o = CSettingsFile::decode(file.readAll());
        // After logging out the file holds no remember flag at all, not even a false one.
        QVERIFY(!o.contains("record"));
        QCOMPARE(o.value("userName").toString(), QString());
        QCOMPARE(o.value("language").toString(), QStringLiteral("EN"));
    }

    // The remember box is the stored flag: unticking it takes the login out of the file at
    // once, ticking it keeps the login typed last.
    void rememberBoxIsTheStoredFlag()
    {
        CModuleManager* pManager = app()->moduleManager();
        storeUser(QStringLiteral("op"), QStringLiteral("secret"), 77, true);
        pManager->setRecord(true);
        // storeUser() writes the fields without marking them as changed, so the mark is set by
        // hand to have the file written.
        settings()->modified = true;
        app()->saveConfig();
        QSignalSpy changed(pManager, &CModuleManager::recordChanged);

        pManager->setRecord(false);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!settings()->record);
        // The mark is already gone: setRecord() saved the file itself and did not leave that to a
        // later save.
        QVERIFY(!settings()->modified);
        AppSettings stored;
        QVERIFY(CSettingsFile::load(configFilePath(), stored));
        QVERIFY(!stored.record);
        QCOMPARE(stored.userName, QString());
        QCOMPARE(stored.password, QString());
        QCOMPARE(stored.cloudAccount, 0);
        // Still known for this run.
        QCOMPARE(settings()->userName, QStringLiteral("op"));

        // The login comes back from memory, since the file no longer has it.
        pManager->setRecord(true);
        QCOMPARE(changed.count(), 2);
        QVERIFY(CSettingsFile::load(configFilePath(), stored));
        QVERIFY(stored.record);
        QCOMPARE(stored.userName, QStringLiteral("op"));
        QCOMPARE(stored.password, QStringLiteral("secret"));
        QCOMPARE(stored.cloudAccount, 77);

        // Setting the same value again emits nothing.
        pManager->setRecord(true);
        QCOMPARE(changed.count(), 2);
    }

    void loginFieldsAsThePageSeesThem()
    {
        CModuleManager* pManager = app()->moduleManager();
        storeUser(QStringLiteral("op"), QStringLiteral("secret"), 0, true);
        settings()->userRealName = QStringLiteral("名");
        // With the flag off the page gets empty fields even though the settings still hold the
        // login. The display name is not affected.
        pManager->setRecord(false);
        QCOMPARE(pManager->userName(), QString());
        QCOMPARE(pManager->userPassword(), QString());
        QCOMPARE(pManager->cloudAccount(), QString());
        QCOMPARE(pManager->userRealName(), QStringLiteral("名"));
        pManager->setRecord(true);
        QCOMPARE(pManager->userName(), QStringLiteral("op"));
        // One star for each character of the stored password. loginTexts() relies on this length
        // to recognise an untouched field.
        QCOMPARE(pManager->userPassword(), QStringLiteral("******"));
        // An account of 0 is shown as an empty field.
        QCOMPARE(pManager->cloudAccount(), QString());
        // The value does not fit a signed int and is stored as -1294967296. Reading it back as
        // unsigned restores 3000000000, so large account numbers survive the int field.
        settings()->cloudAccount = int(3000000000u);
        QCOMPARE(pManager->cloudAccount(), QStringLiteral("3000000000"));
    }

    // The manager follows the primary screen: a screen that comes or goes changes the size
    // class and the scale at once, and a removed screen is never used again.
    void uiSizeOnTheScreenShown_data()
    {
        QTest::addColumn<QSizeF>("millimetres");
        QTest::addColumn<int>("scaled");
        // All rows use the same pixels, so the physical size alone decides. The areas are 68000,
        // 64600 and 14250 square millimetres, classes 2, 1 and 0.
        QTest::newRow("large") << QSizeF(400, 170) << 100;
        QTest::newRow("medium") << QSizeF(340, 190) << 177;
        QTest::newRow("small") << QSizeF(150, 95) << 207;
    }

    void uiSizeOnTheScreenShown()
    {
        QFETCH(QSizeF, millimetres);
        QFETCH(int, scaled);
        CModuleManager* pManager = app()->moduleManager();
        // The offscreen platform's own screen: 800 x 600 pixels at 100 dpi, a medium one.
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(800, 600));
        // The numbers fit the medium row of uiSize_data(): 100 * 800 / 1920 * 1.77 is 73.75,
        // rounded to 74.
        QCOMPARE(pManager->calculateUiSize(100), 74);

        auto* pScreen = new TestScreen(QSize(1920, 1080), millimetres);
        // Added as the primary screen, which the manager follows. The size is checked right after,
        // without running the event loop.
        QWindowSystemInterface::handleScreenAdded(pScreen, true);
        QCOMPARE(pManager->calculateUiSize(100), scaled);
        // Deletes pScreen, so it must not be used after this; the platform's own screen becomes
        // the primary one again.
        QWindowSystemInterface::handleScreenRemoved(pScreen);
        QCOMPARE(pManager->calculateUiSize(100), 74);
    }

    // Last: it takes every screen away.
    void uiSizeWithoutAScreen()
    {
        CModuleManager* pManager = app()->moduleManager();
        // screens() returns a copy of the list, so removing screens inside the loop does not
        // disturb it.
        for (QScreen* pScreen : QGuiApplication::screens())
            QWindowSystemInterface::handleScreenRemoved(pScreen->handle());
        QVERIFY(QGuiApplication::screens().isEmpty());
        // Without a screen there is nothing to scale by, and a size comes back unchanged.
        QCOMPARE(pManager->calculateUiSize(100), 100);
        QCOMPARE(pManager->calculateUiSize(37), 37);
        // A manager must also be able to start without a screen and still notice one that is added
        // later.
        auto pLater = construct();
        QCOMPARE(pLater->calculateUiSize(100), 100);

        // A screen that comes later is taken up.
        auto* pScreen = new TestScreen(QSize(1366, 768), QSizeF(150, 95));
        // Not announced as primary, but as the only screen it becomes the primary one. The
        // expected 106 is that of the row "small 1366" in uiSize_data().
        QWindowSystemInterface::handleScreenAdded(pScreen, false);
        QCOMPARE(pManager->calculateUiSize(72), 106);
        QCOMPARE(pLater->calculateUiSize(72), 106);
        QWindowSystemInterface::handleScreenRemoved(pScreen);
        QCOMPARE(pManager->calculateUiSize(72), 72);
    }
};

// The application object has to be a CMainApp, because app() casts to that type without a check.
ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestModuleManager)

#include "tst_modulemanager.moc"
