// The answers to the LAN discovery: any host of the venue's network can send a datagram to
// the discovery's port, and the manager reads the ones that arrive while it listens.
//
// Input: the first byte chooses the sender's address (kSenders), the rest is the datagram
// as it arrives; like the socket, only its first 511 bytes are received.
#include "cmodulemanager.h"
#include "fuzzsupport.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstring>

namespace {

// This PC, two other hosts of the venue's network, and an address of another network.
const char* const kSenders[] = {"127.0.0.1", "192.168.50.7", "192.168.50.20", "10.1.2.3"};

CModuleManager* s_pManager = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::requirePrivateNetwork("fuzz_discovery");
    FuzzSupport::quietQt();
    FuzzSupport::workspace();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int s_argc = 1;
    static char s_arg0[] = "fuzz_discovery";
    static char* s_argv[] = {s_arg0, nullptr};
    new QGuiApplication(s_argc, s_argv);
    // Its own discovery finds nobody inside the private network.
    s_pManager = new CModuleManager;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    const char* pszSender = kSenders[pData[0] % (sizeof kSenders / sizeof kSenders[0])];
    char szBuf[512] = {};
    std::memcpy(szBuf, pData + 1, std::min<size_t>(nSize - 1, sizeof szBuf - 1));
    s_pManager->takeDiscoveryReply(szBuf, QString::fromLatin1(pszSender));

    // Whatever was taken becomes the host of every cloud request: it must stay an address.
    const char* pszProxy = s_pManager->cloudProxy();
    if (strnlen(pszProxy, 16) >= 16)
        FuzzSupport::fail("the cloud proxy's address is not terminated");
    if (pszProxy[0] && !CModuleManager::isDottedIpv4(QString::fromLatin1(pszProxy)))
        FuzzSupport::fail("the cloud proxy is not an IPv4 address", QString::fromLatin1(pszProxy));
    char szUrl[160];
    s_pManager->formatCloudUrl(szUrl, sizeof szUrl, "deviceconfig.html?method=init&clubid=%d", s_pManager->clubId());
    return 0;
}
