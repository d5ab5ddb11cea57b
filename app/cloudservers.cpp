#include "cloudservers.h"

#include <QDebug>
#include <QFile>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kEndpointFile[] = "config/cloudServers.conf";
// Only the start of the file counts; members that begin behind it are not seen.
constexpr int kFileReadLimit = 511;

struct EndpointDefaults
{
    const char* pszName; // the member name in the file
    ServerEndpoint CloudServers::*pEntry;
    const char* pszDomain;
    const char* pszIntraIp;
};

// The installation's own hosts come from the endpoint file. The built-in names lie in the
// reserved "example" domain, so an installation without the file fails to connect instead
// of talking to a host nobody chose.
const EndpointDefaults kDefaults[] = {
    {"cloudServer", &CloudServers::cloudServer, "cloud.zentrovia.example", "172.16.100.10"},
    {"wechatServer", &CloudServers::wechatServer, "wechat.zentrovia.example", "172.16.100.11"},
    {"consoleServer", &CloudServers::consoleServer, "console.zentrovia.example", "172.16.100.12"},
    {"adServer", &CloudServers::adServer, "ad.zentrovia.example", "172.16.100.12"},
};

void copyField(char* pDest, size_t nDestSize, const char* pSrc, size_t nLen)
{
    const size_t n = std::min(nLen, nDestSize - 1);
    std::memcpy(pDest, pSrc, n);
    pDest[n] = '\0';
}

void setDefaults(CloudServers& out)
{
    for (const EndpointDefaults& d : kDefaults) {
        ServerEndpoint& entry = out.*d.pEntry;
        copyField(entry.domain, sizeof entry.domain, d.pszDomain, std::strlen(d.pszDomain));
        copyField(entry.intraIp, sizeof entry.intraIp, d.pszIntraIp, std::strlen(d.pszIntraIp));
    }
}

size_t skipBlanks(const std::string& text, size_t nPos, size_t nEnd)
{
    while (nPos < nEnd && (text[nPos] == ' ' || text[nPos] == '\t' || text[nPos] == '\r'
                           || text[nPos] == '\n'))
        ++nPos;
    return nPos;
}

// Position behind the closing quote of the first "name" in [nFrom, nEnd) that is followed by
// ':' and then by the character cValue; npos when there is none.
size_t findMember(const std::string& text, const std::string& strName, size_t nFrom,
                  size_t nEnd, char cValue, size_t* pValuePos)
{
    const std::string strQuoted = '"' + strName + '"';
    for (size_t nPos = text.find(strQuoted, nFrom); nPos != std::string::npos && nPos < nEnd;
         nPos = text.find(strQuoted, nPos + 1)) {
        const size_t nBehind = nPos + strQuoted.size();
        if (nBehind > nEnd)
            break;
        size_t n = skipBlanks(text, nBehind, nEnd);
        if (n >= nEnd || text[n] != ':')
            continue;
        n = skipBlanks(text, n + 1, nEnd);
        if (n >= nEnd || text[n] != cValue)
            continue;
        *pValuePos = n;
        return nBehind;
    }
    return std::string::npos;
}

// The end of the object whose '{' is at nOpen: the position of its matching '}', or the end
// of the text when the object is cut off.
size_t objectEnd(const std::string& text, size_t nOpen)
{
    int nDepth = 0;
    bool bInString = false;
    for (size_t i = nOpen; i < text.size(); ++i) {
        const char c = text[i];
        if (bInString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                bInString = false;
        } else if (c == '"') {
            bInString = true;
        } else if (c == '{') {
            ++nDepth;
        } else if (c == '}' && --nDepth == 0) {
            return i;
        }
    }
    return text.size();
}

// Position behind the closing quote of the string that opens at nQuote (a '"'), honouring
// backslash escapes; nEnd when the string is cut off.
size_t stringEnd(const std::string& text, size_t nQuote, size_t nEnd)
{
    for (size_t i = nQuote + 1; i < nEnd; ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return nEnd;
}

// A string member of the entry object whose braces are at nOpen and nClose. Only the
// entry's own members count: a key inside a nested object or array, or inside a string, is
// not the entry's, and an entry without the key never takes another one's value.
void readStringMember(const std::string& text, size_t nOpen, size_t nClose, const char* pszKey,
                      char* pDest, size_t nDestSize)
{
    const std::string strKey = pszKey;
    int nDepth = 0;
    for (size_t i = nOpen + 1; i < nClose;) {
        const char c = text[i];
        if (c == '{' || c == '[') {
            ++nDepth;
            ++i;
        } else if (c == '}' || c == ']') {
            --nDepth;
            ++i;
        } else if (c == '"') {
            const size_t nBehind = stringEnd(text, i, nClose);
            if (nDepth == 0 && nBehind - i - 2 == strKey.size()
                && text.compare(i + 1, strKey.size(), strKey) == 0) {
                size_t n = skipBlanks(text, nBehind, nClose);
                if (n < nClose && text[n] == ':') {
                    n = skipBlanks(text, n + 1, nClose);
                    if (n < nClose && text[n] == '"') {
                        const size_t nValue = n + 1;
                        size_t nEnd = text.find('"', nValue);
                        if (nEnd == std::string::npos || nEnd > nClose)
                            nEnd = nClose;
                        copyField(pDest, nDestSize, text.data() + nValue, nEnd - nValue);
                        return;
                    }
                }
            }
            i = nBehind;
        } else {
            ++i;
        }
    }
}

// The URL base of a service: "https://" host [":" port] path, e.g.
// "https://host:11443/zqcloud/"; nPort 0 leaves the default port.
QByteArray baseText(const char* pszHost, int nPort, const char* pszPath)
{
    QByteArray base = "https://" + QByteArray(pszHost ? pszHost : "");
    if (nPort > 0)
        base += ':' + QByteArray::number(nPort);
    return base + pszPath;
}

QUrl makeUrl(const QByteArray& base, const QString& strPage, const UrlQueryItems& items)
{
    QUrl url = QUrl::fromEncoded(base + QUrl::toPercentEncoding(strPage, "/"), QUrl::StrictMode);
    if (!items.isEmpty())
        setUrlQuery(url, items);
    return url;
}

bool formatWithBase(char* buf, int size, const QByteArray& base, const char* format,
                    va_list args)
{
    if (!buf || size < 1)
        return false;
    va_list argsCopy;
    va_copy(argsCopy, args);
    const int nPath = format ? std::vsnprintf(nullptr, 0, format, argsCopy) : 0;
    va_end(argsCopy);
    const qint64 nTotal = qint64(base.size()) + qMax(nPath, 0);
    if (nPath < 0 || nTotal > size - 1) {
        // A cut URL would still be sent, to another place or with its last values lost.
        buf[0] = '\0';
        qDebug("request URL of %lld characters does not fit its buffer of %d, not built",
               nTotal, size);
        return false;
    }
    std::memcpy(buf, base.constData(), size_t(base.size()));
    buf[base.size()] = '\0';
    if (format)
        std::vsnprintf(buf + base.size(), size_t(size - base.size()), format, args);
    return true;
}

constexpr char kCloudPath[] = "/zqcloud/";
constexpr char kKioskPath[] = "/kiosk/";
constexpr char kWechatPath[] = "/wechat/";

} // namespace

void setUrlQuery(QUrl& url, const UrlQueryItems& items)
{
    // Keys and values are encoded here, '+' and '&' included, so a password or a Chinese
    // user name arrives as typed at a server that decodes HTML-form style as well.
    QUrlQuery query;
    for (const auto& item : items) {
        // QUrlQuery writes a null text as a bare key without "=": an empty password or
        // parameter must still read "password=" or "param=".
        QString strValue = QString::fromLatin1(QUrl::toPercentEncoding(item.second));
        if (strValue.isNull())
            strValue = QStringLiteral("");
        query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(item.first)), strValue);
    }
    url.setQuery(query);
}

void loadCloudServers(CloudServers& out)
{
    setDefaults(out);

    QFile file(QString::fromLatin1(kEndpointFile));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray raw = file.read(kFileReadLimit);
    file.close();
    if (raw.isEmpty())
        return;
    // Scanned as C text: a NUL ends it.
    const std::string text(raw.constData(), strnlen(raw.constData(), size_t(raw.size())));

    for (const EndpointDefaults& d : kDefaults) {
        size_t nOpen = 0;
        if (findMember(text, d.pszName, 0, text.size(), '{', &nOpen) == std::string::npos)
            continue;
        const size_t nClose = objectEnd(text, nOpen);
        ServerEndpoint& entry = out.*d.pEntry;
        readStringMember(text, nOpen, nClose, "domain", entry.domain, sizeof entry.domain);
        readStringMember(text, nOpen, nClose, "intraIp", entry.intraIp, sizeof entry.intraIp);
    }

    if (std::strcmp(out.cloudServer.domain, kDefaults[0].pszDomain) != 0)
        qDebug("Cloud Server Redirected.");
}

const CloudServers& cloudServers()
{
    static const CloudServers s_servers = [] {
        CloudServers servers;
        loadCloudServers(servers);
        return servers;
    }();
    return s_servers;
}

const char* cloudServerDomain()
{
    return cloudServers().cloudServer.domain;
}

const char* cloudServerIntraIp()
{
    return cloudServers().cloudServer.intraIp;
}

const char* wechatServerDomain()
{
    return cloudServers().wechatServer.domain;
}

const char* wechatServerIntraIp()
{
    return cloudServers().wechatServer.intraIp;
}

const char* consoleServerDomain()
{
    return cloudServers().consoleServer.domain;
}

const char* consoleServerIntraIp()
{
    return cloudServers().consoleServer.intraIp;
}

const char* adServerDomain()
{
    return cloudServers().adServer.domain;
}

const char* adServerIntraIp()
{
    return cloudServers().adServer.intraIp;
}

QUrl cloudUrlOnHost(const char* pszHost, const QString& strPage, const UrlQueryItems& items)
{
    return makeUrl(baseText(pszHost, kCloudHttpsPort, kCloudPath), strPage, items);
}

QUrl cloudServerUrl(const QString& strPage, const UrlQueryItems& items)
{
    return cloudUrlOnHost(cloudServerDomain(), strPage, items);
}

QUrl kioskUrl(const QString& strPage, const UrlQueryItems& items)
{
    return makeUrl(baseText(cloudServerDomain(), kCloudHttpsPort, kKioskPath), strPage, items);
}

QUrl wechatUrl(const QString& strPage, const UrlQueryItems& items)
{
    return makeUrl(baseText(wechatServerDomain(), 0, kWechatPath), strPage, items);
}

bool formatCloudUrlOnHost(char* buf, int size, const char* pszHost, const char* format,
                          va_list args)
{
    return formatWithBase(buf, size, baseText(pszHost, kCloudHttpsPort, kCloudPath), format, args);
}

bool formatCloudServerUrl(char* buf, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool bOk = formatCloudUrlOnHost(buf, size, cloudServerDomain(), format, args);
    va_end(args);
    return bOk;
}

bool formatKioskUrl(char* buf, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool bOk = formatWithBase(buf, size, baseText(cloudServerDomain(), kCloudHttpsPort, kKioskPath),
                                    format, args);
    va_end(args);
    return bOk;
}

bool formatWechatUrl(char* buf, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool bOk = formatWithBase(buf, size, baseText(wechatServerDomain(), 0, kWechatPath), format, args);
    va_end(args);
    return bOk;
}
