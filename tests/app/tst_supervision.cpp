#include "appsettings.h"
#include "cprocesslist.h"
#include "csettingsfile.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "testhttpserver.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>

namespace {

// The update server's answer.
QByteArray offer(const TestHttpServer& server, int nVersion, const QByteArray& archive, const QString& strName)
{
    return QString("{\"name\":\"%1\",\"comment\":\"\",\"device\":\"\",\"url\":\"%2\",\"version\":%3,\"hash\":%4}")
        .arg(strName, server.url("/update.zip").toString())
        .arg(nVersion)
        .arg(TestFiles::jamcrc(archive))
        .toUtf8();
}

// A copy of the installation (build/bin) in a temporary folder, whose main program this
// test starts as the operator does.
class Installation
{
public:
    Installation()
    {
        const QDir bin(QStringLiteral(ZENTRO_BIN_DIR));
        m_bReady = m_dir.isValid() && QDir().mkpath(m_dir.filePath("Updater"))
            && QFile::copy(bin.filePath("Zentrovia"), path("Zentrovia"))
            && QFile::copy(bin.filePath("Updater/Updater"), path("Updater/Updater"));
    }

    ~Installation()
    {
        for (const qint64 nPid : CProcessList::findByExecutable(path("Zentrovia")))
            ::kill(pid_t(nPid), SIGKILL);
        for (const qint64 nPid : CProcessList::findByExecutable(path("Updater/Updater")))
            ::kill(pid_t(nPid), SIGKILL);
        if (m_pProcess) {
            m_pProcess->kill();
            m_pProcess->waitForFinished(3000);
        }
    }

    bool isReady() const { return m_bReady; }
    QString path(const QString& strRelative) const { return m_dir.filePath(strRelative); }
    QByteArray read(const QString& strRelative) const { return TestFiles::read(path(strRelative)); }
    bool write(const QString& strRelative, const QByteArray& data) const { return TestFiles::write(path(strRelative), data); }
    bool exists(const QString& strRelative) const { return QFile::exists(path(strRelative)); }

    QByteArray conf(const TestHttpServer& server, int nVersion, bool bSilent) const
    {
        return QString("{\"version\": \"%1\", \"name\": \"\", \"updateTime\": \"\", \"startTime\": \"0\", "
                       "\"url\": \"%2\", \"silent\": \"%3\", \"device\": \"\"}")
            .arg(nVersion)
            .arg(server.url("/check").toString())
            .arg(bSilent ? 1 : 0)
            .toUtf8();
    }

    // Starts the installed main program (off screen, in this test's private environment).
    QProcess* startMainProgram()
    {
        m_pProcess.reset(new QProcess);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
        env.insert("TMPDIR", m_dir.path());
        // Under AddressSanitizer: a main program that quits during its start-up leaves Qt
        // Quick's image loads in flight, whose textures Qt drops unfreed. This test is about
        // the update agreement; the window's own leaks are checked by the window tests.
        if (env.contains("ASAN_OPTIONS"))
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        m_pProcess->setProcessEnvironment(env);
        m_pProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_pProcess->setWorkingDirectory(m_dir.path());
        m_pProcess->start(path("Zentrovia"), QStringList());
        return m_pProcess->waitForStarted(5000) ? m_pProcess.get() : nullptr;
    }

    bool mainProgramRuns() const { return !CProcessList::findByExecutable(path("Zentrovia")).isEmpty(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_pProcess;
    bool m_bReady = false;
};

} // namespace

// The installed main program supervising the installed Updater, from copies of build/bin,
// inside private namespaces, against a local update server.
class TestSupervision : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(TestEnvironment::inPrivateNetwork());
    }

    void installedMainProgramReplacesTheUpdater()
    {
        Installation installation;
        QVERIFY(installation.isReady());
        const QByteArray newUpdater = installation.read("Updater/Updater") + "\nversion 8\n";
        QVERIFY(installation.write("Updater/Updater-new", newUpdater));
        QFile::setPermissions(installation.path("Updater/Updater-new"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TestHttpServer server;
        QVERIFY(server.listen());
        QVERIFY(installation.write("Updater/Update.conf", installation.conf(server, 7, false)));
        server.route("/check", HttpResponse::json(offer(server, 7, QByteArray(), "Zentrovia")));

        // The main program starts the Updater, which finds nothing newer and ends; the main
        // program then puts the waiting executable in place.
        QVERIFY(installation.startMainProgram());
        QVERIFY(server.waitForRequests(1, 15000));
        QTRY_VERIFY_WITH_TIMEOUT(installation.read("Updater/Updater") == newUpdater, 15000);
        QVERIFY(!installation.exists("Updater/Updater-new"));
        QVERIFY(QFileInfo(installation.path("Updater/Updater")).isExecutable());
        QVERIFY(installation.mainProgramRuns());
    }

    void agreedUpdateAcrossTheInstalledPrograms()
    {
        Installation installation;
        QVERIFY(installation.isReady());
        TestHttpServer server;
        QVERIFY(server.listen());
        QVERIFY(installation.write("Updater/Update.conf", installation.conf(server, 7, false)));
        QTemporaryDir source;
        QVERIFY(TestFiles::write(source.filePath("notes.txt"), "version 8"));
        QProcess zip;
        zip.setWorkingDirectory(source.path());
        zip.start("zip", {"-q", source.filePath("update.zip"), "notes.txt"});
        QVERIFY(zip.waitForFinished(10000) && zip.exitCode() == 0);
        const QByteArray archive = TestFiles::read(source.filePath("update.zip"));
        server.route("/check", HttpResponse::json(offer(server, 8, archive, "Zentrovia")));
        // The archive comes slowly, so the main program has time to quit before run 1 ends.
        HttpResponse slowArchive = HttpResponse::text(200, archive, "application/zip");
        slowArchive.delayMs = 4000;
        server.route("/update.zip", slowArchive);

        // A stored user and a cloud that accepts the login's connection and drops it a
        // moment later: the main program's start-up waits for the login, pumping events,
        // when the Updater's question is read.
        AppSettings settings;
        settings.userName = QStringLiteral("installer");
        settings.password = QStringLiteral("secret-1");
        settings.record = true;
        const QString strData = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Zentrovia");
        QVERIFY(QDir().mkpath(strData));
        QVERIFY(CSettingsFile::save(strData + QStringLiteral("/Zentrovia.conf"), settings));
        QVERIFY(QDir().mkpath(installation.path("config")));
        QVERIFY(installation.write("config/cloudServers.conf",
                                   "{\"cloudServer\":{\"domain\":\"localhost\",\"intraIp\":\"127.0.0.1\"},"
                                   "\"wechatServer\":{\"domain\":\"localhost\"}}"));
        QTcpServer silentCloud;
        QVERIFY(silentCloud.listen(QHostAddress::LocalHost, 11443));
        connect(&silentCloud, &QTcpServer::newConnection, &silentCloud, [&silentCloud] {
            while (QTcpSocket* pSocket = silentCloud.nextPendingConnection())
                QTimer::singleShot(300, pSocket, [pSocket] { pSocket->abort(); });
        });

        // The main program agrees during its start-up, and quits once its event loop runs.
        QProcess* pFirst = installation.startMainProgram();
        QVERIFY(pFirst);
        QTRY_VERIFY_WITH_TIMEOUT(pFirst->state() == QProcess::NotRunning, 20000);
        QCOMPARE(pFirst->exitStatus(), QProcess::NormalExit);
        QCOMPARE(pFirst->exitCode(), 0);
        QCOMPARE(server.requestCount(), 2); // the check, and the archive on its way
        QVERIFY(!installation.exists("Updater/notes.txt-new"));

        // Run 1 unpacks and starts the main program again; its start brings run 2, which
        // ends it, puts the new file in place and starts it again; that start brings run 3,
        // which finds nothing to do.
        QTRY_VERIFY_WITH_TIMEOUT(installation.read("notes.txt") == "version 8", 40000);
        QTRY_VERIFY_WITH_TIMEOUT(server.requestCount() == 4, 40000); // three checks, one download
        QVERIFY(installation.exists("Updater/notes.txt-added"));
        QVERIFY(!installation.exists("Updater/notes.txt-new"));
        QTRY_VERIFY_WITH_TIMEOUT(installation.mainProgramRuns(), 10000);
        QTest::qWait(1000);
        QCOMPARE(server.requestCount(), 4);
    }

};

ZENTRO_TEST_MAIN(TestSupervision)

#include "tst_supervision.moc"
