#include "accessiblewalker.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "cstbvalues.h"
#include "mainwindowtest.h"
#include "testenvironment.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

// The default-songs, power-off and address dialogs of the set-top box page, opened through
// the frame as the parameter page opens them, against the stand-in's venue and its song
// catalogue.
namespace {

const QString kWorkdays = QStringLiteral("0|星期一 星期二 星期三 星期四 星期五 |02:00|poweroff|1");
const QString kStaticAddress = QStringLiteral("静态IP|192.168.10.105|255.255.255.0|192.168.10.1|114.114.114.114|8.8.8.8");

// The opener of the power-off dialog: hears the answer and stores it as the page does.
class PoweroffHandle : public QObject
{
    Q_OBJECT

public:
    explicit PoweroffHandle(CModuleManager* pManager = nullptr) : m_pManager(pManager) {}

    QStringList answers;

    Q_INVOKABLE void onClosed() { answers << QStringLiteral("closed"); }
    Q_INVOKABLE void onSaveSettings(const QString& strLabel, const QString& strValue)
    {
        answers << strLabel + strValue;
        if (m_pManager)
            m_pManager->setTemplateProperty(strLabel, strValue);
    }

private:
    CModuleManager* m_pManager;
};

} // namespace

class TestValueDialogs : public MainWindowTest
{
    Q_OBJECT

    static constexpr const char* kPoweroff = "dlgSetAutoPoweroff";
    static constexpr const char* kAddress = "ipConfiguration";
    static constexpr const char* kSongs = "dlgSetDefaultSongs";

    QObject* dialog(const char* pName) const { return driver().object(QLatin1String(pName)); }
    QVariant dialogProperty(const char* pName, const char* pProperty) const
    {
        return dialog(pName)->property(pProperty);
    }

    void showDialog(const char* pName)
    {
        QMetaObject::invokeMethod(frame(), "show", Q_ARG(QVariant, QVariant::fromValue<QObject*>(frameItem(QLatin1String(pName)))));
        settle(300);
        QTRY_COMPARE(shownDialog(), QLatin1String(pName));
    }

    void waitHidden()
    {
        QTRY_VERIFY(shownDialog().isEmpty());
        QTRY_VERIFY(!isShown(QStringLiteral("rectDlgMask")));
        settle(100);
    }

    // As the parameter page opens the power-off dialog for a row: reset, handle, value, show.
    void openPoweroff(const QString& strValue, QObject* pHandle)
    {
        call(QLatin1String(kPoweroff), "reset");
        QVERIFY(driver().setProperty(QLatin1String(kPoweroff), "dlgHandle", QVariant::fromValue(pHandle)));
        call(QLatin1String(kPoweroff), "setTextValue", strValue);
        showDialog(kPoweroff);
    }

    // As the page opens the address dialog: reset, value, show.
    void openAddress(const QString& strValue)
    {
        call(QLatin1String(kAddress), "reset");
        QVERIFY(driver().setProperty(QLatin1String(kAddress), "ipConfigure", strValue));
        showDialog(kAddress);
    }

    QString shownTime() const
    {
        return driver().property(QStringLiteral("dlgSetAutoPoweroff/hourText"), "text").toString() + QLatin1Char(':')
               + driver().property(QStringLiteral("dlgSetAutoPoweroff/minuteText"), "text").toString();
    }

    // The day boxes ticked, as a screen reader reads them ("星期一", ...).
    QStringList tickedDays()
    {
        AccessibleWalker walker(window());
        QStringList days;
        for (const AccessibleElement& element : walker.findAll(QAccessible::CheckBox)) {
            if (element.strName.startsWith(QStringLiteral("星期")) && element.bShown && element.isChecked())
                days << element.strName;
        }
        return days;
    }

    // The mode and the five fields as the address dialog shows them.
    QString shownAddress() const
    {
        QStringList parts{driver().property(QStringLiteral("ipConfiguration/modeText"), "text").toString()};
        for (const char* pField : {"ipAddress", "netmask", "gateway", "dns", "dns2"})
            parts << driver().property(QStringLiteral("ipConfiguration/%1/input").arg(QLatin1String(pField)), "text").toString();
        return parts.join(QLatin1Char('|'));
    }

    void typeInto(const QString& strField, const QString& strText)
    {
        QVERIFY(driver().click(QStringLiteral("ipConfiguration/%1/input").arg(strField)));
        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        driver().keyClick(Qt::Key_Delete);
        driver().typeText(strText);
    }

    // The songs the dialog's list shows, by their row text.
    QStringList shownSongs() const
    {
        QStringList names;
        for (int i = 0; i < manager()->songCount(); ++i)
            names << manager()->songAt(unsigned(i)).songName;
        return names;
    }

    // The value of the selected group's row of that label; "(no row)" when it has none.
    QString rowValue(const QString& strLabel) const
    {
        for (int r = 0; r < manager()->paramCount(); ++r) {
            if (manager()->paramAt(r).strLabel == strLabel)
                return manager()->paramAt(r).strValue;
        }
        return QStringLiteral("(no row)");
    }

    // Selects the group that holds the row, as the page shows it when the operator opens
    // the row's dialog, and gives the row's value.
    QString selectRow(const QString& strLabel)
    {
        for (int g = 0; g < manager()->groupCount(); ++g) {
            manager()->selectSubtype(g);
            if (rowValue(strLabel) != QLatin1String("(no row)"))
                return rowValue(strLabel);
        }
        return QString();
    }

    QString selectDefaultSongsRow() { return selectRow(QStringLiteral("公播歌曲:")); }
    QString defaultSongsRowValue() const { return rowValue(QStringLiteral("公播歌曲:")); }

    // Loads the row's songs as the page does and waits for the catalogue's names.
    void loadDefaultSongs(const QString& strIds, int nCount)
    {
        manager()->querySongBySongId(strIds);
        QTRY_COMPARE(manager()->songCount(), nCount);
        QTRY_VERIFY_WITH_TIMEOUT(!shownSongs().contains(strIds.section(QLatin1Char(','), 0, 0)), 10000);
    }

    // Selects a row of the dialog's list and presses its add or delete button.
    void actOnSong(int nRow)
    {
        QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/song_%1").arg(nRow)));
        settle(50);
        QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/song_%1/songAction").arg(nRow)));
    }

    void checkAccessible(const QString& strDialogName)
    {
        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
        QVERIFY2(walker.find(strDialogName, QAccessible::Dialog).isValid(), qPrintable(walker.dump()));
        // Only the shown dialog is there: the others are neither seen nor read.
        int nDialogs = 0;
        for (const AccessibleElement& element : walker.findAll(QAccessible::Dialog))
            nDialogs += element.bShown ? 1 : 0;
        QCOMPARE(nDialogs, 1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(startUp(true), qPrintable(errorString()));
        // Remembered, so that the manager takes the venue.
        QVERIFY(driver().click(QStringLiteral("inputDialog/rememberBox")));
        QVERIFY(loginAsAdmin());
        QCOMPARE(manager()->clubId(), 20871);
    }

    void init()
    {
        QVERIFY(openModule(QStringLiteral("setTopBox")));
    }

    void cleanup()
    {
        QVERIFY2(tidyUp(), qPrintable(errorString()));
    }

    void cleanupTestCase()
    {
        shutDown();
    }

    // What the dialogs ask the compiled code: a box's default of a key (never the box
    // password), and whether a text is an address or a subnet mask.
    void stbValues()
    {
        const CStbValues values;
        QCOMPARE(values.settingDefault(QStringLiteral("autoPoweroffParam")), kWorkdays);
        QCOMPARE(values.settingDefault(QStringLiteral("systemPassword")), QString());
        QCOMPARE(values.settingDefault(QStringLiteral("noSuchKey")), QString());
        QVERIFY(values.isNetmask(QStringLiteral("255.255.255.255")));
        QVERIFY(values.isNetmask(QStringLiteral("128.0.0.0")));
        QVERIFY(!values.isNetmask(QStringLiteral("255.255.255.253")));
        QVERIFY(!values.isNetmask(QStringLiteral("0.255.255.255")));
        QVERIFY(values.isAddress(QStringLiteral("0.0.0.0")));
        QVERIFY(!values.isAddress(QStringLiteral("1.2.3.4 ")));
    }

    // A hidden dialog is neither seen nor read by a screen reader.
    void hiddenDialogsAreInvisible()
    {
        for (const char* pName : {kPoweroff, kAddress, kSongs}) {
            QQuickItem* pItem = frameItem(QLatin1String(pName));
            QVERIFY(pItem);
            QVERIFY(!pItem->isVisible());
        }
        AccessibleWalker walker(window());
        for (const QString& strName : {QStringLiteral("自动关机设置"), QStringLiteral("本机IP配置"), QStringLiteral("公播歌曲")})
            QVERIFY(!walker.find(strName, QAccessible::Dialog).isValid());
    }

    // The value loads field by field; unchanged it goes back as it came.
    void poweroffLoadsAndComposes()
    {
        PoweroffHandle handle;
        openPoweroff(kWorkdays, &handle);
        QCOMPARE(dialogProperty(kPoweroff, "nOpen").toInt(), 0);
        QCOMPARE(shownTime(), QStringLiteral("02:00"));
        QVERIFY(driver().property(QStringLiteral("dlgSetAutoPoweroff/poweroffCommand"), "bChecked").toBool());
        QVERIFY(!driver().property(QStringLiteral("dlgSetAutoPoweroff/rebootCommand"), "bChecked").toBool());
        QVERIFY(driver().property(QStringLiteral("dlgSetAutoPoweroff/broadcastCommand"), "bChecked").toBool());
        QCOMPARE(tickedDays(), (QStringList{"星期一", "星期二", "星期三", "星期四", "星期五"}));
        // While off, the days take no clicks and the actions none.
        QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/day6")));
        QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/sleepCommand")));
        QCOMPARE(dialogProperty(kPoweroff, "strOffDate").toString(), QStringLiteral("星期一 星期二 星期三 星期四 星期五 "));
        QCOMPARE(dialogProperty(kPoweroff, "strCommand").toString(), QStringLiteral("poweroff"));
        QVERIFY(!driver().screenshot(QStringLiteral("power-off"), frameItem(QLatin1String(kPoweroff)), 24).isEmpty());
        checkAccessible(QStringLiteral("自动关机设置"));

        QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/poweroffOk")));
        waitHidden();
        QCOMPARE(handle.answers, QStringList{QStringLiteral("自动关机:") + kWorkdays});
    }

    // Switched on, every part is chosen by clicks and the value is composed from them.
    void poweroffEdited()
    {
        PoweroffHandle handle(manager());
        const QString strBefore = selectRow(QStringLiteral("自动关机:"));
        QCOMPARE(strBefore, QStringLiteral("1|星期一 星期二 星期三 星期四 星期五 星期六 星期日 |04:30|poweroff|1"));
        openPoweroff(strBefore, &handle);
        QCOMPARE(dialogProperty(kPoweroff, "nOpen").toInt(), 1);
        QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/day0")));
        QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/day6")));
        QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/day0")));
        QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/rebootCommand")));
        QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/broadcastCommand")));
        QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/hourUp")));
        QVERIFY(!driver().screenshot(QStringLiteral("power-off on"), frameItem(QLatin1String(kPoweroff)), 24).isEmpty());
        QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/poweroffOk")));
        waitHidden();
        // Monday, unticked and ticked again, moves behind Sunday.
        const QString strAfter = QStringLiteral("1|星期二 星期三 星期四 星期五 星期六 星期一 |05:30|reboot|0");
        QCOMPARE(handle.answers, QStringList{QStringLiteral("自动关机:") + strAfter});
        QVERIFY(manager()->isTemplateModified());
        QCOMPARE(rowValue(QStringLiteral("自动关机:")), strAfter);
        QCOMPARE(manager()->autoPoweroffStatus(strAfter), 1);
    }

    // The arrows step the shown time; on or off, they work.
    void poweroffArrows_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("arrow");
        QTest::addColumn<QString>("expected");
        QTest::newRow("minute up wraps") << "02:55" << "minuteUp" << "02:00";
        QTest::newRow("minute up") << "10:20" << "minuteUp" << "10:25";
        QTest::newRow("minute up from an odd minute") << "10:57" << "minuteUp" << "10:00";
        QTest::newRow("minute down") << "10:20" << "minuteDown" << "10:15";
        QTest::newRow("minute down stops") << "05:00" << "minuteDown" << "05:00";
        QTest::newRow("minute down stops short of zero") << "05:03" << "minuteDown" << "05:00";
        QTest::newRow("hour up wraps") << "23:10" << "hourUp" << "00:10";
        QTest::newRow("hour up keeps minutes") << "07:45" << "hourUp" << "08:45";
        QTest::newRow("hour down") << "10:05" << "hourDown" << "09:05";
        QTest::newRow("hour down stops") << "00:30" << "hourDown" << "00:30";
    }

    void poweroffArrows()
    {
        QFETCH(QString, time);
        QFETCH(QString, arrow);
        QFETCH(QString, expected);
        PoweroffHandle handle;
        openPoweroff(QStringLiteral("0|星期六 |%1|sleep|0").arg(time), &handle);
        QCOMPARE(shownTime(), time);
        QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/") + arrow));
        QCOMPARE(shownTime(), expected);
        QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/poweroffOk")));
        waitHidden();
        QCOMPARE(handle.answers, QStringList{QStringLiteral("自动关机:0|星期六 |%1|sleep|0").arg(expected)});
    }

    // Ticking Sunday after the five working days appends its token at the end.
    void poweroffSundayAppended()
    {
        PoweroffHandle handle;
        QString strValue = kWorkdays;
        strValue[0] = QLatin1Char('1');
        openPoweroff(strValue, &handle);
        QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/day6")));
        QCOMPARE(dialogProperty(kPoweroff, "strOffDate").toString(),
                 QStringLiteral("星期一 星期二 星期三 星期四 星期五 星期日 "));
        // Through accessibility the same: unticking Sunday takes it out again.
        AccessibleWalker walker(window());
        QVERIFY(AccessibleWalker::press(walker.find(QStringLiteral("星期日"), QAccessible::CheckBox)));
        QCOMPARE(dialogProperty(kPoweroff, "strOffDate").toString(), QStringLiteral("星期一 星期二 星期三 星期四 星期五 "));
        QVERIFY(AccessibleWalker::press(walker.find(QStringLiteral("星期日"), QAccessible::CheckBox)));
        // The switch and the arrows act through accessibility as a click does.
        QVERIFY(AccessibleWalker::press(walker.find(QStringLiteral("增加分钟"), QAccessible::Button)));
        QVERIFY(AccessibleWalker::press(walker.find(QStringLiteral("自动关机设置"), QAccessible::CheckBox)));
        QCOMPARE(dialogProperty(kPoweroff, "nOpen").toInt(), 0);
        QVERIFY(AccessibleWalker::press(walker.elementOf(frameItem(QStringLiteral("dlgSetAutoPoweroff/poweroffCancel")))));
        waitHidden();
        QCOMPARE(handle.answers, QStringList{QStringLiteral("closed")});
    }

    // Two boxes in a row: the second box's value, whatever its shape, never shows the first
    // box's schedule. A value of another shape shows the boxes' default.
    void poweroffNothingCarriedOver_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("shown");
        QTest::newRow("four fields") << "1|星期六 |23:35|reboot" << kWorkdays;
        QTest::newRow("empty") << "" << kWorkdays;
        QTest::newRow("five fields") << "0|星期三 |12:05|sleep|0" << "0|星期三 |12:05|sleep|0";
        QTest::newRow("six fields") << "1|星期日 |01:10|reboot|0|x" << "1|星期日 |01:10|reboot|0";
    }

    void poweroffNothingCarriedOver()
    {
        QFETCH(QString, second);
        QFETCH(QString, shown);
        PoweroffHandle handle;
        openPoweroff(QStringLiteral("1|星期六 星期日 |23:35|reboot|0"), &handle);
        QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/minuteUp")));
        QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/poweroffCancel")));
        waitHidden();

        openPoweroff(second, &handle);
        QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/poweroffOk")));
        waitHidden();
        QCOMPARE(handle.answers.last(), QStringLiteral("自动关机:") + shown);

        // Even an opener that only loads the value starts from a clean dialog.
        driver().setProperty(QLatin1String(kPoweroff), "dlgHandle", QVariant::fromValue<QObject*>(&handle));
        call(QLatin1String(kPoweroff), "setTextValue", second);
        showDialog(kPoweroff);
        QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/poweroffOk")));
        waitHidden();
        QCOMPARE(handle.answers.last(), QStringLiteral("自动关机:") + shown);
    }

    // Six fields fill the dialog; any other shape leaves it as reset (DHCP, empty), never
    // with the previous box's addresses.
    void addressSixPartRule_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("static") << kStaticAddress << kStaticAddress;
        QTest::newRow("DHCP with addresses") << "DHCP|10.0.0.5|255.0.0.0|10.0.0.1||" << "DHCP|10.0.0.5|255.0.0.0|10.0.0.1||";
        QTest::newRow("DHCP empty") << "DHCP|||||" << "DHCP|||||";
        QTest::newRow("any other mode is static") << "static|10.0.0.5|255.0.0.0|||" << "静态IP|10.0.0.5|255.0.0.0|||";
        QTest::newRow("five parts") << "静态IP|10.0.0.5|255.0.0.0|10.0.0.1|" << "DHCP|||||";
        QTest::newRow("seven parts") << "静态IP|10.0.0.5|255.0.0.0|10.0.0.1|||" << "DHCP|||||";
        QTest::newRow("empty") << "" << "DHCP|||||";
    }

    void addressSixPartRule()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QSignalSpy confirmed(dialog(kAddress), SIGNAL(setIpConfigure(QVariant)));
        openAddress(QStringLiteral("静态IP|172.16.0.9|255.255.0.0|172.16.0.1|172.16.0.2|172.16.0.3"));
        QVERIFY(driver().click(QStringLiteral("ipConfiguration/ipCancel")));
        waitHidden();

        openAddress(value);
        QCOMPARE(shownAddress(), shown);
        QVERIFY(driver().click(QStringLiteral("ipConfiguration/ipOk")));
        waitHidden();
        QCOMPARE(confirmed.count(), 1);
        QCOMPARE(confirmed.at(0).at(0).toString(), shown);

        // The same value again loads again, even after edits that were cancelled.
        openAddress(value);
        if (shown.startsWith(QStringLiteral("DHCP")))
            QVERIFY(driver().click(QStringLiteral("ipConfiguration/modeSwitch")));
        typeInto(QStringLiteral("dns2"), QStringLiteral("9.9.9.9"));
        QVERIFY(driver().click(QStringLiteral("ipConfiguration/ipCancel")));
        waitHidden();
        QVERIFY(driver().setProperty(QLatin1String(kAddress), "ipConfigure", value));
        showDialog(kAddress);
        QCOMPARE(shownAddress(), shown);
        QCOMPARE(confirmed.count(), 1);
    }

    // A fixed address needs a valid address and mask; gateway and DNS may be empty.
    void addressChecked_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("address out of range") << "ipAddress" << "192.168.1.300" << "请输入正确的静态IP";
        QTest::newRow("address of three parts") << "ipAddress" << "192.168.1" << "请输入正确的静态IP";
        QTest::newRow("address empty") << "ipAddress" << "" << "请输入正确的静态IP";
        QTest::newRow("address with a blank") << "ipAddress" << "192.168.1. 5" << "请输入正确的静态IP";
        QTest::newRow("mask with a gap") << "netmask" << "255.0.255.0" << "请输入正确的子网掩码";
        QTest::newRow("mask of zeros") << "netmask" << "0.0.0.0" << "请输入正确的子网掩码";
        QTest::newRow("mask empty") << "netmask" << "" << "请输入正确的子网掩码";
        QTest::newRow("mask /8") << "netmask" << "255.0.0.0" << "";
        QTest::newRow("mask /26") << "netmask" << "255.255.255.192" << "";
        QTest::newRow("gateway text") << "gateway" << "router" << "请输入正确的网关";
        QTest::newRow("gateway empty") << "gateway" << "" << "";
        QTest::newRow("dns out of range") << "dns" << "8.8.8.256" << "请输入正确的DNS";
        QTest::newRow("dns empty") << "dns" << "" << "";
        QTest::newRow("dns2 of five parts") << "dns2" << "1.2.3.4.5" << "请输入正确的DNS2";
        QTest::newRow("dns2 empty") << "dns2" << "" << "";
    }

    void addressChecked()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        QSignalSpy confirmed(dialog(kAddress), SIGNAL(setIpConfigure(QVariant)));
        openAddress(kStaticAddress);
        typeInto(field, text);
        QVERIFY(driver().click(QStringLiteral("ipConfiguration/ipOk")));
        settle(300);
        if (!refusal.isEmpty()) {
            QTRY_COMPARE(tooltip(), refusal);
            QCOMPARE(shownDialog(), QLatin1String(kAddress));
            QVERIFY(frameItem(QStringLiteral("ipConfiguration/%1/input").arg(field))->hasActiveFocus());
            QCOMPARE(confirmed.count(), 0);
            if (field == QLatin1String("netmask") && text.isEmpty())
                QVERIFY(!driver().screenshot(QStringLiteral("address refused"), frameItem(QLatin1String(kAddress)), 24).isEmpty());
            // In DHCP mode the fields go back as they stand.
            QVERIFY(driver().click(QStringLiteral("ipConfiguration/modeSwitch")));
            QVERIFY(driver().click(QStringLiteral("ipConfiguration/ipOk")));
            waitHidden();
            QCOMPARE(confirmed.count(), 1);
            QVERIFY(confirmed.at(0).at(0).toString().startsWith(QStringLiteral("DHCP|")));
            QVERIFY(confirmed.at(0).at(0).toString().contains(text));
        } else {
            waitHidden();
            QCOMPARE(confirmed.count(), 1);
            QStringList parts = kStaticAddress.split(QLatin1Char('|'));
            const QStringList fields{"ipAddress", "netmask", "gateway", "dns", "dns2"};
            parts[fields.indexOf(field) + 1] = text;
            QCOMPARE(confirmed.at(0).at(0).toString(), parts.join(QLatin1Char('|')));
        }
    }

    // The switch turns DHCP into a fixed address that can be typed; the dialog reads out.
    void addressTyped()
    {
        QSignalSpy confirmed(dialog(kAddress), SIGNAL(setIpConfigure(QVariant)));
        openAddress(QStringLiteral("DHCP|||||"));
        // In DHCP mode the fields take no typing.
        QVERIFY(driver().click(QStringLiteral("ipConfiguration/ipAddress/input")));
        driver().typeText(QStringLiteral("1"));
        QCOMPARE(shownAddress(), QStringLiteral("DHCP|||||"));
        QVERIFY(!driver().screenshot(QStringLiteral("address dhcp"), frameItem(QLatin1String(kAddress)), 24).isEmpty());
        AccessibleWalker walker(window());
        QVERIFY(AccessibleWalker::press(walker.find(QStringLiteral("IP分配方式"), QAccessible::CheckBox)));
        QTRY_VERIFY(frameItem(QStringLiteral("ipConfiguration/ipAddress/input"))->hasActiveFocus());
        driver().typeText(QStringLiteral("10.1.2.3"));
        typeInto(QStringLiteral("netmask"), QStringLiteral("255.255.255.0"));
        typeInto(QStringLiteral("gateway"), QStringLiteral("10.1.2.1"));
        settle(300);
        QVERIFY(!driver().screenshot(QStringLiteral("address"), frameItem(QLatin1String(kAddress)), 24).isEmpty());
        checkAccessible(QStringLiteral("本机IP配置"));
        walker.refresh();
        QVERIFY(walker.find(QStringLiteral("子网掩码"), QAccessible::EditableText).isValid());
        QVERIFY(walker.find(QStringLiteral("静态IP"), QAccessible::StaticText).isValid());
        driver().keyClick(Qt::Key_Return);
        waitHidden();
        QCOMPARE(confirmed.count(), 1);
        QCOMPARE(confirmed.at(0).at(0).toString(), QStringLiteral("静态IP|10.1.2.3|255.255.255.0|10.1.2.1||"));
    }

    // Search through the catalogue, add, remove, clear; 确定 stores the list and reports
    // its count, and becomes what later cancellations return to.
    void defaultSongs()
    {
        const QString strLoaded = selectDefaultSongsRow();
        QCOMPARE(strLoaded, QStringLiteral("1,2,5,9,4294967303"));
        loadDefaultSongs(strLoaded, 5);
        QSignalSpy counts(dialog(kSongs), SIGNAL(signalSongCountChanged(int)));
        showDialog(kSongs);
        QTRY_COMPARE(driver().property(QStringLiteral("dlgSetDefaultSongs/songList"), "count").toInt(), 5);
        QCOMPARE(shownSongs(), (QStringList{"月亮代表我的心", "甜蜜蜜", "朋友", "晴天", "海阔天空"}));
        QVERIFY(!driver().screenshot(QStringLiteral("default songs"), frameItem(QLatin1String(kSongs)), 24).isEmpty());
        checkAccessible(QStringLiteral("公播歌曲"));
        {
            AccessibleWalker walker(window());
            QVERIFY(walker.find(QStringLiteral("1.月亮代表我的心"), QAccessible::ListItem).isValid());
            QVERIFY(walker.find(QStringLiteral("清空"), QAccessible::Button).isValid());
        }

        // Search: an empty text asks for one.
        QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/addSongs")));
        settle(300);
        QVERIFY(!manager()->isDefaultSongList());
        QVERIFY(frameItem(QStringLiteral("dlgSetDefaultSongs/searchInput"))->hasActiveFocus());
        driver().keyClick(Qt::Key_Return);
        QTRY_COMPARE(tooltip(), QStringLiteral("请输入歌名或歌星名！"));
        QVERIFY(searchDefaultSongs(QStringLiteral("周杰伦")));
        QTRY_COMPARE(manager()->songCount(), 4);
        QCOMPARE(shownSongs(), (QStringList{"晴天", "稻香", "青花瓷", "告白气球"}));
        // A song already in the list is refused; new ones are added.
        actOnSong(0);
        QTRY_COMPARE(tooltip(), QStringLiteral("此默认歌曲已存在!"));
        actOnSong(1);
        QTRY_COMPARE(tooltip(), QStringLiteral("添加成功！"));
        actOnSong(2);
        actOnSong(3);
        // The results with the last one's add button, once the tooltips are gone.
        QTRY_VERIFY_WITH_TIMEOUT(tooltip().isEmpty(), 5000);
        settle(500);
        QVERIFY(!driver().screenshot(QStringLiteral("default songs search"), frameItem(QLatin1String(kSongs)), 24).isEmpty());
        checkAccessible(QStringLiteral("公播歌曲"));
        // By the spelling's initials, through accessibility.
        QVERIFY(searchDefaultSongs(QStringLiteral("hktk")));
        QTRY_COMPARE(manager()->songCount(), 2);
        {
            AccessibleWalker walker(window());
            QVERIFY(AccessibleWalker::press(walker.find(QStringLiteral("海阔天空"), QAccessible::ListItem)));
            walker.refresh();
            QVERIFY(AccessibleWalker::press(walker.find(QStringLiteral("添加"), QAccessible::Button)));
        }
        QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/backToList")));
        settle(300);
        QVERIFY(manager()->isDefaultSongList());
        QCOMPARE(shownSongs(), (QStringList{"月亮代表我的心", "甜蜜蜜", "朋友", "晴天", "海阔天空", "稻香", "青花瓷",
                                            "告白气球", "海阔天空"}));
        // Remove two: the third and the last.
        actOnSong(2);
        QTRY_COMPARE(manager()->songCount(), 8);
        actOnSong(7);
        QTRY_COMPARE(manager()->songCount(), 7);
        QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/songsOk")));
        waitHidden();
        QCOMPARE(counts.count(), 1);
        QCOMPARE(counts.at(0).at(0).toInt(), 7);
        const QString strSaved = QStringLiteral("1,2,9,4294967303,10,11,12");
        QCOMPARE(defaultSongsRowValue(), strSaved);
        QVERIFY(manager()->isTemplateModified());

        // Cleared and cancelled: the confirmed list is back.
        showDialog(kSongs);
        QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/clearSongs")));
        QTRY_COMPARE(manager()->songCount(), 0);
        QVERIFY(!isShown(QStringLiteral("dlgSetDefaultSongs/clearSongs")));
        QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/songsCancel")));
        waitHidden();
        QCOMPARE(manager()->songCount(), 7);
        QCOMPARE(defaultSongsRowValue(), strSaved);
        // Added in the search, then the mask clicked: back again.
        showDialog(kSongs);
        QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/addSongs")));
        QVERIFY(searchDefaultSongs(QStringLiteral("beyond")));
        QTRY_COMPARE(manager()->songCount(), 4);
        actOnSong(1);
        QTRY_COMPARE(tooltip(), QStringLiteral("添加成功！"));
        QVERIFY(driver().clickAt(frameItem(QStringLiteral("rectDlgMask")), 0.05, 0.05));
        waitHidden();
        QVERIFY(manager()->isDefaultSongList());
        QCOMPARE(manager()->songCount(), 7);
        // Escape leaves the search, then the dialog; nothing is kept.
        showDialog(kSongs);
        actOnSong(0);
        QTRY_COMPARE(manager()->songCount(), 6);
        QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/addSongs")));
        driver().keyClick(Qt::Key_Escape);
        settle(300);
        QCOMPARE(shownDialog(), QLatin1String(kSongs));
        QVERIFY(manager()->isDefaultSongList());
        driver().keyClick(Qt::Key_Escape);
        waitHidden();
        QCOMPARE(manager()->songCount(), 7);
        QCOMPARE(counts.count(), 1);
        QVERIFY(isShown(QStringLiteral("rectConfigureArea")));
    }

    // A song row reads as it shows: its name, then the version in its box and the singer, in
    // the list of default songs and in search results.
    void songRowsReadTheirVersions()
    {
        const QString strLoaded = selectDefaultSongsRow();
        loadDefaultSongs(strLoaded, 5);
        showDialog(kSongs);
        QTRY_COMPARE(driver().property(QStringLiteral("dlgSetDefaultSongs/songList"), "count").toInt(), 5);
        for (bool bSearch : {false, true}) {
            if (bSearch) {
                QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/addSongs")));
                settle(300);
                QVERIFY(searchDefaultSongs(QStringLiteral("周杰伦")));
                QTRY_COMPARE(manager()->songCount(), 4);
                settle(100);
            }
            AccessibleWalker walker(window());
            int nVersions = 0;
            for (int i = 0; i < manager()->songCount(); ++i) {
                const SongInfo& song = manager()->songAt(unsigned(i));
                const QString strName = (bSearch ? QString() : QStringLiteral("%1.").arg(i + 1)) + song.songName;
                const AccessibleElement element = walker.find(strName, QAccessible::ListItem);
                QVERIFY2(element.isValid(), qPrintable(strName));
                QVERIFY2(element.strDescription.contains(song.singerName), qPrintable(element.strDescription));
                // The version as the row's box shows it ("MTV" shows as "MV").
                const QString strVersion =
                    driver().property(QStringLiteral("dlgSetDefaultSongs/song_%1/versionText").arg(i), "text").toString();
                if (!strVersion.isEmpty()) {
                    QCOMPARE(element.strDescription, strVersion + QLatin1Char(' ') + song.singerName);
                    ++nVersions;
                }
            }
            QVERIFY(nVersions > 0);
        }
        driver().keyClick(Qt::Key_Escape);
        settle(300);
        driver().keyClick(Qt::Key_Escape);
        waitHidden();
    }

    // Without any confirm the loaded list is what a cancellation returns to.
    void defaultSongsCancelRestoresLoaded()
    {
        const QString strLoaded = selectDefaultSongsRow();
        loadDefaultSongs(strLoaded, 5);
        showDialog(kSongs);
        AccessibleWalker walker(window());
        QVERIFY(AccessibleWalker::press(walker.find(QStringLiteral("清空"), QAccessible::Button)));
        QTRY_COMPARE(manager()->songCount(), 0);
        walker.refresh();
        QVERIFY(AccessibleWalker::press(walker.elementOf(frameItem(QStringLiteral("dlgSetDefaultSongs/songsCancel")))));
        waitHidden();
        QCOMPARE(manager()->songCount(), 5);
        QCOMPARE(defaultSongsRowValue(), strLoaded);
        QVERIFY(!manager()->isTemplateModified());
    }

    // A list of 100 songs takes no more; a song already in it is named as such first.
    void defaultSongsLimit()
    {
        selectDefaultSongsRow();
        QStringList ids;
        for (int n = 1; n <= 100; ++n)
            ids << QString::number(n);
        manager()->querySongBySongId(ids.join(QLatin1Char(',')));
        QTRY_COMPARE(manager()->songCount(), 100);
        showDialog(kSongs);
        QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/addSongs")));
        QVERIFY(searchDefaultSongs(QStringLiteral("beyond")));
        QTRY_COMPARE(manager()->songCount(), 4);
        actOnSong(0);
        QTRY_COMPARE(tooltip(), QStringLiteral("此默认歌曲已存在!"));
        // "海阔天空" of codeEx 1 would be the 101st.
        actOnSong(3);
        QTRY_COMPARE(tooltip(), QStringLiteral("默认歌曲数量已达上限!"));
        QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/backToList")));
        settle(300);
        QCOMPARE(manager()->songCount(), 100);
        // The long list scrolls.
        QVERIFY(driver().property(QStringLiteral("dlgSetDefaultSongs/songList"), "interactive").toBool());
    }

    // Escape in each dialog closes that dialog and nothing else.
    void escapeClosesTheDialogOnly_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("power-off") << kPoweroff;
        QTest::newRow("address") << kAddress;
        QTest::newRow("default songs") << kSongs;
    }

    void escapeClosesTheDialogOnly()
    {
        QFETCH(QString, dialog);
        showDialog(dialog.toLatin1().constData());
        driver().keyClick(Qt::Key_Escape);
        waitHidden();
        QVERIFY(window()->isVisible());
        QVERIFY(isShown(QStringLiteral("rectConfigureArea")));
        driver().keyClick(Qt::Key_Escape);
        QVERIFY(waitForHomePage());
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestValueDialogs)

#include "tst_valuedialogs.moc"
