#include "accessiblewalker.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "mainwindowtest.h"
#include "managerrequests.h"
#include "testenvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

// A login in the middle of work, through the real window: the venue data asked for on
// opening a module are refused after a while, and those of the way out and of the next
// opening come slowly, so the login page comes back while the operator edits or while his
// save waits for the list of its visit and goes up. Logged in again as the same user into
// the same venue, the work goes on; into another venue, what is dropped is said, and an
// upload of the venue before still ends before the window closes. Venue data of the way out
// that come after those of the next opening, or fail then, take nothing back and say
// nothing; a list that comes after the operator chose a name it brings keeps his save back.
// A close or a way out asked for while the login page is up shows nothing over it and waits
// for the login, and then asks only about edits the login has left.
namespace {

const QString kSpotlight = QStringLiteral("spotlight");
constexpr int kClub = 20871;
constexpr int kSecondClub = 20872;

const QString kSaveQuestion = QStringLiteral("是否保存当前修改?");
const QString kCloseLaterTip = QStringLiteral("正在保存修改，保存完成后关闭窗口");
const QString kFailedTip = QStringLiteral("保存模板失败!");
const QString kStoredStyle = QStringLiteral("主灯=1|筒灯=2|灯带=3|射灯=0|门牌灯=8");
const QString kSavedStyle = QStringLiteral("主灯=4|筒灯=2|灯带=3|射灯=0|门牌灯=8");

const QString kTakenTip = QStringLiteral("模板名称“灯光-新增”已经存在，请改名后再保存");
// What another installer's added template holds.
const QString kAddedStyle = QStringLiteral("主灯=2|门牌灯=8");

bool isVenueData(const HttpRequest& request)
{
    return request.query().queryItemValue(QStringLiteral("method")) == QLatin1String("init");
}

enum class Venue { Same, Another };
// Who logs in when the login page has come back: the session's user, another user of its
// venue, or the user of the other venue.
enum class Login { SameUser, AnotherUser, OtherVenue };
// What the work is when the login page comes: an edit not saved, or the upload of a "是"
// on the way out, which then succeeds or fails.
enum class Work { UnsavedEdit, UploadSucceeds, UploadFails };

} // namespace

Q_DECLARE_METATYPE(Venue)
Q_DECLARE_METATYPE(Work)
Q_DECLARE_METATYPE(Login)

namespace {

// The "login" column of a test's table, a row for each login given.
void addLoginRows(std::initializer_list<Login> logins)
{
    QTest::addColumn<Login>("login");
    for (const Login login : logins) {
        const char* const pszRow = login == Login::SameUser      ? "same user"
                                   : login == Login::AnotherUser ? "another user of the venue"
                                                                 : "the other venue";
        QTest::newRow(pszRow) << login;
    }
}

} // namespace

class TestRelogin : public MainWindowTest
{
    Q_OBJECT

    bool configurationShown() const { return isShown(QStringLiteral("rectConfigureArea")); }


    bool uploading() const { return manager()->moduleById(kSpotlight)->isUploading(); }

    QString cloudStyle() const
    {
        return cloud().venue(kClub).templateParam(kSpotlight, 401).value(QStringLiteral("style")).toString();
    }


    // The spotlight templates as "id:name": as the cloud holds them, and as the template list
    // shows them.
    QStringList cloudSpotlights() const
    {
        QStringList names;
        for (const QJsonValue& value : cloud().venue(kClub).deviceTemplates().value(kSpotlight).toArray())
            names << QString::number(value.toObject().value(QStringLiteral("id")).toInt()) + QLatin1Char(':')
                         + value.toObject().value(QStringLiteral("name")).toString();
        return names;
    }

    QStringList shownSpotlights() const
    {
        QStringList names;
        for (int i = 0; i < manager()->templateCount(); ++i) {
            const QVariant caption = driver().property(QStringLiteral("categoryList/row_%1").arg(i), "caption");
            names << QString::number(manager()->templateAt(i).nId) + QLatin1Char(':')
                         + (caption.isValid() ? caption.toString() : QStringLiteral("<no row>"));
        }
        return names;
    }

    // Has the stand-in answer the venue data that send asks for after nDelayMs, refused
    // when bRefused, with the venue as it is now; later requests are answered at once.
    bool venueDataLate(int nDelayMs, bool bRefused, const std::function<bool()>& send)
    {
        cloud().clearRequests();
        cloud().setCloudAnswerDelay([nDelayMs](const HttpRequest& request) { return isVenueData(request) ? nDelayMs : 0; });
        cloud().setCloudRefusal([bRefused](const HttpRequest& request) {
            return bRefused && isVenueData(request) ? 503 : 0;
        });
        const bool bSent = send() && QTest::qWaitFor([this] { return cloudMethods().contains(QStringLiteral("init")); }, 10000);
        cloud().setCloudAnswerDelay(nullptr);
        cloud().setCloudRefusal(nullptr);
        return bSent;
    }

    // Another installer's upload of the spotlight list with a template added.
    bool otherInstallerAdds(const QString& strName)
    {
        QJsonArray entries;
        for (const QJsonValue& value : cloud().venue(kClub).deviceTemplates().value(kSpotlight).toArray())
            entries.append(QJsonObject{{"id", QString::number(value.toObject().value(QStringLiteral("id")).toInt())},
                                       {"name", value.toObject().value(QStringLiteral("name")).toString()}});
        entries.append(QJsonObject{{"id", "0"}, {"name", strName}, {"style", kAddedStyle}});
        return venue().uploadAsAnotherInstaller(kSpotlight, entries);
    }

    // Answers "是" to the question of the way out and waits for the home page; then the
    // templates of the one upload as "id:name".
    QStringList savedOnTheWayOut()
    {
        cloud().clearRequests();
        if (!driver().click(QStringLiteral("navigator/backButton"))
            || !QTest::qWaitFor([this] { return question() == kSaveQuestion; }, 5000)
            || !answer(QStringLiteral("sureButton")) || !waitForHomePage() || uploadCount() != 1)
            return {QStringLiteral("<no upload: %1>").arg(QString::fromUtf8(state()))};
        QStringList sent;
        for (const CloudRequest& request : cloud().requests()) {
            if (request.request.query().queryItemValue(QStringLiteral("method")) != QLatin1String("set_param"))
                continue;
            const QJsonObject body = QJsonDocument::fromJson(request.request.body).object();
            for (const QJsonValue& entry : body.value(QStringLiteral("data")).toArray())
                sent << entry.toObject().value(QStringLiteral("id")).toString() + QLatin1Char(':')
                            + entry.toObject().value(QStringLiteral("name")).toString();
        }
        return sent;
    }

    // Logs in through the login page as that user of the demo.
    bool logInAs(Login login)
    {
        switch (login) {
        case Login::SameUser:
            return loginThroughPage(QStringLiteral("admin"), QStringLiteral("zentro-demo"), QStringLiteral("623045905"));
        case Login::AnotherUser:
            return loginThroughPage(QStringLiteral("installer"), QStringLiteral("ktv-2024"), QStringLiteral("623045905"));
        case Login::OtherVenue:
            return loginThroughPage(QStringLiteral("haibin"), QStringLiteral("haibin-2024"), QStringLiteral("623046001"));
        }
        return false;
    }

    // A real click at a point of the window, wherever the item under it is.
    void clickAt(const QPoint& point)
    {
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, point);
    }

    QByteArray state() const
    {
        return QStringLiteral("question \"%1\", tooltip \"%2\", modified %3, uploading %4, module page %5, "
                              "window %6, login page %7")
            .arg(question(), tooltip())
            .arg(manager()->isTemplateModified())
            .arg(uploading())
            .arg(configurationShown())
            .arg(window()->isVisible())
            .arg(manager()->loginAgain())
            .toUtf8();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(startUp(), qPrintable(errorString()));
        QVERIFY(driver().click(QStringLiteral("inputDialog/rememberBox")));
        QVERIFY(loginAsAdmin());
    }

    // Every case starts on the home page of the first venue, the advanced user logged in.
    void init()
    {
        QCOMPARE(manager()->strClubName(), QStringLiteral("星光KTV（滨江店）"));
    }

    void cleanup()
    {
        cloud().setCloudAnswerDelay(nullptr);
        cloud().setCloudRefusal(nullptr);
        cloud().failUploads(0);
        QTRY_VERIFY_WITH_TIMEOUT(!uploading(), 20000);
        if (!window()->isVisible())
            driver().waitExposed();
        if (manager()->loginAgain() || manager()->clubId() != kClub || manager()->sessionUser() != QLatin1String("admin"))
            QVERIFY(logInThroughManager(QStringLiteral("admin"), QStringLiteral("zentro-demo"), true));
        QVERIFY2(tidyUp(), qPrintable(errorString()));
    }

    void cleanupTestCase()
    {
        shutDown();
    }

    // The operator opens 智能灯光模板 and leaves; the venue data of that opening are
    // refused before any later ones come. He opens it again and sets 401's 主灯 to 灯光4
    // (and, for an upload, answers "是" on the way out). The login page comes back; he logs
    // in again, into the same venue or the other one, and then asks to close the window.
    void loginInTheMiddleOfWork_data()
    {
        QTest::addColumn<Venue>("venue");
        QTest::addColumn<Work>("work");
        QTest::newRow("same venue, unsaved edit") << Venue::Same << Work::UnsavedEdit;
        QTest::newRow("same venue, upload succeeds") << Venue::Same << Work::UploadSucceeds;
        QTest::newRow("same venue, upload fails") << Venue::Same << Work::UploadFails;
        QTest::newRow("other venue, unsaved edit") << Venue::Another << Work::UnsavedEdit;
        QTest::newRow("other venue, upload succeeds") << Venue::Another << Work::UploadSucceeds;
        QTest::newRow("other venue, upload fails") << Venue::Another << Work::UploadFails;
    }

    void loginInTheMiddleOfWork()
    {
        QFETCH(Venue, venue);
        QFETCH(Work, work);
        const bool bUpload = work != Work::UnsavedEdit;

        // The venue data of the first opening are refused after 5 s, before those of the
        // way out and of the next opening come (5 s each); an upload takes 9 s, or fails
        // four times in 10 s.
        auto refusals = std::make_shared<std::atomic<int>>(0);
        cloud().setCloudRefusal([refusals](const HttpRequest& request) {
            return isVenueData(request) && ++*refusals == 1 ? 503 : 0;
        });
        auto venueRequests = std::make_shared<std::atomic<int>>(0);
        cloud().setCloudAnswerDelay([venueRequests, work](const HttpRequest& request) {
            if (isVenueData(request))
                return ++*venueRequests <= 3 ? 5000 : 0;
            if (request.query().queryItemValue(QStringLiteral("method")) == QLatin1String("set_param"))
                return work == Work::UploadFails ? 2500 : 9000;
            return 0;
        });
        if (work == Work::UploadFails)
            cloud().failUploads(-1, 503, kClub);

        QVERIFY(openModule(kSpotlight));
        QVERIFY(driver().click(QStringLiteral("navigator/backButton")));
        QVERIFY(waitForHomePage());
        QVERIFY(openModule(kSpotlight));
        QCOMPARE(manager()->templateAt(0).nId, 401);
        manager()->setTemplateProperty(QStringLiteral("主灯:"), QStringLiteral("灯光4"));
        QVERIFY(moduleTitle().endsWith(QLatin1Char('*')));
        if (bUpload) {
            QVERIFY(driver().click(QStringLiteral("navigator/backButton")));
            QTRY_COMPARE(question(), kSaveQuestion);
            QVERIFY(answer(QStringLiteral("sureButton")));
        }

        QTRY_VERIFY_WITH_TIMEOUT(manager()->loginAgain(), 10000);
        QTRY_COMPARE(tooltip(), QStringLiteral("连接云服务器失败！"));
        QVERIFY(dismissTooltip());
        // The save went up once the list of its visit had come.
        if (bUpload)
            QTRY_VERIFY_WITH_TIMEOUT(uploading(), 10000);
        if (venue == Venue::Same)
            QVERIFY(loginThroughPage(QStringLiteral("admin"), QStringLiteral("zentro-demo"), QStringLiteral("623045905")));
        else
            QVERIFY(loginThroughPage(QStringLiteral("haibin"), QStringLiteral("haibin-2024"), QStringLiteral("623046001")));
        settle();
        QVERIFY2(!isShown(QStringLiteral("inputDialog")), state());
        QCOMPARE(uploading(), bUpload);

        // What the login kept, and what it says.
        if (venue == Venue::Same) {
            QVERIFY2(configurationShown(), state());
            QVERIFY(manager()->isTemplateModified());
            QVERIFY(moduleTitle().endsWith(QLatin1Char('*')));
            QCOMPARE(manager()->paramAt(paramRow(QStringLiteral("主灯:"))).strValue, QStringLiteral("灯光4"));
            QVERIFY(tooltip().isEmpty());
        } else {
            QCOMPARE(manager()->strClubName(), QStringLiteral("星光KTV（海滨店）"));
            QVERIFY(!manager()->isTemplateModified());
            QCOMPARE(manager()->templateCount(), 0);
            QCOMPARE(tooltip(), work == Work::UnsavedEdit ? QStringLiteral("已切换登录，“星光KTV（滨江店）”未保存的修改已放弃")
                                                          : QString());
        }
        QVERIFY(!driver().screenshot(QStringLiteral("after the login")).isEmpty());

        // The close request.
        if (tooltip().isEmpty() || dismissTooltip())
            window()->close();
        settle(300);
        if (!bUpload) {
            if (venue == Venue::Same) {
                // Asked about, and "是" closes once the cloud has the edit.
                cloud().setCloudAnswerDelay(nullptr);
                QTRY_COMPARE(question(), kSaveQuestion);
                QVERIFY(answer(QStringLiteral("sureButton")));
            }
            QTRY_VERIFY2(!window()->isVisible(), state());
            QCOMPARE(cloudStyle(), venue == Venue::Same ? kSavedStyle : kStoredStyle);
            return;
        }
        // An upload still runs, whichever venue the window shows now: the window waits.
        QVERIFY2(window()->isVisible(), state());
        QCOMPARE(tooltip(), kCloseLaterTip);
        QVERIFY(uploading());
        QTRY_VERIFY_WITH_TIMEOUT(!uploading(), 20000);
        if (work == Work::UploadSucceeds) {
            QTRY_VERIFY2(!window()->isVisible(), state());
            QCOMPARE(cloudStyle(), kSavedStyle);
            return;
        }
        // A failed upload keeps the window. Its edit stays with its mark in the same venue;
        // in the other venue the message says which venue's save failed.
        settle();
        QVERIFY2(window()->isVisible(), state());
        QCOMPARE(cloudStyle(), kStoredStyle);
        if (venue == Venue::Same) {
            QCOMPARE(tooltip(), kFailedTip);
            QVERIFY(manager()->isTemplateModified());
            QVERIFY(configurationShown());
            QVERIFY(moduleTitle().endsWith(QLatin1Char('*')));
            QCOMPARE(manager()->paramAt(paramRow(QStringLiteral("主灯:"))).strValue, QStringLiteral("灯光4"));
        } else {
            QCOMPARE(tooltip(), QStringLiteral("“星光KTV（滨江店）”的修改保存失败，未能保存到云端"));
            QVERIFY(!manager()->isTemplateModified());
        }
        QVERIFY(!driver().screenshot(QStringLiteral("after the failed upload")).isEmpty());
        cloud().failUploads(0);
        QVERIFY(dismissTooltip());
        window()->close();
        settle(300);
        if (venue == Venue::Same) {
            // Asked about again; "否" drops the edit and closes.
            QTRY_COMPARE(question(), kSaveQuestion);
            QVERIFY(answer(QStringLiteral("closeButton")));
        }
        QTRY_VERIFY2(!window()->isVisible(), state());
    }

    // The operator leaves 智能灯光模板 unchanged; the venue data of the way out come 5.5 s
    // late (or are refused then), with the list as it was when they were asked for.
    // Meanwhile another installer adds 大厅灯光; the operator opens the module again (its
    // venue data come at once, with 大厅灯光) and sets 401's 主灯 to 灯光4. The late answer
    // takes nothing back and brings no login page; "是" on the way out uploads the list of
    // now, and the cloud keeps 大厅灯光.
    void lateAnswerOfTheWayOut_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("answered late") << false;
        QTest::newRow("refused late") << true;
    }

    void lateAnswerOfTheWayOut()
    {
        QFETCH(bool, refused);
        QVERIFY(openModule(kSpotlight));
        QTRY_VERIFY(venueDataAnswered(manager()));
        QVERIFY(venueDataLate(5500, refused, [this] {
            return driver().click(QStringLiteral("navigator/backButton")) && waitForHomePage();
        }));
        QVERIFY2(otherInstallerAdds(QStringLiteral("大厅灯光")), qPrintable(venue().errorString()));
        const QStringList cloudNow = cloudSpotlights();
        QCOMPARE(cloudNow, QStringList({"401:标准包房灯光", "402:豪华包房灯光", "403:迷你包房灯光", "404:大厅灯光"}));

        QVERIFY(openModule(kSpotlight));
        QTRY_COMPARE(shownSpotlights(), cloudNow);
        const int nMain = paramRow(QStringLiteral("主灯:"));
        QQuickItem* pValue = paramPart(nMain, QStringLiteral("valueText"));
        QVERIFY(pValue && driver().clickAt(pValue, 0.97, 0.5));
        QTRY_COMPARE(shownDialog(), QStringLiteral("rectDropdown"));
        settle(300);
        QVERIFY(pickChoice(QStringLiteral("灯光4")));
        QVERIFY(moduleTitle().endsWith(QLatin1Char('*')));
        QVERIFY2(runningVenueRequests(manager()) == 1, "the late answer came before the edit");

        QTRY_VERIFY_WITH_TIMEOUT(venueDataAnswered(manager()), 15000);
        settle();
        QVERIFY2(!manager()->loginAgain() && !isShown(QStringLiteral("inputDialog")), state());
        QVERIFY(tooltip().isEmpty());
        QCOMPARE(shownSpotlights(), cloudNow);
        QCOMPARE(manager()->paramAt(nMain).strValue, QStringLiteral("灯光4"));
        QCOMPARE(pValue->property("text").toString(), QStringLiteral("灯光4"));
        QVERIFY(moduleTitle().endsWith(QLatin1Char('*')));
        QVERIFY(!driver().screenshot(QStringLiteral("after the late answer")).isEmpty());

        QCOMPARE(savedOnTheWayOut(), cloudNow);
        QCOMPARE(cloudSpotlights(), cloudNow);
        QCOMPARE(cloudStyle(), kSavedStyle);
        QCOMPARE(cloud().venue(kClub).templateParam(kSpotlight, 404).value(QStringLiteral("style")).toString(),
                 kAddedStyle);
    }

    // Another installer adds 灯光-新增; the operator opens 智能灯光模板, whose venue data
    // come 4.5 s late, adds 灯光-新增 too and answers "是" on the way out before the list
    // has come. When it comes nothing goes up: the window says which name is taken and
    // stays on the module with its "*", his template selected. He renames it in its
    // 模板名称 row, and "是" uploads it beside the other installer's.
    void nameTakenMeanwhile()
    {
        QVERIFY2(otherInstallerAdds(QStringLiteral("灯光-新增")), qPrintable(venue().errorString()));
        QVERIFY(venueDataLate(4500, false, [this] { return openModule(kSpotlight); }));
        QVERIFY(!shownSpotlights().contains(QStringLiteral("404:灯光-新增")));
        const int nOwn = manager()->addTemplate(QStringLiteral("灯光-新增"));
        QCOMPARE(nOwn, 3);
        QVERIFY(moduleTitle().endsWith(QLatin1Char('*')));
        QVERIFY(driver().click(QStringLiteral("navigator/backButton")));
        QTRY_COMPARE(question(), kSaveQuestion);
        QVERIFY(answer(QStringLiteral("sureButton")));
        QVERIFY2(runningVenueRequests(manager()) == 1, "the list came before the save");

        QTRY_COMPARE_WITH_TIMEOUT(tooltip(), kTakenTip, 15000);
        settle();
        QVERIFY2(configurationShown(), state());
        QVERIFY(moduleTitle().endsWith(QLatin1Char('*')));
        QCOMPARE(uploadCount(), 0);
        QCOMPARE(shownSpotlights(), QStringList({"401:标准包房灯光", "402:豪华包房灯光", "403:迷你包房灯光",
                                                 "404:灯光-新增", "0:灯光-新增"}));
        QCOMPARE(manager()->curRoom(), 4);
        QCOMPARE(driver().property(QStringLiteral("categoryList/templateList"), "currentIndex").toInt(), 4);
        const int nName = paramRow(QStringLiteral("模板名称:"));
        QCOMPARE(paramPart(nName, QStringLiteral("editor"))->property("text").toString(), QStringLiteral("灯光-新增"));
        QVERIFY(!driver().screenshot(QStringLiteral("a name taken meanwhile")).isEmpty());

        QVERIFY(dismissTooltip());
        QQuickItem* pEditor = paramPart(nName, QStringLiteral("editor"));
        QVERIFY(pEditor && driver().click(pEditor));
        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        driver().typeText(QStringLiteral("大厅射灯"));
        QTRY_COMPARE(shownSpotlights().value(4), QStringLiteral("0:大厅射灯"));
        const QStringList sent = savedOnTheWayOut();
        QCOMPARE(sent, QStringList({"401:标准包房灯光", "402:豪华包房灯光", "403:迷你包房灯光", "404:灯光-新增", "0:大厅射灯"}));
        QCOMPARE(cloudSpotlights(), QStringList({"401:标准包房灯光", "402:豪华包房灯光", "403:迷你包房灯光",
                                                 "404:灯光-新增", "405:大厅射灯"}));
        QCOMPARE(cloud().venue(kClub).templateParam(kSpotlight, 404).value(QStringLiteral("style")).toString(),
                 kAddedStyle);
    }

    // The operator leaves 智能灯光模板 and opens it again while the venue data fail 5.5 s
    // late, and sets 401's 主灯 to 灯光4. The login page comes back; he clicks into 用户名
    // and presses the window's close button. Nothing shows over the login page nor takes its
    // keys: what he types lands in 用户名, and a click where the save question's "是" would
    // be is the login page's. The close waits for the login: as the same user he is asked
    // about the edit, and "是" uploads it and closes; as another user, or in the other venue,
    // whose login dropped the edit, the window closes as the close button asked.
    void closeUnderTheLoginPage_data()
    {
        addLoginRows({Login::SameUser, Login::AnotherUser, Login::OtherVenue});
    }

    void closeUnderTheLoginPage()
    {
        QFETCH(Login, login);
        QVERIFY(openModule(kSpotlight));
        cloud().setCloudAnswerDelay([](const HttpRequest& request) { return isVenueData(request) ? 5500 : 0; });
        cloud().setCloudRefusal([](const HttpRequest& request) { return isVenueData(request) ? 503 : 0; });
        QVERIFY(driver().click(QStringLiteral("navigator/backButton")));
        QVERIFY(waitForHomePage());
        QVERIFY(openModule(kSpotlight));
        QCOMPARE(manager()->templateAt(0).nId, 401);
        manager()->setTemplateProperty(QStringLiteral("主灯:"), QStringLiteral("灯光4"));
        QVERIFY(moduleTitle().endsWith(QLatin1Char('*')));

        QTRY_VERIFY_WITH_TIMEOUT(manager()->loginAgain(), 10000);
        QTRY_COMPARE(tooltip(), QStringLiteral("连接云服务器失败！"));
        QVERIFY(dismissTooltip());
        settle();
        QVERIFY(driver().click(QStringLiteral("inputDialog/userInput/input")));
        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        driver().keyClick(Qt::Key_Delete);
        cloud().clearRequests();
        window()->close();
        settle(400);
        QVERIFY2(window()->isVisible(), state());
        QVERIFY2(question().isEmpty(), state());
        QVERIFY(isShown(QStringLiteral("inputDialog")));
        QCOMPARE(loginInputWithFocus(), QStringLiteral("userInput"));
        driver().typeText(QStringLiteral("admin"));
        QCOMPARE(driver().property(QStringLiteral("inputDialog/userInput"), "textInput").toString(), QStringLiteral("admin"));

        // Where "是" would be lies the login page, which takes the click and keeps the keys.
        const QPoint yesPlace = answerPlace(QStringLiteral("sureButton"));
        QVERIFY(window()->contentItem()->contains(yesPlace));
        clickAt(yesPlace);
        settle(400);
        QVERIFY2(window()->isVisible(), state());
        QVERIFY2(question().isEmpty(), state());
        QCOMPARE(uploadCount(), 0);
        QVERIFY(manager()->isTemplateModified());
        QVERIFY(window()->activeFocusItem());
        QVERIFY(frameItem(QStringLiteral("inputDialog"))->isAncestorOf(window()->activeFocusItem()));
        QVERIFY(!driver().screenshot(QStringLiteral("close under the login page")).isEmpty());

        cloud().setCloudAnswerDelay(nullptr);
        cloud().setCloudRefusal(nullptr);
        QVERIFY(logInAs(login));
        if (login == Login::SameUser) {
            // The edit is there, and the close asks about it; "是" is where it always is.
            QTRY_COMPARE(question(), kSaveQuestion);
            QVERIFY(manager()->isTemplateModified());
            QVERIFY(frameItem(QStringLiteral("questionBox"))->hasActiveFocus());
            settle(300);
            QCOMPARE(answerPlace(QStringLiteral("sureButton")), yesPlace);
            clickAt(yesPlace);
            QTRY_VERIFY2_WITH_TIMEOUT(!window()->isVisible(), state(), 20000);
            QCOMPARE(uploadCount(), 1);
            QCOMPARE(cloudStyle(), kSavedStyle);
            return;
        }
        QTRY_VERIFY2(!window()->isVisible(), state());
        QVERIFY(!manager()->isTemplateModified());
        QCOMPARE(uploadCount(), 0);
        QCOMPARE(cloudStyle(), kStoredStyle);
    }

    // The venue data of the opening of 智能灯光模板 come too late, and the login page comes
    // back with 401's 主灯 set to 灯光4. A screen reader still reaches the module page under
    // it: its "返回" pressed there raises the way back's save question, which shows nothing
    // over the login page and leaves it the keys. Logged in again as the same user, the way
    // back asks, and "否" drops the edit and goes home; in the other venue, whose login
    // dropped the edit, it goes home without a question.
    void wayBackUnderTheLoginPage_data()
    {
        addLoginRows({Login::SameUser, Login::OtherVenue});
    }

    void wayBackUnderTheLoginPage()
    {
        QFETCH(Login, login);
        cloud().setCloudAnswerDelay([](const HttpRequest& request) { return isVenueData(request) ? 7000 : 0; });
        QVERIFY(openModule(kSpotlight));
        manager()->setTemplateProperty(QStringLiteral("主灯:"), QStringLiteral("灯光4"));
        QVERIFY(moduleTitle().endsWith(QLatin1Char('*')));
        QTRY_VERIFY_WITH_TIMEOUT(manager()->loginAgain(), 15000);
        QTRY_COMPARE(tooltip(), QStringLiteral("连接云服务器失败！"));
        QVERIFY(dismissTooltip());
        settle();
        const QString strInput = loginInputWithFocus();
        QVERIFY(!strInput.isEmpty());

        AccessibleWalker walker(window());
        AccessibleElement back;
        for (const AccessibleElement& element : walker.findAll(QAccessible::Button)) {
            if (element.bShown && element.strName.startsWith(QStringLiteral("返回 ")))
                back = element;
        }
        QVERIFY2(back.isValid(), qPrintable(walker.dump()));
        QVERIFY(AccessibleWalker::press(back));
        settle(400);
        QVERIFY2(question().isEmpty(), state());
        QVERIFY(isShown(QStringLiteral("inputDialog")));
        QVERIFY(configurationShown());
        QCOMPARE(loginInputWithFocus(), strInput);

        cloud().setCloudAnswerDelay(nullptr);
        QVERIFY(logInAs(login));
        if (login == Login::SameUser) {
            QTRY_COMPARE(question(), kSaveQuestion);
            QVERIFY(configurationShown());
            QVERIFY(answer(QStringLiteral("closeButton")));
        }
        QVERIFY2(waitForHomePage(), state());
        QVERIFY(question().isEmpty());
        QVERIFY(!manager()->isTemplateModified());
        QCOMPARE(uploadCount(), 0);
        QCOMPARE(cloudStyle(), kStoredStyle);
    }

    // The operator asks to close with 401's 主灯 set to 灯光4 and answers "是"; while the
    // upload runs he sets 主灯 to 灯光2, and the login page comes back (the venue data asked
    // for then are refused). The upload ends under the login page: the question about the
    // edit made meanwhile waits for the login. As the same user it is asked, and "否" drops
    // that edit and closes; in the other venue, whose login dropped the edit, nothing is left
    // to ask about and the window closes.
    void closeQuestionWaitsForTheLogin_data()
    {
        addLoginRows({Login::SameUser, Login::OtherVenue});
    }

    void closeQuestionWaitsForTheLogin()
    {
        QFETCH(Login, login);
        QVERIFY(openModule(kSpotlight));
        QTRY_VERIFY_WITH_TIMEOUT(venueDataAnswered(manager()), 10000);
        cloud().setCloudAnswerDelay([](const HttpRequest& request) {
            return request.query().queryItemValue(QStringLiteral("method")) == QLatin1String("set_param") ? 8000 : 0;
        });
        manager()->setTemplateProperty(QStringLiteral("主灯:"), QStringLiteral("灯光4"));
        window()->close();
        QTRY_COMPARE(question(), kSaveQuestion);
        QVERIFY(answer(QStringLiteral("sureButton")));
        QTRY_VERIFY_WITH_TIMEOUT(uploading(), 10000);
        manager()->setTemplateProperty(QStringLiteral("主灯:"), QStringLiteral("灯光2"));
        QVERIFY(manager()->isTemplateModified());

        cloud().setCloudRefusal([](const HttpRequest& request) { return isVenueData(request) ? 503 : 0; });
        manager()->refreshData();
        QTRY_VERIFY_WITH_TIMEOUT(manager()->loginAgain(), 10000);
        QVERIFY2(uploading(), "the upload ended before the login page came");
        QTRY_VERIFY_WITH_TIMEOUT(!uploading(), 20000);
        settle();
        QVERIFY2(window()->isVisible(), state());
        QVERIFY2(question().isEmpty(), state());
        QVERIFY(isShown(QStringLiteral("inputDialog")));
        QVERIFY(!loginInputWithFocus().isEmpty());
        QVERIFY(manager()->isTemplateModified());
        QCOMPARE(cloudStyle(), kSavedStyle);

        cloud().setCloudRefusal(nullptr);
        cloud().setCloudAnswerDelay(nullptr);
        if (!tooltip().isEmpty())
            QVERIFY(dismissTooltip());
        QVERIFY(logInAs(login));
        if (login == Login::SameUser) {
            QTRY_COMPARE(question(), kSaveQuestion);
            QVERIFY(answer(QStringLiteral("closeButton")));
        }
        QTRY_VERIFY2(!window()->isVisible(), state());
        QVERIFY(!manager()->isTemplateModified());
        QCOMPARE(cloudStyle(), kSavedStyle);
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestRelogin)

#include "tst_relogin.moc"
