#ifndef CLOUDSERVERS_H
#define CLOUDSERVERS_H

#include <QtGlobal>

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
// and "intraIp" string members inside that object's braces replace its defaults (cut to 63
// and 15 characters); anything missing keeps its default.
void loadCloudServers(CloudServers& out);

// The URL builders work like snprintf on the caller's buffer of size bytes: the base (with
// its host and port), then the caller's printf-style request path behind it, always
// terminated and cut at size - 1 characters. The base is at most 86 characters.

// "https://<host>:11443/zqcloud/" on a host the caller chooses (the cloud or a LAN proxy
// that stands in for it).
void formatCloudUrlOnHost(char* buf, int size, const char* pszHost, const char* format,
                          va_list args);
// "https://<cloud domain>:11443/zqcloud/"
void formatCloudServerUrl(char* buf, int size, const char* format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(3, 4);
// "https://<cloud domain>:11443/kiosk/"
void formatKioskUrl(char* buf, int size, const char* format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(3, 4);
// "https://<WeChat domain>/wechat/" on the default HTTPS port
void formatWechatUrl(char* buf, int size, const char* format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(3, 4);

#endif
