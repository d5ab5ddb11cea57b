#ifndef ZQKTV_CUDPSOCKET_H
#define ZQKTV_CUDPSOCKET_H

#include "csocket.h"

#include <netinet/in.h>

struct sockaddr;

namespace zqKtv {

// Blocking IPv4 datagram socket with broadcast enabled and a multicast TTL of 3.
class CUdpSocket : public CSocket
{
public:
    CUdpSocket();
    ~CUdpSocket() override;

    // False for port 0, when a socket is already open, or when the bind fails (nothing
    // stays open then).
    bool bind(unsigned short nPort);
    void close();

    // With pszIp given and nPort not 0 the destination is remembered; otherwise the datagram
    // goes to the previous destination. -2 without a socket, -1 on a send error, else the
    // number of bytes sent.
    int sendTo(const char* pData, int nLen, const char* pszIp = nullptr, unsigned short nPort = 0);

    // One datagram: its size; 0 when nothing arrived within the receive time-out; -1 for
    // an error, an empty datagram included. pFrom (may be null) must hold a sockaddr_in.
    int recvRaw(char* pBuf, int nSize, sockaddr* pFrom);
    // As recvRaw; on success the sender's dotted address goes into szIp when given.
    int recvFrom(char* pBuf, int nSize, char szIp[16]);

    sockaddr_in dest; // last destination given to sendTo
};

} // namespace zqKtv

#endif
