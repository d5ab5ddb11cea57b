#include "accessiblewalker.h"
#include "appsettings.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "mainwindowtest.h"
#include "testenvironment.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// The login page of the real window against the cloud stand-in: the inputs, the Return
// key, the remember box, the forgot-password note, and logging out through the user menu.
class TestLoginPage : public MainWindowTest
{
    Q_OBJECT

    QString text(const QString& strInput) const
    {
        return driver().property(QStringLiteral("inputDialog/%1").arg(strInput), "textInput").toString();
    }

    bool hasFocus(const QString& strInput) const
    {
        QQuickItem* pInput = frameItem(QStringLiteral("inputDialog/%1/input").arg(strInput));
        return pInput && pInput->hasActiveFocus();
    }

    void typeInto(const QString& strInput, const QString& strText)
    {
        QVERIFY(driver().click(QStringLiteral("inputDialog/%1/input").arg(strInput)));
        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        driver().keyClick(Qt::Key_Delete);
        driver().typeText(strText);
    }

    void logout()
    {
        QVERIFY(driver().click(QStringLiteral("pageHome/loginName")));
        settle(300);
        QTRY_VERIFY(isShown(QStringLiteral("recUserOperate")));
        QVERIFY(driver().click(QStringLiteral("recUserOperate/logout")));
        settle(300);
        QVERIFY(manager()->loginAgain());
        QTRY_VERIFY(isShown(QStringLiteral("inputDialog")));
        QTRY_VERIFY(!isShown(QStringLiteral("recUserOperate")));
        // The menu's mask fades out over the login page and takes every click until it is
        // gone: a busy machine may still show it after the wait above.
        QTRY_VERIFY(!isShown(QStringLiteral("rectDlgMask")));
    }

    int loginRequests() const { return cloudMethods().count(QStringLiteral("login")); }

private slots:
    void initTestCase()
    {
        QVERIFY2(startUp(), qPrintable(errorString()));
    }

    void cleanup()
    {
        QVERIFY2(tidyUp(), qPrintable(errorString()));
    }

    void cleanupTestCase()
    {
        shutDown();
    }

    // The program starts on the login page, the user input ready for typing.
    void pageAtStart()
    {
        QVERIFY(manager()->loginAgain());
        QTRY_VERIFY(isShown(QStringLiteral("inputDialog")));
        QVERIFY(hasFocus(QStringLiteral("userInput")));
        QCOMPARE(text(QStringLiteral("userInput")), QString());
        QCOMPARE(driver().property(QStringLiteral("inputDialog/rememberBox"), "bChecked").toBool(), false);
        QVERIFY2(imagesNotReady().isEmpty(), qPrintable(imagesNotReady().join('\n')));
        QVERIFY(!driver().screenshot(QStringLiteral("login")).isEmpty());

        // Everything a person works with is reachable and named; the password is read as its
        // placeholder, never as its text.
        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n') + '\n' + walker.dump()));
        QVERIFY(walker.find(QStringLiteral("用户名"), QAccessible::EditableText).isValid());
        QVERIFY(walker.find(QStringLiteral("云账号"), QAccessible::EditableText).isValid());
        QVERIFY(walker.find(QStringLiteral("请输入密码"), QAccessible::EditableText).isValid());
        const AccessibleElement remember = walker.find(QStringLiteral("记住密码"), QAccessible::CheckBox);
        QVERIFY(remember.isValid());
        QVERIFY(remember.isCheckable());
        QVERIFY(!remember.isChecked());
        QVERIFY(walker.find(QStringLiteral("忘记密码"), QAccessible::Button).isValid());
        QVERIFY(walker.find(QStringLiteral("登录"), QAccessible::Button).isValid());
        // Nothing of the home page under the login page is read out.
        QVERIFY(!walker.find(QStringLiteral("机顶盒配置")).isValid());

        typeInto(QStringLiteral("passwordInput"), QStringLiteral("secret-1"));
        walker.refresh();
        const AccessibleElement password = walker.find(QStringLiteral("请输入密码"), QAccessible::EditableText);
        QVERIFY(password.isValid());
        QVERIFY(password.state.passwordEdit);
        QVERIFY(!password.strValue.contains(QStringLiteral("secret")));
        for (const AccessibleElement& element : walker.elements())
            QVERIFY2(!element.strName.contains(QStringLiteral("secret")) && !element.strValue.contains(QStringLiteral("secret")),
                     qPrintable(element.strPath));
    }

    // Missing login data is reported and nothing is sent.
    void incompleteLogin()
    {
        typeInto(QStringLiteral("userInput"), QStringLiteral("admin"));
        typeInto(QStringLiteral("passwordInput"), QStringLiteral("zentro-demo"));
        typeInto(QStringLiteral("accountInput"), QString());
        QVERIFY(driver().click(QStringLiteral("inputDialog/loginButton")));
        settle(200);
        QCOMPARE(tooltip(), QStringLiteral("请输入完整的登录信息"));
        QCOMPARE(loginRequests(), 0);
        QTRY_VERIFY(isShown(QStringLiteral("inputDialog")));
    }

    // The name takes 17 characters at most; a password is not cut.
    void inputLengths()
    {
        typeInto(QStringLiteral("userInput"), QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        QCOMPARE(text(QStringLiteral("userInput")), QStringLiteral("abcdefghijklmnopq"));
        const QString strLong = QStringLiteral("correct-horse-battery-staple-42");
        typeInto(QStringLiteral("passwordInput"), strLong);
        QCOMPARE(text(QStringLiteral("passwordInput")), strLong);
    }

    // Return walks from the user to the password and the account, and logs in from there.
    void returnKeyWalksTheInputs()
    {
        typeInto(QStringLiteral("userInput"), QString());
        typeInto(QStringLiteral("passwordInput"), QString());
        typeInto(QStringLiteral("accountInput"), QString());

        // From the account input with the user input empty, back to the user input.
        QVERIFY(driver().click(QStringLiteral("inputDialog/accountInput/input")));
        driver().keyClick(Qt::Key_Return);
        QVERIFY(hasFocus(QStringLiteral("userInput")));

        driver().typeText(QStringLiteral("admin"));
        driver().keyClick(Qt::Key_Return);
        QVERIFY(hasFocus(QStringLiteral("passwordInput")));
        driver().typeText(QStringLiteral("zentro-demo"));
        driver().keyClick(Qt::Key_Return);
        QVERIFY(hasFocus(QStringLiteral("accountInput")));
        // The account is still empty: Return does nothing.
        driver().keyClick(Qt::Key_Return);
        QVERIFY(hasFocus(QStringLiteral("accountInput")));
        settle(200);
        QCOMPARE(loginRequests(), 0);

        driver().typeText(QStringLiteral("623045905"));
        driver().keyClick(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->loginAgain(), 10000);
        QCOMPARE(loginRequests(), 1);
        const HttpRequest login = cloud().requests().first().request;
        QCOMPARE(login.query().queryItemValue(QStringLiteral("user")), QStringLiteral("admin"));
        QCOMPARE(login.query().queryItemValue(QStringLiteral("account")), QStringLiteral("623045905"));
        settle(300);
        QTRY_VERIFY(!isShown(QStringLiteral("inputDialog")));
        QTRY_VERIFY(isShown(QStringLiteral("pageHome/tiles")));

        // Without "记住密码" the stored login is forgotten once the page has gone.
        QCOMPARE(app()->settings()->userName, QString());
        QCOMPARE(app()->settings()->password, QString());
        logout();
        QCOMPARE(text(QStringLiteral("userInput")), QString());
        QCOMPARE(text(QStringLiteral("passwordInput")), QString());
        QCOMPARE(text(QStringLiteral("accountInput")), QString());
    }

    // Tab walks forward through the inputs, the remember box and the login button, and
    // Shift+Tab back; an input never takes a tab character. Space on the box toggles it,
    // Return or Space on the button logs in.
    void tabOrder()
    {
        typeInto(QStringLiteral("userInput"), QStringLiteral("admin"));
        typeInto(QStringLiteral("passwordInput"), QStringLiteral("zentro-demo"));
        typeInto(QStringLiteral("accountInput"), QStringLiteral("623045905"));
        QVERIFY(driver().click(QStringLiteral("inputDialog/userInput/input")));
        QVERIFY(hasFocus(QStringLiteral("userInput")));

        const QStringList order = {QStringLiteral("inputDialog/userInput/input"),
                                   QStringLiteral("inputDialog/passwordInput/input"),
                                   QStringLiteral("inputDialog/accountInput/input"),
                                   QStringLiteral("inputDialog/rememberBox"), QStringLiteral("inputDialog/loginButton")};
        auto focused = [&]() -> QString {
            for (const QString& strPath : order) {
                if (frameItem(strPath)->hasActiveFocus())
                    return strPath;
            }
            QQuickItem* pFocus = window()->activeFocusItem();
            return pFocus ? QStringLiteral("(%1)").arg(pFocus->objectName()) : QStringLiteral("(none)");
        };
        for (int i = 1; i <= order.size(); ++i) {
            driver().keyClick(Qt::Key_Tab);
            QCOMPARE(text(QStringLiteral("userInput")), QStringLiteral("admin"));
            QCOMPARE(focused(), order.at(i % order.size()));
        }
        for (int i = order.size() - 1; i >= 0; --i) {
            driver().keyClick(Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(focused(), order.at(i));
        }
        QCOMPARE(text(QStringLiteral("userInput")), QStringLiteral("admin"));
        QCOMPARE(text(QStringLiteral("passwordInput")), QStringLiteral("zentro-demo"));
        QCOMPARE(text(QStringLiteral("accountInput")), QStringLiteral("623045905"));

        // The remember box takes Space; the button Return.
        const bool bRecord = manager()->record();
        driver().keyClick(Qt::Key_Backtab, Qt::ShiftModifier);
        driver().keyClick(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), order.at(3));
        driver().keyClick(Qt::Key_Space);
        QCOMPARE(manager()->record(), !bRecord);
        driver().keyClick(Qt::Key_Space);
        QCOMPARE(manager()->record(), bRecord);
        driver().keyClick(Qt::Key_Tab);
        QCOMPARE(focused(), order.at(4));
        QCOMPARE(loginRequests(), 0);
        driver().keyClick(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->loginAgain(), 10000);
        QCOMPARE(loginRequests(), 1);
        settle(300);
        logout();
    }

    // A refused login keeps the page and shows the cloud's reason.
    void refusedLogin()
    {
        typeInto(QStringLiteral("userInput"), QStringLiteral("admin"));
        typeInto(QStringLiteral("passwordInput"), QStringLiteral("wrong"));
        typeInto(QStringLiteral("accountInput"), QStringLiteral("623045905"));
        QVERIFY(driver().click(QStringLiteral("inputDialog/loginButton")));
        QTRY_COMPARE(tooltip(), QStringLiteral("用户名或密码错误"));
        QTRY_VERIFY(isShown(QStringLiteral("inputDialog")));
        QCOMPARE(cloudMethods(200), QStringList{QStringLiteral("login")});
    }

    // The note of the forgotten password: "登录" waits while it shows; Escape, a click beside
    // it and "知道了" close it, and nothing else.
    void forgotPassword()
    {
        typeInto(QStringLiteral("userInput"), QStringLiteral("admin"));
        typeInto(QStringLiteral("passwordInput"), QStringLiteral("zentro-demo"));
        typeInto(QStringLiteral("accountInput"), QStringLiteral("623045905"));

        QVERIFY(driver().click(QStringLiteral("inputDialog/forgotLink")));
        settle(300);
        QTRY_VERIFY(isShown(QStringLiteral("forgotPopup")));
        QVERIFY(!driver().screenshot(QStringLiteral("login forgot password")).isEmpty());
        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
        QVERIFY(walker.find(QStringLiteral("提示"), QAccessible::Dialog).isValid());
        QVERIFY(walker.find(QStringLiteral("请联系管理员！"), QAccessible::StaticText).isValid());

        // The login button does nothing while the note shows (through its accessible action,
        // as the mask covers it for the mouse).
        QVERIFY(AccessibleWalker::press(walker.find(QStringLiteral("登录"), QAccessible::Button)));
        settle(200);
        QCOMPARE(loginRequests(), 0);

        driver().keyClick(Qt::Key_Escape);
        settle(300);
        QTRY_VERIFY(!isShown(QStringLiteral("forgotPopup")));
        QVERIFY(window()->isVisible());
        QTRY_VERIFY(isShown(QStringLiteral("inputDialog")));

        QVERIFY(driver().click(QStringLiteral("inputDialog/forgotLink")));
        settle(300);
        QVERIFY(driver().clickAt(frameItem(QStringLiteral("inputDialog")), 0.1, 0.1));
        settle(300);
        QTRY_VERIFY(!isShown(QStringLiteral("forgotPopup")));

        QVERIFY(driver().click(QStringLiteral("inputDialog/forgotLink")));
        settle(300);
        QVERIFY(driver().click(QStringLiteral("forgotPopup/forgotOk")));
        settle(300);
        QTRY_VERIFY(!isShown(QStringLiteral("forgotPopup")));
        QCOMPARE(loginRequests(), 0);
        // Escape on the page itself never ends the program.
        driver().keyClick(Qt::Key_Escape);
        settle(200);
        QVERIFY(window()->isVisible());
    }

    // With "记住密码" the login stays: after logging out the page offers it again, the
    // password as stars, and logging in with the stars sends the stored password.
    void rememberedLogin()
    {
        QVERIFY(driver().click(QStringLiteral("inputDialog/rememberBox")));
        QVERIFY(manager()->record());
        QVERIFY(loginThroughPage(QStringLiteral("admin"), QStringLiteral("zentro-demo"), QStringLiteral("623045905")));
        settle(300);
        QCOMPARE(manager()->userRealName(), QStringLiteral("王建国"));
        QCOMPARE(driver().property(QStringLiteral("pageHome/loginName"), "text").toString(), QStringLiteral("王建国"));
        QCOMPARE(app()->settings()->userName, QStringLiteral("admin"));

        logout();
        QCOMPARE(text(QStringLiteral("userInput")), QStringLiteral("admin"));
        QCOMPARE(text(QStringLiteral("passwordInput")), QString(11, QLatin1Char('*')));
        QCOMPARE(text(QStringLiteral("accountInput")), QStringLiteral("623045905"));
        QVERIFY(driver().property(QStringLiteral("inputDialog/rememberBox"), "bChecked").toBool());

        cloud().clearRequests();
        QVERIFY(driver().click(QStringLiteral("inputDialog/loginButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->loginAgain(), 10000);
        QCOMPARE(cloudMethods(200), QStringList{QStringLiteral("login")});
        settle(300);

        // Unticked again: the next logout forgets the login.
        logout();
        QVERIFY(driver().click(QStringLiteral("inputDialog/rememberBox")));
        QVERIFY(!manager()->record());
        QVERIFY(driver().click(QStringLiteral("inputDialog/loginButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->loginAgain(), 10000);
        settle(300);
        QCOMPARE(app()->settings()->userName, QString());
        logout();
        QCOMPARE(text(QStringLiteral("userInput")), QString());
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestLoginPage)

#include "tst_loginpage.moc"
