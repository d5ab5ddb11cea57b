/*
 * Drives the rollback dialog through its real QML window and then checks the files left on disk.
 * One MainWindow, created in main, is the application object for the whole run, and the tests
 * reach it through app(). Before each test init makes a new installation folder and resets that
 * object; the test writes its files, calls load for a new engine and window, then sends clicks or
 * keys. Spies on the engine's quit signal come after load, because load replaces the engine.
 * Afterwards cleanup destroys the window and fails the test if QML warned.
 */
#include "mainwindow.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QAccessible>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

QStringList g_warnings; // QML warnings: any one fails the test
// The handler in place before initTestCase; messages are passed on to it, so recording them hides
// nothing from the test output.
QtMessageHandler g_previousHandler = nullptr;

// Counts a message as QML's when its text mentions a qrc:/ address or its source file is a qrc
// one. A warning starting "qrc:/qml/main.qml:12:" is recorded; the same text at debug or info
// level is not, so console.log in QML fails no test.
void recordWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // context.file may be null, as in builds without message context, hence the fallback to an
    // empty string.
    if (type != QtDebugMsg && type != QtInfoMsg
        && (text.contains(QLatin1String("qrc:/")) || QByteArray(context.file ? context.file : "").startsWith("qrc:")))
        g_warnings << text;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

} // namespace

// Quillane's dialog, driven through its window under Xvfb, on a temporary installation
// whose Updater folder is the tool's folder.
class TestQuillane : public QObject
{
    Q_OBJECT

public:
    explicit TestQuillane(const QString& strRoot)
        : m_strRoot(strRoot)
    {
    }

private:
    QString m_strRoot;
    // Owns the window as well: m_pWindow points at the engine's root object and dangles once the
    // engine is gone, so the two are renewed or cleared together.
    std::unique_ptr<QQmlApplicationEngine> m_pEngine;
    QQuickWindow* m_pWindow = nullptr;

    // The static cast holds because main creates the application as a MainWindow before any test
    // runs.
    MainWindow* app() const { return static_cast<MainWindow*>(QCoreApplication::instance()); }
    QString install(const QString& strName) const { return m_strRoot + "/" + strName; }
    QString updater(const QString& strName) const { return m_strRoot + "/Updater/" + strName; }

    // Replaces any earlier content; empty data still creates the file, which the "-added" marker
    // relies on. A failed check ends this helper, not the test that called it.
    void write(const QString& strPath, const QByteArray& data)
    {
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }

    // Hidden files are included, so copies with a leading dot show up too. The order is by
    // character code, capitals before small letters: "Vostrel-old" comes before
    // "installation.lock". Expected lists in the tests must follow it.
    QStringList listing(const QString& strDir) const
    {
        return QDir(strDir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    void load()
    {
        // A test may load twice: the new engine is built first, then the old one is deleted along
        // with its window.
        m_pEngine.reset(new QQmlApplicationEngine);
        // Set before the QML is loaded, so that its bindings find "mainwindow" when they are first
        // evaluated.
        m_pEngine->rootContext()->setContextProperty("mainwindow", app());
        m_pEngine->load(QUrl("qrc:/qml/main.qml"));
        // A QML file that fails to load leaves no root object, and first() below needs one.
        QCOMPARE(m_pEngine->rootObjects().size(), 1);
        m_pWindow = qobject_cast<QQuickWindow*>(m_pEngine->rootObjects().first());
        QVERIFY(m_pWindow);
        QVERIFY(QTest::qWaitForWindowExposed(m_pWindow));
    }

    // Looks the item up by its objectName at any depth; null when there is none, which click and
    // the caption helpers allow for.
    QQuickItem* item(const char* pszName) const { return m_pWindow->findChild<QQuickItem*>(pszName); }

    // Clicks the middle of the item, converted to scene coordinates because the item's own
    // position is relative to its parent. isVisible also covers hidden parents, so a button on a
    // hidden page fails here. A disabled button is still clicked, which the busy test uses.
    void click(QQuickItem* pItem)
    {
        QVERIFY(pItem);
        QVERIFY(pItem->isVisible());
        const QPoint centre = pItem->mapToScene(QPointF(pItem->width() / 2, pItem->height() / 2)).toPoint();
        QTest::mouseClick(m_pWindow, Qt::LeftButton, Qt::NoModifier, centre);
    }

    // The picture is kept for people to look at; no test compares it.
    void screenshot(const QString& strName)
    {
        QDir().mkpath(ZENTRO_SCREENSHOT_DIR);
        m_pWindow->grabWindow().save(QStringLiteral(ZENTRO_SCREENSHOT_DIR "/") + strName + ".png");
    }

    // The text of a caption item, as shown.
    static QString textOf(QQuickItem* pItem) { return pItem ? pItem->property("text").toString() : QString(); }
    // Buttons keep their caption in "title", plain texts in "text". A missing item gives an empty
    // string, so the comparison fails instead of crashing.
    static QString titleOf(QQuickItem* pItem) { return pItem ? pItem->property("title").toString() : QString(); }

private slots:
    void initTestCase()
    {
        QVERIFY(TestEnvironment::inPrivateNetwork());
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        g_previousHandler = qInstallMessageHandler(recordWarnings);
    }

    // A new installation folder; the tool's hold on the files of the one before goes with it.
    void freshInstallation()
    {
        QDir(m_strRoot).removeRecursively();
        QVERIFY(QDir().mkpath(m_strRoot + "/Updater"));
    }

    // Every file of the installation with its content.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> files;
        // listing skips folders, so the Updater folder needs a pass of its own. The keys are full
        // paths, which keeps files of the same name in both folders apart.
        for (const QString& strDir : {m_strRoot, m_strRoot + "/Updater"}) {
            for (const QString& strName : listing(strDir))
                files.insert(strDir + "/" + strName, TestFiles::read(strDir + "/" + strName));
        }
        return files;
    }

    void init()
    {
        freshInstallation();
        g_warnings.clear();
        // Each test starts as a new run of the tool: the installation taken in its new folder,
        // no failures from an earlier rollback.
        app()->openInstallation();
        QVERIFY(!app()->installationBusy());
        // The folder holds no backups yet, so this run has nothing to restore and leaves an empty
        // list of failures.
        app()->startFallback();
        QCOMPARE(app()->failedFiles(), QStringList());
    }

    void cleanup()
    {
        // The engine goes before the check, so warnings raised while the window is torn down count
        // too.
        m_pEngine.reset();
        m_pWindow = nullptr;
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
    }

    void dialogAsDesigned()
    {
        load();
        QCOMPARE(m_pWindow->title(), QStringLiteral("版本回退"));
        QVERIFY(m_pWindow->isVisible());
        // Minimum and maximum equal the actual size, so the user cannot resize the dialog.
        QCOMPARE(m_pWindow->size(), QSize(400, 200));
        QCOMPARE(m_pWindow->minimumSize(), QSize(400, 200));
        QCOMPARE(m_pWindow->maximumSize(), QSize(400, 200));

        QQuickItem* pQuestion = item("question");
        QCOMPARE(textOf(pQuestion), QStringLiteral(" 是否要进行版本回退？\n回退后无法回到当前版本"));
        QCOMPARE(pQuestion->y(), 40.0);
        QCOMPARE(pQuestion->property("font").value<QFont>().pixelSize(), 20);
        QVERIFY(qAbs(pQuestion->x() + pQuestion->width() / 2 - 200.0) <= 1.0); // centred, to the pixel

        QQuickItem* pCancel = item("cancelButton");
        QQuickItem* pOk = item("okButton");
        QVERIFY(pCancel && pOk);
        QCOMPARE(titleOf(pCancel), QStringLiteral("取消"));
        QCOMPARE(titleOf(pOk), QStringLiteral("确定"));
        QVERIFY(!pCancel->property("defaultBtn").toBool());
        QVERIFY(pOk->property("defaultBtn").toBool());
        QCOMPARE(pOk->size(), QSizeF(110, 40));
        // Both buttons are compared in scene coordinates, whatever items they are nested in. With
        // both 110 wide, "取消" spans 75 to 185 and "确定" 215 to 325: 30 apart, and (75 + 325) / 2 =
        // 200, the middle of the window.
        const QRectF cancel = pCancel->mapRectToScene(QRectF(0, 0, pCancel->width(), pCancel->height()));
        const QRectF ok = pOk->mapRectToScene(QRectF(0, 0, pOk->width(), pOk->height()));
        QCOMPARE(ok.left() - cancel.right(), 30.0); // "确定" to the right, 30 pixels apart
        QCOMPARE(ok.bottom(), 180.0);              // 20 pixels above the bottom edge
        QCOMPARE((cancel.left() + ok.right()) / 2, 200.0);
        QCOMPARE(pOk->property("color").value<QColor>(), QColor("skyblue"));
        QCOMPARE(pCancel->property("color").value<QColor>(), QColor("white"));
        // The border is an object of its own within the rectangle, so its colour takes a second
        // property read.
        QCOMPARE(pOk->property("border").value<QObject*>()->property("color").value<QColor>(), QColor("deepskyblue"));
        screenshot("quillane_question");
    }

    // The dialog opens centred on its screen.
    void centredOnTheScreen()
    {
        load();
        const QRect screen = m_pWindow->screen()->geometry();
        const QRect window = m_pWindow->geometry();
        // One pixel of tolerance because QRect::center() rounds down. On a screen 1365 wide the
        // centre is 682, while a window of 400 placed at 482 has its centre at 681.
        QVERIFY2(qAbs(window.center().x() - screen.center().x()) <= 1 && qAbs(window.center().y() - screen.center().y()) <= 1,
                 qPrintable(QStringLiteral("window at %1,%2 %3x%4 on a screen of %5x%6")
                                .arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height())
                                .arg(screen.width()).arg(screen.height())));
    }

    // "确定" is the default button: Return (or Enter) presses it and the rollback runs;
    // Escape presses "取消" and nothing changes.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("rolledBack");
        QTest::newRow("Return") << int(Qt::Key_Return) << true;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, rolledBack);
        write(install("Zentrovia"), "version 4");
        write(updater("Zentrovia-old"), "version 3");
        load();
        m_pWindow->requestActivate();
        // Items get active focus only in an active window, and the keys have to reach the focused
        // one.
        QVERIFY(QTest::qWaitForWindowActive(m_pWindow));
        QSignalSpy quit(m_pEngine.get(), &QQmlEngine::quit);
        QTest::keyClick(m_pWindow, Qt::Key(key));
        // Checked without waiting: the key press has to run the rollback and ask to quit before
        // keyClick returns.
        QCOMPARE(quit.count(), 1);
        QVERIFY(!m_pWindow->isVisible());
        QCOMPARE(TestFiles::read(install("Zentrovia")), rolledBack ? QByteArray("version 3") : QByteArray("version 4"));
        // A restored backup is used up: after Return "Zentrovia-old" is gone, after Escape it is
        // still there.
        QCOMPARE(QFile::exists(updater("Zentrovia-old")), !rolledBack);
    }

    void cancelChangesNothing()
    {
        write(install("Zentrovia"), "new");
        write(updater("Zentrovia-old"), "old");
        load();
        QSignalSpy quit(m_pEngine.get(), &QQmlEngine::quit);
        click(item("cancelButton"));
        QCOMPARE(quit.count(), 1);
        QVERIFY(!m_pWindow->isVisible());
        QCOMPARE(TestFiles::read(install("Zentrovia")), QByteArray("new"));
        QCOMPARE(TestFiles::read(updater("Zentrovia-old")), QByteArray("old"));
    }

    void rollbackThroughTheWindow()
    {
        write(install("Zentrovia"), "version 4");
        write(updater("Zentrovia-old"), "version 3");
        write(install("plugin"), "added by version 4");
        // An empty "-added" file marks plugin as brought in by the update. There is no earlier
        // content to restore, so the rollback removes plugin itself and then the marker.
        write(updater("plugin-added"), QByteArray());
        // An update still waiting to be installed; the rollback must leave it where it is.
        write(updater("Zentrovia-new"), "waiting");
        // The user's own copies beside the files, which are not the tool's to remove.
        write(install(".Zentrovia.backup"), "the user's copy");
        write(updater(".plugin.240105"), "the user's dated copy");
        load();
        QSignalSpy quit(m_pEngine.get(), &QQmlEngine::quit);
        click(item("okButton"));
        QCOMPARE(quit.count(), 1);
        QVERIFY(!m_pWindow->isVisible());
        QCOMPARE(TestFiles::read(install("Zentrovia")), QByteArray("version 3"));
        QVERIFY(!QFile::exists(install("plugin")));
        QCOMPARE(TestFiles::read(install(".Zentrovia.backup")), QByteArray("the user's copy"));
        QCOMPARE(TestFiles::read(updater(".plugin.240105")), QByteArray("the user's dated copy"));
        // The used backup and the marker are gone; the log is new, written because a file was
        // removed.
        QCOMPARE(listing(m_strRoot + "/Updater"),
                 (QStringList{".plugin.240105", "Updatalog.txt", "Zentrovia-new", "installation.lock"}));
        // The file it removed is named in the Updater's log.
        QVERIFY(TestFiles::read(updater("Updatalog.txt")).endsWith("Quillane's rollback removed: ../plugin"));

        // Run again: nothing is left to roll back, and it ends at once.
        load();
        // A second spy, as the engine that the first one watched was deleted by load.
        QSignalSpy again(m_pEngine.get(), &QQmlEngine::quit);
        click(item("okButton"));
        QCOMPARE(again.count(), 1);
        QCOMPARE(TestFiles::read(install("Zentrovia")), QByteArray("version 3"));
    }

    void filesNotRolledBackAreNamed()
    {
        write(install("Zentrovia"), "version 4");
        write(updater("Zentrovia-old"), "version 3");
        // With no installed file to put back over, this backup cannot be rolled back and must
        // stay, while Zentrovia beside it is still restored.
        write(updater("libgone.so-old"), "no installed counterpart");
        write(updater("Vostrel-old"), "no installed counterpart either");
        load();
        QSignalSpy quit(m_pEngine.get(), &QQmlEngine::quit);
        click(item("okButton"));

        // The dialog stays and says which files stayed as they were.
        QCOMPARE(quit.count(), 0);
        QVERIFY(m_pWindow->isVisible());
        QVERIFY(!item("questionPage")->isVisible());
        QVERIFY(item("failurePage")->isVisible());
        QCOMPARE(textOf(item("failedTitle")), QStringLiteral("以下文件未能回退："));
        QQuickItem* pList = item("failedList");
        QCOMPARE(pList->property("count").toInt(), 2);
        // Names are given without "-old", in the same capitals-first order as listing.
        QCOMPARE(app()->failedFiles(), (QStringList{"Vostrel", "libgone.so"}));
        QCOMPARE(TestFiles::read(install("Zentrovia")), QByteArray("version 3"));
        QCOMPARE(listing(m_strRoot + "/Updater"), (QStringList{"Vostrel-old", "installation.lock", "libgone.so-old"}));
        screenshot("quillane_failures");

        click(item("closeButton"));
        QCOMPARE(quit.count(), 1);
    }

    // The list of files that stayed closes with Return or Escape, as with "关闭".
    void failuresCloseWithTheKeyboard()
    {
        write(updater("libgone.so-old"), "no installed counterpart");
        load();
        m_pWindow->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_pWindow));
        QSignalSpy quit(m_pEngine.get(), &QQmlEngine::quit);
        // This first key answers the question and starts the rollback, which fails for the one
        // file; the next key acts on the failure page of the same window.
        QTest::keyClick(m_pWindow, Qt::Key_Return);
        QVERIFY(item("failurePage")->isVisible());
        QCOMPARE(quit.count(), 0);
        QTest::keyClick(m_pWindow, Qt::Key_Escape);
        QCOMPARE(quit.count(), 1);
    }

    void buttonsAreAccessible()
    {
        write(install("Zentrovia"), "version 4");
        write(updater("Zentrovia-old"), "version 3");
        load();
        QSignalSpy quit(m_pEngine.get(), &QQmlEngine::quit);

        // Every visible button has a role and its caption as name; pressing it through the
        // accessible action does what a click does.
        QAccessibleInterface* pWindow = QAccessible::queryAccessibleInterface(m_pWindow);
        QVERIFY(pWindow);
        // Walks the accessibility tree level by level from the window. Invisible buttons are
        // passed over, so the result holds what a screen reader user could press now.
        QList<QAccessibleInterface*> pending{pWindow};
        QMap<QString, QAccessibleInterface*> buttons;
        while (!pending.isEmpty()) {
            QAccessibleInterface* pNode = pending.takeFirst();
            if (pNode->role() == QAccessible::Button && !pNode->state().invisible)
                buttons.insert(pNode->text(QAccessible::Name), pNode);
            for (int i = 0; i < pNode->childCount(); ++i) {
                if (QAccessibleInterface* pChild = pNode->child(i))
                    pending << pChild;
            }
        }
        // The map sorts its keys by character code, so this order says nothing about the buttons'
        // places.
        QCOMPARE(buttons.keys(), (QStringList{"取消", "确定"}));
        QAccessibleActionInterface* pAction = buttons.value("取消")->actionInterface();
        QVERIFY(pAction);
        pAction->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(quit.count(), 1);
        QCOMPARE(TestFiles::read(install("Zentrovia")), QByteArray("version 4"));
    }

    // Uses a real second process for the Updater, halted halfway. By now init has taken the
    // installation for this process, so the folder is made anew to let the other process take it.
    void waitsWhileTheUpdaterReplaces()
    {
        // The Updater is in the middle of replacing readme when the tool starts.
        freshInstallation();
        write(install("Zentrovia"), "version 4");
        write(updater("Zentrovia-old"), "version 3");
        write(install("readme"), "readme 4");
        write(updater("readme-old"), "readme 3");
        write(updater("readme-new"), "readme 5");
        QProcess replacement;
        replacement.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Halted once the backup of readme is written (after the record of the update, the
        // removal of the backup of the update before and the copy of readme's content).
        replacement.start(SWAPSTEPPER_BINARY, {m_strRoot + "/Updater", "stop", "4"});
        QVERIFY(replacement.waitForStarted(5000));
        // Both conditions are needed: the pending backup may exist a moment before the process has
        // stopped. In /proc the state follows the name in brackets, so ") T " means stopped.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(updater("readme-old.pending"))
                                     && TestFiles::read(QString("/proc/%1/stat").arg(replacement.processId())).contains(") T "),
                                 10000);

        // Opened again now that the other process holds the installation, and before load, so the
        // window comes up already busy.
        app()->openInstallation();
        load();
        QVERIFY(app()->installationBusy());
        QVERIFY(!item("question")->isVisible());
        QQuickItem* pNote = item("busyNote");
        QVERIFY(pNote->isVisible());
        QCOMPARE(textOf(pNote), QStringLiteral("正在升级，暂时无法回退\n请等待升级完成"));
        QVERIFY(qAbs(pNote->x() + pNote->width() / 2 - 200.0) <= 1.0);
        QQuickItem* pOk = item("okButton");
        QVERIFY(!pOk->isEnabled());
        QCOMPARE(pOk->property("color").value<QColor>(), QColor("transparent"));
        screenshot("quillane_busy");

        // Neither a click nor its accessible action changes a file, the Updater's pending
        // backup included; the window stays.
        QSignalSpy quit(m_pEngine.get(), &QQmlEngine::quit);
        // Taken while the Updater is halted, so any difference afterwards comes from this process.
        const QMap<QString, QByteArray> before = snapshot();
        click(pOk);
        // Calls the rollback directly, past the disabled button: the application object has to
        // refuse by itself.
        app()->startFallback();
        QCOMPARE(quit.count(), 0);
        QVERIFY(m_pWindow->isVisible());
        QCOMPARE(snapshot(), before);

        // Once the Updater has ended, the question is asked and the rollback runs.
        QVERIFY(::kill(pid_t(replacement.processId()), SIGCONT) == 0);
        QVERIFY(replacement.waitForFinished(10000));
        QCOMPARE(replacement.exitCode(), 0);
        QCOMPARE(TestFiles::read(install("readme")), QByteArray("readme 5"));
        // Nothing here opens the installation again; the dialog has to notice the Updater's end by
        // itself, and the waiting loop processes the events for that.
        QTRY_VERIFY_WITH_TIMEOUT(!app()->installationBusy(), 5000);
        QVERIFY(item("question")->isVisible());
        QVERIFY(!pNote->isVisible());
        QVERIFY(pOk->isEnabled());
        click(pOk);
        QCOMPARE(quit.count(), 1);
        // The rollback undoes the update that replaced readme, and nothing else: Zentrovia's
        // backup was the update before's, and that update's turn is over.
        QCOMPARE(TestFiles::read(install("Zentrovia")), QByteArray("version 4"));
        // The update replaced the backup "readme 3" with the content it found installed, "readme
        // 4", and that is what comes back in place of "readme 5".
        QCOMPARE(TestFiles::read(install("readme")), QByteArray("readme 4"));
        QCOMPARE(listing(m_strRoot + "/Updater"), QStringList{"installation.lock"});
    }

    void oneInstanceAtATime()
    {
        // The installed tool, twice: the second ends at once, showing nothing.
        QTemporaryDir copy;
        QVERIFY(QDir().mkpath(copy.filePath("Updater")));
        QVERIFY(QFile::copy(QUILLANE_BINARY, copy.filePath("Updater/Quillane")));
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(copy.filePath("Updater/Quillane"), QStringList());
        QVERIFY(first.waitForStarted(5000));
        // Gives the first instance time to start fully and take its hold before the second one is
        // tried.
        QTest::qWait(1500);
        QCOMPARE(first.state(), QProcess::Running);

        QProcess second;
        QElapsedTimer clock;
        clock.start();
        second.start(copy.filePath("Updater/Quillane"), QStringList());
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        // Stepping aside for the running instance counts as success, not as an error.
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        // Nobody answers the first instance's dialog, so it has to be ended here.
        first.kill();
        first.waitForFinished(3000);
    }
};

// The locals are destroyed in reverse order: the test object before the application it uses, and
// the temporary folder after both.
int main(int argc, char** argv)
{
    TestEnvironment environment;
    QTemporaryDir installation;
    if (!installation.isValid())
        return 2;
    // A subfolder, because freshInstallation deletes the whole root for each test while the
    // temporary folder itself has to remain.
    const QString strRoot = installation.filePath("install");
    QDir().mkpath(strRoot + "/Updater");
    MainWindow app(argc, argv, strRoot + "/Updater");
    TestQuillane test(strRoot);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quillane.moc"
