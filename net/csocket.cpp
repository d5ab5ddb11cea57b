/*
 * Wraps the BSD socket calls that stream and datagram sockets share: time-outs, options, multicast
 * membership, peer address and a one-shot datagram send. Each method works on the descriptor in
 * sock, which attach or a derived class puts there; nothing here opens or closes it. Failures come
 * back as return values, with errno left as the system call set it.
 */
#include "csocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace zqKtv {

namespace {

bool setTimeout(int sock, int nOption, int nMs)
{
    if (sock < 0 || nMs < 0)
        return false;
    timeval tv;
    tv.tv_sec = nMs / 1000;
    // The remainder keeps tv_usec below one million, as the kernel demands: 1500 ms becomes 1 s
    // and 500000 us.
    tv.tv_usec = (nMs % 1000) * 1000;
    return setsockopt(sock, SOL_SOCKET, nOption, &tv, sizeof tv) == 0;
}

bool setIntOption(int sock, int nLevel, int nOption, int nValue)
{
    if (sock < 0)
        return false;
    return setsockopt(sock, nLevel, nOption, &nValue, sizeof nValue) == 0;
}

} // namespace

uint32_t inetAddr(const char* psz)
{
    if (!psz || !*psz)
        return 0;
    return inet_addr(psz);
}

CSocket::CSocket()
    : sock(-1)
    , port(0)
{
}

// Leaves the descriptor open; the derived classes close theirs in their own destructors.
CSocket::~CSocket() = default;

void CSocket::attach(int handle)
{
    sock = handle;
}

bool CSocket::setRecvTimeout(int nMs)
{
    return setTimeout(sock, SO_RCVTIMEO, nMs);
}

bool CSocket::setSendTimeout(int nMs)
{
    return setTimeout(sock, SO_SNDTIMEO, nMs);
}

int CSocket::sendToAddr(const char* pData, int nLen, const sockaddr* pTo)
{
    if (sock < 0)
        return -2;
    // A null pData is accepted with length 0, which sends an empty datagram.
    if (!pTo || nLen < 0 || (!pData && nLen > 0))
        return -1;
    socklen_t nToLen = 0;
    if (pTo->sa_family == AF_INET)
        nToLen = sizeof(sockaddr_in);
    else if (pTo->sa_family == AF_INET6)
        nToLen = sizeof(sockaddr_in6);
    else
        return -1;
    ssize_t n;
    // An interrupted send has sent nothing, so repeating it cannot duplicate the datagram.
    do {
        n = ::sendto(sock, pData, size_t(nLen), MSG_NOSIGNAL, pTo, nToLen);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : int(n);
}

bool CSocket::joinMulticast(const char* pszGroup)
{
    if (sock < 0 || !pszGroup)
        return false;
    ip_mreq request;
    std::memset(&request, 0, sizeof request);
    if (inet_pton(AF_INET, pszGroup, &request.imr_multiaddr) != 1)
        return false;
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    return setsockopt(sock, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0;
}

bool CSocket::setKeepAlive()
{
    return setIntOption(sock, SOL_SOCKET, SO_KEEPALIVE, 1);
}

bool CSocket::setNoDelay(bool b)
{
    return setIntOption(sock, IPPROTO_TCP, TCP_NODELAY, b ? 1 : 0);
}

bool CSocket::setLinger(int nSeconds)
{
    if (sock < 0)
        return false;
    linger value;
    // 0 still turns lingering on: closing a TCP connection then discards unsent data and resets
    // it, unlike -1, which restores the normal close.
    value.l_onoff = nSeconds >= 0 ? 1 : 0;
    value.l_linger = nSeconds >= 0 ? nSeconds : 0;
    return setsockopt(sock, SOL_SOCKET, SO_LINGER, &value, sizeof value) == 0;
}

bool CSocket::getPeerIp(char* pszOut, int nLen) const
{
    if (sock < 0 || !pszOut || nLen <= 0)
        return false;
    // From here on a failure leaves an empty text in the buffer.
    pszOut[0] = '\0';
    sockaddr_in peer;
    socklen_t nPeerLen = sizeof peer;
    std::memset(&peer, 0, sizeof peer);
    if (getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &nPeerLen) != 0
        || peer.sin_family != AF_INET)
        return false;
    char szText[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &peer.sin_addr, szText, sizeof szText))
        return false;
    const size_t n = std::strlen(szText);
    if (n >= size_t(nLen))
        return false;
    std::memcpy(pszOut, szText, n + 1);
    return true;
}

} // namespace zqKtv
