#include "cmainapp.h"
#include "cmodulemanager.h"
#include "demovenuecloud.h"
#include "mainscene.h"
#include "qhttpclient.h"
#include "testenvironment.h"

#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QtTest>

#include <cstdio>

// The login page at the start of the program's window, over whole runs: each run is a
// process of its own (the application object, its start-up and the scene from
// qrc:/qml/main.qml), against the cloud stand-in serving the demo venue, so that what one run
// remembers is what the next one starts with.
namespace {

int g_nWarnings = 0;

void countWarnings(QtMsgType type, const QMessageLogContext&, const QString& strMessage)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        ++g_nWarnings;
        std::fprintf(stderr, "warning: %s\n", qPrintable(strMessage));
    }
}

void report(const char* pszKey, const QString& strValue)
{
    std::printf("report %s=%s\n", pszKey, strValue.toUtf8().constData());
    std::fflush(stdout);
}

bool noRequestRunning(CModuleManager* pManager)
{
    return pManager->findChildren<QHttpClient*>().isEmpty();
}

// The run of the child process: the program's start-up, then what the scenario asks for.
int runChild(int argc, char** argv)
{
    // The parent's stand-in speaks TLS with a test authority; trust it before the start-up
    // logs in.
    TestCa::trustInChild();
    qInstallMessageHandler(countWarnings);

    const QByteArray scenario = argv[2];
    CMainApp app(argc, argv);
    CModuleManager* pManager = app.moduleManager();

    if (scenario == "rememberedLogin") {
        pManager->setRecord(true);
        pManager->userLogin(QStringLiteral("admin"), QStringLiteral("zentro-demo"), QStringLiteral("623045905"));
        if (!QTest::qWaitFor([pManager] { return !pManager->loginAgain(); }, 10000))
            return 3;
        return g_nWarnings == 0 ? 0 : 4;
    }
    if (scenario != "start")
        return 5;

    QQmlApplicationEngine engine;
    if (!loadMainScene(engine, pManager))
        return 6;
    // Whether an answer of the start-up was still on its way when the scene had loaded.
    report("pendingAtSceneLoad", QString::number(noRequestRunning(pManager) ? 0 : 1));
    if (!QTest::qWaitFor([pManager] { return noRequestRunning(pManager); }, 15000))
        return 7;
    QTest::qWait(300);

    QObject* pRoot = engine.rootObjects().value(0);
    auto* pPage = pRoot ? pRoot->findChild<QQuickItem*>(QStringLiteral("inputDialog")) : nullptr;
    if (!pPage)
        return 8;
    auto text = [pPage](const char* pszInput) {
        QObject* pInput = pPage->findChild<QObject*>(QLatin1String(pszInput));
        return pInput ? pInput->property("textInput").toString() : QStringLiteral("(none)");
    };
    report("loginAgain", QString::number(pManager->loginAgain() ? 1 : 0));
    report("pageVisible", QString::number(pPage->isVisible() ? 1 : 0));
    report("user", text("userInput"));
    report("password", text("passwordInput"));
    report("account", text("accountInput"));
    report("club", QString::number(pManager->clubId()));
    report("warnings", QString::number(g_nWarnings));
    return 0;
}

} // namespace

class TestLoginAtStart : public QObject
{
    Q_OBJECT

    // Runs one scenario in a process of its own; its exit code (-1 when it did not end).
    int runProcess(const QByteArray& scenario)
    {
        QProcess child;
        child.setProcessEnvironment(m_venue.ca().environmentForChild());
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--scenario"), QString::fromLatin1(scenario)});
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished();
            return -1;
        }
        m_childOutput = child.readAllStandardOutput();
        m_childErrors = child.readAllStandardError();
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    }

    // The child's "report key=value" lines.
    QMap<QString, QString> reported() const
    {
        QMap<QString, QString> values;
        for (const QByteArray& line : m_childOutput.split('\n')) {
            if (!line.startsWith("report "))
                continue;
            const QString strLine = QString::fromUtf8(line.mid(7));
            const int nEquals = strLine.indexOf(QLatin1Char('='));
            values.insert(strLine.left(nEquals), strLine.mid(nEquals + 1));
        }
        return values;
    }

    QStringList methods() const
    {
        QStringList list;
        for (const CloudRequest& r : m_cloud.requests())
            list << r.request.query().queryItemValue(QStringLiteral("method")) + QLatin1Char(' ')
                    + QString::number(r.nStatus);
        return list;
    }

    DemoVenueCloud m_venue;
    CloudSimulator& m_cloud = m_venue.cloud();
    QByteArray m_childOutput;
    QByteArray m_childErrors;

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY2(m_venue.start(), qPrintable(m_venue.errorString()));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            qWarning("%s\n%s", m_childOutput.constData(), m_childErrors.constData());
    }

    // A remembered login brings the login page back at the next start, with the stored name,
    // the password as stars and the account; the venue data that the start-up asked for
    // arrive after the scene has loaded and leave the page where it is.
    void rememberedUserStartsOnTheLoginPage()
    {
        QCOMPARE(runProcess("rememberedLogin"), 0);
        m_cloud.clearRequests();

        QCOMPARE(runProcess("start"), 0);
        QCOMPARE(methods(), QStringList({"login 200", "init 200"}));
        QCOMPARE(m_cloud.requests()[0].request.query().queryItemValue(QStringLiteral("user")), QStringLiteral("admin"));
        QCOMPARE(m_cloud.requests()[1].request.query().queryItemValue(QStringLiteral("clubid")), QStringLiteral("20871"));

        const QMap<QString, QString> values = reported();
        QCOMPARE(values.value("pendingAtSceneLoad"), QStringLiteral("1"));
        QCOMPARE(values.value("club"), QStringLiteral("20871"));
        QCOMPARE(values.value("loginAgain"), QStringLiteral("1"));
        QCOMPARE(values.value("pageVisible"), QStringLiteral("1"));
        QCOMPARE(values.value("user"), QStringLiteral("admin"));
        QCOMPARE(values.value("password"), QString(11, QLatin1Char('*')));
        QCOMPARE(values.value("account"), QStringLiteral("623045905"));
        QCOMPARE(values.value("warnings"), QStringLiteral("0"));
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
    TestLoginAtStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_loginatstart.moc"
