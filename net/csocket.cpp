#include "csocket.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace zqKtv {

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

CSocket::~CSocket() = default;

bool CSocket::setRecvTimeout(int nMs)
{
    if (sock < 0 || nMs < 0)
        return false;
    timeval tv;
    tv.tv_sec = nMs / 1000;
    tv.tv_usec = (nMs % 1000) * 1000;
    return setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

} // namespace zqKtv
