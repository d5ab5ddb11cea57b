#include "appsettings.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "csettingsfile.h"
#include "testca.h"
#include "testenvironment.h"
#include "testhttpserver.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

// What the settings file holds after whole runs of the application object: each scenario
// runs in a process of its own, from the start-up to the exit, against a local cloud.
namespace {

const char kLoginReply[] =
    R"({"query":"deviceTemplates","clubName":"演示店","userRealName":"操作员","clubInfoId":20,"language":"EN"})";
const char kVenueReply[] = R"({"query":"deviceTemplates","clubName":"演示店"})";

QString settingsPath()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Zentrovia/Zentrovia.conf");
}

QJsonObject storedObject()
{
    QFile file(settingsPath());
    return file.open(QIODevice::ReadOnly) ? CSettingsFile::decode(file.readAll()) : QJsonObject();
}

// The scenarios, run by the child process inside a CMainApp built as the program builds it.
bool waitForLoginReply(CModuleManager* pManager)
{
    return QTest::qWaitFor([pManager] { return !pManager->loginAgain(); }, 10000);
}

int runScenario(const QByteArray& name, CMainApp& app)
{
    CModuleManager* pManager = app.moduleManager();
    if (name == "loginRememberOff") {
        pManager->setRecord(false);
        pManager->userLogin(QStringLiteral("op-off"), QStringLiteral("Pw-off-1"), QStringLiteral("623014656"));
        return waitForLoginReply(pManager) ? 0 : 3;
    }
    if (name == "loginRememberOn") {
        pManager->setRecord(true);
        pManager->userLogin(QStringLiteral("op-on"), QStringLiteral("Pw-on-2"), QStringLiteral("623014657"));
        return waitForLoginReply(pManager) ? 0 : 3;
    }
    if (name == "untick") {
        // The stored user has logged in during the start-up; now the box is unticked.
        if (app.settings()->userName != QLatin1String("op-stored") || !pManager->record())
            return 4;
        pManager->setRecord(false);
        return 0;
    }
    if (name == "olderFile")
        return 0; // the start-up does it all
    if (name == "pendingAtExit") {
        app.settings()->language = QStringLiteral("EN");
        app.settings()->modified = true;
        return 0;
    }
    return 5;
}

int runChild(int argc, char** argv)
{
    // The parent's cloud speaks TLS with a test authority; trust it before the start-up
    // logs in.
    TestCa::trustInChild();
    const QByteArray name = argv[2];
    CMainApp app(argc, argv);
    return runScenario(name, app);
}

} // namespace

class TestStoredLogin : public QObject
{
    Q_OBJECT

    // Runs one scenario in a process of its own; its exit code (-1 when it did not end).
    int runProcess(const QByteArray& scenario)
    {
        QProcess child;
        QProcessEnvironment env = m_ca.environmentForChild();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--scenario"), QString::fromLatin1(scenario)});
        if (!child.waitForFinished(30000)) {
            child.kill();
            child.waitForFinished();
            return -1;
        }
        m_childOutput = child.readAll();
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    }

    void writeSettings(const QJsonObject& object)
    {
        QVERIFY(QDir().mkpath(QFileInfo(settingsPath()).path()));
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(CSettingsFile::encode(object));
    }

    // Neither the name, nor the password, nor the account of a login is anywhere in the file.
    void verifyNoLogin(const QStringList& secrets)
    {
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = qUncompress(file.readAll());
        QVERIFY(!text.isEmpty());
        for (const QString& secret : secrets)
            QVERIFY2(!text.contains(secret.toUtf8()), text.constData());
        const QJsonObject o = QJsonDocument::fromJson(text).object();
        QCOMPARE(o.value("userName").toString(), QString());
        QCOMPARE(o.value("password").toString(), QString());
        QCOMPARE(o.value("cloudAccount").toInt(-1), 0);
        QCOMPARE(o.value("record").toBool(true), false);
    }

    TestCa m_ca;
    std::unique_ptr<TestHttpServer> m_cloud;
    QByteArray m_childOutput;

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY2(m_ca.isValid(), qPrintable(m_ca.errorString()));
        m_cloud.reset(new TestHttpServer(&m_ca));
        QVERIFY(m_cloud->listen(11443));
        m_cloud->setHandler([](const HttpRequest& r) {
            const QString strMethod = r.query().queryItemValue(QStringLiteral("method"));
            return HttpResponse::json(strMethod == QLatin1String("login") ? kLoginReply : kVenueReply);
        });
    }

    void init()
    {
        QFile::remove(settingsPath());
        m_cloud->clearLog();
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            qWarning("%s", m_childOutput.constData());
    }

    // With the box unticked, the login reply's save writes the login empty; the run
    // itself still logs in with it.
    void loginWithRememberOff()
    {
        QCOMPARE(runProcess("loginRememberOff"), 0);
        QCOMPARE(m_cloud->requests()[0].query().queryItemValue("user"), QStringLiteral("op-off"));
        verifyNoLogin({"op-off", "Pw-off-1", "623014656"});
        QCOMPARE(storedObject().value("language").toString(), QStringLiteral("EN"));
    }

    void loginWithRememberOn()
    {
        QCOMPARE(runProcess("loginRememberOn"), 0);
        AppSettings stored;
        QVERIFY(CSettingsFile::load(settingsPath(), stored));
        QCOMPARE(stored.userName, QStringLiteral("op-on"));
        QCOMPARE(stored.password, QStringLiteral("Pw-on-2"));
        QCOMPARE(uint(stored.cloudAccount), 623014657u);
        QVERIFY(stored.record);
        QVERIFY(storedObject().value("password").toString().startsWith(QStringLiteral("enc1:")));
    }

    // A file that remembered the login forgets it when the box is unticked, and the next
    // start offers nothing.
    void untickingForgetsTheStoredLogin()
    {
        AppSettings remembered;
        remembered.userName = QStringLiteral("op-stored");
        remembered.password = QStringLiteral("Pw-stored-3");
        remembered.cloudAccount = 623014658;
        remembered.record = true;
        QVERIFY(CSettingsFile::save(settingsPath(), remembered));

        QCOMPARE(runProcess("untick"), 0);
        QCOMPARE(m_cloud->requests()[0].query().queryItemValue("user"), QStringLiteral("op-stored"));
        verifyNoLogin({"op-stored", "Pw-stored-3", "623014658"});
    }

    // An older version wrote the login with record false: it is still used at the start;
    // after that the file keeps it no longer.
    void loginFromAnOlderVersion()
    {
        writeSettings(QJsonObject{{"userName", "old-user"}, {"password", "old-pw"},
                                  {"cloudAccount", 623014659}, {"record", false}});
        QCOMPARE(runProcess("olderFile"), 0);
        QVERIFY(m_cloud->requestCount() >= 1);
        const QUrlQuery login = m_cloud->requests()[0].query();
        QCOMPARE(login.queryItemValue("method"), QStringLiteral("login"));
        QCOMPARE(login.queryItemValue("user"), QStringLiteral("old-user"));
        QCOMPARE(login.queryItemValue("password"), QStringLiteral("old-pw"));
        QCOMPARE(login.queryItemValue("account"), QStringLiteral("623014659"));
        verifyNoLogin({"old-user", "old-pw", "623014659"});
    }

    // A stored password that no longer decrypts is an empty one: the start-up login sends
    // it as "password=".
    void undecryptablePasswordIsSentEmpty()
    {
        writeSettings(QJsonObject{{"userName", "op-enc"},
                                  {"password", QStringLiteral("enc1:") + QString::fromLatin1(QByteArray(48, 'A'))},
                                  {"cloudAccount", 623014660}, {"record", true}});
        QCOMPARE(runProcess("olderFile"), 0);
        QVERIFY(m_cloud->requestCount() >= 1);
        QCOMPARE(m_cloud->requests()[0].target,
                 QByteArray("/zqcloud/deviceconfig.html?method=login&user=op-enc&password=&account=623014660"));
    }

    // A change still pending at the end of the run is written by the application object.
    void pendingChangeIsWrittenAtExit()
    {
        QCOMPARE(runProcess("pendingAtExit"), 0);
        QCOMPARE(storedObject().value("language").toString(), QStringLiteral("EN"));
    }
};

int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--scenario") == 0)
        return runChild(argc, argv);
    TestEnvironment environment;
    if (!environment.pointCloudAt())
        return 2;
    QCoreApplication app(argc, argv);
    TestStoredLogin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_storedlogin.moc"
