#include "cmainapp.h"
#include "cmodulemanager.h"
#include "mainwindowtest.h"
#include "testenvironment.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <atomic>
#include <memory>

// A login in the middle of work, through the real window: the venue data asked for on
// leaving a module take longer than the program waits, so the login page comes back while
// the operator edits or while his save goes up. Logged in again as the same user into the
// same venue, the work goes on; into another venue, what is dropped is said, and an upload
// of the venue before still ends before the window closes.
namespace {

const QString kSpotlight = QStringLiteral("spotlight");
constexpr int kClub = 20871;
constexpr int kSecondClub = 20872;

const QString kSaveQuestion = QStringLiteral("是否保存当前修改?");
const QString kCloseLaterTip = QStringLiteral("正在保存修改，保存完成后关闭窗口");
const QString kFailedTip = QStringLiteral("保存模板失败!");
const QString kStoredStyle = QStringLiteral("主灯=1|筒灯=2|灯带=3|射灯=0|门牌灯=8");
const QString kSavedStyle = QStringLiteral("主灯=4|筒灯=2|灯带=3|射灯=0|门牌灯=8");

enum class Venue { Same, Another };
// What the work is when the login page comes: an edit not saved, or the upload of a "是"
// on the way out, which then succeeds or fails.
enum class Work { UnsavedEdit, UploadSucceeds, UploadFails };

} // namespace

Q_DECLARE_METATYPE(Venue)
Q_DECLARE_METATYPE(Work)

class TestRelogin : public MainWindowTest
{
    Q_OBJECT

    bool configurationShown() const { return isShown(QStringLiteral("rectConfigureArea")); }


    bool uploading() const { return manager()->moduleById(kSpotlight)->isUploading(); }

    QString cloudStyle() const
    {
        return cloud().venue(kClub).templateParam(kSpotlight, 401).value(QStringLiteral("style")).toString();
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
        cloud().failUploads(0);
        QTRY_VERIFY_WITH_TIMEOUT(!uploading(), 20000);
        if (!window()->isVisible())
            driver().waitExposed();
        if (manager()->clubId() != kClub || manager()->sessionUser() != QLatin1String("admin"))
            QVERIFY(logInThroughManager(QStringLiteral("admin"), QStringLiteral("zentro-demo"), true));
        QVERIFY2(tidyUp(), qPrintable(errorString()));
    }

    void cleanupTestCase()
    {
        shutDown();
    }

    // The operator opens 智能灯光模板 and leaves; the venue data of the way out come later
    // than the program waits. He opens it again and sets 401's 主灯 to 灯光4 (and, for an
    // upload, answers "是" on the way out). The login page comes back; he logs in again,
    // into the same venue or the other one, and then asks to close the window.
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

        // Only the venue data of the first way out come late; an upload takes 9 s, or fails
        // four times in 10 s.
        auto venueRequests = std::make_shared<std::atomic<int>>(0);
        cloud().setCloudAnswerDelay([venueRequests, work](const HttpRequest& request) {
            const QString strMethod = request.query().queryItemValue(QStringLiteral("method"));
            if (strMethod == QLatin1String("init"))
                return ++*venueRequests == 1 ? 7000 : 0;
            if (strMethod == QLatin1String("set_param"))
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
            QTRY_VERIFY(uploading());
        }

        QTRY_VERIFY_WITH_TIMEOUT(manager()->loginAgain(), 10000);
        QTRY_COMPARE(tooltip(), QStringLiteral("连接云服务器失败！"));
        QVERIFY(dismissTooltip());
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
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestRelogin)

#include "tst_relogin.moc"
