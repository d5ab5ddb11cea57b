/*
 * Plays the main program against a real CUdpThread and checks both directions of the channel: the
 * question it sends to kMainProgramPort, and the signals it emits for datagrams that arrive at
 * kUpdaterPort. The answer cases are table rows of datagrams with the signal counts they must
 * cause; other cases compare the exact bytes of the UpdateDatagram helpers and try a port that is
 * already held. One socket on the main program's port lives for the whole run. The Updater's port
 * is bound anew in the tests that need it and must be free again when they return, because the
 * next one binds the same number.
 */
#include "cudpthread.h"
#include "testenvironment.h"
#include "updatedatagram.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

// One datagram that the test sends to the Updater's port.
struct ChannelSend
{
    QByteArray text; // "%1" is replaced by the Updater's token
    QString from;    // sender address
    QString to;      // destination address
};
// QFETCH and addColumn carry the list through QVariant, which needs the type declared as a
// meta-type.
Q_DECLARE_METATYPE(QList<ChannelSend>)

// The Updater's end of the update channel, with the test playing the main program over real
// UDP on loopback (inside private namespaces with a LAN-like adapter 10.77.0.1).
class TestUdpThread : public QObject
{
    Q_OBJECT

    static QByteArray answer(const char* query, const char* check = "%1")
    {
        // As the main program formats it.
        return QByteArray("{\"query\":\"") + query + "\",\"check\":\"" + check + "\"}";
    }

    // Receives what the Updater sends to the main program's port.
    QUdpSocket m_mainProgram;

private slots:
    // A failure here makes Qt Test skip every test function. The namespace is checked before the
    // bind, so the fixed port is not taken on the host's own loopback.
    void initTestCase()
    {
        QVERIFY(TestEnvironment::inPrivateNetwork());
        QVERIFY(m_mainProgram.bind(QHostAddress::LocalHost, UpdateDatagram::kMainProgramPort));
    }

    // Runs before each test function and each data row. answers() sends questions without reading
    // them, so they would stay queued on this long-lived socket and be counted by a test that
    // looks for exactly two.
    void init()
    {
        while (m_mainProgram.hasPendingDatagrams())
            m_mainProgram.receiveDatagram();
    }

    void questionIsSentTwiceWithTheToken()
    {
        // The token is the time of construction in whole seconds. Reading the clock on both sides
        // of the constructor keeps the check valid when a second ticks over in between.
        const qint64 nBefore = QDateTime::currentSecsSinceEpoch();
        CUdpThread channel;
        const qint64 nAfter = QDateTime::currentSecsSinceEpoch();
        QVERIFY(channel.isBound());
        const qint64 nToken = channel.token().toLongLong();
        QVERIFY(nToken >= nBefore && nToken <= nAfter);
        QCOMPARE(channel.token(), QString::number(nToken)); // digits only, no leading zeros

        channel.sendQuery(QStringLiteral("IsUpdated"));
        const QByteArray expected = "{\"query\":\"IsUpdated\",\"time\":\"" + channel.token().toUtf8() + "\"}";
        QList<QNetworkDatagram> received;
        QElapsedTimer clock;
        clock.start();
        // qWait runs the event loop while waiting. The limit of 3 seconds turns a lost copy into a
        // failed size check instead of a hang.
        while (received.size() < 2 && clock.elapsed() < 3000) {
            if (m_mainProgram.hasPendingDatagrams())
                received << m_mainProgram.receiveDatagram();
            else
                QTest::qWait(10);
        }
        QCOMPARE(received.size(), 2);
        // The loop stops at two, so a third copy would go unnoticed without this extra wait.
        QTest::qWait(100);
        QVERIFY(!m_mainProgram.hasPendingDatagrams());
        for (const QNetworkDatagram& datagram : received) {
            QCOMPARE(datagram.data(), expected);
            QCOMPARE(datagram.senderAddress(), QHostAddress(QHostAddress::LocalHost));
            // The question must leave from the port on which the channel hears answers.
            // senderPort() returns an int, hence the cast.
            QCOMPARE(datagram.senderPort(), int(UpdateDatagram::kUpdaterPort));
        }
    }

    void answers_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QList<ChannelSend>>("sends");
        QTest::addColumn<int>("agreed");
        QTest::addColumn<int>("finished");
        const QString lo = QStringLiteral("127.0.0.1");
        const ChannelSend isUpdated{answer("IsUpdated"), lo, lo};
        // An answer normally arrives in two copies, and both together may start only one download.
        QTest::newRow("two IsUpdated") << true << QList<ChannelSend>{isUpdated, isUpdated} << 1 << 0;
        QTest::newRow("four IsUpdated")
            << true << QList<ChannelSend>{isUpdated, isUpdated, isUpdated, isUpdated} << 1 << 0;
        QTest::newRow("written by a JSON writer")
            << true << QList<ChannelSend>{{UpdateDatagram::answer("IsUpdated", "%1"), lo, lo}} << 1 << 0;
        QTest::newRow("CloseApp") << true << QList<ChannelSend>{{answer("CloseApp"), lo, lo}} << 0 << 0;
        QTest::newRow("unknown query") << true << QList<ChannelSend>{{answer("isupdated"), lo, lo}} << 0 << 0;
        QTest::newRow("NoUpdated") << true << QList<ChannelSend>{{answer("NoUpdated"), lo, lo}} << 0 << 1;
        // The text holds no "%1", so "12" is sent as it stands. It cannot equal a token that is
        // the current time in seconds.
        QTest::newRow("wrong check") << true << QList<ChannelSend>{{answer("IsUpdated", "12"), lo, lo}} << 0 << 1;
        // The right token under "time" has the form of a question, not of an answer, and counts as
        // a mismatch.
        QTest::newRow("missing check")
            << true << QList<ChannelSend>{{"{\"query\":\"IsUpdated\",\"time\":\"%1\"}", lo, lo}} << 0 << 1;
        QTest::newRow("empty object") << true << QList<ChannelSend>{{"{}", lo, lo}} << 0 << 1;
        QTest::newRow("not JSON") << true << QList<ChannelSend>{{"IsUpdated %1", lo, lo}} << 0 << 1;
        QTest::newRow("empty datagram") << true << QList<ChannelSend>{{"", lo, lo}} << 0 << 1;
        // Order matters: the first datagram ends the exchange, so the two correct answers behind
        // it no longer count, and finishRequested still comes only once.
        QTest::newRow("mismatch discards the rest of the pass")
            << true << QList<ChannelSend>{{answer("IsUpdated", "1"), lo, lo}, isUpdated, isUpdated} << 0 << 1;
        QTest::newRow("from another loopback address")
            << true << QList<ChannelSend>{{answer("IsUpdated"), "127.0.0.2", lo}} << 0 << 0;
        QTest::newRow("from the LAN address")
            << true << QList<ChannelSend>{{answer("IsUpdated"), "10.77.0.1", lo}} << 0 << 0;
        QTest::newRow("to the LAN address")
            << true << QList<ChannelSend>{{answer("IsUpdated"), "10.77.0.1", "10.77.0.1"}} << 0 << 0;
        QTest::newRow("stray mismatch from another address is dropped")
            << true << QList<ChannelSend>{{"{}", "127.0.0.2", lo}, isUpdated} << 1 << 0;
        // Even a correct token has no effect until the channel has asked.
        QTest::newRow("IsUpdated before the question") << false << QList<ChannelSend>{isUpdated} << 0 << 0;
    }

    void answers()
    {
        QFETCH(bool, asked);
        QFETCH(QList<ChannelSend>, sends);
        QFETCH(int, agreed);
        QFETCH(int, finished);

        CUdpThread channel;
        QVERIFY(channel.isBound());
        QSignalSpy agreedSpy(&channel, &CUdpThread::downloadAgreed);
        QSignalSpy finishedSpy(&channel, &CUdpThread::finishRequested);
        if (asked)
            channel.sendQuery(QStringLiteral("IsUpdated"));

        // All datagrams are sent before the channel's next pass, so they are read together.
        std::vector<std::unique_ptr<QUdpSocket>> senders;
        // The sender address comes from the bind, so each datagram gets a socket of its own; port
        // 0 lets the system pick a free one.
        for (const ChannelSend& send : sends) {
            auto socket = std::make_unique<QUdpSocket>();
            QVERIFY2(socket->bind(QHostAddress(send.from), 0), qPrintable(send.from));
            // The token exists only once the channel is built, so it is filled in here and not in
            // the table.
            const QByteArray data = QString::fromUtf8(send.text).arg(channel.token()).toUtf8();
            // writeDatagram returns -1 on failure, so even the empty datagram, with its 0 bytes,
            // is told from a failed send.
            QCOMPARE(socket->writeDatagram(data, QHostAddress(send.to), UpdateDatagram::kUpdaterPort),
                     qint64(data.size()));
            senders.push_back(std::move(socket));
        }
        // The full wait is needed because many rows expect a count of 0, and nothing announces
        // that no signal will come.
        QTest::qWait(300);
        QCOMPARE(agreedSpy.count(), agreed);
        QCOMPARE(finishedSpy.count(), finished);
    }

    // The bytes on the wire: the query member first, then the token; values escaped.
    void datagramBytes_data()
    {
        QTest::addColumn<bool>("isAnswer");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("question") << false << "IsUpdated" << "1700000000"
                                  << QByteArray("{\"query\":\"IsUpdated\",\"time\":\"1700000000\"}");
        QTest::newRow("answer") << true << "IsUpdated" << "1700000000"
                                << QByteArray("{\"query\":\"IsUpdated\",\"check\":\"1700000000\"}");
        QTest::newRow("answer NoUpdated") << true << "NoUpdated" << "4294967295"
                                          << QByteArray("{\"query\":\"NoUpdated\",\"check\":\"4294967295\"}");
        QTest::newRow("empty answer") << true << "" << ""
                                      << QByteArray("{\"query\":\"\",\"check\":\"\"}");
        // Received text is escaped by the writer, never pasted into the datagram.
        QTest::newRow("echoed quote") << true << "IsUpdated" << "1\",\"query\":\"NoUpdated"
            << QByteArray("{\"query\":\"IsUpdated\",\"check\":\"1\\\",\\\"query\\\":\\\"NoUpdated\"}");
        // The three characters 1, line feed and backslash become five bytes on the wire: 1, \n as
        // two bytes, and a doubled backslash.
        QTest::newRow("echoed control characters") << true << "IsUpdated" << "1\n\\"
            << QByteArray("{\"query\":\"IsUpdated\",\"check\":\"1\\n\\\\\"}");
    }

    void datagramBytes()
    {
        QFETCH(bool, isAnswer);
        QFETCH(QString, query);
        QFETCH(QString, token);
        QFETCH(QByteArray, bytes);
        const QByteArray data = isAnswer ? UpdateDatagram::answer(query, token)
                                         : UpdateDatagram::question(query, token);
        QCOMPARE(data, bytes);
        // Reading the bytes back shows that escaping loses nothing. The size of 2 also proves that
        // the echoed quote did not add a second "query" member.
        const QJsonObject obj = UpdateDatagram::parse(data);
        QCOMPARE(obj.size(), 2);
        QCOMPARE(obj.value("query").toString(), query);
        QCOMPARE(obj.value(isAnswer ? "check" : "time").toString(), token);
    }

    // The main program's answer as it arrives at the Updater's port: exactly these bytes,
    // twice.
    void answerOnTheWire()
    {
        // The receiver is bound before anything is sent, since UDP drops datagrams for a port
        // nobody holds.
        QUdpSocket updater;
        QVERIFY(updater.bind(QHostAddress::LocalHost, UpdateDatagram::kUpdaterPort));
        QUdpSocket mainProgram;
        UpdateDatagram::sendTwice(mainProgram, UpdateDatagram::answer("IsUpdated", "1700000000"),
                                  UpdateDatagram::kUpdaterPort);
        QList<QByteArray> received;
        QElapsedTimer clock;
        clock.start();
        while (received.size() < 2 && clock.elapsed() < 3000) {
            if (updater.hasPendingDatagrams())
                received << updater.receiveDatagram().data();
            else
                QTest::qWait(10);
        }
        const QByteArray expected("{\"query\":\"IsUpdated\",\"check\":\"1700000000\"}");
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(received, (QList<QByteArray>{expected, expected}));
    }

    // A valid array and unreadable text both come back as an empty object, so a caller needs no
    // separate error path.
    void parseOnlyObjects()
    {
        QVERIFY(UpdateDatagram::parse("[1,2]").isEmpty());
        QVERIFY(UpdateDatagram::parse("no json").isEmpty());
    }

    // A port that another program holds is a failed bind, however that program bound it:
    // the channel then knows it cannot hear an answer.
    void portAlreadyTaken_data()
    {
        // The bind mode travels as an int, which needs no meta-type declaration, and is turned
        // back into BindMode in the test.
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("mode");
        QTest::newRow("loopback") << "127.0.0.1" << int(QAbstractSocket::DefaultForPlatform);
        QTest::newRow("loopback, shared") << "127.0.0.1" << int(QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
        QTest::newRow("any, shared") << "0.0.0.0" << int(QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    }

    void portAlreadyTaken()
    {
        QFETCH(QString, address);
        QFETCH(int, mode);
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress(address), UpdateDatagram::kUpdaterPort,
                           QAbstractSocket::BindMode(mode)));
        CUdpThread channel;
        QVERIFY(!channel.isBound());
        QVERIFY(!channel.bindError().isEmpty());
        other.close();
        // The failed channel is still alive here, so this also shows that it keeps no hold on the
        // port once the other socket is closed.
        CUdpThread later;
        QVERIFY(later.isBound());
        QVERIFY(later.bindError().isEmpty());
    }
};


// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
ZENTRO_TEST_MAIN(TestUdpThread)

#include "tst_udpthread.moc"
