/*
 * Flattens the accessibility tree of a window into a list of elements and uses it to find, operate
 * and check its controls. The list is a snapshot: refresh fills it through walk, and the queries
 * read it without looking for new elements, so it must be refreshed after the scene changes.
 * Checking runs both ways: problems looks for faults in the listed elements, then
 * collectUnreachable goes through the Qt Quick items for inputs and press areas that no suitable
 * element stands for. Only press and toggle act on the live interface.
 */
#include "accessiblewalker.h"

#include "quickdriver.h"

#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

namespace {

// Roles of elements a person acts on: each needs a name.
bool isActingRole(QAccessible::Role role)
{
    // Used in two places: such a role makes an element pressable even if it offers no action, and
    // it is what a mouse area's element must have to count as reachable.
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::ListItem:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ToolTip:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Cell:
    case QAccessible::TreeItem:
        return true;
    default:
        return false;
    }
}

// QObject::isSignalConnected is protected; QtQuick asks it the same way for its mouse areas,
// and it also sees handlers written in QML.
class SignalProbe : public QObject
{
public:
    static bool isConnected(const QObject* pObject, const QMetaMethod& signal)
    {
        // Named through the derived class, called on the object as what it is: a cast to
        // SignalProbe would claim a type the object does not have.
        bool (QObject::*isSignalConnected)(const QMetaMethod&) const = &SignalProbe::isSignalConnected;
        return (pObject->*isSignalConnected)(signal);
    }
};

// Tells areas that react to a press from those that only track hovering or scrolling. The method
// list includes inherited signals, and comparing bare names covers them whatever their arguments
// are.
bool hasPressHandler(const QObject* pObject)
{
    static const QSet<QByteArray> actions = {"clicked", "pressed", "released", "doubleClicked",
                                             "pressAndHold"};
    const QMetaObject* pMeta = pObject->metaObject();
    for (int i = 0; i < pMeta->methodCount(); ++i) {
        const QMetaMethod method = pMeta->method(i);
        if (method.methodType() == QMetaMethod::Signal && actions.contains(method.name())
            && SignalProbe::isConnected(pObject, method))
            return true;
    }
    return false;
}

QString roleName(QAccessible::Role role)
{
    static const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    const char* pName = roles.valueToKey(role);
    // A role without a key in the enum gives null; its number in hexadecimal stands in, so the
    // text is never empty.
    return pName ? QString::fromLatin1(pName) : QString::number(role, 16);
}

// Gives enough to find an item that may have no name: its class, its own name if set, the nearest
// named ancestor and its position.
QString describeItem(const QQuickItem* pItem)
{
    QString str = QString::fromLatin1(pItem->metaObject()->className());
    if (!pItem->objectName().isEmpty())
        str += QStringLiteral(" \"%1\"").arg(pItem->objectName());
    for (const QQuickItem* pParent = pItem->parentItem(); pParent; pParent = pParent->parentItem()) {
        if (!pParent->objectName().isEmpty()) {
            str += QStringLiteral(" in \"%1\"").arg(pParent->objectName());
            break;
        }
    }
    // The centre in scene coordinates: an unscaled item of 100 by 40 with its corner at (10, 20)
    // is reported at (60, 40).
    const QPointF centre = pItem->mapToScene(QPointF(pItem->width() / 2, pItem->height() / 2));
    return str + QStringLiteral(" at (%1, %2)").arg(qRound(centre.x())).arg(qRound(centre.y()));
}

} // namespace

QQuickItem* AccessibleElement::item() const
{
    // Null for elements that are not Qt Quick items, such as the window itself; callers use this
    // to tell them apart.
    return qobject_cast<QQuickItem*>(pObject.data());
}

bool AccessibleElement::isPressable() const
{
    return actions.contains(QAccessibleActionInterface::pressAction())
           || actions.contains(QAccessibleActionInterface::toggleAction()) || isActingRole(role);
}

AccessibleWalker::AccessibleWalker(QWindow* pWindow)
    : m_pWindow(pWindow)
{
    refresh();
}

void AccessibleWalker::activate()
{
    // Tells QtQuick's items that an assistive technology listens; they publish their roles.
    QAccessible::setActive(true);
}

void AccessibleWalker::refresh()
{
    // Cleared first, so without a window or a root interface the list is empty and not out of
    // date.
    m_elements.clear();
    if (!m_pWindow)
        return;
    if (QAccessibleInterface* pRoot = QAccessible::queryAccessibleInterface(m_pWindow.data()))
        walk(pRoot, QString(), 0);
}

// Adds the element before its children, so the list is in tree order. find depends on that for its
// first match, and dump for its indentation.
void AccessibleWalker::walk(QAccessibleInterface* pInterface, const QString& strParentPath, int nDepth)
{
    // Deeper than any real scene: a cycle in the tree.
    if (!pInterface || !pInterface->isValid() || nDepth > 128)
        return;
    AccessibleElement element;
    element.pInterface = pInterface;
    element.pObject = pInterface->object();
    element.role = pInterface->role();
    element.strName = pInterface->text(QAccessible::Name);
    // Objects without this property yield an invalid value, which becomes an empty string.
    if (element.pObject)
        element.strPlaceholder = element.pObject->property("placeholderText").toString();
    element.strDescription = pInterface->text(QAccessible::Description);
    element.strValue = pInterface->text(QAccessible::Value);
    element.state = pInterface->state();
    if (QAccessibleActionInterface* pActions = pInterface->actionInterface())
        element.actions = pActions->actionNames();
    element.nDepth = nDepth;
    element.strPath = strParentPath.isEmpty() ? QString() : strParentPath + QStringLiteral(" > ");
    // Each level adds its role and name, for example: Window "Main" > Button "OK".
    element.strPath += QStringLiteral("%1 \"%2\"").arg(roleName(element.role), element.strName);

    if (QQuickItem* pItem = element.item()) {
        // The accessible state alone is not enough: an item also needs a visible window and an
        // opacity above zero, counting its ancestors.
        element.bShown = !element.state.invisible && pItem->isVisible() && pItem->window()
                         && pItem->window()->isVisible() && QuickDriver::effectiveOpacity(pItem) > 0;
    } else if (QWindow* pWindow = qobject_cast<QWindow*>(element.pObject.data())) {
        element.bShown = pWindow->isVisible();
    } else {
        element.bShown = !element.state.invisible;
    }
    m_elements.append(element);

    const QString strPath = element.strPath;
    const int nChildren = pInterface->childCount();
    for (int i = 0; i < nChildren; ++i)
        walk(pInterface->child(i), strPath, nDepth + 1);
}

QVector<AccessibleElement> AccessibleWalker::shownElements() const
{
    QVector<AccessibleElement> shown;
    for (const AccessibleElement& element : m_elements) {
        if (element.bShown)
            shown.append(element);
    }
    return shown;
}

QStringList AccessibleWalker::problems() const
{
    QStringList list;
    for (const AccessibleElement& element : m_elements) {
        const QQuickItem* pItem = element.item();
        // Such an item cannot be seen but is still offered to assistive technology. It has to be
        // tested before the next check, which skips elements that are not shown.
        if (pItem && !element.state.invisible && pItem->isVisible() && QuickDriver::effectiveOpacity(pItem) <= 0)
            list.append(QStringLiteral("transparent but not invisible: %1").arg(element.strPath));
        if (!element.bShown || !element.isPressable())
            continue;
        if (element.role == QAccessible::NoRole || element.role == QAccessible::Client)
            list.append(QStringLiteral("no role: %1").arg(element.strPath));
        // Trimmed, so a name made of blanks counts as missing.
        if (element.spokenName().trimmed().isEmpty())
            list.append(QStringLiteral("no name: %1").arg(element.strPath));
    }
    // The search for unreachable items needs a Qt Quick scene; for other windows only the checks
    // above apply.
    if (QQuickWindow* pWindow = qobject_cast<QQuickWindow*>(m_pWindow.data()))
        collectUnreachable(pWindow->contentItem(), &list);
    return list;
}

// Exempts the named item together with everything below it, as the search stops there.
void AccessibleWalker::allowUnreachable(const QString& strObjectName)
{
    m_allowedUnreachable.append(strObjectName);
}

void AccessibleWalker::collectUnreachable(QQuickItem* pItem, QStringList* pProblems) const
{
    // Ends the whole branch: children of a hidden, disabled or fully transparent item cannot be
    // used either.
    if (!pItem || !pItem->isVisible() || !pItem->isEnabled() || pItem->opacity() <= 0)
        return;
    if (m_allowedUnreachable.contains(pItem->objectName()))
        return;

    // The types are compared by class name because these Qt Quick classes are private. A mouse
    // area without a press handler is left out.
    const bool bMouseArea = pItem->inherits("QQuickMouseArea") && hasPressHandler(pItem);
    const bool bInput = pItem->inherits("QQuickTextInput") || pItem->inherits("QQuickTextEdit");
    if (bMouseArea || bInput) {
        const AccessibleElement owner = elementOf(pItem);
        // The nearest element may belong to an ancestor, such as the button around a mouse area.
        // Any acting role will do for an area, but an input needs an editable text.
        const bool bReached = owner.isValid() && owner.bShown
                              && (bInput ? owner.role == QAccessible::EditableText : isActingRole(owner.role));
        if (!bReached)
            pProblems->append(QStringLiteral("%1 not reachable by accessibility: %2")
                                  .arg(bInput ? QStringLiteral("input") : QStringLiteral("pressable area"),
                                       describeItem(pItem)));
    }
    const QList<QQuickItem*> children = pItem->childItems();
    for (QQuickItem* pChild : children)
        collectUnreachable(pChild, pProblems);
}

// Returns the first shown match in tree order. NoRole accepts any role, and without a match the
// result is an element that is not valid.
AccessibleElement AccessibleWalker::find(const QString& strName, QAccessible::Role role) const
{
    for (const AccessibleElement& element : m_elements) {
        if (element.bShown && element.spokenName() == strName && (role == QAccessible::NoRole || element.role == role))
            return element;
    }
    return AccessibleElement();
}

// Starts at the item itself and climbs until an ancestor has an element. Hidden elements are
// returned too, so callers must look at bShown.
AccessibleElement AccessibleWalker::elementOf(const QQuickItem* pItem) const
{
    for (; pItem; pItem = pItem->parentItem()) {
        for (const AccessibleElement& element : m_elements) {
            if (element.pObject == pItem)
                return element;
        }
    }
    return AccessibleElement();
}

// Unlike find, this includes elements that are not shown.
QVector<AccessibleElement> AccessibleWalker::findAll(QAccessible::Role role) const
{
    QVector<AccessibleElement> found;
    for (const AccessibleElement& element : m_elements) {
        if (element.role == role)
            found.append(element);
    }
    return found;
}

bool AccessibleWalker::press(const AccessibleElement& element)
{
    return doAction(element, QAccessibleActionInterface::pressAction());
}

bool AccessibleWalker::toggle(const AccessibleElement& element)
{
    return doAction(element, QAccessibleActionInterface::toggleAction());
}

bool AccessibleWalker::doAction(const AccessibleElement& element, const QString& strAction)
{
    // The element may be older than the scene, so its object is checked before the interface is
    // touched. Elements without an object are refused.
    if (!element.isValid() || !element.pObject || !element.pInterface->isValid())
        return false;
    QAccessibleActionInterface* pActions = element.pInterface->actionInterface();
    // An action the element does not offer is reported as false. True means that the action was
    // requested, not that it had an effect.
    if (!pActions || !pActions->actionNames().contains(strAction))
        return false;
    pActions->doAction(strAction);
    return true;
}

QString AccessibleWalker::dump() const
{
    QString str;
    for (const AccessibleElement& element : m_elements) {
        // Two spaces for each level, so an element at depth 3 starts after six.
        str += QString(element.nDepth * 2, QLatin1Char(' '));
        str += QStringLiteral("%1 \"%2\"").arg(roleName(element.role), element.strName);
        if (element.state.passwordEdit)
            str += QStringLiteral(" password \"%1\"").arg(element.strPlaceholder);
        if (!element.strValue.isEmpty())
            str += QStringLiteral(" value \"%1\"").arg(element.strValue);
        if (element.state.checkable)
            str += element.state.checked ? QStringLiteral(" [checked]") : QStringLiteral(" [unchecked]");
        if (!element.bShown)
            str += QStringLiteral(" (hidden)");
        if (!element.actions.isEmpty())
            str += QStringLiteral(" {%1}").arg(element.actions.join(QLatin1Char(',')));
        str += QLatin1Char('\n');
    }
    return str;
}
