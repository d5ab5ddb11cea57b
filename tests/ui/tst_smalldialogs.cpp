#include "accessiblewalker.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "mainwindowtest.h"
#include "testenvironment.h"

#include <QAccessibleActionInterface>
#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

// The small dialogs of the real window: the question box, the text input dialog and the
// device information dialog, and Escape in every dialog of the frame.
namespace {

// The object a question is asked for: it hears the answer.
class QuestionHandler : public QObject
{
    Q_OBJECT

public:
    QStringList answers;

    Q_INVOKABLE void onYes() { answers << QStringLiteral("yes"); }
    Q_INVOKABLE void onNo() { answers << QStringLiteral("no"); }
    Q_INVOKABLE void onCancel() { answers << QStringLiteral("cancel"); }
};

// The opener of the text input dialog.
class TextHandle : public QObject
{
    Q_OBJECT

public:
    QStringList answers;

    Q_INVOKABLE void onOk(const QString& strText) { answers << QStringLiteral("ok:") + strText; }
    Q_INVOKABLE void onClosed() { answers << QStringLiteral("closed"); }
};

} // namespace

class TestSmallDialogs : public MainWindowTest
{
    Q_OBJECT

    void ask(const QString& strQuestion, QObject* pHandler)
    {
        QMetaObject::invokeMethod(frame(), "globalQuestionBox", Q_ARG(QVariant, strQuestion),
                                  Q_ARG(QVariant, QVariant::fromValue(pHandler)));
        settle(300);
        QTRY_COMPARE(question(), strQuestion);
    }

    void showDialog(const QString& strName)
    {
        if (strName == QLatin1String("recUserOperate"))
            QMetaObject::invokeMethod(frame(), "openUserMenu");
        else
            QMetaObject::invokeMethod(frame(), "show", Q_ARG(QVariant, QVariant::fromValue<QObject*>(frameItem(strName))));
        settle(300);
        QTRY_COMPARE(shownDialog(), strName);
    }

    QString buttonText(const char* pName) const
    {
        return driver().property(QStringLiteral("questionBox/questionButtons"), pName).toString();
    }

    QString editorText() const { return driver().property(QStringLiteral("textEditor"), "text").toString(); }

    // The selected row's buttons uncovered (its accessible "increase", as a swipe to the
    // right), then its device information button.
    bool openDeviceInformation(int nRow)
    {
        AccessibleWalker walker(window());
        const AccessibleElement row = walker.find(manager()->templateAt(nRow).strName, QAccessible::ListItem);
        if (!AccessibleWalker::doAction(row, QAccessibleActionInterface::increaseAction()))
            return false;
        settle(300);
        return driver().click(QStringLiteral("categoryList/row_%1/infoButton").arg(nRow));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(startUp(), qPrintable(errorString()));
        QVERIFY(driver().click(QStringLiteral("inputDialog/rememberBox")));
        QVERIFY(loginAsAdmin());
    }

    void cleanup()
    {
        QVERIFY2(tidyUp(), qPrintable(errorString()));
    }

    void cleanupTestCase()
    {
        shutDown();
    }

    // Each answer reaches the handler once and closes the box; Escape is "取消".
    void questionBoxAnswers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("heard");
        QTest::newRow("是") << "sureButton" << "yes";
        QTest::newRow("否") << "closeButton" << "no";
        QTest::newRow("取消") << "cancelButton" << "cancel";
        QTest::newRow("Escape") << "" << "cancel";
    }

    void questionBoxAnswers()
    {
        QFETCH(QString, button);
        QFETCH(QString, heard);
        QuestionHandler handler;
        ask(QStringLiteral("是否复制此设备的全部设置到其它设备？"), &handler);
        if (button.isEmpty())
            driver().keyClick(Qt::Key_Escape);
        else
            QVERIFY(answer(button));
        settle(300);
        QCOMPARE(handler.answers, QStringList{heard});
        QTRY_VERIFY(shownDialog().isEmpty());
        QTRY_VERIFY(!isShown(QStringLiteral("rectDlgMask")));
        QVERIFY(window()->isVisible());
    }

    // The box is a dialog named by its question; its buttons do through accessibility what
    // a click does.
    void questionBoxAccessible()
    {
        QuestionHandler handler;
        ask(QStringLiteral("恢复设备的全部设置到出厂状态？"), &handler);
        QVERIFY(!driver().screenshot(QStringLiteral("question box"), frameItem(QStringLiteral("questionBox")), 24).isEmpty());
        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
        QVERIFY(walker.find(QStringLiteral("恢复设备的全部设置到出厂状态？"), QAccessible::Dialog).isValid());
        QVERIFY(walker.find(QStringLiteral("取消"), QAccessible::Button).isValid());
        QVERIFY(walker.find(QStringLiteral("否"), QAccessible::Button).isValid());
        QVERIFY(AccessibleWalker::press(walker.find(QStringLiteral("是"), QAccessible::Button)));
        settle(300);
        QCOMPARE(handler.answers, QStringList{QStringLiteral("yes")});
        QTRY_VERIFY(shownDialog().isEmpty());
    }

    // Button texts set for one question last for that question only.
    void questionBoxButtonTexts()
    {
        QuestionHandler handler;
        QMetaObject::invokeMethod(driver().object(QStringLiteral("questionBox")), "setBtnText",
                                  Q_ARG(QVariant, QStringLiteral("仅在线")), Q_ARG(QVariant, QStringLiteral("全部")),
                                  Q_ARG(QVariant, QStringLiteral("取消")));
        ask(QStringLiteral("是否复制此设备的全部设置到其它设备？"), &handler);
        QCOMPARE(buttonText("btnClose"), QStringLiteral("仅在线"));
        QCOMPARE(buttonText("btnSure"), QStringLiteral("全部"));
        QCOMPARE(buttonText("btnCancel"), QStringLiteral("取消"));
        QVERIFY(!driver().screenshot(QStringLiteral("question box with own buttons"), frameItem(QStringLiteral("questionBox")), 24).isEmpty());
        QVERIFY(answer(QStringLiteral("closeButton")));
        settle(300);
        QCOMPARE(handler.answers, QStringList{QStringLiteral("no")});

        ask(QStringLiteral("是否保存当前修改?"), &handler);
        QCOMPARE(buttonText("btnClose"), QStringLiteral("否"));
        QCOMPARE(buttonText("btnSure"), QStringLiteral("是"));
        QCOMPARE(buttonText("btnCancel"), QStringLiteral("取消"));
    }

    // The text input dialog hands its text to the opener's handle, or tells it that it was
    // closed; it holds at most 500 characters.
    void textInputDialog()
    {
        TextHandle handle;
        QVERIFY(driver().setProperty(QStringLiteral("dlgTextInput"), "dlgHandle", QVariant::fromValue<QObject*>(&handle)));
        call(QStringLiteral("dlgTextInput"), "setTextValue", QStringLiteral("欢迎光临"));
        showDialog(QStringLiteral("dlgTextInput"));
        QVERIFY(frameItem(QStringLiteral("textEditor"))->hasActiveFocus());
        QCOMPARE(driver().property(QStringLiteral("textCounter"), "text").toString(), QStringLiteral("4/500"));
        driver().keyClick(Qt::Key_End, Qt::ControlModifier);
        driver().typeText(QStringLiteral("星光KTV"));
        QCOMPARE(editorText(), QStringLiteral("欢迎光临星光KTV"));
        QVERIFY(!driver().screenshot(QStringLiteral("text input"), frameItem(QStringLiteral("dlgTextInput")), 24).isEmpty());
        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
        QVERIFY(walker.find(QStringLiteral("确定"), QAccessible::Button).isValid());
        QVERIFY(walker.find(QStringLiteral("9/500"), QAccessible::StaticText).isValid());

        QVERIFY(driver().click(QStringLiteral("dlgTextInput/textOk")));
        settle(300);
        QCOMPARE(handle.answers, QStringList{QStringLiteral("ok:欢迎光临星光KTV")});
        QTRY_VERIFY(shownDialog().isEmpty());

        // "取消" and Escape close it and say so; the window stays.
        showDialog(QStringLiteral("dlgTextInput"));
        QVERIFY(driver().click(QStringLiteral("dlgTextInput/textCancel")));
        settle(300);
        showDialog(QStringLiteral("dlgTextInput"));
        driver().keyClick(Qt::Key_Escape);
        settle(300);
        QCOMPARE(handle.answers, (QStringList{QStringLiteral("ok:欢迎光临星光KTV"), QStringLiteral("closed"), QStringLiteral("closed")}));
        QTRY_VERIFY(shownDialog().isEmpty());
        QVERIFY(window()->isVisible());

        // 500 characters turn the counter red and take no more.
        call(QStringLiteral("dlgTextInput"), "setTextValue", QString(498, QLatin1Char('a')));
        showDialog(QStringLiteral("dlgTextInput"));
        driver().keyClick(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(driver().property(QStringLiteral("textCounter"), "color").value<QColor>(), QColor(Qt::black));
        driver().typeText(QStringLiteral("bcdef"));
        QCOMPARE(editorText(), QString(498, QLatin1Char('a')) + QStringLiteral("bc"));
        QCOMPARE(driver().property(QStringLiteral("textCounter"), "text").toString(), QStringLiteral("500/500"));
        QCOMPARE(driver().property(QStringLiteral("textCounter"), "color").value<QColor>(), QColor(Qt::red));
        // Typed in the middle, a character goes where it was typed and none is lost at the end.
        driver().keyClick(Qt::Key_Home, Qt::ControlModifier);
        driver().typeText(QStringLiteral("z"));
        QCOMPARE(editorText(), QString(498, QLatin1Char('a')) + QStringLiteral("bc"));
        // A text longer than that is cut when it is handed in.
        call(QStringLiteral("dlgTextInput"), "setTextValue", QString(600, QLatin1Char('x')));
        QCOMPARE(editorText().size(), 500);
        QVERIFY(!driver().screenshot(QStringLiteral("text input full"), frameItem(QStringLiteral("dlgTextInput")), 24).isEmpty());
        driver().keyClick(Qt::Key_Escape);
        settle(300);
    }

    // The device information dialog shows the account and the hardware address of the row
    // it was opened for, whichever box's page the manager built last.
    void deviceInformation()
    {
        QVERIFY(openModule(QStringLiteral("setTopBox")));
        QSignalSpy macs(manager(), &CModuleManager::textMac);
        // The second box's page is built last; the first one's stays built.
        QVERIFY(driver().click(QStringLiteral("categoryList/row_1")));
        QTRY_VERIFY(!manager()->templateAt(1).groups.empty());
        QVERIFY(driver().click(QStringLiteral("categoryList/row_0")));
        settle(300);
        QCOMPARE(macs.count(), 1);
        QCOMPARE(macs.last().at(0).toString(), QStringLiteral("04:BC:87:2E:7A:12"));

        QVERIFY(openDeviceInformation(0));
        settle(300);
        QTRY_COMPARE(shownDialog(), QStringLiteral("deviceInformationBox"));
        QCOMPARE(driver().property(QStringLiteral("ipBox"), "textInput").toString(), QStringLiteral("192.168.10.101"));
        QCOMPARE(driver().property(QStringLiteral("macBox"), "textInput").toString(), QStringLiteral("04:BC:87:2E:7A:11"));
        QCOMPARE(driver().property(QStringLiteral("idBox"), "textInput").toString(), QStringLiteral("623045905"));
        QVERIFY(!driver().screenshot(QStringLiteral("device information"), frameItem(QStringLiteral("deviceInformationBox")), 24).isEmpty());
        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
        QVERIFY(walker.find(QStringLiteral("点击方框即可复制"), QAccessible::Dialog).isValid());
        QVERIFY(walker.find(QStringLiteral("MAC"), QAccessible::EditableText).isValid());
        QVERIFY(walker.find(QStringLiteral("关闭"), QAccessible::Button).isValid());

        // A click on a box copies it; the dialog hides and says so.
        QGuiApplication::clipboard()->clear();
        QVERIFY(driver().click(QStringLiteral("macBox/input")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("04:BC:87:2E:7A:11"));
        QTRY_COMPARE(tooltip(), QStringLiteral("文本已复制!"));
        settle(300);
        QTRY_VERIFY(shownDialog().isEmpty());

        // The second box's row shows the second box.
        QVERIFY(driver().click(QStringLiteral("categoryList/row_1")));
        settle(300);
        QVERIFY(openDeviceInformation(1));
        settle(300);
        QCOMPARE(driver().property(QStringLiteral("macBox"), "textInput").toString(), QStringLiteral("04:BC:87:2E:7A:12"));
        QCOMPARE(driver().property(QStringLiteral("idBox"), "textInput").toString(), QStringLiteral("623045906"));
        QVERIFY(driver().click(QStringLiteral("deviceInformationBox/closeButton")));
        settle(300);
        QTRY_VERIFY(shownDialog().isEmpty());
        QTRY_VERIFY(isShown(QStringLiteral("rectConfigureArea")));
    }

    // While a switch-song test runs, its time covers the window; only its stop button acts.
    void switchSongOverlay()
    {
        QVERIFY(openModule(QStringLiteral("setTopBox")));
        manager()->sendCommand(QStringLiteral("switchSongTest"), QStringLiteral("2"), false);
        QTRY_VERIFY(isShown(QStringLiteral("switchSongOverlay")));
        QVERIFY(manager()->switchSongProgress().startsWith(QStringLiteral("01:")));
        // The command's tooltip lies over the button for two seconds.
        QTRY_VERIFY_WITH_TIMEOUT(tooltip().isEmpty(), 5000);
        QVERIFY(!driver().screenshot(QStringLiteral("switch-song test")).isEmpty());
        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
        QVERIFY(walker.find(manager()->switchSongProgress(), QAccessible::StaticText).isValid());

        // A click beside the box reaches nothing under it.
        QVERIFY(driver().clickAt(frameItem(QStringLiteral("switchSongOverlay")), 0.05, 0.05));
        settle(300);
        QVERIFY(isShown(QStringLiteral("rectConfigureArea")));
        QCOMPARE(manager()->currentModule(), QStringLiteral("setTopBox"));
        // A switch every ten seconds brings a tooltip over the button for two seconds.
        QTRY_VERIFY_WITH_TIMEOUT(tooltip().isEmpty(), 5000);
        QVERIFY(driver().click(QStringLiteral("stopSwitchSong")));
        QTRY_VERIFY(!isShown(QStringLiteral("switchSongOverlay")));
        QCOMPARE(manager()->switchSongProgress(), QString());
    }

    // Escape in a dialog closes that dialog and nothing else: not the configuration area,
    // not the program.
    void escapeClosesTheDialogOnly_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("inModule");
        QTest::newRow("question box") << "questionBox" << true;
        QTest::newRow("language drop-down") << "comboLanguge" << false;
        QTest::newRow("device information") << "deviceInformationBox" << true;
        QTest::newRow("text input") << "dlgTextInput" << true;
        QTest::newRow("command dialog") << "dlgStbSignal" << true;
        QTest::newRow("add template") << "rectAddTemp" << true;
        QTest::newRow("drop-down list") << "rectDropdown" << true;
        QTest::newRow("user menu") << "recUserOperate" << false;
    }

    void escapeClosesTheDialogOnly()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, inModule);
        if (inModule)
            QVERIFY(openModule(QStringLiteral("setTopBox")));
        if (dialog == QLatin1String("rectDropdown"))
            QMetaObject::invokeMethod(driver().object(QStringLiteral("rectDropdown")), "updateData",
                                      Q_ARG(QVariant, QStringLiteral("uiStyle")), Q_ARG(QVariant, QString()));
        showDialog(dialog);
        driver().keyClick(Qt::Key_Escape);
        settle(300);
        QTRY_VERIFY(shownDialog().isEmpty());
        QTRY_VERIFY(!isShown(QStringLiteral("rectDlgMask")));
        QVERIFY(window()->isVisible());
        QTRY_COMPARE(isShown(QStringLiteral("rectConfigureArea")), inModule);
        // The keyboard is back where it was: a second Escape leaves the module.
        if (inModule) {
            driver().keyClick(Qt::Key_Escape);
            QVERIFY(waitForHomePage());
        }
        QVERIFY(window()->isVisible());
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestSmallDialogs)

#include "tst_smalldialogs.moc"
