#ifndef ZQKTV_CSOCKET_H
#define ZQKTV_CSOCKET_H

#include <cstdint>

namespace zqKtv {

// Address in network order of a dotted IPv4 text: 0 for a null or empty text,
// INADDR_NONE (all ones) for a malformed one.
uint32_t inetAddr(const char* psz);

// Base of the library's sockets. Results are C-style codes; nothing throws.
class CSocket
{
public:
    CSocket();
    virtual ~CSocket();

    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // Limits how long a blocking receive waits; 0 waits for ever. False without a socket.
    bool setRecvTimeout(int nMs);

    bool isOpen() const { return sock >= 0; }

    int sock;            // descriptor, -1 when no socket is open (0 is a valid descriptor)
    unsigned short port; // local port after a successful bind, 0 before
};

} // namespace zqKtv

#endif
