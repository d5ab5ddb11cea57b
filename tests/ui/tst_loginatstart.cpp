#include "accessiblewalker.h"
#include "appsettings.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "csettingsfile.h"
#include "demovenuecloud.h"
#include "mainscene.h"
#include "qhttpclient.h"
#include "quickdriver.h"
#include "testenvironment.h"

#include <QAccessibleActionInterface>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <cstdio>

// The login page at the start of the program's window, over whole runs: each run is a
// process of its own (the application object, its start-up and the scene from
// qrc:/qml/main.qml), against the cloud stand-in serving the demo venue, so that what one run
// remembers is what the next one starts with; and the user of the login that succeeded last,
// remembered or not, as the window shows it, whose rights apply and whose name goes with an
// upload. A run ends as the program does, with nothing of its scene still being made.
namespace {

// The demo's users as the login page takes them: user, password and a box of their venue.
struct DemoLogin
{
    const char* pszUser;
    const char* pszPassword;
    const char* pszAccount;
};

const DemoLogin kDemoLogins[] = {
    {"admin", "zentro-demo", "623045905"},
    {"installer", "ktv-2024", "623045905"},
    {"haibin", "haibin-2024", "623046001"},
};

const DemoLogin* demoLogin(const QString& strUser)
{
    for (const DemoLogin& login : kDemoLogins) {
        if (strUser == QLatin1String(login.pszUser))
            return &login;
    }
    return nullptr;
}

QString settingsPath()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Zentrovia/Zentrovia.conf");
}

QString commitLogPath()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Zentrovia/commit.log");
}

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

// Gives the scene no idle time, as a machine too busy to let the views make the rows beyond
// those on screen before the program ends: they wait until somebody makes them.
class NoIdleTime : public QQmlIncubationController
{
};

// Logs in through the login page as each of strLogins in turn ("admin+": with "记住密码"
// ticked, "installer-": unticked), logging out through the user menu before each login that
// finds the page gone. With bCheck it then reports what the window offers the user logged in
// and saves a changed box name; 0 when all went through.
int runLogins(QQmlApplicationEngine& engine, CModuleManager* pManager, const QStringList& logins, bool bCheck)
{
    AccessibleWalker::activate();
    if (!loadMainScene(engine, pManager))
        return 6;
    QuickDriver driver(QuickDriver::windowOf(engine));
    if (!driver.window() || !driver.waitExposed())
        return 9;
    // The answers the start-up asked for are in.
    if (!QTest::qWaitFor([pManager] { return noRequestRunning(pManager); }, 15000))
        return 7;
    driver.settle(600);
    auto shown = [&driver](const char* pszPath) { return driver.isShown(driver.item(QLatin1String(pszPath))); };

    for (const QString& strLogin : logins) {
        const DemoLogin* pLogin = demoLogin(strLogin.chopped(1));
        if (!pLogin)
            return 5;
        if (!pManager->loginAgain()) {
            // "退出登录" in the user menu.
            if (!driver.click(QStringLiteral("pageHome/loginName"))
                || !QTest::qWaitFor([&] { return shown("recUserOperate/logout"); }, 5000))
                return 10;
            driver.settle(300);
            if (!driver.click(QStringLiteral("recUserOperate/logout")))
                return 11;
        }
        if (!QTest::qWaitFor([&] { return shown("inputDialog/loginButton"); }, 5000))
            return 12;
        driver.settle(300);
        const bool bRemember = strLogin.endsWith(QLatin1Char('+'));
        // The box is ticked or unticked as the scenario says, and stays so: a click that a
        // busy machine lost would log in with the box as it was.
        auto remembers = [&driver] { return driver.property(QStringLiteral("inputDialog/rememberBox"), "bChecked").toBool(); };
        for (int nTry = 0; nTry < 3 && remembers() != bRemember; ++nTry) {
            if (!driver.click(QStringLiteral("inputDialog/rememberBox")))
                return 13;
            if (QTest::qWaitFor([&] { return remembers() == bRemember; }, 2000))
                break;
        }
        if (remembers() != bRemember || pManager->record() != bRemember)
            return 13;
        const std::pair<const char*, const char*> fields[] = {
            {"userInput", pLogin->pszUser}, {"passwordInput", pLogin->pszPassword}, {"accountInput", pLogin->pszAccount}};
        for (const auto& field : fields) {
            if (!driver.click(QStringLiteral("inputDialog/%1/input").arg(QLatin1String(field.first))))
                return 14;
            driver.keyClick(Qt::Key_A, Qt::ControlModifier);
            driver.keyClick(Qt::Key_Delete);
            driver.typeText(QString::fromUtf8(field.second));
        }
        if (!driver.click(QStringLiteral("inputDialog/loginButton"))
            || !QTest::qWaitFor([pManager] { return !pManager->loginAgain(); }, 10000)
            || !QTest::qWaitFor([&] { return !shown("inputDialog"); }, 5000))
            return 15;
        driver.settle(300);
    }
    if (!bCheck)
        return 0;

    report("nameShown", driver.property(QStringLiteral("pageHome/loginName"), "text").toString());
    report("advanced", QString::number(pManager->isAdvancedUser() ? 1 : 0));

    // The set-top boxes: the buttons that the selected box uncovers, and the commands offered.
    if (!driver.click(QStringLiteral("pageHome/tile_setTopBox")))
        return 16;
    QObject* pFrame = driver.object(QStringLiteral("mainForm"));
    if (!QTest::qWaitFor([&] {
            return pManager->currentModule() == CModuleManager::kSetTopBox && pManager->templateCount() > 0
                   && !pManager->templateAt(0).groups.empty() && !pFrame->property("isHomePageActive").toBool();
        }, 10000))
        return 17;
    driver.settle(600);
    AccessibleWalker walker(driver.window());
    const AccessibleElement box = walker.find(pManager->templateAt(0).strName, QAccessible::ListItem);
    if (!AccessibleWalker::doAction(box, QAccessibleActionInterface::increaseAction()))
        return 18;
    driver.settle(600);
    QStringList buttons;
    for (const char* pszButton : {"firstButton", "infoButton", "restoreButton"}) {
        const QQuickItem* pButton = driver.item(QStringLiteral("categoryList/row_0/") + QLatin1String(pszButton));
        if (pButton && pButton->isVisible())
            buttons << QLatin1String(pszButton);
    }
    report("rowButtons", buttons.join(QLatin1Char(',')));
    AccessibleWalker::doAction(box, QAccessibleActionInterface::decreaseAction());
    driver.settle(300);

    if (!driver.click(QStringLiteral("categoryList/row_0/commandButton"))
        || !QTest::qWaitFor([&] { return shown("dlgStbSignal"); }, 5000))
        return 19;
    driver.settle(300);
    report("commands", driver.property(QStringLiteral("dlgStbSignal/commandList"), "count").toString());
    QMetaObject::invokeMethod(pFrame, "hide");
    driver.settle(300);

    // A change of the box's name goes up with the name of the user logged in.
    QSignalSpy succeeded(pManager, &CModuleManager::saveTemplatesSucceeded);
    pManager->setTemplateProperty(QStringLiteral("包房名称:"), pManager->templateAt(0).strName + QStringLiteral("-改"));
    if (!pManager->isTemplateModified() || !pManager->saveTemplates() || !succeeded.wait(20000))
        return 20;
    driver.settle(300);
    return 0;
}

// The start-up as the program makes it, and what the login page shows once its answers
// are in.
int runStart(QQmlApplicationEngine& engine, CModuleManager* pManager)
{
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
    return 0;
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

    if (scenario == "logins" && argc >= 4) {
        int nResult = 0;
        {
            QQmlApplicationEngine engine;
            nResult = runLogins(engine, pManager, QString::fromUtf8(argv[3]).split(QLatin1Char(' '), Qt::SkipEmptyParts),
                                argc >= 5 && qstrcmp(argv[4], "check") == 0);
            // The end of the run is the program's: whatever the views still make is made
            // before the scene goes.
            finishMainScene(engine);
        }
        report("warnings", QString::number(g_nWarnings));
        return nResult != 0 ? nResult : g_nWarnings == 0 ? 0 : 4;
    }

    if (scenario == "quitWhileRowsAreMade") {
        NoIdleTime noIdleTime;
        int nWaiting = 0;
        {
            QQmlApplicationEngine engine;
            engine.setIncubationController(&noIdleTime);
            if (!loadMainScene(engine, pManager))
                return 6;
            QuickDriver driver(QuickDriver::windowOf(engine));
            if (!driver.window() || !driver.waitExposed())
                return 9;
            pManager->userLogin(QStringLiteral("admin"), QStringLiteral("zentro-demo"), QStringLiteral("623045905"));
            if (!QTest::qWaitFor([pManager] { return !pManager->loginAgain(); }, 10000))
                return 3;
            driver.settle(300);
            nWaiting = noIdleTime.incubatingObjectCount();
            finishMainScene(engine);
            report("rowsLeft", QString::number(noIdleTime.incubatingObjectCount()));
        }
        report("rowsWaiting", QString::number(nWaiting));
        report("warnings", QString::number(g_nWarnings));
        return 0;
    }

    if (scenario == "rememberedLogin") {
        pManager->setRecord(true);
        pManager->userLogin(QStringLiteral("admin"), QStringLiteral("zentro-demo"), QStringLiteral("623045905"));
        if (!QTest::qWaitFor([pManager] { return !pManager->loginAgain(); }, 10000))
            return 3;
        return g_nWarnings == 0 ? 0 : 4;
    }
    if (scenario != "start")
        return 5;

    int nResult = 0;
    {
        QQmlApplicationEngine engine;
        nResult = runStart(engine, pManager);
        finishMainScene(engine);
    }
    // Counted once the scene has gone: a warning of its end is the run's too.
    report("warnings", QString::number(g_nWarnings));
    return nResult;
}

} // namespace

class TestLoginAtStart : public QObject
{
    Q_OBJECT

    // Runs one scenario in a process of its own; its exit code (-1 when it did not end).
    int runProcess(const QByteArray& scenario, const QStringList& args = {})
    {
        QProcess child;
        child.setProcessEnvironment(m_venue.ca().environmentForChild());
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("--scenario"), QString::fromLatin1(scenario)} + args);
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

    // Every case starts as on a PC where the program never ran.
    void init()
    {
        QFile::remove(settingsPath());
        QFile::remove(commitLogPath());
        QVERIFY2(m_venue.reload(), qPrintable(m_venue.errorString()));
        m_cloud.clearRequests();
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

    // The program ends on a machine so busy that the views could not yet make the rows
    // beyond those on screen: they are made before the scene goes, so that it goes with no
    // creation under way and nothing is warned of.
    void quitWhileRowsAreMade()
    {
        QCOMPARE(runProcess("quitWhileRowsAreMade"), 0);
        const QMap<QString, QString> values = reported();
        QVERIFY2(values.value("rowsWaiting").toInt() > 0, qPrintable(values.value("rowsWaiting")));
        QCOMPARE(values.value("rowsLeft"), QStringLiteral("0"));
        QCOMPARE(values.value("warnings"), QStringLiteral("0"));
    }

    // Whoever logged in last is the user, whether "记住密码" was ticked or not: the name
    // shown, the buttons and commands kept for advanced users, and the name an upload
    // carries (in the commit log too) are that user's. The settings file keeps a user only
    // when the box was ticked. Each entry of runs is one run of the program with its logins
    // ("+" remembered, "-" not); the last run reports.
    void lastLoginIsTheUser_data()
    {
        QTest::addColumn<QStringList>("runs");
        QTest::addColumn<QString>("nameShown");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QString>("storedUser");
        QTest::newRow("remembered advanced user, then ordinary user not remembered")
            << QStringList{"admin+ installer-"} << QStringLiteral("李师傅") << false << QString();
        QTest::newRow("remembered ordinary user, then advanced user not remembered")
            << QStringList{"installer+ admin-"} << QStringLiteral("王建国") << true << QString();
        QTest::newRow("fresh start, advanced user not remembered")
            << QStringList{"admin-"} << QStringLiteral("王建国") << true << QString();
        QTest::newRow("fresh start, ordinary user not remembered")
            << QStringList{"installer-"} << QStringLiteral("李师傅") << false << QString();
        QTest::newRow("advanced user remembered in the run before, ordinary user not remembered")
            << QStringList{"admin+", "installer-"} << QStringLiteral("李师傅") << false << QString();
        QTest::newRow("remembered advanced user, then the second venue's user not remembered")
            << QStringList{"admin+ haibin-"} << QStringLiteral("陈店长") << false << QString();
        QTest::newRow("ordinary user not remembered, then advanced user remembered")
            << QStringList{"installer- admin+"} << QStringLiteral("王建国") << true << QStringLiteral("admin");
    }

    void lastLoginIsTheUser()
    {
        QFETCH(QStringList, runs);
        QFETCH(QString, nameShown);
        QFETCH(bool, advanced);
        QFETCH(QString, storedUser);
        for (int i = 0; i < runs.size(); ++i) {
            const bool bLast = i == runs.size() - 1;
            QCOMPARE(runProcess("logins", bLast ? QStringList{runs[i], QStringLiteral("check")} : QStringList{runs[i]}), 0);
        }
        const QString strUser = runs.last().split(QLatin1Char(' ')).last().chopped(1);

        const QMap<QString, QString> values = reported();
        QCOMPARE(values.value("nameShown"), nameShown);
        QCOMPARE(values.value("advanced"), QString::number(advanced ? 1 : 0));
        QCOMPARE(values.value("rowButtons"), advanced ? QStringLiteral("firstButton,infoButton,restoreButton")
                                                       : QStringLiteral("firstButton"));
        QCOMPARE(values.value("commands"), advanced ? QStringLiteral("19") : QStringLiteral("5"));
        QCOMPARE(values.value("warnings"), QStringLiteral("0"));

        // The upload names the user, and so does the commit log that holds it.
        const QList<HttpRequest> uploads = m_venue.uploads();
        QCOMPARE(uploads.size(), 1);
        const QJsonArray entries = QJsonDocument::fromJson(uploads[0].body).object().value("data").toArray();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].toObject().value("configUser").toString(), strUser);
        QFile log(commitLogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logged = log.readAll();
        QVERIFY2(logged.contains("\"configUser\": \"" + strUser.toUtf8() + '"'), logged.constData());

        // The file keeps the user only when the last login was remembered, and then all of it.
        AppSettings stored;
        QVERIFY(CSettingsFile::load(settingsPath(), stored));
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject o = CSettingsFile::decode(file.readAll());
        QCOMPARE(stored.userName, storedUser);
        QCOMPARE(stored.record, !storedUser.isEmpty());
        QCOMPARE(o.value("userRealName").toString(), storedUser.isEmpty() ? QString() : nameShown);
        QCOMPARE(o.value("userGrade").toBool(), !storedUser.isEmpty() && advanced);
        if (storedUser.isEmpty()) {
            QCOMPARE(stored.password, QString());
            QCOMPARE(stored.cloudAccount, 0);
        } else {
            QCOMPARE(stored.password, QString::fromUtf8(demoLogin(storedUser)->pszPassword));
        }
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
