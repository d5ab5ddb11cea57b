#include "accessiblewalker.h"
#include "qmlwarningguard.h"
#include "quickdriver.h"
#include "testenvironment.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

// A window with two items of the same name in different places.
const char kScene[] = R"(
import QtQuick 2.15
import QtQuick.Window 2.15
Window {
    width: 640; height: 400; visible: true; color: "white"
    property int okClicks: 0
    property int otherClicks: 0
    Rectangle {
        objectName: "dialog"; x: 20; y: 20; width: 200; height: 120; color: "#eef2f6"
        Rectangle { objectName: "ok"; x: 20; y: 20; width: 80; height: 40; color: "#1e8be0"
            MouseArea { anchors.fill: parent; onClicked: okClicks++ } }
        TextInput { objectName: "input"; x: 20; y: 80; width: 160; height: 30; focus: true }
    }
    Rectangle {
        objectName: "other"; x: 300; y: 20; width: 200; height: 120
        Rectangle { objectName: "ok"; x: 20; y: 20; width: 80; height: 40; color: "#e8453c"
            MouseArea { anchors.fill: parent; onClicked: otherClicks++ } }
    }
    Rectangle { objectName: "outside"; x: 700; y: 20; width: 40; height: 40 }
    Rectangle {
        objectName: "knob"; x: 20; y: 200; width: 40; height: 40; color: "#a9b4c0"
        MouseArea { anchors.fill: parent; drag.target: parent; drag.threshold: 0; drag.smoothed: false }
    }
    ListView {
        objectName: "list"; x: 300; y: 200; width: 200; height: 150; clip: true
        model: 50
        delegate: Text { height: 30; text: "row " + index }
    }
}
)";

// A button under a cover that takes presses: see-through or not, still or fading out.
const char kCoveredScene[] = R"(
import QtQuick 2.15
import QtQuick.Window 2.15
Window {
    width: 400; height: 300; visible: true; color: "white"
    property int buttonClicks: 0
    property int coverClicks: 0
    property bool fading: false
    Rectangle {
        objectName: "button"; x: 20; y: 20; width: 80; height: 40; color: "#1e8be0"
        MouseArea { anchors.fill: parent; onClicked: buttonClicks++ }
    }
    Rectangle {
        objectName: "cover"; anchors.fill: parent; color: "black"; opacity: 0
        visible: opacity > 0
        MouseArea { anchors.fill: parent; onClicked: coverClicks++ }
        NumberAnimation on opacity { running: fading; to: 0; duration: 1500 }
    }
}
)";

// A window whose content changes at every frame, so that the render thread swaps all the
// time.
const char kSpinningScene[] = R"(
import QtQuick 2.15
import QtQuick.Window 2.15
Window {
    width: 200; height: 200; visible: true; color: "white"
    Rectangle {
        x: 50; y: 50; width: 100; height: 100; color: "#1e8be0"
        RotationAnimation on rotation { from: 0; to: 360; duration: 500; loops: Animation.Infinite }
    }
}
)";

// The scene's window; null, with the reason in *pError, when it cannot be made.
std::unique_ptr<QQuickWindow> makeWindow(QQmlEngine* pEngine, const char* pszScene, QString* pError)
{
    QQmlComponent component(pEngine);
    component.setData(pszScene, QUrl(QStringLiteral("qrc:/qml/TestBedScene.qml")));
    std::unique_ptr<QQuickWindow> pWindow(qobject_cast<QQuickWindow*>(component.create()));
    if (!pWindow)
        *pError = component.errorString();
    return pWindow;
}

} // namespace

// The GUI test bed itself, where the page tests use it: under Xvfb inside the private
// namespaces, on a 3840x2160 screen.
class TestGuiTestBed : public QObject
{
    Q_OBJECT

    QmlWarningGuard m_warnings;

private slots:
    void initTestCase()
    {
        m_warnings.install();
    }

    void cleanup()
    {
        QVERIFY2(m_warnings.isClean(), qPrintable(m_warnings.report()));
    }

    void displayInsideTheNamespaces()
    {
        QVERIFY(TestEnvironment::inPrivateNetwork());
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(QGuiApplication::primaryScreen());
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(3840, 2160));
    }

    void driverFindsClicksTypesAndShoots()
    {
        QQmlEngine engine;
        QString strError;
        const std::unique_ptr<QQuickWindow> pWindow = makeWindow(&engine, kScene, &strError);
        QVERIFY2(pWindow, qPrintable(strError));
        QuickDriver driver(pWindow.get());
        QVERIFY(driver.waitExposed());

        // A path names the item inside the one that holds it.
        QQuickItem* pOk = driver.item(QStringLiteral("dialog/ok"));
        QQuickItem* pOtherOk = driver.item(QStringLiteral("other/ok"));
        QVERIFY(pOk && pOtherOk && pOk != pOtherOk);
        QVERIFY(!driver.item(QStringLiteral("dialog/missing")));
        QVERIFY(driver.click(QStringLiteral("other/ok")));
        QVERIFY(driver.click(pOk));
        QVERIFY(driver.click(pOk));
        QCOMPARE(pWindow->property("okClicks").toInt(), 2);
        QCOMPARE(pWindow->property("otherClicks").toInt(), 1);
        // Nothing is clicked outside the window.
        QVERIFY(!driver.click(QStringLiteral("outside")));

        QQuickItem* pInput = driver.item(QStringLiteral("dialog/input"));
        QVERIFY(driver.click(pInput));
        driver.typeText(QStringLiteral("机顶盒 A-1"));
        QCOMPARE(pInput->property("text").toString(), QStringLiteral("机顶盒 A-1"));
        driver.keyClick(Qt::Key_A, Qt::ControlModifier);
        driver.typeText(QStringLiteral("x"));
        QCOMPARE(pInput->property("text").toString(), QStringLiteral("x"));

        const QString strWhole = driver.screenshot(QStringLiteral("scene"));
        QVERIFY(strWhole.startsWith(QuickDriver::screenshotDir() + QLatin1Char('/')));
        QVERIFY(strWhole.endsWith(QStringLiteral("/tst_guitestbed/scene.png")));
        QCOMPARE(QImage(strWhole).size(), QSize(640, 400));
        const QString strPart = driver.screenshot(QStringLiteral("dialog part"), driver.item(QStringLiteral("dialog")), 4);
        const QImage part(strPart);
        QCOMPARE(part.size(), QSize(208, 128));
        // The crop holds the dialog's own colours.
        QCOMPARE(part.pixelColor(10, 10), QColor("#eef2f6"));
        QCOMPARE(part.pixelColor(30, 30), QColor("#1e8be0"));

        // A drag moves what follows the mouse; the wheel scrolls a list.
        QQuickItem* pKnob = driver.item(QStringLiteral("knob"));
        QVERIFY(driver.drag(pKnob, QPointF(120, 40)));
        QCOMPARE(pKnob->position(), QPointF(140, 240));
        QQuickItem* pList = driver.item(QStringLiteral("list"));
        QVERIFY(driver.wheel(pList, -120));
        QTRY_VERIFY(pList->property("contentY").toReal() > 0);

        // The mouse areas above have no accessible element: the walker says so.
        AccessibleWalker walker(pWindow.get());
        QCOMPARE(walker.problems().size(), 3);
    }

    // A click waits for a cover that is fading out, as a person waits for it to go; one that
    // stays gets the click, at once when it hides the button.
    void clickUnderCover_data()
    {
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<bool>("fading");
        QTest::addColumn<int>("buttonClicks");
        QTest::addColumn<int>("coverClicks");
        QTest::newRow("mask fading out") << 0.3 << true << 1 << 0;
        QTest::newRow("see-through mask that stays") << 0.3 << false << 0 << 1;
        QTest::newRow("opaque cover") << 1.0 << false << 0 << 1;
    }

    void clickUnderCover()
    {
        QFETCH(qreal, opacity);
        QFETCH(bool, fading);
        QFETCH(int, buttonClicks);
        QFETCH(int, coverClicks);
        QQmlEngine engine;
        QString strError;
        const std::unique_ptr<QQuickWindow> pWindow = makeWindow(&engine, kCoveredScene, &strError);
        QVERIFY2(pWindow, qPrintable(strError));
        QuickDriver driver(pWindow.get());
        QVERIFY(driver.waitExposed());
        QVERIFY(driver.setProperty(QStringLiteral("cover"), "opacity", opacity));
        pWindow->setProperty("fading", fading);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(driver.click(QStringLiteral("button")));
        QTRY_COMPARE(pWindow->property("buttonClicks").toInt() + pWindow->property("coverClicks").toInt(), 1);
        QCOMPARE(pWindow->property("buttonClicks").toInt(), buttonClicks);
        QCOMPARE(pWindow->property("coverClicks").toInt(), coverClicks);
        if (opacity >= 1)
            QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }

    // The render thread swaps frame after frame while the test waits for a frame again and
    // again, each wait over before a frame comes: no wait may leave anything behind that the
    // render thread still calls.
    void waitsForFramesWhileTheRenderThreadSwaps()
    {
        QQmlEngine engine;
        QString strError;
        const std::unique_ptr<QQuickWindow> pWindow = makeWindow(&engine, kSpinningScene, &strError);
        QVERIFY2(pWindow, qPrintable(strError));
        QuickDriver driver(pWindow.get());
        QVERIFY(driver.waitExposed());
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 4000)
            driver.waitFrame(0);
        QVERIFY(driver.waitFrame(5000));
    }

    void expectedWarningsPass()
    {
        m_warnings.expect(QRegularExpression(QStringLiteral("on purpose")));
        qWarning("a warning on purpose");
        QVERIFY(m_warnings.missingExpected().isEmpty());
    }

    // Run by unexpectedWarningFailsTheTest in a child process only.
    void warnsOnPurpose()
    {
        if (qEnvironmentVariableIsEmpty("ZENTRO_TESTBED_CHILD"))
            QSKIP("only in the child process of unexpectedWarningFailsTheTest");
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.15\nItem { width: undefinedName }", QUrl(QStringLiteral("qrc:/Warns.qml")));
        std::unique_ptr<QObject> pItem(component.create());
        QVERIFY(pItem);
    }

    void unexpectedWarningFailsTheTest()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZENTRO_TESTBED_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("warnsOnPurpose")});
        QVERIFY(child.waitForFinished(60000));
        const QString strOutput = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 1, qPrintable(strOutput));
        QVERIFY2(strOutput.contains(QStringLiteral("FAIL!  : TestGuiTestBed::warnsOnPurpose() warning: ")),
                 qPrintable(strOutput));
        QVERIFY(strOutput.contains(QStringLiteral("undefinedName is not defined")));
    }
};

ZENTRO_TEST_GUI_MAIN(TestGuiTestBed)
#include "tst_guitestbed.moc"
