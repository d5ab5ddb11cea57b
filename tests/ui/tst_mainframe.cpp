#include "accessiblewalker.h"
#include "cinstallationlinks.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "mainwindowtest.h"
#include "testenvironment.h"

#include <QDesktopServices>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QtTest>

// The frame of the real window against the cloud stand-in: the home page, opening and
// leaving a module, the save question on every way out (window close, Escape on the home
// page and on the configuration area, the back button) with an upload that succeeds or
// fails, the add-template box, the user menu and the language drop-down.
namespace {

const QString kSerial = QStringLiteral("serialPort");

// Where the system browser would have been sent.
class BrowserStandIn : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void openUrl(const QUrl& url) { urls << url; }
};

} // namespace

class TestMainFrame : public MainWindowTest
{
    Q_OBJECT

    // The first template of the serial-port module under another name: the edit that the
    // save question is about. Each test gives it a name of its own.
    void editSerialTemplate(const QString& strName = QString())
    {
        QCOMPARE(manager()->currentModule(), kSerial);
        QCOMPARE(manager()->paramAt(0).strLabel, QStringLiteral("模板名称:"));
        m_strEdited = strName.isEmpty() ? QStringLiteral("通用9600-%1").arg(++m_nEdits) : strName;
        manager()->setTemplateProperty(QStringLiteral("模板名称:"), m_strEdited);
        QVERIFY(manager()->isTemplateModified());
        settle(100);
        QVERIFY(moduleTitle().endsWith(QLatin1Char('*')));
    }

    QString storedSerialName() const
    {
        return cloud().venue().templateParam(kSerial, 301).value(QStringLiteral("name")).toString();
    }

    bool configurationShown() const { return isShown(QStringLiteral("rectConfigureArea")); }

    // The tooltip lies over the dialogs' buttons for two seconds; a person waits or clicks it.
    void dismissTooltip() { QMetaObject::invokeMethod(driver().object(QStringLiteral("tipMain")), "hide"); }

    QString m_strEdited;
    int m_nEdits = 0;

private slots:
    void initTestCase()
    {
        QVERIFY2(startUp(), qPrintable(errorString()));
        // Remembered, so that the manager takes the venue and the display name.
        QVERIFY(driver().click(QStringLiteral("inputDialog/rememberBox")));
        QVERIFY(loginAsAdmin());
        QCOMPARE(manager()->clubId(), 20871);
    }

    void cleanup()
    {
        QVERIFY2(tidyUp(), qPrintable(errorString()));
    }

    void cleanupTestCase()
    {
        shutDown();
    }

    // On a 1920x1080 screen the window is 1024x720, centred.
    void windowGeometry()
    {
        const QSize screen = window()->screen()->size();
        QCOMPARE(screen, QSize(1920, 1080));
        QCOMPARE(window()->size(), QSize(1024, 720));
        QCOMPARE(window()->position(), QPoint(448, 180));
        QCOMPARE(window()->title(), QStringLiteral("Zentrovia V2.1.87"));
    }

    void homeFrame()
    {
        QTRY_VERIFY(!isShown(QStringLiteral("inputDialog")));
        QCOMPARE(driver().property(QStringLiteral("pageHome/homeTitle"), "text").toString(), QStringLiteral("朗梧管理系统"));
        QCOMPARE(driver().property(QStringLiteral("pageHome/loginName"), "text").toString(), QStringLiteral("王建国"));
        QCOMPARE(driver().property(QStringLiteral("pageHome/clubName"), "text").toString(), QStringLiteral("星光KTV（滨江店）"));
        QCOMPARE(driver().property(QStringLiteral("pageHome/softVersion"), "text").toString(), QStringLiteral("V2.1.87"));
        QTRY_VERIFY(!isShown(QStringLiteral("pageHome/quitButton")));
        // 1024 pixels hold four tile columns.
        QCOMPARE(frameItem(QStringLiteral("pageHome/tiles"))->width(), qreal(4 * D(200)));
        QVERIFY2(imagesNotReady().isEmpty(), qPrintable(imagesNotReady().join('\n')));
        QVERIFY(!driver().screenshot(QStringLiteral("home")).isEmpty());

        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n') + '\n' + walker.dump()));
        const char* const kTiles[] = {"机顶盒配置", "中控盒模板", "智能灯光模板", "触摸屏模板", "音效器模板", "串口模板"};
        for (const char* pszTile : kTiles)
            QVERIFY2(walker.find(QString::fromUtf8(pszTile), QAccessible::Button).isValid(), pszTile);
        QVERIFY(walker.find(QStringLiteral("王建国"), QAccessible::Button).isValid());
        QVERIFY(walker.find(QStringLiteral("中文"), QAccessible::Button).isValid());
        QVERIFY(walker.find(QStringLiteral("星光KTV（滨江店）"), QAccessible::StaticText).isValid());

        // A tile's accessible action opens its module as a click does.
        QVERIFY(AccessibleWalker::press(walker.find(QStringLiteral("串口模板"), QAccessible::Button)));
        QTRY_COMPARE(manager()->currentModule(), kSerial);
        QTRY_VERIFY(configurationShown());
    }

    // A module opens from its tile and, unmodified, closes without a question; leaving it
    // asks the cloud for the venue's data again.
    void openAndLeaveModule()
    {
        QVERIFY(openModule(kSerial));
        QCOMPARE(moduleTitle(), QStringLiteral("串口模板"));
        QCOMPARE(frameItem(QStringLiteral("templateList"))->property("count").toInt(), 4);
        QCOMPARE(driver().property(QStringLiteral("categoryList/row_0"), "caption").toString(), QStringLiteral("通用9600"));
        QCOMPARE(frameItem(QStringLiteral("subtypeTab/tabs"))->property("count").toInt(), 1);
        QVERIFY2(imagesNotReady().isEmpty(), qPrintable(imagesNotReady().join('\n')));
        QVERIFY(!driver().screenshot(QStringLiteral("configuration")).isEmpty());

        // A click on a row selects its template, whose page the cloud then sends.
        cloud().clearRequests();
        QVERIFY(driver().click(QStringLiteral("categoryList/row_1")));
        QCOMPARE(manager()->curRoom(), 1);
        QTRY_VERIFY(!manager()->templateAt(1).groups.empty());
        QVERIFY(cloudMethods().contains(QStringLiteral("get_param")));

        cloud().clearRequests();
        QVERIFY(driver().click(QStringLiteral("navigator/backButton")));
        settle();
        QVERIFY(question().isEmpty());
        QTRY_VERIFY(!configurationShown());
        QTRY_VERIFY(isShown(QStringLiteral("pageHome/tiles")));
        QTRY_VERIFY(cloudMethods(200).contains(QStringLiteral("init")));
        // The selection returns to the first template.
        QCOMPARE(manager()->curRoom(), 0);
    }

    // Closing the window with unsaved edits asks first; "是" closes only once the cloud has
    // taken the edits, a failed upload keeps the window with its edits, "否" drops them and
    // closes, "取消" keeps everything.
    void closeWindow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("uploads");
        QTest::newRow("是") << "sureButton" << false << true << 1;
        QTest::newRow("是, upload fails") << "sureButton" << true << false << 4; // three retries
        QTest::newRow("否") << "closeButton" << false << true << 0;
        QTest::newRow("取消") << "cancelButton" << false << false << 0;
    }

    void closeWindow()
    {
        QFETCH(QString, button);
        QFETCH(bool, failing);
        QFETCH(bool, closed);
        QFETCH(int, uploads);
        QVERIFY(openModule(kSerial));
        editSerialTemplate();
        if (failing)
            cloud().failUploads(-1);
        cloud().clearRequests();

        window()->close();
        settle(300);
        QVERIFY(window()->isVisible());
        QTRY_COMPARE(question(), QStringLiteral("是否保存当前修改?"));
        if (button == QLatin1String("sureButton") && !failing)
            QVERIFY(!driver().screenshot(QStringLiteral("question box")).isEmpty());
        QVERIFY(answer(button));
        if (button == QLatin1String("sureButton")) {
            // The window waits for the upload.
            QVERIFY(window()->isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(!manager()->moduleById(kSerial)->isUploading(), 30000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(!window()->isVisible(), closed, 5000);
        settle(300);
        QCOMPARE(uploadCount(), uploads);
        if (closed) {
            QVERIFY(!manager()->isTemplateModified());
            QCOMPARE(storedSerialName(), uploads ? m_strEdited : QStringLiteral("通用9600"));
            return;
        }
        // Still open with the edits and the mark.
        QVERIFY(manager()->isTemplateModified());
        QCOMPARE(manager()->templateAt(0).strName, m_strEdited);
        QVERIFY(moduleTitle().endsWith(QLatin1Char('*')));
        QVERIFY(configurationShown());
        QCOMPARE(storedSerialName(), QStringLiteral("通用9600"));
        if (failing) {
            QCOMPARE(tooltip(), QStringLiteral("保存模板失败!"));
            QVERIFY(!driver().screenshot(QStringLiteral("save failed")).isEmpty());
            // Once the cloud takes uploads again, the next close saves and closes.
            cloud().failUploads(0);
            window()->close();
            settle(300);
            QVERIFY(answer(QStringLiteral("sureButton")));
            QTRY_VERIFY_WITH_TIMEOUT(!window()->isVisible(), 10000);
            QCOMPARE(storedSerialName(), m_strEdited);
        }
    }

    // "是" with edits that change nothing in the cloud closes at once, without an upload.
    void closeWithNothingToUpload()
    {
        QVERIFY(openModule(kSerial));
        const QString strName = manager()->paramAt(0).strValue;
        editSerialTemplate();
        editSerialTemplate(strName);
        cloud().clearRequests();
        window()->close();
        settle(300);
        QVERIFY(answer(QStringLiteral("sureButton")));
        QTRY_VERIFY(!window()->isVisible());
        QCOMPARE(uploadCount(), 0);
    }

    // Escape on the home page quits through the same question: after "是" only once the
    // upload has succeeded.
    void escapeOnHomePage_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::newRow("upload succeeds") << false;
        QTest::newRow("upload fails") << true;
    }

    void escapeOnHomePage()
    {
        QFETCH(bool, failing);
        // Back home from the module; the edited copy stays the manager's.
        QVERIFY(openModule(kSerial));
        QVERIFY(driver().click(QStringLiteral("navigator/backButton")));
        QVERIFY(waitForHomePage());
        m_strEdited = QStringLiteral("通用9600-%1").arg(++m_nEdits);
        manager()->setTemplateProperty(QStringLiteral("模板名称:"), m_strEdited);
        QVERIFY(manager()->isTemplateModified());
        if (failing)
            cloud().failUploads(-1);
        cloud().clearRequests();

        driver().keyClick(Qt::Key_Escape);
        settle(300);
        QVERIFY(window()->isVisible());
        QTRY_COMPARE(question(), QStringLiteral("是否保存当前修改?"));
        QVERIFY(answer(QStringLiteral("sureButton")));
        QVERIFY(window()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->moduleById(kSerial)->isUploading(), 30000);
        settle(300);
        QCOMPARE(window()->isVisible(), failing);
        QCOMPARE(manager()->isTemplateModified(), failing);
        if (failing)
            QCOMPARE(tooltip(), QStringLiteral("保存模板失败!"));
        else
            QCOMPARE(storedSerialName(), m_strEdited);
    }

    // Leaving the configuration area by Escape or by the back button after "是" waits for the
    // upload: an upload that the retry gets through leaves, one that fails for good keeps the
    // area with its edits.
    void leaveModuleAfterSave_data()
    {
        QTest::addColumn<bool>("backButton");
        QTest::addColumn<int>("refused");
        QTest::addColumn<bool>("left");
        QTest::newRow("Escape, retried") << false << 1 << true;
        QTest::newRow("Escape, fails") << false << -1 << false;
        QTest::newRow("back button, retried") << true << 1 << true;
        QTest::newRow("back button, fails") << true << -1 << false;
    }

    void leaveModuleAfterSave()
    {
        QFETCH(bool, backButton);
        QFETCH(int, refused);
        QFETCH(bool, left);
        QVERIFY(openModule(kSerial));
        editSerialTemplate();
        cloud().failUploads(refused);
        cloud().clearRequests();

        if (backButton) {
            QVERIFY(driver().click(QStringLiteral("navigator/backButton")));
        } else {
            driver().keyClick(Qt::Key_Escape);
        }
        settle(300);
        QTRY_COMPARE(question(), backButton ? QStringLiteral("是否保存当前修改?")
                                        : QStringLiteral("当前配置参数已修改，是否保存?"));
        QVERIFY(answer(QStringLiteral("sureButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->moduleById(kSerial)->isUploading(), 30000);
        if (left)
            QVERIFY(waitForHomePage());
        settle();
        QCOMPARE(!configurationShown(), left);
        QCOMPARE(manager()->isTemplateModified(), !left);
        QVERIFY(window()->isVisible());
        if (left) {
            QCOMPARE(storedSerialName(), m_strEdited);
        } else {
            QCOMPARE(tooltip(), QStringLiteral("保存模板失败!"));
            QVERIFY(moduleTitle().endsWith(QLatin1Char('*')));
            QCOMPARE(storedSerialName(), QStringLiteral("通用9600"));
        }
    }

    // "否" on the way back drops the edits; "取消" stays.
    void leaveModuleWithoutSave()
    {
        QVERIFY(openModule(kSerial));
        editSerialTemplate();
        driver().keyClick(Qt::Key_Escape);
        settle(300);
        QVERIFY(answer(QStringLiteral("cancelButton")));
        settle();
        QVERIFY(configurationShown());
        QVERIFY(manager()->isTemplateModified());
        QVERIFY(driver().click(QStringLiteral("navigator/backButton")));
        settle(300);
        QVERIFY(answer(QStringLiteral("closeButton")));
        QVERIFY(waitForHomePage());
        QVERIFY(!manager()->isTemplateModified());
        QCOMPARE(uploadCount(), 0);
    }

    // In portrait the template list is a strip; Escape first collapses an expanded list and
    // only then leaves the module.
    void portraitTemplateList()
    {
        const QRect before = window()->geometry();
        window()->resize(720, 1024);
        QTRY_COMPARE(frame()->property("uiOrentation").toInt(), 1);
        QVERIFY(openModule(kSerial));
        QQuickItem* pList = frameItem(QStringLiteral("categoryList"));
        QTRY_COMPARE(pList->width(), qreal(D(72)));
        QCOMPARE(frameItem(QStringLiteral("subtypeTab"))->x(), qreal(D(72)));

        QVERIFY(driver().click(QStringLiteral("categoryList/row_1")));
        settle(400);
        QTRY_COMPARE(pList->width(), qreal(D(330)));
        QCOMPARE(manager()->curRoom(), 1);
        QVERIFY(!driver().screenshot(QStringLiteral("portrait")).isEmpty());

        driver().keyClick(Qt::Key_Escape);
        settle(400);
        QVERIFY(configurationShown());
        QTRY_COMPARE(pList->width(), qreal(D(72)));
        driver().keyClick(Qt::Key_Escape);
        QVERIFY(waitForHomePage());

        window()->setGeometry(before);
        QTRY_COMPARE(frame()->property("uiOrentation").toInt(), 0);
        QTRY_COMPARE(pList->width(), qreal(D(330)));
    }

    // The add-template box: an empty name and a name that exists are refused and the box
    // stays; a new name is added and selected.
    void addTemplateBox()
    {
        QVERIFY(openModule(kSerial));
        QVERIFY(driver().click(QStringLiteral("categoryList/addButton")));
        settle(300);
        QTRY_COMPARE(shownDialog(), QStringLiteral("rectAddTemp"));
        QVERIFY(frameItem(QStringLiteral("rectAddTemp/addTempName/input"))->hasActiveFocus());
        QVERIFY(!driver().screenshot(QStringLiteral("add template")).isEmpty());
        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
        QVERIFY(walker.find(QStringLiteral("模板名称:"), QAccessible::Dialog).isValid());

        QVERIFY(driver().click(QStringLiteral("rectAddTemp/addTempSure")));
        QCOMPARE(tooltip(), QStringLiteral("请输入模板名称!"));
        dismissTooltip();
        driver().typeText(QStringLiteral("通用9600"));
        driver().keyClick(Qt::Key_Return);
        QCOMPARE(tooltip(), QStringLiteral("模板名称已经存在!"));
        QTRY_COMPARE(shownDialog(), QStringLiteral("rectAddTemp"));
        QCOMPARE(manager()->templateCount(), 4);
        dismissTooltip();

        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        driver().typeText(QStringLiteral("新串口"));
        QVERIFY(driver().click(QStringLiteral("rectAddTemp/addTempSure")));
        settle(300);
        QCOMPARE(manager()->templateCount(), 5);
        QCOMPARE(manager()->templateAt(4).strName, QStringLiteral("新串口"));
        QCOMPARE(manager()->curRoom(), 4);
        QTRY_VERIFY(shownDialog().isEmpty());
        QVERIFY(manager()->isTemplateModified());
        QCOMPARE(driver().property(QStringLiteral("rectAddTemp/addTempName"), "textInput").toString(), QStringLiteral("新串口"));

        // "关闭" empties the input; Escape closes the box and nothing else.
        QVERIFY(driver().click(QStringLiteral("categoryList/addButton")));
        settle(300);
        QVERIFY(driver().click(QStringLiteral("rectAddTemp/addTempClose")));
        settle(300);
        QTRY_VERIFY(shownDialog().isEmpty());
        QCOMPARE(driver().property(QStringLiteral("rectAddTemp/addTempName"), "textInput").toString(), QString());
        QVERIFY(driver().click(QStringLiteral("categoryList/addButton")));
        settle(300);
        driver().keyClick(Qt::Key_Escape);
        settle(300);
        QTRY_VERIFY(shownDialog().isEmpty());
        QVERIFY(configurationShown());
        QVERIFY(window()->isVisible());
    }

    // The user menu: "修改密码" opens the installation's password page in the browser; a
    // click beside the menu or Escape closes it.
    void userMenu()
    {
        BrowserStandIn browser;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "openUrl");
        QVERIFY(driver().click(QStringLiteral("pageHome/loginName")));
        settle(300);
        QTRY_VERIFY(isShown(QStringLiteral("recUserOperate")));
        QTRY_VERIFY(isShown(QStringLiteral("rectDlgMask")));
        QVERIFY(!driver().screenshot(QStringLiteral("user menu")).isEmpty());
        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
        QVERIFY(walker.find(QStringLiteral("修改密码"), QAccessible::Button).isValid());
        QVERIFY(walker.find(QStringLiteral("退出登录"), QAccessible::Button).isValid());

        QVERIFY(driver().click(QStringLiteral("recUserOperate/changePassword")));
        settle(300);
        QCOMPARE(browser.urls, QList<QUrl>{CInstallationLinks::deliveredPasswordChangeUrl()});
        QCOMPARE(browser.urls.first().toString(), QStringLiteral("https://console.zentrovia.example/account/password.html"));
        QTRY_VERIFY(!isShown(QStringLiteral("recUserOperate")));
        QTRY_VERIFY(!isShown(QStringLiteral("rectDlgMask")));

        QVERIFY(driver().click(QStringLiteral("pageHome/loginName")));
        settle(300);
        QVERIFY(driver().clickAt(frameItem(QStringLiteral("rectDlgMask")), 0.2, 0.8));
        settle(300);
        QTRY_VERIFY(!isShown(QStringLiteral("recUserOperate")));
        QTRY_VERIFY(!isShown(QStringLiteral("rectDlgMask")));

        QVERIFY(driver().click(QStringLiteral("pageHome/loginName")));
        settle(300);
        driver().keyClick(Qt::Key_Escape);
        settle(300);
        QTRY_VERIFY(!isShown(QStringLiteral("recUserOperate")));
        QVERIFY(window()->isVisible());
        QCOMPARE(browser.urls.size(), 1);
        QVERIFY(!manager()->loginAgain());
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    // The language drop-down switches every re-translated text at once and closes itself.
    void languageDropDown()
    {
        QVERIFY(driver().click(QStringLiteral("pageHome/languageSelector")));
        settle(300);
        QTRY_COMPARE(shownDialog(), QStringLiteral("comboLanguge"));
        QCOMPARE(frameItem(QStringLiteral("rectDlgMask"))->property("color").value<QColor>(), QColor(Qt::white));
        QVERIFY(!driver().screenshot(QStringLiteral("language drop-down")).isEmpty());
        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
        QVERIFY(walker.find(QStringLiteral("English"), QAccessible::ListItem).isValid());

        QVERIFY(driver().click(QStringLiteral("comboLanguge/language_EN")));
        QCOMPARE(manager()->language(), QStringLiteral("EN"));
        QCOMPARE(window()->title(), QStringLiteral("Zentrovia V2.1.87"));
        QCOMPARE(driver().property(QStringLiteral("pageHome/homeTitle"), "text").toString(), QStringLiteral("Zentrovia"));
        QCOMPARE(driver().property(QStringLiteral("pageHome/languageSelector"), "caption").toString(), QStringLiteral("English"));
        QCOMPARE(driver().property(QStringLiteral("pageHome/tile_setTopBox"), "caption").toString(), QStringLiteral("SetTopBox"));
        QCOMPARE(driver().property(QStringLiteral("inputDialog/userInput"), "tipText").toString(),
                 QStringLiteral("Please input user name"));
        QCOMPARE(driver().property(QStringLiteral("questionBox/questionButtons"), "btnSure").toString(), QStringLiteral("Yes"));
        QTRY_VERIFY(shownDialog().isEmpty());
        settle(300);
        QTRY_VERIFY(!isShown(QStringLiteral("rectDlgMask")));
        QCOMPARE(frameItem(QStringLiteral("rectDlgMask"))->property("color").value<QColor>(), QColor(Qt::black));
        QVERIFY(!driver().screenshot(QStringLiteral("home english")).isEmpty());
        walker.refresh();
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
        QVERIFY(walker.find(QStringLiteral("SetTopBox"), QAccessible::Button).isValid());

        // Escape closes the drop-down only; the choice stays.
        QVERIFY(driver().click(QStringLiteral("pageHome/languageSelector")));
        settle(300);
        driver().keyClick(Qt::Key_Escape);
        settle(300);
        QTRY_VERIFY(shownDialog().isEmpty());
        QVERIFY(window()->isVisible());
        QCOMPARE(manager()->language(), QStringLiteral("EN"));

        QVERIFY(driver().click(QStringLiteral("pageHome/languageSelector")));
        settle(300);
        QVERIFY(driver().click(QStringLiteral("comboLanguge/language_ZH")));
        QTRY_VERIFY(shownDialog().isEmpty());
        QCOMPARE(manager()->language(), QStringLiteral("ZH"));
        QCOMPARE(driver().property(QStringLiteral("pageHome/homeTitle"), "text").toString(), QStringLiteral("朗梧管理系统"));
        QCOMPARE(driver().property(QStringLiteral("pageHome/tile_setTopBox"), "caption").toString(), QStringLiteral("机顶盒配置"));
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestMainFrame)

#include "tst_mainframe.moc"
