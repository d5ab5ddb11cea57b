#include "cautoupdate.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "cprocesslist.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>
#include <QtTest>

#include <csignal>

namespace {

// The test binds this port itself, so the client's answers land in m_updater.
constexpr quint16 kUpdaterPort = 19681;
constexpr quint16 kMainProgramPort = 19682;

// One datagram that the test sends to the main program's port.
struct ChannelSend
{
    QByteArray text;
    QString from; // sender address
};

} // namespace

// Lets the list be a column type in channel_data() and be fetched again in channel().
Q_DECLARE_METATYPE(QList<ChannelSend>)

// The main program's update client, in the application object as the program builds it,
// inside private namespaces with a LAN-like adapter 10.77.0.1.
class TestAutoUpdate : public QObject
{
    Q_OBJECT

    QUdpSocket m_updater; // the Updater's end of the channel

    // The cast holds because the main macro at the end names CMainApp as the application class.
    CMainApp* app() const { return static_cast<CMainApp*>(QCoreApplication::instance()); }

    // Runs the application's event loop, as the entry point does, for at most nMs; 0 when
    // the program quit, 7 when the time ran out.
    static int runEventLoop(int nMs)
    {
        // The timer lives on the stack, so a quit before the deadline destroys it and no late
        // exit(7) can end a following run.
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        timeout.start(nMs);
        return QCoreApplication::exec();
    }

    // Lets nWaitMs pass with events processed, then empties the socket. What is returned is
    // everything since the last call, so a test that counts replies needs the queue drained first,
    // as init() does.
    QList<QByteArray> repliesReceived(int nWaitMs = 300)
    {
        QTest::qWait(nWaitMs);
        QList<QByteArray> replies;
        while (m_updater.hasPendingDatagrams())
            replies << m_updater.receiveDatagram().data();
        return replies;
    }

    void send(const QByteArray& text, const QString& strFrom = QStringLiteral("127.0.0.1"))
    {
        // Port 0 picks a free port; what matters is the bound address, since the client sees it as
        // the sender. A failed check here leaves only this helper, and the calling test goes on.
        QUdpSocket socket;
        QVERIFY(socket.bind(QHostAddress(strFrom), 0));
        QCOMPARE(socket.writeDatagram(text, QHostAddress::LocalHost, kMainProgramPort), qint64(text.size()));
    }

    // A folder laid out as an installation: the Updater folder inside.
    struct Folder
    {
        QTemporaryDir dir;
        QString updater(const QString& strName) const { return dir.filePath("Updater/" + strName); }
        QByteArray starts() const { return TestFiles::read(dir.filePath("Updater/starts.txt")); }
    };

    bool placeStandIn(const QString& strPath)
    {
        QDir().mkpath(QFileInfo(strPath).absolutePath());
        return QFile::copy(QStringLiteral(STANDIN_BINARY), strPath)
            && QFile::setPermissions(strPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Gives up after 5000 ms without failing; a process still alive then shows in the caller's
    // next comparison.
    static void waitUntilGone(const QString& strImage)
    {
        QElapsedTimer clock;
        clock.start();
        while (CProcessList::isRunning(strImage) && clock.elapsed() < 5000)
            QTest::qWait(20);
    }

private slots:
    void initTestCase()
    {
        // The ports are fixed, so the private network is checked before anything else relies on
        // them.
        QVERIFY(TestEnvironment::inPrivateNetwork());
        QVERIFY(app()->autoUpdate());
        QVERIFY(app()->autoUpdate()->isBound());
        QVERIFY(m_updater.bind(QHostAddress::LocalHost, kUpdaterPort));
    }

    void init()
    {
        // A reply left over from the previous row would be counted in this one.
        repliesReceived(0);
        app()->moduleManager()->setTemplateModified(false);
    }

    void channel_data()
    {
        QTest::addColumn<QList<ChannelSend>>("sends");
        QTest::addColumn<int>("replies");
        QTest::addColumn<bool>("quits");
        QTest::addColumn<QString>("token");
        const QString lo = QStringLiteral("127.0.0.1");
        const QByteArray isUpdated = "{\"query\":\"IsUpdated\",\"time\":\"1700000001\"}";
        // One question is answered with two datagrams, and its time value becomes the token.
        QTest::newRow("IsUpdated") << QList<ChannelSend>{{isUpdated, lo}} << 2 << true << "1700000001";
        // Both questions are queued before the event loop starts; the quit caused by the first
        // must not swallow the answer to the second, hence 2 x 2 = 4.
        QTest::newRow("IsUpdated twice, both answered")
            << QList<ChannelSend>{{isUpdated, lo}, {isUpdated, lo}} << 4 << true << "1700000001";
        QTest::newRow("members in the other order")
            << QList<ChannelSend>{{"{\"time\":\"42\",\"query\":\"IsUpdated\"}", lo}} << 2 << true << "42";
        QTest::newRow("NoUpdated is only read")
            << QList<ChannelSend>{{"{\"query\":\"NoUpdated\",\"time\":\"5\"}", lo}} << 0 << false << "5";
        QTest::newRow("CloseApp is only read")
            << QList<ChannelSend>{{"{\"query\":\"CloseApp\",\"time\":\"6\"}", lo}} << 0 << false << "6";
        // The query name is compared with case, yet the time is taken over from an unknown query
        // too.
        QTest::newRow("unknown query") << QList<ChannelSend>{{"{\"query\":\"isupdated\",\"time\":\"7\"}", lo}} << 0
                                       << false << "7";
        // A datagram without a usable time still counts as read: it clears the token instead of
        // keeping the old one.
        QTest::newRow("no time") << QList<ChannelSend>{{"{\"query\":\"CloseApp\"}", lo}} << 0 << false << "";
        QTest::newRow("not JSON") << QList<ChannelSend>{{"IsUpdated", lo}} << 0 << false << "";
        QTest::newRow("from another loopback address")
            << QList<ChannelSend>{{isUpdated, "127.0.0.2"}} << 0 << false << "unchanged";
        QTest::newRow("from the LAN address") << QList<ChannelSend>{{isUpdated, "10.77.0.1"}} << 0 << false
                                              << "unchanged";
    }

    void channel()
    {
        QFETCH(QList<ChannelSend>, sends);
        QFETCH(int, replies);
        QFETCH(bool, quits);
        QFETCH(QString, token);
        CAutoUpdate* pClient = app()->autoUpdate();
        // Puts a known token in place first, so that a dropped datagram can be told from one that
        // was read. CloseApp serves for this because it causes neither a reply nor a quit.
        send("{\"query\":\"CloseApp\",\"time\":\"unchanged\"}");
        QTRY_COMPARE(pClient->token(), QStringLiteral("unchanged"));

        for (const ChannelSend& item : qAsConst(sends))
            send(item.text, item.from);
        // A run that should quit ends early and can have a generous limit; one that should not
        // always costs its full 600 ms.
        QCOMPARE(runEventLoop(quits ? 3000 : 600), quits ? 0 : 7);
        QCOMPARE(pClient->token(), token);
        const QList<QByteArray> received = repliesReceived();
        QCOMPARE(received.size(), replies);
        for (const QByteArray& reply : received) {
            const QJsonObject obj = QJsonDocument::fromJson(reply).object();
            QCOMPARE(obj.size(), 2);
            QCOMPARE(obj.value("query").toString(), QStringLiteral("IsUpdated"));
            QCOMPARE(obj.value("check").toString(), token);
        }
    }

    void unsavedEditsPostponeTheUpdate()
    {
        // With unsaved edits the question is read, as the token shows, but it is neither answered
        // nor followed by a quit.
        app()->moduleManager()->setTemplateModified(true);
        send("{\"query\":\"IsUpdated\",\"time\":\"1700000002\"}");
        QCOMPARE(runEventLoop(600), 7);
        QCOMPARE(repliesReceived().size(), 0);
        QCOMPARE(app()->autoUpdate()->token(), QStringLiteral("1700000002"));

        // Once nothing is unsaved, the Updater's question (at its next run) is answered.
        app()->moduleManager()->setTemplateModified(false);
        send("{\"query\":\"IsUpdated\",\"time\":\"1700000003\"}");
        QCOMPARE(runEventLoop(3000), 0);
        QCOMPARE(repliesReceived().size(), 2);
    }

    void questionDuringStartUpIsNotLost()
    {
        // The start-up pumps events before the event loop runs, as the manager's
        // constructor does during the discovery: the answer goes out at once, the quit
        // happens as soon as the loop runs.
        send("{\"query\":\"IsUpdated\",\"time\":\"1700000004\"}");
        QElapsedTimer clock;
        clock.start();
        // A Qt quit requested before exec() has no effect, so the client has to remember it. The
        // loop below must then end within 1000 ms of its 5000.
        while (clock.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCOMPARE(repliesReceived(0).size(), 2);
        QVERIFY(app()->autoUpdate()->isQuitPending());
        clock.restart();
        QCOMPARE(runEventLoop(5000), 0);
        QVERIFY(clock.elapsed() < 1000);
    }

    void startsTheUpdaterAndReplacesItOnceEnded()
    {
        Folder folder;
        QVERIFY(placeStandIn(folder.updater("Updater")));
        // The appended text makes the two files differ while the copy remains a program that can
        // run.
        const QByteArray newUpdater = TestFiles::read(STANDIN_BINARY) + "\nversion 2\n";
        QVERIFY(TestFiles::write(folder.updater("Updater-new"), newUpdater));
        QFile::setPermissions(folder.updater("Updater-new"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // The port is the application's: this client's bind fails, which changes nothing here.
        CAutoUpdate client(nullptr, folder.dir.path());
        QTRY_COMPARE(folder.starts(), QByteArray("Updater started 0\n")); // without arguments
        QVERIFY(CProcessList::isRunning("Updater"));

        // A check while the Updater runs replaces nothing.
        client.onCheckTimer();
        QCOMPARE(TestFiles::read(folder.updater("Updater-new")), newUpdater);
        QVERIFY(TestFiles::read(folder.updater("Updater")) != newUpdater);

        for (const qint64 nPid : CProcessList::findByImage("Updater"))
            ::kill(pid_t(nPid), SIGTERM);
        waitUntilGone("Updater");
        client.onCheckTimer();
        QCOMPARE(TestFiles::read(folder.updater("Updater")), newUpdater);
        QVERIFY(QFileInfo(folder.updater("Updater")).isExecutable());
        QVERIFY(!QFile::exists(folder.updater("Updater-new")));
    }

    void checkRepeatsWhileTheUpdaterRuns()
    {
        Folder folder;
        QVERIFY(placeStandIn(folder.updater("Updater")));
        CAutoUpdate client(nullptr, folder.dir.path());
        QTRY_VERIFY(CProcessList::isRunning("Updater"));

        // The check comes 5000 ms after the start; while the Updater runs it replaces
        // nothing and comes again 5000 ms later.
        QVERIFY(TestFiles::write(folder.updater("Updater-new"), "new"));
        // Passes the check at 5000 ms but not the one at 10000 ms, so the file must survive
        // exactly one check.
        QTest::qWait(5600);
        QVERIFY(QFile::exists(folder.updater("Updater-new")));
        for (const qint64 nPid : CProcessList::findByImage("Updater"))
            ::kill(pid_t(nPid), SIGTERM);
        waitUntilGone("Updater");
        // The next check, at most 5000 ms later, finds it ended.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(folder.updater("Updater-new")), 6000);
        QCOMPARE(TestFiles::read(folder.updater("Updater")), QByteArray("new"));
    }

    void noInstalledUpdater()
    {
        Folder folder;
        QVERIFY(QDir().mkpath(folder.dir.filePath("Updater")));
        // A missing Updater prevents only the start; the next check still puts the new one in its
        // place.
        QVERIFY(TestFiles::write(folder.updater("Updater-new"), "new updater"));
        CAutoUpdate client(nullptr, folder.dir.path());
        QTest::qWait(300);
        QVERIFY(!QFile::exists(folder.dir.filePath("Updater/starts.txt"))); // nothing to start
        client.onCheckTimer();
        QCOMPARE(TestFiles::read(folder.updater("Updater")), QByteArray("new updater"));
        QVERIFY(!QFile::exists(folder.updater("Updater-new")));
    }

    void failedReplacementKeepsTheNewUpdater()
    {
        Folder folder;
        // The subfolder keeps the folder non-empty, so it can be neither removed nor renamed over.
        // The new file must survive the failed attempt, or no Updater would be left to install
        // later.
        QVERIFY(QDir().mkpath(folder.updater("Updater/inside"))); // a folder holds the name
        QVERIFY(TestFiles::write(folder.updater("Updater-new"), "new updater"));
        CAutoUpdate client(nullptr, folder.dir.path());
        client.onCheckTimer();
        QCOMPARE(TestFiles::read(folder.updater("Updater-new")), QByteArray("new updater"));
        QVERIFY(QFileInfo(folder.updater("Updater")).isDir());
    }
};

ZENTRO_TEST_MAIN_WITH(CMainApp, TestAutoUpdate)

#include "tst_autoupdate.moc"
