#ifndef ZQKTV_CSOCKET_H
#define ZQKTV_CSOCKET_H

#include <cstdint>

struct sockaddr;

namespace zqKtv {

// Address in network order of a dotted IPv4 text: 0 for a null or empty text,
// INADDR_NONE (all ones) for a malformed one.
uint32_t inetAddr(const char* psz);

// Base of the library's sockets. Results are C-style codes; nothing throws. Every operation
// fails without an open socket (descriptor 0 is a valid one).
class CSocket
{
public:
    CSocket();
    virtual ~CSocket();

    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // Takes over an open descriptor (an accepted connection). The caller closes whatever
    // the object held before.
    void attach(int handle);

    // Limits how long a blocking receive waits; 0 waits for ever. False without a socket.
    bool setRecvTimeout(int nMs);
    // Limits how long a blocking send waits; 0 waits for ever. False without a socket.
    bool setSendTimeout(int nMs);

    // One datagram to pTo (an IPv4 or IPv6 address): the bytes sent, -1 on an error, -2
    // without a socket.
    int sendToAddr(const char* pData, int nLen, const sockaddr* pTo);
    // Joins the IPv4 multicast group on any local interface.
    bool joinMulticast(const char* pszGroup);
    bool setKeepAlive();
    bool setNoDelay(bool b);
    // Lingers nSeconds on close when nSeconds >= 0; a negative value turns lingering off.
    bool setLinger(int nSeconds);
    // The peer's dotted IPv4 address, NUL-terminated within nLen bytes. False without a
    // socket, for a null or empty buffer, when the peer cannot be read or the text does not
    // fit (a cut address would name another host).
    bool getPeerIp(char* pszOut, int nLen) const;

    bool isOpen() const { return sock >= 0; }

    int sock;            // descriptor, -1 when no socket is open (0 is a valid descriptor)
    unsigned short port; // local port after a UDP bind, remote port after a TCP connect
};

} // namespace zqKtv

#endif
