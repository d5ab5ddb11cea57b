#include "cmainapp.h"
#include "cmodulemanager.h"
#include "demovenuecloud.h"
#include "qhttpclient.h"
#include "testenvironment.h"
#include "testlanpeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Commands to the set-top boxes, the switch-song test and the factory reset as the command
// dialog and the box list drive them, against the cloud stand-in serving the demo venue
// over TLS on localhost:11443; with a LAN cloud proxy, the stand-in also plays the proxy on
// 127.0.0.1.
namespace {

// The module id under which the box list is opened, and the one boxList() puts on the lists made
// here.
const QString kBox = QStringLiteral("setTopBox");

// Rows of the demo venue's box list.
enum DemoRow { R101, R102, R103, R105, RVIP1, R201, R202, R203, RVIP2, R301, R302, RMini1 };

constexpr qint64 kAccount201 = 700205057;
constexpr qint64 kAccount202 = 700205058;
constexpr int kClub = DemoVenueCloud::kClubId;

QString chinese(int nLength)
{
    // The text has 19 characters, so chinese(102) joins six copies to 114 and cuts them to 102.
    // Each character takes three bytes in UTF-8, on which the length limits tested below rely.
    const QString strText = QStringLiteral("您的包厢进入清扫状态服务员即将入场清理");
    QString strResult;
    while (strResult.size() < nLength)
        strResult += strText;
    return strResult.left(nLength);
}

// The progress texts of a test of n minutes: one a second from n:00 less a second down to
// 00:00, then none.
QStringList progressTexts(int nMinutes)
{
    QStringList texts;
    // For five minutes n runs from 299 to 0, "04:59" to "00:00", which is 300 texts; the empty one
    // at the end makes 301.
    for (int n = nMinutes * 60 - 1; n >= 0; --n)
        texts << QString::asprintf("%.2d:%.2d", n / 60, n % 60);
    texts << QString();
    return texts;
}

Template box(const QString& strName, const QString& strComment, int nId, const QString& strType)
{
    Template tmpl;
    tmpl.strName = strName;
    // The comment field holds what the list knows of a box, parted by "|", such as address,
    // version and disk. For an offline box 离线 stands in the place of the address.
    tmpl.strComment = strComment;
    tmpl.nId = nId;
    tmpl.strType = strType;
    return tmpl;
}

ModuleData boxList(const std::vector<Template>& templates)
{
    ModuleData data;
    data.moduleId = kBox;
    data.templates = templates;
    return data;
}

} // namespace

class TestStbCommands : public QObject
{
    Q_OBJECT

    CMainApp* app() const { return static_cast<CMainApp*>(QCoreApplication::instance()); }
    // The manager that belongs to the application, the same one in all tests that use it. What a
    // test changes in it, such as the timer interval or the cached list, lasts beyond that test
    // unless it is put back.
    CModuleManager* manager() const { return app()->moduleManager(); }

    // The box list open on a row, with nothing recorded yet.
    void openOn(int nRow)
    {
        // Selecting needs the list to be open first. The record is cleared last, after a pause for
        // the page requests, so that the exact counts in the tests start from zero.
        manager()->open(kBox);
        manager()->selectTemplate(nRow);
        QCOMPARE(manager()->templateCount(), 12);
        QTest::qWait(50); // the page requests of the opening
        m_cloud.clearRequests();
    }

    // The requests whose target holds the text.
    QList<CloudRequest> requestsTo(const QByteArray& text) const
    {
        // The target holds path and query, so the text may be a page name or a parameter value.
        QList<CloudRequest> list;
        for (const CloudRequest& r : m_cloud.requests()) {
            if (r.request.target.contains(text))
                list << r;
        }
        return list;
    }

    QList<CloudRequest> commandRequests() const { return requestsTo("/remote_command.html"); }

    QTimer* switchSongTimer(CModuleManager* pManager) const
    {
        // The timer is found as the only QTimer directly owned by the manager. A second one there
        // would make this return null, and the timer tests would fail and cleanup() would skip its
        // reset.
        const QList<QTimer*> timers = pManager->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        return timers.size() == 1 ? timers.front() : nullptr;
    }

    DemoVenueCloud m_venue;
    // This refers to an object of m_venue, so it has to be declared after it: members are set up
    // in the order of their declaration.
    CloudSimulator& m_cloud = m_venue.cloud();

private slots:
    void initTestCase()
    {
        // A failure here keeps the tests from running at all, as Qt Test skips them when
        // initTestCase() fails.
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY2(m_venue.start(), qPrintable(m_venue.errorString()));
        manager()->setRecord(true);
        manager()->userLogin(QStringLiteral("admin"), QStringLiteral("zentro-demo"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(manager()->clubId(), kClub, 10000);
        // With no proxy known, commands to one box take the kiosk route, which the tests up to the
        // proxy test expect.
        QCOMPARE(QString::fromLatin1(manager()->cloudProxy()), QString());
    }

    void cleanup()
    {
        // The test is stopped first so that no tick can send another command during the wait
        // below. Some tests shorten the interval to 1 ms; it goes back to one second, the value
        // switchSongTimerIsSetUp() expects to find.
        manager()->stopSwitchSongTest();
        if (QTimer* pTimer = switchSongTimer(manager()))
            pTimer->setInterval(1000);
        QTest::qWait(100); // replies still under way
        manager()->close();
    }

    void cleanupTestCase()
    {
        m_cloud.stop();
        QHttpClient::clearNetworkManagers();
    }

    // One box, no cloud proxy: the kiosk page of the cloud passes the command on; the text
    // arrives as the operator typed it, as one value.
    void commandToOneBox_data()
    {
        // "param" is what the dialog hands over and "sent" what must reach the box. They differ
        // only in the VGA rows.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("sent");
        QTest::newRow("text with query characters") << "messageBox" << "a&b=c+d #50% 中文" << "a&b=c+d #50% 中文";
        QTest::newRow("reboot") << "stb_reset" << "reboot" << "reboot";
        QTest::newRow("empty parameter") << "stb_upgrade" << "" << "";
        QTest::newRow("module upgrade") << "stb_upgrade" << "clientex" << "clientex";
        // The display mode is translated before it is sent: 1 becomes 2, 2 becomes 0, 3 becomes 1.
        // Text that is no number is sent as 1 too.
        QTest::newRow("VGA mode 1") << "setVgaDispMode" << "1" << "2";
        QTest::newRow("VGA mode 2") << "setVgaDispMode" << "2" << "0";
        QTest::newRow("VGA mode 3") << "setVgaDispMode" << "3" << "1";
        QTest::newRow("VGA mode not a number") << "setVgaDispMode" << "x" << "1";
        // The longest scroll text the service takes for this box: 102 characters of three
        // UTF-8 bytes, nine characters each once escaped, make a URL of 1020 characters.
        QTest::newRow("longest Chinese scroll text") << "tvScrollText" << chinese(102) << chinese(102);
        QTest::newRow("plus signs") << "tvScrollText" << "1+1 = 2++" << "1+1 = 2++";
    }

    void commandToOneBox()
    {
        QFETCH(QString, command);
        QFETCH(QString, param);
        QFETCH(QString, sent);
        openOn(R201);
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        manager()->sendCommand(command, param, false);
        // The tip comes only once the cloud has answered, so the test waits for it; after that the
        // record holds the command and can be read without waiting.
        QTRY_COMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("命令发送成功"));

        const QList<SentCommand> commands = m_cloud.commands();
        QCOMPARE(commands.size(), 1);
        QVERIFY(!commands[0].bVenue);
        QCOMPARE(commands[0].nAccount, kAccount201);
        QCOMPARE(commands[0].base, QByteArray("/kiosk/"));
        QCOMPARE(commands[0].strCommand, command);
        QCOMPARE(commands[0].strParam, sent);
        const QList<CloudRequest> requests = commandRequests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].request.method, QByteArray("GET"));
        QCOMPARE(requests[0].request.header("host"), QByteArray("localhost:11443"));
        // "+" travels escaped: the service reads a bare "+" as a blank.
        QVERIFY(!requests[0].request.target.contains('+'));
        QVERIFY(requests[0].request.target.endsWith("&param=" + QUrl::toPercentEncoding(sent)));
    }

    // A command without a parameter still names it: the query ends in "param=".
    void commandWithoutParameter_data()
    {
        QTest::addColumn<bool>("venue");
        QTest::addColumn<QByteArray>("target");
        // A command to one box names the account, one to the whole venue the club instead. The
        // numbers are written out because the target is compared byte for byte; they have to agree
        // with kAccount201 and kClub.
        QTest::newRow("one box") << false
                                 << QByteArray("/kiosk/remote_command.html?method=set&account=700205057&cmd=stb_reset&param=");
        QTest::newRow("every box") << true
                                   << QByteArray("/zqcloud/remote_command.html?clubInfoId=20871&cmd=stb_reset&param=");
    }

    void commandWithoutParameter()
    {
        QFETCH(bool, venue);
        QFETCH(QByteArray, target);
        openOn(R201);
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        manager()->sendCommand(QStringLiteral("stb_reset"), QString(), venue);
        QTRY_COMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("命令发送成功"));
        const QList<CloudRequest> requests = commandRequests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].request.target, target);
    }

    void tooLongTextIsRefused_data()
    {
        QTest::addColumn<QString>("text");
        // The address without the text is 102 characters long, so 103 characters of nine each make
        // 102 + 927 = 1029, where the longest accepted row above makes 1020.
        QTest::newRow("one character too many") << chinese(103);
        QTest::newRow("400 characters") << chinese(400);
    }

    void tooLongTextIsRefused()
    {
        QFETCH(QString, text);
        openOn(R201);
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        manager()->sendCommand(QStringLiteral("tvScrollText"), text, false);
        // No wait is needed here: the refusal is shown before sendCommand() returns. The pause
        // that follows gives a request sent in spite of it time to appear.
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("命令内容过长，未发送"));
        QTest::qWait(200);
        QCOMPARE(tips.count(), 1); // never reported as sent
        QVERIFY(commandRequests().isEmpty());

        // To the whole venue the same.
        if (text.size() > 200) {
            // Only the 400-character row is tried on the venue. The venue's address is ten
            // characters shorter, so 103 characters would come to 1019, less than the length known
            // to be accepted for one box.
            manager()->sendCommand(QStringLiteral("tvScrollText"), text, true);
            QCOMPARE(tips.count(), 2);
            QTest::qWait(200);
            QVERIFY(commandRequests().isEmpty());
        }
    }

    void commandToTheVenue()
    {
        openOn(R203); // an offline box may be the current one
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        manager()->sendCommand(QStringLiteral("fireAlarm"), QStringLiteral("start"), true);
        QTRY_COMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("命令发送成功"));
        const QList<SentCommand> commands = m_cloud.commands();
        QCOMPARE(commands.size(), 1);
        QVERIFY(commands[0].bVenue);
        QCOMPARE(commands[0].base, QByteArray("/zqcloud/"));
        QCOMPARE(commands[0].strCommand, QStringLiteral("fireAlarm"));
        QCOMPARE(commands[0].strParam, QStringLiteral("start"));
        // The list has twelve boxes, of which nine count as reached. That agrees with the rows of
        // factoryReset_data() for whole models: 4 + 3 + 2 boxes reset out of 5 + 4 + 3.
        QCOMPARE(commands[0].nBoxes, 9);
        QCOMPARE(commandRequests()[0].request.query().queryItemValue("clubInfoId"), QString::number(kClub));
    }

    void offlineBoxIsRefused()
    {
        openOn(R203);
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        manager()->sendCommand(QStringLiteral("stb_reset"), QStringLiteral("poweroff"), false);
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("无法控制已离线机顶盒"));
        // The switch-song test is refused in the same way and must not leave a progress text
        // behind, as that would show a test running on a box that gets no commands.
        manager()->sendCommand(QStringLiteral("switchSongTest"), QStringLiteral("5m"), false);
        QCOMPARE(tips.count(), 2);
        QCOMPARE(manager()->switchSongProgress(), QString());
        QTest::qWait(200);
        QVERIFY(commandRequests().isEmpty());
    }

    // A venue of one box: a command to all goes to that box, and not while it is offline.
    void venueOfOneBox()
    {
        openOn(R201);
        // This replaces the twelve boxes of the opened list by one. The command is then sent with
        // the venue flag set, yet has to arrive as a command to that box's account.
        manager()->setCache(boxList({box("201", "192.168.10.201|V3.8.6|2T", int(kAccount201), "MB-B2-Q9")}));
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        manager()->sendCommand(QStringLiteral("roomControl"), QStringLiteral("close"), true);
        QTRY_COMPARE(tips.count(), 1);
        QCOMPARE(m_cloud.commands().size(), 1);
        QVERIFY(!m_cloud.commands()[0].bVenue);
        QCOMPARE(m_cloud.commands()[0].nAccount, kAccount201);

        // Offline, with the version and disk of its last report still in the list.
        manager()->setCache(boxList({box("203", "离线|V3.8.6|2T", 700205059, "MB-B2-Q9")}));
        manager()->sendCommand(QStringLiteral("roomControl"), QStringLiteral("close"), true);
        QCOMPARE(tips.count(), 2);
        QCOMPARE(tips.at(1).at(0).toString(), QStringLiteral("无法控制已离线机顶盒"));
        QTest::qWait(200);
        // The one request is that of the first command; the refused one has added none.
        QCOMPARE(commandRequests().size(), 1);
    }

    void failedCommandIsReported()
    {
        // The list set below puts the unknown box first. The expected failure depends on that box
        // being the current one, since a command to account 700205057 would succeed.
        openOn(R201);
        // A box the venue does not have: the service refuses the command.
        manager()->setCache(boxList({box("999", "192.168.10.99", 700205099, "MB-B2-Q9"),
                                     box("201", "192.168.10.201", int(kAccount201), "MB-B2-Q9")}));
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        manager()->sendCommand(QStringLiteral("scanMedia"), QString(), false);
        QTRY_COMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("命令发送失败！"));
        QVERIFY(m_cloud.commands().isEmpty());
    }

    void commandsOnlyFromTheBoxList()
    {
        manager()->open(QStringLiteral("serialPort"));
        QTest::qWait(50);
        m_cloud.clearRequests();
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        // Three calls must pass in silence: two made while another module is open, for one box and
        // for all, and one with an empty command from the box list.
        manager()->sendCommand(QStringLiteral("scanMedia"), QString(), false);
        manager()->sendCommand(QStringLiteral("scanMedia"), QString(), true);
        openOn(R201);
        manager()->sendCommand(QString(), QStringLiteral("x"), false);
        QTest::qWait(200);
        // The tip count covers all three calls, while the request record starts anew at openOn()
        // and so covers the last one.
        QCOMPARE(tips.count(), 0);
        QVERIFY(commandRequests().isEmpty());
    }

    void switchSongTimerIsSetUp()
    {
        QTimer* pTimer = switchSongTimer(manager());
        QVERIFY(pTimer);
        // A repeating timer of one second that stands still until a test starts. This also relies
        // on cleanup() having restored the interval after earlier tests.
        QCOMPARE(pTimer->interval(), 1000);
        QVERIFY(!pTimer->isSingleShot());
        QVERIFY(!pTimer->isActive());

        // The timer drives the test at its own pace: a switch at once, a second later the
        // next second is shown.
        openOn(R201);
        manager()->sendCommand(QStringLiteral("switchSongTest"), QStringLiteral("5m"), false);
        // The first text is there as soon as sendCommand() returns, already one second below the
        // full five minutes; the timer's first tick then brings "04:58".
        QCOMPARE(manager()->switchSongProgress(), QStringLiteral("04:59"));
        QVERIFY(pTimer->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(manager()->switchSongProgress(), QStringLiteral("04:58"), 3000);
        // One switch was sent at the start. The next is due ten seconds in, long after this point.
        QCOMPARE(m_cloud.commands().size(), 1);

        QSignalSpy progress(manager(), &CModuleManager::switchSongProgressChanged);
        manager()->stopSwitchSongTest();
        // Stopping clears the text with a single signal, which is what a display bound to the
        // progress reacts to.
        QCOMPARE(progress.count(), 1);
        QCOMPARE(manager()->switchSongProgress(), QString());
        QVERIFY(!pTimer->isActive());
    }

    // The whole test of five minutes, with the timer driven fast: a switch at once and then
    // every ten seconds, 31 in all, and the remaining time shown every second.
    void switchSongTest_data()
    {
        QTest::addColumn<bool>("venue");
        QTest::newRow("one box, through the kiosk") << false;
        QTest::newRow("every box of the venue") << true;
    }

    void switchSongTest()
    {
        QFETCH(bool, venue);
        openOn(R201);
        QTimer* pTimer = switchSongTimer(manager());
        QVERIFY(pTimer);
        // Ticks of 1 ms stand for seconds, so five minutes pass in well under the time allowed
        // below. The interval is set before the start so that the first tick is fast too.
        pTimer->setInterval(1);
        QStringList texts;
        // The connection ends with this object. It is declared after texts and so destroyed before
        // it, also when a failed check leaves the test early; the lambda can then never touch a
        // list that is gone.
        QObject context;
        connect(manager(), &CModuleManager::switchSongProgressChanged, &context,
                [&] { texts << manager()->switchSongProgress(); });
        manager()->sendCommand(QStringLiteral("switchSongTest"), QStringLiteral("5m"), venue);
        // 300 times and the empty text at the end, as progressTexts(5) builds them. Comparing the
        // whole list shows that no second is skipped or repeated.
        QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 301, 30000);
        QCOMPARE(texts, progressTexts(5));
        QVERIFY(!pTimer->isActive());

        // The countdown can finish before the last requests are answered, so the commands are
        // waited for separately. One at the start and 300 / 10 more make 31; the pause after it
        // would let a surplus one show up.
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.commands().size(), 31, 20000);
        QTest::qWait(100);
        const QList<SentCommand> commands = m_cloud.commands();
        QCOMPARE(commands.size(), 31);
        for (const SentCommand& command : commands) {
            QCOMPARE(command.bVenue, venue);
            // A command to the venue carries no account, which the record shows as 0.
            QCOMPARE(command.nAccount, venue ? 0 : kAccount201);
            QCOMPARE(command.base, venue ? QByteArray("/zqcloud/") : QByteArray("/kiosk/"));
            // The manager runs the test itself, so the boxes see plain switch commands and not the
            // name "switchSongTest".
            QCOMPARE(command.strCommand, QStringLiteral("playerControl"));
            QCOMPARE(command.strParam, QStringLiteral("switchSong"));
        }
        for (const CloudRequest& r : commandRequests())
            QCOMPARE(r.request.method, QByteArray("GET"));
    }

    // A new test replaces the box and the time of the one that runs.
    void newTestReplacesTheRunningOne()
    {
        openOn(R201);
        manager()->sendCommand(QStringLiteral("switchSongTest"), QStringLiteral("60m"), false);
        QCOMPARE(manager()->switchSongProgress(), QStringLiteral("59:59"));
        // The first test's only switch has to arrive before the timer is made fast, so that it is
        // surely the first entry in the record.
        QTRY_COMPARE(m_cloud.commands().size(), 1);

        QTimer* pTimer = switchSongTimer(manager());
        pTimer->setInterval(1);
        manager()->selectTemplate(R202);
        manager()->sendCommand(QStringLiteral("switchSongTest"), QStringLiteral("5m"), false);
        QCOMPARE(manager()->switchSongProgress(), QStringLiteral("04:59"));
        QTRY_COMPARE_WITH_TIMEOUT(manager()->switchSongProgress(), QString(), 30000);
        // One switch of the replaced test and the 31 of a full five-minute test make 32. If the
        // old test went on beside the new one, there would be more, and some for the first box.
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.commands().size(), 32, 20000);
        const QList<SentCommand> commands = m_cloud.commands();
        QCOMPARE(commands[0].nAccount, kAccount201);
        for (int i = 1; i < commands.size(); ++i)
            QCOMPARE(commands[i].nAccount, kAccount202);
    }

    // A login stops a running test and clears its progress, so that the overlay closes.
    void loginStopsTheTest()
    {
        openOn(R201);
        manager()->sendCommand(QStringLiteral("switchSongTest"), QStringLiteral("60m"), false);
        QCOMPARE(manager()->switchSongProgress(), QStringLiteral("59:59"));
        QSignalSpy progress(manager(), &CModuleManager::switchSongProgressChanged);
        manager()->userLogin(QStringLiteral("admin"), QStringLiteral("zentro-demo"), QString());
        // The text is gone as soon as userLogin() returns, before the cloud has answered.
        QCOMPARE(manager()->switchSongProgress(), QString());
        QCOMPARE(progress.count(), 1);
        QVERIFY(!switchSongTimer(manager())->isActive());
        // Longer than one interval of the timer, so a tick that was still due would have changed
        // the text by now. The one command in the record is the switch sent at the start.
        QTest::qWait(1500);
        QCOMPARE(manager()->switchSongProgress(), QString());
        QCOMPARE(m_cloud.commands().size(), 1);
        // The login must be finished before the next test, which uses the club id for its
        // commands.
        QTRY_COMPARE(manager()->clubId(), kClub);
    }

    void factoryReset_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("toAll");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QList<qint64>>("accounts");
        QTest::addColumn<int>("count");
        // The chosen box comes first and the others of its model follow in list order: from 202
        // the rest is 201, 203 and VIP2. The row is cast to int because the column is declared as
        // int. Four accounts are sent but three are counted, as box 203 is offline.
        QTest::newRow("B model, every box, chosen first")
            << int(R202) << true << "rb" << QList<qint64>{700205058, 700205057, 700205059, 700205072} << 3;
        QTest::newRow("B model, one box") << int(R201) << false << "rb" << QList<qint64>{700205057} << 1;
        QTest::newRow("A model, every box")
            << int(R101) << true << "ra" << QList<qint64>{623045905, 623045906, 600007171, 600007173, 663084320} << 4;
        // The order does not simply run on from the chosen row: 302 is followed by 301, which
        // stands above it, and then by the last box.
        QTest::newRow("C model, from the last but one")
            << int(R302) << true << "rc" << QList<qint64>{820012290, 820012289, 820012297} << 2;
        // An offline box is not refused here, unlike with commands. It is sent, and the answer
        // counts 0 devices.
        QTest::newRow("an offline box") << int(R203) << false << "rb" << QList<qint64>{700205059} << 0;
    }

    void factoryReset()
    {
        QFETCH(int, row);
        QFETCH(bool, toAll);
        QFETCH(QString, model);
        QFETCH(QList<qint64>, accounts);
        QFETCH(int, count);
        // Another row is opened on purpose: the reset acts on the row given to it, not on the
        // current one.
        openOn(R101);
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        QVERIFY(manager()->restoreStbToFactory(row, toAll));
        QTRY_COMPARE_WITH_TIMEOUT(tips.count(), 1, 10000);
        // The number in the tip is the count of boxes reset, which is smaller than the list sent
        // when some are offline.
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("%1台设备已成功恢复出厂配置").arg(count));

        const QList<FactoryReset> resets = m_cloud.factoryResets();
        QCOMPARE(resets.size(), 1);
        QCOMPARE(resets[0].strModel, model);
        QCOMPARE(resets[0].accounts, accounts);
        const QList<CloudRequest> requests = requestsTo("restore_factory_settings");
        QCOMPARE(requests.size(), 1);
        const HttpRequest& request = requests[0].request;
        QCOMPARE(request.query().queryItemValue("model"), model);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path(), QByteArray("/zqcloud/deviceconfig.html"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json; charset=utf-8"));
        // The body is compared as bytes, without blanks and with "data" first. For the single box
        // 201 it is {"data":[700205057],"query":"restoreFactory"}.
        QByteArray expected = "{\"data\":[";
        for (int i = 0; i < accounts.size(); ++i)
            expected += (i ? "," : "") + QByteArray::number(accounts[i]);
        QCOMPARE(request.body, expected + "],\"query\":\"restoreFactory\"}");
    }

    void factoryResetRefusals()
    {
        openOn(R101);
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        // Rows 0 to 11 exist, so -1 and 12 are the nearest values outside. Both return false
        // without a tip.
        QVERIFY(!manager()->restoreStbToFactory(-1, true));
        QVERIFY(!manager()->restoreStbToFactory(12, true));
        QCOMPARE(tips.count(), 0);

        // Only the box list resets boxes: another module's templates are no boxes.
        manager()->open(QStringLiteral("serialPort"));
        // The module must have a row 0, or the refusal below would only repeat the check of the
        // row range.
        QVERIFY(manager()->templateCount() > 0);
        QVERIFY(!manager()->restoreStbToFactory(0, true));
        QCOMPARE(tips.count(), 0);
        QTest::qWait(200);
        QVERIFY(m_cloud.factoryResets().isEmpty());
        QVERIFY(requestsTo("restore_factory_settings").isEmpty());
    }

    // A model without a code of its own is sent with an empty one, and the cloud's answer
    // is shown.
    void factoryResetOfAModelWithoutCode()
    {
        openOn(R101);
        // Two boxes share the model of the chosen one and box 101 has another. The expected
        // accounts leave 101 out, which shows that boxes are matched by their type even when it
        // has no code.
        manager()->setCache(boxList({box("Q7-1", "192.168.10.70", 900000001, "MQ7-Q9"),
                                     box("101", "192.168.10.101", 623045905, "MA-A1-Q9"),
                                     box("Q7-2", "离线", 900000002, "MQ7-Q9")}));
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        QVERIFY(manager()->restoreStbToFactory(0, true));
        QTRY_COMPARE_WITH_TIMEOUT(tips.count(), 1, 10000);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("0台设备已成功恢复出厂配置"));
        const QList<FactoryReset> resets = m_cloud.factoryResets();
        QCOMPARE(resets.size(), 1);
        QCOMPARE(resets[0].strModel, QString());
        QCOMPARE(resets[0].accounts, (QList<qint64>{900000001, 900000002}));
        const QList<CloudRequest> requests = requestsTo("restore_factory_settings");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].request.target, QByteArray("/zqcloud/deviceconfig.html?method=restore_factory_settings&model="));
    }

    void factoryResetFailure()
    {
        openOn(R101);
        // The service refuses a list with an account 0.
        manager()->setCache(boxList({box("new", "192.168.10.9", 0, "MA-A1-Q9")}));
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        // True means only that the request was sent. That the cloud refused it is known later and
        // reaches the operator through the tip.
        QVERIFY(manager()->restoreStbToFactory(0, false));
        QTRY_COMPARE_WITH_TIMEOUT(tips.count(), 1, 10000);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("恢复出厂失败，网络通讯错误！"));
        QVERIFY(m_cloud.factoryResets().isEmpty());
    }

    // With a cloud proxy on the LAN every command to one box goes through it, the
    // switch-song test included, which the proxy then runs; the venue's commands and the
    // factory reset go to it too.
    void throughTheCloudProxy()
    {
        TestLanPeer proxy(19261);
        proxy.addReply(QStringLiteral("127.0.0.1"), R"({"query":"cloudProxy","ip":"127.0.0.1"})");
        QVERIFY(proxy.start());
        // The proxy is looked for while the manager is being built, so the peer must answer before
        // this line and may stop right after it. A separate manager keeps the application's own
        // one free of a proxy.
        std::unique_ptr<CModuleManager> pManager(new CModuleManager(nullptr));
        proxy.stop();
        QCOMPARE(QString::fromLatin1(pManager->cloudProxy()), QStringLiteral("127.0.0.1"));
        pManager->setRecord(true);
        pManager->userLogin(QStringLiteral("admin"), QStringLiteral("zentro-demo"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(pManager->clubId(), kClub, 10000);
        pManager->open(kBox);
        pManager->selectTemplate(R201);
        QTest::qWait(50);
        m_cloud.clearRequests();

        QSignalSpy tips(pManager.get(), &CModuleManager::messageTip);
        // One after the other: requests under way together may reach the stand-in in either
        // order.
        pManager->sendCommand(QStringLiteral("roomControl"), QStringLiteral("open"), false);
        QTRY_COMPARE(tips.count(), 1);
        pManager->sendCommand(QStringLiteral("switchSongTest"), QStringLiteral("5m"), false);
        // The proxy runs the test, so no countdown starts here and the single command is passed on
        // with its own name and "5m".
        QCOMPARE(pManager->switchSongProgress(), QString());
        QTRY_COMPARE(tips.count(), 2);
        pManager->sendCommand(QStringLiteral("stb_reset"), QStringLiteral("reboot"), true);
        QTRY_COMPARE(tips.count(), 3);
        QVERIFY(pManager->restoreStbToFactory(R201, false));
        QTRY_COMPARE_WITH_TIMEOUT(tips.count(), 4, 10000);

        QList<SentCommand> commands = m_cloud.commands();
        QCOMPARE(commands.size(), 3);
        QCOMPARE(commands[0].strCommand, QStringLiteral("roomControl"));
        QCOMPARE(commands[1].strCommand, QStringLiteral("switchSongTest"));
        QCOMPARE(commands[1].strParam, QStringLiteral("5m"));
        for (int i = 0; i < 2; ++i) {
            // Without a proxy a command to one box goes to "/kiosk/"; through the proxy it takes
            // the path otherwise used for the venue, but still names the account.
            QCOMPARE(commands[i].base, QByteArray("/zqcloud/"));
            QCOMPARE(commands[i].nAccount, kAccount201);
        }
        QVERIFY(commands[2].bVenue);
        QCOMPARE(m_cloud.factoryResets().size(), 1);
        const QList<CloudRequest> requests = commandRequests() + requestsTo("restore_factory_settings");
        // Three commands and one factory reset, each of which must have been addressed to the
        // proxy's host and not to the cloud's.
        QCOMPARE(requests.size(), 4);
        for (const CloudRequest& r : requests)
            QCOMPARE(r.request.header("host"), QByteArray("127.0.0.1:11443"));
        pManager.reset();
    }
};

// The application class named here is the one app() casts to without a check, so the two must stay
// the same.
ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestStbCommands)

#include "tst_stbcommands.moc"
