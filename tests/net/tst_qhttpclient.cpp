/*
 * Checks an HTTP client against a local HTTPS test server by comparing what the client reports
 * with what the server logged. Most cases go through run(), which starts a request on a
 * self-releasing client, copies its state inside the completion slot and then keeps the event loop
 * going to catch a second report or a missing deletion. Cases that need the client after its
 * report, or from another thread, build one themselves. All cases share one server, whose log and
 * handler are reset before each of them. Two cases swap the process-wide Qt message handler and
 * put the previous one back when the request or the reader is done.
 */
#include "networkthreads.h"
#include "qhttpclient.h"
#include "testca.h"
#include "testenvironment.h"
#include "testhttpserver.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// Everything one request reported, read in the completion slot as a requester would.
struct Outcome
{
    // Stays 0 when no report came in time, so a comparison with 1 catches a missing report as well
    // as a doubled one.
    int nReports = 0;
    // Keeps the whole history, whereas bOk and the other scalar fields hold only what the last
    // report said.
    QList<bool> reports; // bOk of every report, in order
    bool bOk = false;
    QByteArray body;
    QString strError;
    QUrl url;
    // The three values taken from the answer's headers: "bytes 100-199/1000" gives first 100,
    // length 199 - 100 + 1 = 100 and total 1000.
    qint64 nRangeFirst = 0;
    qint64 nRangeLength = 0;
    // Starts at -1 because 0 is a real result: it is what the client reports for an answer without
    // a stated length.
    qint64 nTotal = -1;
    // Runs from just before the request starts until the wait for the first report ends; the quiet
    // time after it is not included.
    qint64 nElapsedMs = 0;
    // True if the client object was destroyed by the end of the quiet time, without the test
    // deleting it.
    bool bDeleted = false;
};

// Filled only while captureDebug is installed. The test empties it first, so that older lines can
// neither satisfy nor spoil its searches.
QStringList g_debugLines;

// Drops the message type, so warnings are searched for the password just like debug lines.
void captureDebug(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    g_debugLines << msg;
}

// Messages from any thread.
QMutex g_threadMessagesMutex;
// Written under g_threadMessagesMutex while the handler is installed, and emptied before that,
// when nothing else writes to it.
QStringList g_threadMessages;

// Qt calls a message handler on the thread that logs, so appending needs the lock. It catches, for
// example, Qt's warning about a timer that is stopped from a foreign thread.
void captureFromAnyThread(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    QMutexLocker lock(&g_threadMessagesMutex);
    g_threadMessages << msg;
}

// An answer of 4 MiB whose second half the server holds back for a minute: the client's
// buffer fills, and the answer can neither finish nor go on until a reader makes room.
HttpResponse heldBackAnswer()
{
    HttpResponse response = HttpResponse::text(200, QByteArray(), "application/octet-stream");
    // Each piece is a delay in milliseconds and the bytes sent after it. The first 2 MiB go out at
    // once and already exceed the 1048576 bytes readAllFromAnotherThread waits for; the rest
    // follows 60 s later.
    response.pieces = {{0, QByteArray(2 * 1024 * 1024, 'h')}, {60000, QByteArray(2 * 1024 * 1024, 'h')}};
    return response;
}

// The client's back-pressure timer: its only child timer that ticks every 200 ms.
QTimer* backPressureTimer(QObject* pClient)
{
    // The search goes by interval because the timer is not reachable from outside. If the client's
    // interval changes, this finds nothing and readAllFromAnotherThread fails at its isActive()
    // check.
    for (QTimer* pTimer : pClient->findChildren<QTimer*>()) {
        if (pTimer->interval() == 200)
            return pTimer;
    }
    // Null is a normal answer, since the client may have released the timer already; callers test
    // for it before using the result.
    return nullptr;
}

} // namespace

// QtTest runs the private slots in the order of their declaration, and a slot with a partner
// ending in _data runs once for each row. run() sits in the plain private section, so it is not
// taken for a test.
class TestQHttpClient : public QObject
{
    Q_OBJECT

private:
    // Starts a request on an auto-release client and waits for its report, then a little
    // longer to catch a second report.
    Outcome run(const std::function<void(QHttpClient*)>& start, int nWaitMs = 10000,
                int nQuietMs = 300)
    {
        Outcome outcome;
        // The 7 has to come back as tag() in the completion slot, which shows that the report
        // belongs to this client.
        QHttpClient* pClient = QHttpClient::create(7, this);
        // Becomes null when the client is destroyed. After the start the raw pointer must not be
        // used any more, because the client may delete itself at any turn of the event loop.
        QPointer<QHttpClient> guard(pClient);
        // Everything is read inside the slot, since a self-releasing client cannot be relied on
        // once control is back in the event loop.
        connect(pClient, &QHttpClient::downloadCompleted, this,
                [&outcome](bool bOk, QHttpClient* p) {
                    ++outcome.nReports;
                    outcome.reports << bOk;
                    outcome.bOk = bOk;
                    p->readAll(outcome.body);
                    outcome.strError = p->errorString();
                    outcome.url = p->url();
                    outcome.nRangeFirst = p->rangeFirst();
                    outcome.nRangeLength = p->rangeLength();
                    outcome.nTotal = p->totalLength();
                    // Stands last because a failing QCOMPARE returns from the lambda; by then all
                    // fields of the outcome are stored.
                    QCOMPARE(p->tag(), 7);
                });
        QElapsedTimer timer;
        // Started before the request, so that work done inside start counts towards nElapsedMs.
        timer.start();
        start(pClient);
        // Runs the event loop until the first report, and returns at once if start already caused
        // one. Running out of time only logs a warning; nReports is then still 0 and the caller's
        // comparison fails.
        if (!QTest::qWaitFor([&outcome] { return outcome.nReports > 0; }, nWaitMs))
            qWarning("no report within %d ms", nWaitMs);
        // Must be taken before the quiet wait, or the upper time limits in the time-out cases
        // would be measured 300 ms too late.
        outcome.nElapsedMs = timer.elapsed();
        // Serves two ends: a second report would still be counted, and qWait also carries out
        // deferred deletions, so the guard can become null.
        QTest::qWait(nQuietMs);
        outcome.bDeleted = guard.isNull();
        return outcome;
    }

    // Declared before the server, which gets a pointer to it. Members are destroyed in reverse
    // order, so the server goes first.
    TestCa m_ca;
    std::unique_ptr<TestHttpServer> m_pServer;

private slots:
    // Runs once before all cases. If a check fails here, QtTest skips the cases instead of letting
    // each fail for want of a server.
    void initTestCase()
    {
        QVERIFY2(m_ca.isValid(), qPrintable(m_ca.errorString()));
        // Clients in this process accept the server's certificate from here on; without it the
        // HTTPS requests would fail in the handshake, as they do in untrustedCertificateFails.
        m_ca.trustInProcess();
        m_pServer.reset(new TestHttpServer(&m_ca));
        QVERIFY(m_pServer->listen());
    }

    // Runs before each case and each data row. The cases compare requestCount() with absolute
    // numbers, so the log has to start empty, and a handler left by an earlier case must not
    // answer for the next.
    void init()
    {
        m_pServer->clearLog();
        m_pServer->setHandler(nullptr);
    }

    // The managers have to be cleared before the count is taken, because it is their threads that
    // are expected to be gone.
    void cleanupTestCase()
    {
        QHttpClient::clearNetworkManagers();
        // Their threads have left the process, exit handlers and all, not merely ended their
        // event loops.
        QCOMPARE(NetworkThreads::count(), 0);
    }

    void getReportsOnceAndReleasesItself()
    {
        m_pServer->route("/ok", HttpResponse::json("{\"result\":0}"));
        // A QVERIFY failing inside the lambda leaves only the lambda. run() then waits in vain,
        // and the check of nReports reports the failure.
        const Outcome o = run([&](QHttpClient* c) { QVERIFY(c->get(m_pServer->url("/ok"), 0, 0, 3000)); });
        QCOMPARE(o.nReports, 1);
        QVERIFY(o.bOk);
        QCOMPARE(o.body, QByteArray("{\"result\":0}"));
        QVERIFY(o.bDeleted);
        QCOMPARE(o.url, m_pServer->url("/ok"));
    }

    void httpErrorIsOneFailure()
    {
        m_pServer->route("/missing", HttpResponse::text(404, "nope"));
        const Outcome o = run([&](QHttpClient* c) { c->get(m_pServer->url("/missing"), 0, 0, 3000); });
        QCOMPARE(o.nReports, 1);
        QVERIFY(!o.bOk);
        // 203 is Qt's own number for ContentNotFoundError, to which it maps the HTTP status 404.
        // The text therefore starts with the network error, not with the status.
        QVERIFY2(o.strError.startsWith(QStringLiteral("203: ")), qPrintable(o.strError));
        QVERIFY(o.bDeleted);
    }

    void untrustedCertificateFails()
    {
        // A second authority that is never added to the trusted ones, so a server certificate
        // issued by it must be refused.
        TestCa stranger;
        QVERIFY(stranger.isValid());
        TestHttpServer server(&stranger);
        QVERIFY(server.listen());
        server.route("/x", HttpResponse::json("{}"));
        const Outcome o = run([&](QHttpClient* c) { c->get(server.url("/x"), 0, 0, 3000); });
        QCOMPARE(o.nReports, 1);
        QVERIFY(!o.bOk);
        // The connection has to fail during the TLS handshake, before the request with its path
        // and query is sent.
        QCOMPARE(server.requestCount(), 0);
    }

    // The last byte of a range is inclusive: start 100 and length 50 end at 100 + 50 - 1 = 149.
    // Length 0 leaves the end open, and with start 0 as well no header is sent at all.
    void rangeHeader_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain") << qint64(0) << qint64(0) << QByteArray();
        QTest::newRow("open end") << qint64(100) << qint64(0) << QByteArray("bytes=100-");
        QTest::newRow("closed") << qint64(100) << qint64(50) << QByteArray("bytes=100-149");
        QTest::newRow("from zero") << qint64(0) << qint64(10) << QByteArray("bytes=0-9");
    }

    void rangeHeader()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        QFETCH(QByteArray, expected);
        const QByteArray body(1000, 'r');
        // The body is captured by value, so the handler does not depend on this function's local
        // variable.
        m_pServer->setHandler([body](const HttpRequest& r) { return HttpResponse::ranged(body, r); });
        const Outcome o = run([&](QHttpClient* c) { c->get(m_pServer->url("/file"), start, length, 3000); });
        QVERIFY(o.bOk);
        const QList<HttpRequest> log = m_pServer->requests();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].header("range"), expected);
        // Tells a missing header from one sent with an empty value, which the comparison of the
        // values alone might not.
        QCOMPARE(log[0].headers.contains("range"), !expected.isEmpty());
        // The expected sizes are 1000 for the plain row, 1000 - 100 = 900 for the open end, then
        // 50 and 10.
        QCOMPARE(o.body.size(), length > 0 ? int(length) : 1000 - int(start));
    }

    void contentRangeAndLengthAreRead()
    {
        HttpResponse ranged = HttpResponse::text(206, QByteArray(100, 'x'));
        // The total of 1000 differs from the 100 bytes of the body on purpose, so a client that
        // took the total from the body's length would be noticed.
        ranged.header("Content-Range", "bytes 100-199/1000");
        m_pServer->route("/ranged", ranged);
        Outcome o = run([&](QHttpClient* c) { c->get(m_pServer->url("/ranged"), 100, 100, 3000); });
        QVERIFY(o.bOk);
        QCOMPARE(o.nRangeFirst, qint64(100));
        QCOMPARE(o.nRangeLength, qint64(100));
        QCOMPARE(o.nTotal, qint64(1000));

        HttpResponse unsized = HttpResponse::text(200, "abc");
        // The server leaves out the length header, so the client cannot know the size beforehand.
        unsized.contentLength = false;
        m_pServer->route("/unsized", unsized);
        o = run([&](QHttpClient* c) { c->get(m_pServer->url("/unsized"), 0, 0, 3000); });
        QVERIFY(o.bOk);
        QCOMPARE(o.body, QByteArray("abc"));
        // An unknown total is reported as 0. Since the field started at -1, this also shows that
        // the slot really stored a value.
        QCOMPARE(o.nTotal, qint64(0));
    }

    void repeatedUrlIsRefusedWithinItsTimeout()
    {
        HttpResponse slow = HttpResponse::json("{}");
        slow.delayMs = 300;
        m_pServer->route("/slow", slow);
        // Built directly rather than through create(), because the same object has to outlive
        // several reports and take further requests.
        QHttpClient client(nullptr, 1);
        QSignalSpy spy(&client, &QHttpClient::downloadCompleted);
        const QUrl url = m_pServer->url("/slow");
        QVERIFY(client.get(url, 0, 0, 2000));
        // Refused while the first request still runs. A refused call gives no report either, as
        // the signal counts below show.
        QVERIFY(!client.get(url, 0, 0, 2000));
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(!client.get(url, 0, 0, 2000)); // still within 2000 ms of the first
        QVERIFY(client.get(url, 0, 0, 0));      // no time-out never refuses
        QTRY_COMPARE(spy.count(), 2);
        client.abort();
        QVERIFY(client.get(url, 0, 0, 2000)); // abort forgets the last request
        QTRY_COMPARE(spy.count(), 3);
        // Five calls were made and two of them refused, so exactly three requests may have reached
        // the server.
        QCOMPARE(m_pServer->requestCount(), 3);
    }

    void plainGetWhileRunningReportsOnlyTheSecond()
    {
        HttpResponse first = HttpResponse::json("{\"n\":1}");
        // The delay keeps the first request unanswered while the second one is started right
        // behind it.
        first.delayMs = 300;
        m_pServer->route("/first", first);
        m_pServer->route("/second", HttpResponse::json("{\"n\":2}"));
        const Outcome o = run([&](QHttpClient* c) {
            QVERIFY(c->get(m_pServer->url("/first"), 0, 0, 3000));
            QVERIFY(c->get(m_pServer->url("/second"), 0, 0, 3000));
        });
        QCOMPARE(o.nReports, 1);
        QVERIFY(o.bOk);
        QCOMPARE(o.body, QByteArray("{\"n\":2}"));
        // Both requests reached the server, so the first was really sent; only its report is left
        // out. A ranged GET or a POST behaves differently, see replacingARunningRequest.
        QCOMPARE(m_pServer->requestCount(), 2);
    }

    void redirectIsFollowedAndReportedOnce()
    {
        m_pServer->route("/old", HttpResponse::redirect(302, "/new?x=1"));
        m_pServer->route("/new", HttpResponse::json("{\"moved\":true}"));
        const Outcome o = run([&](QHttpClient* c) { c->get(m_pServer->url("/old"), 0, 0, 3000); });
        QCOMPARE(o.nReports, 1);
        QVERIFY(o.bOk);
        QCOMPARE(o.body, QByteArray("{\"moved\":true}"));
        // After a redirect url() names the final address including its query, not the one passed
        // to get().
        QCOMPARE(o.url, m_pServer->url("/new?x=1"));
    }

    void redirectLimits_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<bool>("ok");
        QTest::newRow("five hops") << 5 << true;
        QTest::newRow("six hops") << 6 << false;
    }

    void redirectLimits()
    {
        QFETCH(int, hops);
        QFETCH(bool, ok);
        // Answers hop N with a redirect to N + 1 until N reaches hops, and then with the final
        // document. With hops 5 it serves /hop/0 to /hop/5.
        m_pServer->setHandler([hops](const HttpRequest& r) {
            // Cuts off the five characters "/hop/", so "/hop/3" gives 3.
            const int n = r.path().mid(5).toInt(); // "/hop/N"
            if (n < hops)
                return HttpResponse::redirect(302, "/hop/" + QByteArray::number(n + 1));
            return HttpResponse::json("{\"end\":true}");
        });
        const Outcome o = run([&](QHttpClient* c) { c->get(m_pServer->url("/hop/0"), 0, 0, 3000); });
        QCOMPARE(o.nReports, 1);
        QCOMPARE(o.bOk, ok);
        // Both rows expect six requests. Five hops need the start and five redirects; with six,
        // the sixth redirect arrives but is not followed, so qMin(6, 5) + 1 is 6 again.
        QCOMPARE(m_pServer->requestCount(), qMin(hops, 5) + 1);
        if (!ok)
            QCOMPARE(o.strError, QStringLiteral("Too many redirects."));
    }

    void redirectToSameUrlIsReportedAsFailure()
    {
        // A repeated get() of one URL within its time-out is refused without a report. A redirect
        // back to the same URL must still end in a failure report, or the requester would wait for
        // ever.
        m_pServer->route("/loop", HttpResponse::redirect(302, "/loop"));
        const Outcome o = run([&](QHttpClient* c) { c->get(m_pServer->url("/loop"), 0, 0, 3000); });
        QCOMPARE(o.nReports, 1);
        QVERIFY(!o.bOk);
    }

    void httpsNeverRedirectsToHttp()
    {
        // Created without a certificate authority, so it speaks plain HTTP and serves as the
        // target the client must not reach.
        TestHttpServer plain;
        QVERIFY(plain.listen());
        plain.route("/target", HttpResponse::json("{}"));
        m_pServer->route("/down", HttpResponse::redirect(301, plain.url("/target").toEncoded()));
        const Outcome o = run([&](QHttpClient* c) { c->get(m_pServer->url("/down"), 0, 0, 3000); });
        QCOMPARE(o.nReports, 1);
        QVERIFY(!o.bOk);
        // Failing is not enough: the unencrypted server must not have seen a request at all.
        QCOMPARE(plain.requestCount(), 0);
    }

    // 307 and 308 oblige the client to repeat method and body, so the POST goes on. The other
    // three may or do turn it into a GET, which would lose the data, so the client has to report a
    // failure.
    void redirectedPost_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::newRow("301") << 301 << false;
        QTest::newRow("302") << 302 << false;
        QTest::newRow("303") << 303 << false;
        QTest::newRow("307") << 307 << true;
        QTest::newRow("308") << 308 << true;
    }

    void redirectedPost()
    {
        QFETCH(int, status);
        QFETCH(bool, ok);
        // The route answers the first address; the redirected request has no route and falls
        // through to the handler below.
        m_pServer->route("/upload", HttpResponse::redirect(status, "/upload2"));
        m_pServer->setHandler([](const HttpRequest& r) {
            // Only a POST gets its body echoed. Had the client switched to GET, the answer would
            // be "{}" and the comparison of the body would fail.
            return HttpResponse::json(r.method == "POST" ? "{\"stored\":\"" + r.body + "\"}" : "{}");
        });
        const QByteArray data("a=1&b=2");
        const Outcome o = run([&](QHttpClient* c) {
            QVERIFY(c->post(m_pServer->url("/upload"), data.constData(), data.size(),
                            "application/x-www-form-urlencoded", 3000));
        });
        QCOMPARE(o.nReports, 1);
        QCOMPARE(o.bOk, ok);
        const QList<HttpRequest> log = m_pServer->requests();
        if (ok) {
            QCOMPARE(log.size(), 2);
            QCOMPARE(log[1].method, QByteArray("POST"));
            QCOMPARE(log[1].body, data);
            QCOMPARE(log[1].header("content-type"), QByteArray("application/x-www-form-urlencoded"));
            QCOMPARE(o.body, QByteArray("{\"stored\":\"a=1&b=2\"}"));
        } else {
            // A redirect that is not allowed is not followed at all, not even as a GET without the
            // data.
            QCOMPARE(log.size(), 1);
        }
    }

    void timeoutBoundsTheWaitForTheAnswer()
    {
        HttpResponse late = HttpResponse::json("{}");
        late.delayMs = 3000;
        m_pServer->route("/late", late);
        const Outcome o = run([&](QHttpClient* c) { c->get(m_pServer->url("/late"), 0, 0, 400); });
        QCOMPARE(o.nReports, 1);
        QVERIFY(!o.bOk);
        QCOMPARE(o.strError, QStringLiteral("Time out."));
        // The lower bound leaves 10 ms for timer rounding below the 400 ms. The upper bound lies
        // under the server's 3000 ms, so the late answer cannot be what ended the request.
        QVERIFY2(o.nElapsedMs >= 390 && o.nElapsedMs < 2000, qPrintable(QString::number(o.nElapsedMs)));
        QVERIFY(o.bDeleted);
    }

    // The network managers go at the end of a run; a client still waiting then (one that
    // its owner deletes later) is left without its request, and deleting it does no harm.
    void managersClearedWhileAClientWaits()
    {
        HttpResponse late = HttpResponse::json("{}");
        late.delayMs = 2000;
        m_pServer->route("/late", late);
        QHttpClient* pClient = new QHttpClient(nullptr, 0);
        QVERIFY(pClient->get(m_pServer->url("/late"), 0, 0, 5000));
        // Makes sure the request is under way; otherwise the managers might be cleared before they
        // had anything to abandon.
        QVERIFY(m_pServer->waitForRequests(1));
        // Cases after this one send requests again, so the client must also be able to set up new
        // managers after a clear.
        QHttpClient::clearNetworkManagers();
        delete pClient;
        // Lets the event loop deliver whatever is still queued, so that a late call into the
        // deleted client would show here.
        QTest::qWait(100);
    }

    void timeoutBoundsAStallAfterTheFirstByte()
    {
        HttpResponse stall = HttpResponse::json(QByteArray());
        // The first byte comes at once and the second after 5 s. A time-out that stopped counting
        // at the first byte would miss this stall.
        stall.pieces = {{0, "{"}, {5000, "}"}};
        m_pServer->route("/stall", stall);
        const Outcome o = run([&](QHttpClient* c) { c->get(m_pServer->url("/stall"), 0, 0, 500); });
        QCOMPARE(o.nReports, 1);
        QVERIFY(!o.bOk);
        QCOMPARE(o.strError, QStringLiteral("Time out."));
        // The 3000 ms lie between the time-out of 500 ms and the second piece at 5000 ms, so
        // passing means the time-out ended the wait.
        QVERIFY2(o.nElapsedMs < 3000, qPrintable(QString::number(o.nElapsedMs)));
    }

    void steadyTransferOutlivesTheTimeout()
    {
        HttpResponse steady = HttpResponse::json(QByteArray());
        // Eight pieces, 150 ms apart, take about 1200 ms and bring 8 * 10 = 80 bytes. Each gap is
        // shorter than the time-out of 400 ms, while the whole transfer is three times as long.
        for (int i = 0; i < 8; ++i)
            steady.pieces.append({150, QByteArray(10, char('a' + i))});
        m_pServer->route("/steady", steady);
        const Outcome o = run([&](QHttpClient* c) { c->get(m_pServer->url("/steady"), 0, 0, 400); });
        QCOMPARE(o.nReports, 1);
        QVERIFY2(o.bOk, qPrintable(o.strError));
        QCOMPARE(o.body.size(), 80);
        QVERIFY(o.nElapsedMs >= 1000);
    }

    void answerLargerThanTheBufferIsNotASuccess()
    {
        // Nobody reads before the completion slot does, so 4 MiB have to fit the receive buffer or
        // fail.
        QByteArray big(4 * 1024 * 1024, 'b');
        m_pServer->route("/big", HttpResponse::text(200, big, "application/octet-stream"));
        const Outcome o = run([&](QHttpClient* c) { c->get(m_pServer->url("/big"), 0, 0, 3000); });
        QCOMPARE(o.nReports, 1);
        QVERIFY(!o.bOk);
        QCOMPARE(o.strError, QStringLiteral("Answer larger than the receive buffer."));

        // The counterpart: 512 KiB fit the buffer without a reader and must arrive complete.
        const QByteArray medium(512 * 1024, 'm');
        m_pServer->route("/medium", HttpResponse::text(200, medium, "application/octet-stream"));
        const Outcome m = run([&](QHttpClient* c) { c->get(m_pServer->url("/medium"), 0, 0, 3000); });
        QVERIFY(m.bOk);
        QCOMPARE(m.body, medium);
    }

    // Without a time-out of its own the request has no inactivity bound; a full buffer that
    // nobody drains must still end it, with exactly one report.
    void answerLargerThanTheBufferWithoutTimeout()
    {
        m_pServer->route("/big0", heldBackAnswer());
        // The report must come within 15 s, while the server sends its second half only after 60
        // s. The end can therefore only be the client's own decision.
        const Outcome o = run([&](QHttpClient* c) { c->get(m_pServer->url("/big0"), 0, 0, 0); }, 15000);
        QCOMPARE(o.nReports, 1);
        QVERIFY(!o.bOk);
        QCOMPARE(o.strError, QStringLiteral("Answer larger than the receive buffer."));
        QVERIFY(o.bDeleted);
    }

    // A ranged GET or a POST while a request runs abandons it: the old request is reported as
    // failed at once, the new one once when it ends, and only then does the client go.
    void replacingARunningRequest_data()
    {
        QTest::addColumn<bool>("post");
        QTest::newRow("ranged GET") << false;
        QTest::newRow("POST") << true;
    }

    void replacingARunningRequest()
    {
        QFETCH(bool, post);
        HttpResponse slow = HttpResponse::json("{\"n\":1}");
        slow.delayMs = 1500;
        m_pServer->route("/old", slow);
        m_pServer->setHandler([](const HttpRequest& r) {
            // Echoes method and range, so the body alone shows which request was answered and how
            // it was sent.
            return HttpResponse::json("{\"method\":\"" + r.method + "\",\"range\":\"" + r.header("range") + "\"}");
        });
        const QByteArray data("x=1");
        // The failure report of the old request already ends run()'s wait, so the new answer has
        // to arrive in the quiet time. Its 2000 ms also exceed the old answer's 1500 ms, so a late
        // second report for the old request would be counted.
        const Outcome o = run([&](QHttpClient* c) {
            QVERIFY(c->get(m_pServer->url("/old"), 0, 0, 5000));
            // The old request must have reached the server, or there would be nothing running to
            // replace.
            QVERIFY(m_pServer->waitForRequests(1));
            if (post)
                QVERIFY(c->post(m_pServer->url("/replacement"), data.constData(), data.size(), "text/plain", 5000));
            else
                QVERIFY(c->get(m_pServer->url("/replacement"), 0, 4, 5000));
        }, 5000, 2000);
        // The order matters: first the failure of the abandoned request, then the success of its
        // replacement.
        QCOMPARE(o.reports, QList<bool>({false, true}));
        QCOMPARE(o.body, post ? QByteArray("{\"method\":\"POST\",\"range\":\"\"}")
                              : QByteArray("{\"method\":\"GET\",\"range\":\"bytes=0-3\"}"));
        QCOMPARE(o.url, m_pServer->url("/replacement"));
        QVERIFY(o.bDeleted);
    }

    // The buffer may be read from another thread; the back-pressure timer, which the client's
    // own thread may release at any time, is then stopped on that thread.
    void readAllFromAnotherThread()
    {
        m_pServer->route("/full", heldBackAnswer());
        QHttpClient client(nullptr, 0);
        QSignalSpy done(&client, &QHttpClient::downloadCompleted);
        client.get(m_pServer->url("/full"), 0, 0, 0); // bounded only by the wait for a reader
        // Waits until at least 1048576 bytes are buffered; the server has sent twice that much and
        // then pauses.
        QTRY_VERIFY_WITH_TIMEOUT(client.peekAll().size() > 1048575, 15000);
        // Whether the reply still signals arrivals once the buffer is full depends on how the
        // bytes came in; the tick it would cause is made here, so the timer surely runs.
        QVERIFY(QMetaObject::invokeMethod(&client, "onReadReplyBuf"));
        QVERIFY(backPressureTimer(&client) && backPressureTimer(&client)->isActive());
        // A full buffer must not have ended the request yet, or the reader thread below would meet
        // a finished client.
        QCOMPARE(done.count(), 0);

        g_threadMessages.clear();
        // Installed only around the reader thread. The handler is put back after join(), when no
        // message of that thread can still be on its way.
        const QtMessageHandler previous = qInstallMessageHandler(captureFromAnyThread);
        QByteArray fromThread;
        std::thread reader([&client, &fromThread] { client.readAll(fromThread); });
        reader.join();
        qInstallMessageHandler(previous);
        {
            QMutexLocker lock(&g_threadMessagesMutex);
            QVERIFY2(g_threadMessages.isEmpty(), qPrintable(g_threadMessages.join('\n')));
        }
        QVERIFY(fromThread.size() > 1048575);
        // readAll() copies and does not consume, so the buffer still holds the same bytes
        // afterwards.
        QCOMPARE(fromThread, client.peekAll());

        // Stopped by the client's own thread once its events run.
        QTRY_VERIFY(!backPressureTimer(&client) || !backPressureTimer(&client)->isActive());
        // Ends the request explicitly, as the server would hold the connection for up to a minute.
        client.abort();
    }

    void readerThatDrainsGetsAWholeLargeAnswer()
    {
        QByteArray big(3 * 1024 * 1024, '\0');
        // Neighbouring bytes differ by 7, so swapped or misplaced bytes show in the comparison,
        // which a uniform filling would hide.
        for (int i = 0; i < big.size(); ++i)
            big[i] = char(i * 7);
        m_pServer->route("/stream", HttpResponse::text(200, big, "application/octet-stream"));
        QByteArray received;
        const Outcome o = run([&](QHttpClient* c) {
            connect(c, &QHttpClient::readyRead, this, [&received](QHttpClient* p) {
                char buf[65536];
                int n;
                // One signal can stand for more than 64 KiB, so the loop reads until nothing is
                // left. Leaving data behind would let the buffer fill up as in
                // answerLargerThanTheBufferIsNotASuccess.
                while ((n = p->read(buf, sizeof buf)) > 0)
                    received.append(buf, n);
            });
            c->get(m_pServer->url("/stream"), 0, 0, 3000);
        });
        QVERIFY2(o.bOk, qPrintable(o.strError));
        // read() removes what it returns, so the bytes collected on the way and the rest fetched
        // in the completion slot join without gap or overlap.
        QCOMPARE(received + o.body, big);
    }

    void readMovesBytesAndReadAllKeepsThem()
    {
        m_pServer->route("/25", HttpResponse::text(200, "0123456789abcdefghijklmno"));
        QHttpClient client(nullptr, 0);
        QSignalSpy spy(&client, &QHttpClient::downloadCompleted);
        client.get(m_pServer->url("/25"), 0, 0, 3000);
        QTRY_COMPARE(spy.count(), 1);
        char buf[10];
        // Takes 10 of the 25 bytes, so both readAll() calls below must give the same remaining 15.
        QCOMPARE(client.read(buf, 10), 10);
        QCOMPARE(QByteArray(buf, 10), QByteArray("0123456789"));
        QByteArray a, b;
        client.readAll(a);
        client.readAll(b);
        QCOMPARE(a, QByteArray("abcdefghijklmno"));
        QCOMPARE(b, a);
        QCOMPARE(client.peekAll(), a);
    }

    // Covers three ways to fail: an HTTP status, the client's own time-out and a connection nobody
    // accepts. The empty path selects the last one.
    void passwordNeverReachesTheLog_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("http error") << QStringLiteral("/deviceconfig.html") << 404;
        QTest::newRow("time-out") << QStringLiteral("/slowlogin") << 0;
        QTest::newRow("refused") << QString() << 0;
    }

    void passwordNeverReachesTheLog()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        // Contains characters that change in a URL: the percent sign becomes %25, the space %20
        // and the exclamation mark %21. The plain and the encoded form therefore differ and both
        // need searching.
        const QString strSecret = QStringLiteral("Pw%Geheim 9!");
        QUrl url;
        if (path.isEmpty()) {
            url = QUrl(QStringLiteral("https://localhost:1/deviceconfig.html"));
        } else {
            url = m_pServer->url(path);
            HttpResponse slow = HttpResponse::json("{}");
            // Far longer than the request's time-out of 300 ms, so the time-out row really ends by
            // time-out.
            slow.delayMs = 2000;
            m_pServer->route("/slowlogin", slow);
            m_pServer->route("/deviceconfig.html", HttpResponse::text(status ? status : 200, "x"));
        }
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("method"), QStringLiteral("login"));
        // Encoded beforehand, because QUrlQuery takes percent sequences as they are and a bare
        // percent sign would be ambiguous.
        query.addQueryItem(QStringLiteral("password"), QUrl::toPercentEncoding(strSecret));
        query.addQueryItem(QStringLiteral("account"), QStringLiteral("42"));
        url.setQuery(query);

        g_debugLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
        const Outcome o = run([&](QHttpClient* c) { c->get(url, 0, 0, 300); });
        qInstallMessageHandler(previous);

        QVERIFY(!o.bOk);
        const QString strAll = g_debugLines.join(QLatin1Char('\n'));
        // Proves that the failure was logged at all; on an empty log the searches for the password
        // would pass without meaning anything.
        QVERIFY2(strAll.contains(QStringLiteral("http err(")), qPrintable(strAll));
        // The other parameters must survive, which shows that only the password's value is taken
        // out and not the whole query.
        QVERIFY2(strAll.contains(QStringLiteral("account=42")), qPrintable(strAll));
        // Looks for the plain form, the fully encoded form and the middle word, which stays the
        // same in either encoding.
        for (const QString& form : {strSecret, QString::fromLatin1(QUrl::toPercentEncoding(strSecret)),
                                    QStringLiteral("Geheim")})
            QVERIFY2(!strAll.contains(form), qPrintable(strAll));
        QVERIFY(!o.strError.contains(QStringLiteral("Geheim")));
    }

    void scrubPassword_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // User name and password are the same single letter here, so blindly replacing that letter
        // in the text would damage ordinary words.
        const QString login = QStringLiteral("https://h:11443/z/deviceconfig.html?method=login&user=e&password=e&account=1");
        const QString clean = QStringLiteral("https://h:11443/z/deviceconfig.html?method=login&user=e&password=&account=1");
        QTest::newRow("short password elsewhere in the line")
            << login << QStringLiteral("1: Connection refused (server is here)")
            << QStringLiteral("1: Connection refused (server is here)");
        QTest::newRow("the URL itself") << login << QStringLiteral("Error transferring ") + login + " - server replied: Not Found"
                                        << QStringLiteral("Error transferring ") + clean + " - server replied: Not Found";
        // The parameter's name decides: the value after password= goes, while the equal value
        // after user= stays.
        QTest::newRow("user name equal to the password stays") << login << QStringLiteral("user=e&password=e")
                                                               << QStringLiteral("user=e&password=");
        // The exclamation mark stands unencoded here, while a later row's text has it as %21 and
        // the space as a plus sign. Matching must not depend on one spelling.
        const QString strEncoded = QStringLiteral("https://h/p?password=Pw%25Geheim%209!&x=1");
        QTest::newRow("decoded in the text") << strEncoded << QStringLiteral("at p?password=Pw%Geheim 9!&x=1 (Geheim)")
                                             << QStringLiteral("at p?password=&x=1 (Geheim)");
        QTest::newRow("other encoding in the text") << strEncoded << QStringLiteral("at p?password=Pw%25Geheim+9%21&x=1")
                                                    << QStringLiteral("at p?password=&x=1");
        // The password disappears together with its colon, even in a different address than the
        // request's, while a word that merely begins with the same letters stays.
        QTest::newRow("user information") << QStringLiteral("https://u:pw@h/p") << QStringLiteral("to ftp://u:pw@h/q pwned")
                                          << QStringLiteral("to ftp://u@h/q pwned");
    }

    void scrubPassword()
    {
        QFETCH(QString, url);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(QHttpClient::scrubPassword(text, QUrl(url)), expected);
    }

    void slotsInTheirOrder()
    {
        const QMetaObject& mo = QHttpClient::staticMetaObject;
        QStringList methods;
        // methodOffset() skips what QObject brings along, leaving the class's own signals and
        // slots in their index order.
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
            methods << QString::fromLatin1(mo.method(i).methodSignature());
        QCOMPARE(methods, QStringList({"downloadCompleted(bool,QHttpClient*)", "readyRead(QHttpClient*)",
                                       "httpFinished()", "httpReadyRead()",
                                       "httpError(QNetworkReply::NetworkError)", "onReadReplyBuf()",
                                       "onTimeout()"}));
        QCOMPARE(mo.method(mo.indexOfMethod("onTimeout()")).access(), QMetaMethod::Public);
        // Being private does not hinder invokeMethod(), which finds the slot by its name;
        // readAllFromAnotherThread relies on that.
        QCOMPARE(mo.method(mo.indexOfMethod("onReadReplyBuf()")).access(), QMetaMethod::Private);
    }

    void loggableUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("query") << "https://h/a.html?user=u&password=p1&x=2"
                               << "https://h/a.html?user=u&password=&x=2";
        // Each password parameter is emptied, not only the first.
        QTest::newRow("twice") << "https://h/?password=a&password=b" << "https://h/?password=&password=";
        QTest::newRow("user info") << "https://u:secret@h/p" << "https://u@h/p";
        // The parameter's name has to match as a whole, so passwordx keeps its value.
        QTest::newRow("none") << "https://h/p?passwordx=1" << "https://h/p?passwordx=1";
    }

    void loggableUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(QHttpClient::loggableUrl(QUrl(url)), expected);
    }
};

// The .moc file is included after the class because Q_OBJECT stands in a .cpp file; without it the
// class's meta-object code would be missing at link time.
ZENTRO_TEST_MAIN(TestQHttpClient)
#include "tst_qhttpclient.moc"
