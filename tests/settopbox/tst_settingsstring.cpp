/*
 * Checks how a box's settings string, entries "key=value" joined by "^", is read into a JSON
 * object and written back. Reading is compared with the catalogue of defaults plus the differences
 * each row names; writing is compared with the exact text. The network settings take two forms,
 * six stored keys in the string and one value of six fields joined by "|" under "ipConfiguration"
 * in the object, and many rows test the change between them. The default password comes from a
 * configuration file, so initTestCase has to run before the first string is read.
 */
#include "cmodulesettopbox.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The catalogue as a box has it before its settings string is read (the password is the
// one this test's installation configures).
const QJsonObject kDefaults{
    {"autoShowTv", "1"}, {"enableAirConditioner", "0"}, {"autoSwitchAccompany", "1"},
    {"handwritingSystem", "0"}, {"closeRoomOnStartup", "0"}, {"defaultSongs", ""},
    {"autoPoweroffParam", "0|星期一 星期二 星期三 星期四 星期五 |02:00|poweroff|1"},
    {"defaultLanguage", "0"}, {"disableDebugInfo", "1"}, {"disableDrinkMenu", "1"},
    {"disableHdmiAudio", "1"}, {"disableShutdownPassword", "0"}, {"disableSongRecord", "1"},
    {"disableSongScore", "1"}, {"songScoreOnStartup", "0"}, {"bootSelfTest", "0"},
    {"hideCloudSongs", "0"}, {"keepPickedSongs", "0"}, {"hideHdSongs", "1"},
    {"hideDiscoSongs", "0"}, {"specialSongEntry", "0"}, {"muralScreenManufacturer", "0"},
    {"vgaDisplayMode", "0"}, {"outputFormatCVBS", "0"}, {"autoCloseTv", "0"},
    {"hideTouchPoint", "0"}, {"openedRoomTv", "0"}, {"openedHpplay", "0"},
    {"scrollText", "欢迎光临，祝您欢唱愉快！"}, {"playHostAccount", ""},
    {"stopPlayWhenCloseRoom", "0"}, {"closeRoomQuickly", "0"}, {"systemPassword", "24681357"},
    {"touchReverse", "2"}, {"tvMode", "1080i"}, {"tvSafeHeight", "0"}, {"tvSafeWidth", "0"},
    {"uiOrientation", "0"}, {"uiStyle", "0"}, {"volumeAtomsphere", "50"},
    {"volumeDefaultSong", "40"}, {"volumeDisco", "80"}, {"volumeMax", "100"},
    {"volumeStarup", "50"}, {"voiceRecognize", "0"}, {"voiceRecognizeEx", "0"},
    {"voiceSensitivity", "15"}, {"scoreSensitivity", "15"}, {"scoreThreshold", "10"},
    {"scoreThresholdMax", "0"}, {"balanceVolMode", "0"}, {"tvMulticast", "0"},
    {"serverType", "0"}, {"closeDuoScreen", "0"}, {"disableControlRoom", "0"},
    {"enableAdjustTone", "1"}, {"isGiftEnabled", "1"}, {"isGiftMusic", "1"},
    {"wechatPickSong", "1"}, {"userChoiceSkin", "1"}, {"bkgrndUrlNo", "0"},
    {"bkgrndUrlUserNo", "1"}, {"checkHddSmart", "1"}, {"uiLogoUrl", "0"},
    {"drinkInterface", "0"}, {"drinkDebugging", "0"}, {"syncCloudRoomStatus", "1"},
    {"setVocalOnStart", "1"}, {"autoDspEq", "0"}, {"customEqOnStartup", "0"},
    {"customEqMode", "0"}, {"wifiMode", "0"}, {"disableTouchCalibration", "0"},
    {"playerSdk", "0"}, {"volumeVocal", "100"}, {"scrollTextSize", "1"}, {"tvLogoSize", "1"},
    {"stopScrollPhoneNum", "0"}, {"screenAspectRatio", "0"}, {"drinkOrderPageStyle", "0"},
    {"adDisplayMode", "0"}, {"bassCtrlSmartLight", "0"},
};

// The box's address in most rows, and the network value guessed from it when the string names no
// mode: DHCP, the address, a fixed mask, then gateway and both DNS servers as the address with its
// last part replaced by 1.
const char kAddress[] = "192.168.3.40";
const char kDefaultIp[] = "DHCP|192.168.3.40|255.255.255.0|192.168.3.1|192.168.3.1|192.168.3.1";

// Reads into an empty object, so the result holds nothing but the catalogue, the string's entries
// and the page's network value.
QJsonObject parse(const QString& strSettings, const QString& strIp = QLatin1String(kAddress))
{
    QJsonObject settings;
    CModuleSetTopBox::parseSettings(settings, strSettings, strIp);
    return settings;
}

// The defaults with some values replaced and some keys added.
QJsonObject defaultsWith(const QJsonObject& changes, const QString& strIp = QLatin1String(kDefaultIp))
{
    // Works on a copy, as the catalogue is shared by all rows. A change replaces a default of the
    // same key and adds a key that the catalogue lacks.
    QJsonObject settings = kDefaults;
    for (auto it = changes.begin(); it != changes.end(); ++it)
        settings.insert(it.key(), it.value());
    // Inserted after the changes, so an "ipConfiguration" among them would be overwritten: a row
    // that expects another network value must pass it as strIp.
    settings.insert(QStringLiteral("ipConfiguration"), strIp);
    return settings;
}

} // namespace

// The data functions fill the rows and the slot of the same name runs once for each. The temporary
// folder is a member because it is the current directory for as long as the tests run.
class TestSettingsString : public QObject
{
    Q_OBJECT

    QTemporaryDir m_workDir;

private slots:
    void initTestCase()
    {
        // The default box password comes from the installation, read at its first use.
        QVERIFY(QDir(m_workDir.path()).mkpath(QStringLiteral("config")));
        QFile conf(m_workDir.filePath(QStringLiteral("config/installation.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // The password must equal "systemPassword" in kDefaults, or each comparison with the
        // defaults fails.
        conf.write("[setTopBox]\ndefaultPassword=24681357\n");
        conf.close();
        // The configuration file lies under "config" in this folder, so the folder has to become
        // the current directory before any test reads a string.
        QVERIFY(QDir::setCurrent(m_workDir.path()));
    }

    void emptyStringGivesTheCatalogue()
    {
        // A key entered twice in kDefaults would collapse into one, and a lost line would shrink
        // the table; the count shows both. The object read below has 83 members, as
        // "ipConfiguration" comes on top.
        QCOMPARE(kDefaults.size(), 82);
        const QJsonObject settings = parse(QString());
        QCOMPARE(settings, defaultsWith({}));
        for (const QJsonValue& value : settings)
            QVERIFY(value.isString());
    }

    void reading_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QJsonObject>("expected"); // differences from the defaults
        // Blanks around key and value go. An entry needs exactly one "=": "bad" has none and
        // "a=b=c" has two, so both are dropped whole, and the empty entry between "^^" adds
        // nothing.
        QTest::newRow("blanks, empty and malformed entries")
            << " volumeMax = 90 ^^tvMode=720p^bad^a=b=c" << QJsonObject{{"volumeMax", "90"}, {"tvMode", "720p"}};
        QTest::newRow("later entry wins") << "uiStyle=3^uiStyle=5" << QJsonObject{{"uiStyle", "5"}};
        QTest::newRow("unknown keys are kept") << "fooBar=1^Zeta=z z" << QJsonObject{{"fooBar", "1"}, {"Zeta", "z z"}};
        QTest::newRow("empty key") << "=x" << QJsonObject{{"", "x"}};
        // An empty value is a value: it replaces the default, so volumeMax becomes "" and does not
        // fall back to "100".
        QTest::newRow("empty value") << "scrollText=^volumeMax=" << QJsonObject{{"scrollText", ""}, {"volumeMax", ""}};
        QTest::newRow("only separators") << "^^^" << QJsonObject{};
        // The first two entries have no "=" and are dropped, while " = " has one and, once
        // trimmed, leaves an empty key with an empty value.
        QTest::newRow("blank entries") << " ^\t^ = " << QJsonObject{{"", ""}};
        // The entry becomes a key of its own, and volumeMax keeps its default of "100".
        QTest::newRow("keys are case-sensitive") << "VolumeMax=7" << QJsonObject{{"VolumeMax", "7"}};
        // The last song number is larger than 32 bits can hold; the list must stay text and not
        // pass through an int.
        QTest::newRow("text of the box") << "scrollText=欢迎光临星光KTV，祝您欢唱愉快！^defaultSongs=1,2,5,9,4294967303"
                                         << QJsonObject{{"scrollText", "欢迎光临星光KTV，祝您欢唱愉快！"},
                                                        {"defaultSongs", "1,2,5,9,4294967303"}};
        // Of the marks in this value, "|", ":" and blanks separate nothing here. Trimming touches
        // the ends alone, so the blank before the second "|" survives.
        QTest::newRow("power-off schedule with its own separators")
            << "autoPoweroffParam=1|星期一 星期二 星期三 星期四 星期五 星期六 星期日 |04:30|poweroff|1"
            << QJsonObject{{"autoPoweroffParam", "1|星期一 星期二 星期三 星期四 星期五 星期六 星期日 |04:30|poweroff|1"}};
        QTest::newRow("no trailing separator needed") << "volumeMax=90^" << QJsonObject{{"volumeMax", "90"}};
        // Text that JSON must escape, and characters of every width, stay as they were.
        QTest::newRow("quotes, backslashes and control characters")
            << "scrollText=\"欢迎\" \\ \x01\x1f\x7f^a\"b\\c=\t\x02" "d"
            << QJsonObject{{"scrollText", "\"欢迎\" \\ \x01\x1f\x7f"}, {"a\"b\\c", "\x02" "d"}};
        // Each character beyond the basic plane takes two QChars, which must stay together when
        // the string is split and trimmed.
        QTest::newRow("characters beyond the basic plane")
            << QString::fromUtf8("scrollText=\xF0\x9F\x8E\xA4\xF0\x9F\x8E\xB6^\xF0\x9F\x98\x80=1^\xEF\xBD\x81=2^\xEE\x80\x80=3")
            << QJsonObject{{"scrollText", QString::fromUtf8("\xF0\x9F\x8E\xA4\xF0\x9F\x8E\xB6")},
                           {QString::fromUtf8("\xF0\x9F\x98\x80"), "1"}, {QString::fromUtf8("\xEF\xBD\x81"), "2"},
                           {QString::fromUtf8("\xEE\x80\x80"), "3"}};
        // Half a surrogate pair cannot be written in UTF-8, so these strings are put together from
        // QChars.
        QTest::newRow("lone surrogates") << QStringLiteral("scrollText=a") + QChar(0xD800) + QStringLiteral("b^") + QChar(0xDC00)
                                                + QStringLiteral("=x")
                                         << QJsonObject{{"scrollText", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")},
                                                        {QString(QChar(0xDC00)), "x"}};
        // Wide blanks at the ends of a key or value go, but the character inside "72...0p" stands
        // in the middle and stays. The literals are broken after an escape because a hex escape
        // swallows any hex digit that follows, such as the 3 or the 0.
        QTest::newRow("wide blanks are trimmed") << QString::fromUtf8("\xE3\x80\x80uiStyle\xC2\xA0=\xE3\x80\x80""3\xE2\x80\xA8^tvMode=72\xEF\xBB\xBF""0p")
                                                 << QJsonObject{{"uiStyle", "3"}, {"tvMode", QString::fromUtf8("72\xEF\xBB\xBF""0p")}};
        // The last of each repeated key wins. "dns" is kept as a plain key, but without
        // "ipAssignment" it does not count for the page's network value, which is still the guess
        // from the address; the entry "ipConfiguration=x" is replaced by that guess.
        QTest::newRow("keys of the catalogue, the network and the page at once")
            << "volumeMax=1^ipConfiguration=x^volumeMax=2^dns=8.8.8.8^dns=1.1.1.1^zz=1^zz=2"
            << QJsonObject{{"volumeMax", "2"}, {"dns", "1.1.1.1"}, {"zz", "2"}};
    }

    void reading()
    {
        QFETCH(QString, settings);
        QFETCH(QJsonObject, expected);
        const QJsonObject parsed = parse(settings);
        // As text first, so that a failure shows the difference.
        QCOMPARE(QString::fromUtf8(QJsonDocument(parsed).toJson()), QString::fromUtf8(QJsonDocument(defaultsWith(expected)).toJson()));
        // Reached when the texts agree, since QCOMPARE leaves the function on a failure; this
        // compares the objects themselves.
        QCOMPARE(parsed, defaultsWith(expected));
    }

    void readingOverwritesWhatTheObjectHeld()
    {
        // volumeMax is held as "1" and not named in the string, yet must return to its default
        // "100". The key outside the catalogue stays, and the old network value is worked out
        // anew.
        QJsonObject settings{{"volumeMax", "1"}, {"keptKey", "k"}, {"ipConfiguration", "x"}};
        CModuleSetTopBox::parseSettings(settings, QStringLiteral("uiStyle=2"), QLatin1String(kAddress));
        QCOMPARE(settings, defaultsWith({{"keptKey", "k"}, {"uiStyle", "2"}}));
    }

    // Keys the object held that are not the catalogue's keep their values, whatever their
    // type; held network keys count for the page's network value unless the string has its own.
    void heldKeysOfEveryKind_data()
    {
        QTest::addColumn<QJsonObject>("held");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QJsonObject>("expected"); // differences from the defaults
        QTest::addColumn<QString>("ip");
        // The string's "t=1" replaces the held true by the text "1"; the number, the array and the
        // object keep their types.
        QTest::newRow("values that are not strings")
            << QJsonObject{{"n", 5}, {"t", true}, {"a", QJsonArray{1, "x"}}, {"o", QJsonObject{{"k", "v"}}}}
            << "t=1" << QJsonObject{{"n", 5}, {"t", "1"}, {"a", QJsonArray{1, "x"}}, {"o", QJsonObject{{"k", "v"}}}}
            << kDefaultIp;
        // A held mode of "1" is enough for a static value although the string is empty. Fields
        // without a stored key are left empty, and the value still has its six fields.
        QTest::newRow("held network keys") << QJsonObject{{"ipAssignment", "1"}, {"staticIp", "10.0.0.5"}} << ""
                                           << QJsonObject{{"ipAssignment", "1"}, {"staticIp", "10.0.0.5"}}
                                           << "静态IP|10.0.0.5||||";
        QTest::newRow("the string's network keys win") << QJsonObject{{"ipAssignment", "1"}, {"dns", "9.9.9.9"}}
                                                       << "ipAssignment=0^dns=1.1.1.1"
                                                       << QJsonObject{{"ipAssignment", "0"}, {"dns", "1.1.1.1"}}
                                                       << "DHCP||||1.1.1.1|";
        // That the key exists rules out the guess from the address, but a number reads as an empty
        // string, which is not "1", so the mode is DHCP. The held gateway is used, and the number
        // itself stays in the object.
        QTest::newRow("a held mode that is not a string") << QJsonObject{{"ipAssignment", 1}, {"gateway", "10.0.0.1"}} << ""
                                                          << QJsonObject{{"ipAssignment", 1}, {"gateway", "10.0.0.1"}}
                                                          << "DHCP|||10.0.0.1||";
    }

    void heldKeysOfEveryKind()
    {
        QFETCH(QJsonObject, held);
        QFETCH(QString, settings);
        QFETCH(QJsonObject, expected);
        QFETCH(QString, ip);
        // QFETCH made a copy of the row's object, so reading into it leaves the test data as it
        // was.
        CModuleSetTopBox::parseSettings(held, settings, QLatin1String(kAddress));
        QCOMPARE(held, defaultsWith(expected, ip));
    }

    void networkSetting_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("ip"); // the box's own address
        QTest::addColumn<QString>("expected");
        QTest::newRow("static")
            << "ipAssignment=1^staticIp=10.0.0.5^netmask=255.0.0.0^gateway=10.0.0.1^dns=10.0.0.2^dns2=" << kAddress
            << "静态IP|10.0.0.5|255.0.0.0|10.0.0.1|10.0.0.2|";
        // The mode is compared as text, not as a number: "01" gives DHCP, with the stored fields
        // still used.
        QTest::newRow("only exactly 1 is static")
            << "ipAssignment=01^staticIp=10.0.0.5^netmask=255.0.0.0^gateway=10.0.0.1^dns=10.0.0.2^dns2=" << kAddress
            << "DHCP|10.0.0.5|255.0.0.0|10.0.0.1|10.0.0.2|";
        QTest::newRow("mode alone") << "ipAssignment=1" << kAddress << "静态IP|||||";
        // With a mode stored, the box's own address plays no part, here not even the text of an
        // offline box.
        QTest::newRow("stored keys win over the address") << "ipAssignment=0^staticIp=1.2.3.4" << "离线"
                                                          << "DHCP|1.2.3.4||||";
        QTest::newRow("guess from the address") << "" << kAddress << kDefaultIp;
        // The stored address stays in the object as a key, but the page shows the guess made from
        // the box's own address, whose last part 3 becomes 1 for the gateway and the DNS servers.
        QTest::newRow("network keys without the mode are not read") << "staticIp=10.0.0.5" << "10.1.2.3"
                                                                   << "DHCP|10.1.2.3|255.255.255.0|10.1.2.1|10.1.2.1|10.1.2.1";
        // The offline text is a case of its own: the mask is left empty too, whereas the empty
        // address in the next row still gets one.
        QTest::newRow("offline box") << "" << "离线" << "DHCP|||||";
        // Whatever the address, the guess has all six fields, so it can be written back.
        QTest::newRow("no address") << "" << "" << "DHCP||255.255.255.0|||";
        QTest::newRow("three parts") << "" << "10.0.3" << "DHCP|10.0.3|255.255.255.0|||";
        // A part of 300 is above 255, so no gateway or DNS server is derived; the address itself
        // is shown as it came.
        QTest::newRow("part out of range") << "" << "10.0.300.4" << "DHCP|10.0.300.4|255.255.255.0|||";
        QTest::newRow("not IPv4") << "" << "fe80::1" << "DHCP|fe80::1|255.255.255.0|||";
        QTest::newRow("an entry under the page's name never survives")
            << "ipConfiguration=静态IP|9.9.9.9|255.0.0.0|9.9.9.1|9.9.9.1|9.9.9.1" << kAddress << kDefaultIp;
    }

    void networkSetting()
    {
        QFETCH(QString, settings);
        QFETCH(QString, ip);
        QFETCH(QString, expected);
        const QJsonObject parsed = parse(settings, ip);
        QCOMPARE(parsed.value(QStringLiteral("ipConfiguration")).toString(), expected);
        // Writing it back gives the six stored keys (and no complaint about the field count).
        QJsonObject network{{"ipConfiguration", parsed.value(QStringLiteral("ipConfiguration"))}};
        // Empty parts are kept by split, so even "DHCP|||||" gives six fields and the indexes up
        // to 5 below are valid.
        const QStringList fields = expected.split(QLatin1Char('|'));
        const QString strWritten = CModuleSetTopBox::settingsToString(network);
        // The page lists mode, address, mask, gateway, dns and dns2, while the stored keys come
        // out sorted by name, hence the mixed order of the indexes. The mode is written as "0" for
        // DHCP and "1" otherwise.
        QCOMPARE(strWritten, QStringLiteral("dns=%1^dns2=%2^gateway=%3^ipAssignment=%4^netmask=%5^staticIp=%6")
                                 .arg(fields[4], fields[5], fields[3],
                                      fields[0] == QLatin1String("DHCP") ? QStringLiteral("0") : QStringLiteral("1"),
                                      fields[2], fields[1]));
    }

    void writing_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("logged"); // field count in the log line, 0 for none
        QTest::newRow("empty object") << QJsonObject{} << "" << 0;
        // The object has no network value, which reads as an empty string; splitting that gives
        // one empty field, hence the logged count of 1. The empty object above is written without
        // that complaint.
        QTest::newRow("sorted keys") << QJsonObject{{"volumeMax", "90"}, {"autoShowTv", "1"}}
                                     << "autoShowTv=1^volumeMax=90" << 1;
        // Both keys share "bkgrndUrl", and then "N" sorts before "U".
        QTest::newRow("sorted by code units") << QJsonObject{{"bkgrndUrlUserNo", "2"}, {"bkgrndUrlNo", "1"}}
                                              << "bkgrndUrlNo=1^bkgrndUrlUserNo=2" << 1;
        QTest::newRow("upper case first") << QJsonObject{{"b", "1"}, {"a", "3"}, {"B", "2"}} << "B=2^a=3^b=1" << 1;
        // A number or a boolean is written as an empty value, but its key is not left out.
        QTest::newRow("value not a string") << QJsonObject{{"n", 5}, {"t", true}, {"s", "x"}} << "n=^s=x^t=" << 1;
        QTest::newRow("empty key") << QJsonObject{{"", "x"}} << "=x" << 1;
        QTest::newRow("DHCP")
            << QJsonObject{{"ipConfiguration", "DHCP|10.0.0.5|255.255.255.0|10.0.0.1|10.0.0.1|10.0.0.1"}}
            << "dns=10.0.0.1^dns2=10.0.0.1^gateway=10.0.0.1^ipAssignment=0^netmask=255.255.255.0^staticIp=10.0.0.5" << 0;
        // The page's value wins over the stored keys: ipAssignment turns from "0" into "1", and
        // the stored dns is replaced by the page's empty field.
        QTest::newRow("static replaces stored network keys")
            << QJsonObject{{"ipConfiguration", "静态IP|10.0.0.5|255.0.0.0|10.0.0.1||"}, {"dns", "8.8.8.8"},
                           {"ipAssignment", "0"}}
            << "dns=^dns2=^gateway=10.0.0.1^ipAssignment=1^netmask=255.0.0.0^staticIp=10.0.0.5" << 0;
        // With four fields instead of six, the network value is logged and left out; the other
        // settings are still written.
        QTest::newRow("four fields")
            << QJsonObject{{"ipConfiguration", "DHCP||255.255.255.0|"}, {"volumeMax", "90"}} << "volumeMax=90" << 4;
        // A value that cannot be split into six fields does not touch network keys already in the
        // object.
        QTest::newRow("four fields keep stored keys")
            << QJsonObject{{"ipConfiguration", "a|b|c|d"}, {"dns", "1.1.1.1"}} << "dns=1.1.1.1" << 4;
        QTest::newRow("only the page's network value") << QJsonObject{{"ipConfiguration", ""}} << "" << 1;
    }

    void writing()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(QString, expected);
        QFETCH(int, logged);
        // ignoreMessage also makes the test fail if the message does not come, so the rows with a
        // count check the log line as well.
        if (logged)
            QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Error:ipConfiguration split size: %1").arg(logged)));
        const QJsonObject original = settings;
        QCOMPARE(CModuleSetTopBox::settingsToString(settings), expected);
        // Writing swaps the page's network value for stored keys, but that must not show in the
        // caller's object.
        QCOMPARE(settings, original);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::newRow("box 101 of the demo venue")
            << "uiStyle=3^volumeMax=90^volumeStarup=45^tvMode=6^uiLogoUrl=2^bkgrndUrlNo=1^scrollText=欢迎光临星光KTV，祝您欢唱愉快！"
               "^defaultSongs=1,2,5,9,4294967303^autoPoweroffParam=1|星期一 星期二 星期三 星期四 星期五 星期六 星期日 |04:30|poweroff|1";
        QTest::newRow("static network") << "ipAssignment=1^staticIp=10.0.0.5^netmask=255.0.0.0^gateway=10.0.0.1^dns=10.0.0.2^dns2=";
        // Empty keys, empty values and keys outside the catalogue must all survive being written.
        QTest::newRow("unknown and empty keys") << "=x^Zeta=^newFeature=3";
    }

    // What is read and written back reads the same again.
    void roundTrip()
    {
        QFETCH(QString, settings);
        const QJsonObject first = parse(settings);
        const QString strWritten = CModuleSetTopBox::settingsToString(first);
        // The page's network value has no place in the stored string; its six keys stand for it.
        QVERIFY(!strWritten.contains(QLatin1String("ipConfiguration")));
        // The network guess comes back as the six stored keys; all else reads as before.
        QJsonObject second = parse(strWritten);
        // When the first string had no network keys, the six that writing added are taken out
        // again before the comparison. "ipConfiguration" stays in, so the value rebuilt from the
        // stored keys must equal the first one.
        for (const char* pszKey : {"ipAssignment", "staticIp", "netmask", "gateway", "dns", "dns2"}) {
            QVERIFY(second.contains(QLatin1String(pszKey)));
            if (!first.contains(QLatin1String(pszKey)))
                second.remove(QLatin1String(pszKey));
        }
        QCOMPARE(second, first);
        // From the first writing on, the string is stable: reading and writing it again changes
        // nothing.
        QCOMPARE(CModuleSetTopBox::settingsToString(parse(strWritten)), strWritten);
    }

    void separatorsInValuesDoNotSurvive()
    {
        // The object below has no network value, so writing logs a count of one field.
        QTest::ignoreMessage(QtDebugMsg, "Error:ipConfiguration split size: 1");
        const QString strWritten = CModuleSetTopBox::settingsToString(
            QJsonObject{{"scrollText", "a^volumeMax=7"}, {"playHostAccount", "x=y"}});
        // Values are written without escaping, so a "^" or "=" inside them looks like a separator
        // to the next reading.
        QCOMPARE(strWritten, QStringLiteral("playHostAccount=x=y^scrollText=a^volumeMax=7"));
        const QJsonObject settings = parse(strWritten);
        // The text is cut at its "^", and the rest is taken as a volumeMax entry of its own.
        // "playHostAccount=x=y" has two "=" and is dropped, which leaves the empty default.
        QCOMPARE(settings.value("scrollText").toString(), QStringLiteral("a"));
        QCOMPARE(settings.value("volumeMax").toString(), QStringLiteral("7"));
        QCOMPARE(settings.value("playHostAccount").toString(), QString());
    }
};

ZENTRO_TEST_MAIN(TestSettingsString)
#include "tst_settingsstring.moc"
