#include "quickdriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>

#ifndef ZENTRO_SCREENSHOT_DIR
#error "ZENTRO_SCREENSHOT_DIR names the screenshots folder of the build"
#endif

namespace {

QObject* findChildNamed(QObject* pParent, const QString& strName);

// Looks through the visual children first (delegates, repeated items), then the object tree.
QObject* findInItems(QQuickItem* pItem, const QString& strName)
{
    const QList<QQuickItem*> children = pItem->childItems();
    for (QQuickItem* pChild : children) {
        if (pChild->objectName() == strName)
            return pChild;
    }
    for (QQuickItem* pChild : children) {
        if (QObject* pFound = findChildNamed(pChild, strName))
            return pFound;
    }
    return nullptr;
}

// The item a press at the scene point reaches first: the topmost shown, enabled item under
// it that takes the left button, children above their parent and the higher z above.
QQuickItem* pressTarget(QQuickItem* pItem, const QPointF& scenePos)
{
    if (!pItem->isVisible() || !pItem->isEnabled())
        return nullptr;
    const QPointF localPos = pItem->mapFromScene(scenePos);
    if (pItem->clip() && !pItem->contains(localPos))
        return nullptr;
    QList<QQuickItem*> children = pItem->childItems();
    std::stable_sort(children.begin(), children.end(), [](const QQuickItem* pA, const QQuickItem* pB) { return pA->z() < pB->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (QQuickItem* pTarget = pressTarget(*it, scenePos))
            return pTarget;
    }
    if ((pItem->acceptedMouseButtons() & Qt::LeftButton) && pItem->contains(localPos))
        return pItem;
    return nullptr;
}

QObject* findChildNamed(QObject* pParent, const QString& strName)
{
    if (QQuickItem* pItem = qobject_cast<QQuickItem*>(pParent)) {
        if (QObject* pFound = findInItems(pItem, strName))
            return pFound;
    }
    return pParent->findChild<QObject*>(strName);
}

} // namespace

QuickDriver::QuickDriver(QQuickWindow* pWindow)
    : m_pWindow(pWindow)
    , m_pSwaps(std::make_shared<QAtomicInt>(0))
{
    // The render thread sends frameSwapped and calls what it is connected to there. What it
    // calls belongs to the window (the connection's context) and holds the count itself, so
    // nothing it uses can be gone while the window sends: a receiver made for one wait
    // could be destroyed here just as that thread is about to call it.
    if (pWindow) {
        const std::shared_ptr<QAtomicInt> pSwaps = m_pSwaps;
        QObject::connect(
            pWindow, &QQuickWindow::frameSwapped, pWindow, [pSwaps] { pSwaps->ref(); }, Qt::DirectConnection);
    }
}

QQuickWindow* QuickDriver::windowOf(const QQmlApplicationEngine& engine)
{
    const QList<QObject*> roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
}

QString QuickDriver::screenshotDir()
{
    const QString strProgram = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return QStringLiteral(ZENTRO_SCREENSHOT_DIR "/") + strProgram;
}

bool QuickDriver::waitExposed(int nTimeoutMs)
{
    if (!m_pWindow)
        return false;
    if (!m_pWindow->isVisible())
        m_pWindow->show();
    m_pWindow->requestActivate();
    if (!QTest::qWaitForWindowExposed(m_pWindow, nTimeoutMs))
        return false;
    return waitFrame(nTimeoutMs);
}

bool QuickDriver::waitFrame(int nTimeoutMs)
{
    if (!m_pWindow)
        return false;
    const int nSeen = m_pSwaps->loadAcquire();
    m_pWindow->update();
    return QTest::qWaitFor([this, nSeen] { return m_pSwaps->loadAcquire() != nSeen; }, nTimeoutMs);
}

void QuickDriver::settle(int nMs)
{
    QTest::qWait(nMs);
    waitFrame();
}

QObject* QuickDriver::object(const QString& strPath) const
{
    if (!m_pWindow)
        return nullptr;
    QObject* pCurrent = m_pWindow->contentItem();
    const QStringList parts = strPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& strPart : parts) {
        QObject* pFound = findChildNamed(pCurrent, strPart);
        // The window's own children (e.g. objects declared at its root) are not items.
        if (!pFound && pCurrent == m_pWindow->contentItem())
            pFound = m_pWindow->findChild<QObject*>(strPart);
        if (!pFound)
            return nullptr;
        pCurrent = pFound;
    }
    return parts.isEmpty() ? nullptr : pCurrent;
}

QQuickItem* QuickDriver::item(const QString& strPath) const
{
    return qobject_cast<QQuickItem*>(object(strPath));
}

QVariant QuickDriver::property(const QString& strPath, const char* pName) const
{
    QObject* pObject = object(strPath);
    return pObject ? pObject->property(pName) : QVariant();
}

bool QuickDriver::setProperty(const QString& strPath, const char* pName, const QVariant& value) const
{
    QObject* pObject = object(strPath);
    return pObject && pObject->setProperty(pName, value);
}

bool QuickDriver::isShown(const QQuickItem* pItem) const
{
    if (!pItem || !m_pWindow || pItem->window() != m_pWindow || !pItem->isVisible())
        return false;
    for (const QQuickItem* p = pItem; p; p = p->parentItem()) {
        if (p->opacity() <= 0)
            return false;
    }
    const QPointF centre = scenePoint(pItem);
    return centre.x() >= 0 && centre.y() >= 0 && centre.x() < m_pWindow->width()
           && centre.y() < m_pWindow->height();
}

QPointF QuickDriver::scenePoint(const QQuickItem* pItem, qreal dRelX, qreal dRelY) const
{
    return pItem->mapToScene(QPointF(pItem->width() * dRelX, pItem->height() * dRelY));
}

QPointF QuickDriver::restingPoint(const QQuickItem* pItem, qreal dRelX, qreal dRelY) const
{
    // A click goes in as a press and a release with the events handled in between: on an
    // item still sliding or scaling in, the release would miss what the press hit. So the
    // click waits until the item stays where it is for a moment (within a bound, for an
    // item that keeps moving on purpose).
    QPointer<QQuickItem> item(const_cast<QQuickItem*>(pItem));
    const auto sceneRect = [&item] {
        return QRectF(item->mapToScene(QPointF(0, 0)), item->mapToScene(QPointF(item->width(), item->height())));
    };
    QElapsedTimer clock;
    clock.start();
    QRectF before = sceneRect();
    while (clock.elapsed() < 2000) {
        QTest::qWait(20);
        if (!item)
            return QPointF();
        const QRectF now = sceneRect();
        if (now == before)
            break;
        before = now;
    }
    return scenePoint(item, dRelX, dRelY);
}

qreal QuickDriver::effectiveOpacity(const QQuickItem* pItem)
{
    qreal dOpacity = 1;
    for (; pItem; pItem = pItem->parentItem())
        dOpacity *= pItem->opacity();
    return dOpacity;
}

QPoint QuickDriver::clearPoint(const QQuickItem* pItem, const QPointF& point) const
{
    // A mask or a tooltip fading out over the item takes every press until it is gone, and
    // on a busy machine its fade may take far longer than it says. Something see-through that
    // stays on top of the item (a shown dialog's mask) gets the click after the bound, as it
    // would a person's.
    QElapsedTimer clock;
    clock.start();
    while (m_pWindow && clock.elapsed() < 5000) {
        const QQuickItem* pTarget = pressTarget(m_pWindow->contentItem(), point);
        if (!pTarget || pTarget == pItem || pItem->isAncestorOf(pTarget) || pTarget->isAncestorOf(pItem)
            || effectiveOpacity(pTarget) >= 1)
            break;
        QTest::qWait(20);
    }
    return point.toPoint();
}

bool QuickDriver::click(QQuickItem* pItem, Qt::KeyboardModifiers modifiers)
{
    if (!isShown(pItem))
        return false;
    QTest::mouseClick(m_pWindow, Qt::LeftButton, modifiers, clearPoint(pItem, restingPoint(pItem)));
    return true;
}

bool QuickDriver::click(const QString& strPath, Qt::KeyboardModifiers modifiers)
{
    return click(item(strPath), modifiers);
}

bool QuickDriver::clickAt(QQuickItem* pItem, qreal dRelX, qreal dRelY)
{
    if (!isShown(pItem))
        return false;
    QTest::mouseClick(m_pWindow, Qt::LeftButton, Qt::NoModifier, clearPoint(pItem, restingPoint(pItem, dRelX, dRelY)));
    return true;
}

bool QuickDriver::press(QQuickItem* pItem)
{
    if (!isShown(pItem))
        return false;
    QTest::mousePress(m_pWindow, Qt::LeftButton, Qt::NoModifier, clearPoint(pItem, restingPoint(pItem)));
    return true;
}

bool QuickDriver::release(QQuickItem* pItem)
{
    if (!pItem || !m_pWindow)
        return false;
    QTest::mouseRelease(m_pWindow, Qt::LeftButton, Qt::NoModifier, scenePoint(pItem).toPoint());
    return true;
}

bool QuickDriver::drag(QQuickItem* pItem, const QPointF& delta, int nSteps)
{
    if (!isShown(pItem) || nSteps < 1)
        return false;
    const QPointF start = scenePoint(pItem);
    QTest::mousePress(m_pWindow, Qt::LeftButton, Qt::NoModifier, start.toPoint());
    for (int i = 1; i <= nSteps; ++i)
        QTest::mouseMove(m_pWindow, (start + delta * i / nSteps).toPoint(), 16);
    QTest::mouseRelease(m_pWindow, Qt::LeftButton, Qt::NoModifier, (start + delta).toPoint(), 16);
    return true;
}

bool QuickDriver::wheel(QQuickItem* pItem, int nDeltaY)
{
    if (!isShown(pItem))
        return false;
    const QPointF pos = scenePoint(pItem);
    QWheelEvent event(pos, m_pWindow->mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, nDeltaY),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_pWindow, &event);
    return true;
}

void QuickDriver::typeText(const QString& strText)
{
    for (const QChar ch : strText) {
        const QChar upper = ch.toUpper();
        // Letters and digits carry their key code; other characters (Chinese included) the
        // code of their character, which items treat as text like any unknown key.
        const Qt::Key key = static_cast<Qt::Key>(upper.unicode());
        QTest::sendKeyEvent(QTest::Click, m_pWindow.data(), key, QString(ch), Qt::NoModifier);
    }
}

void QuickDriver::keyClick(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_pWindow.data(), key, modifiers);
}

QImage QuickDriver::grab()
{
    return m_pWindow ? m_pWindow->grabWindow() : QImage();
}

QString QuickDriver::screenshot(const QString& strName, const QQuickItem* pCrop, int nMargin)
{
    if (!m_pWindow)
        return QString();
    // A dialog is taken once it has stopped scaling in.
    if (pCrop)
        restingPoint(pCrop);
    waitFrame();
    QImage image = grab();
    if (image.isNull())
        return QString();
    if (pCrop) {
        const qreal dRatio = image.width() / qMax<qreal>(1, m_pWindow->width());
        QRectF rect = pCrop->mapRectToScene(QRectF(0, 0, pCrop->width(), pCrop->height()));
        rect.adjust(-nMargin, -nMargin, nMargin, nMargin);
        const QRect pixels = QRect(qFloor(rect.x() * dRatio), qFloor(rect.y() * dRatio),
                                   qCeil(rect.width() * dRatio), qCeil(rect.height() * dRatio))
                                 .intersected(image.rect());
        if (!pixels.isEmpty())
            image = image.copy(pixels);
    }
    QString strFile = strName;
    strFile.replace(QRegularExpression(QStringLiteral("[^\\w.-]+"), QRegularExpression::UseUnicodePropertiesOption),
                    QStringLiteral("_"));
    const QDir dir(screenshotDir());
    if (!dir.mkpath(QStringLiteral(".")))
        return QString();
    const QString strPath = dir.filePath(strFile + QStringLiteral(".png"));
    return image.save(strPath, "PNG") ? strPath : QString();
}
