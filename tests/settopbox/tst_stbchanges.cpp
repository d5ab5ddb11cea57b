#include "appsettings.h"
#include "stbtestsupport.h"
#include "testenvironment.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

const char kA[] = "MA-A1-Q9";
const char kB[] = "MB-B2-Q9";
const char kC[] = "MC-C3-Q9";
const char kOther[] = "MD-D4-Q9";

const char kExtended[] = "192.168.10.101|V5.2.18|2T";

// Edits as the manager makes them: row tag and new value, in the group the tag lives in.
using Edits = QList<QPair<QString, QString>>;

QJsonObject baseEntry()
{
    return QJsonObject{{"id", 623045905}, {"name", "101"}};
}

QJsonObject withBase(const QJsonObject& added)
{
    QJsonObject entry = baseEntry();
    for (auto it = added.begin(); it != added.end(); ++it)
        entry.insert(it.key(), it.value());
    return entry;
}

// What an upload carries besides the changes.
QJsonObject changed(QJsonObject added)
{
    added.insert(QStringLiteral("configHost"), QStringLiteral("winapp"));
    added.insert(QStringLiteral("configUser"), QStringLiteral("installer01"));
    return withBase(added);
}

// Entries compare as text, so that a failure shows them.
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject parsed(const QString& strSettings)
{
    QJsonObject settings;
    CModuleSetTopBox::parseSettings(settings, strSettings, QStringLiteral("离线"));
    return settings;
}

} // namespace

class TestStbChanges : public QObject
{
    Q_OBJECT

    CMainApp* app() const { return static_cast<CMainApp*>(QCoreApplication::instance()); }
    CModuleSetTopBox& module() const { return stbModule(app()); }

    Template page(const QString& strType, const QString& strSettings, const QString& strComment = QLatin1String(kExtended))
    {
        return buildBox(module(), boxRecord(strType, strSettings), strComment);
    }

    // Applies edits to a copy of the groups; a tag the page lacks gets a row of its own in
    // the last group, as a row copied from another box would.
    static std::vector<ParamGroup> edited(std::vector<ParamGroup> groups, const Edits& edits)
    {
        for (const auto& edit : edits) {
            Param* pParam = nullptr;
            for (int g = 0; g < int(groups.size()) && !pParam; ++g)
                pParam = paramByTag(groups, g, edit.first);
            if (pParam) {
                pParam->strValue = edit.second;
            } else {
                groups.back().params.emplace_back(edit.first, edit.first + QLatin1Char(':'), edit.second);
            }
        }
        return groups;
    }

    bool write(QJsonObject& entry, const Template& stored, const Edits& edits, bool bStoredGroups = true)
    {
        const bool bExtended = stored.strComment.count(QLatin1Char('|')) >= 2;
        return module().writeParams(entry, edited(stored.groups, edits),
                                    bStoredGroups ? stored.groups : std::vector<ParamGroup>(), stored.strType,
                                    bExtended);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        app()->settings()->userName = QStringLiteral("installer01");
        // The templates that template rows name.
        CModuleManager* pManager = app()->moduleManager();
        auto storeTemplates = [pManager](const char* pszModule, std::initializer_list<std::pair<int, const char*>> list) {
            CModule* pModule = pManager->moduleById(QLatin1String(pszModule));
            pModule->m_data.templates.clear();
            for (const auto& item : list) {
                Template tmpl;
                tmpl.nId = item.first;
                tmpl.strName = QString::fromUtf8(item.second);
                pModule->m_data.templates.push_back(tmpl);
            }
        };
        storeTemplates("touchScreen", {{101, "触摸屏A"}, {102, "触摸屏B"}, {109, "Auto"}});
        storeTemplates("controller", {{201, "中控A"}, {202, "中控B"}, {209, "None"}});
        storeTemplates("effector", {{501, "音效A"}});
        storeTemplates("spotlight", {{401, "灯光A"}, {402, "灯光B"}});
    }

    void init()
    {
        app()->settings()->userGrade = true;
    }

    void changes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("settings"); // the stored box's settings string
        QTest::addColumn<Edits>("edits");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QJsonObject>("expected"); // the entry after the call; false result when it is the base

        const QJsonObject unchanged = baseEntry();
        QTest::newRow("worked example")
            << kA << "closeRoomOnStartup=1^uiLogoUrl=0"
            << Edits{{"closeRoomOnStartup", "OFF"}, {"uiLogoUrl", "Logo03"}} << false
            << changed({{"settings", "closeRoomOnStartup=0^uiLogoUrl=2"}});
        QTest::newRow("nothing changed") << kA << "" << Edits{} << true << unchanged;
        QTest::newRow("value set to what it was") << kB << "volumeMax=90" << Edits{{"volumeMax", "90"}} << true << unchanged;
        QTest::newRow("room name only") << kC << "" << Edits{{"name", "102"}} << true << changed({{"name", "102"}});
        QTest::newRow("inverted switch off") << kOther << "hideHdSongs=0" << Edits{{"hideHdSongs", "OFF"}} << true
                                             << changed({{"settings", "hideHdSongs=1"}});
        QTest::newRow("inverted switch on") << kA << "" << Edits{{"disableDrinkMenu", "ON"}} << true
                                            << changed({{"settings", "disableDrinkMenu=0"}});
        QTest::newRow("switch with another text") << kA << "closeRoomQuickly=1" << Edits{{"closeRoomQuickly", "on"}}
                                                  << true << changed({{"settings", "closeRoomQuickly=0"}});

        // The cashier interface and its address.
        QTest::newRow("cashier interface clears the address")
            << kA << "" << Edits{{"drinkInterface", "锦帆SaaS"}} << true
            << changed({{"drinkAddress", ""}, {"settings", "drinkInterface=2"}});
        QTest::newRow("cashier interface with a new address")
            << kA << "" << Edits{{"drinkInterface", "锦帆SaaS"}, {"drinkAddress", "88"}} << true
            << changed({{"drinkAddress", "88"}, {"settings", "drinkInterface=2"}});
        QTest::newRow("back to the general interface keeps the address")
            << kB << "drinkInterface=3" << Edits{{"drinkInterface", "通用接口"}} << true
            << changed({{"settings", "drinkInterface=0"}});

        // The box password.
        QTest::newRow("reserved password") << kA << "" << Edits{{"systemPassword", "12345678"}} << true << unchanged;
        QTest::newRow("reserved password of one digit") << kA << "" << Edits{{"systemPassword", "8"}} << true << unchanged;
        QTest::newRow("reserved password beside another change")
            << kA << "" << Edits{{"systemPassword", "1234567890"}, {"volumeMax", "80"}} << true
            << changed({{"settings", "volumeMax=80"}});
        QTest::newRow("new password") << kA << "" << Edits{{"systemPassword", "13572468"}} << true
                                      << changed({{"settings", "systemPassword=13572468"}});

        // Emptied and odd values.
        QTest::newRow("emptied text") << kA << "" << Edits{{"scrollText", ""}} << true << changed({{"settings", "scrollText="}});
        QTest::newRow("emptied choice") << kA << "uiOrientation=2" << Edits{{"uiOrientation", ""}} << true
                                        << changed({{"settings", "uiOrientation=0"}});
        QTest::newRow("emptied choice with its own fallback") << kA << "tvLogoSize=2" << Edits{{"tvLogoSize", ""}} << true
                                                              << changed({{"settings", "tvLogoSize=1"}});
        QTest::newRow("emptied number") << kA << "" << Edits{{"volumeMax", ""}} << true << changed({{"settings", "volumeMax=0"}});
        QTest::newRow("number with blanks") << kA << "" << Edits{{"volumeMax", " 80 "}} << true
                                            << changed({{"settings", "volumeMax=80"}});
        QTest::newRow("number that is not one") << kA << "" << Edits{{"tvSafeWidth", "12a"}} << true
                                                << changed({{"settings", "tvSafeWidth=0"}});
        QTest::newRow("upgrade level is a JSON number") << kA << "" << Edits{{"upgradeLevel", "3"}} << true
                                                        << changed({{"upgradeLevel", 3}});
        QTest::newRow("touch coordinates") << kA << "" << Edits{{"touchReverse", "水平、垂直都反向"}} << true
                                           << changed({{"settings", "touchReverse=3"}});
        QTest::newRow("touch coordinates unknown text") << kA << "touchReverse=0" << Edits{{"touchReverse", "x"}} << true
                                                        << changed({{"settings", "touchReverse=3"}});
        QTest::newRow("track at start unknown text") << kA << "setVocalOnStart=0" << Edits{{"setVocalOnStart", "x"}}
                                                     << true << changed({{"settings", "setVocalOnStart=1"}});

        // Numbered option texts.
        QTest::newRow("logo 12") << kA << "" << Edits{{"uiLogoUrl", "Logo12"}} << true << changed({{"settings", "uiLogoUrl=11"}});
        QTest::newRow("logo not a number") << kA << "" << Edits{{"uiLogoUrl", "Logo"}} << true
                                           << changed({{"settings", "uiLogoUrl=-1"}});
        QTest::newRow("background 03") << kA << "" << Edits{{"bkgrndUrlNo", "背景03"}} << true
                                       << changed({{"settings", "bkgrndUrlNo=3"}});
        QTest::newRow("background unlocked") << kOther << "bkgrndUrlNo=2" << Edits{{"bkgrndUrlNo", "未锁定"}} << true
                                             << changed({{"settings", "bkgrndUrlNo=0"}});
        QTest::newRow("background other text") << kC << "bkgrndUrlNo=2" << Edits{{"bkgrndUrlNo", "图片3"}} << true
                                               << changed({{"settings", "bkgrndUrlNo=0"}});
        QTest::newRow("spare picture 02") << kB << "" << Edits{{"bkgrndUrlUserNo", "备用图片02"}} << true
                                          << changed({{"settings", "bkgrndUrlUserNo=2"}});
        QTest::newRow("spare picture emptied") << kB << "" << Edits{{"bkgrndUrlUserNo", ""}} << true
                                               << changed({{"settings", "bkgrndUrlUserNo=0"}});

        // Skins by model and grade.
        QTest::newRow("A skin for an advanced user") << kA << "" << Edits{{"uiStyle", "缤纷"}} << true
                                                     << changed({{"settings", "uiStyle=8"}});
        QTest::newRow("A skin for a basic user") << kA << "uiStyle=3" << Edits{{"uiStyle", "缤纷"}} << false
                                                 << changed({{"settings", "uiStyle=0"}});
        QTest::newRow("A skin of every user") << kA << "" << Edits{{"uiStyle", "黑金"}} << false
                                              << changed({{"settings", "uiStyle=4"}});
        QTest::newRow("B skin 经典") << kB << "" << Edits{{"uiStyle", "经典"}} << true << changed({{"settings", "uiStyle=3"}});
        QTest::newRow("B skin 缤纷") << kB << "" << Edits{{"uiStyle", "缤纷"}} << true << changed({{"settings", "uiStyle=8"}});
        QTest::newRow("C skin 赛博") << kC << "" << Edits{{"uiStyle", "赛博"}} << true << changed({{"settings", "uiStyle=2"}});
        QTest::newRow("other skin of model A") << kOther << "uiStyle=1" << Edits{{"uiStyle", "黑金"}} << true
                                               << changed({{"settings", "uiStyle=0"}});

        // TV modes by model.
        QTest::newRow("B tv mode") << kB << "" << Edits{{"tvMode", "720x480i60Hz"}} << true
                                   << changed({{"settings", "tvMode=15"}});
        QTest::newRow("A tv mode 720p") << kA << "" << Edits{{"tvMode", "720p"}} << true << changed({{"settings", "tvMode=7"}});
        QTest::newRow("C tv mode 1080i") << kC << "tvMode=0" << Edits{{"tvMode", "1080i"}} << true
                                         << changed({{"settings", "tvMode=6"}});
        QTest::newRow("other tv mode 1080p") << kOther << "" << Edits{{"tvMode", "1080p"}} << true
                                             << changed({{"settings", "tvMode=0"}});
        QTest::newRow("A tv mode of model B") << kA << "tvMode=0" << Edits{{"tvMode", "1920x1080p60Hz"}} << true
                                              << changed({{"settings", "tvMode=6"}});

        // Record fields.
        QTest::newRow("template by name") << kA << "" << Edits{{"controllerTemplate", "中控B"}} << true
                                          << changed({{"controllerTemplateId", 202}});
        QTest::newRow("no template") << kA << "" << Edits{{"lightTemplate", "无"}} << true << changed({{"lightTemplateId", 0}});
        QTest::newRow("automatic template") << kB << "" << Edits{{"touchTemplate", "自动"}} << true
                                            << changed({{"touchTemplateId", 0}});
        QTest::newRow("unknown template") << kB << "" << Edits{{"effectorTemplate", "音效Z"}} << true
                                          << changed({{"effectorTemplateId", 0}});
        QTest::newRow("port") << kC << "" << Edits{{"touchPort", "USB1"}} << true << changed({{"touchPort", "USB1"}});
        QTest::newRow("no port") << kC << "" << Edits{{"controllerPort", "无"}} << true << changed({{"controllerPort", "无"}});

        // Rows the page has for a model but the boxes' older upload skipped: uploaded.
        QTest::newRow("casting on other") << kOther << "" << Edits{{"openedHpplay", "ON"}} << true
                                          << changed({{"settings", "openedHpplay=1"}});
        QTest::newRow("Tencent video on other") << kOther << "" << Edits{{"openedTencentTv", "ON"}} << true
                                                << changed({{"settings", "openedTencentTv=1"}});
        QTest::newRow("room TV switch on other") << kOther << "" << Edits{{"openedRoomTv", "ON"}} << true
                                                 << changed({{"settings", "openedRoomTv=1"}});
        QTest::newRow("disk check on C") << kC << "" << Edits{{"checkHddSmart", "OFF"}} << true
                                         << changed({{"settings", "checkHddSmart=0"}});
        QTest::newRow("disk check on other") << kOther << "" << Edits{{"checkHddSmart", "OFF"}} << true
                                             << changed({{"settings", "checkHddSmart=0"}});
        QTest::newRow("room TV choice on A") << kA << "" << Edits{{"openedRoomTv", "看看TV"}} << true
                                             << changed({{"settings", "openedRoomTv=2"}});

        // Rows that do not belong to the box's model are not uploaded.
        QTest::newRow("network on other") << kOther << ""
                                          << Edits{{"ipConfiguration", "静态IP|1.2.3.4|255.0.0.0|1.2.3.1|1.1.1.1|"}}
                                          << true << unchanged;
        QTest::newRow("mural screen on other") << kOther << "" << Edits{{"muralScreenIP", "1.2.3.4"}} << true << unchanged;
        QTest::newRow("scoring threshold on other") << kOther << "" << Edits{{"scoreThreshold", "5"}} << true << unchanged;
        QTest::newRow("scoring threshold on B") << kB << "" << Edits{{"scoreThreshold", "5"}} << true
                                                << changed({{"settings", "scoreThreshold=5"}});
        QTest::newRow("third-party apps on other") << kOther << "" << Edits{{"thirdAppDisable", "ON"}} << true
                                                   << changed({{"settings", "thirdAppDisable=1"}});
        QTest::newRow("third-party apps on C") << kC << "" << Edits{{"thirdAppDisable", "ON"}} << true << unchanged;
        QTest::newRow("network on A")
            << kA << "" << Edits{{"ipConfiguration", "静态IP|10.0.0.5|255.0.0.0|10.0.0.1|10.0.0.2|"}} << true
            << changed({{"settings", "dns=10.0.0.2^dns2=^gateway=10.0.0.1^ipAssignment=1^netmask=255.0.0.0^staticIp=10.0.0.5"}});

        // Keys without a row of their own.
        QTest::newRow("extended voice for an advanced user") << kC << "" << Edits{{"voiceRecognizeEx", "ON"}} << true
                                                             << changed({{"settings", "voiceRecognizeEx=1"}});
        QTest::newRow("extended voice for a basic user") << kC << "" << Edits{{"voiceRecognizeEx", "ON"}} << false << unchanged;
        QTest::newRow("festive countdown on B") << kB << "" << Edits{{"festivePlayCountdown", "ON"}} << true
                                                << changed({{"settings", "festivePlayCountdown=1"}});
        QTest::newRow("festive countdown on C") << kC << "" << Edits{{"festivePlayCountdown", "ON"}} << true << unchanged;
        QTest::newRow("the hardware address is never uploaded") << kA << "" << Edits{{"mac", "00:11:22:33:44:55"}} << true
                                                                << unchanged;
    }

    void changes()
    {
        QFETCH(QString, type);
        QFETCH(QString, settings);
        QFETCH(Edits, edits);
        QFETCH(bool, advanced);
        QFETCH(QJsonObject, expected);
        app()->settings()->userGrade = advanced;
        const Template stored = page(type, settings);
        QJsonObject entry = baseEntry();
        const bool bResult = write(entry, stored, edits);
        QCOMPARE(json(entry), json(expected));
        QCOMPARE(bResult, expected != baseEntry());
    }

    void powerOffNeedsAnExtendedComment()
    {
        const Edits edits{{"autoPoweroffParam", "1|星期一 |03:00|reboot|0"}};
        Template stored = page(kC, QString());
        QJsonObject entry = baseEntry();
        QVERIFY(write(entry, stored, edits));
        QCOMPARE(json(entry), json(changed({{"settings", "autoPoweroffParam=1|星期一 |03:00|reboot|0"}})));

        // The same rows, but the box's comment no longer carries version and disk size.
        stored.strComment = QStringLiteral("192.168.10.101");
        entry = baseEntry();
        QVERIFY(!write(entry, stored, edits));
        QCOMPARE(json(entry), json(baseEntry()));
    }

    void rowWithoutLabelIsNotUploaded()
    {
        const Template stored = page(kA, QString());
        std::vector<ParamGroup> groups = edited(stored.groups, {{"volumeMax", "80"}, {"name", "102"}});
        paramByTag(groups, 2, QStringLiteral("volumeMax"))->strLabel.clear();
        QJsonObject entry = baseEntry();
        QVERIFY(module().writeParams(entry, groups, stored.groups, stored.strType, true));
        QCOMPARE(json(entry), json(changed({{"name", "102"}})));
    }

    void missingStoredRowCountsAsChanged()
    {
        Template stored = page(kB, QString());
        std::vector<Param>& rows = stored.groups[2].params;
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [](const Param& p) { return p.strTag == QLatin1String("wifiMode"); }),
                   rows.end());
        const Template box = page(kB, QString());
        QJsonObject entry = baseEntry();
        QVERIFY(module().writeParams(entry, box.groups, stored.groups, stored.strType, true));
        QCOMPARE(json(entry), json(changed({{"settings", "wifiMode=0"}})));
    }

    // A box whose stored copy never had its page uploads all it shows, and what it uploads
    // reads back as what the page was built from.
    void wholePageRoundTrip_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("modelSettings");
        QTest::addColumn<int>("keys"); // settings keys uploaded, the six network keys included
        QTest::newRow("A") << kA << "uiStyle=8^tvMode=7^bkgrndUrlNo=3^openedRoomTv=2" << 85;
        QTest::newRow("B") << kB << "uiStyle=3^tvMode=15^bkgrndUrlNo=3^openedRoomTv=1" << 83;
        QTest::newRow("C") << kC << "uiStyle=2^tvMode=14^bkgrndUrlNo=6^openedRoomTv=1" << 67;
        QTest::newRow("other") << kOther << "uiStyle=1^tvMode=11^bkgrndUrlNo=5^openedRoomTv=1" << 58;
    }

    void wholePageRoundTrip()
    {
        QFETCH(QString, type);
        QFETCH(QString, modelSettings);
        QFETCH(int, keys);
        // Values other than the defaults wherever a key has a choice.
        const QString strSettings = QStringLiteral(
            "autoShowTv=0^enableAirConditioner=1^autoSwitchAccompany=0^handwritingSystem=1^closeRoomOnStartup=1"
            "^defaultSongs=1,2,5^autoPoweroffParam=1|星期六 |03:00|reboot|0^defaultLanguage=5^disableDebugInfo=0"
            "^disableDrinkMenu=0^disableHdmiAudio=0^disableShutdownPassword=1^disableSongRecord=0^disableSongScore=0"
            "^songScoreOnStartup=1^bootSelfTest=1^hideCloudSongs=1^keepPickedSongs=1^hideHdSongs=0^hideDiscoSongs=1"
            "^specialSongEntry=3^muralScreenManufacturer=1^vgaDisplayMode=1^outputFormatCVBS=2^autoCloseTv=1"
            "^hideTouchPoint=1^openedHpplay=1^scrollText=欢迎^playHostAccount=600000001^stopPlayWhenCloseRoom=1"
            "^closeRoomQuickly=1^systemPassword=13572468^touchReverse=1^tvSafeHeight=3^tvSafeWidth=4^uiOrientation=3"
            "^volumeAtomsphere=51^volumeDefaultSong=41^volumeDisco=81^volumeMax=99^volumeStarup=49^voiceRecognize=1"
            "^voiceSensitivity=16^scoreSensitivity=17^scoreThreshold=11^scoreThresholdMax=90^balanceVolMode=3"
            "^tvMulticast=1^serverType=1^closeDuoScreen=2^disableControlRoom=1^enableAdjustTone=0^isGiftEnabled=0"
            "^isGiftMusic=0^wechatPickSong=0^userChoiceSkin=0^bkgrndUrlUserNo=2^checkHddSmart=0^uiLogoUrl=14"
            "^drinkInterface=5^drinkDebugging=1^syncCloudRoomStatus=0^setVocalOnStart=0^autoDspEq=1"
            "^customEqOnStartup=1^customEqMode=1^wifiMode=1^disableTouchCalibration=1^volumeVocal=120"
            "^scrollTextSize=2^tvLogoSize=0^stopScrollPhoneNum=1^screenAspectRatio=0^drinkOrderPageStyle=1"
            "^adDisplayMode=1^bassCtrlSmartLight=2^muralScreenIP=10.0.0.8^announceTableNum=1^volumeOrig=150"
            "^logLevel=3^musicWhenPlayDefaultSong=1^adDebugging=1^thirdAppDisable=1^openedTencentTv=1"
            "^openedKugouTv=1^openedWeSingTv=1^waitExternalStore=1"
            "^ipAssignment=1^staticIp=10.0.0.5^netmask=255.0.0.0^gateway=10.0.0.1^dns=10.0.0.2^dns2=10.0.0.3^")
            + modelSettings;
        const Template box = page(type, strSettings);
        QJsonObject entry = baseEntry();
        QVERIFY(module().writeParams(entry, box.groups, {}, box.strType, true));

        QCOMPARE(entry.value("name").toString(), QStringLiteral("101"));
        QCOMPARE(entry.value("touchTemplateId").toInt(), 101);
        QCOMPARE(entry.value("controllerTemplateId").toInt(), 201);
        QCOMPARE(entry.value("effectorTemplateId").toInt(), 0);
        QCOMPARE(entry.value("lightTemplateId").toInt(), 401);
        QCOMPARE(entry.value("touchPort").toString(), QStringLiteral("COM2"));
        QCOMPARE(entry.value("effectorPort").toString(), QStringLiteral("无"));
        // The interface is not the general one, but the address row is uploaded too.
        QCOMPARE(entry.value("drinkAddress").toString(), QStringLiteral("192.168.10.5"));
        QCOMPARE(entry.value("upgradeLevel"), QJsonValue(2));
        QVERIFY(!entry.contains("mac"));

        const QStringList entries = entry.value("settings").toString().split(QLatin1Char('^'));
        QCOMPARE(entries.size(), keys);
        const QJsonObject original = parsed(strSettings);
        const QJsonObject uploaded = parsed(entry.value("settings").toString());
        for (const QString& strEntry : entries) {
            const QString strKey = strEntry.section(QLatin1Char('='), 0, 0);
            QVERIFY2(uploaded.value(strKey) == original.value(strKey), qPrintable(strEntry));
        }
    }

    // Shown texts stand for the same values in every language.
    void englishTexts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Edits>("edits");
        QTest::addColumn<bool>("storedGroups");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("orientation") << kA << Edits{{"uiOrientation", "Portrait-Clockwise"}} << true
                                     << changed({{"settings", "uiOrientation=1"}});
        QTest::newRow("port none") << kA << Edits{{"controllerPort", "None"}} << true << changed({{"controllerPort", "无"}});
        QTest::newRow("template none") << kA << Edits{{"controllerTemplate", "None"}} << true
                                       << changed({{"controllerTemplateId", 0}});
        QTest::newRow("template auto") << kA << Edits{{"touchTemplate", "Auto"}} << true << changed({{"touchTemplateId", 0}});
        QTest::newRow("balance from the drop-down") << kB << Edits{{"balanceVolMode", "By SPL Mode"}} << true
                                                    << changed({{"settings", "balanceVolMode=2"}});
        QTest::newRow("landscape as the drop-down writes it") << kC << Edits{{"uiOrientation", "LandScape"}} << true
                                                              << changed({{"settings", "uiOrientation=0"}});
        QTest::newRow("touch coordinates") << kC << Edits{{"touchReverse", "HorizontalReverse:"}} << true
                                           << changed({{"settings", "touchReverse=0"}});
    }

    void englishTexts()
    {
        QFETCH(QString, type);
        QFETCH(Edits, edits);
        QFETCH(bool, storedGroups);
        QFETCH(QJsonObject, expected);
        EnglishTexts english;
        QVERIFY(english.isLoaded());
        const Template stored = page(type, QStringLiteral("uiOrientation=2^touchReverse=1"));
        QJsonObject entry = baseEntry();
        QVERIFY(write(entry, stored, edits, storedGroups));
        QCOMPARE(json(entry), json(expected));
    }

    // An English page whose stored copy never had its page: the shown texts go back as the
    // values they were built from.
    void englishPageUploadsItsValues()
    {
        EnglishTexts english;
        QVERIFY(english.isLoaded());
        const QJsonObject record = boxRecord(kB, QStringLiteral("balanceVolMode=1^uiOrientation=1"));
        QJsonObject emptyTemplates = record;
        emptyTemplates.insert(QStringLiteral("touchTemplate"), QString());
        emptyTemplates.insert(QStringLiteral("controllerTemplate"), QString());
        emptyTemplates.insert(QStringLiteral("touchPort"), QString());
        Template box = buildBox(module(), emptyTemplates);
        QCOMPARE(paramByTag(box.groups, 2, QStringLiteral("balanceVolMode"))->strValue,
                 QStringLiteral("By Amplitude Mode"));
        QJsonObject entry = baseEntry();
        QVERIFY(module().writeParams(entry, box.groups, {}, box.strType, true));
        const QJsonObject uploaded = parsed(entry.value("settings").toString());
        QCOMPARE(uploaded.value("balanceVolMode").toString(), QStringLiteral("1"));
        QCOMPARE(uploaded.value("uiOrientation").toString(), QStringLiteral("1"));
        // A touch-screen template really named "Auto" and a controller template named "None"
        // are not what the page's automatic and none choices mean.
        QCOMPARE(entry.value("touchTemplateId").toInt(), 0);
        QCOMPARE(entry.value("controllerTemplateId").toInt(), 0);
        QCOMPARE(entry.value("touchPort").toString(), QStringLiteral("无"));
    }

    void networkLineIsLogged()
    {
        const Template stored = page(kA, QString());
        QJsonObject entry = baseEntry();
        QTest::ignoreMessage(QtDebugMsg, "Error:ipConfiguration split size: 1");
        QVERIFY(write(entry, stored, {{"volumeMax", "80"}}));
    }
};

ZENTRO_TEST_MAIN_WITH(CMainApp, TestStbChanges)
#include "tst_stbchanges.moc"
