#include "cmainapp.h"
#include "cmodulemanager.h"
#include "mainwindowtest.h"
#include "managerrequests.h"
#include "qhttpclient.h"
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
constexpr int kBox102 = 623045906;
constexpr int kUploadDelayMs = 4000;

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


    bool uploading() const
    {
        const CModule* pModule = manager()->moduleById(manager()->currentModule());
        return pModule && pModule->isUploading();
    }

    QJsonValue cloudValue(const QString& strModule, int nId, const QString& strKey) const
    {
        return cloud().venue().templateParam(strModule, nId).value(strKey);
    }

    // The bodies of the uploads the stand-in answered since its requests were last cleared.
    QList<QByteArray> uploadBodies() const
    {
        QList<QByteArray> bodies;
        for (const CloudRequest& request : cloud().requests()) {
            if (request.request.query().queryItemValue(QStringLiteral("method")) == QLatin1String("set_param"))
                bodies << request.request.body;
        }
        return bodies;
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

    // The tooltip lies over the question's buttons while it shows and fades: a person waits
    // for it to go, or clicks it away.
    bool answerQuestion(const QString& strButton)
    {
        return dismissTooltip() && answer(strButton);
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

    // Starts the save of a renamed 通用9600 the given way; the upload then runs for four
    // seconds.
    void startSlowSave(Way way)
    {
        QVERIFY(openModule(kSerial));
        answerUploadsLate();
        manager()->setTemplateProperty(QStringLiteral("模板名称:"), QStringLiteral("通用9600-慢"));
        QVERIFY(manager()->isTemplateModified());
        leave(way);
        QTRY_COMPARE(question(), questionOf(way));
        QVERIFY(answerQuestion(QStringLiteral("sureButton")));
        settle(300);
        QVERIFY(uploading());
        // The question fades out however slowly a busy machine draws; one asked again would
        // stay for the whole upload.
        QVERIFY2(QTest::qWaitFor([this] { return question().isEmpty(); }, 3000), state());
        QVERIFY(configurationShown());
        QVERIFY(window()->isVisible());
    }

    // What the window shows and the manager holds, for a failure's message.
    QByteArray state() const
    {
        return QStringLiteral("question \"%1\", tooltip \"%2\", dialog \"%3\", modified %4, uploading %5, "
                              "module page %6, window %7")
            .arg(question(), tooltip(), shownDialog())
            .arg(manager()->isTemplateModified())
            .arg(uploading())
            .arg(configurationShown())
            .arg(window()->isVisible())
            .toUtf8();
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
        QVERIFY(moduleTitle().endsWith(QLatin1Char('*')));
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
        QVERIFY(answerQuestion(again));
        if (again == QLatin1String("cancelButton")) {
            settle();
            QVERIFY(window()->isVisible());
            QVERIFY(configurationShown());
            QVERIFY(manager()->isTemplateModified());
            QVERIFY(moduleTitle().endsWith(QLatin1Char('*')));
            // The next request of the same way asks again, and "是" then goes out.
            leave(way);
            QTRY_COMPARE(question(), questionOf(way));
            QVERIFY(answerQuestion(QStringLiteral("sureButton")));
            again = QStringLiteral("sureButton");
        }
        QVERIFY2(wayOutTaken(way), state());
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
        settle(150);
        QVERIFY(question().isEmpty());
        QCOMPARE(tooltip(), kWaitTip);
        QVERIFY(configurationShown());
        QVERIFY(dismissTooltip());
        frameItem(QStringLiteral("rectConfigureArea"))->forceActiveFocus();
        driver().keyClick(Qt::Key_Escape);
        settle(150);
        QVERIFY(question().isEmpty());
        QCOMPARE(tooltip(), kWaitTip);
        QVERIFY(configurationShown());

        // A close request says that the window closes after the save; so does a second one.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(dismissTooltip());
            window()->close();
            settle(150);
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
        QVERIFY(answerQuestion(QStringLiteral("sureButton")));
        QVERIFY2(wayOutTaken(Way::CloseButton), state());
        QCOMPARE(cloudValue(kSerial, kSerialId, QStringLiteral("speed")).toInt(), 4800);
    }

    // The operator saves 101's 最大音量 on the way back; while the upload runs he edits 101
    // again and restores box 102 to its factory settings. The module stays until the cloud
    // has taken the upload, as every way out waits for it, and then leaves; the edit made
    // meanwhile is dropped with the restore.
    void factoryResetWhileUploading()
    {
        QVERIFY(openModule(kBox));
        QCOMPARE(manager()->templateAt(0).nId, kBox101);
        QVERIFY(chooseGroup(2));
        manager()->setTemplateProperty(QStringLiteral("最大音量:"), QStringLiteral("70"));
        answerUploadsLate();
        leave(Way::BackButton);
        QTRY_COMPARE(question(), kSaveQuestion);
        QVERIFY(answerQuestion(QStringLiteral("sureButton")));
        settle(300);
        QVERIFY(uploading());
        manager()->setTemplateProperty(QStringLiteral("最大音量:"), QStringLiteral("60"));

        const QString strRow = QStringLiteral("categoryList/row_1/");
        QVERIFY(driver().click(strRow + QStringLiteral("face")));
        QTRY_COMPARE(manager()->curRoom(), 1);
        QMetaObject::invokeMethod(driver().object(strRow.chopped(1)), "uncover");
        QTRY_VERIFY(isShown(strRow + QStringLiteral("restoreButton")));
        settle(300);
        QVERIFY(driver().click(strRow + QStringLiteral("restoreButton")));
        QTRY_COMPARE(question(), QStringLiteral("恢复设备的全部设置到出厂状态？"));
        QVERIFY(answerQuestion(QStringLiteral("closeButton"))); // 仅此设备
        QTRY_VERIFY(cloudMethods().contains(QStringLiteral("restore_factory_settings")));
        settle(1000); // longer than a slide out
        // (The tooltip says that the save runs, then what the restore did.)
        QVERIFY2(configurationShown(), state());
        QVERIFY(uploading());
        QVERIFY(!manager()->isTemplateModified());
        QVERIFY(!driver().screenshot(QStringLiteral("factory reset while uploading")).isEmpty());

        QTRY_VERIFY_WITH_TIMEOUT(!uploading(), 10000);
        QVERIFY2(waitForHomePage(), state());
        QVERIFY(!manager()->isTemplateModified());
        QCOMPARE(uploadCount(), 1);
        QVERIFY(cloudValue(kBox, kBox101, QStringLiteral("settings")).toString().contains(QStringLiteral("volumeMax=70")));
    }

    // Box 101 keeps 192.168.10.5 behind 通用接口. Another cashier interface clears an address
    // that was left as it was, and the row shows it at once; back on the stored interface the
    // row shows the stored address again; an address typed meanwhile, the old one too, is
    // uploaded. The interface change's message follows the address as the row shows it. The
    // upload carries what the row shows, and the cloud keeps it.
    void cashierAddress_data()
    {
        QTest::addColumn<QStringList>("choices");  // picked one after the other
        QTest::addColumn<QString>("typed");        // typed into the address row after the first pick; null: nothing
        QTest::addColumn<QStringList>("shown");    // the address row after each pick
        QTest::addColumn<QString>("label");        // the address row's label after the last pick
        QTest::addColumn<QString>("message");      // the tooltip after the last pick
        QTest::addColumn<bool>("upload");          // whether the save uploads anything
        QTest::addColumn<QString>("settings");     // the entry's "settings"; "": none
        QTest::addColumn<QString>("address");      // the entry's "drinkAddress" (null: none) and what the cloud keeps

        const QString strStored = QStringLiteral("192.168.10.5");
        const QString strOther = QStringLiteral("192.168.10.9");
        const QString strNoAddress = QStringLiteral("必须设置收银系统IP，收银系统才会启用！");
        const QString strChanged = QStringLiteral("收银接口已变更，请按需设置收银系统IP！");
        QTest::newRow("address left as it was")
            << QStringList{"锦帆本地"} << QString() << QStringList{""} << "收银系统IP:" << strNoAddress
            << true << "drinkInterface=3" << "";
        QTest::newRow("store id interface")
            << QStringList{"锦帆SaaS"} << QString() << QStringList{""} << "锦帆门店ID:"
            << "必须设置锦帆门店ID，锦帆收银才会启用！" << true << "drinkInterface=2" << "";
        QTest::newRow("another interface after another")
            << QStringList{"锦帆SaaS", "锦帆本地"} << QString() << QStringList{"", ""} << "收银系统IP:" << strNoAddress
            << true << "drinkInterface=3" << "";
        QTest::newRow("old address typed again")
            << QStringList{"锦帆本地"} << strStored << QStringList{""} << "收银系统IP:" << strNoAddress
            << true << "drinkInterface=3" << strStored;
        QTest::newRow("new address typed")
            << QStringList{"锦帆本地2.0"} << strOther << QStringList{""} << "收银系统IP:" << strNoAddress
            << true << "drinkInterface=5" << strOther;
        QTest::newRow("back to the stored interface")
            << QStringList{"锦帆本地", "通用接口"} << QString() << QStringList{"", strStored} << "收银系统IP:" << strChanged
            << false << "" << strStored;
        QTest::newRow("address typed, then back to the stored interface")
            << QStringList{"锦帆本地", "通用接口"} << strOther << QStringList{"", strOther} << "收银系统IP:" << strChanged
            << true << "" << strOther;
    }

    void cashierAddress()
    {
        QFETCH(QStringList, choices);
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        QFETCH(QString, label);
        QFETCH(QString, message);
        QFETCH(bool, upload);
        QFETCH(QString, settings);
        QFETCH(QString, address);

        QVERIFY(openModule(kBox));
        QCOMPARE(manager()->templateAt(0).nId, kBox101);
        QVERIFY(chooseGroup(1));
        const int nInterface = paramRow(QStringLiteral("收银接口:"));
        const int nAddress = nInterface + 1;
        QVERIFY(nInterface > 0);
        QCOMPARE(manager()->paramAt(nInterface).strValue, QStringLiteral("通用接口"));
        QCOMPARE(manager()->paramAt(nAddress).strTag, QStringLiteral("drinkAddress"));
        QCOMPARE(manager()->paramAt(nAddress).strValue, QStringLiteral("192.168.10.5"));

        for (int i = 0; i < choices.size(); ++i) {
            QQuickItem* pValue = paramPart(nInterface, QStringLiteral("valueText"));
            QVERIFY(pValue);
            QVERIFY(driver().clickAt(pValue, 0.97, 0.5));
            QTRY_COMPARE(shownDialog(), QStringLiteral("rectDropdown"));
            settle(300);
            QVERIFY(pickChoice(choices[i]));
            QCOMPARE(manager()->paramAt(nInterface).strValue, choices[i]);
            // The row shows the address that a save would send.
            QCOMPARE(manager()->paramAt(nAddress).strValue, shown[i]);
            QTRY_COMPARE(paramPart(nAddress, QStringLiteral("editor"))->property("text").toString(), shown[i]);
            if (i == choices.size() - 1) {
                QCOMPARE(manager()->paramAt(nAddress).strLabel, label);
                QCOMPARE(paramPart(nAddress, QStringLiteral("label"))->property("text").toString(), label);
                QCOMPARE(tooltip(), message);
                QVERIFY(!driver().screenshot(QStringLiteral("cashier address")).isEmpty());
            }
            QVERIFY(dismissTooltip());
            if (i == 0 && !typed.isNull()) {
                QVERIFY(typeIntoRow(nAddress, typed));
                QCOMPARE(manager()->paramAt(nAddress).strValue, typed);
            }
        }

        cloud().clearRequests();
        leave(Way::BackButton);
        QTRY_COMPARE(question(), kSaveQuestion);
        QVERIFY(answerQuestion(QStringLiteral("sureButton")));
        QVERIFY2(waitForHomePage(), state());
        QVERIFY(!manager()->isTemplateModified());

        const QList<QByteArray> bodies = uploadBodies();
        QCOMPARE(bodies.size(), upload ? 1 : 0);
        if (upload) {
            const QJsonArray entries = uploadEntries(bodies[0]);
            QCOMPARE(entries.size(), 1);
            const QJsonObject entry = entries[0].toObject();
            QCOMPARE(entry.value(QStringLiteral("id")).toString(), QString::number(kBox101));
            QCOMPARE(entry.value(QStringLiteral("drinkAddress")), QJsonValue(address));
            QCOMPARE(entry.value(QStringLiteral("settings")),
                     settings.isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(settings));
        }
        QCOMPARE(cloudValue(kBox, kBox101, QStringLiteral("drinkAddress")).toString(), address);

        // Opened again, the page shows what the cloud keeps.
        QVERIFY(openModule(kBox));
        QVERIFY(chooseGroup(1));
        QCOMPARE(manager()->paramAt(nAddress).strValue, address);
    }

    // 101's cashier interface 锦帆SaaS (with a store id) is applied to every box before the
    // other boxes' pages came; the operator leaves at once and answers "是" (the cloud takes
    // the upload after 3 s), and gives 101 a new room name while it runs, so the module
    // stays. 102's page, fetched for the copy, comes 8 s late, after the upload: selected
    // then, 102 shows every row of its page, 高级配置's too, with the interface sent and the
    // address the cloud kept. The next save carries 101's name alone.
    void boxPageAfterTheUpload()
    {
        QVERIFY(openModule(kBox));
        // A save waits for the lists its visit asked for: they come first.
        QTRY_VERIFY(venueDataAnswered(manager()));
        QCOMPARE(manager()->templateAt(0).nId, kBox101);
        QCOMPARE(manager()->templateAt(1).strName, QStringLiteral("102"));
        QVERIFY(manager()->templateAt(1).groups.empty());
        QVERIFY(chooseGroup(1));
        const int nInterface = paramRow(QStringLiteral("收银接口:"));
        const int nAddress = nInterface + 1;
        QVERIFY(nInterface > 0);
        QVERIFY(driver().clickAt(paramPart(nInterface, QStringLiteral("valueText")), 0.97, 0.5));
        QTRY_COMPARE(shownDialog(), QStringLiteral("rectDropdown"));
        settle(300);
        QVERIFY(pickChoice(QStringLiteral("锦帆SaaS")));
        QVERIFY(dismissTooltip());
        QVERIFY(typeIntoRow(nAddress, QStringLiteral("30000")));

        QCOMPARE(manager()->templateAt(1).nId, kBox102);
        const QString strBox102 = QString::number(kBox102);
        cloud().setCloudAnswerDelay([strBox102](const HttpRequest& request) {
            const QString strMethod = request.query().queryItemValue(QStringLiteral("method"));
            if (strMethod == QLatin1String("set_param"))
                return 3000;
            return strMethod == QLatin1String("get_param")
                    && request.query().queryItemValue(QStringLiteral("id")) == strBox102 ? 8000 : 0;
        });
        // The copy icon beside the active row, and "全部".
        QVERIFY(driver().click(paramPart(nInterface, QStringLiteral("valueText"))));
        QQuickItem* pIcon = frameItem(QStringLiteral("propertyPage/copyIcon"));
        QTRY_VERIFY(pIcon->isVisible());
        QVERIFY(driver().click(pIcon));
        QTRY_COMPARE(question(), QStringLiteral("是否应用此项设置到所有机顶盒?"));
        QVERIFY(answer(QStringLiteral("sureButton")));
        QTRY_VERIFY(shownDialog().isEmpty());
        QVERIFY(manager()->templateAt(1).rowByTag(QStringLiteral("drinkInterface")));

        cloud().clearRequests();
        leave(Way::BackButton);
        QTRY_COMPARE(question(), kSaveQuestion);
        QVERIFY(answerQuestion(QStringLiteral("sureButton")));
        settle(300);
        QVERIFY(uploading());
        QVERIFY(chooseGroup(0));
        manager()->setTemplateProperty(QStringLiteral("包房名称:"), QStringLiteral("101 豪包"));
        QCOMPARE(manager()->templateAt(0).strName, QStringLiteral("101 豪包"));
        QVERIFY(uploading());
        QTRY_VERIFY_WITH_TIMEOUT(!uploading(), 10000);
        // The room name typed meanwhile keeps the module open, and is asked about again.
        QTRY_COMPARE(question(), kSaveQuestion);
        QVERIFY(answerQuestion(QStringLiteral("cancelButton")));
        QTRY_VERIFY(question().isEmpty());
        QVERIFY(configurationShown());
        QVERIFY(!manager()->templateAt(1).rowByTag(QStringLiteral("drinkAddress"))); // 102's page is still on its way
        // The boxes' pages have come, 102's first: they are fetched one after the other.
        QTRY_VERIFY_WITH_TIMEOUT(manager()->moduleById(kBox)->findChildren<QHttpClient*>().isEmpty(), 15000);
        cloud().setCloudAnswerDelay(nullptr);

        cloud().clearRequests();
        QVERIFY(chooseTemplate(1));
        QCOMPARE(manager()->curRoom(), 1);
        QVERIFY(chooseGroup(2));
        for (const char* pszLabel : {"升级等级:", "最大音量:"})
            QVERIFY2(paramField(paramRow(QString::fromUtf8(pszLabel))), pszLabel);
        QCOMPARE(manager()->paramAt(paramRow(QStringLiteral("最大音量:"))).strValue, QStringLiteral("95"));
        QVERIFY(chooseGroup(1));
        QCOMPARE(manager()->paramAt(nInterface).strValue, QStringLiteral("锦帆SaaS"));
        QCOMPARE(manager()->paramAt(nAddress).strValue, QStringLiteral("192.168.10.5"));
        QCOMPARE(paramPart(nAddress, QStringLiteral("label"))->property("text").toString(), QStringLiteral("锦帆门店ID:"));
        QTRY_COMPARE(paramPart(nAddress, QStringLiteral("editor"))->property("text").toString(),
                     QStringLiteral("192.168.10.5"));
        QVERIFY(!driver().screenshot(QStringLiteral("box page after the upload")).isEmpty());
        // The page had come: selecting the box asked for nothing.
        QVERIFY(!cloudMethods().contains(QStringLiteral("get_param")));

        leave(Way::BackButton);
        QTRY_COMPARE(question(), kSaveQuestion);
        QVERIFY(answerQuestion(QStringLiteral("sureButton")));
        QVERIFY2(waitForHomePage(), state());
        const QList<QByteArray> bodies = uploadBodies();
        QCOMPARE(bodies.size(), 1);
        const QJsonArray entries = uploadEntries(bodies[0]);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("101 豪包"));
        QVERIFY(cloudValue(kBox, kBox102, QStringLiteral("settings")).toString().contains(QStringLiteral("drinkInterface=2")));
        QCOMPARE(cloudValue(kBox, kBox102, QStringLiteral("drinkAddress")).toString(), QStringLiteral("192.168.10.5"));
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestSlowSave)

#include "tst_slowsave.moc"
