#include "accessiblewalker.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "mainwindowtest.h"
#include "testenvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QtTest>

// The parameter page of the real window against the cloud stand-in: text rows stored at every
// keystroke, name rows checked, the drop-down list, the special rows and their dialogs, the
// masked system password, the copy icon of the set-top box page, and what a screen reader
// finds on every row of every module's page.
namespace {

const QString kStb = QStringLiteral("setTopBox");
const QString kSerial = QStringLiteral("serialPort");
const QString kMask = QStringLiteral("\u2022");

// The groups of a set-top box page.
enum StbGroup { StbCommon = 0, StbCashier = 1, StbAdvanced = 2 };

} // namespace

class TestPropertyPage : public MainWindowTest
{
    Q_OBJECT

    QString stored(const QString& strLabel) const
    {
        const int nRow = paramRow(strLabel);
        return nRow < 0 ? QStringLiteral("<no row>") : manager()->paramAt(nRow).strValue;
    }

    QString shownText(int nRow) { return paramPart(nRow, QStringLiteral("valueText"))->property("text").toString(); }
    QString editorText(int nRow) { return paramPart(nRow, QStringLiteral("editor"))->property("text").toString(); }

    // Puts the caret into a text row's editor, its text selected.
    bool focusEditor(int nRow)
    {
        QQuickItem* pEditor = paramPart(nRow, QStringLiteral("editor"));
        if (!pEditor || !driver().click(pEditor))
            return false;
        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        return pEditor->hasActiveFocus();
    }

    bool clickValueStart(int nRow)
    {
        QQuickItem* pValue = paramPart(nRow, QStringLiteral("valueText"));
        return pValue && driver().clickAt(pValue, 0.2, 0.5);
    }

    void dismissTooltip() { QMetaObject::invokeMethod(driver().object(QStringLiteral("tipMain")), "hide"); }

    bool openStbGroup(int nGroup)
    {
        return openModule(kStb) && (nGroup == 0 || chooseGroup(nGroup));
    }

    // Calls a function of a row's field or of one of its parts.
    QVariant callOnRow(int nRow, const QString& strPart, const char* pFunction, const QVariant& arg = QVariant())
    {
        const QString strPath = strPart.isEmpty() ? QStringLiteral("propertyPage/field_%1").arg(nRow)
                                                  : QStringLiteral("propertyPage/field_%1/%2").arg(nRow).arg(strPart);
        return paramField(nRow) ? call(strPath, pFunction, arg) : QVariant();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(startUp(), qPrintable(errorString()));
        // Remembered, so that the manager takes the venue.
        QVERIFY(driver().click(QStringLiteral("inputDialog/rememberBox")));
        QVERIFY(loginAsAdmin());
        QCOMPARE(manager()->clubId(), 20871);
    }

    void cleanup()
    {
        QVERIFY2(tidyUp(), qPrintable(errorString()));
    }

    void cleanupTestCase()
    {
        shutDown();
    }

    // The name row: every keystroke is stored; an empty name or another template's name is
    // refused with a tooltip and stores nothing; a pasted line break is dropped; at most 19
    // characters.
    void nameRow()
    {
        QVERIFY(openModule(kSerial));
        const QString strLabel = QStringLiteral("模板名称:");
        const int nRow = paramRow(strLabel);
        QCOMPARE(nRow, 0);
        const QString strOther = manager()->templateAt(1).strName;
        QVERIFY(focusEditor(nRow));

        driver().typeText(QStringLiteral("串"));
        QCOMPARE(stored(strLabel), QStringLiteral("串"));
        driver().typeText(QStringLiteral("口A"));
        QCOMPARE(stored(strLabel), QStringLiteral("串口A"));
        QCOMPARE(manager()->templateAt(0).strName, QStringLiteral("串口A"));
        QVERIFY(manager()->isTemplateModified());

        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        driver().typeText(strOther);
        QCOMPARE(tooltip(), QStringLiteral("此名称已经存在!"));
        QCOMPARE(stored(strLabel), strOther.left(strOther.size() - 1));
        dismissTooltip();

        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        driver().keyClick(Qt::Key_Delete);
        QCOMPARE(tooltip(), QStringLiteral("名称不能为空!"));
        QVERIFY(!stored(strLabel).isEmpty());
        dismissTooltip();

        QGuiApplication::clipboard()->setText(QStringLiteral("新\r\n串口\n名"));
        driver().keyClick(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(stored(strLabel), QStringLiteral("新串口名"));

        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        driver().typeText(QString(25, QLatin1Char('x')));
        QCOMPARE(stored(strLabel), QString(19, QLatin1Char('x')));
        QVERIFY(!driver().screenshot(QStringLiteral("name row")).isEmpty());
    }

    // A text row stores at every keystroke; a value the manager refuses stays in the editor
    // with the manager's tooltip while the stored value stays the last accepted one.
    void rangeCheckedRow()
    {
        QVERIFY(openStbGroup(StbAdvanced));
        const QString strLabel = QStringLiteral("最大音量:");
        const int nRow = paramRow(strLabel);
        QVERIFY(nRow > 0);
        QVERIFY(focusEditor(nRow));
        driver().typeText(QStringLiteral("1"));
        QCOMPARE(stored(strLabel), QStringLiteral("1"));
        driver().typeText(QStringLiteral("0"));
        QCOMPARE(stored(strLabel), QStringLiteral("10"));
        driver().typeText(QStringLiteral("1"));
        QCOMPARE(stored(strLabel), QStringLiteral("10"));
        QCOMPARE(tooltip(), QStringLiteral("请输入0 ~ 100之间的数字"));
        QCOMPARE(editorText(nRow), QStringLiteral("101"));
        QCOMPARE(paramPart(nRow, QStringLiteral("editor"))->property("inputMethodHints").toInt(), int(Qt::ImhPreferNumbers));
    }

    // A choice row: a first click away from its right end only focuses it, the next click
    // opens the drop-down list on the current choice; a pick goes into the row and is
    // stored, and the list opens on it the next time.
    void choiceRow()
    {
        QVERIFY(openStbGroup(StbCommon));
        const QString strLabel = QStringLiteral("屏幕方向:");
        const int nRow = paramRow(strLabel);
        QVERIFY(nRow > 0);
        QVERIFY(paramPart(nRow, QStringLiteral("dropArrow"))->isVisible());
        QVERIFY(!paramPart(nRow, QStringLiteral("editor"))->isVisible());
        QVERIFY(paramPart(nRow, QStringLiteral("mask"))->isVisible());
        const QString strBefore = stored(strLabel);
        QCOMPARE(shownText(nRow), strBefore);

        QVERIFY(clickValueStart(nRow));
        settle(300);
        QVERIFY(shownDialog().isEmpty());
        QVERIFY(paramPart(nRow, QStringLiteral("valueText"))->hasActiveFocus());
        // The active row shows its whole frame.
        QVERIFY(!paramPart(nRow, QStringLiteral("mask"))->isVisible());

        QVERIFY(clickValueStart(nRow));
        QTRY_COMPARE(shownDialog(), QStringLiteral("rectDropdown"));
        settle(300);
        QCOMPARE(paramPart(nRow, QStringLiteral("dropArrow"))->rotation(), -90.0);
        const QStringList choices = [this] {
            QStringList names;
            for (int i = 0; i < manager()->comboListCount(QStringLiteral("orientation")); ++i)
                names << manager()->comboListItem(QStringLiteral("orientation"), i).strName;
            return names;
        }();
        QVERIFY(choices.size() > 1);
        QCOMPARE(driver().property(QStringLiteral("rectDropdown"), "currentIndex").toInt(), choices.indexOf(strBefore));
        QVERIFY(!driver().screenshot(QStringLiteral("drop-down")).isEmpty());
        const QString strChoice = choices.last() == strBefore ? choices.first() : choices.last();
        QVERIFY(pickChoice(strChoice));
        QCOMPARE(shownText(nRow), strChoice);
        QCOMPARE(stored(strLabel), strChoice);
        QCOMPARE(paramPart(nRow, QStringLiteral("dropArrow"))->rotation(), 0.0);

        // The row was built with the old choice; the list opens on the one stored now.
        QVERIFY(clickValueEnd(nRow));
        QTRY_COMPARE(shownDialog(), QStringLiteral("rectDropdown"));
        QCOMPARE(driver().property(QStringLiteral("rectDropdown"), "currentIndex").toInt(), choices.indexOf(strChoice));
        driver().keyClick(Qt::Key_Escape);
        QTRY_VERIFY(shownDialog().isEmpty());
        QCOMPARE(stored(strLabel), strChoice);
    }

    // A switch row is a choice of "ON" and "OFF".
    void switchRow()
    {
        QVERIFY(openStbGroup(StbCashier));
        const QString strLabel = QStringLiteral("开机锁房:");
        const int nRow = paramRow(strLabel);
        QVERIFY(nRow > 0);
        const QString strBefore = stored(strLabel);
        const QString strAfter = strBefore == QLatin1String("ON") ? QStringLiteral("OFF") : QStringLiteral("ON");
        QVERIFY(clickValueEnd(nRow));
        QTRY_COMPARE(shownDialog(), QStringLiteral("rectDropdown"));
        QVERIFY(pickChoice(strAfter));
        QCOMPARE(stored(strLabel), strAfter);
        QCOMPARE(shownText(nRow), strAfter);
    }

    // The scroll text opens the text input dialog on the value stored now: reopened, it
    // shows the last edit; "取消" changes nothing.
    void scrollTextDialog()
    {
        QVERIFY(openStbGroup(StbAdvanced));
        const QString strLabel = QStringLiteral("滚动字幕:");
        const int nRow = paramRow(strLabel);
        QVERIFY(nRow > 0);
        QCOMPARE(manager()->paramAt(nRow).nType, 0);
        QVERIFY(paramPart(nRow, QStringLiteral("ellipsis"))->isVisible());
        QVERIFY(!paramPart(nRow, QStringLiteral("editor"))->isVisible());
        const QString strBefore = stored(strLabel);
        QCOMPARE(shownText(nRow), strBefore);

        QVERIFY(clickValueEnd(nRow));
        QTRY_COMPARE(shownDialog(), QStringLiteral("dlgTextInput"));
        QCOMPARE(driver().property(QStringLiteral("dlgTextInput/textEditor"), "text").toString(), strBefore);
        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        driver().typeText(QStringLiteral("今晚八折"));
        QVERIFY(driver().click(QStringLiteral("dlgTextInput/textOk")));
        QTRY_VERIFY(shownDialog().isEmpty());
        QCOMPARE(stored(strLabel), QStringLiteral("今晚八折"));
        QCOMPARE(shownText(nRow), QStringLiteral("今晚八折"));

        // The row still holds the value it was built with; the dialog shows the last edit.
        QVERIFY(clickValueEnd(nRow));
        QTRY_COMPARE(shownDialog(), QStringLiteral("dlgTextInput"));
        QCOMPARE(driver().property(QStringLiteral("dlgTextInput/textEditor"), "text").toString(), QStringLiteral("今晚八折"));
        driver().typeText(QStringLiteral("不要"));
        QVERIFY(driver().click(QStringLiteral("dlgTextInput/textCancel")));
        QTRY_VERIFY(shownDialog().isEmpty());
        QCOMPARE(stored(strLabel), QStringLiteral("今晚八折"));
        QCOMPARE(shownText(nRow), QStringLiteral("今晚八折"));
    }

    // The address row shows "DHCP" or the fixed address; a confirmed value is stored when
    // it differs from the value stored now, so going from A to B and back to A stores A.
    void addressRow_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        const QString strA = QStringLiteral("静态IP|192.168.10.51|255.255.255.0|192.168.10.1|223.5.5.5|");
        const QString strB = QStringLiteral("静态IP|192.168.10.52|255.255.255.0|192.168.10.1|223.5.5.5|");
        // The row is built anew with A (another group and back), then goes to B and back.
        QTest::newRow("A, B, A") << (QStringList{strA, QStringLiteral("<rebuild>"), strB, strA}).join('\n')
                                 << "192.168.10.51 (静态IP)";
        QTest::newRow("DHCP with fields") << "DHCP|192.168.10.51|255.255.255.0|||" << "DHCP";
        QTest::newRow("DHCP alone") << "DHCP" << "DHCP";
        QTest::newRow("empty") << "" << "DHCP";
        QTest::newRow("five parts keep the text") << (QStringList{strB, QStringLiteral("静态IP|10.0.0.9|255.0.0.0||")}).join('\n')
                                                  << "192.168.10.52 (静态IP)";
    }

    void addressRow()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QVERIFY(openStbGroup(StbAdvanced));
        const QString strLabel = QStringLiteral("本地IP配置:");
        const int nRow = paramRow(strLabel);
        QVERIFY(nRow > 0);
        QVERIFY(paramPart(nRow, QStringLiteral("ellipsis"))->isVisible());
        const QStringList steps = value.split('\n');
        for (const QString& strStep : steps) {
            if (strStep == QLatin1String("<rebuild>")) {
                QVERIFY(chooseGroup(StbCommon));
                QVERIFY(chooseGroup(StbAdvanced));
                QCOMPARE(shownText(nRow), QStringLiteral("192.168.10.51 (静态IP)"));
                continue;
            }
            callOnRow(nRow, QString(), "applyAddress", strStep);
        }
        QCOMPARE(stored(strLabel), steps.last());
        QCOMPARE(shownText(nRow), shown);
    }

    // The default songs and the power-off schedule show what their value means; the power-off
    // dialog's answer is stored under the row's own label and the row follows it.
    void specialRowTexts()
    {
        QVERIFY(openStbGroup(StbAdvanced));
        const int nSongs = paramRow(QStringLiteral("公播歌曲:"));
        QVERIFY(nSongs > 0);
        QCOMPARE(stored(QStringLiteral("公播歌曲:")), QStringLiteral("1,2,5,9,4294967303"));
        QCOMPARE(shownText(nSongs), QStringLiteral("已设置5首"));
        QCOMPARE(manager()->paramAt(nSongs).nType, 0);
        QVERIFY(paramPart(nSongs, QStringLiteral("ellipsis"))->isVisible());

        const QString strPoweroff = QStringLiteral("自动关机:");
        const int nPoweroff = paramRow(strPoweroff);
        QVERIFY(nPoweroff > 0);
        QCOMPARE(shownText(nPoweroff), QStringLiteral("已开启"));
        const QString strOff = QStringLiteral("0|星期一 星期二 |02:00|reboot|0");
        QVariant result;
        QMetaObject::invokeMethod(driver().object(QStringLiteral("propertyPage/field_%1/ellipsis").arg(nPoweroff)),
                                  "onSaveSettings", Q_RETURN_ARG(QVariant, result),
                                  Q_ARG(QVariant, QStringLiteral("自动关机:")), Q_ARG(QVariant, strOff));
        QCOMPARE(stored(strPoweroff), strOff);
        QCOMPARE(shownText(nPoweroff), QStringLiteral("未开启"));
        QVERIFY(manager()->isTemplateModified());
    }

    // The set-top box rows open their dialogs on the value stored now, each dialog started
    // afresh: a value of another shape shows the dialog's defaults, never the last box's.
    void valueDialogsFromTheirRows()
    {
        QVERIFY(openStbGroup(StbAdvanced));
        const int nAddress = paramRow(QStringLiteral("本地IP配置:"));
        QVERIFY(nAddress > 0);
        callOnRow(nAddress, QString(), "applyAddress", QStringLiteral("静态IP|192.168.10.51|255.255.255.0|192.168.10.1|223.5.5.5|"));
        QVERIFY(clickValueEnd(nAddress));
        QTRY_COMPARE(shownDialog(), QStringLiteral("ipConfiguration"));
        QCOMPARE(driver().property(QStringLiteral("ipConfiguration"), "bStatic").toBool(), true);
        QCOMPARE(driver().property(QStringLiteral("ipConfiguration/ipAddress/input"), "text").toString(),
                 QStringLiteral("192.168.10.51"));
        QVERIFY(driver().click(QStringLiteral("ipConfiguration/ipCancel")));
        QTRY_VERIFY(shownDialog().isEmpty());
        callOnRow(nAddress, QString(), "applyAddress", QStringLiteral("静态IP|10.0.0.9|255.0.0.0||"));
        QVERIFY(clickValueEnd(nAddress));
        QTRY_COMPARE(shownDialog(), QStringLiteral("ipConfiguration"));
        QCOMPARE(driver().property(QStringLiteral("ipConfiguration"), "bStatic").toBool(), false);
        QCOMPARE(driver().property(QStringLiteral("ipConfiguration/ipAddress/input"), "text").toString(), QString());
        QVERIFY(driver().click(QStringLiteral("ipConfiguration/ipCancel")));
        QTRY_VERIFY(shownDialog().isEmpty());

        const QString strPoweroff = QStringLiteral("自动关机:");
        const int nPoweroff = paramRow(strPoweroff);
        QVERIFY(nPoweroff > 0);
        const QString strStored = stored(strPoweroff);
        QVERIFY(clickValueEnd(nPoweroff));
        QTRY_COMPARE(shownDialog(), QStringLiteral("dlgSetAutoPoweroff"));
        QCOMPARE(driver().property(QStringLiteral("dlgSetAutoPoweroff"), "strDate").toString(), strStored);
        QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/poweroffOk")));
        QTRY_VERIFY(shownDialog().isEmpty());
        QCOMPARE(stored(strPoweroff), strStored);
        QVariant result;
        QMetaObject::invokeMethod(driver().object(QStringLiteral("propertyPage/field_%1/ellipsis").arg(nPoweroff)),
                                  "onSaveSettings", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, strPoweroff),
                                  Q_ARG(QVariant, QStringLiteral("1|星期六 |23:55|sleep")));
        QVERIFY(clickValueEnd(nPoweroff));
        QTRY_COMPARE(shownDialog(), QStringLiteral("dlgSetAutoPoweroff"));
        QCOMPARE(driver().property(QStringLiteral("dlgSetAutoPoweroff"), "strOffTime").toString(), QStringLiteral("02:00"));
        QCOMPARE(driver().property(QStringLiteral("dlgSetAutoPoweroff"), "strCommand").toString(), QStringLiteral("poweroff"));
        QVERIFY(driver().click(QStringLiteral("dlgSetAutoPoweroff/poweroffCancel")));
        QTRY_VERIFY(shownDialog().isEmpty());

        const int nSongs = paramRow(QStringLiteral("公播歌曲:"));
        QVERIFY(nSongs > 0);
        QVERIFY(clickValueEnd(nSongs));
        QTRY_COMPARE(shownDialog(), QStringLiteral("dlgSetDefaultSongs"));
        QVERIFY(driver().click(QStringLiteral("dlgSetDefaultSongs/songsOk")));
        QTRY_VERIFY(shownDialog().isEmpty());
        QCOMPARE(shownText(nSongs), QStringLiteral("已设置5首"));
        QCOMPARE(stored(QStringLiteral("公播歌曲:")), QStringLiteral("1,2,5,9,4294967303"));
    }

    // The system password is never shown: its editor echoes mask characters, a screen
    // reader hears none of it, and shown read-only it is a row of mask characters.
    void systemPassword()
    {
        QVERIFY(openStbGroup(StbAdvanced));
        const QString strLabel = QStringLiteral("系统密码:");
        const int nRow = paramRow(strLabel);
        QVERIFY(nRow > 0);
        QQuickItem* pEditor = paramPart(nRow, QStringLiteral("editor"));
        QVERIFY(pEditor->isVisible());
        QCOMPARE(pEditor->property("echoMode").toInt(), 2); // TextInput.Password
        QVERIFY(focusEditor(nRow));
        driver().typeText(QStringLiteral("730415"));
        QCOMPARE(stored(strLabel), QStringLiteral("730415"));
        QCOMPARE(pEditor->property("displayText").toString(), kMask.repeated(6));

        AccessibleWalker walker(window());
        const AccessibleElement element = walker.elementOf(pEditor);
        QCOMPARE(element.role, QAccessible::EditableText);
        QVERIFY(element.state.passwordEdit);
        QCOMPARE(element.spokenName(), strLabel);
        for (const AccessibleElement& any : walker.elements()) {
            QVERIFY2(!any.strName.contains(QStringLiteral("730415")) && !any.strValue.contains(QStringLiteral("730415"))
                         && !any.strDescription.contains(QStringLiteral("730415")),
                     qPrintable(any.strPath));
        }

        // The same template shown read-only.
        ModuleData data = manager()->cache();
        data.templates[size_t(data.curTemplate)].bReadOnly = true;
        manager()->setCache(data);
        emit manager()->cacheParameterUpdate();
        settle(100);
        QQuickItem* pValue = paramPart(nRow, QStringLiteral("valueText"));
        QVERIFY(pValue->isVisible());
        QVERIFY(!paramPart(nRow, QStringLiteral("editor"))->isVisible());
        QCOMPARE(pValue->property("text").toString(), kMask.repeated(6));
        walker.refresh();
        const AccessibleElement shown = walker.elementOf(pValue);
        QCOMPARE(shown.role, QAccessible::StaticText);
        QCOMPARE(shown.strName, strLabel + QLatin1Char(' ') + kMask.repeated(6));
        // The address and power-off values hold "|" too, but are no model pair.
        for (const char* pszLabel : {"本地IP配置:", "自动关机:"}) {
            const int nSpecial = paramRow(QString::fromUtf8(pszLabel));
            QVERIFY(!paramPart(nSpecial, QStringLiteral("valueTail"))->isVisible());
        }
        QCOMPARE(shownText(paramRow(QStringLiteral("自动关机:"))), QStringLiteral("已开启"));
        QVERIFY(!driver().screenshot(QStringLiteral("read-only set-top box")).isEmpty());
    }

    // The copy icon shows only beside the active, writable row of the set-top box page that
    // may be applied to all boxes; its question offers "仅在线", "全部" and "取消".
    void copyIcon()
    {
        QVERIFY(openStbGroup(StbAdvanced));
        QQuickItem* pIcon = frameItem(QStringLiteral("propertyPage/copyIcon"));
        QVERIFY(!pIcon->isVisible());
        const QString strLabel = QStringLiteral("最大音量:");
        const int nRow = paramRow(strLabel);
        QVERIFY(manager()->paramAt(nRow).bCanApply);
        QVERIFY(focusEditor(nRow));
        driver().typeText(QStringLiteral("77"));
        QTRY_VERIFY(pIcon->isVisible());
        QQuickItem* pField = paramField(nRow);
        const QPointF fieldRight = pField->mapToScene(QPointF(pField->width(), 0));
        const QPointF iconLeft = pIcon->mapToScene(QPointF(0, 0));
        QCOMPARE(qRound(iconLeft.x() - fieldRight.x()), D(8));
        QVERIFY(qAbs(iconLeft.y() - paramPart(nRow, QStringLiteral("frame"))->mapToScene(QPointF(0, 0)).y()) < 1);
        // Inside the window, beside the grid.
        QVERIFY(iconLeft.x() + pIcon->width() <= window()->width());
        QVERIFY(!driver().screenshot(QStringLiteral("copy icon")).isEmpty());

        QVERIFY(driver().click(pIcon));
        QTRY_COMPARE(question(), QStringLiteral("是否应用此项设置到所有机顶盒?"));
        QCOMPARE(driver().property(QStringLiteral("questionBox/questionButtons"), "btnClose").toString(), QStringLiteral("仅在线"));
        QCOMPARE(driver().property(QStringLiteral("questionBox/questionButtons"), "btnSure").toString(), QStringLiteral("全部"));
        QCOMPARE(driver().property(QStringLiteral("questionBox/questionButtons"), "btnCancel").toString(), QStringLiteral("取消"));
        QVERIFY(answer(QStringLiteral("sureButton")));
        QTRY_VERIFY(shownDialog().isEmpty());
        // Every other box of the venue takes the value.
        int nApplied = 0;
        for (int i = 1; i < manager()->templateCount(); ++i) {
            for (const ParamGroup& group : manager()->templateAt(i).groups) {
                for (const Param& param : group.params)
                    nApplied += param.strTag == QLatin1String("volumeMax") && param.strValue == QLatin1String("77");
            }
        }
        QVERIFY(nApplied > 0);

        // The room name may not be applied to all: no icon beside it.
        QVERIFY(chooseGroup(StbCommon));
        const int nName = paramRow(QStringLiteral("包房名称:"));
        QVERIFY(!manager()->paramAt(nName).bCanApply);
        QVERIFY(focusEditor(nName));
        settle(100);
        QVERIFY(!frameItem(QStringLiteral("propertyPage/copyIcon"))->isVisible());
    }

    void noCopyIconOutsideSetTopBoxes()
    {
        QVERIFY(openModule(kSerial));
        QVERIFY(focusEditor(0));
        settle(100);
        QVERIFY(!frameItem(QStringLiteral("propertyPage/copyIcon"))->isVisible());
    }

    // A read-only template shows its values without frames, editors or lists.
    void readOnlyTemplate()
    {
        QVERIFY(openModule(kSerial));
        int nReadOnly = -1;
        for (int i = 0; i < manager()->templateCount(); ++i) {
            if (manager()->templateAt(i).bReadOnly)
                nReadOnly = i;
        }
        QVERIFY(nReadOnly > 0);
        QVERIFY(chooseTemplate(nReadOnly));
        for (int nRow = 0; nRow < manager()->paramCount(); ++nRow) {
            QVERIFY(!paramPart(nRow, QStringLiteral("frame"))->isVisible());
            QVERIFY(!paramPart(nRow, QStringLiteral("editor"))->isVisible());
            QVERIFY(!paramPart(nRow, QStringLiteral("dropArrow"))->isVisible());
            QCOMPARE(shownText(nRow), manager()->paramAt(nRow).strValue);
        }
        // A click opens nothing.
        QVERIFY(clickValueEnd(0));
        settle(300);
        QVERIFY(shownDialog().isEmpty());
        QVERIFY(!manager()->isTemplateModified());
    }

    // What a screen reader finds on every row of every group of every module's page: a
    // text row is an input named by its label, a choice a drop-down named by its label, a
    // special row a button named by its label, a read-only value its label and value; the
    // drop-down's entries are list items. The set-top box rows differ between the user
    // grades, so its page is walked for both.
    void accessibleRows_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<bool>("basicUser");
        const char* const kModules[] = {"setTopBox", "controller", "spotlight", "touchScreen", "effector", "serialPort"};
        for (const char* pszModule : kModules)
            QTest::newRow(pszModule) << QString::fromLatin1(pszModule) << false;
        QTest::newRow("setTopBox, basic user") << kStb << true;
    }

    void accessibleRows()
    {
        QFETCH(QString, module);
        QFETCH(bool, basicUser);
        // The login page itself is tested with the login; here the grade is what matters.
        if (basicUser)
            QVERIFY(logInThroughManager(QStringLiteral("installer"), QStringLiteral("ktv-2024"), false));
        QVERIFY(openModule(module));
        QSet<QString> kinds;
        for (int nTemplate = 0; nTemplate < manager()->templateCount() && nTemplate < 3; ++nTemplate) {
            if (nTemplate > 0)
                QVERIFY(chooseTemplate(nTemplate));
            for (int nGroup = 0; nGroup < manager()->groupCount(); ++nGroup) {
                if (nGroup > 0 || nTemplate > 0)
                    QVERIFY(chooseGroup(nGroup));
                checkGroupAccessible(&kinds);
                bool bListOpened = kinds.contains(QStringLiteral("list entries"));
                if (!bListOpened)
                    checkDropDownAccessible(&kinds);
            }
        }
        if (module == kStb) {
            const QSet<QString> all = {QStringLiteral("text"), QStringLiteral("choice"), QStringLiteral("dialog"),
                                       QStringLiteral("read-only"), QStringLiteral("list entries")};
            QCOMPARE(kinds, all);
        }
        if (basicUser) {
            // A row that a basic user may only read.
            QVERIFY(chooseTemplate(0));
            QVERIFY(chooseGroup(StbAdvanced));
            const int nRow = paramRow(QStringLiteral("升级等级:"));
            QVERIFY(nRow >= 0);
            QVERIFY(manager()->paramAt(nRow).bReadOnly);
            QVERIFY(!paramPart(nRow, QStringLiteral("editor"))->isVisible());
            AccessibleWalker walker(window());
            QCOMPARE(walker.elementOf(paramPart(nRow, QStringLiteral("valueText"))).role, QAccessible::StaticText);
            QVERIFY(logInThroughManager(QStringLiteral("admin"), QStringLiteral("zentro-demo"), true));
        }
    }

private:
    void checkGroupAccessible(QSet<QString>* pKinds)
    {
        const int nCount = manager()->paramCount();
        QVector<bool> checked(nCount, false);
        for (int nStart = 0; nStart < nCount;) {
            QVERIFY(paramField(nStart));
            settle(50);
            AccessibleWalker walker(window());
            allowFrameAreas(walker);
            QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
            for (int nRow = 0; nRow < nCount; ++nRow) {
                if (checked[nRow])
                    continue;
                QQuickItem* pField = frameItem(QStringLiteral("propertyPage/field_%1").arg(nRow));
                if (!pField || !driver().isShown(pField))
                    continue;
                checkRowAccessible(walker, nRow, pKinds);
                checked[nRow] = true;
            }
            while (nStart < nCount && checked[nStart])
                ++nStart;
        }
    }

    void checkRowAccessible(const AccessibleWalker& walker, int nRow, QSet<QString>* pKinds)
    {
        const Param& param = manager()->paramAt(nRow);
        const QString strPath = QStringLiteral("propertyPage/field_%1/").arg(nRow);
        const bool bReadOnly = param.bReadOnly || manager()->isCurrentTemplateReadOnly();
        const bool bDialog = frameItem(strPath + QStringLiteral("ellipsis"))->isVisible();
        QVERIFY2(walker.elementOf(frameItem(strPath + QStringLiteral("label"))).strName == param.strLabel,
                 qPrintable(param.strLabel));
        QString strKind;
        AccessibleElement element;
        if (bReadOnly) {
            element = walker.elementOf(frameItem(strPath + QStringLiteral("valueText")));
            QCOMPARE(element.role, QAccessible::StaticText);
            QVERIFY2(element.strName.startsWith(param.strLabel + QLatin1Char(' ')), qPrintable(element.strName));
            strKind = QStringLiteral("read-only");
        } else if (bDialog) {
            element = walker.elementOf(frameItem(strPath + QStringLiteral("valueText")));
            QCOMPARE(element.role, QAccessible::Button);
            QCOMPARE(element.strName, param.strLabel);
            strKind = QStringLiteral("dialog");
        } else if (!param.strComboData.isEmpty()) {
            element = walker.elementOf(frameItem(strPath + QStringLiteral("valueText")));
            QCOMPARE(element.role, QAccessible::ComboBox);
            QCOMPARE(element.strName, param.strLabel);
            QCOMPARE(element.strDescription, param.strValue);
            strKind = QStringLiteral("choice");
        } else {
            element = walker.elementOf(frameItem(strPath + QStringLiteral("editor")));
            QCOMPARE(element.role, QAccessible::EditableText);
            QCOMPARE(element.spokenName(), param.strLabel);
            strKind = QStringLiteral("text");
        }
        QVERIFY2(element.bShown, qPrintable(param.strLabel));
        pKinds->insert(strKind);
    }

    // The first choice row of the group: its accessible press opens the drop-down list as a
    // click on its arrow does, and every choice is a list item named by its text.
    void checkDropDownAccessible(QSet<QString>* pKinds)
    {
        for (int nRow = 0; nRow < manager()->paramCount(); ++nRow) {
            const Param& param = manager()->paramAt(nRow);
            if (param.strComboData.isEmpty() || param.bReadOnly || manager()->isCurrentTemplateReadOnly()
                || manager()->comboListCount(param.strComboData) == 0)
                continue;
            QQuickItem* pValue = paramPart(nRow, QStringLiteral("valueText"));
            QVERIFY(pValue);
            AccessibleWalker walker(window());
            QVERIFY(AccessibleWalker::press(walker.elementOf(pValue)));
            QTRY_COMPARE(shownDialog(), QStringLiteral("rectDropdown"));
            settle(300);
            walker.refresh();
            allowFrameAreas(walker);
            QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
            const int nChoices = manager()->comboListCount(param.strComboData);
            for (int i = 0; i < nChoices && i < 5; ++i) {
                const QString strChoice = manager()->comboListItem(param.strComboData, i).strName;
                if (strChoice.isEmpty())
                    continue;
                const AccessibleElement entry = walker.find(strChoice, QAccessible::ListItem);
                QVERIFY2(entry.isValid(), qPrintable(param.strComboData + QLatin1Char(' ') + strChoice));
            }
            driver().keyClick(Qt::Key_Escape);
            QTRY_VERIFY(shownDialog().isEmpty());
            settle(300);
            QCOMPARE(manager()->paramAt(nRow).strValue, param.strValue);
            pKinds->insert(QStringLiteral("list entries"));
            return;
        }
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestPropertyPage)
#include "tst_propertypage.moc"
