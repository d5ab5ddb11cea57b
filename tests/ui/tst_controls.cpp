/*
 * Runs Qt Test cases against QML scenes loaded from the resources, checking the same controls by
 * two routes: simulated mouse and keyboard input through QuickDriver, and accessibility actions
 * through AccessibleWalker. Before a test function or data row runs, init loads the gallery scene
 * into a fresh engine and wraps its window in a driver; two tests then replace that scene with one
 * of their own. Afterwards cleanup tears both down and fails the test if the shared warning guard
 * holds any messages. The tests read results from QML properties, signal spies and a walker that
 * has to be refreshed once the scene has changed. The image tests compare the PNG resources with
 * the SVG drawings they come from.
 */
#include "accessiblewalker.h"
#include "qmlwarningguard.h"
#include "quickdriver.h"
#include "testenvironment.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSvgRenderer>
#include <QTranslator>
#include <QtTest>

#include <cmath>
#include <memory>

// Expands to a declaration followed by a check, so it needs a braced scope and cannot be the body
// of an unbraced if. On a missing item QVERIFY2 returns from the enclosing function, which
// therefore has to return void. The path is evaluated twice and may be a literal or a QString
// expression such as path + "/handle".
#define ITEM(var, path)                                                                        \
    QQuickItem* var = m_pDriver->item(path);                                                   \
    QVERIFY2(var, qPrintable(QStringLiteral("no item ") + (path)))

namespace {

// Base names without extension, shared by three tests: the size check, the exact directory listing
// and the loading in a scene. A new image needs an entry here, a PNG under :/images and an SVG of
// the same name in the image source directory, otherwise one of them fails.
const QStringList kImages = {
    "TouchIcon", "EffecterIcon", "stbSignal", "Replay", "SerialIcon", "musicMute", "lock",
    "StbIcon_8T", "StbIcon_6T", "more", "addSong", "close", "ellipsis", "back", "add",
    "copyItem", "search", "ControllerIcon", "drop", "language", "searchStb", "SwitchSong",
    "collapse", "StbIcon", "clear", "delete", "checkIcon", "lightIcon",
};

// The largest scale of the scene: a 3840-pixel screen of the smallest size class.
constexpr double kImageScale = 4480.0 / 1080.0;

} // namespace

// The eleven controls in a small scene on a real X display: sizes through _D, clicks, keys,
// signals, accessibility and a screenshot of each.
class TestControls : public QObject
{
    Q_OBJECT

    QmlWarningGuard m_warnings;
    // Owns the loaded scene and its window. It is declared before m_pDriver because members are
    // destroyed in reverse order, so the driver goes before the window it refers to.
    std::unique_ptr<QQmlApplicationEngine> m_pEngine;
    // Null until load has found a window. The helpers below dereference it unchecked, so they may
    // be used only after a successful load.
    std::unique_ptr<QuickDriver> m_pDriver;

    // Replaces whatever scene is current, so a test may call it again after init. Returns false
    // when the file yields no window, which leaves m_pDriver null, or when the window does not
    // become exposed; callers wrap it in QVERIFY to stop there.
    bool load(const QString& strScene)
    {
        // The old driver refers to a window of the old engine, so it has to go before the
        // assignment below destroys that engine.
        m_pDriver.reset();
        m_pEngine = std::make_unique<QQmlApplicationEngine>();
        m_pEngine->load(QUrl(QStringLiteral("qrc:/qml/%1.qml").arg(strScene)));
        QQuickWindow* pWindow = QuickDriver::windowOf(*m_pEngine);
        if (!pWindow)
            return false;
        m_pDriver = std::make_unique<QuickDriver>(pWindow);
        return m_pDriver->waitExposed();
    }

    QuickDriver& driver() { return *m_pDriver; }
    QQuickWindow* window() { return m_pDriver->window(); }
    // The expected pixel size for a design size, rounded down: 25 at a scale of 1.5 is 37.5 and
    // gives 37. The scale is read from the window at the time of the call, so uiScale has to be
    // set before an expectation is computed.
    int D(int nSize) const { return int(std::floor(nSize * m_pDriver->window()->property("uiScale").toReal())); }

    // Calls a QML function with none, one or two arguments; an invalid QVariant stands for an
    // argument left out. A null QString still makes a valid QVariant, so updateData("few",
    // QString()) passes both arguments. If the invocation fails, the result is an invalid
    // QVariant.
    QVariant call(QObject* pObject, const char* pFunction, const QVariant& arg1 = QVariant(),
                  const QVariant& arg2 = QVariant())
    {
        QVariant result;
        if (arg2.isValid())
            QMetaObject::invokeMethod(pObject, pFunction, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, arg1),
                                      Q_ARG(QVariant, arg2));
        else if (arg1.isValid())
            QMetaObject::invokeMethod(pObject, pFunction, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, arg1));
        else
            QMetaObject::invokeMethod(pObject, pFunction, Q_RETURN_ARG(QVariant, result));
        return result;
    }

private slots:
    void initTestCase()
    {
        // The guard goes in before the first scene is loaded, so that warnings from loading are
        // seen by the check in cleanup.
        m_warnings.install();
        AccessibleWalker::activate();
        // The font the application object sets, which stands for Noto Sans CJK here.
        QFont::insertSubstitution(QStringLiteral("幼圆"), QStringLiteral("Noto Sans CJK SC"));
        // Set before a scene exists, so that text without a font family of its own starts out with
        // this one.
        QGuiApplication::setFont(QFont(QStringLiteral("幼圆")));
    }

    // Qt Test calls this before each test function and again before each data row. The tests may
    // therefore leave scales, texts and open popups behind without affecting the next one.
    void init()
    {
        QVERIFY(load(QStringLiteral("TestControlsGallery")));
    }

    void cleanup()
    {
        // Driver first, then engine, for the same reason as in load. Both go before the check
        // below, so warnings printed while the scene is being destroyed count against this test as
        // well.
        m_pDriver.reset();
        m_pEngine.reset();
        QVERIFY2(m_warnings.isClean(), qPrintable(m_warnings.report()));
        m_warnings.takeMessages();
    }

    // One row per image, tagged with its name, so a failure names the image and the remaining ones
    // are still checked.
    void imagesAreCarriedAtTheLargestScale_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& strName : kImages)
            QTest::newRow(qPrintable(strName)) << strName;
    }

    void imagesAreCarriedAtTheLargestScale()
    {
        QFETCH(QString, name);
        // A null image means that the resource is missing or cannot be decoded.
        const QImage image(QStringLiteral(":/images/%1.png").arg(name));
        QVERIFY(!image.isNull());
        // The drawing is read from the source tree at run time, not from the resources, so that
        // directory has to exist where the test runs. The macro has to be a string literal,
        // because it is joined to the file name at compile time.
        QSvgRenderer drawing(QStringLiteral(ZENTRO_IMAGE_SOURCE_DIR "/%1.svg").arg(name));
        QVERIFY(drawing.isValid());
        const QSizeF design = drawing.viewBoxF().size();
        // Rounded up, so the image is never smaller than its drawing at the largest scale: a width
        // of 48 gives 199.11 and therefore 200. The small subtraction absorbs floating point error
        // where the product is whole: 27 gives 112, and a result a hair above it must not become
        // 113.
        QCOMPARE(image.width(), int(std::ceil(design.width() * kImageScale - 1e-6)));
        QCOMPARE(image.height(), int(std::ceil(design.height() * kImageScale - 1e-6)));
        QVERIFY(image.hasAlphaChannel());
        // Drawn, not empty: some pixels are opaque and the corners stay clear.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        // Counts the fully opaque pixels, each comparison adding 0 or 1. Partly transparent edge
        // pixels do not count.
        int nOpaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                nOpaque += qAlpha(image.pixel(x, y)) == 255;
        }
        // More than one pixel in fifty has to be opaque: a 100 by 100 image needs at least 201.
        // The limit is low enough for thin line drawings and still rejects an almost blank image.
        QVERIFY(nOpaque > image.width() * image.height() / 50);
    }

    // Compares in both directions: a file without an entry in kImages fails just like an entry
    // without a file. A name listed twice fails too, since a directory holds it once.
    void resourceTreeHoldsExactlyTheImages()
    {
        QStringList expected;
        for (const QString& strName : kImages)
            expected.append(strName + QStringLiteral(".png"));
        expected.sort();
        QStringList carried = QDir(QStringLiteral(":/images")).entryList(QDir::Files);
        // Both lists go through the same case-sensitive sort, because a directory listing has an
        // order of its own. Here "TouchIcon.png" comes before "add.png".
        carried.sort();
        QCOMPARE(carried, expected);
    }

    void everyImageLoadsInTheScene()
    {
        QQmlComponent component(m_pEngine.get());
        // The URL given with the data need not exist; it serves as the base for resolving paths.
        // "/images/add.png" seen from qrc:/qml/ImageProbe.qml becomes qrc:/images/add.png, as it
        // would for a page in that directory.
        component.setData("import QtQuick 2.15\n"
                          "Image { property string name; sourceSize.width: 48; sourceSize.height: 48\n"
                          "        source: name === \"\" ? \"\" : \"/images/\" + name + \".png\" }",
                          QUrl(QStringLiteral("qrc:/qml/ImageProbe.qml")));
        for (const QString& strName : kImages) {
            // Creation is split in two so that the name can be set before the component is
            // completed. Every beginCreate needs its completeCreate before the component is used
            // for the next image.
            std::unique_ptr<QObject> pImage(component.beginCreate(m_pEngine->rootContext()));
            QVERIFY(pImage);
            // Written relative to the scene's files, as the pages write it.
            pImage->setProperty("name", strName);
            component.completeCreate();
            // Polls, because the status need not be Ready as soon as creation ends. A path that
            // cannot be loaded never gets there and runs into the timeout.
            QTRY_COMPARE(pImage->property("status").toInt(), 1); // Image.Ready
        }
    }

    // Sizes are design sizes, which the test converts with D; -1 marks a dimension that is not
    // checked. The nine controls are listed once per scale, giving 18 rows: BasicBtn is expected
    // at 110 by 40 for scale 1 and at 220 by 80 for scale 2.
    void sizesFollowTheScale_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        const QList<qreal> scales = {1.0, 2.0};
        for (qreal dScale : scales) {
            const QByteArray tag = "x" + QByteArray::number(dScale) + " ";
            QTest::newRow(tag + "BasicBtn") << dScale << "basicBtn" << 110 << 40;
            QTest::newRow(tag + "DialogButton two") << dScale << "dialogButton2" << 320 << 40;
            QTest::newRow(tag + "DialogButton three") << dScale << "dialogButton3" << 430 << 40;
            QTest::newRow(tag + "TextButton") << dScale << "textButton" << 110 << 40;
            QTest::newRow(tag + "RecButton") << dScale << "recButtonRound" << 80 << 40;
            QTest::newRow(tag + "RectRadioButton box") << dScale << "rectRadioButton" << -1 << 20;
            QTest::newRow(tag + "RadioButtonEx") << dScale << "radio_poweroff" << -1 << 24;
            QTest::newRow(tag + "BasicTextInput") << dScale << "userInput" << -1 << 42;
            QTest::newRow(tag + "ComboList") << dScale << "comboList" << 310 << -1;
        }
    }

    void sizesFollowTheScale()
    {
        QFETCH(qreal, scale);
        QFETCH(QString, path);
        QFETCH(int, width);
        QFETCH(int, height);
        // Set before anything is measured: the bindings in the scene and the expectations from D
        // both follow this property.
        window()->setProperty("uiScale", scale);
        ITEM(pItem, path);
        if (width >= 0)
            QCOMPARE(qRound(pItem->width()), D(width));
        if (height >= 0)
            QCOMPARE(qRound(pItem->height()), D(height));
    }

    void basicButtonClicksAndPresses()
    {
        ITEM(pButton, "basicBtn");
        QSignalSpy clicked(pButton, SIGNAL(clicked()));
        QCOMPARE(pButton->property("color").value<QColor>(), QColor("white"));
        // Press and release are sent separately, so that the pressed colour can be read in
        // between. A single click would leave only the final white to look at.
        QVERIFY(driver().press(pButton));
        QCOMPARE(pButton->property("color").value<QColor>(), QColor("#cccccc"));
        QVERIFY(driver().release(pButton));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(pButton->property("color").value<QColor>(), QColor("white"));

        AccessibleWalker walker(window());
        const AccessibleElement element = walker.elementOf(pButton);
        QCOMPARE(element.role, QAccessible::Button);
        QCOMPARE(element.strName, QStringLiteral("确定"));
        // Goes through the accessibility action instead of the mouse. The count rising from 1 to 2
        // shows that both routes end in the same signal.
        QVERIFY(AccessibleWalker::press(element));
        QCOMPARE(clicked.count(), 2);
    }

    // The spacing is the design distance between the close and sure buttons, which is wider when
    // the cancel button is hidden.
    void dialogButtonRow_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("cancelShown");
        QTest::addColumn<int>("spacing");
        QTest::newRow("close and sure") << "dialogButton2" << false << 100;
        QTest::newRow("cancel, close and sure") << "dialogButton3" << true << 25;
    }

    void dialogButtonRow()
    {
        QFETCH(QString, path);
        QFETCH(bool, cancelShown);
        QFETCH(int, spacing);
        ITEM(pRow, path);
        // The cancel button exists in both rows and is merely hidden in the first, so the lookup
        // succeeds either way and visibility is tested on its own.
        ITEM(pCancel, path + "/cancelButton");
        ITEM(pClose, path + "/closeButton");
        ITEM(pSure, path + "/sureButton");
        QCOMPARE(pCancel->isVisible(), cancelShown);
        // The gap runs from the right edge of close to the left edge of sure; for the two-button
        // row at scale 1 it is 100.
        QCOMPARE(qRound(pSure->x() - pClose->x() - pClose->width()), D(spacing));
        // Centred in the row.
        const QQuickItem* pFirst = cancelShown ? pCancel : pClose;
        // Both margins are measured in the coordinates of the row, since x() is relative to a
        // button's direct parent. The left one starts at the first visible button. Margins of 50
        // and 51 pass, 50 and 52 do not, which leaves room for one pixel of rounding.
        const qreal dLeft = pFirst->mapToItem(pRow, QPointF()).x();
        const qreal dRight = pRow->width() - pSure->mapToItem(pRow, QPointF(pSure->width(), 0)).x();
        QVERIFY(qAbs(dLeft - dRight) <= 1);

        QSignalSpy cancel(pRow, SIGNAL(cancel()));
        QSignalSpy close(pRow, SIGNAL(close()));
        QSignalSpy sure(pRow, SIGNAL(sure()));
        QVERIFY(driver().click(pSure));
        QVERIFY(driver().click(pClose));
        // The driver is expected to refuse a click on the hidden button, so its return value has
        // to match cancelShown, and so does the signal count below.
        QCOMPARE(driver().click(pCancel), cancelShown);
        QCOMPARE(sure.count(), 1);
        QCOMPARE(close.count(), 1);
        QCOMPARE(cancel.count(), cancelShown ? 1 : 0);

        AccessibleWalker walker(window());
        QVERIFY(AccessibleWalker::press(walker.elementOf(pClose)));
        QCOMPARE(close.count(), 2);
        // A hidden button still yields an element, whose bShown flag is false.
        QCOMPARE(walker.elementOf(pCancel).bShown, cancelShown);
    }

    // Pressed and released colours are equal in the disabled row, because a button that does not
    // act must not react visibly either.
    void textButtonColours_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QColor>("released");
        QTest::addColumn<QColor>("pressed");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<bool>("acts");
        QTest::newRow("plain") << "textButton" << QColor("white") << QColor("gainsboro") << QColor("lightgray") << true;
        QTest::newRow("default") << "textButtonDefault" << QColor("skyblue") << QColor("deepskyblue")
                                 << QColor("deepskyblue") << true;
        QTest::newRow("disabled") << "textButtonDisabled" << QColor(Qt::transparent) << QColor(Qt::transparent)
                                  << QColor("lightgray") << false;
    }

    void textButtonColours()
    {
        QFETCH(QString, path);
        QFETCH(QColor, released);
        QFETCH(QColor, pressed);
        QFETCH(QColor, border);
        QFETCH(bool, acts);
        ITEM(pButton, path);
        QSignalSpy clicked(pButton, SIGNAL(clicked()));
        QCOMPARE(pButton->property("color").value<QColor>(), released);
        // The border is a grouped property: its value is an object, and the colour is a property
        // of that object.
        QCOMPARE(pButton->property("border").value<QObject*>()->property("color").value<QColor>(), border);
        QVERIFY(driver().press(pButton));
        QCOMPARE(pButton->property("color").value<QColor>(), pressed);
        QVERIFY(driver().release(pButton));
        // The mouse events are delivered in all three rows, so for the disabled button it is the
        // missing signal that shows the press was ignored.
        QCOMPARE(clicked.count(), acts ? 1 : 0);

        AccessibleWalker walker(window());
        // The result is not checked, because the disabled row passes through here too; the signal
        // count decides for all rows.
        AccessibleWalker::press(walker.elementOf(pButton));
        QCOMPARE(clicked.count(), acts ? 2 : 0);
    }

    // Covers the press feedback, the waiting time between accepted presses and the two ways the
    // radius is chosen. The steps build on one another: the signal counts run on from the first
    // press to the end.
    void recButtonShrinksAndWaitsBetweenPresses()
    {
        ITEM(pButton, "recButton");
        QSignalSpy clicked(pButton, SIGNAL(clicked()));
        QSignalSpy pressed(pButton, SIGNAL(pressed()));
        QVERIFY(driver().press(pButton));
        // Polls until the scale has settled at its final value; pressed is already counted here,
        // while clicked follows with the release.
        QTRY_COMPARE(pButton->scale(), 0.95);
        QCOMPARE(pressed.count(), 1);
        QVERIFY(driver().release(pButton));
        QTRY_COMPARE(pButton->scale(), 1.0);
        QCOMPARE(clicked.count(), 1);

        // Presses within clickInterval (600 ms) of an accepted one are ignored, also those
        // through accessibility.
        QTRY_VERIFY(!pButton->property("blocked").toBool());
        // Started once the block from the first press is over, so it measures the interval opened
        // by the click that follows.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(driver().click(pButton));
        QCOMPARE(clicked.count(), 2);
        QVERIFY(driver().click(pButton));
        AccessibleWalker walker(window());
        AccessibleWalker::press(walker.elementOf(pButton));
        // The two extra presses are known to be ignored only if they fell within the interval. On
        // a machine so slow that 500 ms have passed, the last one may have been accepted, so these
        // counts are skipped.
        if (timer.elapsed() < 500) {
            QCOMPARE(clicked.count(), 2);
            QCOMPARE(pressed.count(), 2);
        }
        QTRY_VERIFY(!pButton->property("blocked").toBool());
        // The limit is 50 ms below the interval of 600 ms, as a tolerance for timers. A block that
        // ended much earlier would fail here.
        QVERIFY(timer.elapsed() >= 550);
        QVERIFY(AccessibleWalker::press(walker.elementOf(pButton)));
        QCOMPARE(clicked.count(), 3);
        QCOMPARE(pressed.count(), 3);

        // Radius: half the shorter side unless the page sets one.
        ITEM(pRound, "recButtonRound");
        // Half the height, as the height is the shorter side of this button: 80 by 40 at scale 1
        // gives a radius of 20. The other button has a radius set by its page.
        QCOMPARE(pRound->property("radius").toReal(), pRound->height() / 2);
        QCOMPARE(pButton->property("radius").toReal(), qreal(D(4)));
    }

    // The box changes its own state, unlike the radio buttons in the next test. Three changes are
    // made, by mouse, by toggle and by press, and each adds one change signal, hence the final
    // count of 3.
    void rectRadioButtonToggles()
    {
        ITEM(pBox, "rectRadioButton");
        QSignalSpy changed(pBox, SIGNAL(bCheckedChanged()));
        QVERIFY(!pBox->property("bChecked").toBool());
        QVERIFY(driver().click(pBox));
        QVERIFY(pBox->property("bChecked").toBool());
        QCOMPARE(changed.count(), 1);

        AccessibleWalker walker(window());
        AccessibleElement element = walker.elementOf(pBox);
        QCOMPARE(element.role, QAccessible::CheckBox);
        QCOMPARE(element.strName, QStringLiteral("记住密码"));
        QVERIFY(element.isCheckable());
        QVERIFY(element.isChecked());
        QVERIFY(AccessibleWalker::toggle(element));
        QVERIFY(!pBox->property("bChecked").toBool());
        QVERIFY(AccessibleWalker::press(element));
        QVERIFY(pBox->property("bChecked").toBool());
        // The element above was read while the box was in another state, so the walker is
        // refreshed before the state is read again.
        walker.refresh();
        QVERIFY(walker.elementOf(pBox).isChecked());
        QCOMPARE(changed.count(), 3);
    }

    // Follows a click through the owner: the window's command takes the value of the button, and
    // the marks of the buttons follow that command. This is why marking one unmarks the other.
    void radioButtonsReportClicksTheOwnerMarks()
    {
        ITEM(pPoweroff, "radio_poweroff");
        ITEM(pReboot, "radio_reboot");
        ITEM(pOff, "radioOff");
        QVERIFY(pPoweroff->property("bChecked").toBool());
        QVERIFY(driver().click(pReboot));
        QCOMPARE(window()->property("command").toString(), QStringLiteral("reboot"));
        QVERIFY(pReboot->property("bChecked").toBool());
        QVERIFY(!pPoweroff->property("bChecked").toBool());

        // A button that takes no clicks reports none and shows no dot, even when checked.
        QSignalSpy offClicked(pOff, SIGNAL(clicked()));
        // The click itself is delivered and returns true; what has to be missing is the signal,
        // after the mouse as well as after accessibility.
        QVERIFY(driver().click(pOff));
        AccessibleWalker walker(window());
        AccessibleWalker::press(walker.elementOf(pOff));
        QCOMPARE(offClicked.count(), 0);

        // Found by name and role rather than by item path, the way an assistive tool would look
        // for it.
        AccessibleElement sleep = walker.find(QStringLiteral("休眠"), QAccessible::RadioButton);
        QVERIFY(sleep.isValid());
        QVERIFY(sleep.isCheckable());
        QVERIFY(!sleep.isChecked());
        QVERIFY(AccessibleWalker::press(sleep));
        QCOMPARE(window()->property("command").toString(), QStringLiteral("sleep"));
        // The tree is read again, since the marks have moved to another button since the walker
        // was created.
        walker.refresh();
        QVERIFY(walker.find(QStringLiteral("休眠"), QAccessible::RadioButton).isChecked());
        QVERIFY(!walker.find(QStringLiteral("重启"), QAccessible::RadioButton).isChecked());
    }

    void textInputTakesSeventeenCharacters()
    {
        ITEM(pInput, "userInput");
        ITEM(pEdit, "userInput/input");
        ITEM(pClear, "userInput/clearButton");
        QVERIFY(!pClear->isVisible());
        // typeText and keyClick send keys to the item with the focus, so the field has to be
        // clicked first.
        QVERIFY(driver().click(pEdit));
        QVERIFY(pEdit->hasActiveFocus());
        // Types the 21 letters from a to u; the field keeps the first 17, up to q, and drops the
        // rest instead of rejecting the whole text.
        driver().typeText(QStringLiteral("abcdefghijklmnopqrstu"));
        QCOMPARE(pInput->property("textInput").toString(), QStringLiteral("abcdefghijklmnopq"));
        QVERIFY(pClear->isVisible());

        // Select all and type over it; Chinese arrives as plain key events too.
        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        driver().typeText(QStringLiteral("管理员"));
        QCOMPARE(pInput->property("textInput").toString(), QStringLiteral("管理员"));

        QSignalSpy accepted(pInput, SIGNAL(accepted()));
        driver().keyClick(Qt::Key_Return);
        QCOMPARE(accepted.count(), 1);

        AccessibleWalker walker(window());
        AccessibleElement element = walker.elementOf(pEdit);
        QCOMPARE(element.role, QAccessible::EditableText);
        QCOMPARE(element.strName, QStringLiteral("用户名"));
        QCOMPARE(element.strValue, QStringLiteral("管理员"));

        // The clear image empties the input and leaves the focus in it.
        QVERIFY(driver().click(pClear));
        QCOMPARE(pInput->property("textInput").toString(), QString());
        QVERIFY(pEdit->hasActiveFocus());
        QVERIFY(!pClear->isVisible());
        // The clear image is hidden while the field is empty, so a character is needed before it
        // can be found again. That this text arrives without another click relies on the focus
        // having stayed in the field.
        driver().typeText(QStringLiteral("x"));
        walker.refresh();
        QVERIFY(AccessibleWalker::press(walker.find(QStringLiteral("清除"), QAccessible::Button)));
        QCOMPARE(pInput->property("textInput").toString(), QString());
    }

    void passwordInputHidesItsTextAndIsNotCapped()
    {
        ITEM(pInput, "passwordInput");
        ITEM(pEdit, "passwordInput/input");
        QCOMPARE(pEdit->property("echoMode").toInt(), 2); // TextInput.Password
        QCOMPARE(pEdit->property("placeholderText").toString(), QStringLiteral("请输入密码"));
        QVERIFY(driver().click(pEdit));
        // With 23 characters the text is longer than the 17 the user name field accepts, so
        // reading it back whole shows that no limit applies here.
        const QString strSecret = QStringLiteral("Secret-password-1234567");
        driver().typeText(strSecret);
        QCOMPARE(pInput->property("textInput").toString(), strSecret);

        AccessibleWalker walker(window());
        AccessibleElement element = walker.elementOf(pEdit);
        QCOMPARE(element.role, QAccessible::EditableText);
        QVERIFY(element.state.passwordEdit);
        // The field has no caption of its own, so the placeholder has to serve as its spoken name.
        QCOMPARE(element.spokenName(), QStringLiteral("请输入密码"));
        // Dots, one a character, and nowhere in the tree the characters themselves.
        QCOMPARE(element.strValue.size(), strSecret.size());
        // Checks the value, name and description of all elements, not just the field, because the
        // text could also leak through a parent or a neighbouring label.
        for (const AccessibleElement& any : walker.elements()) {
            QVERIFY2(!any.strValue.contains(QStringLiteral("Secret")), qPrintable(any.strPath));
            QVERIFY(!any.strName.contains(QStringLiteral("Secret")));
            QVERIFY(!any.strDescription.contains(QStringLiteral("Secret")));
        }
        QVERIFY(AccessibleWalker::press(element));
        QVERIFY(pEdit->hasActiveFocus());
    }

    void copyBoxCopiesItsWholeText()
    {
        // A known text is put in first, so that finding the address afterwards proves that the
        // click copied it. The same is done again before the accessibility press.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        ITEM(pInput, "copyInput");
        ITEM(pEdit, "copyInput/input");
        QCOMPARE(pEdit->property("readOnly").toBool(), true);
        QVERIFY(!m_pDriver->item("copyInput/clearButton")->isVisible());
        QSignalSpy copied(pInput, SIGNAL(copied()));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(driver().click(pEdit));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("00:1A:2B:3C:4D:5E"));
        // The whole text was copied, yet no selection may remain visible in the field.
        QCOMPARE(pEdit->property("selectedText").toString(), QString());
        // The clipboard changes at once, but the signal comes later. It must not have been sent
        // yet here, and must arrive at least 190 ms after the timer was started, just before the
        // click.
        QCOMPARE(copied.count(), 0);
        QVERIFY(copied.wait(2000));
        QVERIFY(timer.elapsed() >= 190);

        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        AccessibleWalker walker(window());
        AccessibleElement element = walker.elementOf(pEdit);
        QCOMPARE(element.strName, QStringLiteral("MAC"));
        QCOMPARE(element.strValue, QStringLiteral("00:1A:2B:3C:4D:5E"));
        QVERIFY(AccessibleWalker::press(element));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("00:1A:2B:3C:4D:5E"));
        QVERIFY(copied.wait(2000));
    }

    // Goes through opening without a pick, a pick by mouse, a pick by accessibility, opening
    // upwards and a default set by the owner. The clicked signal stands for a pick, not for
    // opening, so the count stays 0 after the first round.
    void comboBoxShowsTheFirstChoiceAndPicks()
    {
        ITEM(pBox, "comboBox");
        ITEM(pPopup, "comboBox/popup");
        QSignalSpy clicked(pBox, SIGNAL(clicked()));
        QCOMPARE(pBox->property("disPlayText").toString(), QStringLiteral("客户端"));
        QCOMPARE(pBox->property("disPlayParam").toString(), QStringLiteral("clientex"));

        // Opened and closed without a pick: the first choice stays.
        QVERIFY(driver().click(pBox));
        // Waiting for the full height makes sure the popup has finished opening before the next
        // click. At scale 1 this is 175 + 0.45 * 32 = 189.4.
        QTRY_COMPARE(pPopup->height(), 5 * 35 + 0.45 * D(32));
        // The popup's y is relative to the box, so a value above the box height means that it
        // opens below it.
        QVERIFY(pPopup->y() > pBox->height());
        QVERIFY(driver().click(pBox));
        QTRY_VERIFY(!pPopup->isVisible());
        QCOMPARE(pBox->property("disPlayText").toString(), QStringLiteral("客户端"));
        QCOMPARE(clicked.count(), 0);

        QVERIFY(driver().click(pBox));
        QTRY_COMPARE(pPopup->height(), 5 * 35 + 0.45 * D(32));
        // Created only after the popup is open, because the choices of a closed popup are not
        // found in the tree, as checked further down.
        AccessibleWalker walker(window());
        AccessibleElement option = walker.find(QStringLiteral("歌曲基础库"), QAccessible::ListItem);
        QVERIFY2(option.isValid(), qPrintable(walker.dump()));
        QVERIFY(driver().click(option.item()));
        QCOMPARE(pBox->property("disPlayText").toString(), QStringLiteral("歌曲基础库"));
        QCOMPARE(pBox->property("disPlayParam").toString(), QStringLiteral("database"));
        QCOMPARE(clicked.count(), 1);
        QTRY_VERIFY(!pPopup->isVisible());

        // The accessible name is the caption, whatever is chosen; pressing opens it.
        walker.refresh();
        AccessibleElement box = walker.elementOf(pBox);
        QCOMPARE(box.role, QAccessible::ComboBox);
        QCOMPARE(box.strName, QStringLiteral("模块"));
        // With the popup closed its choices must be gone from the tree, so that nobody is led to
        // something that is not on screen.
        QVERIFY(!walker.find(QStringLiteral("服务程序"), QAccessible::ListItem).isValid());
        QVERIFY(AccessibleWalker::press(box));
        QTRY_VERIFY(pPopup->isVisible());
        walker.refresh();
        QVERIFY(AccessibleWalker::press(walker.find(QStringLiteral("服务程序"), QAccessible::ListItem)));
        QCOMPARE(pBox->property("disPlayParam").toString(), QStringLiteral("server"));
        QCOMPARE(clicked.count(), 2);

        // Opening above, and a default parameter chosen by the owner.
        pBox->setProperty("above", true);
        QVERIFY(driver().click(pBox));
        QTRY_VERIFY(pPopup->height() > 100);
        // The lower edge of the popup lies above the top of the box: y plus height is negative in
        // the coordinates of the box.
        QVERIFY(pPopup->y() + pPopup->height() < 0);
        call(pBox, "hideParam");
        QTRY_VERIFY(!pPopup->isVisible());
        // The owner sets the parameter, and the box looks up the matching text itself.
        pBox->setProperty("defaultParam", QStringLiteral("skin"));
        QCOMPARE(pBox->property("disPlayText").toString(), QStringLiteral("图片资源"));
    }

    // Works the list directly, without a combo box, so the test takes the part of the owner: it
    // fills the list, shows it through opacity and scale, and hides it again. The list itself
    // merely asks to be hidden.
    void comboListOfManyChoicesScrolls()
    {
        QObject* pChoices = driver().object(QStringLiteral("choices"));
        QVERIFY(pChoices);
        ITEM(pList, "comboList");
        QVERIFY(!pList->isVisible());
        // The arguments are the set of choices and the text of the current one. Indices count from
        // 0, so choice 25 has index 24.
        call(pList, "updateData", QStringLiteral("many"), QStringLiteral("选项 25"));
        QCOMPARE(pChoices->property("moduleId").toString(), QStringLiteral("many"));
        QCOMPARE(pChoices->property("curIndex").toInt(), 24);

        pList->setOpacity(1);
        pList->setScale(1);
        QVERIFY(pList->isVisible());
        QCOMPARE(pList->height(), 300.0); // half of the 600 high frame
        QCOMPARE(pList->property("currentIndex").toInt(), 24);
        // The first child is the scrolling view; value(0) gives null if there is none. Content
        // higher than the view means that the list really scrolls at its limited height.
        QQuickItem* pView = pList->childItems().value(0);
        QVERIFY(pView && pView->property("contentHeight").toReal() > pView->height());
        driver().settle(50);

        QSignalSpy selected(pList, SIGNAL(selected(QString)));
        QSignalSpy hideRequested(pList, SIGNAL(hideRequested()));
        AccessibleWalker walker(window());
        AccessibleElement row = walker.find(QStringLiteral("选项 25"), QAccessible::ListItem);
        QVERIFY2(row.isValid(), qPrintable(walker.dump()));
        // Choice 25 lies far down the list, so being on screen shows that the view has scrolled to
        // the current row.
        QVERIFY(driver().isShown(row.item()));
        QVERIFY(walker.problems().isEmpty());

        AccessibleElement other = walker.find(QStringLiteral("选项 24"), QAccessible::ListItem);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(driver().click(other.item()));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.at(0).at(0).toString(), QStringLiteral("选项 24"));
        QCOMPARE(pList->property("currentIndex").toInt(), 23);
        // The choice is reported immediately, but the request to hide follows at least 200 ms
        // after the timer was started.
        QCOMPARE(hideRequested.count(), 0);
        QVERIFY(hideRequested.wait(2000));
        QVERIFY(timer.elapsed() >= 200);

        QVERIFY(AccessibleWalker::press(row));
        QCOMPARE(selected.last().at(0).toString(), QStringLiteral("选项 25"));
        QVERIFY(hideRequested.wait(2000));

        driver().keyClick(Qt::Key_Escape);
        // Escape asks at once, without the delay of a pick, and makes this the third request after
        // the two picks.
        QCOMPARE(hideRequested.count(), 3);

        pList->setOpacity(0);
        QVERIFY(!pList->isVisible());
        // Hiding resets the current row, so the next showing does not start from an old choice.
        QCOMPARE(pList->property("currentIndex").toInt(), -1);

        // A short list is as high as its rows.
        call(pList, "updateData", QStringLiteral("few"), QString());
        // The empty text passed above matches no choice, so no row is current. At scale 1 the
        // height is 4 * 40 + 5 = 165, well below the limit of 300 reached by the long list.
        pList->setOpacity(1);
        QCOMPARE(pList->height(), qreal(D(4 * 40 + 5)));
        QCOMPARE(pList->property("currentIndex").toInt(), -1);
    }

    // The handle offset is (pos - min) / (max - min) times the track length. Horizontally 40 of
    // 100 on 200 pixels gives 80, less half the handle 72, with a progress bar of 80. Vertically
    // 50 of 200 on 120 pixels gives 30. A progress of -1 means that the bar is not checked.
    void sliderPlacesItsHandle_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qreal>("min");
        QTest::addColumn<qreal>("max");
        QTest::addColumn<qreal>("pos");
        QTest::addColumn<QString>("image");
        QTest::addColumn<qreal>("handleX");
        QTest::addColumn<qreal>("handleY");
        QTest::addColumn<qreal>("progress");
        // Horizontal: 200 wide track, 16 wide handle centred on the position.
        QTest::newRow("horizontal 40 of 100") << "sliderHorizontal" << 0.0 << 100.0 << 40.0 << "" << 80.0 - 8 << 2.0 << 80.0;
        QTest::newRow("horizontal at the end") << "sliderHorizontal" << 0.0 << 100.0 << 100.0 << "" << 200.0 - 8 << 2.0 << 200.0;
        // With min equal to max the division has no meaning; the slider is expected to treat the
        // position as the start, leaving the handle at -8 and the bar empty.
        QTest::newRow("horizontal empty range") << "sliderHorizontal" << 0.0 << 0.0 << 10.0 << "" << -8.0 << 2.0 << 0.0;
        // Vertical: 120 high track, the handle's top on the position.
        QTest::newRow("vertical 50 of 200") << "sliderVertical" << 0.0 << 200.0 << 50.0 << "" << 0.0 << 30.0 << -1.0;
        // An image handle is shifted up by 58 / 4 = 14.5, which puts its top at 15.5 instead of
        // 30.
        QTest::newRow("vertical image handle") << "sliderVertical" << 0.0 << 200.0 << 50.0 << "/images/drop.png"
                                               << 0.0 << 30.0 - 58.0 / 4 << -1.0;
    }

    void sliderPlacesItsHandle()
    {
        QFETCH(QString, path);
        QFETCH(qreal, min);
        QFETCH(qreal, max);
        QFETCH(qreal, pos);
        QFETCH(QString, image);
        QFETCH(qreal, handleX);
        QFETCH(qreal, handleY);
        QFETCH(qreal, progress);
        ITEM(pSlider, path);
        ITEM(pHandle, path + "/handle");
        ITEM(pProgress, path + "/progress");
        pSlider->setProperty("min", min);
        pSlider->setProperty("max", max);
        pSlider->setProperty("pos", pos);
        pSlider->setProperty("handleSource", image);
        // Checked before the values are compared, so that a division by zero in the empty range
        // shows up as such.
        QVERIFY(std::isfinite(pHandle->x()) && std::isfinite(pHandle->y()));
        QCOMPARE(pHandle->x(), handleX);
        QCOMPARE(pHandle->y(), handleY);
        if (progress >= 0) {
            QVERIFY(pProgress->isVisible());
            QCOMPARE(pProgress->width(), progress);
        }
    }

    void tooltipStaysTwoSecondsAfterTheLastShow()
    {
        ITEM(pTip, "tooltip");
        QVERIFY(!pTip->isVisible());
        AccessibleWalker walker(window());
        // A hidden tooltip must not be in the accessibility tree, or its old text would be read
        // out.
        QVERIFY(!walker.find(QStringLiteral("文本已复制!")).isValid());

        QElapsedTimer timer;
        timer.start();
        call(pTip, "show");
        QVERIFY(pTip->isVisible());
        QTRY_COMPARE(pTip->opacity(), 1.0);
        // The tooltip takes its height from its first child, at twice that child's height.
        QCOMPARE(pTip->height(), 2 * pTip->childItems().at(0)->height());
        walker.refresh();
        QCOMPARE(walker.find(QStringLiteral("文本已复制!")).role, QAccessible::ToolTip);

        // A second message within the two seconds gets two full seconds of its own.
        QTest::qWait(1200);
        pTip->setProperty("text", QStringLiteral("保存模板失败!"));
        call(pTip, "show");
        // The second message comes about 1.2 s after the first. If showing did not restart the
        // countdown, the tooltip would vanish some 0.8 s later and miss the limit of 1900 ms,
        // which itself allows 100 ms of tolerance.
        const qint64 nSecondShow = timer.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(!pTip->isVisible(), 5000);
        QVERIFY(timer.elapsed() - nSecondShow >= 1900);

        // A click hides it at once.
        call(pTip, "show");
        QTRY_COMPARE(pTip->opacity(), 1.0);
        QVERIFY(driver().click(pTip));
        // The timeout of one second is shorter than the normal stay of two, so the tooltip has to
        // disappear because of the click.
        QTRY_VERIFY_WITH_TIMEOUT(!pTip->isVisible(), 1000);
    }

    void everyControlIsReachableByAccessibility()
    {
        ITEM(pBox, "comboBox");
        ITEM(pTip, "tooltip");
        ITEM(pList, "comboList");
        AccessibleWalker walker(window());
        // First the scene at rest, then again below with the popups open, since their contents
        // join the tree only while shown. The dump in the message shows the tree that failed.
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n') + "\n" + walker.dump()));

        // Everything shown at once: the open drop-down, the tooltip, the drop-down list.
        QVERIFY(driver().click(pBox));
        call(pTip, "show");
        call(pList, "updateData", QStringLiteral("few"), QStringLiteral("1920x1080"));
        pList->setOpacity(1);
        pList->setScale(1);
        driver().settle();
        walker.refresh();
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n') + "\n" + walker.dump()));
        const QStringList names = {"确定", "关闭", "取消", "否", "是", "发送", "登录", "更多", "记住密码",
                                   "Hide offline", "关机", "重启", "休眠", "广播指令", "用户名", "请输入密码", "MAC",
                                   "模块", "客户端", "图片资源", "文本已复制!", "选项列表", "自动", "1920x1080"};
        // The names span the whole gallery, so a control that loses its accessible name is
        // reported by the text that is missing.
        for (const QString& strName : names)
            QVERIFY2(walker.find(strName).isValid(), qPrintable(strName));
        // The text handed to updateData has to be the one marked as selected in the list.
        QVERIFY(walker.find(QStringLiteral("1920x1080"), QAccessible::ListItem).state.selected);
    }

    // Switches the language while the scene is running and back again. Texts of the controls have
    // to follow both times, without the scene being loaded anew.
    void ownTextsFollowTheLanguage()
    {
        ITEM(pEdit, "userInput/input");
        ITEM(pCheck, "rectRadioButton");
        QVERIFY(driver().click(pEdit));
        // A character makes the clear image appear, so that its name is in the tree; the ticked
        // box provides the check mark tested below.
        driver().typeText(QStringLiteral("x"));
        pCheck->setProperty("bChecked", true);
        AccessibleWalker walker(window());
        QVERIFY(walker.find(QStringLiteral("清除"), QAccessible::Button).isValid());

        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(ZENTRO_CONTROLS_TEST_QM)));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // Installing a translator does not change texts already shown; this makes the engine
        // evaluate the translated bindings again. The walker is refreshed after it to read the new
        // names.
        m_pEngine->retranslate();
        walker.refresh();
        QVERIFY(walker.find(QStringLiteral("Clear"), QAccessible::Button).isValid());
        QCOMPARE(driver().property(QStringLiteral("comboList"), "listName").toString(), QStringLiteral("Choices"));
        QVERIFY(!walker.find(QStringLiteral("清除")).isValid());
        // The tick is a symbol and has to survive the change of language. Children without a text
        // property give an empty string and so do not match.
        bool bTick = false;
        const QList<QQuickItem*> parts = pCheck->childItems();
        for (const QQuickItem* pPart : parts)
            bTick = bTick || pPart->property("text").toString() == QStringLiteral("✓");
        QVERIFY(bTick);

        // Removed before the local translator goes out of scope; the second retranslation brings
        // the source texts back.
        QCoreApplication::removeTranslator(&translator);
        m_pEngine->retranslate();
        walker.refresh();
        QVERIFY(walker.find(QStringLiteral("清除"), QAccessible::Button).isValid());
    }

    // Tests the walker itself, since the other tests rely on an empty list of problems. Of the
    // three rectangles two are faulty on purpose; the third is named but fully transparent, and
    // must not be reported.
    void walkerFindsWhatIsNotReachable()
    {
        // A clickable rectangle without accessibility and a button without a name.
        QQmlComponent component(m_pEngine.get());
        component.setData("import QtQuick 2.15\n"
                          "Item { anchors.fill: parent\n"
                          "  Rectangle { objectName: \"bare\"; width: 40; height: 40; MouseArea { anchors.fill: parent; onClicked: {} } }\n"
                          "  Rectangle { x: 50; width: 40; height: 40; Accessible.role: Accessible.Button\n"
                          "              Accessible.onPressAction: {} }\n"
                          "  Rectangle { x: 100; width: 40; height: 40; opacity: 0; Accessible.role: Accessible.Button\n"
                          "              Accessible.name: \"hidden\" }\n"
                          "}",
                          QUrl(QStringLiteral("qrc:/qml/Unreachable.qml")));
        std::unique_ptr<QQuickItem> pItem(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY(pItem);
        // An item created from a component has no visual parent. Without this it would not belong
        // to the window, and the walker would not meet it.
        pItem->setParentItem(window()->contentItem());
        AccessibleWalker walker(window());
        const QStringList problems = walker.problems();
        QCOMPARE(problems.size(), 2);
        QVERIFY2(problems.filter(QStringLiteral("pressable area not reachable")).size() == 1, qPrintable(problems.join('\n')));
        QVERIFY2(problems.filter(QStringLiteral("no name")).size() == 1, qPrintable(problems.join('\n')));
        // The exemption goes by object name and removes the bare rectangle from the list; the
        // button without a name remains.
        walker.allowUnreachable(QStringLiteral("bare"));
        QCOMPARE(walker.problems().size(), 1);
    }

    // Replaces the gallery loaded by init with a scene that uses both combo boxes. The class check
    // tells them apart: the one from Qt Quick Controls derives from QQuickComboBox, the project's
    // own does not.
    void comboBoxBesideQtQuickControls()
    {
        QVERIFY(load(QStringLiteral("TestComboBoxClash")));
        ITEM(pOwn, "ownComboBox");
        ITEM(pControls, "controlsComboBox");
        QCOMPARE(pOwn->property("disPlayText").toString(), QStringLiteral("中文"));
        QCOMPARE(pOwn->property("disPlayParam").toString(), QStringLiteral("ZH"));
        QVERIFY(pControls->inherits("QQuickComboBox"));
        QVERIFY(!pOwn->inherits("QQuickComboBox"));
        driver().screenshot(QStringLiteral("ComboBoxBesideQtQuickControls"));
    }

    void screenshots_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("scale 1") << 1.0;
        QTest::newRow("scale 2") << 2.0;
    }

    // Sets the controls to a typical state and then takes the pictures. Eight controls are
    // captured cell by cell; the combo box, tooltip and drop-down list follow one at a time,
    // because they have to be opened first.
    void screenshots()
    {
        QFETCH(qreal, scale);
        // The suffix keeps the pictures of the two scales apart, such as gallery and gallery@2x.
        const QString strSuffix = scale > 1 ? QStringLiteral("@2x") : QString();
        window()->setProperty("uiScale", scale);
        if (scale > 1)
            window()->resize(2048, 1440);
        driver().settle(100);
        QVERIFY(!driver().screenshot(QStringLiteral("gallery") + strSuffix).isEmpty());
        const QStringList cells = {"BasicBtn", "DialogButton", "TextButton", "RecButton", "RectRadioButton",
                                   "RadioButtonEx", "BasicTextInput", "GridViewSlider"};
        ITEM(pUser, "userInput/input");
        QVERIFY(driver().click(pUser));
        driver().typeText(QStringLiteral("管理员admin"));
        ITEM(pPassword, "passwordInput/input");
        QVERIFY(driver().click(pPassword));
        driver().typeText(QStringLiteral("secret"));
        ITEM(pCheck, "rectRadioButton");
        QVERIFY(driver().click(pCheck));
        ITEM(pPressed, "textButtonDefault");
        for (const QString& strCell : cells) {
            // Declared inside the loop body, so each round gets a variable of its own; a missing
            // cell ends the whole test.
            ITEM(pCell, "cell" + strCell);
            QVERIFY(!driver().screenshot(strCell + strSuffix, pCell).isEmpty());
        }
        ITEM(pBox, "comboBox");
        QVERIFY(driver().click(pBox));
        driver().settle();
        ITEM(pComboCell, "cellComboBox");
        QVERIFY(!driver().screenshot(QStringLiteral("ComboBox") + strSuffix, pComboCell).isEmpty());
        // Closes the drop-down so that it does not cover the pictures taken next.
        call(pBox, "hideParam");

        ITEM(pTip, "tooltip");
        call(pTip, "show");
        driver().settle();
        QVERIFY(!driver().screenshot(QStringLiteral("Tooltip") + strSuffix, pTip, 24).isEmpty());

        ITEM(pList, "comboList");
        call(pList, "updateData", QStringLiteral("many"), QStringLiteral("选项 3"));
        pList->setOpacity(1);
        pList->setScale(1);
        driver().settle();
        QVERIFY(!driver().screenshot(QStringLiteral("ComboList") + strSuffix, pList, 24).isEmpty());
    }

    // Takes one picture of a separate scene, loaded in place of the gallery, for looking at by
    // eye; it fails only if the scene does not load or no picture results.
    void imageSheet()
    {
        QVERIFY(load(QStringLiteral("TestImageSheet")));
        driver().settle(100);
        QVERIFY(!driver().screenshot(QStringLiteral("images")).isEmpty());
    }
};

// The moc output is included after this because the class with Q_OBJECT is defined in a .cpp file;
// without it the meta-object that Qt Test uses to find the slots would be undefined.
ZENTRO_TEST_GUI_MAIN(TestControls)
#include "tst_controls.moc"
