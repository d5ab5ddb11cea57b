#include "appsettings.h"
#include "cloudsimulator.h"
#include "csettingsfile.h"
#include "testca.h"
#include "testenvironment.h"
#include "testlanpeer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// The installed main program started as an operator starts it, inside the private
// namespaces, against the cloud stand-in serving the demo venue.
class TestZentroviaStartup : public QObject
{
    Q_OBJECT

    struct Run
    {
        QString strVenueLine; // the program's report of what its start-up found
        qint64 nElapsedMs = -1;
    };

    // Starts build/bin/Zentrovia in the work folder and waits for the end of its start-up.
    Run startProgram()
    {
        Run run;
        QProcess program;
        program.setWorkingDirectory(m_work.path());
        program.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer timer;
        timer.start();
        program.start(QStringLiteral(ZENTRO_BIN_DIR "/Zentrovia"), QStringList());
        if (!program.waitForStarted(5000))
            return run;
        QByteArray err;
        while (timer.elapsed() < 15000 && run.strVenueLine.isEmpty()) {
            program.waitForReadyRead(100);
            err += program.readAllStandardError();
            const int nAt = err.indexOf("venue found:");
            if (nAt >= 0 && err.indexOf('\n', nAt) > 0) {
                run.nElapsedMs = timer.elapsed();
                run.strVenueLine = QString::fromUtf8(err.mid(nAt, err.indexOf('\n', nAt) - nAt));
            }
        }
        // The window must come up after the start-up: the program is still running.
        QTest::qWait(500);
        const bool bRunning = program.state() == QProcess::Running;
        program.terminate();
        if (!program.waitForFinished(5000))
            program.kill();
        program.waitForFinished(2000);
        if (!bRunning)
            run.strVenueLine += QStringLiteral(" (program ended early: ") + QString::fromUtf8(err) + ')';
        return run;
    }

    void storeUser(const QString& strUser, const QString& strPassword)
    {
        AppSettings settings;
        settings.userName = strUser;
        settings.password = strPassword;
        settings.record = true;
        const QString strDir = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Zentrovia");
        QVERIFY(QDir().mkpath(strDir));
        QVERIFY(CSettingsFile::save(strDir + QStringLiteral("/Zentrovia.conf"), settings));
    }

    TestCa m_ca;
    QTemporaryDir m_trust;
    QTemporaryDir m_work;
    CloudSimulator m_cloud;

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY2(m_ca.isValid(), qPrintable(m_ca.errorString()));
        QVERIFY(m_ca.trustForStartedPrograms(m_trust.path()));

        // The venue is a copy: the program may upload into it.
        const QString strDemo = QStringLiteral(ZENTRO_CLOUDSIM_DEMO_DIR);
        QDir work(m_work.path());
        QVERIFY(work.mkpath(QStringLiteral("venue")) && work.mkpath(QStringLiteral("config")));
        for (const QFileInfo& file : QDir(strDemo + "/venue").entryInfoList(QDir::Files))
            QVERIFY(QFile::copy(file.absoluteFilePath(), work.filePath("venue/" + file.fileName())));
        QVERIFY(QFile::copy(strDemo + "/config/cloudServers.conf", work.filePath("config/cloudServers.conf")));
        QVERIFY2(m_cloud.load(work.filePath(QStringLiteral("venue"))), qPrintable(m_cloud.errorString()));
        QVERIFY2(m_cloud.start(m_ca), qPrintable(m_cloud.errorString()));
    }

    void init()
    {
        m_cloud.clearRequests();
    }

    void storedUserLogsInWhenNothingAnswers()
    {
        storeUser(QStringLiteral("installer"), QStringLiteral("ktv-2024"));
        TestLanPeer media(19231), proxy(19261);
        QVERIFY(media.start());
        QVERIFY(proxy.start());

        const Run run = startProgram();
        QVERIFY2(run.strVenueLine.startsWith(QStringLiteral("venue found: club 20871, media server \"\", cloud proxy \"\"")),
                 qPrintable(run.strVenueLine));
        // Discovery (at most ~1.6 s), login and venue data, well inside the 6 s login wait.
        QVERIFY2(run.nElapsedMs < 6000, qPrintable(QString::number(run.nElapsedMs)));

        QCOMPARE(media.queries().size(), 2);
        QCOMPARE(proxy.queries().size(), 2);
        QVERIFY(m_cloud.waitForRequests(2));
        const QList<CloudRequest> requests = m_cloud.requests();
        QCOMPARE(requests[0].request.query().queryItemValue("method"), QStringLiteral("login"));
        QCOMPARE(requests[0].request.query().queryItemValue("user"), QStringLiteral("installer"));
        QCOMPARE(requests[0].nStatus, 200);
        QCOMPARE(requests[1].request.query().queryItemValue("method"), QStringLiteral("init"));
        QCOMPARE(requests[1].request.query().queryItemValue("clubid"), QStringLiteral("20871"));
        for (const QString& line : m_cloud.logLines())
            QVERIFY2(!line.contains(QStringLiteral("ktv-2024")), qPrintable(line));
    }

    void mediaServerOnThisPcSkipsTheLogin()
    {
        storeUser(QStringLiteral("installer"), QStringLiteral("ktv-2024"));
        TestLanPeer media(19231);
        media.addReply(QStringLiteral("127.0.0.1"), R"({"query":"mediaServer","clubInfoId":20871})");
        QVERIFY(media.start());

        const Run run = startProgram();
        QVERIFY2(run.strVenueLine.startsWith(QStringLiteral("venue found: club 20871, media server \"127.0.0.1\"")),
                 qPrintable(run.strVenueLine));
        QVERIFY2(run.nElapsedMs < 4000, qPrintable(QString::number(run.nElapsedMs)));
        QVERIFY(m_cloud.waitForRequests(1));
        QTest::qWait(200);
        const QList<CloudRequest> requests = m_cloud.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].request.query().queryItemValue("method"), QStringLiteral("init"));
    }

    // Without a root object from the QML scene the program ends with -1 instead of running
    // an event loop with no window. The scene's modules are taken away by a qt.conf beside
    // a copy of the program that points the QML imports at an empty folder.
    void noSceneEndsWithMinusOne()
    {
        QTemporaryDir install;
        QVERIFY(QDir(install.path()).mkpath(QStringLiteral("bin")) && QDir(install.path()).mkpath(QStringLiteral("qml")));
        const QString strProgram = install.filePath(QStringLiteral("bin/Zentrovia"));
        QVERIFY(QFile::copy(QStringLiteral(ZENTRO_BIN_DIR "/Zentrovia"), strProgram));
        QFile conf(install.filePath(QStringLiteral("bin/qt.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[Paths]\nPrefix=/usr\nPlugins=" + QLibraryInfo::location(QLibraryInfo::PluginsPath).toUtf8()
                   + "\nQml2Imports=" + install.filePath(QStringLiteral("qml")).toUtf8() + "\n");
        conf.close();

        QProcess program;
        program.setWorkingDirectory(m_work.path());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(strProgram, QStringList());
        QVERIFY(program.waitForFinished(20000));
        const QByteArray output = program.readAll();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(output.contains("is not installed"), output.constData());
        QCOMPARE(program.exitCode(), 255); // -1 as the exit status of a process
    }
};

ZENTRO_TEST_MAIN(TestZentroviaStartup)
#include "tst_zentroviastartup.moc"
