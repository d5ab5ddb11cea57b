#ifndef QUICKDRIVER_H
#define QUICKDRIVER_H

#include <QAtomicInt>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <Qt>

#include <memory>

class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;

// Drives a QML window the way a person does, for GUI tests under a real display:
//
//     QuickDriver driver(QuickDriver::windowOf(engine));
//     QVERIFY(driver.waitExposed());
//     QVERIFY(driver.click(QStringLiteral("loginPage/userInput")));
//     driver.typeText(QStringLiteral("管理员"));
//     driver.keyClick(Qt::Key_Return);
//     driver.screenshot(QStringLiteral("login"));   // build/screenshots/<test>/login.png
//
// Items are found by objectName; "a/b" is the item b somewhere inside the item a, so names
// need only be unique within what holds them. Mouse and key events go through the window
// system layer, as a real mouse and keyboard would send them.
class QuickDriver
{
public:
    explicit QuickDriver(QQuickWindow* pWindow);

    // The first root object of the engine, when it is a window.
    static QQuickWindow* windowOf(const QQmlApplicationEngine& engine);
    // Folder of this test program's screenshots: build/screenshots/<program name>.
    static QString screenshotDir();

    QQuickWindow* window() const { return m_pWindow; }

    // Waits until the window is shown on the display and has drawn a frame.
    bool waitExposed(int nTimeoutMs = 5000);
    // Waits for the next frame to be drawn.
    bool waitFrame(int nTimeoutMs = 2000);
    // Lets animations run for nMs milliseconds, then waits for a frame.
    void settle(int nMs = 300);

    // Item by objectName path; null when there is none.
    QQuickItem* item(const QString& strPath) const;
    // Any object (a model, a timer) by objectName path; null when there is none.
    QObject* object(const QString& strPath) const;
    QVariant property(const QString& strPath, const char* pName) const;
    bool setProperty(const QString& strPath, const char* pName, const QVariant& value) const;

    // The item's opacity as drawn: its own times that of everything holding it.
    static qreal effectiveOpacity(const QQuickItem* pItem);
    // True when the item is visible, not transparent and its centre lies inside the window.
    bool isShown(const QQuickItem* pItem) const;
    // The point in window coordinates at relative position (0..1, 0..1) of the item.
    QPointF scenePoint(const QQuickItem* pItem, qreal dRelX = 0.5, qreal dRelY = 0.5) const;
    // The point once the item has stopped moving (slides and scale animations ended).
    QPointF restingPoint(const QQuickItem* pItem, qreal dRelX = 0.5, qreal dRelY = 0.5) const;

    // A left click at the item's centre (or relative point); false when the item is not shown.
    bool click(QQuickItem* pItem, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool click(const QString& strPath, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool clickAt(QQuickItem* pItem, qreal dRelX, qreal dRelY);
    bool press(QQuickItem* pItem);
    bool release(QQuickItem* pItem);
    // Press, move in nSteps steps by delta, release: a drag or swipe.
    bool drag(QQuickItem* pItem, const QPointF& delta, int nSteps = 10);
    // One turn of the wheel over the item (positive dy scrolls up).
    bool wheel(QQuickItem* pItem, int nDeltaY);

    // Types each character as a key press and release with its text, to the focused item, as
    // a keyboard without an input method does; Chinese text arrives the same way.
    void typeText(const QString& strText);
    void keyClick(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // The window's current frame.
    QImage grab();
    // Saves the window (or the part under pCrop, with a margin) as <screenshotDir>/<name>.png
    // and returns the file's path; empty when it could not be written.
    QString screenshot(const QString& strName, const QQuickItem* pCrop = nullptr, int nMargin = 8);

private:
    // The point once nothing fading out lies over the item there (within a bound).
    QPoint clearPoint(const QQuickItem* pItem, const QPointF& point) const;

    QPointer<QQuickWindow> m_pWindow;
    // Frames the window has swapped since the driver was made, counted in the render thread.
    std::shared_ptr<QAtomicInt> m_pSwaps;
};

#endif
