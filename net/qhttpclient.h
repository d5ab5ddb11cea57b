#ifndef QHTTPCLIENT_H
#define QHTTPCLIENT_H

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;

// One HTTP(S) request and its single report. The requester creates the client with itself
// as parent, starts a GET or POST, and receives exactly one downloadCompleted; a client made
// by create() then deletes itself (deferred, so queued receivers still find it alive).
//
// The time-out bounds the wait for the answer and every pause while it arrives; a transfer
// that keeps moving is never cut. Received bytes are buffered with back pressure: the answer
// is reported as a success only when it arrived whole, and a full buffer that nobody drains
// ends the request as a failure, also when the request has no time-out.
class QHttpClient : public QObject
{
    Q_OBJECT

public:
    explicit QHttpClient(QObject* parent = nullptr, int nTag = 0);
    ~QHttpClient() override;

    static QHttpClient* create(int nTag, QObject* parent);

    int tag() const { return m_nTag; }

    // False (nothing sent) when the same URL was requested less than nTimeoutMs ago. A plain
    // GET (no range) while another request runs does not stop it: the running request goes
    // on to its end unreported, then the new URL is requested with a time-out of 6000 ms and
    // only it is reported. A ranged GET, or a POST, abandons the running request instead:
    // that one is reported as failed at once, and the new one is reported once when it ends.
    bool get(const QUrl& url, qint64 nStart = 0, qint64 nLength = 0, int nTimeoutMs = 0);
    bool post(const QUrl& url, const char* pData, int nLen, const char* pszContentType,
              int nTimeoutMs = 0);

    // The buffer may be read from any thread while the client's own thread fills it.
    QByteArray& readAll(QByteArray& out);
    QByteArray peekAll();
    int read(char* pBuf, int nMax);
    void abort();

    // The last request's URL and POST body stay readable after the report, so that a failed
    // upload can be sent again.
    const QUrl& url() const { return m_url; }
    const QByteArray& postData() const { return m_postData; }
    const QString& errorString() const { return m_strError; }
    qint64 rangeFirst() const { return m_nRangeFirst; }
    qint64 rangeLength() const { return m_nRangeLength; }
    qint64 totalLength() const { return m_nTotalLength; }

    static QNetworkAccessManager* networkManagerForThread();
    // Destroys every thread's manager and waits until their threads have left the process.
    static void clearNetworkManagers();

    // Conveniences kept for callers outside the main program.
    static void fireAndForgetGet(const QString& strUrl, int nTimeoutMs);
    static bool query(QObject* pReceiver, int nTag, const QByteArray& url, int nTimeoutMs);
    static bool queryf(QObject* pReceiver, int nTag, const char* pszFormat, ...)
        Q_ATTRIBUTE_FORMAT_PRINTF(3, 4);
    QByteArray urlPath() const;
    QByteArray urlHost() const;
    static void freeByteArray(QByteArray& data);

    // The URL as it may appear in a log: every "password" query value is left out.
    static QString loggableUrl(const QUrl& url);
    // text with every form of url replaced by its loggable form, and every password value
    // that follows "password=" or stands in a URL's user information taken out; the rest
    // of the text stays as it is.
    static QString scrubPassword(QString text, const QUrl& url);

signals:
    void downloadCompleted(bool bOk, QHttpClient* pHttpQuery);
    void readyRead(QHttpClient* pHttpQuery);

private slots:
    void httpFinished();
    void httpReadyRead();
    void httpError(QNetworkReply::NetworkError errorCode);
    void onReadReplyBuf();

public slots:
    void onTimeout();

private:
    bool startGet(const QUrl& url, qint64 nStart, qint64 nLength, int nTimeoutMs);
    bool startPost(const QUrl& url, const QByteArray& data, const QByteArray& contentType,
                   int nTimeoutMs);
    void abandonRunningReply();
    void prepareRequest(const QUrl& url, int nTimeoutMs);
    void attachReply(QNetworkReply* pReply);
    void restartInactivityTimer();
    void stopReadTimer();
    qint64 bufferedBytes() const;
    bool followRedirect(const QUrl& target, int nStatus);
    void releaseReply();
    void releaseReadTimer();
    bool takeReplyBytes(bool bIgnoreLimit);
    qint64 bufferedBytesLocked() const;
    void reportFailure(const QString& strError);
    void report(bool bOk);

    // Guarded: the network managers, which own their replies, may go before the client does
    // (at the end of a run), and the client must never reach a reply deleted with them.
    QPointer<QNetworkReply> m_pReply;
    QUrl m_url;
    bool m_bAborted = false;
    int m_nLastRequestMs = 0;
    QTimer m_timer;
    int m_nTag;
    qint64 m_nRangeFirst = 0;
    qint64 m_nRangeLength = 0;
    qint64 m_nTotalLength = -1;
    QString m_strError;
    bool m_bAutoDelete = false;
    mutable QMutex m_mutex;
    QList<QByteArray> m_chunks;
    QTimer* m_pReadTimer = nullptr;
    QUrl m_pendingUrl;
    QByteArray m_postData;

    QByteArray m_postContentType; // sent again when a 307/308 asks to re-post
    bool m_bPost = false;         // the current request is a POST
    int m_nTimeoutMs = 0;         // inactivity bound of the current request
    int m_nRedirects = 0;         // redirects followed for the requester's request
    bool m_bReplacing = false;    // a new request takes over: the old one's report keeps the client
};

#endif
