/*
 * Sends and receives IPv4 datagrams through one descriptor, which bind opens and close releases.
 * Sending and receiving both need a successful bind first. The destination lives in dest between
 * calls, so a sender can name it once and then pass only data.
 */
#include "cudpsocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace zqKtv {

CUdpSocket::CUdpSocket()
{
    std::memset(&dest, 0, sizeof dest);
    // Set once here; sendTo later fills in only port and address.
    dest.sin_family = AF_INET;
}

CUdpSocket::~CUdpSocket()
{
    close();
}

bool CUdpSocket::bind(unsigned short nPort)
{
    if (nPort == 0 || sock >= 0)
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0)
        return false;

    const int nOn = 1;
    const unsigned char nTtl = 3;
    // Must precede the bind to have an effect on it. The results of these three options are
    // ignored, so a refused option does not make bind fail.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof nOn);
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &nOn, sizeof nOn);
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &nTtl, sizeof nTtl);

    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_port = htons(nPort);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return false;
    }
    // Stored only after the bind succeeded, so isOpen() never reports a half-prepared socket.
    sock = fd;
    port = nPort;
    return true;
}

void CUdpSocket::close()
{
    if (sock >= 0)
        ::close(sock);
    sock = -1;
    port = 0;
}

int CUdpSocket::sendTo(const char* pData, int nLen, const char* pszIp, unsigned short nPort)
{
    // Runs before the socket check, so even a call that returns -2 changes the remembered
    // destination.
    if (pszIp && nPort != 0) {
        dest.sin_port = htons(nPort);
        dest.sin_addr.s_addr = inetAddr(pszIp);
    }
    if (sock < 0)
        return -2;
    const ssize_t n = ::sendto(sock, pData, size_t(nLen < 0 ? 0 : nLen), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&dest), sizeof dest);
    return n < 0 ? -1 : int(n);
}

int CUdpSocket::recvRaw(char* pBuf, int nSize, sockaddr* pFrom)
{
    if (sock < 0)
        return -1;
    socklen_t nFromLen = sizeof(sockaddr_in);
    // A datagram longer than nSize is cut to nSize and its rest is lost; the next call reads the
    // next datagram.
    const ssize_t n = ::recvfrom(sock, pBuf, size_t(nSize < 0 ? 0 : nSize), 0, pFrom,
                                 pFrom ? &nFromLen : nullptr);
    if (n > 0)
        return int(n);
    // An interrupted wait also counts as nothing arrived, so 0 can come before the time-out has
    // passed.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    return -1;
}

int CUdpSocket::recvFrom(char* pBuf, int nSize, char szIp[16])
{
    sockaddr_in from;
    std::memset(&from, 0, sizeof from);
    const int n = recvRaw(pBuf, nSize, reinterpret_cast<sockaddr*>(&from));
    // szIp keeps its old content when nothing was received.
    if (n > 0 && szIp) {
        if (!inet_ntop(AF_INET, &from.sin_addr, szIp, 16))
            szIp[0] = '\0';
    }
    return n;
}

} // namespace zqKtv
