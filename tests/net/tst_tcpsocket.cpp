/*
 * Runs a TCP socket wrapper, and its UDP relative, over real connections on the local machine and
 * checks return values, public fields and how long each wait lasts. Connected pairs come from
 * makePair; small kernel buffers, non-blocking mode or short socket time-outs then provoke partial
 * transfers and stalls, with a second thread as slow or late partner where both sides must act at
 * once. Each listener takes a fresh port from one counter. A signal handler installed before the
 * first case counts SIGPIPE, and that count must still be zero at the end.
 */
#include "ctcpsocket.h"
#include "cudpsocket.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using zqKtv::CTcpSocket;

namespace {

// Written by the signal handler, hence the one type the language lets a handler store to; read by
// the closed-peer case and at the very end.
volatile sig_atomic_t g_nBrokenPipes = 0;

// Every pair gets a port of its own, so no test meets another's lingering connections.
quint16 nextPort()
{
    // The first call gives 19400, the next 19401 and so on, above the two fixed ports of the
    // datagram case. There is no lock, so it may be called from the test thread only.
    static quint16 s_nPort = 19400;
    return s_nPort++;
}

// client connected through connect(), peer accepted by a listener on all addresses.
bool makePair(CTcpSocket& client, CTcpSocket& peer, const char* pszIp = "127.0.0.1")
{
    // Needed only to accept this one connection; the pair lives on without it.
    CTcpSocket server;
    const quint16 nPort = nextPort();
    // The order is fixed, but one thread is enough: the kernel completes the handshake for a
    // listening socket, so connect() succeeds before acceptInto() is called.
    return server.listen(nPort) && client.connect(pszIp, nPort, 2000) && server.acceptInto(peer);
}

// Either way a transfer hears "nothing yet" (EAGAIN) while the peer stalls.
bool enterStallMode(CTcpSocket& socket, bool bNonBlocking)
{
    if (bNonBlocking)
        return socket.setNonBlocking(true);
    // 30 ms are far shorter than the transfers' own limits of 300 ms and more, so one transfer
    // runs into this time-out several times.
    return socket.setRecvTimeout(30) && socket.setSendTimeout(30);
}

// A size of 0 leaves that buffer alone. Linux doubles the requested value and has a minimum, so
// 4096 means small rather than exactly 4096 bytes.
void setBuffers(int fd, int nSend, int nRecv)
{
    if (nSend > 0)
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &nSend, sizeof nSend);
    if (nRecv > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &nRecv, sizeof nRecv);
}

QByteArray pattern(int nSize)
{
    QByteArray data(nSize, '\0');
    // The second term shifts the sequence every 251 bytes, so it does not simply repeat after 256:
    // byte 0 is 0, and byte 256 is (1792 + 1) & 0xff = 1. Misplaced blocks therefore show.
    for (int i = 0; i < nSize; ++i)
        data[i] = char((i * 7 + i / 251) & 0xff);
    return data;
}

// Reads everything until the peer closes, nPauseMs between reads of nChunk bytes.
QByteArray readAll(int fd, int nChunk, int nPauseMs)
{
    QByteArray received;
    std::vector<char> buffer(static_cast<size_t>(nChunk));
    for (;;) {
        // Expects a blocking descriptor: 0 means the peer closed, but a negative result ends the
        // loop too, so "nothing yet" on a non-blocking one would cut the data short.
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            break;
        received.append(buffer.data(), int(n));
        // The pause lets the sender's buffers fill up again between two reads.
        if (nPauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(nPauseMs));
    }
    return received;
}

// A listener whose accept queue is full: further connection attempts get no answer.
struct FullListener
{
    // -1 marks a descriptor that was never opened, so the destructor copes with an open() that
    // stopped half way.
    int fd = -1;
    int queued = -1; // the one attempt that fills the queue
    quint16 nPort = 0;

    bool open()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        nPort = nextPort();
        addr.sin_port = htons(nPort);
        // With a backlog of 0 Linux still queues one finished connection. The attempt made below
        // takes that place and is not accepted.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 0) != 0)
            return false;
        queued = ::socket(AF_INET, SOCK_STREAM, 0);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Succeeds without an accept, since the kernel finishes the handshake; from then on the
        // queue is full.
        return ::connect(queued, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~FullListener()
    {
        if (queued >= 0)
            ::close(queued);
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// The transfers share one contract. They return the bytes moved, or -1 if a failure, a time-out or
// the abort text came before any. A time-out or a lost peer closes the socket, while the abort
// text leaves it open. A time-out of 0 moves at most one chunk, and a negative one sets no limit.
class TestTcpSocket : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A send without MSG_NOSIGNAL to a closed peer would end a program; here it is
        // counted (the default action would not show inside the private PID namespace,
        // where this program is its init).
        struct sigaction action{};
        // Does nothing but a plain store, as little else is allowed inside a signal handler. A
        // lambda without captures converts to the function pointer needed here.
        action.sa_handler = [](int) { g_nBrokenPipes = g_nBrokenPipes + 1; };
        sigemptyset(&action.sa_mask);
        QCOMPARE(sigaction(SIGPIPE, &action, nullptr), 0);
    }

    void cleanupTestCase()
    {
        // Covers all cases together, so a signal raised by any send in the run shows here at the
        // latest.
        QCOMPARE(int(g_nBrokenPipes), 0);
    }

    void listenConnectAcceptAndTransfer()
    {
        CTcpSocket server;
        const quint16 nPort = nextPort();
        QVERIFY(server.listen(nPort, "127.0.0.1"));
        QCOMPARE(server.listenPort, nPort);
        // Remembered to show that the refused second listen() neither replaces the descriptor nor
        // changes the port.
        const int fd = server.sock;
        QVERIFY(!server.listen(nextPort()));
        QCOMPARE(server.sock, fd);
        QCOMPARE(server.listenPort, nPort);

        CTcpSocket client;
        QVERIFY(client.connect("127.0.0.1", nPort, 1000));
        // On a connected socket port holds the peer's port; close() sets it back to 0.
        QCOMPARE(client.port, nPort);
        QVERIFY(!client.nonBlocking);
        QVERIFY(!client.connect("127.0.0.1", nPort, 1000)); // already open

        CTcpSocket peer;
        QVERIFY(server.acceptInto(peer));
        // The preset text shows that getPeerIp() really wrote to the buffer.
        char szIp[16] = "unset";
        QVERIFY(peer.getPeerIp(szIp, sizeof szIp));
        QCOMPARE(QByteArray(szIp), QByteArray("127.0.0.1"));

        const QByteArray data = pattern(300000);
        int nSent = 0;
        // Sending runs beside receiving, because one thread doing both in turn could block once
        // the kernel buffers are full.
        std::thread sender([&] { nSent = client.send(data.constData(), data.size(), 2000); });
        QByteArray received(data.size(), '\0');
        // With a time-out recv() goes on until the whole length has arrived, across as many chunks
        // as it takes.
        const int nReceived = peer.recv(received.data(), received.size(), 2000);
        // Joined before the checks: nSent may only be read once the thread is done, and a failing
        // check would return and destroy a running thread, which ends the program.
        sender.join();
        QCOMPARE(nSent, data.size());
        QCOMPARE(nReceived, data.size());
        QVERIFY(received == data);

        client.close();
        QCOMPARE(client.sock, -1);
        QCOMPARE(client.port, quint16(0));
    }

    void listenOnBadAddress()
    {
        CTcpSocket server;
        // The first address already fails as text, the second only when binding; neither may leave
        // a descriptor behind.
        QVERIFY(!server.listen(nextPort(), "not.an.address"));
        QCOMPARE(server.sock, -1);
        QVERIFY(!server.listen(nextPort(), "192.0.2.1")); // not an address of this machine
        QCOMPARE(server.sock, -1);
    }

    // The time-out picks the way to wait: 1000 is bounded, -1 has no limit and 0 is a plain
    // blocking connect. The last rows must fail on the address itself.
    void connectFailsWithNothingOpen_data()
    {
        QTest::addColumn<QByteArray>("ip");
        QTest::addColumn<bool>("null");
        QTest::addColumn<int>("timeoutMs");
        // 127.0.0.2 takes the non-blocking path, 127.0.0.1 the blocking one; nothing listens.
        QTest::newRow("refused, bounded") << QByteArray("127.0.0.2") << false << 1000;
        QTest::newRow("refused, unbounded") << QByteArray("127.0.0.2") << false << -1;
        QTest::newRow("refused, blocking") << QByteArray("127.0.0.2") << false << 0;
        QTest::newRow("refused, loopback") << QByteArray("127.0.0.1") << false << 1000;
        QTest::newRow("null address") << QByteArray() << true << 1000;
        QTest::newRow("empty address") << QByteArray("") << false << 1000;
        QTest::newRow("malformed address") << QByteArray("127.0.0") << false << 1000;
    }

    void connectFailsWithNothingOpen()
    {
        QFETCH(QByteArray, ip);
        QFETCH(bool, null);
        QFETCH(int, timeoutMs);
        CTcpSocket client;
        // The flag is needed because constData() of a null QByteArray points to an empty string
        // and is itself never null.
        QVERIFY(!client.connect(null ? nullptr : ip.constData(), nextPort(), timeoutMs));
        // A failed connect has to leave the object as it was at the start, so that it can be used
        // for another attempt.
        QCOMPARE(client.sock, -1);
        QCOMPARE(client.port, quint16(0));
        QVERIFY(!client.nonBlocking);
    }

    void connectGivesUpAfterItsTimeout()
    {
        FullListener listener;
        QVERIFY(listener.open());
        CTcpSocket client;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!client.connect("127.0.0.2", listener.nPort, 300));
        // Allows 10 ms for rounding. A refusal instead of silence would end much sooner and fail
        // here.
        QVERIFY2(timer.elapsed() >= 290, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(client.sock, -1);
    }

    void connectToLoopbackIgnoresTheTimeout()
    {
        FullListener listener;
        QVERIFY(listener.open());
        CTcpSocket client;
        // -1 stands for not finished yet. It is atomic because this thread looks at it while the
        // other may be writing.
        std::atomic<int> nResult{-1};
        std::thread connecting([&] { nResult = client.connect("127.0.0.1", listener.nPort, 100) ? 1 : 0; });
        QThread::msleep(600);
        QCOMPARE(nResult.load(), -1); // still connecting, long past the 100 ms
        // Room in the queue: the next attempt gets through.
        const int accepted = ::accept(listener.fd, nullptr, nullptr);
        QVERIFY(accepted >= 0);
        // Can take a moment, because the attempt gets through only when the kernel repeats its
        // unanswered connection request.
        connecting.join();
        ::close(accepted);
        QCOMPARE(nResult.load(), 1);
        QCOMPARE(client.port, listener.nPort);
    }

    void connectedSocketIsBlockingAgain()
    {
        CTcpSocket client, peer;
        QVERIFY(makePair(client, peer, "127.0.0.2"));
        QVERIFY(!client.nonBlocking);
        // The field and the descriptor's real flag are checked separately, as connecting here
        // switches to non-blocking mode for a while and both must be reset.
        QVERIFY(!(fcntl(client.sock, F_GETFL) & O_NONBLOCK));
    }

    void acceptInNonBlockingMode()
    {
        CTcpSocket server;
        const quint16 nPort = nextPort();
        QVERIFY(server.listen(nPort));
        QVERIFY(server.setNonBlocking(true));
        QElapsedTimer timer;
        timer.start();
        // Even a non-blocking listener does not return at once: accept() waits about a second for
        // a connection before it gives up.
        QCOMPARE(server.accept(), -1);
        QVERIFY2(timer.elapsed() >= 990, qPrintable(QString::number(timer.elapsed())));
        // Waiting in vain must not cost the listener, which accepts the next client below.
        QVERIFY(server.isOpen());

        CTcpSocket client;
        QVERIFY(client.connect("127.0.0.1", nPort, 0));
        const int fd = server.accept();
        QVERIFY(fd >= 0);
        // Wraps a descriptor that already exists. It is blocking although the listener is not,
        // because accept() on Linux does not pass that flag on.
        CTcpSocket peer(fd);
        QCOMPARE(peer.sock, fd);
        QVERIFY(!peer.nonBlocking);
    }

    void withoutSocket()
    {
        CTcpSocket socket;
        char buf[8] = {};
        QCOMPARE(socket.send("x", 1, 100), -1);
        QCOMPARE(socket.recv(buf, sizeof buf, 100), -1);
        QCOMPARE(socket.waitReady(CTcpSocket::WaitRead, 10), -1);
        QCOMPARE(socket.accept(), -1);
        QVERIFY(!socket.setNonBlocking(true));
        // The field must not claim a mode that could not be set on any descriptor.
        QVERIFY(!socket.nonBlocking);
        QCOMPARE(socket.sendFile(0, 0, 10), int64_t(-1));
        QVERIFY(!socket.setKeepAlive());
        QVERIFY(!socket.setNoDelay(true));
        QVERIFY(!socket.setLinger(1));
        QVERIFY(!socket.setSendTimeout(10));
        QVERIFY(!socket.joinMulticast("224.0.0.8"));
        QVERIFY(!socket.getPeerIp(buf, sizeof buf));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        // -2 means there is no socket; a null address on an open socket gives -1 instead, see
        // datagramsThroughTheBase.
        QCOMPARE(socket.sendToAddr("x", 1, reinterpret_cast<sockaddr*>(&to)), -2);
    }

    void waitReadyReportsEachDirection()
    {
        CTcpSocket client, peer;
        QVERIFY(makePair(client, peer));
        // The result is 0 when the time runs out, otherwise the set of directions that are ready.
        QCOMPARE(client.waitReady(CTcpSocket::WaitRead, 50), 0);
        // A fresh connection has room for sending, so this returns at once with the write bit
        // alone, although reading was asked for too.
        QCOMPARE(client.waitReady(CTcpSocket::WaitRead | CTcpSocket::WaitWrite, 50), int(CTcpSocket::WaitWrite));
        QCOMPARE(peer.send("ping", 4, 1000), 4);
        QCOMPARE(client.waitReady(CTcpSocket::WaitRead, 1000), int(CTcpSocket::WaitRead));
        QCOMPARE(client.waitReady(CTcpSocket::WaitRead | CTcpSocket::WaitWrite, 1000),
                 int(CTcpSocket::WaitRead | CTcpSocket::WaitWrite));
    }

    void recvWithoutTimeoutTakesOneChunk()
    {
        CTcpSocket client, peer;
        QVERIFY(makePair(client, peer));
        QCOMPARE(peer.send("0123456789", 10, 1000), 10);
        // Makes sure the data has arrived, so recv() below finds all ten bytes at once and returns
        // them without filling the 100.
        QVERIFY(client.waitReady(CTcpSocket::WaitRead, 1000) > 0);
        char buf[100];
        QCOMPARE(client.recv(buf, sizeof buf, 0), 10);
        QVERIFY(client.isOpen());
        // Blocking with a socket time-out: waits that long for the chunk, then nothing moved.
        QVERIFY(client.setRecvTimeout(200));
        QElapsedTimer timer;
        timer.start();
        // 0 means that nothing came and the connection is intact. A closed peer gives -1 and
        // closes the socket, see peerClosedEndsTheTransfer.
        QCOMPARE(client.recv(buf, sizeof buf, 0), 0);
        QVERIFY2(timer.elapsed() >= 190, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(client.isOpen());
        // Non-blocking and nothing there: nothing moved, and the connection stays.
        QVERIFY(client.setNonBlocking(true));
        QCOMPARE(client.recv(buf, sizeof buf, 0), 0);
        QVERIFY(client.isOpen());
    }

    void sendWithoutTimeoutTakesOneChunk()
    {
        CTcpSocket client, peer;
        QVERIFY(makePair(client, peer));
        const QByteArray data = pattern(50000);
        // Of the 50000 bytes only the first 8192 are sent; with a time-out of 0 the caller has to
        // come back for the rest.
        QCOMPARE(client.send(data.constData(), data.size(), 0), 8192);
    }

    // Non-blocking sockets and blocking ones with a receive time-out both report "nothing
    // yet" (EAGAIN); the transfer waits through it instead of dropping the connection.
    void stallModes_data()
    {
        QTest::addColumn<bool>("nonBlocking");
        QTest::newRow("non-blocking") << true;
        QTest::newRow("blocking with socket time-outs") << false;
    }

    // Both modes use the same rows, and QtTest finds data functions by name, so each case needs a
    // small one of its own.
    void recvWaitsThroughGaps_data() { stallModes_data(); }
    void recvWaitsThroughGaps()
    {
        QFETCH(bool, nonBlocking);
        CTcpSocket client, peer;
        QVERIFY(makePair(client, peer));
        QVERIFY(enterStallMode(client, nonBlocking));
        std::thread slowPeer([&] {
            // Three gaps of 150 ms make 450 ms in all, within the 2000 ms of the receiver, yet
            // each gap is longer than the 30 ms socket time-out.
            for (int i = 0; i < 3; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                peer.send("abcd", 4, 1000);
            }
        });
        // Exactly 3 * 4 bytes, so recv() ends with the last piece and not by its time-out.
        char buf[12];
        const int n = client.recv(buf, sizeof buf, 2000);
        slowPeer.join();
        QCOMPARE(n, 12);
        QCOMPARE(QByteArray(buf, 12), QByteArray("abcdabcdabcd"));
        QVERIFY(client.isOpen());
    }

    void recvGivesUpAfterStall_data() { stallModes_data(); }
    void recvGivesUpAfterStall()
    {
        QFETCH(bool, nonBlocking);
        CTcpSocket client, peer;
        QVERIFY(makePair(client, peer));
        QVERIFY(enterStallMode(client, nonBlocking));
        QCOMPARE(peer.send("abcde", 5, 1000), 5);
        char buf[100];
        QElapsedTimer timer;
        timer.start();
        // The five bytes that came are still returned although the time ran out, and the socket is
        // closed. The caller has to compare the count with the size it asked for.
        QCOMPARE(client.recv(buf, sizeof buf, 300), 5);
        QVERIFY2(timer.elapsed() >= 290, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(client.sock, -1);

        CTcpSocket quietClient, quietPeer;
        QVERIFY(makePair(quietClient, quietPeer));
        QVERIFY(quietClient.setNonBlocking(true));
        // Nothing arrived at all, so the result is -1 and not 0.
        QCOMPARE(quietClient.recv(buf, sizeof buf, 200), -1);
        QCOMPARE(quietClient.sock, -1);
    }

    void sendWaitsForSlowReader_data() { stallModes_data(); }
    void sendWaitsForSlowReader()
    {
        QFETCH(bool, nonBlocking);
        CTcpSocket client, peer;
        QVERIFY(makePair(client, peer));
        setBuffers(client.sock, 4096, 0);
        setBuffers(peer.sock, 0, 4096);
        QVERIFY(enterStallMode(client, nonBlocking));
        const QByteArray data = pattern(400000);
        QByteArray received;
        // Reading 400000 bytes in pieces of at most 4096 takes 98 reads or more with a pause after
        // each, so the sender meets full buffers again and again.
        std::thread reader([&] { received = readAll(peer.sock, 4096, 1); });
        const int nSent = client.send(data.constData(), data.size(), 2000);
        // Must come before join(): the reader stops only when it sees the end of the connection.
        client.close();
        reader.join();
        QCOMPARE(nSent, data.size());
        QCOMPARE(received.size(), data.size());
        QVERIFY(received == data);
    }

    void sendGivesUpWhenPeerStopsReading()
    {
        CTcpSocket client, peer;
        QVERIFY(makePair(client, peer));
        setBuffers(client.sock, 4096, 0);
        setBuffers(peer.sock, 0, 4096);
        QVERIFY(client.setNonBlocking(true));
        // 4 MiB are more than the small buffers on both sides can hold, so the transfer has to get
        // stuck.
        const QByteArray data = pattern(4 << 20);
        QElapsedTimer timer;
        timer.start();
        const int nSent = client.send(data.constData(), data.size(), 300);
        QVERIFY2(timer.elapsed() >= 290, qPrintable(QString::number(timer.elapsed())));
        // The count tells how much the kernel took before it got stuck; it does not say that the
        // peer read it.
        QVERIFY(nSent > 0);
        QVERIFY(nSent < data.size());
        QCOMPARE(client.sock, -1);
    }

    void sendWaitsForWritabilityBeforeEachChunk()
    {
        CTcpSocket client, peer;
        QVERIFY(makePair(client, peer));
        setBuffers(client.sock, 4096, 0);
        setBuffers(peer.sock, 0, 4096);
        QVERIFY(client.setNonBlocking(true));
        const QByteArray data = pattern(8192);
        // Fills the buffers chunk by chunk until a send moves nothing more. The socket must still
        // be open then, because a time-out of 0 does not treat a full buffer as a failure.
        while (client.send(data.constData(), data.size(), 0) > 0) {
        }
        QVERIFY(client.isOpen());
        // Limits the wait for room before a chunk, even when the time-out passed to send() is 0.
        client.sendTimeoutMs = 200;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(client.send(data.constData(), data.size(), 0), 0);
        QVERIFY2(timer.elapsed() >= 190, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(client.isOpen());
    }

    void peerClosedEndsTheTransfer()
    {
        CTcpSocket client, peer;
        QVERIFY(makePair(client, peer));
        QCOMPARE(peer.send("xyz", 3, 1000), 3);
        peer.close();
        char buf[16];
        // Data sent before the close is handed over first; the closed connection shows in sock,
        // not in the result.
        QCOMPARE(client.recv(buf, sizeof buf, 1000), 3);
        QCOMPARE(client.sock, -1);

        CTcpSocket quiet, gone;
        QVERIFY(makePair(quiet, gone));
        gone.close();
        QCOMPARE(quiet.recv(buf, sizeof buf, 1000), -1);
        QCOMPARE(quiet.sock, -1);
    }

    void sendToClosedPeerDoesNotKillTheProcess()
    {
        CTcpSocket client, peer;
        QVERIFY(makePair(client, peer));
        peer.close();
        const QByteArray data = pattern(1 << 20);
        // The first send may still succeed, as the kernel learns of the closed peer only from the
        // reply to it. The pause gives that reply time to arrive.
        for (int i = 0; i < 5 && client.isOpen(); ++i) {
            client.send(data.constData(), data.size(), 500);
            QThread::msleep(20);
        }
        QCOMPARE(client.sock, -1);

        // Writing on a connection shut for writing raises SIGPIPE unless the send asks not to.
        CTcpSocket halfClosed, other;
        QVERIFY(makePair(halfClosed, other));
        QCOMPARE(::shutdown(halfClosed.sock, SHUT_WR), 0);
        QCOMPARE(halfClosed.send("abc", 3, 500), -1);
        QCOMPARE(halfClosed.sock, -1);

        QTemporaryFile file;
        QVERIFY(file.open());
        QCOMPARE(file.write("some bytes"), qint64(10));
        // The bytes have to leave QFile's own buffer, because sendFile() reads through the bare
        // descriptor.
        QVERIFY(file.flush());
        CTcpSocket fileSender, fileReceiver;
        QVERIFY(makePair(fileSender, fileReceiver));
        QCOMPARE(::shutdown(fileSender.sock, SHUT_WR), 0);
        // Sending a file must avoid the signal too, not only send().
        QCOMPARE(fileSender.sendFile(file.handle(), 0, 10), int64_t(-1));
        QCOMPARE(fileSender.sock, -1);
        QCOMPARE(int(g_nBrokenPipes), 0);
    }

    void abortTextStopsBeforeTheNextChunk()
    {
        CTcpSocket client, peer;
        QVERIFY(makePair(client, peer));
        // A text that is not empty already counts as the order to stop, so neither call below
        // moves a byte, and the connection is kept.
        const char szAborted[] = "stop";
        char buf[16];
        QCOMPARE(client.recv(buf, sizeof buf, 1000, szAborted), -1);
        QCOMPARE(client.send("abc", 3, 1000, szAborted), -1);
        QVERIFY(client.isOpen());

        // Set by another thread while the transfer waits for ever.
        char szAbort[2] = "";
        QCOMPARE(peer.send("abc", 3, 1000), 3);
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // Stored atomically because the receiving thread looks at it meanwhile. The second
            // character stays 0, so the text is terminated at every moment.
            __atomic_store_n(&szAbort[0], 'x', __ATOMIC_RELEASE);
        });
        QVERIFY(client.setNonBlocking(true));
        // With no time limit and room for 16 bytes, only the abort text can end this wait after
        // the three bytes.
        const int n = client.recv(buf, sizeof buf, -1, szAbort);
        stopper.join();
        // What was received before the stop is returned and not thrown away.
        QCOMPARE(n, 3);
        QVERIFY(client.isOpen());
    }

    void negativeTimeoutWaitsForData()
    {
        CTcpSocket client, peer;
        QVERIFY(makePair(client, peer));
        QVERIFY(client.setNonBlocking(true));
        std::thread latePeer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            peer.send("late", 4, 1000);
        });
        char buf[4];
        // Returns as soon as the four bytes are there, since the buffer is then full; no limit
        // does not mean a fixed wait.
        const int n = client.recv(buf, sizeof buf, -1);
        latePeer.join();
        QCOMPARE(n, 4);
        QCOMPARE(QByteArray(buf, 4), QByteArray("late"));
    }

    // A socket left in its default blocking mode, without socket time-outs, over a peer that
    // neither sends nor reads: the transfer's own time-out and the abort text still end it.
    void blockingTransferKeepsItsLimits_data()
    {
        QTest::addColumn<bool>("send");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("abortAtMs"); // -1: the abort text stays empty
        QTest::addColumn<bool>("staysOpen");
        // Where the abort text is set, the time-out lies far beyond it, so that a late
        // stopper thread on a busy machine cannot make the time-out win.
        QTest::newRow("recv, time-out") << false << 500 << -1 << false;
        QTest::newRow("recv, abort text before the time-out") << false << 4000 << 300 << true;
        QTest::newRow("recv, abort text, no time-out") << false << -1 << 300 << true;
        QTest::newRow("recv, one chunk, abort text") << false << 0 << 300 << true;
        QTest::newRow("send, time-out") << true << 500 << -1 << false;
        QTest::newRow("send, abort text before the time-out") << true << 4000 << 300 << true;
        QTest::newRow("send, abort text, no time-out") << true << -1 << 300 << true;
    }

    void blockingTransferKeepsItsLimits()
    {
        QFETCH(bool, send);
        QFETCH(int, timeoutMs);
        QFETCH(int, abortAtMs);
        QFETCH(bool, staysOpen);

        CTcpSocket client, peer;
        QVERIFY(makePair(client, peer));
        QVERIFY(!client.nonBlocking);
        QVERIFY(!(fcntl(client.sock, F_GETFL) & O_NONBLOCK));
        // Kept aside because client.sock belongs to the transfer thread while it runs and may turn
        // to -1.
        const int fd = client.sock;
        setBuffers(fd, 4096, 0);
        setBuffers(peer.sock, 0, 4096);
        const QByteArray data = pattern(4 << 20);
        QByteArray buffer(100, '\0');

        char szAbort[2] = "";
        // Tells this thread that the transfer is over. nResult is a plain int and is read only
        // after join().
        std::atomic<bool> bDone{false};
        int nResult = 0;
        QElapsedTimer timer;
        timer.start();
        std::thread transfer([&] {
            nResult = send ? client.send(data.constData(), data.size(), timeoutMs, szAbort)
                           : client.recv(buffer.data(), buffer.size(), timeoutMs, szAbort);
            bDone = true;
        });
        // This thread is stopper and watchdog in one: it sets the abort text when its time has
        // come and gives up at 8 s, twice the longest time-out of 4 s.
        while (!bDone && timer.elapsed() < 8000) {
            if (abortAtMs >= 0 && timer.elapsed() >= abortAtMs && !szAbort[0])
                __atomic_store_n(&szAbort[0], 'x', __ATOMIC_RELEASE);
            QThread::msleep(5);
        }
        const qint64 nElapsed = timer.elapsed();
        // A transfer that ignored its limits is freed here, so that the test fails rather
        // than hangs.
        if (!bDone)
            ::shutdown(fd, SHUT_RDWR);
        transfer.join();

        QVERIFY2(nElapsed < 8000, "the transfer ignored its time-out and its abort text");
        // Guards against ending too early. The abort at 300 ms must take at least 290, the
        // time-out of 500 at least 490; rows without a time-out have an abort time to compare
        // with.
        QVERIFY2(nElapsed >= (abortAtMs >= 0 ? abortAtMs : timeoutMs) - 10,
                 qPrintable(QString::number(nElapsed)));
        if (send) {
            // The buffers took the first chunks before the peer's window closed.
            QVERIFY2(nResult > 0 && nResult < data.size(), qPrintable(QString::number(nResult)));
        } else {
            // The peer never sent anything, so time-out and abort text both give -1; only isOpen()
            // tells them apart.
            QCOMPARE(nResult, -1);
        }
        QCOMPARE(client.isOpen(), staysOpen);
        if (staysOpen) {
            // Still the same blocking connection, and it still carries data.
            QVERIFY(!(fcntl(client.sock, F_GETFL) & O_NONBLOCK));
            QCOMPARE(peer.send("ok", 2, 1000), 2);
            char szOk[2];
            QCOMPARE(client.recv(szOk, 2, 1000), 2);
            QCOMPARE(QByteArray(szOk, 2), QByteArray("ok"));
        }
    }

    void sendFile_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("expected");
        // The file holds 300000 bytes.
        QTest::newRow("whole file") << 0 << 300000 << 300000;
        QTest::newRow("middle part") << 1000 << 5000 << 5000;
        QTest::newRow("one byte over a chunk") << 7 << 4097 << 4097;
        // Only 300000 - 299000 = 1000 bytes are left, so the end of the file ends the transfer and
        // the smaller count is no error.
        QTest::newRow("size past the end") << 299000 << 10000 << 1000;
        QTest::newRow("offset at the end") << 300000 << 10 << 0;
        QTest::newRow("nothing") << 10 << 0 << 0;
    }

    // A small send buffer and a slow reader make most sends partial.
    void sendFile()
    {
        QFETCH(int, offset);
        QFETCH(int, size);
        QFETCH(int, expected);
        const QByteArray content = pattern(300000);
        QTemporaryFile file;
        QVERIFY(file.open());
        QCOMPARE(file.write(content), qint64(content.size()));
        QVERIFY(file.flush());

        CTcpSocket client, peer;
        QVERIFY(makePair(client, peer));
        setBuffers(client.sock, 4096, 0);
        setBuffers(peer.sock, 0, 4096);
        // A full buffer then shows as "nothing yet", and sendFile() has to wait for room and go on
        // at the right file position.
        QVERIFY(client.setNonBlocking(true));
        QByteArray received;
        std::thread reader([&] { received = readAll(peer.sock, 1500, 1); });
        const int64_t nSent = client.sendFile(file.handle(), offset, size);
        // Closed before join(), because the reader waits for the end of the connection.
        client.close();
        reader.join();
        QCOMPARE(nSent, int64_t(expected));
        QCOMPARE(received.size(), expected);
        // mid() cuts the same part from the content, so a wrong offset after a partial send would
        // show as different bytes.
        QVERIFY(received == content.mid(offset, expected));
    }

    void sendFileWithFailedSeek()
    {
        CTcpSocket client, peer;
        QVERIFY(makePair(client, peer));
        int fds[2];
        QCOMPARE(pipe(fds), 0);
        QCOMPARE(client.sendFile(fds[0], 0, 100), int64_t(-1)); // a pipe cannot seek
        // An invalid descriptor and the negative offset below must fail just like the pipe.
        QCOMPARE(client.sendFile(-1, 0, 100), int64_t(-1));
        QTemporaryFile file;
        QVERIFY(file.open());
        QCOMPARE(client.sendFile(file.handle(), -5, 100), int64_t(-1));
        ::close(fds[0]);
        ::close(fds[1]);
        // These errors concern the file and come before any byte is sent, so the connection stays
        // usable; after a failed write on the socket it would be closed.
        QVERIFY(client.isOpen());
    }

    // select() cannot watch descriptors from FD_SETSIZE on; every wait must still work.
    void descriptorsAboveFdSetSize()
    {
        rlimit limit;
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &limit), 0);
        // Kept before anything is raised, so the end of the case can put the old limit back.
        const rlimit saved = limit;
        if (limit.rlim_cur < 1300) {
            if (limit.rlim_max < 1300)
                QSKIP("the descriptor limit cannot be raised to 1300");
            limit.rlim_cur = 1300;
            QCOMPARE(setrlimit(RLIMIT_NOFILE, &limit), 0);
        }
        std::vector<int> filler;
        // FD_SETSIZE is 1024 on Linux. New descriptors get the lowest free number, so with 1100
        // taken each socket below lies above it, and the limit of 1300 leaves room for them.
        for (int i = 0; i < 1100; ++i)
            filler.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        // open() gives -1 once the limit is reached, so a good last descriptor shows that the
        // limit was high enough.
        QVERIFY(filler.back() >= 0);

        bool bOk = true;
        {
            // The sockets live in a block of their own, so they are gone before the filler
            // descriptors are closed and the limit is lowered.
            CTcpSocket server;
            const quint16 nPort = nextPort();
            bOk = server.listen(nPort) && server.setNonBlocking(true);
            CTcpSocket client;
            bOk = bOk && client.connect("127.0.0.2", nPort, 1000);
            // The listener is non-blocking, so accept() too has to wait on a descriptor beyond the
            // range of select().
            CTcpSocket peer(server.accept());
            bOk = bOk && peer.isOpen();
            QVERIFY(bOk);
            // Checks the premise: with smaller numbers the case would pass without testing
            // anything.
            QVERIFY(server.sock >= FD_SETSIZE);
            QVERIFY(client.sock >= FD_SETSIZE);

            QCOMPARE(client.waitReady(CTcpSocket::WaitRead, 50), 0);
            QVERIFY(client.setNonBlocking(true));
            std::thread latePeer([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                peer.send("late", 4, 1000);
            });
            char buf[4];
            const int n = client.recv(buf, sizeof buf, 2000);
            latePeer.join();
            QCOMPARE(n, 4);

            // Takes the failing way out of a connect that also had to wait on a high descriptor.
            CTcpSocket refused;
            QVERIFY(!refused.connect("127.0.0.2", nextPort(), 1000));
        }

        for (int fd : filler)
            ::close(fd);
        setrlimit(RLIMIT_NOFILE, &saved);
    }

    void descriptorZeroIsASocket()
    {
        CTcpSocket server;
        const quint16 nPort = nextPort();
        // Opened before descriptor 0 is freed; otherwise the listener would get the 0 meant for
        // the client.
        QVERIFY(server.listen(nPort));
        const int savedStdin = ::dup(0);
        QVERIFY(savedStdin >= 0);
        ::close(0);

        CTcpSocket client;
        // The kernel gives out the lowest free number, which is now 0. From here to the restoring
        // of stdin results are only stored, because a failing check would return and leave the
        // program without it.
        const bool bConnected = client.connect("127.0.0.2", nPort, 1000);
        const int fd = client.sock;
        CTcpSocket peer;
        const bool bAccepted = server.acceptInto(peer);
        char szIp[16] = {};
        const bool bPeerIp = client.getPeerIp(szIp, sizeof szIp);
        const bool bNoDelay = client.setNoDelay(true);
        const int nSent = client.send("zero", 4, 1000);
        char buf[4];
        const int nReceived = peer.recv(buf, sizeof buf, 1000);
        peer.send("back", 4, 1000);
        const int nReady = client.waitReady(CTcpSocket::WaitRead, 1000);
        const int nBack = client.recv(buf, sizeof buf, 1000);
        // Frees descriptor 0 before dup2() puts stdin back there; closing the client later would
        // shut stdin instead.
        client.close();

        ::dup2(savedStdin, 0);
        ::close(savedStdin);
        QVERIFY(bConnected);
        // Confirms that the client really had descriptor 0; only then do the other results show
        // that 0 is treated as open.
        QCOMPARE(fd, 0);
        QVERIFY(bAccepted);
        QVERIFY(bPeerIp);
        QCOMPARE(QByteArray(szIp), QByteArray("127.0.0.2"));
        QVERIFY(bNoDelay);
        QCOMPARE(nSent, 4);
        QCOMPARE(nReceived, 4);
        QCOMPARE(nReady, int(CTcpSocket::WaitRead));
        QCOMPARE(nBack, 4);
    }

    void socketOptions()
    {
        CTcpSocket client, peer;
        QVERIFY(makePair(client, peer));
        int nValue = 0;
        socklen_t nLen = sizeof nValue;
        QVERIFY(client.setKeepAlive());
        getsockopt(client.sock, SOL_SOCKET, SO_KEEPALIVE, &nValue, &nLen);
        // nValue is overwritten by each getsockopt(), and TCP_NODELAY is read both as 1 and as 0,
        // so no stale value can pass for a good one.
        QCOMPARE(nValue, 1);
        QVERIFY(client.setNoDelay(true));
        getsockopt(client.sock, IPPROTO_TCP, TCP_NODELAY, &nValue, &nLen);
        QCOMPARE(nValue, 1);
        QVERIFY(client.setNoDelay(false));
        getsockopt(client.sock, IPPROTO_TCP, TCP_NODELAY, &nValue, &nLen);
        QCOMPARE(nValue, 0);

        linger value{};
        // Set anew because getsockopt() takes the length as the room available, and the linger
        // structure is larger than an int.
        nLen = sizeof value;
        QVERIFY(client.setLinger(5));
        getsockopt(client.sock, SOL_SOCKET, SO_LINGER, &value, &nLen);
        QCOMPARE(value.l_onoff, 1);
        QCOMPARE(value.l_linger, 5);
        // A negative time switches lingering off instead of setting a time.
        QVERIFY(client.setLinger(-1));
        getsockopt(client.sock, SOL_SOCKET, SO_LINGER, &value, &nLen);
        QCOMPARE(value.l_onoff, 0);
    }

    void peerIpFitsTheBuffer_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("room for the NUL") << 10 << true << QByteArray("127.0.0.1");
        QTest::newRow("one short") << 9 << false << QByteArray();
        QTest::newRow("one byte") << 1 << false << QByteArray();
        QTest::newRow("empty") << 0 << false << QByteArray("unset");
    }

    void peerIpFitsTheBuffer()
    {
        QFETCH(int, size);
        QFETCH(bool, ok);
        QFETCH(QByteArray, text);
        CTcpSocket client, peer;
        QVERIFY(makePair(client, peer));
        char szIp[16] = "unset";
        QCOMPARE(client.getPeerIp(szIp, size), ok);
        QCOMPARE(QByteArray(szIp), text);
        QVERIFY(!client.getPeerIp(nullptr, 16));
    }

    void datagramsThroughTheBase()
    {
        zqKtv::CUdpSocket receiver, sender;
        // These fixed ports lie below 19400, where nextPort() starts.
        QVERIFY(receiver.bind(19391));
        QVERIFY(sender.bind(19392));
        // A datagram can get lost; with this limit the case then fails instead of waiting for
        // ever.
        QVERIFY(receiver.setRecvTimeout(2000));
        QVERIFY(receiver.joinMulticast("224.0.0.8"));
        QVERIFY(!receiver.joinMulticast("not a group"));
        QVERIFY(!receiver.joinMulticast(nullptr));

        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(19391);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(sender.sendToAddr("direct", 6, reinterpret_cast<sockaddr*>(&to)), 6);
        // Only the address changes; the port stays, so the receiver's one socket gets the direct
        // datagram and the one sent to the group it joined.
        inet_pton(AF_INET, "224.0.0.8", &to.sin_addr);
        QCOMPARE(sender.sendToAddr("group", 5, reinterpret_cast<sockaddr*>(&to)), 5);
        QCOMPARE(sender.sendToAddr("x", 1, nullptr), -1);

        char buf[16];
        // Each call returns one datagram and does not merge them as a stream would. The lengths 6
        // and 5 tell the two apart.
        QCOMPARE(receiver.recvFrom(buf, sizeof buf, nullptr), 6);
        QCOMPARE(QByteArray(buf, 6), QByteArray("direct"));
        QCOMPARE(receiver.recvFrom(buf, sizeof buf, nullptr), 5);
        QCOMPARE(QByteArray(buf, 5), QByteArray("group"));
    }
};

ZENTRO_TEST_MAIN(TestTcpSocket)
#include "tst_tcpsocket.moc"
