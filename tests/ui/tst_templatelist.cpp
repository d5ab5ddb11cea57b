#include "accessiblewalker.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "mainwindowtest.h"
#include "testenvironment.h"

#include <QAccessibleActionInterface>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// The template list of the real window against the cloud stand-in: rows swiped open for
// their buttons by module and user grade, deleting a template, copying a box's settings,
// device information, factory reset, the box filter (search, hiding offline boxes) and the
// portrait strip.
namespace {

const QString kBox = QStringLiteral("setTopBox");
const QString kSerial = QStringLiteral("serialPort");
const QString kController = QStringLiteral("controller");

} // namespace

class TestTemplateList : public MainWindowTest
{
    Q_OBJECT

    QQuickItem* row(int n) const { return frameItem(QStringLiteral("categoryList/row_%1").arg(n)); }
    QQuickItem* face(int n) const { return frameItem(QStringLiteral("categoryList/row_%1/face").arg(n)); }
    QQuickItem* rowItem(int n, const QString& strName) const
    {
        return frameItem(QStringLiteral("categoryList/row_%1/%2").arg(n).arg(strName));
    }
    bool buttonShown(int n, const QString& strName) const
    {
        const QQuickItem* pButton = rowItem(n, strName);
        return pButton && pButton->isVisible();
    }
    // The buttons a person sees on row n, from the left.
    QStringList shownButtons(int n) const
    {
        QStringList shown;
        for (const char* pszName : {"firstButton", "infoButton", "restoreButton"}) {
            if (buttonShown(n, QLatin1String(pszName)))
                shown << QLatin1String(pszName);
        }
        return shown;
    }

    // A finger on the row's face that rests a moment (the list lets a row have the press
    // after 100 ms, the row starts dragging 100 ms later) and then moves sideways.
    void swipe(int n, qreal dx)
    {
        QQuickItem* pFace = face(n);
        QVERIFY(pFace && pFace->isVisible());
        const QPoint start = driver().scenePoint(pFace, 0.3, 0.5).toPoint();
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, start);
        QTest::qWait(300);
        const int nSteps = 10;
        for (int i = 1; i <= nSteps; ++i)
            QTest::mouseMove(window(), start + QPoint(int(dx * i / nSteps), 0), 16);
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, start + QPoint(int(dx), 0), 16);
        settle(300);
    }

    void selectRow(int n)
    {
        QVERIFY(driver().click(face(n)));
        QTRY_COMPARE(manager()->curRoom(), n);
        settle(200);
    }

    // Logs in as another user through the login page that the user menu's "退出登录" shows.
    bool loginAs(const QString& strUser, const QString& strPassword)
    {
        // The venue data that leaving the last module asked for ends a login page shown
        // before it arrives.
        settle(1500);
        manager()->setLoginAgain(true);
        settle(300);
        if (!loginThroughPage(strUser, strPassword, QStringLiteral("623045905"))) {
            qInfo("login refused: %s", qPrintable(tooltip()));
            return false;
        }
        settle(300);
        return !isShown(QStringLiteral("inputDialog"));
    }

    void dismissTooltip() { QMetaObject::invokeMethod(driver().object(QStringLiteral("tipMain")), "hide"); }

    // The rows that a person sees (not collapsed by the hide-offline box).
    int shownRowCount() const
    {
        int nShown = 0;
        for (int i = 0; i < manager()->templateCount(); ++i) {
            const QQuickItem* pRow = row(i);
            if (pRow && pRow->isVisible() && pRow->height() > 0)
                ++nShown;
        }
        return nShown;
    }

    // Pulls the box list down past its top, which shows the search row.
    bool pullDown()
    {
        QQuickItem* pList = frameItem(QStringLiteral("templateList"));
        const QPoint start = driver().scenePoint(pList, 0.5, 0.2).toPoint();
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, start);
        for (int i = 1; i <= 12; ++i)
            QTest::mouseMove(window(), start + QPoint(0, D(25) * i), 16);
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, start + QPoint(0, D(25) * 12), 16);
        settle(500);
        return isShown(QStringLiteral("categoryList/searchRow"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(startUp(), qPrintable(errorString()));
        QVERIFY(driver().click(QStringLiteral("inputDialog/rememberBox")));
        QVERIFY(loginAsAdmin());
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

    // Every module's list as it opens: a row per template with its icon, lock and comment,
    // the command button only on the selected box.
    void moduleList_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("addButton");
        const std::pair<const char*, int> modules[] = {{"setTopBox", 12}, {"controller", 3}, {"spotlight", 3},
                                                       {"touchScreen", 3}, {"effector", 2}, {"serialPort", 4}};
        for (const auto& module : modules)
            QTest::newRow(module.first) << QString::fromLatin1(module.first) << module.second
                                        << (QLatin1String(module.first) != QLatin1String("setTopBox"));
    }

    void moduleList()
    {
        QFETCH(QString, module);
        QFETCH(int, rows);
        QFETCH(bool, addButton);
        QVERIFY(openModule(module));
        QCOMPARE(frameItem(QStringLiteral("templateList"))->property("count").toInt(), rows);
        QCOMPARE(isShown(QStringLiteral("categoryList/addButton")), addButton);
        QCOMPARE(buttonShown(0, QStringLiteral("commandButton")), module == kBox);
        QVERIFY(shownButtons(0).isEmpty());
        QVERIFY2(imagesNotReady().isEmpty(), qPrintable(imagesNotReady().join('\n')));
        QVERIFY(!driver().screenshot(QStringLiteral("list_") + module).isEmpty());

        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n') + '\n' + walker.dump()));
        for (int i = 0; i < rows; ++i) {
            const QString strName = manager()->templateAt(i).strName;
            QVERIFY2(walker.find(strName, QAccessible::ListItem).isValid(), qPrintable(strName));
        }
        QCOMPARE(walker.find(QStringLiteral("添加"), QAccessible::Button).isValid(), addButton);
        QCOMPARE(walker.find(QStringLiteral("发送命令"), QAccessible::Button).isValid(), module == kBox);
        // The group tabs of the first template.
        QCOMPARE(walker.findAll(QAccessible::PageTab).size(), manager()->groupCount());

        // A row's accessible action selects it as a click does.
        QVERIFY(AccessibleWalker::press(walker.find(manager()->templateAt(1).strName, QAccessible::ListItem)));
        QTRY_COMPARE(manager()->curRoom(), 1);
    }

    // A box row reads as it shows: its name, and under it the address (or its state) and the
    // box's software version.
    void boxRowsReadTheirVersions()
    {
        QVERIFY(openModule(kBox));
        AccessibleWalker walker(window());
        int nVersions = 0;
        for (int i = 0; i < manager()->templateCount(); ++i) {
            const Template& box = manager()->templateAt(i);
            const AccessibleElement element = walker.find(box.strName, QAccessible::ListItem);
            if (!element.isValid())
                continue; // scrolled out of the list
            const QString strVersion = box.strComment.section(QLatin1Char('|'), 1, 1);
            const QString strAddress = box.firstCommentField();
            QVERIFY2(element.strDescription.contains(strAddress), qPrintable(element.strDescription));
            QVERIFY2(element.strDescription.contains(strVersion), qPrintable(box.strName + ": " + element.strDescription));
            if (!strVersion.isEmpty()) {
                QCOMPARE(element.strDescription, strAddress + QLatin1Char(' ') + strVersion);
                ++nVersions;
            }
        }
        QVERIFY(nVersions >= 5);
    }

    // The row icons: the disk size picks the set-top box image, else the module's tile image.
    void rowIcons()
    {
        QVERIFY(openModule(kBox));
        // VIP1 8T, 105 4T, 103 offline (no disk size).
        const std::pair<int, const char*> icons[] = {{4, "/images/StbIcon_8T.png"}, {3, "/images/StbIcon_6T.png"},
                                                     {2, "/images/StbIcon.png"}};
        for (const auto& icon : icons) {
            QQuickItem* pFace = face(icon.first);
            QVERIFY(pFace);
            bool bFound = false;
            for (QQuickItem* pChild : pFace->childItems()) {
                if (pChild->inherits("QQuickImage") && pChild->property("source").toUrl().path() == QLatin1String(icon.second))
                    bFound = true;
            }
            QVERIFY2(bFound, icon.second);
        }
    }

    // Swiping the selected row to the right uncovers its buttons: an ordinary user the first
    // one only, an advanced user all of them (the restore button only among the boxes).
    void swipeButtons_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QStringList>("shown");
        const QStringList first{"firstButton"};
        QTest::newRow("boxes, advanced") << kBox << true << QStringList{"firstButton", "infoButton", "restoreButton"};
        QTest::newRow("serial ports, advanced") << kSerial << true << QStringList{"firstButton", "infoButton"};
        QTest::newRow("boxes, ordinary") << kBox << false << first;
        QTest::newRow("serial ports, ordinary") << kSerial << false << first;
    }

    void swipeButtons()
    {
        QFETCH(QString, module);
        QFETCH(bool, advanced);
        QFETCH(QStringList, shown);
        if (!advanced)
            QVERIFY(loginAs(QStringLiteral("installer"), QStringLiteral("ktv-2024")));
        QCOMPARE(manager()->isAdvancedUser(), advanced);
        QVERIFY(openModule(module));
        selectRow(1);

        // Only the selected row slides.
        swipe(0, D(250));
        QVERIFY(shownButtons(0).isEmpty());
        swipe(1, D(250));
        QCOMPARE(shownButtons(1), shown);
        const QString strFirst = module == kBox ? QStringLiteral("全部应用") : QStringLiteral("删除");
        QCOMPARE(rowItem(1, QStringLiteral("firstButton"))->property("caption").toString(), strFirst);
        QVERIFY(!driver().screenshot(QStringLiteral("swiped_%1_%2").arg(module, advanced ? "advanced" : "ordinary")).isEmpty());

        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
        QVERIFY(walker.find(strFirst, QAccessible::Button).isValid());
        QCOMPARE(walker.find(QStringLiteral("设备信息"), QAccessible::Button).isValid(), shown.contains("infoButton"));
        QCOMPARE(walker.find(QStringLiteral("恢复出厂"), QAccessible::Button).isValid(), shown.contains("restoreButton"));

        // A swipe back to the left covers them again; so does a press on another row.
        swipe(1, -D(250));
        QVERIFY(shownButtons(1).isEmpty());
        swipe(1, D(250));
        QCOMPARE(shownButtons(1), shown);
        selectRow(2);
        settle(300);
        QVERIFY(shownButtons(1).isEmpty());

        // The list's accessible "increase" on a row uncovers its buttons without a swipe.
        walker.refresh();
        const AccessibleElement rowTwo = walker.find(manager()->templateAt(2).strName, QAccessible::ListItem);
        QVERIFY(AccessibleWalker::doAction(rowTwo, QAccessibleActionInterface::increaseAction()));
        settle(300);
        QCOMPARE(shownButtons(2), shown);
        QVERIFY(AccessibleWalker::doAction(rowTwo, QAccessibleActionInterface::decreaseAction()));
        settle(300);
        QVERIFY(shownButtons(2).isEmpty());

        if (!advanced) {
            QVERIFY(loginAs(QStringLiteral("admin"), QStringLiteral("zentro-demo")));
            QVERIFY(manager()->isAdvancedUser());
        }
    }

    // A read-only template does not slide open.
    void readOnlyRowStays()
    {
        QVERIFY(openModule(kController));
        QVERIFY(manager()->templateAt(2).bReadOnly);
        selectRow(2);
        swipe(2, D(250));
        QVERIFY(shownButtons(2).isEmpty());
        QCOMPARE(face(2)->x(), rowItem(2, QStringLiteral("firstButton"))->x());
    }

    // A button uncovered only part of the way does nothing.
    void halfUncoveredButton()
    {
        QVERIFY(openModule(kSerial));
        selectRow(1);
        swipe(1, D(250));
        QQuickItem* pFace = face(1);
        // The face held back over half of the first button, as a finger that stops there.
        pFace->setX(rowItem(1, QStringLiteral("firstButton"))->x() + D(30));
        QVERIFY(driver().clickAt(rowItem(1, QStringLiteral("firstButton")), 0.2, 0.5));
        settle(300);
        QCOMPARE(manager()->templateCount(), 4);
        QVERIFY(!manager()->isTemplateModified());
    }

    // Deleting the last of several templates selects the one before it; deleting any other
    // selects the row that takes its place.
    void deleteTemplate_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("selectedName");
        QTest::newRow("middle row") << 1 << 1 << "迷你包房灯光";
        QTest::newRow("last row") << 2 << 1 << "豪华包房灯光";
        QTest::newRow("first row") << 0 << 0 << "豪华包房灯光";
    }

    void deleteTemplate()
    {
        QFETCH(int, row);
        QFETCH(int, selected);
        QFETCH(QString, selectedName);
        const QString strModule = QStringLiteral("spotlight");
        // The venue as delivered, also after the previous row's upload.
        QTRY_COMPARE(int(manager()->moduleById(strModule)->m_data.templates.size()), 3);
        QVERIFY(openModule(strModule));
        QCOMPARE(manager()->templateCount(), 3);
        const QString strRemoved = manager()->templateAt(row).strName;
        selectRow(row);
        swipe(row, D(250));
        QVERIFY(driver().click(rowItem(row, QStringLiteral("firstButton"))));
        settle(300);
        QCOMPARE(manager()->templateCount(), 2);
        for (int i = 0; i < 2; ++i)
            QVERIFY(manager()->templateAt(i).strName != strRemoved);
        // What the list no longer draws, a screen reader no longer finds.
        {
            AccessibleWalker walker(window());
            QVERIFY2(!walker.find(strRemoved, QAccessible::ListItem).isValid(), qPrintable(walker.dump()));
            QCOMPARE(walker.find(QStringLiteral("模板列表"), QAccessible::List).isValid(), true);
            int nRows = 0;
            for (const AccessibleElement& element : walker.findAll(QAccessible::ListItem))
                nRows += element.bShown && element.strPath.contains(QStringLiteral("List \"模板列表\" > "));
            QCOMPARE(nRows, 2);
        }
        QCOMPARE(manager()->curRoom(), selected);
        QCOMPARE(manager()->templateAt(selected).strName, selectedName);
        QCOMPARE(frameItem(QStringLiteral("templateList"))->property("currentIndex").toInt(), selected);
        QVERIFY(manager()->isTemplateModified());
        QVERIFY(driver().property(QStringLiteral("navigator/moduleTitle"), "text").toString().endsWith(QLatin1Char('*')));
        // The face of the row in its place is closed.
        QVERIFY(shownButtons(selected).isEmpty());

        // Saved, the cloud no longer has it.
        QVERIFY(manager()->saveTemplates());
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->isTemplateModified(), 10000);
        QCOMPARE(cloud().venue().templateCount(strModule), 2);
    }

    // "全部应用" asks whether all boxes or only online ones take this box's settings; the
    // offline box of the same model changes only with "全部", nothing with "取消".
    void applyAllQuestion_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("onlineChanged");
        QTest::addColumn<bool>("offlineChanged");
        QTest::newRow("全部") << "sureButton" << true << true;
        QTest::newRow("仅在线") << "closeButton" << true << false;
        QTest::newRow("取消") << "cancelButton" << false << false;
    }

    void applyAllQuestion()
    {
        QFETCH(QString, button);
        QFETCH(bool, onlineChanged);
        QFETCH(bool, offlineChanged);
        QVERIFY(openModule(kBox));
        // Box 102 (online) and 103 (offline) are of the first box's model; neither page has
        // been loaded.
        QVERIFY(manager()->templateAt(1).groups.empty());
        QVERIFY(manager()->templateAt(2).groups.empty());
        QVERIFY(manager()->templateAt(2).isOffline());
        swipe(0, D(250));
        QVERIFY(driver().click(rowItem(0, QStringLiteral("firstButton"))));
        settle(300);
        QCOMPARE(question(), QStringLiteral("是否复制此设备的全部设置到其它设备？"));
        QCOMPARE(driver().property(QStringLiteral("questionBox/questionButtons"), "btnClose").toString(), QStringLiteral("仅在线"));
        QCOMPARE(driver().property(QStringLiteral("questionBox/questionButtons"), "btnSure").toString(), QStringLiteral("全部"));
        QCOMPARE(driver().property(QStringLiteral("questionBox/questionButtons"), "btnCancel").toString(), QStringLiteral("取消"));
        if (button == QLatin1String("sureButton"))
            QVERIFY(!driver().screenshot(QStringLiteral("apply all question")).isEmpty());
        QVERIFY(answer(button));
        settle(300);
        QTRY_VERIFY(shownDialog().isEmpty());
        QCOMPARE(!manager()->templateAt(1).groups.empty(), onlineChanged);
        QCOMPARE(!manager()->templateAt(2).groups.empty(), offlineChanged);
        QCOMPARE(manager()->isTemplateModified(), onlineChanged);
        // Boxes of another model never take them.
        QVERIFY(manager()->templateAt(5).groups.empty());
        QVERIFY(shownButtons(0).isEmpty());
        // The next question has its own buttons again.
        QCOMPARE(driver().property(QStringLiteral("questionBox/questionButtons"), "btnSure").toString(), QStringLiteral("是"));
    }

    // Device information shows the swiped row's own address, account and hardware address,
    // whichever box's page was built last.
    void deviceInformation()
    {
        QVERIFY(openModule(kBox));
        selectRow(4);
        QTRY_VERIFY(!manager()->templateAt(4).groups.empty());
        swipe(4, D(250));
        QVERIFY(driver().click(rowItem(4, QStringLiteral("infoButton"))));
        settle(300);
        QCOMPARE(shownDialog(), QStringLiteral("deviceInformationBox"));
        QCOMPARE(driver().property(QStringLiteral("deviceInformationBox"), "textIp").toString(), QStringLiteral("192.168.10.151"));
        QCOMPARE(driver().property(QStringLiteral("deviceInformationBox"), "textId").toString(), QStringLiteral("663084320"));
        QTRY_COMPARE(driver().property(QStringLiteral("deviceInformationBox"), "textMac").toString(), QStringLiteral("04:BC:87:2F:10:20"));
        QCOMPARE(frameItem(QStringLiteral("categoryList"))->property("textIp").toString(), QStringLiteral("192.168.10.151"));
        QVERIFY(!driver().screenshot(QStringLiteral("device information")).isEmpty());
        QVERIFY(shownButtons(4).isEmpty());
    }

    // The selected box's command button opens the command dialog; other rows show none.
    void commandButton()
    {
        QVERIFY(openModule(kBox));
        selectRow(2);
        QVERIFY(!rowItem(1, QStringLiteral("commandButton"))->isVisible());
        QVERIFY(driver().click(rowItem(2, QStringLiteral("commandButton"))));
        QTRY_COMPARE(shownDialog(), QStringLiteral("dlgStbSignal"));
        QCOMPARE(manager()->curRoom(), 2);
        driver().keyClick(Qt::Key_Escape);
        QTRY_VERIFY(shownDialog().isEmpty());
        QVERIFY(isShown(QStringLiteral("rectConfigureArea")));
    }

    // Restoring factory settings asks for the scope, sends the reset and always returns home
    // without the unsaved edits.
    void restoreFactory_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("reset");
        QTest::newRow("仅此设备") << "closeButton" << true;
        QTest::newRow("全部") << "sureButton" << true;
        QTest::newRow("取消") << "cancelButton" << false;
    }

    void restoreFactory()
    {
        QFETCH(QString, button);
        QFETCH(bool, reset);
        QVERIFY(openModule(kBox));
        manager()->setTemplateProperty(manager()->paramAt(0).strLabel, QStringLiteral("101-改"));
        QVERIFY(manager()->isTemplateModified());
        cloud().clearRequests();
        swipe(0, D(250));
        QVERIFY(driver().click(rowItem(0, QStringLiteral("restoreButton"))));
        settle(300);
        QCOMPARE(question(), QStringLiteral("恢复设备的全部设置到出厂状态？"));
        QCOMPARE(driver().property(QStringLiteral("questionBox/questionButtons"), "btnClose").toString(), QStringLiteral("仅此设备"));
        QVERIFY(answer(button));
        if (!reset) {
            settle(300);
            QVERIFY(isShown(QStringLiteral("rectConfigureArea")));
            QVERIFY(manager()->isTemplateModified());
            QVERIFY(cloud().factoryResets().isEmpty());
            return;
        }
        QVERIFY(waitForHomePage());
        QVERIFY(!manager()->isTemplateModified());
        QTRY_COMPARE(cloud().factoryResets().size(), 1);
        const QList<qint64> accounts = cloud().factoryResets().first().accounts;
        QVERIFY(!accounts.isEmpty());
        QCOMPARE(accounts.first(), qint64(623045905));
        QCOMPARE(accounts.size() > 1, button == QLatin1String("sureButton"));
        QCOMPARE(uploadCount(), 0);
    }

    // The box filter: pulled down from above the list it searches by name, address or
    // account; "隐藏离线" collapses the offline boxes and the tip row counts them.
    void searchAndHideOffline()
    {
        QVERIFY(openModule(kBox));
        QVERIFY(!isShown(QStringLiteral("categoryList/searchRow")));
        QVERIFY(pullDown());
        QVERIFY(driver().click(QStringLiteral("categoryList/searchInput")));
        driver().typeText(QStringLiteral("VIP2"));
        driver().keyClick(Qt::Key_Return);
        QTRY_COMPARE(manager()->curRoom(), 8);
        QTRY_COMPARE(frameItem(QStringLiteral("templateList"))->property("currentIndex").toInt(), 8);
        // The search square does the same; an address finds its box.
        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        driver().typeText(QStringLiteral("10.31"));
        QVERIFY(driver().click(QStringLiteral("categoryList/searchButton")));
        QTRY_COMPARE(manager()->curRoom(), 9);
        settle(400);
        QVERIFY(!driver().screenshot(QStringLiteral("box search")).isEmpty());

        QVERIFY(driver().click(QStringLiteral("categoryList/hideOfflineBox")));
        settle(300);
        QCOMPARE(manager()->hideRoomCount(), 3);
        QCOMPARE(shownRowCount(), 9);
        for (int n : {2, 7, 11})
            QCOMPARE(row(n)->height(), 0.0);
        QCOMPARE(manager()->curRoom(), 0);

        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
        const AccessibleElement box = walker.find(QStringLiteral("隐藏离线"), QAccessible::CheckBox);
        QVERIFY(box.isValid());
        QVERIFY(box.isCheckable());
        QVERIFY(box.isChecked());
        QVERIFY(walker.find(QStringLiteral("查找云账号/IP/MAC"), QAccessible::EditableText).isValid());
        QVERIFY(walker.find(QStringLiteral("搜索"), QAccessible::Button).isValid());
        QVERIFY(!walker.find(QStringLiteral("103"), QAccessible::ListItem).isValid());

        // Folded away with boxes hidden, the tip row tells how many.
        QVERIFY(driver().click(QStringLiteral("categoryList/foldButton")));
        settle(500);
        QVERIFY(!isShown(QStringLiteral("categoryList/searchRow")));
        QVERIFY(isShown(QStringLiteral("categoryList/tipRow")));
        QCOMPARE(driver().property(QStringLiteral("categoryList/tipText"), "text").toString(), QStringLiteral("已隐藏3台"));
        QVERIFY(!driver().screenshot(QStringLiteral("offline hidden")).isEmpty());
        QVERIFY(driver().click(QStringLiteral("categoryList/tipRow")));
        settle(500);
        QVERIFY(isShown(QStringLiteral("categoryList/searchRow")));

        // The accessible toggle unchecks it as a click does.
        walker.refresh();
        QVERIFY(AccessibleWalker::toggle(walker.find(QStringLiteral("隐藏离线"), QAccessible::CheckBox)));
        settle(300);
        QCOMPARE(shownRowCount(), 12);
        QCOMPARE(manager()->hideRoomCount(), 0);
        QVERIFY(driver().click(QStringLiteral("categoryList/foldButton")));
        settle(500);
        QVERIFY(!isShown(QStringLiteral("categoryList/itemFilterStb")));

        // Leaving the module clears the box and the search text.
        QVERIFY(pullDown());
        QVERIFY(driver().click(QStringLiteral("categoryList/hideOfflineBox")));
        QCOMPARE(manager()->hideRoomCount(), 3);
        QVERIFY(driver().click(QStringLiteral("navigator/backButton")));
        QVERIFY(waitForHomePage());
        QCOMPARE(frameItem(QStringLiteral("categoryList"))->property("isHideOffline").toBool(), false);
        QCOMPARE(manager()->hideRoomCount(), 0);
        QCOMPARE(driver().property(QStringLiteral("categoryList/searchInput"), "text").toString(), QString());
    }

    // The list hides exactly the boxes that the manager counts as hidden: those whose
    // address field is "离线", also with a version and disk size behind it, and not a box
    // whose address merely reads "Offline" in the English window.
    void offlineTestIsTheManagers()
    {
        manager()->switchLanguage(QStringLiteral("EN"));
        QVERIFY(openModule(kBox));
        ModuleData data = manager()->cache();
        data.templates[0].strComment = QStringLiteral("Offline");
        data.templates[1].strComment = QStringLiteral("离线|V5.2.18|2T");
        manager()->setCache(data);
        emit manager()->cacheTemplatesReady();
        settle(200);
        // An offline box reads "Offline" in English.
        QCOMPARE(rowItem(2, QStringLiteral("commentText"))->property("text").toString(), QStringLiteral("Offline"));
        QVERIFY(pullDown());
        QVERIFY(driver().click(QStringLiteral("categoryList/hideOfflineBox")));
        settle(300);
        QCOMPARE(manager()->hideRoomCount(), 4);
        QCOMPARE(shownRowCount(), 12 - manager()->hideRoomCount());
        QVERIFY(row(0)->height() > 0);
        QCOMPARE(row(1)->height(), 0.0);
        QCOMPARE(manager()->curRoom(), 0);
    }

    // In portrait the list is a strip of icons; a click on a row widens it with its side
    // shadow, a swipe to the left on a closed row narrows it again.
    void portraitStrip()
    {
        const QRect before = window()->geometry();
        window()->resize(720, 1024);
        QTRY_COMPARE(frame()->property("uiOrentation").toInt(), 1);
        QVERIFY(openModule(kBox));
        QQuickItem* pList = frameItem(QStringLiteral("categoryList"));
        QTRY_COMPARE(pList->width(), qreal(D(72)));
        QVERIFY(!rowItem(0, QStringLiteral("nameText"))->isVisible());
        QVERIFY(!buttonShown(0, QStringLiteral("commandButton")));
        QVERIFY(!isShown(QStringLiteral("categoryList/sideShadow")));
        // A pull on the strip shows no search row.
        QCOMPARE(pList->property("state").toString(), QStringLiteral("collapse"));
        pullDown();
        QVERIFY(!isShown(QStringLiteral("categoryList/searchRow")));

        QVERIFY(driver().click(face(1)));
        QTRY_COMPARE(pList->width(), qreal(D(330)));
        QCOMPARE(pList->property("state").toString(), QStringLiteral("expanded"));
        QVERIFY(rowItem(1, QStringLiteral("nameText"))->isVisible());
        QVERIFY(buttonShown(1, QStringLiteral("commandButton")));
        QQuickItem* pShadow = frameItem(QStringLiteral("categoryList/sideShadow"));
        QVERIFY(pShadow->isVisible());
        QCOMPARE(pShadow->opacity(), 1.0);
        QVERIFY(!driver().screenshot(QStringLiteral("portrait expanded")).isEmpty());

        // Expanded, the selected row still slides open.
        swipe(1, D(250));
        QCOMPARE(shownButtons(1).size(), 3);
        swipe(1, -D(250));
        QVERIFY(shownButtons(1).isEmpty());
        QCOMPARE(pList->width(), qreal(D(330)));
        swipe(1, -D(100));
        QTRY_COMPARE(pList->width(), qreal(D(72)));
        QCOMPARE(pList->property("state").toString(), QStringLiteral("collapse"));

        driver().keyClick(Qt::Key_Escape);
        QVERIFY(waitForHomePage());
        window()->setGeometry(before);
        QTRY_COMPARE(frame()->property("uiOrentation").toInt(), 0);
        QTRY_COMPARE(pList->width(), qreal(D(330)));
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestTemplateList)

#include "tst_templatelist.moc"
