#include "accessiblewalker.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "mainwindowtest.h"
#include "qhttpclient.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

// Dialogs of the real window while the work goes on around them, against the cloud
// stand-in: an answer that arrives while one is open (a box's page, the venue data, a song
// answer) leaves what it holds alone, down to 确定 and the upload; the login page that comes
// back when the cloud does not answer lies in front of every dialog and takes the keys, and a
// login as the same user finds the work as it was; the add box names the true cause of what
// it refuses.
namespace {

const QString kBox = QStringLiteral("setTopBox");
const QString kSerial = QStringLiteral("serialPort");
constexpr int kClub = 20871;
constexpr int kBox101 = 623045905;
constexpr int kBox102 = 623045906;
constexpr int kBox105 = 600007173;
constexpr int kSerial302 = 302;
// A page that comes late, yet before the program gives up waiting (6 s).
constexpr int kLatePageMs = 5500;
// Later than the program waits for the venue data (6 s) and for a page (10 s).
constexpr int kTooLateMs = 7000;
constexpr int kPageTooLateMs = 11000;

const QString kSongsLabel = QStringLiteral("公播歌曲:");
const QString kStoredSongs = QStringLiteral("1,2,5,9,4294967303");
const QString kSaveQuestion = QStringLiteral("是否保存当前修改?");
const QString kPageFailed = QStringLiteral("模板参数加载失败，请重新选择此模板");
const QString kPageLate = QStringLiteral("模板参数尚未加载完成，请稍后再试!");
const QString kNameTaken = QStringLiteral("模板名称已经存在!");

enum class Dialog { DefaultSongs, Poweroff, Address, ScrollText, DropDown };
enum class Answer { BoxPage, VenueData, SongDetails };
// The dialog open when the login page comes back.
enum class Open { AddBox, DefaultSongs };
// The current template's page when the add box is used: there, on its way, or its request
// failed.
enum class Page { Come, Late, Failed };

QString method(const HttpRequest& request)
{
    return request.query().queryItemValue(QStringLiteral("method"));
}

int askedId(const HttpRequest& request)
{
    return request.query().queryItemValue(QStringLiteral("id")).toInt();
}

} // namespace

Q_DECLARE_METATYPE(Dialog)
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Open)
Q_DECLARE_METATYPE(Page)

class TestOpenDialogs : public MainWindowTest
{
    Q_OBJECT

    bool configurationShown() const { return isShown(QStringLiteral("rectConfigureArea")); }

    bool uploading() const
    {
        const CModule* pModule = manager()->moduleById(manager()->currentModule());
        return pModule && pModule->isUploading();
    }

    QString stored(const QString& strLabel) const
    {
        const int nRow = paramRow(strLabel);
        return nRow < 0 ? QStringLiteral("<no row>") : manager()->paramAt(nRow).strValue;
    }

    QString cloudSettings(int nBox) const
    {
        return cloud().venue(kClub).templateParam(kBox, nBox).value(QStringLiteral("settings")).toString();
    }

    bool pageArrived(int nIndex) const { return !manager()->templateAt(nIndex).groups.empty(); }

    // Presses a row of the template list, as a click does, without waiting for its page.
    bool pressTemplate(int nIndex)
    {
        AccessibleWalker walker(window());
        return AccessibleWalker::press(walker.find(manager()->templateAt(nIndex).strName, QAccessible::ListItem))
               && QTest::qWaitFor([&] { return manager()->curRoom() == nIndex; }, 5000);
    }

    QString valueShown(const QString& strLabel)
    {
        QQuickItem* pValue = paramPart(paramRow(strLabel), QStringLiteral("valueText"));
        return pValue ? pValue->property("text").toString() : QString();
    }

    // The songs the dialog's list shows.
    QStringList shownSongs() const
    {
        QStringList names;
        for (int i = 0; i < manager()->songCount(); ++i)
            names << manager()->songAt(unsigned(i)).songName;
        return names;
    }

    // Song requests of the manager still on their way.
    int pendingSongRequests(int nKind) const
    {
        int n = 0;
        for (const QHttpClient* pClient : manager()->findChildren<QHttpClient*>(QString(), Qt::FindDirectChildrenOnly))
            n += pClient->tag() == nKind ? 1 : 0;
        return n;
    }

    void typeIntoAddress(const QString& strField, const QString& strText)
    {
        QVERIFY(driver().click(QStringLiteral("ipConfiguration/%1/input").arg(strField)));
        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        driver().keyClick(Qt::Key_Delete);
        driver().typeText(strText);
    }

    static QString labelOf(Dialog dialog)
    {
        switch (dialog) {
        case Dialog::DefaultSongs: return kSongsLabel;
        case Dialog::Poweroff: return QStringLiteral("自动关机:");
        case Dialog::Address: return QStringLiteral("本地IP配置:");
        case Dialog::ScrollText: return QStringLiteral("滚动字幕:");
        case Dialog::DropDown: return QStringLiteral("界面皮肤:");
        }
        return QString();
    }

    static QString nameOf(Dialog dialog)
    {
        switch (dialog) {
        case Dialog::DefaultSongs: return QStringLiteral("dlgSetDefaultSongs");
        case Dialog::Poweroff: return QStringLiteral("dlgSetAutoPoweroff");
        case Dialog::Address: return QStringLiteral("ipConfiguration");
        case Dialog::ScrollText: return QStringLiteral("dlgTextInput");
        case Dialog::DropDown: return QStringLiteral("rectDropdown");
        }
        return QString();
    }

    // The group of the box page that holds the dialog's row: 常用配置 or 高级配置.
    static int groupOf(Dialog dialog) { return dialog == Dialog::DropDown ? 0 : 2; }

    // Opens the row's dialog and edits in it as the operator would. The default songs get
    // 稻香 from a search, or, quickly, lose 朋友.
    void openAndEdit(Dialog dialog, bool bQuickly = false)
    {
        m_bSongRemoved = bQuickly;
        QVERIFY(clickValueEnd(paramRow(labelOf(dialog))));
        QTRY_COMPARE(shownDialog(), nameOf(dialog));
        settle(250);
        switch (dialog) {
        case Dialog::DefaultSongs:
            if (bQuickly) {
                QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/song_2")));
                QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/song_2/songAction")));
                QTRY_COMPARE(manager()->songCount(), 4);
                break;
            }
            QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/addSongs")));
            QVERIFY(searchDefaultSongs(QStringLiteral("周杰伦")));
            QTRY_COMPARE(shownSongs(), (QStringList{"晴天", "稻香", "青花瓷", "告白气球"}));
            QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/song_1")));
            QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/song_1/songAction")));
            QTRY_COMPARE(tooltip(), QStringLiteral("添加成功！"));
            QVERIFY(dismissTooltip());
            QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/backToList")));
            QTRY_COMPARE(manager()->songCount(), 6);
            break;
        case Dialog::Poweroff:
            QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/hourUp")));
            break;
        case Dialog::Address:
            QVERIFY(driver().click(QStringLiteral("ipConfiguration/modeSwitch")));
            typeIntoAddress(QStringLiteral("ipAddress"), QStringLiteral("10.1.2.3"));
            typeIntoAddress(QStringLiteral("netmask"), QStringLiteral("255.255.255.0"));
            break;
        case Dialog::ScrollText:
            QVERIFY(driver().click(QStringLiteral("dlgTextInput/textEditor")));
            driver().keyClick(Qt::Key_End, Qt::ControlModifier);
            driver().typeText(QStringLiteral("今晚八折"));
            break;
        case Dialog::DropDown:
            break;
        }
        QVERIFY(holdsTheEdit(dialog));
    }

    // The dialog shows, with the operator's edit in it.
    bool holdsTheEdit(Dialog dialog) const
    {
        if (shownDialog() != nameOf(dialog))
            return false;
        switch (dialog) {
        case Dialog::DefaultSongs:
            return manager()->isDefaultSongList()
                   && shownSongs() == (m_bSongRemoved ? QStringList({"月亮代表我的心", "甜蜜蜜", "晴天", "海阔天空"})
                                                      : QStringList({"月亮代表我的心", "甜蜜蜜", "朋友", "晴天", "海阔天空", "稻香"}));
        case Dialog::Poweroff:
            return driver().property(QStringLiteral("dlgSetAutoPoweroff/hourText"), "text").toString() == QLatin1String("05");
        case Dialog::Address:
            return driver().property(QStringLiteral("ipConfiguration"), "bStatic").toBool()
                   && driver().property(QStringLiteral("ipConfiguration/ipAddress/input"), "text").toString()
                          == QLatin1String("10.1.2.3")
                   && driver().property(QStringLiteral("ipConfiguration/netmask/input"), "text").toString()
                          == QLatin1String("255.255.255.0");
        case Dialog::ScrollText:
            return driver().property(QStringLiteral("dlgTextInput/textEditor"), "text").toString().endsWith(QStringLiteral("今晚八折"));
        case Dialog::DropDown:
            return true;
        }
        return false;
    }

    void confirm(Dialog dialog)
    {
        switch (dialog) {
        case Dialog::DefaultSongs:
            QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/songsOk")));
            break;
        case Dialog::Poweroff:
            QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/poweroffOk")));
            break;
        case Dialog::Address:
            QVERIFY(driver().click(QStringLiteral("ipConfiguration/ipOk")));
            break;
        case Dialog::ScrollText:
            QVERIFY(driver().click(QStringLiteral("dlgTextInput/textOk")));
            break;
        case Dialog::DropDown:
            QVERIFY(pickChoice(QStringLiteral("黑金")));
            break;
        }
        QTRY_VERIFY(shownDialog().isEmpty());
    }

    // What the row holds once the dialog's edit is stored, and what the box's settings in
    // the cloud hold once it is uploaded.
    QString storedEdit(Dialog dialog) const
    {
        switch (dialog) {
        case Dialog::DefaultSongs: return m_bSongRemoved ? QStringLiteral("1,2,9,4294967303") : kStoredSongs + QStringLiteral(",10");
        case Dialog::Poweroff: return QStringLiteral("1|星期一 星期二 星期三 星期四 星期五 星期六 星期日 |05:30|poweroff|1");
        case Dialog::Address: return QStringLiteral("静态IP|10.1.2.3|255.255.255.0|"); // the rest as it was
        case Dialog::ScrollText: return QStringLiteral("欢迎光临星光KTV，祝您欢唱愉快！今晚八折");
        case Dialog::DropDown: return QStringLiteral("黑金");
        }
        return QString();
    }

    QString uploadedEdit(Dialog dialog) const
    {
        switch (dialog) {
        case Dialog::DefaultSongs: return QStringLiteral("defaultSongs=") + storedEdit(dialog);
        case Dialog::Poweroff: return QStringLiteral("autoPoweroffParam=") + storedEdit(dialog);
        case Dialog::Address: return QStringLiteral("10.1.2.3");
        case Dialog::ScrollText: return QStringLiteral("scrollText=") + storedEdit(dialog);
        case Dialog::DropDown: return QStringLiteral("uiStyle=4");
        }
        return QString();
    }

    // Leaves the module with "是" and waits until the cloud has the upload.
    void saveOnTheWayOut()
    {
        QVERIFY(driver().click(QStringLiteral("navigator/backButton")));
        QTRY_COMPARE(question(), kSaveQuestion);
        QVERIFY(answer(QStringLiteral("sureButton")));
        QVERIFY(waitForHomePage());
        QTRY_VERIFY_WITH_TIMEOUT(!uploading(), 20000);
        QVERIFY(!manager()->isTemplateModified());
    }

    // Another installer renames box 105; the venue data asked for next bring the new name.
    void anotherInstallerRenames()
    {
        const QJsonArray entries{QJsonObject{{"id", QString::number(kBox105)}, {"name", "105贵宾"}}};
        QVERIFY(venue().uploadAsAnotherInstaller(kBox, entries));
    }

    // A box is taken out of the venue, as the maker's console does with a box that is gone.
    void boxLeavesTheVenue(int nBox)
    {
        QFile file(venue().filePath(kBox + QStringLiteral(".json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonArray boxes;
        for (const QJsonValue& box : root.value(QStringLiteral("templates")).toArray()) {
            if (box.toObject().value(QStringLiteral("id")).toInt() != nBox)
                boxes.append(box);
        }
        root.insert(QStringLiteral("templates"), boxes);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write(QJsonDocument(root).toJson()) > 0);
        file.close();
        QVERIFY2(cloud().load(venue().path()), qPrintable(cloud().errorString()));
    }

    int templateIndex(int nId) const
    {
        for (int i = 0; i < manager()->templateCount(); ++i) {
            if (manager()->templateAt(i).nId == nId)
                return i;
        }
        return -1;
    }

    // The add box, opened by the template list's add button, with a name typed in.
    void typeIntoAddBox(const QString& strName)
    {
        QVERIFY(driver().click(QStringLiteral("categoryList/addButton")));
        QTRY_COMPARE(shownDialog(), QStringLiteral("rectAddTemp"));
        settle(250);
        QVERIFY(frameItem(QStringLiteral("rectAddTemp/addTempName/input"))->hasActiveFocus());
        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        driver().keyClick(Qt::Key_Delete);
        driver().typeText(strName);
    }

    QString addBoxText() const
    {
        return driver().property(QStringLiteral("rectAddTemp/addTempName"), "textInput").toString();
    }

    // Logs in as the demo's second venue's user, whose modules but three have no template.
    bool loginToTheSecondVenue()
    {
        manager()->setLoginAgain(true);
        manager()->userLogin(QStringLiteral("haibin"), QStringLiteral("haibin-2024"), QStringLiteral("623046001"));
        const bool bIn = QTest::qWaitFor([this] { return !manager()->loginAgain(); }, 10000);
        settle();
        return bIn && manager()->clubId() == DemoVenueCloud::kSecondClubId;
    }

    bool m_bSongRemoved = false;

    // Opens a module of the home page by its tile, with or without templates.
    bool openAnyModule(const QString& strModuleId)
    {
        if (!driver().click(QStringLiteral("pageHome/tile_") + strModuleId))
            return false;
        const bool bSlidIn = QTest::qWaitFor([&] {
            const QQuickItem* pArea = frameItem(QStringLiteral("rectConfigureArea"));
            return manager()->currentModule() == strModuleId && pArea && pArea->isVisible() && pArea->x() == 0
                   && !frame()->property("isHomePageActive").toBool();
        }, 10000);
        settle(100);
        return bSlidIn;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(startUp(true), qPrintable(errorString()));
        // Remembered, so that the manager takes the venue.
        QVERIFY(driver().click(QStringLiteral("inputDialog/rememberBox")));
        QVERIFY(loginAsAdmin());
        QCOMPARE(manager()->clubId(), kClub);
    }

    void cleanup()
    {
        cloud().setCloudAnswerDelay(nullptr);
        cloud().setCloudRefusal(nullptr);
        cloud().setSongAnswerDelay(nullptr);
        if (manager()->loginAgain() || manager()->clubId() != kClub || manager()->sessionUser() != QLatin1String("admin"))
            QVERIFY(logInThroughManager(QStringLiteral("admin"), QStringLiteral("zentro-demo"), true));
        QVERIFY2(tidyUp(), qPrintable(errorString()));
    }

    void cleanupTestCase()
    {
        shutDown();
    }

    // Box 101's page with a dialog open in which the operator has made an edit: an answer
    // arrives and redraws the page. The dialog still holds the edit, 确定 stores it in 101's
    // row and the save uploads it. The answers: the page of box 102, which the operator
    // selected before going back to 101 at once; the venue data, which bring another
    // installer's new name for box 105; the names of the row's songs, while the default-songs
    // dialog shows search results with a song picked.
    void lateAnswerLeavesTheDialogAlone_data()
    {
        QTest::addColumn<Dialog>("dialog");
        QTest::addColumn<Answer>("lateAnswer");
        QTest::newRow("default songs, a box's page") << Dialog::DefaultSongs << Answer::BoxPage;
        QTest::newRow("default songs, the venue data") << Dialog::DefaultSongs << Answer::VenueData;
        QTest::newRow("default songs, the songs' names") << Dialog::DefaultSongs << Answer::SongDetails;
        QTest::newRow("power-off, a box's page") << Dialog::Poweroff << Answer::BoxPage;
        QTest::newRow("power-off, the venue data") << Dialog::Poweroff << Answer::VenueData;
        QTest::newRow("address, a box's page") << Dialog::Address << Answer::BoxPage;
        QTest::newRow("address, the venue data") << Dialog::Address << Answer::VenueData;
        QTest::newRow("scroll text, a box's page") << Dialog::ScrollText << Answer::BoxPage;
        QTest::newRow("drop-down list, a box's page") << Dialog::DropDown << Answer::BoxPage;
    }

    void lateAnswerLeavesTheDialogAlone()
    {
        QFETCH(Dialog, dialog);
        QFETCH(Answer, lateAnswer);
        const QString strLabel = labelOf(dialog);
        cloud().setCloudAnswerDelay([](const HttpRequest& request) {
            return method(request) == QLatin1String("get_param") && askedId(request) == kBox102 ? kLatePageMs : 0;
        });
        if (lateAnswer == Answer::SongDetails) {
            cloud().setSongAnswerDelay([](const HttpRequest& request) {
                return request.path().endsWith("code2info.html") ? 5000 : 0;
            });
        }
        QVERIFY(openModule(kBox));
        QCOMPARE(manager()->templateAt(0).nId, kBox101);
        QElapsedTimer latePage;
        if (lateAnswer == Answer::BoxPage) {
            QVERIFY(pressTemplate(1));
            latePage.start();
            QVERIFY(pressTemplate(0));
            QVERIFY(!pageArrived(1));
        }
        QVERIFY(chooseGroup(groupOf(dialog)));
        QVERIFY(paramRow(strLabel) >= 0);

        if (lateAnswer == Answer::SongDetails) {
            // The row asked for its songs' names; they come while a search result is picked.
            QVERIFY(pendingSongRequests(CModuleManager::KindSongById) > 0);
            QVERIFY(clickValueEnd(paramRow(strLabel)));
            QTRY_COMPARE(shownDialog(), nameOf(dialog));
            settle(250);
            QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/addSongs")));
            QVERIFY(searchDefaultSongs(QStringLiteral("周杰伦")));
            QTRY_COMPARE(shownSongs(), (QStringList{"晴天", "稻香", "青花瓷", "告白气球"}));
            QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/song_1")));
            QVERIFY(pendingSongRequests(CModuleManager::KindSongById) > 0);
            QTRY_COMPARE_WITH_TIMEOUT(pendingSongRequests(CModuleManager::KindSongById), 0, 10000);
            settle(100);
            QCOMPARE(driver().property(QStringLiteral("dlgSetDefaultSongs/songList"), "currentIndex").toInt(), 1);
            QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/song_1/songAction")));
            QTRY_COMPARE(tooltip(), QStringLiteral("添加成功！"));
            QVERIFY(dismissTooltip());
            QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/backToList")));
            m_bSongRemoved = false;
            QTRY_VERIFY(holdsTheEdit(dialog));
        } else {
            // The page comes within seconds: the edit is quick.
            openAndEdit(dialog, lateAnswer == Answer::BoxPage);
            if (lateAnswer == Answer::BoxPage) {
                QVERIFY2(!pageArrived(1), qPrintable(QStringLiteral("the page came before the dialog was edited, %1 ms after "
                                                                    "it was asked for").arg(latePage.elapsed())));
                QTRY_VERIFY_WITH_TIMEOUT(pageArrived(1), 15000);
            } else {
                anotherInstallerRenames();
                manager()->refreshData();
                QTRY_COMPARE_WITH_TIMEOUT(manager()->templateAt(templateIndex(kBox105)).strName, QStringLiteral("105贵宾"),
                                          10000);
            }
            // The page is drawn again; the dialog is as the operator left it.
            settle(300);
            QCOMPARE(manager()->curRoom(), 0);
            QVERIFY2(holdsTheEdit(dialog), qPrintable(shownDialog()));
        }
        if (dialog == Dialog::DefaultSongs)
            QVERIFY(!driver().screenshot(QStringLiteral("default songs after a late answer"),
                                         frameItem(nameOf(dialog)), 24).isEmpty());

        confirm(dialog);
        if (dialog == Dialog::Address)
            QVERIFY2(stored(strLabel).startsWith(storedEdit(dialog)), qPrintable(stored(strLabel)));
        else
            QCOMPARE(stored(strLabel), storedEdit(dialog));
        QVERIFY(manager()->isTemplateModified());
        if (dialog == Dialog::DefaultSongs)
            QCOMPARE(valueShown(strLabel), m_bSongRemoved ? QStringLiteral("已设置4首") : QStringLiteral("已设置6首"));
        saveOnTheWayOut();
        QVERIFY2(cloudSettings(kBox101).contains(uploadedEdit(dialog)), qPrintable(cloudSettings(kBox101)));
    }

    // A dialog is open on box 101 when the venue data come without it (the box left the
    // venue): the page shows the box that took its place, and the dialog, whose edit was
    // 101's, closes as its cancel closes it. Nothing goes to the other box.
    void dialogOfABoxThatWentCloses_data()
    {
        QTest::addColumn<Dialog>("dialog");
        QTest::newRow("default songs") << Dialog::DefaultSongs;
        QTest::newRow("power-off") << Dialog::Poweroff;
        QTest::newRow("scroll text") << Dialog::ScrollText;
    }

    void dialogOfABoxThatWentCloses()
    {
        QFETCH(Dialog, dialog);
        const QString strLabel = labelOf(dialog);
        QVERIFY(openModule(kBox));
        QVERIFY(chooseGroup(groupOf(dialog)));
        const QString strStored = stored(strLabel);
        openAndEdit(dialog, true);
        boxLeavesTheVenue(kBox101);
        manager()->refreshData();
        QTRY_COMPARE_WITH_TIMEOUT(manager()->templateAt(0).nId, kBox102, 10000);
        QTRY_VERIFY(shownDialog().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(pageArrived(0) && manager()->paramCount() > 0, 10000);
        QCOMPARE(manager()->cache().curTemplate, 0);
        QCOMPARE(stored(strLabel), strStored);
        QVERIFY(!manager()->isTemplateModified());
        if (dialog == Dialog::DefaultSongs) {
            QVERIFY(clickValueEnd(paramRow(strLabel)));
            QTRY_COMPARE(shownDialog(), nameOf(dialog));
            QCOMPARE(manager()->songCount(), 5);
        }
    }

    // The venue data asked for on opening a module do not come in time: the login page comes
    // back while the operator works in a dialog, after an edit of the page. The login page is
    // in front of everything, the dialog has gone and the keys go into the login page's input;
    // nothing is said over it about a page that did not come either. Logged in again as the
    // same user, the module, its edit and its "*" are there; the dialog's input is given up.
    void loginPageInFrontOfTheDialog_data()
    {
        QTest::addColumn<Open>("open");
        QTest::newRow("add box") << Open::AddBox;
        QTest::newRow("default songs") << Open::DefaultSongs;
    }

    void loginPageInFrontOfTheDialog()
    {
        QFETCH(Open, open);
        const bool bAddBox = open == Open::AddBox;
        const QString strModule = bAddBox ? kSerial : kBox;
        // The venue data never come in time; serial-port template 302's page neither.
        cloud().setCloudAnswerDelay([](const HttpRequest& request) {
            const QString strMethod = method(request);
            if (strMethod == QLatin1String("init"))
                return kTooLateMs;
            return strMethod == QLatin1String("get_param") && askedId(request) == kSerial302 ? kPageTooLateMs : 0;
        });
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        QVERIFY(openModule(strModule));
        QString strEdited;
        QString strEditLabel;
        if (bAddBox) {
            strEditLabel = QStringLiteral("波特率:");
            strEdited = QStringLiteral("19200");
            manager()->setTemplateProperty(strEditLabel, strEdited);
            // The operator selects 302, whose page does not come, and opens the add box.
            QVERIFY(pressTemplate(1));
            QCOMPARE(manager()->templateAt(1).nId, kSerial302);
            typeIntoAddBox(QStringLiteral("新串口"));
        } else {
            QVERIFY(chooseGroup(2));
            strEditLabel = QStringLiteral("最大音量:");
            strEdited = QStringLiteral("80");
            manager()->setTemplateProperty(strEditLabel, strEdited);
            openAndEdit(Dialog::DefaultSongs);
            QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/addSongs")));
            QTRY_VERIFY(frameItem(QStringLiteral("dlgSetDefaultSongs/searchInput"))->hasActiveFocus());
            driver().typeText(QStringLiteral("邓"));
        }
        QVERIFY(manager()->isTemplateModified());
        const int nTemplates = manager()->templateCount();

        QTRY_VERIFY_WITH_TIMEOUT(manager()->loginAgain(), 15000);
        settle(400);
        QVERIFY(isShown(QStringLiteral("inputDialog")));
        QCOMPARE(shownDialog(), QString());
        QVERIFY(!isShown(QStringLiteral("rectDlgMask")));
        QVERIFY(!driver().screenshot(QStringLiteral("login page back")).isEmpty());
        // What is typed goes into the login page's input.
        const QString strInput = loginInputWithFocus();
        QCOMPARE(strInput, QStringLiteral("passwordInput"));
        const QString strBefore = driver().property(QStringLiteral("inputDialog/passwordInput"), "textInput").toString();
        driver().typeText(QStringLiteral("xyz"));
        QCOMPARE(driver().property(QStringLiteral("inputDialog/passwordInput"), "textInput").toString(),
                 strBefore + QStringLiteral("xyz"));
        if (bAddBox)
            QVERIFY(!addBoxText().contains(QStringLiteral("xyz")));
        else
            QVERIFY(!driver().property(QStringLiteral("dlgSetDefaultSongs/searchInput"), "text").toString().contains(
                QStringLiteral("xyz")));

        if (bAddBox) {
            // 302's page does not come while the login page is shown: nothing is said over it.
            QTRY_VERIFY_WITH_TIMEOUT(manager()->moduleById(kSerial)->findChildren<QHttpClient*>().isEmpty(), 15000);
            settle(300);
            QVERIFY(tooltip() != kPageFailed);
        }
        QVERIFY(!tips.contains(QVariantList{kPageFailed}));

        // Logged in again as the same user, once the cloud answers again.
        cloud().setCloudAnswerDelay(nullptr);
        QVERIFY(dismissTooltip());
        QVERIFY(loginThroughPage(QStringLiteral("admin"), QStringLiteral("zentro-demo"), QStringLiteral("623045905")));
        settle();
        QVERIFY(configurationShown());
        QCOMPARE(shownDialog(), QString());
        QVERIFY(manager()->isTemplateModified());
        QVERIFY(moduleTitle().endsWith(QLatin1Char('*')));
        QCOMPARE(manager()->templateCount(), nTemplates);
        if (bAddBox) {
            // The page that did not come is asked for again, and comes.
            QCOMPARE(manager()->curRoom(), 1);
            QTRY_VERIFY_WITH_TIMEOUT(pageArrived(1) && manager()->paramCount() > 0, 10000);
            QVERIFY(!tips.contains(QVariantList{kPageFailed}));
            QVERIFY(pressTemplate(0));
            QTRY_VERIFY(manager()->paramCount() > 0);
        } else {
            // The unconfirmed song is given up; the stored list opens again.
            QCOMPARE(stored(kSongsLabel), kStoredSongs);
            QCOMPARE(valueShown(kSongsLabel), QStringLiteral("已设置5首"));
            QVERIFY(clickValueEnd(paramRow(kSongsLabel)));
            QTRY_COMPARE(shownDialog(), QStringLiteral("dlgSetDefaultSongs"));
            QCOMPARE(manager()->songCount(), 5);
            QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/songsCancel")));
            QTRY_VERIFY(shownDialog().isEmpty());
        }
        QCOMPARE(stored(strEditLabel), strEdited);
        QVERIFY(!driver().screenshot(QStringLiteral("after the login")).isEmpty());
    }

    // The add box answers each name with what holds it back, and stays open; a name it
    // takes is added. A module's first template comes from the cloud: the second venue has
    // none for its controllers, and a copy needs the current template's page. While that
    // page is on its way the box asks to wait; once its request has failed, waiting does not
    // bring it, and the box says what the page said: select the template again.
    void addBoxAnswers_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<bool>("secondVenue");
        QTest::addColumn<Page>("page");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("a module without templates") << "controller" << true << Page::Come << "大厅中控"
                                                    << "没有可复制的模板，请先在云端创建模板!";
        QTest::newRow("a page that has not come") << kSerial << false << Page::Late << "新串口" << kPageLate;
        QTest::newRow("a page whose request failed") << kSerial << false << Page::Failed << "新串口" << kPageFailed;
        QTest::newRow("a taken name") << kSerial << false << Page::Come << "中控19200" << kNameTaken;
        QTest::newRow("a taken name, the page not come") << kSerial << false << Page::Late << "中控19200" << kNameTaken;
        QTest::newRow("a taken name, the page failed") << kSerial << false << Page::Failed << "中控19200" << kNameTaken;
        QTest::newRow("an empty name") << kSerial << false << Page::Come << "" << "请输入模板名称!";
    }

    void addBoxAnswers()
    {
        QFETCH(QString, module);
        QFETCH(bool, secondVenue);
        QFETCH(Page, page);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        if (secondVenue) {
            QVERIFY(loginToTheSecondVenue());
            QVERIFY(openAnyModule(module));
            QCOMPARE(manager()->templateCount(), 0);
        } else {
            cloud().setCloudAnswerDelay([](const HttpRequest& request) {
                return method(request) == QLatin1String("get_param") && askedId(request) == kSerial302 ? 3000 : 0;
            });
            if (page == Page::Failed) {
                cloud().setCloudRefusal([](const HttpRequest& request) {
                    return method(request) == QLatin1String("get_param") && askedId(request) == kSerial302 ? 503 : 0;
                });
            }
            QVERIFY(openModule(module));
            if (page != Page::Come) {
                QVERIFY(pressTemplate(1));
                QVERIFY(!pageArrived(1));
            }
            if (page == Page::Failed) {
                // The page says so; its tooltip goes before the box is opened.
                QTRY_COMPARE_WITH_TIMEOUT(tooltip(), kPageFailed, 10000);
                QVERIFY(dismissTooltip());
            }
        }
        tips.clear();
        const int nTemplates = manager()->templateCount();
        typeIntoAddBox(name);
        QVERIFY(driver().click(QStringLiteral("rectAddTemp/addTempSure")));
        QTRY_COMPARE(tooltip(), message);
        QVERIFY(tips.isEmpty()); // the box's own answer
        settle(300);
        QCOMPARE(shownDialog(), QStringLiteral("rectAddTemp"));
        QCOMPARE(addBoxText(), name);
        QCOMPARE(manager()->templateCount(), nTemplates);
        QVERIFY(!manager()->isTemplateModified());
        if (page != Page::Come && !name.isEmpty())
            QVERIFY(!pageArrived(1));
        QVERIFY(!driver().screenshot(QStringLiteral("add box %1").arg(QLatin1String(QTest::currentDataTag()))).isEmpty());
        if (page == Page::Come || message == kNameTaken)
            return;

        QVERIFY(dismissTooltip());
        if (page == Page::Failed) {
            // Selected again, the template asks for its page anew: now it is on its way.
            cloud().setCloudRefusal(nullptr);
            QVERIFY(driver().click(QStringLiteral("rectAddTemp/addTempClose")));
            QTRY_VERIFY(shownDialog().isEmpty());
            QVERIFY(pressTemplate(0));
            QVERIFY(pressTemplate(1));
            QVERIFY(!pageArrived(1));
            typeIntoAddBox(name);
            QVERIFY(driver().click(QStringLiteral("rectAddTemp/addTempSure")));
            QTRY_COMPARE(tooltip(), kPageLate);
            QVERIFY(dismissTooltip());
        }
        // Once the page has come, the same name is added.
        QTRY_VERIFY_WITH_TIMEOUT(pageArrived(1), 10000);
        QVERIFY(driver().click(QStringLiteral("rectAddTemp/addTempSure")));
        QTRY_VERIFY(shownDialog().isEmpty());
        QCOMPARE(manager()->templateCount(), nTemplates + 1);
        QCOMPARE(manager()->templateAt(nTemplates).strName, name);
        QVERIFY(!tips.contains(QVariantList{kPageFailed}));
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestOpenDialogs)

#include "tst_opendialogs.moc"
