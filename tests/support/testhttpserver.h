#ifndef TESTHTTPSERVER_H
#define TESTHTTPSERVER_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>
#include <QUrlQuery>
#include <QWaitCondition>

#include <functional>
#include <memory>

class QThread;
class TestCa;

// One request as the server received it.
struct HttpRequest
{
    QByteArray method;
    QByteArray target;                  // path and query as sent
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray path() const;
    QUrlQuery query() const;
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

// A scripted answer: status, headers and body, with optional pauses.
struct HttpResponse
{
    struct Piece
    {
        int delayMs;
        QByteArray data;
    };

    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;          // before the status line
    QList<Piece> pieces;      // when set, the body is sent as these, each after its pause
    bool contentLength = true; // false: no Content-Length, the connection closes after the body
    bool hangUp = false;      // after delayMs, close without answering
    // When set, the body goes on after the pieces with what this gives, call after call,
    // until it gives an empty array (an endless body never does). It is called only as the
    // connection drains, so a large or endless body is never held in memory. Give the length
    // as a header of your own, or none with contentLength false.
    std::function<QByteArray()> stream;

    HttpResponse& header(const QByteArray& name, const QByteArray& value);

    static HttpResponse text(int status, const QByteArray& body,
                             const QByteArray& contentType = "text/plain");
    static HttpResponse json(const QByteArray& body, int status = 200);
    static HttpResponse redirect(int status, const QByteArray& location);
    // 206 with Content-Range for a "Range: bytes=a-b" or "bytes=a-" request, 200 without
    // one, 416 for a range outside the body.
    static HttpResponse ranged(const QByteArray& body, const HttpRequest& request);
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

// An HTTP/1.1 server on 127.0.0.1 running in a thread of its own, so a test may block its
// own thread while the server answers. With a TestCa it speaks TLS with the CA's server
// certificate. Handlers run on the server's thread.
class TestHttpServer
{
public:
    explicit TestHttpServer(const TestCa* pCa = nullptr);
    // TLS with a certificate and key from elsewhere (files a script made, for example).
    TestHttpServer(const QSslCertificate& cert, const QSslKey& key);
    ~TestHttpServer();

    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    bool listen(quint16 nPort = 0, const QString& strAddress = QStringLiteral("127.0.0.1"));
    quint16 port() const { return m_nPort; }
    bool isTls() const { return m_bTls; }
    // "https://localhost:port" with TLS, "http://127.0.0.1:port" without (the address
    // listened on when it is not loopback).
    QUrl url(const QString& strPathAndQuery = QStringLiteral("/")) const;

    // Exact path (without query) → answer; the handler sees every request without a route.
    void route(const QByteArray& path, const HttpResponse& response);
    void setHandler(const HttpHandler& handler);

    QList<HttpRequest> requests() const;
    int requestCount() const;
    void clearLog();
    // Waits until at least n requests arrived, processing the caller's events meanwhile.
    bool waitForRequests(int n, int nTimeoutMs = 5000) const;

    // Called on the server thread for each complete request.
    HttpResponse answer(const HttpRequest& request);

private:
    class Worker;

    std::unique_ptr<QThread> m_pThread;
    Worker* m_pWorker = nullptr;
    bool m_bTls = false;
    quint16 m_nPort = 0;
    QString m_strAddress = QStringLiteral("127.0.0.1");

    mutable QMutex m_mutex;
    mutable QWaitCondition m_requestArrived;
    QList<HttpRequest> m_log;
    QMap<QByteArray, HttpResponse> m_routes;
    HttpHandler m_handler;
};

#endif
