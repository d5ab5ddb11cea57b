/*
 * Checks the tick clock and the UDP socket class, sending real datagrams between sockets of this
 * one process over loopback. Each socket test binds fixed ports of its own between 19301 and
 * 19341, so a port already in use on the machine makes that test fail. The clock test has to stay
 * the first slot: Qt Test runs slots in declaration order, and the clock counts from its first
 * reading.
 */
#include "cudpsocket.h"
#include "testenvironment.h"
#include "tickclock.h"

#include <QElapsedTimer>
#include <QtTest>

#include <arpa/inet.h>

using zqKtv::CUdpSocket;

class TestUdpSocket : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: nothing in this process has read the clock yet.
    void clockStartsAtZeroAndCountsMilliseconds()
    {
        QCOMPARE(zqKtv::getTickMs(), uint64_t(0));
        QElapsedTimer timer;
        timer.start();
        QThread::msleep(250);
        const uint64_t nTick = zqKtv::getTickMs();
        const qint64 nElapsed = timer.elapsed();
        // Compared with the timer and not with 250, because msleep() may oversleep and both clocks
        // then show it. The 5 ms cover the gap between starting and reading the two.
        QVERIFY2(qAbs(qint64(nTick) - nElapsed) <= 5, qPrintable(QString::number(nTick)));
    }

    void inetAddr_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("null");
        QTest::addColumn<quint32>("hostOrder");
        QTest::newRow("null") << QByteArray() << true << 0u;
        QTest::newRow("empty") << QByteArray("") << false << 0u;
        QTest::newRow("dotted") << QByteArray("192.168.2.7") << false << 0xC0A80207u;
        QTest::newRow("malformed") << QByteArray("no.such.address") << false << 0xFFFFFFFFu;
    }

    void inetAddr()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, null);
        QFETCH(quint32, hostOrder);
        // constData() of a null QByteArray still points to an empty string, so the separate column
        // decides when a real null pointer is passed.
        QCOMPARE(ntohl(zqKtv::inetAddr(null ? nullptr : text.constData())), hostOrder);
    }

    void bindRules()
    {
        CUdpSocket socket;
        QVERIFY(!socket.bind(0));
        QCOMPARE(socket.sock, -1);
        QVERIFY(socket.bind(19301));
        QCOMPARE(socket.port, quint16(19301));
        const int fd = socket.sock;
        // A second bind is refused and must leave the open descriptor and its port as they were.
        QVERIFY(!socket.bind(19302));
        QCOMPARE(socket.sock, fd);
        QCOMPARE(socket.port, quint16(19301));
    }

    void sendAndReceiveOnLoopback()
    {
        CUdpSocket receiver, sender;
        QVERIFY(receiver.bind(19311));
        QVERIFY(sender.bind(19312));
        // Keeps a lost datagram from blocking the test for good.
        QVERIFY(receiver.setRecvTimeout(2000));

        QCOMPARE(sender.sendTo("hello", 5, "127.0.0.1", 19311), 5);
        // No address: the previous destination again.
        QCOMPARE(sender.sendTo("again", 5), 5);

        char buf[64];
        char szIp[16] = "unset";
        QCOMPARE(receiver.recvFrom(buf, sizeof buf, szIp), 5);
        QCOMPARE(QByteArray(buf, 5), QByteArray("hello"));
        QCOMPARE(QByteArray(szIp), QByteArray("127.0.0.1"));
        QCOMPARE(receiver.recvFrom(buf, sizeof buf, nullptr), 5);
        QCOMPARE(QByteArray(buf, 5), QByteArray("again"));
    }

    void receiveTimesOutWithZero()
    {
        CUdpSocket socket;
        QVERIFY(socket.bind(19321));
        QVERIFY(socket.setRecvTimeout(300));
        char buf[16];
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(socket.recvFrom(buf, sizeof buf, nullptr), 0);
        QVERIFY2(timer.elapsed() >= 290 && timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
    }

    void emptyDatagramIsAnError()
    {
        CUdpSocket receiver, sender;
        QVERIFY(receiver.bind(19331));
        QVERIFY(sender.bind(19332));
        QVERIFY(receiver.setRecvTimeout(2000));
        QCOMPARE(sender.sendTo("", 0, "127.0.0.1", 19331), 0);
        char buf[16];
        // 0 already stands for a timeout here, so a datagram of length 0 has to come back as -1.
        QCOMPARE(receiver.recvFrom(buf, sizeof buf, nullptr), -1);
    }

    void withoutSocketOrDestination()
    {
        CUdpSocket socket;
        char buf[4];
        // -2 tells a missing socket from a send that failed, which gives -1 below.
        QCOMPARE(socket.sendTo("x", 1, "127.0.0.1", 9), -2);
        QCOMPARE(socket.recvFrom(buf, sizeof buf, nullptr), -1);
        QVERIFY(!socket.setRecvTimeout(100));
        // Remembered although nothing could be sent.
        QCOMPARE(ntohs(socket.dest.sin_port), quint16(9));

        CUdpSocket fresh;
        QVERIFY(fresh.bind(19341));
        QCOMPARE(fresh.sendTo("x", 1), -1); // address 0, port 0
    }
};

ZENTRO_TEST_MAIN(TestUdpSocket)
#include "tst_udpsocket.moc"
