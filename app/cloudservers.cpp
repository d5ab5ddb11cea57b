#include "cloudservers.h"

#include <QDebug>
#include <QFile>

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

// A string member of one entry object; the search stays inside the object's braces, so an
// entry without the key never takes a following entry's value.
void readStringMember(const std::string& text, size_t nBegin, size_t nEnd, const char* pszKey,
                      char* pDest, size_t nDestSize)
{
    size_t nQuote = 0;
    if (findMember(text, pszKey, nBegin, nEnd, '"', &nQuote) == std::string::npos)
        return;
    const size_t nValue = nQuote + 1;
    size_t nClose = text.find('"', nValue);
    if (nClose == std::string::npos || nClose > nEnd)
        nClose = nEnd;
    copyField(pDest, nDestSize, text.data() + nValue, nClose - nValue);
}

void formatWithBase(char* buf, int size, const char* pszBaseFormat, const char* pszHost,
                    int nPort, const char* format, va_list args)
{
    if (!buf || size < 1)
        return;
    const int nBase = nPort > 0 ? std::snprintf(buf, size_t(size), pszBaseFormat, pszHost, nPort)
                                : std::snprintf(buf, size_t(size), pszBaseFormat, pszHost);
    if (nBase < 0) {
        buf[0] = '\0';
        return;
    }
    if (nBase >= size - 1 || !format)
        return;
    std::vsnprintf(buf + nBase, size_t(size - nBase), format, args);
}

} // namespace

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
        readStringMember(text, nOpen + 1, nClose, "domain", entry.domain, sizeof entry.domain);
        readStringMember(text, nOpen + 1, nClose, "intraIp", entry.intraIp, sizeof entry.intraIp);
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

void formatCloudUrlOnHost(char* buf, int size, const char* pszHost, const char* format,
                          va_list args)
{
    formatWithBase(buf, size, "https://%s:%d/zqcloud/", pszHost ? pszHost : "", kCloudHttpsPort,
                   format, args);
}

void formatCloudServerUrl(char* buf, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    formatCloudUrlOnHost(buf, size, cloudServerDomain(), format, args);
    va_end(args);
}

void formatKioskUrl(char* buf, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    formatWithBase(buf, size, "https://%s:%d/kiosk/", cloudServerDomain(), kCloudHttpsPort,
                   format, args);
    va_end(args);
}

void formatWechatUrl(char* buf, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    formatWithBase(buf, size, "https://%s/wechat/", wechatServerDomain(), 0, format, args);
    va_end(args);
}
