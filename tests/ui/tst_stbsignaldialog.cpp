/*
 * Drives the command dialog with simulated clicks and keys and compares the command that arrives
 * at the cloud with the one expected for the chosen row. A test usually opens the dialog with
 * openDialog(), picks a row with selectEntry(), clicks send or broadcast, and reads the result
 * through sentCommand(). Rows are addressed by their number in the list, so the numbers in the
 * tests depend on the order of the entries. One running program and one login are shared by the
 * tests, which is why listPerGrade() logs the advanced user in again after trying an ordinary one.
 * A test that sends more than once clears the recorded requests in between, because sentCommand()
 * accepts exactly one command.
 */
#include "accessiblewalker.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "mainwindowtest.h"
#include "testenvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// The set-top box command dialog of the real window, opened as the template list's command
// button opens it, against the cloud stand-in, which records what the boxes were told.
namespace {

// Serves both as the name that shownDialog() reports and as the first part of the path to items
// inside the dialog, such as dlgStbSignal/entry_3/option_2.
const QString kDialog = QStringLiteral("dlgStbSignal");
// The demo venue's first box, which the module selects when it opens.
constexpr qint64 kFirstBox = 623045905;
// ListView.Contain
constexpr int kContain = 4;

// The position in this array is the row number in the list: accessible() expects name i at row i,
// and listPerGrade() expects the first five names for an ordinary user. A new or moved entry
// therefore also shifts the row numbers used throughout the tests, for example 7 for "滚动字幕".
const char* const kAdvancedNames[] = {
    "软件升级", "模块升级", "机顶盒关机", "重启", "清除触摸屏校准", "硬件设置", "弹窗警告",
    "滚动字幕", "ADB调试", "房间设置", "火警设置", "播控", "机顶盒IP", "连续切歌测试",
    "RA VGA分辨率", "重置场所号", "重置包厢二维码", "清除酒水图片缓存", "恢复系统",
};

// The text the scroll entry is expected to show unedited, and to send when nobody has changed it.
const QString kScrollText = QStringLiteral("您的包厢进入清扫状态，服务员即将入场清理！！！");

} // namespace

class TestStbSignalDialog : public MainWindowTest
{
    Q_OBJECT

    QString entryPath(int nEntry) const { return QStringLiteral("%1/entry_%2").arg(kDialog).arg(nEntry); }

    QQuickItem* commandList() const { return frameItem(kDialog + QStringLiteral("/commandList")); }
    int currentEntry() const { return commandList()->property("currentIndex").toInt(); }
    // The number of the chosen option, counted from 1 like the option_N names. It is 1 as soon as
    // an entry with a selector becomes current, and 0 again once the dialog has closed.
    int status() const { return frameItem(kDialog)->property("nStatus").toInt(); }
    QString messageText(int nEntry) const
    {
        // The input belongs to a row of the list, and rows out of view may not exist, so callers
        // select the entry before they read its text.
        return driver().property(entryPath(nEntry) + QStringLiteral("/messageInput"), "text").toString();
    }

    // Opens the set-top box module, then the dialog as the template list's command button does.
    void openDialog()
    {
        // A second call within one test can find the module still open; then only the dialog has
        // to be shown again.
        if (!isShown(QStringLiteral("rectConfigureArea")))
            QVERIFY(openModule(QStringLiteral("setTopBox")));
        QCOMPARE(manager()->currentModule(), QStringLiteral("setTopBox"));
        // A QML function without typed parameters takes QVariant arguments, so the item is passed
        // as a QObject pointer wrapped in a QVariant; with another argument type the call would
        // not find the function.
        QMetaObject::invokeMethod(frame(), "show", Q_ARG(QVariant, QVariant::fromValue<QObject*>(frameItem(kDialog))));
        settle(300);
        QTRY_COMPARE(shownDialog(), kDialog);
        // The dialog starts at the first row on each opening, even when the previous one ended at
        // another row, as in messageBoxBroadcast(), which leaves it at row 6.
        QCOMPARE(currentEntry(), 0);
    }

    // Scrolls the entry into view and clicks it.
    void selectEntry(int nEntry)
    {
        // A ListView creates items just for the rows in or near its view, so the path of a distant
        // row leads nowhere until the list has scrolled. Contain moves the list no further than
        // needed to show the row.
        QMetaObject::invokeMethod(commandList(), "positionViewAtIndex", Q_ARG(int, nEntry), Q_ARG(int, kContain));
        settle(100);
        QVERIFY(driver().click(entryPath(nEntry)));
        QCOMPARE(currentEntry(), nEntry);
        settle(250);
    }

    // Waits for the one command that the stand-in passed on, and returns it.
    SentCommand sentCommand()
    {
        // QVERIFY leaves a function with a plain return and so cannot be used in one that returns
        // a value. Failure is reported by handing back this default command instead, which then
        // fails the caller's comparison with the expected name.
        SentCommand command;
        if (!QTest::qWaitFor([this] { return !cloud().commands().isEmpty(); }, 10000))
            return command;
        // The extra wait gives an unwanted second command time to arrive, so that it is noticed
        // below.
        settle(100);
        const QList<SentCommand> commands = cloud().commands();
        // Two recorded commands count as a failure just like none: the default command is
        // returned. A test that sends again must therefore call clearRequests() first.
        if (commands.size() == 1)
            command = commands.first();
        return command;
    }

    // Logs out through the user menu and in again as that user.
    void logInAs(const QString& strUser, const QString& strPassword)
    {
        // The user name is on the home page, so the configuration area has to be closed before
        // this is called; listPerGrade() waits for the home page each time.
        QVERIFY(driver().click(QStringLiteral("pageHome/loginName")));
        settle(300);
        QTRY_VERIFY(isShown(QStringLiteral("recUserOperate")));
        QVERIFY(driver().click(QStringLiteral("recUserOperate/logout")));
        QTRY_VERIFY(isShown(QStringLiteral("inputDialog")));
        settle(300);
        QVERIFY(loginThroughPage(strUser, strPassword, QStringLiteral("623045905")));
        settle(300);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(startUp(), qPrintable(errorString()));
        QVERIFY(driver().click(QStringLiteral("inputDialog/rememberBox")));
        QVERIFY(loginAsAdmin());
        // The tests use rows up to 18, which exist just for an advanced user; an ordinary one has
        // rows 0 to 4.
        QVERIFY(manager()->isAdvancedUser());
    }

    void cleanup()
    {
        // Qt Test calls this after each test function and after each data row, so the rows of
        // sendsEntry() do not build on each other's open dialogs.
        QVERIFY2(tidyUp(), qPrintable(errorString()));
    }

    void cleanupTestCase()
    {
        shutDown();
    }

    // Each entry sends its command with the parameter of the option chosen (0: none
    // touched), to the selected box or, broadcast, to the venue; as the boxes read it.
    void sendsEntry_data()
    {
        // Rows 6 and 13 are left out here: the warning is covered by messageBoxBroadcast() and the
        // continuous switching by switchSongTest(), as both need more than one comparison of
        // command and parameter.
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("broadcast");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("param");

        QTest::newRow("软件升级") << 0 << 0 << false << "stb_upgrade" << "";
        // With the drop-down untouched, the module it shows first is sent.
        QTest::newRow("模块升级 untouched") << 1 << 0 << false << "stb_upgrade" << "clientex";
        QTest::newRow("机顶盒关机") << 2 << 0 << false << "stb_reset" << "poweroff";
        QTest::newRow("重启 机顶盒") << 3 << 1 << false << "stb_reset" << "reboot";
        // Shutting down, rebooting the box and restarting the application share the command
        // stb_reset and differ just in the parameter, so an empty parameter has a meaning of its
        // own here.
        QTest::newRow("重启 应用") << 3 << 2 << false << "stb_reset" << "";
        QTest::newRow("清除触摸屏校准") << 4 << 0 << false << "clearTouchCalibrate" << "";
        // Option 0 makes no click, so this row proves that the preselected first option is what
        // goes out: "register", while option 2 gives "unregister".
        QTest::newRow("硬件设置 注册") << 5 << 0 << false << "hardwareRegister" << "register";
        QTest::newRow("硬件设置 注销") << 5 << 2 << false << "hardwareRegister" << "unregister";
        QTest::newRow("滚动字幕 default") << 7 << 0 << false << "tvScrollText" << kScrollText;
        QTest::newRow("ADB调试 开启") << 8 << 1 << false << "systemDebugMode" << "open";
        QTest::newRow("房间设置 关闭") << 9 << 2 << false << "roomControl" << "close";
        QTest::newRow("火警设置 开启") << 10 << 0 << false << "fireAlarm" << "start";
        QTest::newRow("火警设置 关闭") << 10 << 2 << true << "fireAlarm" << "stop";
        QTest::newRow("播控 切歌") << 11 << 1 << false << "playerControl" << "switchSong";
        QTest::newRow("播控 静音") << 11 << 2 << false << "playerControl" << "musicMute";
        QTest::newRow("播控 重唱") << 11 << 3 << false << "playerControl" << "replaySong";
        QTest::newRow("机顶盒IP 固定") << 12 << 2 << false << "setFixedIp" << "fixed";
        // The dialog sends the option number; the boxes know the modes as 2, 0 and 1.
        QTest::newRow("VGA 1920") << 14 << 1 << false << "setVgaDispMode" << "2";
        QTest::newRow("VGA 1280 59Hz") << 14 << 2 << false << "setVgaDispMode" << "0";
        QTest::newRow("VGA 1280 60Hz") << 14 << 3 << false << "setVgaDispMode" << "1";
        QTest::newRow("重置场所号") << 15 << 0 << false << "resetClubId" << "";
        QTest::newRow("重置包厢二维码") << 16 << 0 << false << "resetRoomCode" << "";
        QTest::newRow("清除酒水图片缓存") << 17 << 0 << false << "removeDrinkImage" << "";
        QTest::newRow("恢复系统 broadcast") << 18 << 0 << true << "scanMedia" << "";
    }

    void sendsEntry()
    {
        QFETCH(int, entry);
        QFETCH(int, option);
        QFETCH(bool, broadcast);
        QFETCH(QString, command);
        QFETCH(QString, param);
        openDialog();
        selectEntry(entry);
        // Options are counted from 1, which leaves 0 free to mean that the selector is not
        // touched.
        if (option > 0) {
            QVERIFY(driver().click(entryPath(entry) + QStringLiteral("/option_%1").arg(option)));
            QCOMPARE(status(), option);
            settle(250);
        }
        // The parentheses are needed because + binds more tightly than the conditional operator.
        QVERIFY(driver().click(kDialog + (broadcast ? QStringLiteral("/broadcastButton") : QStringLiteral("/sendButton"))));
        const SentCommand sent = sentCommand();
        QCOMPARE(sent.strCommand, command);
        QCOMPARE(sent.strParam, param);
        QCOMPARE(sent.bVenue, broadcast);
        // The two buttons take different routes: a broadcast goes to the venue under /zqcloud/, a
        // single command to the selected box under /kiosk/. The account is compared just for the
        // single box.
        if (broadcast) {
            QCOMPARE(sent.base, QByteArray("/zqcloud/"));
        } else {
            QCOMPARE(sent.nAccount, kFirstBox);
            QCOMPARE(sent.base, QByteArray("/kiosk/"));
        }
        QTRY_VERIFY(shownDialog().isEmpty());
        // The option number must not survive the sending, or the next opening would start with an
        // old choice.
        QCOMPARE(status(), 0);
        QTRY_COMPARE(tooltip(), QStringLiteral("命令发送成功"));
    }

    // A selector shows the first option whenever its entry becomes current, and its marker
    // follows the chosen option.
    void optionSelector()
    {
        openDialog();
        selectEntry(3);
        QCOMPARE(status(), 1);
        QQuickItem* pSlider = frameItem(entryPath(3) + QStringLiteral("/slider"));
        QVERIFY(pSlider);
        // The marker for option n stands at (n - 1) times its own width plus D(1): D(1) for the
        // first option, one width plus D(1) for the second, two widths plus D(1) for the third.
        QCOMPARE(pSlider->x(), qreal(D(1)));
        QVERIFY(driver().click(entryPath(3) + QStringLiteral("/option_2")));
        // The marker may need time to reach its new place, so the position is polled rather than
        // compared once.
        QTRY_COMPARE(pSlider->x(), pSlider->width() + D(1));
        QCOMPARE(frameItem(entryPath(3) + QStringLiteral("/selector"))->width(), qreal(D(156)));
        // Dividing by 2.0 keeps the fraction, which an integer division could drop.
        QCOMPARE(pSlider->width(), D(156) / 2.0 - D(1));
        // Three options: a third of the box each.
        selectEntry(11);
        // The second option chosen in row 3 does not carry over: row 11 starts at its own first
        // option.
        QCOMPARE(status(), 1);
        QVERIFY(driver().click(entryPath(11) + QStringLiteral("/option_3")));
        QQuickItem* pThree = frameItem(entryPath(11) + QStringLiteral("/slider"));
        QTRY_COMPARE(pThree->width(), D(156) / 3.0 - D(1));
        QTRY_COMPARE(pThree->x(), 2 * pThree->width() + D(1));
        // Back to the two options: the default again.
        selectEntry(3);
        QCOMPARE(status(), 1);
        QVERIFY(imagesNotReady().isEmpty());
    }

    // The edited warning goes to every box; the dialog starts from the default text again.
    void messageBoxBroadcast()
    {
        openDialog();
        selectEntry(6);
        // The default is read from the dialog rather than written down here, so the test holds for
        // whatever wording the entry has; the second half compares against this value.
        const QString strDefault = messageText(6);
        QVERIFY(!strDefault.isEmpty());
        QCOMPARE(currentEntry(), 6);
        QVERIFY(driver().click(entryPath(6) + QStringLiteral("/messageInput")));
        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        driver().keyClick(Qt::Key_Delete);
        // The text mixes spaces, &, =, +, #, % and Chinese characters, which have a special
        // meaning or need encoding in a URL or form body. It arrives unchanged only if it is
        // encoded and decoded correctly on the way.
        const QString strEdited = QStringLiteral("请到前台结账 a&b=c+d #50% 中文");
        driver().typeText(strEdited);
        QCOMPARE(messageText(6), strEdited);
        QVERIFY(!driver().screenshot(QStringLiteral("command dialog warning"), frameItem(kDialog), 24).isEmpty());
        QVERIFY(driver().click(kDialog + QStringLiteral("/broadcastButton")));
        const SentCommand sent = sentCommand();
        QCOMPARE(sent.strCommand, QStringLiteral("messageBox"));
        QCOMPARE(sent.strParam, strEdited);
        QVERIFY(sent.bVenue);
        QTRY_VERIFY(shownDialog().isEmpty());

        // Without this the broadcast would still be in the record, and sentCommand() would see two
        // commands and return an empty one.
        cloud().clearRequests();
        openDialog();
        selectEntry(6);
        QCOMPARE(messageText(6), strDefault);
        QVERIFY(driver().click(kDialog + QStringLiteral("/sendButton")));
        const SentCommand again = sentCommand();
        QCOMPARE(again.strCommand, QStringLiteral("messageBox"));
        QCOMPARE(again.strParam, strDefault);
        QVERIFY(!again.bVenue);
    }

    // The text sent is the current entry's own: a warning edited and left does not travel
    // as the scroll text.
    void textBelongsToItsEntry()
    {
        openDialog();
        // The scroll text shows its default once, so that it does not change when it shows
        // again.
        selectEntry(7);
        QCOMPARE(messageText(7), kScrollText);
        // The visits go 7, 6, 7, so that the text edited last belongs to a row that is no longer
        // current when the command is sent.
        selectEntry(6);
        QVERIFY(driver().click(entryPath(6) + QStringLiteral("/messageInput")));
        driver().keyClick(Qt::Key_End);
        driver().typeText(QStringLiteral("!!"));
        selectEntry(7);
        QCOMPARE(messageText(7), kScrollText);
        QVERIFY(driver().click(kDialog + QStringLiteral("/sendButton")));
        const SentCommand sent = sentCommand();
        QCOMPARE(sent.strCommand, QStringLiteral("tvScrollText"));
        QCOMPARE(sent.strParam, kScrollText);
    }

    // The free text stops at 500 characters, typed or pasted.
    void textStopsAt500()
    {
        openDialog();
        selectEntry(7);
        QVERIFY(driver().click(entryPath(7) + QStringLiteral("/messageInput")));
        // Selecting everything makes the paste replace the default text; otherwise the result
        // would not be 500 times "x".
        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        QGuiApplication::clipboard()->setText(QString(600, QLatin1Char('x')));
        driver().keyClick(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(messageText(7), QString(500, QLatin1Char('x')));
        // The field is already full, so both characters must be dropped and the text must stay as
        // it was.
        driver().typeText(QStringLiteral("yz"));
        QCOMPARE(messageText(7), QString(500, QLatin1Char('x')));
        QVERIFY(driver().click(kDialog + QStringLiteral("/sendButton")));
        const SentCommand sent = sentCommand();
        QCOMPARE(sent.strCommand, QStringLiteral("tvScrollText"));
        QCOMPARE(sent.strParam, QString(500, QLatin1Char('x')));
        QGuiApplication::clipboard()->clear();
    }

    // The module chosen is sent; a row built again after scrolling shows the first module
    // again, and that is what goes.
    void upgradeSendsTheShownModule()
    {
        openDialog();
        selectEntry(1);
        // A QPointer turns null when its item is destroyed. The test uses this further down to
        // tell a surviving row from one built again.
        QPointer<QQuickItem> pBox = frameItem(entryPath(1) + QStringLiteral("/moduleBox"));
        QVERIFY(pBox);
        QCOMPARE(pBox->property("disPlayText").toString(), QStringLiteral("客户端"));
        QCOMPARE(pBox->width(), qreal(D(142)));
        QCOMPARE(pBox->height(), qreal(D(32)));
        QVERIFY(driver().click(pBox));
        settle(300);
        QVERIFY(!driver().screenshot(QStringLiteral("command dialog modules"), frameItem(kDialog), 24).isEmpty());
        AccessibleWalker walker(window());
        QVERIFY(AccessibleWalker::press(walker.find(QStringLiteral("服务程序"), QAccessible::ListItem)));
        settle(300);
        QCOMPARE(pBox->property("disPlayText").toString(), QStringLiteral("服务程序"));
        QVERIFY(driver().click(kDialog + QStringLiteral("/sendButton")));
        SentCommand sent = sentCommand();
        QCOMPARE(sent.strCommand, QStringLiteral("stb_upgrade"));
        QCOMPARE(sent.strParam, QStringLiteral("server"));
        QTRY_VERIFY(shownDialog().isEmpty());

        // Reopened, the box still shows the module chosen, and sends it.
        cloud().clearRequests();
        openDialog();
        selectEntry(1);
        // pBox still points to the item found before the dialog closed: closing and reopening
        // keeps the row, and with it the choice.
        QCOMPARE(pBox->property("disPlayText").toString(), QStringLiteral("服务程序"));
        QVERIFY(driver().click(kDialog + QStringLiteral("/sendButton")));
        QCOMPARE(sentCommand().strParam, QStringLiteral("server"));
        QTRY_VERIFY(shownDialog().isEmpty());

        // The list scrolls to its end and back: the row is built again.
        cloud().clearRequests();
        openDialog();
        selectEntry(18);
        QMetaObject::invokeMethod(commandList(), "positionViewAtEnd");
        settle(300);
        // The pointer turning null proves that the old row is gone, so the box looked up next is a
        // new one. Without this wait the check below could pass or fail on the old item.
        QTRY_VERIFY(!pBox);
        selectEntry(1);
        pBox = frameItem(entryPath(1) + QStringLiteral("/moduleBox"));
        QVERIFY(pBox);
        QCOMPARE(pBox->property("disPlayText").toString(), QStringLiteral("客户端"));
        QVERIFY(driver().click(kDialog + QStringLiteral("/sendButton")));
        sent = sentCommand();
        QCOMPARE(sent.strCommand, QStringLiteral("stb_upgrade"));
        // The earlier choice "server" went away with the old row. Box and command must agree on
        // the first module, so that a user never sends something other than what is shown.
        QCOMPARE(sent.strParam, QStringLiteral("clientex"));
    }

    // Five minutes of switching on the selected box: the first switch at once, and the
    // progress overlay over the window.
    void switchSongTest()
    {
        openDialog();
        selectEntry(13);
        // Option 1 of this entry is "5m", so the countdown checked below starts at five minutes.
        QCOMPARE(status(), 1);
        QVERIFY(driver().click(kDialog + QStringLiteral("/sendButton")));
        QTRY_VERIFY(isShown(QStringLiteral("switchSongOverlay")));
        // The countdown is already running when it is read. "05:00" and "04:50" to "04:59" are
        // accepted, which leaves about ten seconds for a slow machine.
        QVERIFY(manager()->switchSongProgress().startsWith(QStringLiteral("04:5"))
                || manager()->switchSongProgress() == QLatin1String("05:00"));
        // This has to come before the running test sends its next switch, because sentCommand()
        // rejects a record with more than one command.
        const SentCommand sent = sentCommand();
        QCOMPARE(sent.strCommand, QStringLiteral("playerControl"));
        QCOMPARE(sent.strParam, QStringLiteral("switchSong"));
        QCOMPARE(sent.nAccount, kFirstBox);
        QCOMPARE(sent.base, QByteArray("/kiosk/"));
        QTRY_VERIFY(shownDialog().isEmpty());
        QVERIFY(!driver().screenshot(QStringLiteral("switch-song test")).isEmpty());
        // The command's tooltip lies over the stop button for two seconds.
        QTRY_VERIFY_WITH_TIMEOUT(tooltip().isEmpty(), 5000);
        QVERIFY(driver().click(QStringLiteral("stopSwitchSong")));
        QTRY_VERIFY(!isShown(QStringLiteral("switchSongOverlay")));
    }

    // Escape, the mask and "取消" close the dialog and send nothing.
    void closesWithoutSending_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("取消") << "cancel";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Escape in the text") << "escapeText";
        QTest::newRow("mask") << "mask";
    }

    void closesWithoutSending()
    {
        QFETCH(QString, how);
        openDialog();
        if (how == QLatin1String("cancel")) {
            QVERIFY(driver().click(kDialog + QStringLiteral("/cancelButton")));
        } else if (how == QLatin1String("mask")) {
            // The point at 5% of the width and height lies near the top left corner of the mask,
            // where the click should meet the mask and not the dialog.
            QVERIFY(driver().clickAt(frameItem(QStringLiteral("rectDlgMask")), 0.05, 0.05));
        } else {
            // With the focus in the text input, Escape goes to the input first; the dialog must
            // still close.
            if (how == QLatin1String("escapeText")) {
                selectEntry(6);
                QVERIFY(driver().click(entryPath(6) + QStringLiteral("/messageInput")));
            }
            driver().keyClick(Qt::Key_Escape);
        }
        settle(300);
        QTRY_VERIFY(shownDialog().isEmpty());
        QTRY_VERIFY(!isShown(QStringLiteral("rectDlgMask")));
        QTRY_VERIFY(isShown(QStringLiteral("rectConfigureArea")));
        // This is checked after the dialog has gone and the window has settled, so a command sent
        // by mistake has had time to arrive.
        QVERIFY(cloud().commands().isEmpty());
        QCOMPARE(status(), 0);
    }

    // Every entry, option, the drop-down and the buttons can be found and worked by a
    // screen reader; the hidden dialog is not there at all.
    void accessible()
    {
        openDialog();
        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
        QVERIFY(walker.find(QStringLiteral("机顶盒命令"), QAccessible::Dialog).isValid());
        for (const char* pszButton : {"取消", "广播", "发送"})
            QVERIFY2(walker.find(QString::fromUtf8(pszButton), QAccessible::Button).isValid(), pszButton);

        for (int i = 0; i < int(std::size(kAdvancedNames)); ++i) {
            const QString strName = QString::fromUtf8(kAdvancedNames[i]);
            QMetaObject::invokeMethod(commandList(), "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, kContain));
            settle(50);
            // Scrolling creates and removes rows, so the walker has to look at the window again
            // before it searches for this one.
            walker.refresh();
            const AccessibleElement entry = walker.find(strName, QAccessible::ListItem);
            QVERIFY2(entry.isValid(), qPrintable(strName));
            QVERIFY(AccessibleWalker::press(entry));
            QCOMPARE(currentEntry(), i);
            settle(250);
            walker.refresh();
            QVERIFY2(walker.problems().isEmpty(), qPrintable(strName + '\n' + walker.problems().join('\n')));
        }

        // The options are radio buttons named by their labels, pictures by what they do.
        const QVector<QPair<int, QStringList>> options = {
            {3, {QStringLiteral("机顶盒"), QStringLiteral("应用")}},
            {11, {QStringLiteral("切歌"), QStringLiteral("静音"), QStringLiteral("重唱")}},
            {13, {QStringLiteral("5m"), QStringLiteral("20m"), QStringLiteral("60m")}},
            {14, {QStringLiteral("1920"), QStringLiteral("1280 59Hz"), QStringLiteral("1280 60Hz")}},
        };
        for (const auto& entry : options) {
            selectEntry(entry.first);
            walker.refresh();
            // The loop runs from the last option to the first because option 1 is already chosen
            // when the entry opens. For three options the presses give 3, 2, 1, and each one
            // changes the status; upwards, the first press would prove nothing.
            for (int n = entry.second.size(); n >= 1; --n) {
                const AccessibleElement option = walker.find(entry.second.at(n - 1), QAccessible::RadioButton);
                QVERIFY2(option.isValid(), qPrintable(entry.second.at(n - 1)));
                QVERIFY(option.isCheckable());
                QVERIFY(AccessibleWalker::press(option));
                QCOMPARE(status(), n);
                // The walker is refreshed again so that the checked state is read after the press
                // and not before it.
                walker.refresh();
                QVERIFY(walker.find(entry.second.at(n - 1), QAccessible::RadioButton).isChecked());
            }
        }

        // The drop-down is named by its entry and opens by its press action; the text input
        // by its entry.
        selectEntry(1);
        walker.refresh();
        const AccessibleElement modules = walker.find(QStringLiteral("模块升级"), QAccessible::ComboBox);
        QVERIFY(modules.isValid());
        QVERIFY(AccessibleWalker::press(modules));
        settle(300);
        walker.refresh();
        QVERIFY(AccessibleWalker::press(walker.find(QStringLiteral("歌曲基础库"), QAccessible::ListItem)));
        settle(300);
        selectEntry(6);
        walker.refresh();
        QVERIFY(walker.find(QStringLiteral("弹窗警告"), QAccessible::EditableText).isValid());
        // Back to the upgrade entry: what the box shows goes.
        selectEntry(1);
        walker.refresh();
        QVERIFY(AccessibleWalker::press(walker.find(QStringLiteral("发送"), QAccessible::Button)));
        const SentCommand sent = sentCommand();
        QCOMPARE(sent.strCommand, QStringLiteral("stb_upgrade"));
        // "歌曲基础库" was chosen before the visit to row 6 and is still what goes out: the drop-down
        // keeps its choice when its entry is left, unlike the option selectors, which return to
        // option 1.
        QCOMPARE(sent.strParam, QStringLiteral("database"));
        QTRY_VERIFY(shownDialog().isEmpty());
        settle(300);

        walker.refresh();
        QVERIFY(!walker.find(QStringLiteral("机顶盒命令"), QAccessible::Dialog).isValid());
        QVERIFY(!walker.find(QStringLiteral("广播"), QAccessible::Button).isValid());
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
    }

    // An advanced user sees nineteen commands, an ordinary one the first five; the dialog
    // is as high for both.
    void listPerGrade()
    {
        openDialog();
        QCOMPARE(commandList()->property("count").toInt(), 19);
        QCOMPARE(frameItem(kDialog)->height(), qreal(D(500)));
        QCOMPARE(frameItem(kDialog)->width(), qreal(D(405)));
        selectEntry(14);
        QVERIFY(!driver().screenshot(QStringLiteral("command dialog"), frameItem(kDialog), 24).isEmpty());
        // The dialog is closed before the configuration area, and the home page awaited, because
        // logInAs() starts from there.
        QMetaObject::invokeMethod(frame(), "hide");
        settle(300);
        QTRY_VERIFY(shownDialog().isEmpty());
        QMetaObject::invokeMethod(frame(), "closeConfigure");
        QVERIFY(waitForHomePage());

        logInAs(QStringLiteral("installer"), QStringLiteral("ktv-2024"));
        QVERIFY(!manager()->isAdvancedUser());
        openDialog();
        QCOMPARE(commandList()->property("count").toInt(), 5);
        QCOMPARE(frameItem(kDialog)->height(), qreal(D(500)));
        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
        // The ordinary user's rows are the start of the same list, so a row number from 0 to 4
        // means the same command for both grades.
        for (int i = 0; i < 5; ++i)
            QVERIFY(walker.find(QString::fromUtf8(kAdvancedNames[i]), QAccessible::ListItem).isValid());
        QVERIFY(!walker.find(QStringLiteral("弹窗警告"), QAccessible::ListItem).isValid());
        selectEntry(1);
        QVERIFY(!driver().screenshot(QStringLiteral("command dialog standard"), frameItem(kDialog), 24).isEmpty());
        QVERIFY(driver().click(kDialog + QStringLiteral("/sendButton")));
        const SentCommand sent = sentCommand();
        QCOMPARE(sent.strCommand, QStringLiteral("stb_upgrade"));
        QCOMPARE(sent.strParam, QStringLiteral("clientex"));
        QTRY_VERIFY(shownDialog().isEmpty());
        QMetaObject::invokeMethod(frame(), "closeConfigure");
        QVERIFY(waitForHomePage());

        // Logging in again shows that the list grows back to nineteen within the same run, and
        // leaves the advanced user logged in as initTestCase() did.
        logInAs(QStringLiteral("admin"), QStringLiteral("zentro-demo"));
        QVERIFY(manager()->isAdvancedUser());
        openDialog();
        QCOMPARE(commandList()->property("count").toInt(), 19);
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so its moc output has
// to be included below, after the class; the name there must follow that of this source file.
ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestStbSignalDialog)

#include "tst_stbsignaldialog.moc"
