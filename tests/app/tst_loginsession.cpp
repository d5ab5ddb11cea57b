#include "appsettings.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "demovenuecloud.h"
#include "qhttpclient.h"
#include "testenvironment.h"

#include <QSignalSpy>
#include <QtTest>

// The operator's login as the login page drives it, against the cloud stand-in serving a
// copy of the demo venue: the venue a login gives the run, whatever the remember box says,
// and the one answer that closes the login page. Nothing answers on the LAN here, so the
// venue comes from the login alone.
namespace {

const QString kSerial = QStringLiteral("serialPort");
constexpr int kClub = DemoVenueCloud::kClubId;

QString method(const CloudRequest& r)
{
    return r.request.query().queryItemValue(QStringLiteral("method"));
}

} // namespace

class TestLoginSession : public QObject
{
    Q_OBJECT

    CMainApp* app() const { return static_cast<CMainApp*>(QCoreApplication::instance()); }
    CModuleManager* manager() const { return app()->moduleManager(); }

    // Logs in from the login page, which shows while the login is under way.
    bool logIn(bool bRemember)
    {
        manager()->setLoginAgain(true);
        manager()->setRecord(bRemember);
        manager()->userLogin(QStringLiteral("installer"), QStringLiteral("ktv-2024"), QString());
        return QTest::qWaitFor([this] { return !manager()->loginAgain(); }, 10000);
    }

    DemoVenueCloud m_venue;
    CloudSimulator& m_cloud = m_venue.cloud();

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY2(m_venue.start(), qPrintable(m_venue.errorString()));
        QCOMPARE(manager()->clubId(), -1);
    }

    void init()
    {
        QVERIFY2(m_venue.reload(), qPrintable(m_venue.errorString()));
        m_cloud.clearRequests();
    }

    void cleanup()
    {
        manager()->close();
    }

    void cleanupTestCase()
    {
        m_cloud.stop();
        QHttpClient::clearNetworkManagers();
    }

    // Logged in with "记住密码" off, the operator opens a module, changes a value and saves:
    // every request carries the venue of the login, and the cloud takes the change.
    void loginNotRememberedServesTheVenue()
    {
        QVERIFY(logIn(false));
        QCOMPARE(manager()->clubId(), kClub);

        QCOMPARE(manager()->open(kSerial), 0);
        QTRY_VERIFY_WITH_TIMEOUT(manager()->templateCount() > 0 && !manager()->templateAt(0).groups.empty(), 10000);
        manager()->setTemplateProperty(QStringLiteral("波特率:"), QStringLiteral("4800"));
        QVERIFY(manager()->isTemplateModified());
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        QSignalSpy failed(manager(), &CModuleManager::saveTemplatesFailed);
        QVERIFY(manager()->saveTemplates());
        QTRY_VERIFY_WITH_TIMEOUT(succeeded.count() + failed.count() > 0, 20000);
        QCOMPARE(failed.count(), 0);

        QStringList asked;
        for (const CloudRequest& r : m_cloud.requests()) {
            asked << method(r) + QLatin1Char(' ') + QString::number(r.nStatus);
            if (method(r) != QLatin1String("login"))
                QCOMPARE(r.request.query().queryItemValue(QStringLiteral("clubid")), QString::number(kClub));
        }
        QCOMPARE(asked, QStringList({"login 200", "get_param 200", "init 200", "set_param 200"}));
        QCOMPARE(m_cloud.venue().templateParam(kSerial, 301).value(QStringLiteral("speed")).toVariant().toString(),
                 QStringLiteral("4800"));
        // Nothing of the login is kept for the next start.
        QVERIFY(!app()->settings()->record);
    }

    // The session's user is the user of the login answered last, remembered or not: the
    // display name and the grade are that user's. A refused login changes none of them.
    void sessionUserIsTheLastLogin()
    {
        manager()->setLoginAgain(true);
        manager()->setRecord(true);
        manager()->userLogin(QStringLiteral("admin"), QStringLiteral("zentro-demo"), QStringLiteral("623045905"));
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->loginAgain(), 10000);
        QCOMPARE(manager()->sessionUser(), QStringLiteral("admin"));
        QCOMPARE(manager()->sessionCloudAccount(), 623045905u);
        QCOMPARE(manager()->userRealName(), QStringLiteral("王建国"));
        QVERIFY(manager()->isAdvancedUser());

        // "退出登录", then a login with the box unticked and a wrong password.
        manager()->setLoginAgain(true);
        manager()->setRecord(false);
        QSignalSpy tip(manager(), &CModuleManager::messageTip);
        manager()->userLogin(QStringLiteral("installer"), QStringLiteral("wrong"), QStringLiteral("623045905"));
        QTRY_COMPARE_WITH_TIMEOUT(tip.count(), 1, 10000);
        QCOMPARE(tip[0][0].toString(), QStringLiteral("用户名或密码错误"));
        QCOMPARE(manager()->sessionUser(), QStringLiteral("admin"));
        QCOMPARE(manager()->userRealName(), QStringLiteral("王建国"));
        QVERIFY(manager()->isAdvancedUser());

        manager()->userLogin(QStringLiteral("installer"), QStringLiteral("ktv-2024"), QStringLiteral(" 623045905 "));
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->loginAgain(), 10000);
        QCOMPARE(manager()->sessionUser(), QStringLiteral("installer"));
        QCOMPARE(manager()->sessionCloudAccount(), 623045905u);
        QCOMPARE(manager()->clubId(), kClub);
        QCOMPARE(manager()->userRealName(), QStringLiteral("李师傅"));
        QVERIFY(!manager()->isAdvancedUser());
        QVERIFY(!app()->settings()->record);
    }

    // After "退出登录" the venue data that leaving a module asked for arrive late; the login
    // page stays until a login is answered.
    void lateVenueDataKeepsTheLoginPage_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::newRow("remembered") << true;
        QTest::newRow("not remembered") << false;
    }

    void lateVenueDataKeepsTheLoginPage()
    {
        QFETCH(bool, remember);
        QVERIFY(logIn(remember));
        QCOMPARE(manager()->clubId(), kClub);

        CModule* pSerial = manager()->moduleById(kSerial);
        pSerial->m_data.templates.clear();
        manager()->refreshData();
        manager()->setLoginAgain(true); // the user menu's "退出登录"
        QSignalSpy loginAgain(manager(), &CModuleManager::loginAgainChanged);
        // The answer has been taken: the lists are back.
        QTRY_COMPARE_WITH_TIMEOUT(pSerial->m_data.templates.size(), size_t(4), 10000);
        QTest::qWait(50);
        QVERIFY(manager()->loginAgain());
        QCOMPARE(loginAgain.count(), 0);

        // A login closes it.
        QVERIFY(logIn(remember));
        QCOMPARE(loginAgain.count(), 1);
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestLoginSession)

#include "tst_loginsession.moc"
