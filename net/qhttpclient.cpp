#include "qhttpclient.h"

#include "networkthreads.h"
#include "tickclock.h"

#include <QDebug>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QUrlQuery>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>

namespace {

// Taking bytes from the reply stops once more than this many are buffered; the reply's own
// buffer is limited likewise, so TCP flow control slows a big answer down.
constexpr qint64 kBufferLimit = 1048575;
constexpr qint64 kReplyBufferSize = 1048576;
constexpr qint64 kReadPiece = 262144;
constexpr int kMergePiece = 1023;
constexpr int kBackPressureMs = 200;
constexpr int kFollowUpTimeoutMs = 6000;
constexpr int kMaxRedirects = 5;
// How long a full buffer may wait for a reader when the request has no time-out of its own.
constexpr int kDrainWaitMs = 6000;

const char kErrTooLarge[] = "Answer larger than the receive buffer.";

QMutex g_managersMutex;

// Never destroyed at exit: clearNetworkManagers empties it while Qt is still up.
std::map<Qt::HANDLE, QNetworkAccessManager>& managers()
{
    static auto* s_pManagers = new std::map<Qt::HANDLE, QNetworkAccessManager>;
    return *s_pManagers;
}

int nowMs32()
{
    // 0 means "no request yet", so a request at the clock's very first tick counts as 1.
    const int nNow = int(uint32_t(zqKtv::getTickMs()));
    return nNow == 0 ? 1 : nNow;
}

// The forms in which the URL's password may stand in a text, longest first, so that a
// shorter form never leaves the tail of a longer one behind.
QStringList passwordForms(const QUrl& url)
{
    QStringList forms;
    const QUrlQuery query(url);
    for (const auto& item : query.queryItems(QUrl::FullyEncoded)) {
        if (item.first == QLatin1String("password") && !item.second.isEmpty()) {
            forms << item.second;
            forms << QUrl::fromPercentEncoding(item.second.toUtf8());
            forms << QUrl::fromPercentEncoding(item.second.toUtf8().replace('+', ' '));
        }
    }
    forms << url.password(QUrl::FullyDecoded) << url.password(QUrl::FullyEncoded);
    forms.removeAll(QString());
    forms.removeDuplicates();
    std::sort(forms.begin(), forms.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return forms;
}

} // namespace

QHttpClient::QHttpClient(QObject* parent, int nTag)
    : QObject(parent)
    , m_timer(this)
    , m_nTag(nTag)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QHttpClient::onTimeout);
}

QHttpClient::~QHttpClient()
{
    releaseReadTimer();
    releaseReply();
}

QHttpClient* QHttpClient::create(int nTag, QObject* parent)
{
    auto* pClient = new QHttpClient(parent, nTag);
    pClient->m_bAutoDelete = true;
    return pClient;
}

bool QHttpClient::get(const QUrl& url, qint64 nStart, qint64 nLength, int nTimeoutMs)
{
    m_nRedirects = 0;
    return startGet(url, nStart, nLength, nTimeoutMs);
}

bool QHttpClient::post(const QUrl& url, const char* pData, int nLen, const char* pszContentType,
                       int nTimeoutMs)
{
    m_nRedirects = 0;
    return startPost(url, QByteArray(pData, pData ? qMax(nLen, 0) : 0), pszContentType,
                     nTimeoutMs);
}

bool QHttpClient::startGet(const QUrl& url, qint64 nStart, qint64 nLength, int nTimeoutMs)
{
    const int nNow = nowMs32();
    if (url == m_url && m_nLastRequestMs != 0
        && int(uint32_t(nNow) - uint32_t(m_nLastRequestMs)) < nTimeoutMs)
        return false;
    m_nLastRequestMs = nNow;

    if (m_pReply) {
        if (nStart == 0 && nLength == 0) {
            m_pendingUrl = url;
            return true;
        }
        const QPointer<QHttpClient> self(this);
        abandonRunningReply();
        if (!self)
            return false; // the requester deleted the client when told of the old request
    }
    releaseReadTimer();
    m_pendingUrl.clear();
    m_bPost = false;

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (nStart > 0 || nLength > 0) {
        char szRange[64];
        if (nLength > 0)
            std::snprintf(szRange, sizeof szRange, "bytes=%lld-%lld", (long long)nStart,
                          (long long)(nStart + nLength - 1));
        else
            std::snprintf(szRange, sizeof szRange, "bytes=%lld-", (long long)nStart);
        request.setRawHeader("Range", szRange);
    }
    prepareRequest(url, nTimeoutMs);
    attachReply(networkManagerForThread()->get(request));
    return true;
}

bool QHttpClient::startPost(const QUrl& url, const QByteArray& data, const QByteArray& contentType,
                            int nTimeoutMs)
{
    m_nLastRequestMs = nowMs32();
    if (m_pReply) {
        const QPointer<QHttpClient> self(this);
        abandonRunningReply();
        if (!self)
            return false;
    }
    releaseReadTimer();

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Content-Type", contentType);
    m_postData = data;
    m_postContentType = contentType;
    m_bPost = true;
    prepareRequest(url, nTimeoutMs);
    attachReply(networkManagerForThread()->post(request, m_postData));
    return true;
}

void QHttpClient::abandonRunningReply()
{
    m_bAborted = true;
    QNetworkReply* pReply = m_pReply;
    // The abort reports the abandoned request through httpError at once; the client stays,
    // since the new request still has its report to make.
    m_bReplacing = true;
    pReply->abort();
    m_bReplacing = false;
    if (m_pReply == pReply)
        releaseReply();
}

void QHttpClient::prepareRequest(const QUrl& url, int nTimeoutMs)
{
    m_strError.clear();
    m_url = url;
    {
        QMutexLocker lock(&m_mutex);
        m_chunks.clear();
    }
    m_nRangeFirst = 0;
    m_nRangeLength = 0;
    m_nTotalLength = -1;
    m_bAborted = false;
    m_nTimeoutMs = nTimeoutMs;
}

void QHttpClient::attachReply(QNetworkReply* pReply)
{
    m_pReply = pReply;
    // Bounded from the first byte on, so a big answer is slowed down by TCP, not buffered.
    m_pReply->setReadBufferSize(kReplyBufferSize);
    connect(m_pReply, &QNetworkReply::finished, this, &QHttpClient::httpFinished);
    connect(m_pReply, &QIODevice::readyRead, this, &QHttpClient::httpReadyRead);
    connect(m_pReply, &QNetworkReply::errorOccurred, this, &QHttpClient::httpError);
    // A request body that is still going out is progress too.
    connect(m_pReply, &QNetworkReply::uploadProgress, this,
            [this](qint64 nSent, qint64) {
                if (nSent > 0)
                    restartInactivityTimer();
            });
    restartInactivityTimer();
}

void QHttpClient::restartInactivityTimer()
{
    if (!m_pReply)
        return;
    if (m_nTimeoutMs > 0) {
        m_timer.start(m_nTimeoutMs);
        return;
    }
    // Without a time-out of its own the request may wait for the server as long as it
    // likes, but not for a reader: an answer stuck behind a full buffer would never end.
    if (bufferedBytes() > kBufferLimit)
        m_timer.start(kDrainWaitMs);
    else
        m_timer.stop();
}

void QHttpClient::stopReadTimer()
{
    if (m_pReadTimer)
        m_pReadTimer->stop();
}

qint64 QHttpClient::bufferedBytes() const
{
    QMutexLocker lock(&m_mutex);
    return bufferedBytesLocked();
}

QByteArray& QHttpClient::readAll(QByteArray& out)
{
    // The back-pressure timer lives on the client's own thread, which may release it at any
    // moment; another thread only asks that thread to stop it.
    if (QThread::currentThread() == thread())
        stopReadTimer();
    else
        QMetaObject::invokeMethod(this, &QHttpClient::stopReadTimer, Qt::QueuedConnection);
    QMutexLocker lock(&m_mutex);
    out.clear();
    for (const QByteArray& chunk : qAsConst(m_chunks))
        out += chunk;
    return out;
}

QByteArray QHttpClient::peekAll()
{
    QMutexLocker lock(&m_mutex);
    QByteArray out;
    for (const QByteArray& chunk : qAsConst(m_chunks))
        out += chunk;
    return out;
}

int QHttpClient::read(char* pBuf, int nMax)
{
    QMutexLocker lock(&m_mutex);
    int nDone = 0;
    while (nDone < nMax && !m_chunks.isEmpty()) {
        QByteArray& front = m_chunks.first();
        const int n = qMin(nMax - nDone, front.size());
        memcpy(pBuf + nDone, front.constData(), size_t(n));
        nDone += n;
        if (n == front.size())
            m_chunks.removeFirst();
        else
            front.remove(0, n);
    }
    return nDone;
}

void QHttpClient::abort()
{
    m_timer.stop();
    m_pendingUrl.clear();
    m_bAborted = true;
    if (m_pReply)
        m_pReply->abort();
    m_nLastRequestMs = 0;
}

QNetworkAccessManager* QHttpClient::networkManagerForThread()
{
    QMutexLocker lock(&g_managersMutex);
    return &managers()[QThread::currentThreadId()];
}

void QHttpClient::clearNetworkManagers()
{
    {
        QMutexLocker lock(&g_managersMutex);
        managers().clear();
    }
    // Called at the end of the run: the managers' threads finish their exit before the
    // process does (see NetworkThreads).
    NetworkThreads::waitUntilGone();
}

void QHttpClient::onTimeout()
{
    qint64 nBuffered = 0;
    {
        QMutexLocker lock(&m_mutex);
        nBuffered = bufferedBytesLocked();
    }
    // A stall with a full buffer means the answer does not fit, not that the server is slow.
    m_strError = QString::fromLatin1(nBuffered > kBufferLimit ? kErrTooLarge : "Time out.");
    abort();
    if (m_bAutoDelete)
        deleteLater();
}

void QHttpClient::httpReadyRead()
{
    if (!m_pReply)
        return;
    restartInactivityTimer();

    if (m_nTotalLength < 0) {
        const QByteArray range = m_pReply->rawHeader("Content-Range");
        if (!range.isEmpty()) {
            long long nFirst = 0, nLast = 0, nTotal = 0;
            if (std::sscanf(range.constData(), "bytes %lld-%lld/%lld", &nFirst, &nLast, &nTotal)
                == 3) {
                m_nRangeFirst = nFirst;
                m_nRangeLength = nLast - nFirst + 1;
                m_nTotalLength = nTotal;
            }
        } else {
            m_nTotalLength = m_pReply->rawHeader("Content-Length").toLongLong();
        }
    }
    onReadReplyBuf();
    emit readyRead(this);
}

void QHttpClient::onReadReplyBuf()
{
    if (!m_pReply)
        return;
    bool bTook = false;
    bool bFull = false;
    {
        QMutexLocker lock(&m_mutex);
        bFull = bufferedBytesLocked() > kBufferLimit;
        if (!bFull)
            bTook = takeReplyBytes(false);
    }
    if (bFull && !m_pReadTimer) {
        m_pReadTimer = new QTimer(this);
        m_pReadTimer->setInterval(kBackPressureMs);
        connect(m_pReadTimer, &QTimer::timeout, this, &QHttpClient::onReadReplyBuf,
                Qt::QueuedConnection);
        m_pReadTimer->start();
    }
    if (bTook || (bFull && !m_timer.isActive()))
        restartInactivityTimer();
}

bool QHttpClient::takeReplyBytes(bool bIgnoreLimit)
{
    bool bTook = false;
    while (m_pReply->bytesAvailable() > 0) {
        if (!bIgnoreLimit && bufferedBytesLocked() > kBufferLimit)
            break;
        const QByteArray piece = m_pReply->read(kReadPiece);
        if (piece.isEmpty())
            break;
        bTook = true;
        if (m_chunks.isEmpty() || m_chunks.last().size() > kMergePiece || piece.size() > kMergePiece)
            m_chunks.append(piece);
        else
            m_chunks.last().append(piece);
    }
    return bTook;
}

qint64 QHttpClient::bufferedBytesLocked() const
{
    qint64 n = 0;
    for (const QByteArray& chunk : m_chunks)
        n += chunk.size();
    return n;
}

void QHttpClient::httpFinished()
{
    m_timer.stop();
    if (!m_pReply)
        return;
    if (m_bAborted) {
        releaseReply();
        return;
    }

    const bool bOk = m_pReply->error() == QNetworkReply::NoError;
    const QVariant target = m_pReply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (bOk && target.isValid()) {
        const int nStatus = m_pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl resolved = m_url.resolved(target.toUrl());
        releaseReadTimer();
        releaseReply();
        followRedirect(resolved, nStatus);
        return;
    }

    if (!m_pendingUrl.isEmpty()) {
        const QUrl next = m_pendingUrl;
        m_pendingUrl.clear();
        releaseReadTimer();
        releaseReply();
        m_nRedirects = 0;
        if (!startGet(next, 0, 0, kFollowUpTimeoutMs))
            reportFailure(QStringLiteral("Repeated request refused."));
        return;
    }

    // The reply holds at most its own buffer's worth here; take it all so that the report
    // covers the whole body, unless the client's buffer is already over its limit.
    bool bWhole = true;
    {
        QMutexLocker lock(&m_mutex);
        if (bufferedBytesLocked() > kBufferLimit && m_pReply->bytesAvailable() > 0)
            bWhole = false;
        else
            takeReplyBytes(true);
    }
    releaseReadTimer();
    releaseReply();
    if (!bWhole) {
        reportFailure(QString::fromLatin1(kErrTooLarge));
        return;
    }
    if (bOk)
        report(true);
    else
        reportFailure(QStringLiteral("Request failed."));
}

bool QHttpClient::followRedirect(const QUrl& target, int nStatus)
{
    const QString strScheme = target.scheme().toLower();
    if (++m_nRedirects > kMaxRedirects) {
        reportFailure(QStringLiteral("Too many redirects."));
        return false;
    }
    if (strScheme != QLatin1String("https")
        && (strScheme != QLatin1String("http")
            || m_url.scheme().toLower() == QLatin1String("https"))) {
        reportFailure(QStringLiteral("Redirect from %1 to %2 refused.")
                          .arg(m_url.scheme(), target.scheme()));
        return false;
    }
    if (m_bPost) {
        // Only 307 and 308 ask for the same POST again; the others would turn it into a GET
        // whose answer says nothing about the upload.
        if (nStatus == 307 || nStatus == 308)
            return startPost(target, m_postData, m_postContentType, kFollowUpTimeoutMs);
        reportFailure(QStringLiteral("POST redirected with HTTP %1 was not sent again.").arg(nStatus));
        return false;
    }
    if (!startGet(target, 0, 0, kFollowUpTimeoutMs)) {
        reportFailure(QStringLiteral("Redirect loop refused."));
        return false;
    }
    return true;
}

void QHttpClient::httpError(QNetworkReply::NetworkError errorCode)
{
    m_timer.stop();
    releaseReadTimer();
    if (m_strError.isEmpty() && m_pReply)
        m_strError = QString::number(int(errorCode)) + QStringLiteral(": ") + m_pReply->errorString();
    releaseReply();
    reportFailure(QString());
}

void QHttpClient::releaseReply()
{
    if (!m_pReply)
        return;
    disconnect(m_pReply, nullptr, this, nullptr);
    m_pReply->deleteLater();
    m_pReply = nullptr;
    m_timer.stop();
}

void QHttpClient::releaseReadTimer()
{
    if (!m_pReadTimer)
        return;
    m_pReadTimer->stop();
    m_pReadTimer->deleteLater();
    m_pReadTimer = nullptr;
}

void QHttpClient::reportFailure(const QString& strError)
{
    if (m_strError.isEmpty())
        m_strError = strError;
    m_strError = scrubPassword(m_strError, m_url);
    qDebug().noquote() << QStringLiteral("http err(") + m_strError + QStringLiteral("): [")
                              + loggableUrl(m_url) + QStringLiteral("]");
    report(false);
}

void QHttpClient::report(bool bOk)
{
    emit downloadCompleted(bOk, this);
    if (m_bAutoDelete && !m_bReplacing)
        deleteLater();
}

QString QHttpClient::loggableUrl(const QUrl& url)
{
    QUrl clean(url);
    clean.setPassword(QString());
    if (!url.hasQuery())
        return clean.toString();
    QStringList items;
    for (const auto& item : QUrlQuery(url).queryItems(QUrl::FullyEncoded)) {
        const bool bSecret = item.first == QLatin1String("password");
        items << item.first + QLatin1Char('=') + (bSecret ? QString() : item.second);
    }
    clean.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    return clean.toString();
}

QString QHttpClient::scrubPassword(QString text, const QUrl& url)
{
    const QString strClean = loggableUrl(url);
    for (const QString& form : {url.toString(), url.toString(QUrl::FullyEncoded),
                                url.toDisplayString()}) {
        if (!form.isEmpty())
            text.replace(form, strClean);
    }
    // The URL may also stand in the text in a form of its own (an error string quoting it):
    // its password goes where it follows "password=" or sits in the user information. The
    // same characters elsewhere in the text are not the password and stay.
    for (const QString& form : passwordForms(url)) {
        text.replace(QStringLiteral("password=") + form, QStringLiteral("password="));
        text.replace(QLatin1Char(':') + form + QLatin1Char('@'), QStringLiteral("@"));
    }
    static const QRegularExpression s_queryValue(QStringLiteral("([?&;]password=)[^&#\\s]+"));
    text.replace(s_queryValue, QStringLiteral("\\1"));
    return text;
}

void QHttpClient::fireAndForgetGet(const QString& strUrl, int nTimeoutMs)
{
    create(0, nullptr)->get(QUrl(strUrl), 0, 0, nTimeoutMs);
}

bool QHttpClient::query(QObject* pReceiver, int nTag, const QByteArray& url, int nTimeoutMs)
{
    QHttpClient* pClient = create(nTag, pReceiver);
    connect(pClient, SIGNAL(downloadCompleted(bool,QHttpClient*)), pReceiver,
            SLOT(onQueryCompleted(bool,QHttpClient*)));
    return pClient->get(QUrl::fromEncoded(url), 0, 0, nTimeoutMs);
}

bool QHttpClient::queryf(QObject* pReceiver, int nTag, const char* pszFormat, ...)
{
    char szUrl[511];
    va_list args;
    va_start(args, pszFormat);
    const int n = std::vsnprintf(szUrl, sizeof szUrl, pszFormat, args);
    va_end(args);
    if (n < 0)
        return false;
    return query(pReceiver, nTag, QByteArray(szUrl), 6000);
}

QByteArray QHttpClient::urlPath() const
{
    const QByteArray text = m_url.toEncoded();
    const int nSlash = text.indexOf('/', 8);
    return nSlash < 0 ? QByteArray() : text.mid(nSlash);
}

QByteArray QHttpClient::urlHost() const
{
    const QByteArray text = m_url.toEncoded();
    const int nSlash = text.indexOf('/', 8);
    return nSlash < 0 ? text : text.left(nSlash);
}

void QHttpClient::freeByteArray(QByteArray& data)
{
    data = QByteArray();
}
