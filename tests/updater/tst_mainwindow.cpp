#include "cinstancelock.h"
#include "mainwindow.h"
#include "networkthreads.h"
#include "testca.h"
#include "testenvironment.h"
#include "testhttpserver.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

namespace {

QMutex g_messagesMutex;
QStringList g_messages;

void collectMessage(QtMsgType, const QMessageLogContext&, const QString& strMessage)
{
    QMutexLocker lock(&g_messagesMutex);
    g_messages << strMessage;
}

bool hasMessage(const QString& strPart)
{
    QMutexLocker lock(&g_messagesMutex);
    for (const QString& strMessage : qAsConst(g_messages)) {
        if (strMessage.contains(strPart))
            return true;
    }
    return false;
}

struct Step
{
    qlonglong received;
    qlonglong total;
};

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

// The Updater's application object itself, as the progress window sees it. This test's
// program is the application object, and the folder it was built into is its Updater folder.
class TestMainWindow : public QObject
{
    Q_OBJECT

    MainWindow& m_app = *qobject_cast<MainWindow*>(QCoreApplication::instance());
    TestHttpServer m_server;
    QUdpSocket m_mainProgram; // the main program's end of the update channel

    void writeConfiguration(bool silent, const TestHttpServer* pServer = nullptr)
    {
        const TestHttpServer& server = pServer ? *pServer : m_server;
        QFile file(QCoreApplication::applicationDirPath() + "/Update.conf");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"version\":3,\"name\":\"n\",\"url\":\"" + server.url("/check").toString().toUtf8()
                   + "\",\"silent\":" + (silent ? "1" : "0") + ",\"startTime\":0,\"device\":\"\"}");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(TestEnvironment::inPrivateNetwork());
        QVERIFY(m_server.listen());
        QVERIFY(m_mainProgram.bind(QHostAddress::LocalHost, 19682));
        qInstallMessageHandler(collectMessage);
        // The constructor's check fails once the event loop runs; that end of its run must
        // not come in the middle of a test's run.
        QTRY_VERIFY_WITH_TIMEOUT(hasMessage("Error:"), 10000);
    }

    void progress_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<qlonglong>("progress");
        QTest::addColumn<int>("changes");
        QTest::newRow("known total") << QList<Step>{{50, 100}} << 50ll << 1;
        QTest::newRow("truncated") << QList<Step>{{2, 3}} << 66ll << 1;
        QTest::newRow("complete") << QList<Step>{{10, 100}, {100, 100}} << 100ll << 2;
        QTest::newRow("unknown total keeps the value")
            << QList<Step>{{30, 100}, {60, 0}, {90, -1}} << 30ll << 1;
        QTest::newRow("unknown from the start keeps the value") << QList<Step>{{60, -1}} << 7ll << 0;
        QTest::newRow("same percentage signalled once")
            << QList<Step>{{10, 100}, {10, 100}, {105, 1000}} << 10ll << 1;
        QTest::newRow("archive above 4 GiB")
            << QList<Step>{{3000000000ll, 6000000000ll}} << 50ll << 1;
    }

    void progress()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(qlonglong, progress);
        QFETCH(int, changes);
        m_app.setProgress(7);
        QSignalSpy changed(&m_app, &MainWindow::progressChanged);
        for (const Step& step : steps)
            m_app.updateProgressBar(step.received, step.total);
        QCOMPARE(m_app.progress(), progress);
        QCOMPARE(m_app.property("progress").toLongLong(), progress);
        QCOMPARE(changed.count(), changes);
    }

    // The window appears with an interactive download and goes when it ends; a silent
    // update never shows it.
    void progressWindow_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("sizeKnown");
        QTest::addColumn<QList<bool>>("shown");
        QTest::addColumn<qlonglong>("halfway"); // the progress with half the archive in
        QTest::newRow("interactive") << false << true << QList<bool>{true, false} << 50ll;
        QTest::newRow("interactive, size not announced") << false << false << QList<bool>{true, false} << 7ll;
        QTest::newRow("silent") << true << true << QList<bool>{} << 50ll;
        QTest::newRow("silent, size not announced") << true << false << QList<bool>{} << 7ll;
    }

    void progressWindow()
    {
        QFETCH(bool, silent);
        QFETCH(bool, sizeKnown);
        QFETCH(QList<bool>, shown);
        QFETCH(qlonglong, halfway);
        while (m_mainProgram.hasPendingDatagrams())
            m_mainProgram.receiveDatagram();
        {
            QMutexLocker lock(&g_messagesMutex);
            g_messages.clear();
        }
        m_server.clearLog();
        writeConfiguration(silent);
        // A wrong hash: the download ends at the verification and nothing is unpacked.
        m_server.route("/check", HttpResponse::json(
            "{\"name\":\"n\",\"version\":4,\"hash\":1,\"url\":\"" + m_server.url("/a.zip").toString().toUtf8() + "\"}"));
        HttpResponse archive = HttpResponse::text(200, QByteArray(), "application/zip");
        // Qt signals progress at most every 100 ms from the request on, and drops what came
        // sooner than that after the last signal until more data comes: the first half comes
        // later than 100 ms, and in one loopback segment (below 64 KiB) so that it is read at
        // once, and its progress is signalled whole.
        archive.pieces = {{300, QByteArray(30000, 'a')}, {1500, QByteArray(30000, 'b')}};
        archive.contentLength = sizeKnown;
        m_server.route("/a.zip", archive);

        m_app.setProgress(7);
        QSignalSpy window(&m_app, &MainWindow::showProgressbarChanged);
        m_app.loadConfigAndCheck();
        if (!silent) {
            // Nothing shows while the main program is asked; its agreement starts the download.
            QTRY_VERIFY_WITH_TIMEOUT(m_mainProgram.hasPendingDatagrams(), 10000);
            QCOMPARE(window.count(), 0);
            QCOMPARE(m_server.requestCount(), 1);
            m_app.startDownload();
        }
        // The archive is written as it arrives: half of it is there during the pause.
        const QString strZip = QCoreApplication::applicationDirPath() + "/update.zip";
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(strZip).size(), qint64(30000), 10000);
        QTest::qWait(100);
        QCOMPARE(m_app.progress(), halfway);
        QCOMPARE(window.count(), silent ? 0 : 1);

        QTRY_VERIFY_WITH_TIMEOUT(hasMessage("hash error:"), 10000);
        QCOMPARE(m_server.requestCount(), 2);
        QList<bool> signalled;
        for (const QList<QVariant>& arguments : qAsConst(window))
            signalled << arguments.value(0).toBool();
        QCOMPARE(signalled, shown);
        // At the end Qt reports what arrived as the total.
        QCOMPARE(m_app.progress(), 100ll);
    }

    // The run's end ends the network managers' threads and waits until they have left the
    // process: a thread whose exit handlers (OpenSSL's release of its per-thread state) still
    // ran when the process exits would race the process's own clean-up.
    void networkThreadsEndWithTheRun_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("download");
        QTest::newRow("check only") << false << false;
        QTest::newRow("check only, TLS") << true << false;
        QTest::newRow("check and download, TLS") << true << true;
    }

    void networkThreadsEndWithTheRun()
    {
        QFETCH(bool, tls);
        QFETCH(bool, download);
        TestCa ca;
        QVERIFY2(ca.isValid(), qPrintable(ca.errorString()));
        ca.trustInProcess();
        TestHttpServer tlsServer(&ca);
        QVERIFY(tlsServer.listen());
        TestHttpServer& server = tls ? tlsServer : m_server;
        {
            QMutexLocker lock(&g_messagesMutex);
            g_messages.clear();
        }
        server.clearLog();
        writeConfiguration(true, &server);
        // The answer comes late, so that the check's thread is seen while it waits. With a
        // download, a wrong hash ends the run after it.
        HttpResponse check = HttpResponse::json(
            "{\"name\":\"n\",\"version\":" + QByteArray(download ? "4" : "3") + ",\"hash\":1,\"url\":\""
            + server.url("/a.zip").toString().toUtf8() + "\"}");
        check.delayMs = 300;
        server.route("/check", check);
        server.route("/a.zip", HttpResponse::text(200, QByteArray(100000, 'a'), "application/zip"));

        m_app.loadConfigAndCheck();
        QTRY_VERIFY_WITH_TIMEOUT(NetworkThreads::count() > 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(hasMessage(download ? "hash error:" : "不需要更新关闭update"), 10000);
        // The run has ended (the message and the end come in one go): its network threads are
        // gone, not merely told to end.
        QCOMPARE(NetworkThreads::count(), 0);
        QCOMPARE(server.requestCount(), download ? 2 : 1);
    }
};

// The application object is built in a folder cleared of an earlier run's files, so its
// constructor's own check finds no configuration and simply fails.
int main(int argc, char** argv)
{
    TestEnvironment environment;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString strDir = CInstanceLock::executableDir();
    for (const char* name : {"Update.conf", "qrvconfiginfo.conf", "Updatalog.txt", "update.zip"})
        QFile::remove(strDir + '/' + name);
    MainWindow app(argc, argv);
    TestMainWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
