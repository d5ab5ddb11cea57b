#include "mainwindowtest.h"

#include "accessiblewalker.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "mainscene.h"
#include "testenvironment.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

const char* const kDialogs[] = {
    "questionBox", "comboLanguge", "deviceInformationBox", "dlgTextInput", "dlgStbSignal",
    "rectAddTemp", "rectDropdown", "recUserOperate", "dlgSetDefaultSongs", "dlgSetAutoPoweroff",
    "ipConfiguration",
};

void collectImages(QQuickItem* pItem, QStringList* pBad)
{
    if (pItem->inherits("QQuickImage")) {
        const QUrl source = pItem->property("source").toUrl();
        const int nStatus = pItem->property("status").toInt();
        // Image.Ready is 1.
        if (!source.isEmpty() && nStatus != 1)
            pBad->append(QStringLiteral("%1 (status %2)").arg(source.toString()).arg(nStatus));
    }
    const QList<QQuickItem*> children = pItem->childItems();
    for (QQuickItem* pChild : children)
        collectImages(pChild, pBad);
}

} // namespace

CMainApp* MainWindowTest::app() const
{
    return static_cast<CMainApp*>(QCoreApplication::instance());
}

CModuleManager* MainWindowTest::manager() const
{
    return app()->moduleManager();
}

bool MainWindowTest::resetVenue()
{
    if (!m_venue.reload())
        return false;
    if (manager()->clubId() < 1)
        return true;
    // The manager takes the delivered venue again, as at a fresh start: a venue-data answer
    // alone keeps the pages an earlier case loaded.
    for (const char* pszModule : {"touchScreen", "controller", "serialPort", "setTopBox", "spotlight", "effector"})
        manager()->moduleById(QLatin1String(pszModule))->m_data.templates.clear();
    m_cloud.clearRequests();
    manager()->refreshData();
    return QTest::qWaitFor([this] {
        for (const CloudRequest& request : m_cloud.requests()) {
            if (request.request.query().queryItemValue(QStringLiteral("method")) == QLatin1String("init"))
                return true;
        }
        return false;
    }, 10000) && QTest::qWaitFor([this] { return manager()->moduleById(QStringLiteral("serialPort"))->m_data.templates.size() == 4; }, 5000);
}

bool MainWindowTest::startUp(bool bSongService)
{
    m_warnings.install();
    AccessibleWalker::activate();
    // The tests close the window and show it again.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    if (!TestEnvironment::inPrivateNetwork()) {
        m_strError = QStringLiteral("run through netns-run");
        return false;
    }
    if (!m_venue.start(bSongService)) {
        m_strError = m_venue.errorString();
        return false;
    }

    m_pEngine = std::make_unique<QQmlApplicationEngine>();
    if (!loadMainScene(*m_pEngine, manager())) {
        m_strError = QStringLiteral("qrc:/qml/main.qml has no root object");
        return false;
    }
    m_pDriver = std::make_unique<QuickDriver>(QuickDriver::windowOf(*m_pEngine));
    if (!m_pDriver->window() || !m_pDriver->waitExposed()) {
        m_strError = QStringLiteral("the window did not show");
        return false;
    }
    settle();
    return true;
}

bool MainWindowTest::tidyUp()
{
    if (m_pDriver) {
        if (!window()->isVisible())
            driver().waitExposed();
        if (isShown(QStringLiteral("recUserOperate")))
            QMetaObject::invokeMethod(frame(), "closeUserMenu");
        if (!shownDialog().isEmpty())
            QMetaObject::invokeMethod(frame(), "hide");
        // A tooltip of this test is not the next one's: while it fades out it still takes
        // the clicks on what lies under it.
        QMetaObject::invokeMethod(driver().object(QStringLiteral("tipMain")), "hide");
    }
    // An upload still running would end in the next test.
    const bool bIdle = QTest::qWaitFor([this] {
        const CModule* pModule = manager()->moduleById(manager()->currentModule());
        return !pModule || !pModule->isUploading();
    }, 20000);
    if (!bIdle)
        qWarning("an upload did not end");
    manager()->stopSwitchSongTest();
    manager()->close();
    m_cloud.failUploads(0);
    if (m_pDriver) {
        if (isShown(QStringLiteral("rectConfigureArea")))
            QMetaObject::invokeMethod(frame(), "closeConfigure");
        // The slides and fades end, however slowly a busy machine draws them.
        const bool bSettled = QTest::qWaitFor([this] {
            return shownDialog().isEmpty() && !isShown(QStringLiteral("rectDlgMask"))
                   && !isShown(QStringLiteral("rectConfigureArea"))
                   && !isShown(QStringLiteral("tipMain"));
        }, 10000);
        if (!bSettled)
            qWarning("the window did not return to its page");
        settle();
    }
    if (!resetVenue())
        qWarning("the demo venue could not be restored");
    m_cloud.clearRequests();
    const bool bClean = m_warnings.isClean();
    if (!bClean)
        m_strError = m_warnings.report();
    m_warnings.takeMessages();
    return bClean;
}

void MainWindowTest::shutDown()
{
    m_pDriver.reset();
    // The scene goes as the program's does.
    if (m_pEngine)
        finishMainScene(*m_pEngine);
    m_pEngine.reset();
    // Requests still in flight end with the manager: the application object deletes it
    // before the network managers go.
    m_cloud.stop();
}

int MainWindowTest::D(int nSize) const
{
    return manager()->calculateUiSize(nSize);
}

bool MainWindowTest::loginThroughPage(const QString& strUser, const QString& strPassword, const QString& strAccount)
{
    const std::pair<const char*, QString> fields[] = {
        {"userInput", strUser}, {"passwordInput", strPassword}, {"accountInput", strAccount}};
    for (const auto& field : fields) {
        if (!driver().click(QStringLiteral("inputDialog/%1/input").arg(QLatin1String(field.first))))
            return false;
        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        driver().keyClick(Qt::Key_Delete);
        driver().typeText(field.second);
    }
    if (!driver().click(QStringLiteral("inputDialog/loginButton")))
        return false;
    return QTest::qWaitFor([this] { return !manager()->loginAgain(); }, 10000);
}

bool MainWindowTest::loginAsAdmin()
{
    if (manager()->loginAgain()
        && !loginThroughPage(QStringLiteral("admin"), QStringLiteral("zentro-demo"), QStringLiteral("623045905")))
        return false;
    settle(300);
    return !isShown(QStringLiteral("inputDialog"));
}

bool MainWindowTest::logInThroughManager(const QString& strUser, const QString& strPassword, bool bAdvanced)
{
    manager()->setLoginAgain(true);
    if (!manager()->userLogin(strUser, strPassword, QStringLiteral("623045905")))
        return false;
    const bool bIn = QTest::qWaitFor([&] { return !manager()->loginAgain() && manager()->isAdvancedUser() == bAdvanced; }, 10000);
    settle();
    return bIn && !isShown(QStringLiteral("inputDialog"));
}

bool MainWindowTest::openModule(const QString& strModuleId)
{
    if (!driver().click(QStringLiteral("pageHome/tile_") + strModuleId))
        return false;
    const bool bOpened = QTest::qWaitFor([&] {
        return manager()->currentModule() == strModuleId && manager()->templateCount() > 0
               && !manager()->templateAt(0).groups.empty();
    }, 10000);
    // The area has slid in completely, however slowly a busy machine draws.
    const bool bSlidIn = QTest::qWaitFor([this] {
        const QQuickItem* pArea = frameItem(QStringLiteral("rectConfigureArea"));
        return pArea && pArea->isVisible() && pArea->x() == 0 && !frame()->property("isHomePageActive").toBool();
    }, 10000);
    settle(100);
    return bOpened && bSlidIn;
}

bool MainWindowTest::waitForHomePage()
{
    return QTest::qWaitFor([this] {
        const QQuickItem* pArea = frameItem(QStringLiteral("rectConfigureArea"));
        return pArea && !pArea->isVisible() && frame()->property("isHomePageActive").toBool();
    }, 10000);
}

int MainWindowTest::paramRow(const QString& strLabel) const
{
    for (int i = 0; i < manager()->paramCount(); ++i) {
        if (manager()->paramAt(i).strLabel == strLabel)
            return i;
    }
    return -1;
}

QQuickItem* MainWindowTest::paramField(int nRow)
{
    QQuickItem* pGrid = frameItem(QStringLiteral("propertyPage/propertyGrid"));
    if (!pGrid || nRow < 0 || nRow >= manager()->paramCount())
        return nullptr;
    // The least scroll that shows the row whole (a view's "Contain"); the page's own grid
    // takes its arguments as QML does.
    if (pGrid->metaObject()->indexOfMethod("positionViewAtIndex(int,int)") >= 0)
        QMetaObject::invokeMethod(pGrid, "positionViewAtIndex", Q_ARG(int, nRow), Q_ARG(int, 4));
    else
        QMetaObject::invokeMethod(pGrid, "positionViewAtIndex", Q_ARG(QVariant, nRow), Q_ARG(QVariant, 4));
    driver().waitFrame();
    return frameItem(QStringLiteral("propertyPage/field_%1").arg(nRow));
}

QQuickItem* MainWindowTest::paramPart(int nRow, const QString& strPart)
{
    return paramField(nRow) ? frameItem(QStringLiteral("propertyPage/field_%1/%2").arg(nRow).arg(strPart)) : nullptr;
}

bool MainWindowTest::clickValueEnd(int nRow)
{
    QQuickItem* pValue = paramPart(nRow, QStringLiteral("valueText"));
    return pValue && driver().clickAt(pValue, 0.97, 0.5);
}

bool MainWindowTest::chooseGroup(int nGroup)
{
    if (nGroup < 0 || nGroup >= manager()->groupCount())
        return false;
    AccessibleWalker walker(window());
    const AccessibleElement tab = walker.find(manager()->groupAt(nGroup).strTitle, QAccessible::PageTab);
    if (!AccessibleWalker::press(tab))
        return false;
    const bool bChosen = QTest::qWaitFor([&] { return manager()->cache().curSubtype == nGroup; }, 5000);
    settle(100);
    return bChosen;
}

bool MainWindowTest::chooseTemplate(int nIndex)
{
    if (nIndex < 0 || nIndex >= manager()->templateCount())
        return false;
    AccessibleWalker walker(window());
    const AccessibleElement row = walker.find(manager()->templateAt(nIndex).strName, QAccessible::ListItem);
    if (!AccessibleWalker::press(row))
        return false;
    const bool bChosen = QTest::qWaitFor([&] {
        return manager()->curRoom() == nIndex && !manager()->templateAt(nIndex).groups.empty() && manager()->paramCount() > 0;
    }, 10000);
    settle(100);
    return bChosen;
}

bool MainWindowTest::pickChoice(const QString& strChoice)
{
    AccessibleWalker walker(window());
    const AccessibleElement entry = walker.find(strChoice, QAccessible::ListItem);
    if (!entry.isValid() || !driver().click(entry.item()))
        return false;
    return QTest::qWaitFor([this] { return shownDialog().isEmpty(); }, 3000);
}

bool MainWindowTest::searchDefaultSongs(const QString& strText)
{
    if (!driver().click(QStringLiteral("dlgSetDefaultSongs/searchInput")))
        return false;
    driver().keyClick(Qt::Key_A, Qt::ControlModifier);
    driver().keyClick(Qt::Key_Delete);
    driver().typeText(strText);
    driver().keyClick(Qt::Key_Return);
    return true;
}

QObject* MainWindowTest::frame() const
{
    return m_pDriver ? m_pDriver->object(QStringLiteral("mainForm")) : nullptr;
}

QQuickItem* MainWindowTest::frameItem(const QString& strName) const
{
    return m_pDriver ? m_pDriver->item(strName) : nullptr;
}

bool MainWindowTest::isShown(const QString& strName) const
{
    return m_pDriver && m_pDriver->isShown(frameItem(strName));
}

QString MainWindowTest::shownDialog() const
{
    for (const char* pszName : kDialogs) {
        if (isShown(QLatin1String(pszName)))
            return QLatin1String(pszName);
    }
    return QString();
}

QString MainWindowTest::tooltip() const
{
    QQuickItem* pTip = frameItem(QStringLiteral("tipMain"));
    return pTip && pTip->isVisible() ? pTip->property("text").toString() : QString();
}

QString MainWindowTest::question() const
{
    return isShown(QStringLiteral("questionBox")) ? frameItem(QStringLiteral("questionBox"))->property("strText").toString()
                                                  : QString();
}

bool MainWindowTest::answer(const QString& strButton)
{
    return driver().click(QStringLiteral("questionBox/") + strButton);
}

QPoint MainWindowTest::answerPlace(const QString& strButton) const
{
    const QQuickItem* pBox = frameItem(QStringLiteral("questionBox"));
    const QQuickItem* pButton = frameItem(QStringLiteral("questionBox/") + strButton);
    if (!pBox || !pButton)
        return QPoint(-1, -1);
    // A hidden box is drawn at half its size around its centre: the button's place is taken
    // from the box's own coordinates, which its scale leaves alone.
    const QPointF centre(pBox->width() / 2, pBox->height() / 2);
    const QPointF offset = pButton->mapToItem(pBox, QPointF(pButton->width() / 2, pButton->height() / 2)) - centre;
    return (pBox->mapToScene(centre) + offset).toPoint();
}

QString MainWindowTest::loginInputWithFocus() const
{
    for (const char* pszInput : {"userInput", "passwordInput", "accountInput"}) {
        const QQuickItem* pInput = frameItem(QStringLiteral("inputDialog/%1/input").arg(QLatin1String(pszInput)));
        if (pInput && pInput->hasActiveFocus())
            return QLatin1String(pszInput);
    }
    return QString();
}

void MainWindowTest::allowFrameAreas(AccessibleWalker& walker)
{
    const char* const kAreas[] = {"maskArea", "forgotMaskArea", "gridShade", "barFocusArea", "stripFocusArea",
                                  "fieldArea", "listFocusArea"};
    for (const char* pszArea : kAreas)
        walker.allowUnreachable(QLatin1String(pszArea));
}

QStringList MainWindowTest::imagesNotReady() const
{
    QStringList bad;
    if (window())
        collectImages(window()->contentItem(), &bad);
    return bad;
}

QStringList MainWindowTest::cloudMethods(int nStatus) const
{
    QStringList methods;
    for (const CloudRequest& request : m_cloud.requests()) {
        if (nStatus == 0 || request.nStatus == nStatus)
            methods << request.request.query().queryItemValue(QStringLiteral("method"));
    }
    return methods;
}

QVariant MainWindowTest::call(const QString& strPath, const char* pFunction, const QVariant& arg)
{
    QObject* pObject = driver().object(strPath);
    QVariant result;
    if (!pObject)
        return result;
    if (arg.isValid())
        QMetaObject::invokeMethod(pObject, pFunction, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, arg));
    else
        QMetaObject::invokeMethod(pObject, pFunction, Q_RETURN_ARG(QVariant, result));
    return result;
}

bool MainWindowTest::dismissTooltip()
{
    QMetaObject::invokeMethod(driver().object(QStringLiteral("tipMain")), "hide");
    return QTest::qWaitFor([this] { return !frameItem(QStringLiteral("tipMain"))->isVisible(); }, 3000);
}

QString MainWindowTest::moduleTitle() const
{
    return driver().property(QStringLiteral("navigator/moduleTitle"), "text").toString();
}
