#ifndef CLOUDSERVERS_H
#define CLOUDSERVERS_H

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <cstdarg>

// One service of the maker: its internet host name and its intranet IPv4 address.
struct ServerEndpoint
{
    char domain[64];  // at most 63 characters
    char intraIp[16]; // at most 15 characters
};

// The maker's four services. Built-in defaults, replaced field by field by
// "config/cloudServers.conf" in the working folder.
struct CloudServers
{
    ServerEndpoint cloudServer;
    ServerEndpoint wechatServer;
    ServerEndpoint consoleServer;
    ServerEndpoint adServer;
};

// The cloud service's HTTPS port: the "zqcloud" and "kiosk" bases listen on it.
constexpr int kCloudHttpsPort = 11443;

// The process-wide record, loaded once on the first call (safe against concurrent first
// calls) and unchanged afterwards; a changed file takes effect at the next start.
const CloudServers& cloudServers();
const char* cloudServerDomain();
const char* cloudServerIntraIp();
const char* wechatServerDomain();
const char* wechatServerIntraIp();
const char* consoleServerDomain();
const char* consoleServerIntraIp();
const char* adServerDomain();
const char* adServerIntraIp();

// Fills out with the defaults, then with what the endpoint file's first 511 bytes name. The
// file is JSON-like text that is scanned, not parsed: for each service object the "domain"
// and "intraIp" string members of that object itself (not of an object nested in it)
// replace its defaults (cut to 63 and 15 characters); anything missing keeps its default.
void loadCloudServers(CloudServers& out);

// Query items of a request, in order; keys and values are plain text.
using UrlQueryItems = QList<QPair<QString, QString>>;

// Sets the query of a request URL: "key=value" texts joined by "&", each key and value
// percent-encoded whole as UTF-8 (so that "&", "=", "#", "%" and "+" arrive as one value). An
// empty value reads "key=", like any other.
void setUrlQuery(QUrl& url, const UrlQueryItems& items);

// A request URL on one of the bases: strPage behind the base, then the query items, each
// key and value percent-encoded as UTF-8. Nothing is ever cut.
// "https://<host>:11443/zqcloud/" on a host the caller chooses (the cloud or a LAN proxy
// that stands in for it).
QUrl cloudUrlOnHost(const char* pszHost, const QString& strPage, const UrlQueryItems& items);
// "https://<cloud domain>:11443/zqcloud/"
QUrl cloudServerUrl(const QString& strPage, const UrlQueryItems& items);
// "https://<cloud domain>:11443/kiosk/"
QUrl kioskUrl(const QString& strPage, const UrlQueryItems& items);
// "https://<WeChat domain>/wechat/" on the default HTTPS port
QUrl wechatUrl(const QString& strPage, const UrlQueryItems& items);

// The same bases for callers that format a request path into a buffer of size bytes, like
// snprintf: the base (with its host and port), then the printf-style request path behind
// it. A URL that does not fit whole is never cut: the buffer is left empty, a debug line
// says so and the result is false. The base is at most 86 characters.
bool formatCloudUrlOnHost(char* buf, int size, const char* pszHost, const char* format,
                          va_list args);
bool formatCloudServerUrl(char* buf, int size, const char* format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(3, 4);
bool formatKioskUrl(char* buf, int size, const char* format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(3, 4);
bool formatWechatUrl(char* buf, int size, const char* format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(3, 4);

#endif
