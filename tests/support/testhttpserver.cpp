/*
 * Answers HTTP/1.1 requests with scripted responses, plain or over TLS, from a thread of its own.
 * The Worker accepts connections there and gives each socket a Connection, which cuts requests out
 * of the incoming bytes, asks answer() for the response and sends it piece by piece with timers.
 * The test's thread sets routes and a handler and reads the log; these are shared with the server
 * thread and guarded by m_mutex. Starting and stopping are run inside the server thread while the
 * caller waits.
 */
#include "testhttpserver.h"

#include "testca.h"
#include "testwait.h"

#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

QByteArray HttpRequest::path() const
{
    // "/a?x=1" gives "/a"; without a question mark the whole target is the path.
    const int nQuery = target.indexOf('?');
    return nQuery < 0 ? target : target.left(nQuery);
}

QUrlQuery HttpRequest::query() const
{
    const int nQuery = target.indexOf('?');
    return nQuery < 0 ? QUrlQuery() : QUrlQuery(QString::fromUtf8(target.mid(nQuery + 1)));
}

HttpResponse& HttpResponse::header(const QByteArray& name, const QByteArray& value)
{
    headers.append(qMakePair(name, value));
    return *this;
}

HttpResponse HttpResponse::text(int status, const QByteArray& body, const QByteArray& contentType)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    response.header("Content-Type", contentType);
    return response;
}

HttpResponse HttpResponse::json(const QByteArray& body, int status)
{
    return text(status, body, "application/json; charset=utf-8");
}

HttpResponse HttpResponse::redirect(int status, const QByteArray& location)
{
    HttpResponse response = text(status, QByteArray());
    response.header("Location", location);
    return response;
}

HttpResponse HttpResponse::ranged(const QByteArray& body, const HttpRequest& request)
{
    // For a 10-byte body, "bytes=2-5" gives nFirst 2 and nLast 5, so four bytes go out as "bytes
    // 2-5/10". "bytes=4-" keeps nLast at 9, and "bytes=4-99" is cut back to 9.
    const QByteArray range = request.header("range");
    if (!range.startsWith("bytes="))
        return text(200, body, "application/octet-stream");
    const QByteArray spec = range.mid(6);
    const int nDash = spec.indexOf('-');
    bool bFirstOk = false;
    const qint64 nFirst = spec.left(nDash).toLongLong(&bFirstOk);
    const QByteArray lastText = spec.mid(nDash + 1);
    qint64 nLast = body.size() - 1;
    if (!lastText.isEmpty())
        nLast = qMin(nLast, lastText.toLongLong());
    if (nDash < 0 || !bFirstOk || nFirst >= body.size() || nLast < nFirst)
        return text(416, QByteArray()).header("Content-Range", "bytes */" + QByteArray::number(body.size()));
    HttpResponse response = text(206, body.mid(int(nFirst), int(nLast - nFirst + 1)),
                                 "application/octet-stream");
    response.header("Content-Range", "bytes " + QByteArray::number(nFirst) + '-'
                                         + QByteArray::number(nLast) + '/'
                                         + QByteArray::number(body.size()));
    return response;
}

namespace {

const char* reasonPhrase(int nStatus)
{
    switch (nStatus) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    // Other codes are still sent with their number, which is what clients go by.
    default: return "Status";
    }
}

// One client connection: parses requests one after another (keep-alive) and writes the
// scripted answers with their pauses.
class Connection : public QObject
{
public:
    // The socket is the parent, so its deleteLater() on disconnect destroys this object too, and
    // with it the timers still waiting to send.
    Connection(QTcpSocket* pSocket, TestHttpServer* pServer)
        : QObject(pSocket)
        , m_pSocket(pSocket)
        , m_pServer(pServer)
    {
        connect(pSocket, &QIODevice::readyRead, this, &Connection::onReadyRead);
        connect(pSocket, &QAbstractSocket::disconnected, pSocket, &QObject::deleteLater);
    }

private:
    void onReadyRead()
    {
        // The buffer may hold part of a request or several at once. While one is being answered
        // the others stay in it, so answers go out in request order and never mix; the end of an
        // answer calls this method again for what is left.
        m_buffer += m_pSocket->readAll();
        while (!m_bBusy && parseOne()) {
        }
    }

    bool parseOne()
    {
        // An incomplete head or body returns false with the buffer untouched, and parsing starts
        // over when more bytes arrive.
        const int nHeaderEnd = m_buffer.indexOf("\r\n\r\n");
        if (nHeaderEnd < 0)
            return false;
        const QList<QByteArray> lines = m_buffer.left(nHeaderEnd).split('\n');
        HttpRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int nColon = lines[i].indexOf(':');
            // Names are stored in lower case, so lookups such as "range" don't depend on how the
            // client wrote them. trimmed() also drops the carriage return left by splitting at the
            // line feed.
            if (nColon > 0)
                request.headers.insert(lines[i].left(nColon).trimmed().toLower(),
                                       lines[i].mid(nColon + 1).trimmed());
        }
        const int nLength = request.header("content-length").toInt();
        // With the blank line found at 50 and a Content-Length of 5, the request takes 50 + 4 + 5
        // = 59 bytes; anything after them belongs to the next request.
        if (m_buffer.size() < nHeaderEnd + 4 + nLength)
            return false;
        request.body = m_buffer.mid(nHeaderEnd + 4, nLength);
        m_buffer.remove(0, nHeaderEnd + 4 + nLength);

        // Stops the loop in onReadyRead() after this request, until the answer has been sent.
        m_bBusy = true;
        send(m_pServer->answer(request));
        return true;
    }

    void send(const HttpResponse& response)
    {
        QPointer<QTcpSocket> pSocket(m_pSocket);
        // Precise: pieces scheduled far ahead would otherwise drift by up to 5 % of their delay
        // and bunch together.
        auto later = [this, pSocket](int nMs, std::function<void()> fn) {
            // With this object as context, the timer is dropped when the connection is destroyed.
            // The state check skips steps that fall due after the client has left, so fn may use
            // pSocket without testing it.
            QTimer::singleShot(nMs, Qt::PreciseTimer, this, [pSocket, fn] {
                if (pSocket && pSocket->state() == QAbstractSocket::ConnectedState)
                    fn();
            });
        };
        if (response.hangUp) {
            // Nothing is written, not even a status line, and the connection stays busy until it
            // is cut off.
            later(response.delayMs, [pSocket] { pSocket->abort(); });
            return;
        }

        // Pieces take the place of the body, which is sent only when there are none.
        QList<HttpResponse::Piece> pieces = response.pieces;
        if (pieces.isEmpty())
            pieces.append({0, response.body});
        qint64 nLength = 0;
        for (const auto& piece : pieces)
            nLength += piece.data.size();

        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
            + reasonPhrase(response.status) + "\r\n";
        for (const auto& h : response.headers)
            head += h.first + ": " + h.second + "\r\n";
        // Without a length, the client can tell the end of the body only by the connection
        // closing, so end() below closes it.
        if (response.contentLength)
            head += "Content-Length: " + QByteArray::number(nLength) + "\r\n";
        else
            head += "Connection: close\r\n";
        head += "\r\n";

        // Delays add up from the moment the request was parsed: a delayMs of 100 and pieces with
        // 50 and 200 send the head at 100 ms and the pieces at 150 and 350 ms.
        int nAt = response.delayMs;
        later(nAt, [pSocket, head] { pSocket->write(head); });
        for (const auto& piece : pieces) {
            nAt += piece.delayMs;
            const QByteArray data = piece.data;
            later(nAt, [pSocket, data] { pSocket->write(data); });
        }
        const bool bClose = !response.contentLength;
        auto end = [this, pSocket, bClose] {
            if (bClose) {
                // Unlike abort(), this lets data still waiting go out before the connection
                // closes.
                pSocket->disconnectFromHost();
                return;
            }
            m_bBusy = false;
            // No new readyRead comes for a request that is already in the buffer, so it has to be
            // picked up here.
            onReadyRead();
        };
        if (response.stream) {
            later(nAt, [this, pSocket, stream = response.stream, end] { startStream(stream, end); });
            return;
        }
        later(nAt, end);
    }

    // Writes what stream gives whenever what waits to go out runs low.
    void startStream(const std::function<QByteArray()>& stream, const std::function<void()>& end)
    {
        // 4 MiB. Stopping there keeps an endless stream from filling memory when the client reads
        // slowly.
        constexpr qint64 kLowWater = 4 << 20;
        auto* pSsl = qobject_cast<QSslSocket*>(m_pSocket);
        // A TLS socket holds data in two places, plain bytes not yet encrypted and encrypted bytes
        // not yet sent, so both count.
        auto pending = [this, pSsl] {
            return m_pSocket->bytesToWrite() + (pSsl ? pSsl->encryptedBytesToWrite() : 0);
        };
        // Each connect() below stores its own copy of pump, so the flag is shared between the
        // copies. The connections outlast the stream, and the flag keeps later signals from asking
        // for more data or calling end() twice.
        auto bDone = std::make_shared<bool>(false);
        auto pump = [this, stream, end, pending, bDone] {
            while (!*bDone && pending() < kLowWater
                   && m_pSocket->state() == QAbstractSocket::ConnectedState) {
                const QByteArray data = stream();
                // An empty chunk marks the end of the stream, so a stream can't return one to mean
                // "nothing yet".
                if (data.isEmpty()) {
                    *bDone = true;
                    end();
                    return;
                }
                m_pSocket->write(data);
            }
        };
        connect(m_pSocket, &QIODevice::bytesWritten, this, pump);
        if (pSsl)
            connect(pSsl, &QSslSocket::encryptedBytesWritten, this, pump);
        // Fills the queue for the first time; from then on, written bytes call pump again.
        pump();
    }

    QTcpSocket* m_pSocket;
    TestHttpServer* m_pServer;
    QByteArray m_buffer;
    bool m_bBusy = false;
};

} // namespace

// Lives in the server's thread, so the sockets it creates and their Connection objects belong to
// that thread as well.
class TestHttpServer::Worker : public QTcpServer
{
public:
    Worker(TestHttpServer* pOwner, const QSslCertificate& cert, const QSslKey& key)
        : m_pOwner(pOwner)
        , m_cert(cert)
        , m_key(key)
    {
    }

protected:
    void incomingConnection(qintptr handle) override
    {
        // A null certificate is what selects plain HTTP.
        if (m_cert.isNull()) {
            auto* pSocket = new QTcpSocket(this);
            pSocket->setSocketDescriptor(handle);
            new Connection(pSocket, m_pOwner);
            return;
        }
        auto* pSocket = new QSslSocket(this);
        if (!pSocket->setSocketDescriptor(handle)) {
            delete pSocket;
            return;
        }
        pSocket->setLocalCertificate(m_cert);
        pSocket->setPrivateKey(m_key);
        // Created before the handshake starts, so readyRead is already connected when the first
        // decrypted bytes arrive.
        new Connection(pSocket, m_pOwner);
        pSocket->startServerEncryption();
    }

private:
    TestHttpServer* m_pOwner;
    QSslCertificate m_cert;
    QSslKey m_key;
};

TestHttpServer::TestHttpServer(const TestCa* pCa)
    : TestHttpServer(pCa ? pCa->serverCertificate() : QSslCertificate(),
                     pCa ? pCa->serverKey() : QSslKey())
{
}

TestHttpServer::TestHttpServer(const QSslCertificate& cert, const QSslKey& key)
    : m_pThread(new QThread)
    , m_bTls(!cert.isNull())
{
    // Made without a parent, because Qt refuses to move an object that has one to another thread.
    // The finished signal deletes it instead.
    m_pWorker = new Worker(this, cert, key);
    m_pWorker->moveToThread(m_pThread.get());
    QObject::connect(m_pThread.get(), &QThread::finished, m_pWorker, &QObject::deleteLater);
    m_pThread->start();
}

TestHttpServer::~TestHttpServer()
{
    // Closes the listener in its own thread, then stops the thread and waits, so no handler runs
    // once the destructor is done. Destroying the server from its own handler would deadlock,
    // since that thread would wait for itself.
    QMetaObject::invokeMethod(m_pWorker, [this] { m_pWorker->close(); }, Qt::BlockingQueuedConnection);
    m_pThread->quit();
    m_pThread->wait();
}

bool TestHttpServer::listen(quint16 nPort, const QString& strAddress)
{
    bool bOk = false;
    m_strAddress = strAddress;
    QMetaObject::invokeMethod(
        m_pWorker,
        [&] {
            // The lambda may capture locals by reference because the caller blocks until it has
            // run. With nPort 0 the system picks a free port, so the real one is read back for
            // url().
            bOk = m_pWorker->listen(QHostAddress(strAddress), nPort);
            m_nPort = m_pWorker->serverPort();
        },
        Qt::BlockingQueuedConnection);
    return bOk;
}

QUrl TestHttpServer::url(const QString& strPathAndQuery) const
{
    const bool bLoopback = m_strAddress == QLatin1String("127.0.0.1");
    const QString strHost = bLoopback ? (m_bTls ? QStringLiteral("localhost") : m_strAddress) : m_strAddress;
    return QUrl(QStringLiteral("%1://%2:%3").arg(m_bTls ? "https" : "http", strHost).arg(m_nPort)
                + strPathAndQuery);
}

void TestHttpServer::route(const QByteArray& path, const HttpResponse& response)
{
    QMutexLocker lock(&m_mutex);
    m_routes.insert(path, response);
}

void TestHttpServer::setHandler(const HttpHandler& handler)
{
    QMutexLocker lock(&m_mutex);
    m_handler = handler;
}

QList<HttpRequest> TestHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_log;
}

int TestHttpServer::requestCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_log.size();
}

void TestHttpServer::clearLog()
{
    QMutexLocker lock(&m_mutex);
    m_log.clear();
}

bool TestHttpServer::waitForRequests(int n, int nTimeoutMs) const
{
    // Counts the whole log since the last clearLog(), not just requests arriving during the wait.
    // A request is logged before its answer is sent, so the client may still be waiting when this
    // returns.
    return waitProcessingEvents(m_mutex, m_requestArrived, [&] { return m_log.size() >= n; },
                                nTimeoutMs);
}

// Called by a Connection in the server thread. A route for the path comes first, then the handler,
// then a 404.
HttpResponse TestHttpServer::answer(const HttpRequest& request)
{
    HttpHandler handler;
    {
        QMutexLocker lock(&m_mutex);
        m_log.append(request);
        m_requestArrived.wakeAll();
        // Looked up without the query, so "/a?x=1" finds the route "/a".
        const auto it = m_routes.constFind(request.path());
        if (it != m_routes.constEnd())
            return it.value();
        // Copied so that it can run after the lock is released. The handler may then call methods
        // such as requests() or route(), which take the same mutex, and a slow handler doesn't
        // block the test's thread there.
        handler = m_handler;
    }
    if (handler)
        return handler(request);
    return HttpResponse::text(404, "not found");
}
