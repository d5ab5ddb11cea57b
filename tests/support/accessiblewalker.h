#ifndef ACCESSIBLEWALKER_H
#define ACCESSIBLEWALKER_H

#include <QAccessible>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

class QQuickItem;
class QWindow;

// One element of a window's accessible tree, as a screen reader or an automation tool sees
// it. The interface belongs to Qt's accessibility cache: walk again after the scene changes.
struct AccessibleElement
{
    QAccessibleInterface* pInterface = nullptr;
    QPointer<QObject> pObject;
    QAccessible::Role role = QAccessible::NoRole;
    QString strName;
    // The object's placeholderText: Qt names no password input, its placeholder names it.
    QString strPlaceholder;
    QString strDescription;
    // The element's value text (an input's text, a combo box's choice).
    QString strValue;
    QStringList actions;
    QAccessible::State state;
    // Roles and names from the window down to this element, for messages.
    QString strPath;
    int nDepth = 0;
    // Seen on screen: the item and its parents are visible and none is fully transparent.
    bool bShown = false;

    bool isValid() const { return pInterface != nullptr; }
    QQuickItem* item() const;
    bool isPressable() const;
    // The name a person hears: the accessible name, or a password input's placeholder.
    QString spokenName() const { return strName.isEmpty() && state.passwordEdit ? strPlaceholder : strName; }
    bool isCheckable() const { return state.checkable; }
    bool isChecked() const { return state.checked; }
};

// Walks the accessible tree of a window from QAccessible::queryAccessibleInterface down and
// checks that a person who cannot see the screen reaches everything they can act on:
//
//     AccessibleWalker walker(driver.window());
//     QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
//     AccessibleElement sure = walker.find(QStringLiteral("确定"), QAccessible::Button);
//     QVERIFY(AccessibleWalker::press(sure));      // does exactly what a click does
//
// Call activate() once before the scene is loaded, so QtQuick's own items (text fields,
// Controls 2) also publish their roles as they do for a running screen reader.
class AccessibleWalker
{
public:
    explicit AccessibleWalker(QWindow* pWindow);

    static void activate();

    // Walks the tree again (after the scene changed).
    void refresh();

    // Every element, depth first, the window first.
    const QVector<AccessibleElement>& elements() const { return m_elements; }
    // Elements that are shown on screen.
    QVector<AccessibleElement> shownElements() const;

    // What is wrong, one line each; empty when all is well:
    // - a shown element a person can act on (press or toggle action, or the role of a button,
    //   check box, radio button, combo box, input, list item, tab, menu item or link) without
    //   a role or without a name (a password input is named by its placeholderText);
    // - an element whose item is hidden by opacity 0 but not invisible to accessibility;
    // - a shown, enabled mouse area with a click, press or release handler, or a shown text
    //   input, that is not an accessible element of an acting role itself nor inside one
    //   (a person using a screen reader could not find it). Name deliberate exceptions with
    //   allowUnreachable().
    QStringList problems() const;
    // Items (by objectName) that may be pressed without being accessible, such as the mask
    // behind a dialog whose click only closes the dialog.
    void allowUnreachable(const QString& strObjectName);

    // First shown element with this spoken name (and this role, unless NoRole); invalid when
    // none.
    AccessibleElement find(const QString& strName, QAccessible::Role role = QAccessible::NoRole) const;
    // The element of this item, or of its nearest accessible ancestor.
    AccessibleElement elementOf(const QQuickItem* pItem) const;
    QVector<AccessibleElement> findAll(QAccessible::Role role) const;

    // Runs the element's press (or toggle) action; false when it has none.
    static bool press(const AccessibleElement& element);
    static bool toggle(const AccessibleElement& element);
    static bool doAction(const AccessibleElement& element, const QString& strAction);

    // The tree as indented text (role, name, value, state), for failure messages.
    QString dump() const;

private:
    void walk(QAccessibleInterface* pInterface, const QString& strParentPath, int nDepth);
    void collectUnreachable(QQuickItem* pItem, QStringList* pProblems) const;

    QPointer<QWindow> m_pWindow;
    QVector<AccessibleElement> m_elements;
    QStringList m_allowedUnreachable;
};

#endif
