#ifndef MAINWINDOWTEST_H
#define MAINWINDOWTEST_H

#include "demovenuecloud.h"
#include "qmlwarningguard.h"
#include "quickdriver.h"

#include <QObject>
#include <QPoint>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <memory>

class AccessibleWalker;
class CMainApp;
class CModuleManager;
class QQuickItem;

// The main program's window as the operator meets it: the real application object, the
// scene loaded from qrc:/qml/main.qml as the entry point loads it, under a real X display,
// against the cloud stand-in serving a copy of the demo venue over TLS. Every warning fails
// the test that is running.
class MainWindowTest : public QObject
{
    Q_OBJECT

protected:
    CMainApp* app() const;
    CModuleManager* manager() const;
    CloudSimulator& cloud() { return m_cloud; }
    const CloudSimulator& cloud() const { return m_cloud; }
    // The stand-in's venue, for another installer's uploads.
    DemoVenueCloud& venue() { return m_venue; }
    QuickDriver& driver() const { return *m_pDriver; }
    QQuickWindow* window() const { return m_pDriver ? m_pDriver->window() : nullptr; }
    QmlWarningGuard& warnings() { return m_warnings; }

    // For initTestCase: starts the stand-in and loads the window; false with a message in
    // errorString() otherwise. With bSongService the stand-in also answers the song
    // catalogue's pages as the WeChat service (port 443).
    bool startUp(bool bSongService = false);
    // For cleanup: the window is back on the home page (or the login page) with no dialog,
    // nothing modified and the stand-in's uploads working; false when a warning came.
    bool tidyUp();
    // For cleanupTestCase.
    void shutDown();
    QString errorString() const { return m_strError; }

    // A design size as the scene scales it (the frame's _D).
    int D(int nSize) const;
    // Lets the scene's animations end (the longest slide takes 500 ms).
    void settle(int nMs = 600) { m_pDriver->settle(nMs); }

    // Logs in through the page: types into the three inputs and presses "登录".
    bool loginThroughPage(const QString& strUser, const QString& strPassword, const QString& strAccount);
    // Logs in as the demo's advanced user and waits for the home page.
    bool loginAsAdmin();
    // Shows the login page and logs in through the manager, with the demo venue's account;
    // true once the user of that grade is in and the login page has gone.
    bool logInThroughManager(const QString& strUser, const QString& strPassword, bool bAdvanced);
    // Opens a module by its tile and waits until its first template's page has arrived.
    bool openModule(const QString& strModuleId);

    // The parameter page: the row of the selected group with that label (-1 when none), its
    // field scrolled into view (null when the grid has no such row), and a part of that
    // field ("label", "editor", "valueText", "dropArrow", "ellipsis", "comment", ...).
    int paramRow(const QString& strLabel) const;
    QQuickItem* paramField(int nRow);
    QQuickItem* paramPart(int nRow, const QString& strPart);
    // A click on the value's right end of a row, where the drop arrow or the ellipsis sits.
    bool clickValueEnd(int nRow);
    // Selects a group through its tab's accessible action, as a screen reader does, and
    // waits for its rows.
    bool chooseGroup(int nGroup);
    // Selects a template through its row's accessible action and waits for its page.
    bool chooseTemplate(int nIndex);
    // Clicks a choice of the shown drop-down list and waits for the list to hide.
    bool pickChoice(const QString& strChoice);
    // Types a search into the default-songs dialog, in place of what its input held, and
    // starts it with Return.
    bool searchDefaultSongs(const QString& strText);

    // The frame (MainForm), whose functions the pages call.
    QObject* frame() const;
    // Waits until the configuration area has slid out completely (the home page has the
    // keyboard again).
    bool waitForHomePage();

    // The frame's item of that id (objectName) and whether a person sees it.
    QQuickItem* frameItem(const QString& strName) const;
    bool isShown(const QString& strName) const;
    // The dialog the frame shows, by objectName; "" when none.
    QString shownDialog() const;
    // The tooltip's text while it shows, else "".
    QString tooltip() const;
    // Hides the tooltip at once, as a click on it does (while it shows and fades it lies
    // over what is under it); true once it has gone.
    bool dismissTooltip();
    // The open module's title in the navigation bar, with its "*" while edits are unsaved.
    QString moduleTitle() const;
    // The question box's question while it shows, else "".
    QString question() const;
    // Clicks one of the question box's answers: "cancelButton", "closeButton" (否) or
    // "sureButton" (是).
    bool answer(const QString& strButton);
    // Where that answer lies while the question box shows (it is centred on the frame),
    // whether it shows now or not: the place a person clicks.
    QPoint answerPlace(const QString& strButton) const;
    // The input of the login page that has the keyboard ("userInput", "passwordInput",
    // "accountInput"); empty when none has.
    QString loginInputWithFocus() const;

    // The frame's areas that a click reaches on purpose without being accessible elements:
    // the masks behind a dialog (a click beside the dialog closes it, as Escape does) and the
    // strips that hand the keyboard focus on before a press goes through.
    static void allowFrameAreas(AccessibleWalker& walker);

    // Every image of the window with a source that is not loaded (path and status), in the
    // shown part of the scene; empty when all are Ready.
    QStringList imagesNotReady() const;

    // The query's "method" of every request the stand-in answered with that status (0: any).
    QStringList cloudMethods(int nStatus = 0) const;
    int uploadCount() const { return cloudMethods().count(QStringLiteral("set_param")); }

    // Calls a QML function of an object found by objectName path.
    QVariant call(const QString& strPath, const char* pFunction, const QVariant& arg = QVariant());

private:
    // The stand-in serves the delivered demo venue again and the manager has read it.
    bool resetVenue();

    QmlWarningGuard m_warnings;
    DemoVenueCloud m_venue;
    CloudSimulator& m_cloud = m_venue.cloud();
    std::unique_ptr<QQmlApplicationEngine> m_pEngine;
    std::unique_ptr<QuickDriver> m_pDriver;
    QString m_strError;
};

#endif
