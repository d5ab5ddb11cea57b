/*
 * Starts the application once and runs the slots in declaration order against that one window,
 * with tidyUp after each slot and shutDown at the end. The geometry slot looks at the login page;
 * the next slot goes from there through the home page to a module, and at each stop checks that no
 * image is left unready and that a screenshot can be taken.
 */
#include "accessiblewalker.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "mainwindowtest.h"
#include "testenvironment.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QtTest>

// The window on a 3840x2160 screen: twice the size of the 1920x1080 one, every design size
// scaled with it, every image sharp.
class TestWindow4k : public MainWindowTest
{
    Q_OBJECT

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

    void geometry()
    {
        QCOMPARE(window()->screen()->size(), QSize(3840, 2160));
        QCOMPARE(window()->size(), QSize(2048, 1440));
        // The window is centred on the screen: (3840 - 2048) / 2 = 896 and (2160 - 1440) / 2 =
        // 360.
        QCOMPARE(window()->position(), QPoint(896, 360));
        QCOMPARE(D(100), 200);
        QCOMPARE(frameItem(QStringLiteral("inputDialog/loginButton"))->height(), qreal(D(50)));
    }

    void pagesAtTwiceTheSize()
    {
        QVERIFY2(imagesNotReady().isEmpty(), qPrintable(imagesNotReady().join('\n')));
        QVERIFY(!driver().screenshot(QStringLiteral("login")).isEmpty());
        QVERIFY(driver().click(QStringLiteral("inputDialog/rememberBox")));
        QVERIFY(loginAsAdmin());
        // D doubles 200 to 400 here, so the expected width is 4 * 400 = 1600.
        QCOMPARE(frameItem(QStringLiteral("pageHome/tiles"))->width(), qreal(4 * D(200)));
        QVERIFY2(imagesNotReady().isEmpty(), qPrintable(imagesNotReady().join('\n')));
        QVERIFY(!driver().screenshot(QStringLiteral("home")).isEmpty());
        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));

        QVERIFY(openModule(QStringLiteral("setTopBox")));
        QVERIFY2(imagesNotReady().isEmpty(), qPrintable(imagesNotReady().join('\n')));
        QVERIFY(!driver().screenshot(QStringLiteral("set-top boxes")).isEmpty());
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestWindow4k)

#include "tst_window4k.moc"
