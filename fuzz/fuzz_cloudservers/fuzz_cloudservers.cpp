// The endpoint file "config/cloudServers.conf" of the working folder, scanned as the program
// scans it on its first request, and the request addresses built on what it names.
#include "cloudservers.h"
#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdarg>
#include <cstring>

namespace {

bool formatOnHost(char* buf, int size, const char* pszHost, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool bOk = formatCloudUrlOnHost(buf, size, pszHost, format, args);
    va_end(args);
    return bOk;
}

void checkField(const char* pszField, size_t nSize)
{
    if (strnlen(pszField, nSize) >= nSize)
        FuzzSupport::fail("an endpoint field is not terminated inside its array");
}

void useEndpoint(const ServerEndpoint& endpoint)
{
    checkField(endpoint.domain, sizeof endpoint.domain);
    checkField(endpoint.intraIp, sizeof endpoint.intraIp);
    cloudUrlOnHost(endpoint.domain, QStringLiteral("deviceconfig.html"),
                   {{QStringLiteral("method"), QStringLiteral("init")}, {QStringLiteral("clubid"), QStringLiteral("20871")}});
    char szUrl[256];
    if (formatOnHost(szUrl, sizeof szUrl, endpoint.domain, "deviceconfig.html?method=init&clubid=%d", 20871)
        && std::strncmp(szUrl, "https://", 8) != 0)
        FuzzSupport::fail("a request address lost its base");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::quietQt();
    const QString strDir = FuzzSupport::workspace();
    static int s_argc = 1;
    static char s_arg0[] = "fuzz_cloudservers";
    static char* s_argv[] = {s_arg0, nullptr};
    new QCoreApplication(s_argc, s_argv);
    // The file is looked up in the working folder, as the program does.
    QDir().mkpath(strDir + QStringLiteral("/work/config"));
    QDir::setCurrent(strDir + QStringLiteral("/work"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (!FuzzSupport::writeFile(QStringLiteral("config/cloudServers.conf"), FuzzSupport::bytes(pData, nSize)))
        FuzzSupport::fail("cannot write the endpoint file");
    CloudServers servers;
    std::memset(&servers, 0x55, sizeof servers); // no terminator left over from the defaults
    loadCloudServers(servers);
    useEndpoint(servers.cloudServer);
    useEndpoint(servers.wechatServer);
    useEndpoint(servers.consoleServer);
    useEndpoint(servers.adServer);
    return 0;
}
