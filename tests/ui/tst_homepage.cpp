#include "accessiblewalker.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "mainwindowtest.h"
#include "testenvironment.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// The home page, the navigation bar and the group tabs of the real window against the cloud
// stand-in: tiles that open a module without a login on the desktop, the tile columns for
// the page's width, the language switch, the modified mark in the title and the group tabs
// that choose the parameter group.
namespace {

const QString kBox = QStringLiteral("setTopBox");
const QString kSerial = QStringLiteral("serialPort");

} // namespace

class TestHomePage : public MainWindowTest
{
    Q_OBJECT

    QQuickItem* tabs() const { return frameItem(QStringLiteral("subtypeTab/tabs")); }
    // The tab of group n: the tabs' delegates in their list's content.
    QQuickItem* tab(int n) const
    {
        QQuickItem* pTab = nullptr;
        QMetaObject::invokeMethod(tabs(), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, pTab), Q_ARG(int, n));
        return pTab;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(startUp(), qPrintable(errorString()));
        QVERIFY(isShown(QStringLiteral("inputDialog")));
    }

    void cleanup()
    {
        if (manager()->language() != QLatin1String("ZH"))
            manager()->switchLanguage(QStringLiteral("ZH"));
        QVERIFY2(tidyUp(), qPrintable(errorString()));
    }

    void cleanupTestCase()
    {
        shutDown();
    }

    // Nobody has logged in: the page says so in the current language, and on a desktop a
    // tile still opens its module.
    void tileWithoutLogin()
    {
        // The page as it is once the login page is gone without a login.
        manager()->setLoginAgain(false);
        settle(300);
        QVERIFY(manager()->userRealName().isEmpty());
        QTRY_VERIFY(isShown(QStringLiteral("pageHome/tiles")));
        QCOMPARE(driver().property(QStringLiteral("pageHome/loginName"), "text").toString(), QStringLiteral("未登录"));
        QVERIFY(!isShown(QStringLiteral("pageHome/clubName")));

        // A language switch changes the captions, the title and "未登录" on the spot.
        manager()->switchLanguage(QStringLiteral("EN"));
        QCOMPARE(driver().property(QStringLiteral("pageHome/loginName"), "text").toString(), QStringLiteral("Login"));
        QCOMPARE(driver().property(QStringLiteral("pageHome/homeTitle"), "text").toString(), QStringLiteral("Zentrovia"));
        const std::pair<const char*, const char*> tiles[] = {
            {"setTopBox", "SetTopBox"}, {"controller", "Controller"}, {"spotlight", "Spotlight"},
            {"touchScreen", "TouchScreen"}, {"effector", "Effector"}, {"serialPort", "SerialPort"}};
        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
        for (const auto& tile : tiles) {
            QCOMPARE(driver().property(QStringLiteral("pageHome/tile_%1").arg(QLatin1String(tile.first)), "caption").toString(),
                     QLatin1String(tile.second));
            QVERIFY2(walker.find(QLatin1String(tile.second), QAccessible::Button).isValid(), tile.second);
        }
        QVERIFY(walker.find(QStringLiteral("Login"), QAccessible::Button).isValid());
        QVERIFY(!driver().screenshot(QStringLiteral("home not logged in english")).isEmpty());
        manager()->switchLanguage(QStringLiteral("ZH"));
        QCOMPARE(driver().property(QStringLiteral("pageHome/loginName"), "text").toString(), QStringLiteral("未登录"));

        QVERIFY(driver().click(QStringLiteral("pageHome/tile_serialPort")));
        QTRY_COMPARE(manager()->currentModule(), kSerial);
        QTRY_VERIFY(isShown(QStringLiteral("rectConfigureArea")));
        QVERIFY(!isShown(QStringLiteral("inputDialog")));
        QCOMPARE(moduleTitle(), QStringLiteral("串口模板"));
        QVERIFY(driver().click(QStringLiteral("navigator/backButton")));
        QVERIFY(waitForHomePage());

        // The rest of the tests work logged in.
        manager()->setLoginAgain(true);
        settle(300);
        QVERIFY(driver().click(QStringLiteral("inputDialog/rememberBox")));
        QVERIFY(loginAsAdmin());
        QCOMPARE(driver().property(QStringLiteral("pageHome/loginName"), "text").toString(), QStringLiteral("王建国"));
    }

    // The tiles take as many columns of 200 as fit in the page less 130, at least two.
    void tileColumns_data()
    {
        QTest::addColumn<int>("designWidth");
        QTest::addColumn<int>("columns");
        QTest::newRow("830 wide") << 830 << 3;
        QTest::newRow("400 wide") << 400 << 2;
        QTest::newRow("1100 wide") << 1100 << 4;
        QTest::newRow("1350 wide") << 1350 << 6;
    }

    void tileColumns()
    {
        QFETCH(int, designWidth);
        QFETCH(int, columns);
        const QRect before = window()->geometry();
        window()->resize(D(designWidth), before.height());
        QTRY_COMPARE(window()->width(), D(designWidth));
        QTRY_COMPARE(frameItem(QStringLiteral("pageHome"))->width(), qreal(D(designWidth)));
        QQuickItem* pTiles = frameItem(QStringLiteral("pageHome/tiles"));
        QTRY_COMPARE(pTiles->width(), qreal(columns * D(200)));
        // Centred on the page.
        QCOMPARE(qRound(pTiles->x() + pTiles->width() / 2), qRound(window()->width() / 2.0));
        QVERIFY(!driver().screenshot(QStringLiteral("home %1 wide").arg(designWidth)).isEmpty());
        window()->setGeometry(before);
        QTRY_COMPARE(window()->width(), before.width());
    }

    // Every tile opens its module with its caption in the bar and its image on the rows.
    void everyTileOpens_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("image");
        QTest::newRow("set-top boxes") << kBox << "机顶盒配置" << "/images/StbIcon.png";
        QTest::newRow("controllers") << "controller" << "中控盒模板" << "/images/ControllerIcon.png";
        QTest::newRow("lighting") << "spotlight" << "智能灯光模板" << "/images/lightIcon.png";
        QTest::newRow("touch screens") << "touchScreen" << "触摸屏模板" << "/images/TouchIcon.png";
        QTest::newRow("effectors") << "effector" << "音效器模板" << "/images/EffecterIcon.png";
        QTest::newRow("serial ports") << kSerial << "串口模板" << "/images/SerialIcon.png";
    }

    void everyTileOpens()
    {
        QFETCH(QString, module);
        QFETCH(QString, caption);
        QFETCH(QString, image);
        QVERIFY(openModule(module));
        QCOMPARE(moduleTitle(), caption);
        QCOMPARE(frame()->property("imgSource").toUrl().path(), image);
        QCOMPARE(driver().property(QStringLiteral("navigator/clubName"), "text").toString(), QStringLiteral("星光KTV（滨江店）"));
        QCOMPARE(tabs()->property("count").toInt(), manager()->groupCount());
        QCOMPARE(tabs()->property("currentIndex").toInt(), 0);
    }

    // The "*" behind the module's name shows while anything is modified and goes with a
    // save or a discard.
    void modifiedMark_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("saved") << true;
        QTest::newRow("discarded") << false;
    }

    void modifiedMark()
    {
        QFETCH(bool, save);
        QVERIFY(openModule(kSerial));
        QCOMPARE(moduleTitle(), QStringLiteral("串口模板"));
        manager()->setTemplateProperty(QStringLiteral("模板名称:"), QStringLiteral("通用9600-改"));
        QTRY_COMPARE(moduleTitle(), QStringLiteral("串口模板*"));
        AccessibleWalker walker(window());
        QVERIFY(walker.find(QStringLiteral("返回 串口模板*"), QAccessible::Button).isValid());
        if (save) {
            QVERIFY(manager()->saveTemplates());
            QTRY_VERIFY_WITH_TIMEOUT(!manager()->isTemplateModified(), 10000);
        } else {
            manager()->close();
        }
        QTRY_COMPARE(moduleTitle(), QStringLiteral("串口模板"));
        // Unmodified, the back button leaves without a question.
        QVERIFY(driver().click(QStringLiteral("navigator/backButton")));
        settle(300);
        QVERIFY(question().isEmpty());
        QVERIFY(waitForHomePage());
    }

    // The back button's question: "是" leaves once the cloud has the edits, "否" drops them
    // and leaves, "取消" stays with them.
    void backQuestion_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("left");
        QTest::addColumn<int>("uploads");
        QTest::newRow("是") << "sureButton" << true << 1;
        QTest::newRow("否") << "closeButton" << true << 0;
        QTest::newRow("取消") << "cancelButton" << false << 0;
    }

    void backQuestion()
    {
        QFETCH(QString, button);
        QFETCH(bool, left);
        QFETCH(int, uploads);
        QVERIFY(openModule(kSerial));
        manager()->setTemplateProperty(QStringLiteral("模板名称:"), QStringLiteral("通用9600-新"));
        cloud().clearRequests();
        // The keyboard reaches the back button too: a press on the bar gives it the focus.
        QVERIFY(driver().click(QStringLiteral("subtypeTab/tabs")));
        QVERIFY(!frameItem(QStringLiteral("navigator/backButton"))->hasActiveFocus());
        QVERIFY(driver().click(QStringLiteral("navigator/clubName")));
        QVERIFY(frameItem(QStringLiteral("navigator/backButton"))->hasActiveFocus());
        driver().keyClick(Qt::Key_Return);
        settle(300);
        QCOMPARE(question(), QStringLiteral("是否保存当前修改?"));
        QVERIFY(answer(button));
        if (left)
            QVERIFY(waitForHomePage());
        settle(300);
        QCOMPARE(isShown(QStringLiteral("rectConfigureArea")), !left);
        QCOMPARE(manager()->isTemplateModified(), !left);
        QTRY_COMPARE(uploadCount(), uploads);
    }

    // The group tabs of a box's page: a click or the arrow keys choose the group whose rows
    // the grid shows; leaving the module returns to the first tab.
    void groupTabs()
    {
        QVERIFY(openModule(kBox));
        const int nGroups = manager()->groupCount();
        QVERIFY(nGroups >= 3);
        QCOMPARE(tabs()->property("count").toInt(), nGroups);
        const qreal dSpacing = tabs()->property("spacing").toReal();
        const qreal dExpected = qBound(0.0, tabs()->width() / nGroups - D(100), qreal(D(100)));
        QCOMPARE(dSpacing, dExpected);

        QQuickItem* pTab = tab(2);
        QVERIFY(pTab);
        QVERIFY(driver().click(pTab));
        QTRY_COMPARE(manager()->cache().curSubtype, 2);
        QCOMPARE(tabs()->property("currentIndex").toInt(), 2);
        QTRY_COMPARE(frameItem(QStringLiteral("propertyPage/propertyGrid"))->property("count").toInt(), manager()->paramCount());
        QVERIFY(tabs()->hasActiveFocus());
        QVERIFY(!driver().screenshot(QStringLiteral("group tabs")).isEmpty());

        // The arrow keys move on and wrap around.
        driver().keyClick(Qt::Key_Right);
        QTRY_COMPARE(manager()->cache().curSubtype, (2 + 1) % nGroups);
        for (int i = 0; i < nGroups; ++i)
            driver().keyClick(Qt::Key_Left);
        QTRY_COMPARE(manager()->cache().curSubtype, (2 + 1) % nGroups);

        // Tabs are page tabs named by their group; the current one is selected, and the
        // accessible press chooses a group as a click does.
        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
        const QVector<AccessibleElement> pageTabs = walker.findAll(QAccessible::PageTab);
        QCOMPARE(pageTabs.size(), nGroups);
        for (int i = 0; i < nGroups; ++i)
            QCOMPARE(pageTabs.at(i).strName, manager()->groupAt(i).strTitle);
        QVERIFY(pageTabs.at((2 + 1) % nGroups).state.selected);
        QVERIFY(AccessibleWalker::press(pageTabs.at(0)));
        QTRY_COMPARE(manager()->cache().curSubtype, 0);
        QCOMPARE(tabs()->property("currentIndex").toInt(), 0);

        QVERIFY(driver().click(tab(1)));
        QTRY_COMPARE(manager()->cache().curSubtype, 1);
        QVERIFY(driver().click(QStringLiteral("navigator/backButton")));
        QVERIFY(waitForHomePage());
        QTRY_COMPARE(tabs()->property("currentIndex").toInt(), 0);
        QTRY_COMPARE(manager()->cache().curSubtype, 0);
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestHomePage)

#include "tst_homepage.moc"
