#include "ctcpsocket.h"

#include "tickclock.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace zqKtv {

namespace {

constexpr int kSendChunk = 8192;
constexpr int kRecvChunk = 4096;
constexpr int kFileChunk = 4096;
constexpr unsigned kAcceptWaitMs = 1000;
// How often a waiting transfer with an abort text looks at it.
constexpr int kAbortCheckMs = 20;

bool isAborted(const char* pAbort)
{
    // Another thread sets the text while the transfer runs.
    return pAbort && __atomic_load_n(pAbort, __ATOMIC_ACQUIRE) != 0;
}

bool isNothingYet(int nError)
{
    return nError == EAGAIN || nError == EWOULDBLOCK || nError == EINTR;
}

// poll() on one descriptor; nMs -1 waits for ever. An interrupted wait goes on with the
// time that is left. Returns poll's result and leaves the events in revents.
int pollOne(int fd, short events, int nMs, short& revents)
{
    pollfd entry;
    entry.fd = fd;
    entry.events = events;
    entry.revents = 0;
    const uint64_t nStart = getTickMs();
    for (;;) {
        const int r = ::poll(&entry, 1, nMs);
        if (r >= 0 || errno != EINTR) {
            revents = entry.revents;
            return r;
        }
        if (nMs >= 0) {
            const uint64_t nElapsed = getTickMs() - nStart;
            if (nElapsed >= uint64_t(nMs)) {
                revents = 0;
                return 0;
            }
            nMs -= int(nElapsed);
        }
    }
}

// Waits up to nMs (-1: for ever) for events on fd, looking at the abort text every
// kAbortCheckMs meanwhile. 1 when an event came (an error or hang-up included: the next call
// on the socket reports it), 0 on time-out or abort, -1 when poll() itself fails.
int waitFor(int fd, short events, int nMs, const char* pAbort)
{
    const uint64_t nStart = getTickMs();
    for (;;) {
        int nSliceMs = nMs;
        if (nMs >= 0) {
            const uint64_t nElapsed = getTickMs() - nStart;
            if (nElapsed >= uint64_t(nMs))
                return 0;
            nSliceMs = int(uint64_t(nMs) - nElapsed);
        }
        if (pAbort && (nSliceMs < 0 || nSliceMs > kAbortCheckMs))
            nSliceMs = kAbortCheckMs;
        short revents = 0;
        const int r = pollOne(fd, events, nSliceMs, revents);
        if (r != 0)
            return r > 0 ? 1 : -1;
        if (isAborted(pAbort))
            return 0;
    }
}

// The socket's own receive or send time-out (SO_RCVTIMEO, SO_SNDTIMEO) in milliseconds,
// rounded up; -1 when it has none (a blocking call waits for ever).
int socketTimeoutMs(int fd, bool bSend)
{
    timeval value{};
    socklen_t nLen = sizeof value;
    if (getsockopt(fd, SOL_SOCKET, bSend ? SO_SNDTIMEO : SO_RCVTIMEO, &value, &nLen) != 0)
        return -1;
    const int64_t nMs = int64_t(value.tv_sec) * 1000 + (int64_t(value.tv_usec) + 999) / 1000;
    if (nMs <= 0)
        return -1;
    return int(std::min<int64_t>(nMs, INT_MAX));
}

} // namespace

CTcpSocket::CTcpSocket(int handle)
    : nonBlocking(false)
    , sendTimeoutMs(-1)
    , listenPort(0)
{
    sock = handle;
}

CTcpSocket::~CTcpSocket()
{
    close();
}

void CTcpSocket::close()
{
    if (sock >= 0) {
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }
    sock = -1;
    port = 0;
    nonBlocking = false;
}

bool CTcpSocket::setNonBlocking(bool b)
{
    if (sock < 0)
        return false;
    const int nFlags = fcntl(sock, F_GETFL);
    if (nFlags < 0)
        return false;
    if (fcntl(sock, F_SETFL, b ? (nFlags | O_NONBLOCK) : (nFlags & ~O_NONBLOCK)) != 0)
        return false;
    nonBlocking = b;
    return true;
}

bool CTcpSocket::listen(unsigned short nPort, const char* pszIp)
{
    if (sock >= 0)
        return false;

    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_port = htons(nPort);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (pszIp && *pszIp && inet_pton(AF_INET, pszIp, &local.sin_addr) != 1)
        return false;

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return false;
    sock = fd;
    // Lets a restarted server listen again while its old connections are in TIME_WAIT;
    // on Linux it never lets two sockets listen on the same port.
    const int nOn = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof nOn);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0
        || ::listen(fd, SOMAXCONN) != 0) {
        close();
        return false;
    }
    listenPort = nPort;
    return true;
}

int CTcpSocket::accept()
{
    if (sock < 0)
        return -1;
    if (nonBlocking) {
        const int r = waitReady(WaitRead, kAcceptWaitMs);
        if (r <= 0 || !(r & WaitRead))
            return -1;
    }
    int fd;
    do {
        fd = ::accept4(sock, nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? -1 : fd;
}

bool CTcpSocket::acceptInto(CSocket& other)
{
    const int fd = accept();
    if (fd < 0)
        return false;
    other.attach(fd);
    return true;
}

bool CTcpSocket::connect(const char* pszIp, unsigned short nPort, int nTimeoutMs)
{
    if (sock >= 0 || !pszIp)
        return false;
    sockaddr_in remote;
    std::memset(&remote, 0, sizeof remote);
    remote.sin_family = AF_INET;
    remote.sin_port = htons(nPort);
    if (inet_pton(AF_INET, pszIp, &remote.sin_addr) != 1)
        return false;

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return false;
    sock = fd;

    const bool bBounded = nTimeoutMs != 0 && std::strcmp(pszIp, "127.0.0.1") != 0;
    bool bOk = !bBounded || setNonBlocking(true);
    if (bOk && ::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) {
        // An interrupted connect goes on in the background like a non-blocking one. Either
        // way only the socket's own error tells whether it succeeded: writable alone also
        // means refused.
        bOk = errno == EINTR || (bBounded && errno == EINPROGRESS);
        if (bOk) {
            const unsigned nWaitMs = bBounded && nTimeoutMs > 0 ? unsigned(nTimeoutMs) : UINT_MAX;
            const int r = waitReady(WaitWrite, nWaitMs);
            int nError = 0;
            socklen_t nErrorLen = sizeof nError;
            bOk = r > 0 && (r & WaitWrite)
                && getsockopt(fd, SOL_SOCKET, SO_ERROR, &nError, &nErrorLen) == 0 && nError == 0;
        }
    }
    if (bOk && bBounded)
        bOk = setNonBlocking(false);
    if (!bOk) {
        close();
        return false;
    }
    port = nPort;
    return true;
}

int CTcpSocket::waitReady(int nFlags, unsigned nMs)
{
    if (sock < 0)
        return -1;
    short events = 0;
    if (nFlags & WaitRead)
        events |= POLLIN;
    if (nFlags & WaitWrite)
        events |= POLLOUT;
    short revents = 0;
    const int r = pollOne(sock, events, nMs > unsigned(INT_MAX) ? -1 : int(nMs), revents);
    if (r < 0 || (revents & (POLLERR | POLLNVAL)))
        return -1;
    if (r == 0)
        return 0;
    int nResult = 0;
    // A hang-up lets the next receive see the end and the next send its error.
    if ((nFlags & WaitRead) && (revents & (POLLIN | POLLHUP)))
        nResult |= WaitRead;
    if ((nFlags & WaitWrite) && (revents & (POLLOUT | POLLHUP)))
        nResult |= WaitWrite;
    return nResult;
}

int CTcpSocket::send(const void* pData, int nLen, int nTimeoutMs, const char* pAbort)
{
    return transfer(true, static_cast<char*>(const_cast<void*>(pData)), nLen, nTimeoutMs, pAbort);
}

int CTcpSocket::recv(void* pBuf, int nLen, int nTimeoutMs, const char* pAbort)
{
    return transfer(false, static_cast<char*>(pBuf), nLen, nTimeoutMs, pAbort);
}

int CTcpSocket::transfer(bool bSend, char* pData, int nLen, int nTimeoutMs, const char* pAbort)
{
    if (sock < 0 || nLen < 0 || (!pData && nLen > 0))
        return -1;

    // How long the transfer waits while nothing moves: -1 for ever, 0 not at all. Asked for
    // one chunk, a blocking socket waits for it as its plain call would: up to the socket's
    // own time-out, and then ends with nothing moved but the connection kept.
    int nLimitMs = nTimeoutMs;
    if (nTimeoutMs == 0 && !nonBlocking)
        nLimitMs = socketTimeoutMs(sock, bSend);

    int nTotal = 0;
    bool bStalled = false;
    uint64_t nStallStart = 0;
    while (nTotal < nLen) {
        if (isAborted(pAbort))
            return nTotal > 0 ? nTotal : -1;

        bool bNothingYet = false;
        if (bSend && nonBlocking && sendTimeoutMs > 0) {
            const int r = waitFor(sock, POLLOUT, sendTimeoutMs, pAbort);
            if (r < 0)
                break;
            bNothingYet = r == 0;
        }
        if (!bNothingYet) {
            // The call itself never blocks, whatever the socket's mode: a blocking one would
            // sleep in the kernel past the time-out and the abort text, which only the wait
            // below looks at.
            const size_t nChunk = size_t(std::min(nLen - nTotal, bSend ? kSendChunk : kRecvChunk));
            const ssize_t n = bSend ? ::send(sock, pData + nTotal, nChunk, MSG_NOSIGNAL | MSG_DONTWAIT)
                                    : ::recv(sock, pData + nTotal, nChunk, MSG_DONTWAIT);
            if (n > 0) {
                nTotal += int(n);
                if (nTimeoutMs == 0)
                    return nTotal;
                bStalled = false;
                continue;
            }
            if (n == 0 || !isNothingYet(errno))
                break; // the peer closed the connection, or a real error
            if (errno == EINTR)
                continue;
        }

        // Nothing moved yet: wait for the socket rather than give up on a live connection.
        if (isAborted(pAbort))
            continue;
        if (nLimitMs == 0)
            return nTotal;
        int nWaitMs = -1;
        if (nLimitMs > 0) {
            const uint64_t nNow = getTickMs();
            if (!bStalled) {
                bStalled = true;
                nStallStart = nNow;
            }
            const uint64_t nElapsed = nNow - nStallStart;
            if (nElapsed >= uint64_t(nLimitMs)) {
                if (nTimeoutMs == 0)
                    return nTotal;
                break;
            }
            nWaitMs = int(uint64_t(nLimitMs) - nElapsed);
        }
        if (waitFor(sock, bSend ? POLLOUT : POLLIN, nWaitMs, pAbort) < 0)
            break;
    }
    if (nTotal >= nLen)
        return nTotal;
    close();
    return nTotal > 0 ? nTotal : -1;
}

int64_t CTcpSocket::sendFile(int fd, int64_t nOffset, int64_t nSize)
{
    if (sock < 0 || nSize < 0)
        return -1;
    if (::lseek(fd, off_t(nOffset), SEEK_SET) < 0)
        return -1;

    char buffer[kFileChunk];
    int64_t nSent = 0;
    while (nSent < nSize) {
        const size_t nWant = size_t(std::min<int64_t>(kFileChunk, nSize - nSent));
        const ssize_t nRead = ::read(fd, buffer, nWant);
        if (nRead == 0)
            return nSent; // the file ends before nSize
        if (nRead < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // The whole chunk goes out before the next read, or the file's bytes would be
        // skipped.
        ssize_t nDone = 0;
        bool bFailed = false;
        while (nDone < nRead && !bFailed) {
            const ssize_t n = ::send(sock, buffer + nDone, size_t(nRead - nDone), MSG_NOSIGNAL);
            if (n > 0) {
                nDone += n;
                nSent += n;
            } else if (n < 0 && isNothingYet(errno)) {
                if (errno != EINTR)
                    bFailed = waitReady(WaitWrite, UINT_MAX) < 0;
            } else {
                bFailed = true;
            }
        }
        if (bFailed)
            break;
    }
    if (nSent >= nSize)
        return nSent;
    close();
    return nSent > 0 ? nSent : -1;
}

} // namespace zqKtv
