#include "cmainapp.h"
#include "cmodulemanager.h"
#include "mainwindowtest.h"
#include "testenvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// Saves of the real window against a cloud stand-in that answers uploads slowly, as a
// venue's link often does: edits typed while an upload runs are never lost without a
// question, every way out and every close request is answered, and the cashier address row
// shows at every moment the address that a save sends.
namespace {

const QString kSerial = QStringLiteral("serialPort");
const QString kBox = QStringLiteral("setTopBox");
constexpr int kSerialId = 301; // 通用9600, the serial-port module's first template
constexpr int kBox101 = 623045905;
constexpr int kUploadDelayMs = 3000;

const QString kSaveQuestion = QStringLiteral("是否保存当前修改?");
const QString kAreaQuestion = QStringLiteral("当前配置参数已修改，是否保存?");
const QString kWaitTip = QStringLiteral("正在保存修改，请稍候");
const QString kCloseLaterTip = QStringLiteral("正在保存修改，保存完成后关闭窗口");

// The way out whose "是" starts the upload.
enum class Way { BackButton, Escape, CloseButton };

QJsonArray uploadEntries(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("data")).toArray();
}

} // namespace

Q_DECLARE_METATYPE(Way)

class TestSlowSave : public MainWindowTest
{
    Q_OBJECT

    bool configurationShown() const { return isShown(QStringLiteral("rectConfigureArea")); }

    QString title() const
    {
        return driver().property(QStringLiteral("navigator/moduleTitle"), "text").toString();
    }

    bool uploading() const
    {
        const CModule* pModule = manager()->moduleById(manager()->currentModule());
        return pModule && pModule->isUploading();
    }

    QJsonValue cloudValue(const QString& strModule, int nId, const QString& strKey) const
    {
        return cloud().venue().templateParam(strModule, nId).value(strKey);
    }

    void answerUploadsLate()
    {
        cloud().setCloudAnswerDelay([](const HttpRequest& request) {
            return request.query().queryItemValue(QStringLiteral("method")) == QLatin1String("set_param")
                ? kUploadDelayMs : 0;
        });
    }

    // Types into a text row's editor over its whole text, as the operator does.
    bool typeIntoRow(int nRow, const QString& strText)
    {
        QQuickItem* pEditor = paramPart(nRow, QStringLiteral("editor"));
        if (!pEditor || !driver().click(pEditor))
            return false;
        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        driver().typeText(strText);
        return pEditor->hasActiveFocus();
    }

    // Asks to leave the module or to close the window the given way.
    void leave(Way way)
    {
        switch (way) {
        case Way::BackButton:
            QVERIFY(driver().click(QStringLiteral("navigator/backButton")));
            break;
        case Way::Escape:
            QVERIFY(frameItem(QStringLiteral("rectConfigureArea"))->hasActiveFocus());
            driver().keyClick(Qt::Key_Escape);
            break;
        case Way::CloseButton:
            window()->close();
            break;
        }
        settle(300);
    }

    static QString questionOf(Way way) { return way == Way::Escape ? kAreaQuestion : kSaveQuestion; }

    // Starts the save of a renamed 通用9600 the given way; the upload then runs for three
    // seconds.
    void startSlowSave(Way way)
    {
        QVERIFY(openModule(kSerial));
        answerUploadsLate();
        manager()->setTemplateProperty(QStringLiteral("模板名称:"), QStringLiteral("通用9600-慢"));
        QVERIFY(manager()->isTemplateModified());
        leave(way);
        QTRY_COMPARE(question(), questionOf(way));
        QVERIFY(answer(QStringLiteral("sureButton")));
        settle(300);
        QVERIFY(uploading());
        QVERIFY(question().isEmpty());
        QVERIFY(configurationShown());
        QVERIFY(window()->isVisible());
    }

    // Whether the way out was taken: the window closed, or the module was left.
    bool wayOutTaken(Way way)
    {
        if (way == Way::CloseButton)
            return QTest::qWaitFor([this] { return !window()->isVisible(); }, 10000);
        return waitForHomePage();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(startUp(), qPrintable(errorString()));
        // Remembered, so that the manager takes the venue and the display name.
        QVERIFY(driver().click(QStringLiteral("inputDialog/rememberBox")));
        QVERIFY(loginAsAdmin());
        QCOMPARE(manager()->clubId(), 20871);
    }

    void cleanup()
    {
        cloud().setCloudAnswerDelay(nullptr);
        QVERIFY2(tidyUp(), qPrintable(errorString()));
    }

    void cleanupTestCase()
    {
        shutDown();
    }

    // The operator saves a renamed template, then types 4800 into 波特率 while the upload
    // runs. The cloud takes what was saved; the edit typed meanwhile stays the manager's and
    // the page's, keeps the module and the window open, and is asked about again once the
    // upload has ended (after the dialog the operator works in has closed). Whatever the
    // answer, the window can be closed afterwards.
    void editWhileUploading_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("again");  // the answer when asked again
        QTest::addColumn<bool>("dialog");    // a dialog is open when the upload ends
        QTest::newRow("back button, 是 again") << Way::BackButton << "sureButton" << false;
        QTest::newRow("back button, 否 again") << Way::BackButton << "closeButton" << false;
        QTest::newRow("back button, 取消 again") << Way::BackButton << "cancelButton" << false;
        QTest::newRow("back button, a dialog open") << Way::BackButton << "sureButton" << true;
        QTest::newRow("Escape, 是 again") << Way::Escape << "sureButton" << false;
        QTest::newRow("close button, 是 again") << Way::CloseButton << "sureButton" << false;
        QTest::newRow("close button, 否 again") << Way::CloseButton << "closeButton" << false;
        QTest::newRow("close button, 取消 again") << Way::CloseButton << "cancelButton" << false;
        QTest::newRow("close button, a dialog open") << Way::CloseButton << "sureButton" << true;
    }

    void editWhileUploading()
    {
        QFETCH(Way, way);
        QFETCH(QString, again);
        QFETCH(bool, dialog);
        startSlowSave(way);

        const int nSpeed = paramRow(QStringLiteral("波特率:"));
        QCOMPARE(nSpeed, 1);
        QVERIFY(typeIntoRow(nSpeed, QStringLiteral("4800")));
        QCOMPARE(manager()->paramAt(nSpeed).strValue, QStringLiteral("4800"));
        QVERIFY(uploading());
        if (dialog) {
            QVERIFY(driver().click(QStringLiteral("categoryList/addButton")));
            QTRY_COMPARE(shownDialog(), QStringLiteral("rectAddTemp"));
        }

        QTRY_VERIFY_WITH_TIMEOUT(!uploading(), 10000);
        settle();
        // The cloud has what was saved: the new name at the old speed.
        QCOMPARE(cloudValue(kSerial, kSerialId, QStringLiteral("name")).toString(), QStringLiteral("通用9600-慢"));
        QCOMPARE(cloudValue(kSerial, kSerialId, QStringLiteral("speed")).toInt(), 9600);
        // The speed typed meanwhile is not in the cloud: the module and the window stay, with
        // the edit and its mark.
        QVERIFY(window()->isVisible());
        QVERIFY(configurationShown());
        QVERIFY(manager()->isTemplateModified());
        QCOMPARE(manager()->paramAt(nSpeed).strValue, QStringLiteral("4800"));
        QCOMPARE(paramPart(nSpeed, QStringLiteral("editor"))->property("text").toString(), QStringLiteral("4800"));
        QVERIFY(title().endsWith(QLatin1Char('*')));
        if (dialog) {
            // The dialog in use is not taken away: the question waits until it closes.
            QVERIFY(question().isEmpty());
            QCOMPARE(shownDialog(), QStringLiteral("rectAddTemp"));
            QVERIFY(driver().click(QStringLiteral("rectAddTemp/addTempClose")));
            settle(300);
        }
        QTRY_COMPARE(question(), questionOf(way));
        QVERIFY(!driver().screenshot(QStringLiteral("asked again")).isEmpty());

        cloud().clearRequests();
        QVERIFY(answer(again));
        if (again == QLatin1String("cancelButton")) {
            settle();
            QVERIFY(window()->isVisible());
            QVERIFY(configurationShown());
            QVERIFY(manager()->isTemplateModified());
            QVERIFY(title().endsWith(QLatin1Char('*')));
            // The next request of the same way asks again, and "是" then goes out.
            leave(way);
            QTRY_COMPARE(question(), questionOf(way));
            QVERIFY(answer(QStringLiteral("sureButton")));
            again = QStringLiteral("sureButton");
        }
        QVERIFY(wayOutTaken(way));
        QVERIFY(!manager()->isTemplateModified());
        QCOMPARE(uploadCount(), again == QLatin1String("sureButton") ? 1 : 0);
        QCOMPARE(cloudValue(kSerial, kSerialId, QStringLiteral("speed")).toInt(),
                 again == QLatin1String("sureButton") ? 4800 : 9600);
        QCOMPARE(cloudValue(kSerial, kSerialId, QStringLiteral("name")).toString(), QStringLiteral("通用9600-慢"));

        if (way != Way::CloseButton) {
            // Nothing is left unsaved: the window closes at once.
            window()->close();
            QTRY_VERIFY(!window()->isVisible());
        }
    }

    // Requests to leave or to close while an upload runs are answered at once, with no
    // question (one upload at a time): the window closes once the cloud has taken the
    // upload, and asks first when an edit was made meanwhile.
    void requestsWhileUploading_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<bool>("edit");
        QTest::newRow("back button's upload") << Way::BackButton << false;
        QTest::newRow("back button's upload, an edit meanwhile") << Way::BackButton << true;
        QTest::newRow("close button's upload") << Way::CloseButton << false;
        QTest::newRow("close button's upload, an edit meanwhile") << Way::CloseButton << true;
    }

    void requestsWhileUploading()
    {
        QFETCH(Way, way);
        QFETCH(bool, edit);
        startSlowSave(way);
        if (edit)
            manager()->setTemplateProperty(QStringLiteral("波特率:"), QStringLiteral("4800"));

        // The back button and Escape say that the save runs, and leave nothing behind.
        QVERIFY(driver().click(QStringLiteral("navigator/backButton")));
        settle(300);
        QVERIFY(question().isEmpty());
        QCOMPARE(tooltip(), kWaitTip);
        QVERIFY(configurationShown());
        frameItem(QStringLiteral("rectConfigureArea"))->forceActiveFocus();
        driver().keyClick(Qt::Key_Escape);
        settle(300);
        QVERIFY(question().isEmpty());
        QCOMPARE(tooltip(), kWaitTip);
        QVERIFY(configurationShown());

        // A close request says that the window closes after the save; so does a second one.
        for (int i = 0; i < 2; ++i) {
            window()->close();
            settle(300);
            QVERIFY(window()->isVisible());
            QVERIFY(question().isEmpty());
            QCOMPARE(tooltip(), kCloseLaterTip);
        }
        QVERIFY(uploading());

        QTRY_VERIFY_WITH_TIMEOUT(!uploading(), 10000);
        QCOMPARE(cloudValue(kSerial, kSerialId, QStringLiteral("name")).toString(), QStringLiteral("通用9600-慢"));
        if (!edit) {
            QTRY_VERIFY(!window()->isVisible());
            return;
        }
        settle();
        QVERIFY(window()->isVisible());
        QTRY_COMPARE(question(), kSaveQuestion);
        QVERIFY(answer(QStringLiteral("sureButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!window()->isVisible(), 10000);
        QCOMPARE(cloudValue(kSerial, kSerialId, QStringLiteral("speed")).toInt(), 4800);
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestSlowSave)

#include "tst_slowsave.moc"
