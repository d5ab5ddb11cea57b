#ifndef ZQKTV_CTCPSOCKET_H
#define ZQKTV_CTCPSOCKET_H

#include "csocket.h"

#include <cstdint>

namespace zqKtv {

// IPv4 stream socket: listen and accept, connect with a time-out, chunked transfers with a
// stall time-out and an abort flag, and sending part of a file. A socket is used by one
// thread at a time; only the abort text may be set from another thread.
class CTcpSocket : public CSocket
{
public:
    enum WaitFlag { WaitRead = 1, WaitWrite = 2 };

    // handle: an accepted connection to take over, or -1 for a new socket.
    explicit CTcpSocket(int handle = -1);
    ~CTcpSocket() override;

    // Shuts the connection down in both directions and closes it; the next socket starts
    // in blocking mode.
    void close();

    bool setNonBlocking(bool b);

    // Only when no socket is open: binds to pszIp (any address for null or "") and nPort
    // and listens. A failure leaves nothing open.
    bool listen(unsigned short nPort, const char* pszIp = nullptr);
    // The accepted descriptor or -1. In non-blocking mode it waits up to 1000 ms for a
    // connection first.
    int accept();
    // accept(); on success other takes over the connection.
    bool acceptInto(CSocket& other);

    // Only when no socket is open. A non-zero nTimeoutMs bounds the connect (negative: no
    // bound) except towards 127.0.0.1, which is always connected blocking. True only once
    // the connection is established; any failure leaves nothing open.
    bool connect(const char* pszIp, unsigned short nPort, int nTimeoutMs);

    // Waits up to nMs (above INT_MAX: for ever) until the socket is readable (nFlags has
    // WaitRead) or writable (WaitWrite). -1 without a socket, on a poll error or an error
    // pending on the socket; 0 on time-out; else the WaitFlag bits that came true.
    int waitReady(int nFlags, unsigned nMs);

    // Move nLen bytes in chunks (sends of at most 8192, receives of at most 4096 bytes).
    // nTimeoutMs 0: one chunk at most; a non-blocking socket does not wait for it, a blocking
    // one waits up to its own socket time-out (setRecvTimeout, setSendTimeout; none: for
    // ever), and nothing moved gives 0. Positive: gives up, closing the socket, when the peer
    // stalls (neither takes nor gives a byte) that long. Negative: waits for ever. A non-zero
    // first character of pAbort (written by another thread with an atomic store, e.g.
    // __atomic_store_n) ends the transfer before the next chunk, or within 20 ms while it
    // waits, leaving the socket open. Both limits hold in blocking and non-blocking mode. An
    // error or a peer that closed the connection closes the socket. Result: the bytes moved,
    // or -1 when none were.
    int send(const void* pData, int nLen, int nTimeoutMs, const char* pAbort = nullptr);
    int recv(void* pBuf, int nLen, int nTimeoutMs, const char* pAbort = nullptr);

    // Sends nSize bytes of the open file fd starting at nOffset, or up to its end when it is
    // shorter. Returns the bytes sent; -1 when the seek fails. A failure after the seek
    // closes the socket and returns the bytes sent so far, or -1 when none were. A peer that
    // stops reading is waited for as long as the connection lives (there is no stall limit).
    int64_t sendFile(int fd, int64_t nOffset, int64_t nSize);

    bool nonBlocking;          // the socket is in non-blocking mode
    int sendTimeoutMs;         // non-blocking mode: how long a send waits to become writable; -1 none
    unsigned short listenPort; // the port given to listen()

private:
    int transfer(bool bSend, char* pData, int nLen, int nTimeoutMs, const char* pAbort);
};

} // namespace zqKtv

#endif
