#include "csettingsfile.h"
#include "testca.h"
#include "testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

// The demo as tools/run-zentrovia runs it inside its namespaces (its "--inside" part): the
// cloud stand-in and the program of this build in a working folder, off screen. The
// program's own files stay in that folder: the home and XDG folders of the user who runs the
// demo, where a real installation keeps its settings, are neither read nor written.
namespace {

const QString kDemoAccount = QStringLiteral("623045905");

// A remembered login as an older version wrote it (the password in plain text), so that
// any run of the program reads it without a key.
bool storeLogin(const QString& strDataHome, const QString& strUser, const QString& strPassword)
{
    const QString strDir = strDataHome + QStringLiteral("/Zentrovia");
    QFile file(strDir + QStringLiteral("/Zentrovia.conf"));
    if (!QDir().mkpath(strDir) || !file.open(QIODevice::WriteOnly))
        return false;
    const QJsonObject login{{"userName", strUser}, {"password", strPassword},
                            {"cloudAccount", kDemoAccount.toInt()}, {"record", true}};
    return file.write(CSettingsFile::encode(login)) > 0;
}

// Every file under the folder with its content, by path.
QMap<QString, QByteArray> filesUnder(const QString& strFolder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(strFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        files.insert(file.fileName(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)"));
    }
    return files;
}

QString storedPassword(const QString& strSettingsFile)
{
    QFile file(strSettingsFile);
    return file.open(QIODevice::ReadOnly) ? CSettingsFile::decode(file.readAll()).value("password").toString()
                                          : QString();
}

} // namespace

class TestDemoRun : public QObject
{
    Q_OBJECT

    QString demo() const { return m_dir.filePath(QStringLiteral("demo")); }
    // The folders of the user who runs the demo.
    QString user() const { return m_dir.filePath(QStringLiteral("user")); }

    TestCa m_ca;
    QTemporaryDir m_trust;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY2(m_ca.isValid(), qPrintable(m_ca.errorString()));
        QVERIFY(m_ca.trustForStartedPrograms(m_trust.path()));

        // The working folder as the outer part of the script leaves it.
        QDir work(demo());
        QVERIFY(work.mkpath(QStringLiteral("venue")) && work.mkpath(QStringLiteral("config"))
                && work.mkpath(QStringLiteral("tls")));
        const QString strDemo = QStringLiteral(ZENTRO_CLOUDSIM_DEMO_DIR);
        for (const QFileInfo& file : QDir(strDemo + QStringLiteral("/venue")).entryInfoList(QDir::Files))
            QVERIFY(QFile::copy(file.absoluteFilePath(), work.filePath("venue/" + file.fileName())));
        QVERIFY(QFile::copy(strDemo + QStringLiteral("/config/cloudServers.conf"), work.filePath("config/cloudServers.conf")));
        QVERIFY(QFile::copy(m_ca.serverCertPath(), work.filePath(QStringLiteral("tls/server.pem"))));
        QVERIFY(QFile::copy(m_ca.serverKeyPath(), work.filePath(QStringLiteral("tls/server.key"))));
        for (const char* pszFolder : {"home", "data", "config", "cache"})
            QVERIFY(QDir(user()).mkpath(QLatin1String(pszFolder)));
    }

    // The demo remembers the installer; the user's own installation remembers the advanced
    // user. The demo's program logs in with the demo's login at its start and saves it (the
    // password now protected with a key of the demo's), and leaves the user's files as they
    // were.
    void programKeepsToTheWorkingFolder()
    {
        QVERIFY(storeLogin(demo() + QStringLiteral("/home/.local/share"), QStringLiteral("installer"),
                           QStringLiteral("ktv-2024")));
        QVERIFY(storeLogin(user() + QStringLiteral("/data"), QStringLiteral("admin"), QStringLiteral("zentro-demo")));
        const QMap<QString, QByteArray> before = filesUnder(user());

        // The runtime folder is private, as Qt asks.
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("tmp"))));
        QVERIFY(QFile::setPermissions(m_dir.filePath(QStringLiteral("tmp")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment env = TestEnvironment::programEnvironment(m_dir.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("HOME"), user() + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), user() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), user() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), user() + QStringLiteral("/cache"));
        // A PID namespace of its own: ending it ends the script, the stand-in, the program and
        // the Updater the program starts.
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral("unshare"),
                  {QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
                   QStringLiteral("--kill-child"), QStringLiteral(ZENTRO_SOURCE_DIR "/tools/run-zentrovia"),
                   QStringLiteral("--inside"), QStringLiteral(ZENTRO_BUILD_DIR), demo()});
        QVERIFY(run.waitForStarted(5000));

        // The start-up's login has been answered and saved.
        const QString strDemoSettings = demo() + QStringLiteral("/home/.local/share/Zentrovia/Zentrovia.conf");
        const bool bSaved = QTest::qWaitFor([&] {
            return storedPassword(strDemoSettings).startsWith(QStringLiteral("enc1:")) || run.state() != QProcess::Running;
        }, 30000);
        QTest::qWait(500);
        const bool bStillRunning = run.state() == QProcess::Running;
        run.terminate();
        if (!run.waitForFinished(10000)) {
            run.kill();
            run.waitForFinished(5000);
        }
        const QByteArray output = run.readAll();

        // Nothing of the user's folders was touched.
        const QMap<QString, QByteArray> after = filesUnder(user());
        QStringList changed;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (before.value(it.key()) != it.value())
                changed << it.key();
        }
        QVERIFY2(changed.isEmpty(), qPrintable(QStringLiteral("written: ") + changed.join(QLatin1Char(' '))));
        QCOMPARE(after.keys(), before.keys());
        QVERIFY2(bSaved && bStillRunning, output.constData());

        // The demo's files are where the script says, and the stand-in saw the demo's login.
        QVERIFY(QFile::exists(demo() + QStringLiteral("/home/.config/Zentrovia/key")));
        QFile log(demo() + QStringLiteral("/cloudsim.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logged = log.readAll();
        QVERIFY2(logged.contains("login of installer accepted"), logged.constData());
        QVERIFY2(!logged.contains("login of admin"), logged.constData());
    }
};

ZENTRO_TEST_MAIN(TestDemoRun)
#include "tst_demorun.moc"
