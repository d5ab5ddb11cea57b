#include "accessiblewalker.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "mainwindowtest.h"
#include "testenvironment.h"

#include <QQuickItem>
#include <QtTest>

// Every text of the parameter grid can be read whole, on every module's page of the demo venue
// in both languages and both user grades, and with values far longer than their cells on
// every kind of row: an inactive input shows the start of its text, a value that does not fit
// its cell takes the room the grid leaves free or more lines (its row grows), and its whole
// text reaches a screen reader and shows while the pointer rests on it.
namespace {

const QString kStb = QStringLiteral("setTopBox");
const QString kController = QStringLiteral("controller");
const char* const kModules[] = {"setTopBox", "controller", "spotlight", "touchScreen", "effector", "serialPort"};
// Where a label may break: the page puts it before an opening bracket.
const QChar kBreak(0x200B);
// Far longer than any cell of any page.
const QString kLongCodes = QStringLiteral("55 AA 10 0D 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
const QString kLongChoice = QStringLiteral("持续滚动（每三十秒一次，直到结账为止）");

qreal real(const QQuickItem* pItem, const char* pName)
{
    return pItem->property(pName).toReal();
}

} // namespace

class TestWholeValues : public MainWindowTest
{
    Q_OBJECT

    QQuickItem* part(int nRow, const QString& strPart) const
    {
        return frameItem(QStringLiteral("propertyPage/field_%1/%2").arg(nRow).arg(strPart));
    }
    QQuickItem* field(int nRow) const { return frameItem(QStringLiteral("propertyPage/field_%1").arg(nRow)); }
    QQuickItem* grid() const { return frameItem(QStringLiteral("propertyPage/propertyGrid")); }

    // The item that shows the row's value: its editor, or its value text.
    QQuickItem* shownValue(int nRow) const
    {
        QQuickItem* pEditor = part(nRow, QStringLiteral("editor"));
        return pEditor && pEditor->isVisible() ? pEditor : part(nRow, QStringLiteral("valueText"));
    }

    static QRectF sceneRect(const QQuickItem* pItem)
    {
        return pItem->mapRectToScene(QRectF(0, 0, pItem->width(), pItem->height()));
    }

    // The part of a text item that its glyphs cover, in scene coordinates.
    static QRectF paintedRect(const QQuickItem* pText)
    {
        const qreal dLeft = real(pText, "leftPadding");
        const qreal dRoom = pText->width() - dLeft - real(pText, "rightPadding");
        const qreal dWidth = real(pText, "contentWidth");
        const int nAlign = pText->property("horizontalAlignment").toInt();
        qreal dX = dLeft;
        if (nAlign & Qt::AlignRight)
            dX += dRoom - dWidth;
        else if (nAlign & Qt::AlignHCenter)
            dX += (dRoom - dWidth) / 2;
        return pText->mapRectToScene(QRectF(dX, 0, dWidth, pText->height()));
    }

    // A text shown whole: not elided, every line and the whole painted width inside the item.
    static void checkWhole(const QQuickItem* pText, const QString& strWhere, QStringList* pProblems)
    {
        const qreal dRoom = pText->width() - real(pText, "leftPadding") - real(pText, "rightPadding");
        if (real(pText, "contentWidth") > dRoom + 0.5)
            *pProblems << QStringLiteral("%1: painted %2 wide in %3").arg(strWhere).arg(real(pText, "contentWidth")).arg(dRoom);
        if (real(pText, "contentHeight") > pText->height() - real(pText, "topPadding") - real(pText, "bottomPadding") + 0.5)
            *pProblems << QStringLiteral("%1: %2 high in %3").arg(strWhere).arg(real(pText, "contentHeight")).arg(pText->height());
        if (pText->property("truncated").toBool())
            *pProblems << QStringLiteral("%1: elided").arg(strWhere);
    }

    // What is wrong with how a shown row shows its texts; empty when all is shown whole.
    QStringList rowProblems(int nRow) const
    {
        QStringList problems;
        const Param& param = manager()->paramAt(nRow);
        const QString strWhere = QStringLiteral("%1 \"%2\" row %3 \"%4\"")
                                     .arg(manager()->currentModule(), manager()->templateAt(manager()->curRoom()).strName)
                                     .arg(nRow)
                                     .arg(param.strLabel);
        QQuickItem* pField = field(nRow);
        QQuickItem* pLabel = part(nRow, QStringLiteral("label"));
        QQuickItem* pValue = shownValue(nRow);
        if (!pField || !pLabel || !pValue)
            return {strWhere + QStringLiteral(": no field")};

        if (pLabel->property("text").toString().remove(kBreak) != param.strLabel)
            problems << strWhere + QStringLiteral(": label reads ") + pLabel->property("text").toString();
        checkWhole(pLabel, strWhere + QStringLiteral(" label"), &problems);
        checkWhole(pValue, strWhere + QStringLiteral(" value"), &problems);
        for (const char* pszPart : {"comment", "valueTail"}) {
            QQuickItem* pPart = part(nRow, QLatin1String(pszPart));
            if (pPart->isVisible())
                checkWhole(pPart, strWhere + QLatin1Char(' ') + QLatin1String(pszPart), &problems);
        }

        const QString strShown = pValue->property("text").toString();
        const bool bReadOnly = param.bReadOnly || manager()->isCurrentTemplateReadOnly();
        const bool bPlain = pValue->objectName() == QLatin1String("editor")
                            || (!param.strValue.contains(QLatin1Char('|')) && pField->property("special").toString().isEmpty()
                                && !(bReadOnly && pField->property("isPassword").toBool()));
        if (bPlain && strShown != param.strValue)
            problems << QStringLiteral("%1: shows \"%2\" for \"%3\"").arg(strWhere, strShown, param.strValue);

        // An input shows the start of its text: its first character is not scrolled away.
        if (pValue->objectName() == QLatin1String("editor") && !strShown.isEmpty()) {
            QRectF first;
            QMetaObject::invokeMethod(pValue, "positionToRectangle", Q_RETURN_ARG(QRectF, first), Q_ARG(int, 0));
            const QRectF frame = sceneRect(part(nRow, QStringLiteral("frame")));
            const QPointF start = pValue->mapToScene(first.topLeft() + QPointF(real(pValue, "leftPadding"), 0));
            if (first.x() < -0.5 || start.x() < frame.left())
                problems << QStringLiteral("%1: first character at %2, the field starts at %3")
                                .arg(strWhere).arg(start.x()).arg(frame.left());
        }

        // Nothing runs out of the grid or under the label of the next cell in its line.
        const QRectF gridRect = sceneRect(grid());
        const QRectF value = paintedRect(pValue);
        if (sceneRect(pField).right() > gridRect.right() + 0.5 || value.right() > gridRect.right() + 0.5)
            problems << strWhere + QStringLiteral(": runs out of the grid");
        QQuickItem* pNextLabel = part(nRow + 1, QStringLiteral("label"));
        if (pNextLabel && pNextLabel->isVisible() && qAbs(sceneRect(pNextLabel).top() - sceneRect(pLabel).top()) < 1
            && paintedRect(pNextLabel).left() < value.right() - 0.5)
            problems << strWhere + QStringLiteral(": the next label covers the value");
        if (paintedRect(pLabel).right() > value.left() + 0.5)
            problems << strWhere + QStringLiteral(": the label runs into the value");
        return problems;
    }

    // Checks every row of the selected group, a screenful at a time; counts the rows whose
    // value is wider than its cell and the rows that grew beyond one line.
    void checkGroup(int* pOverflowing = nullptr, int* pGrown = nullptr)
    {
        const int nCount = manager()->paramCount();
        QVector<bool> checked(nCount, false);
        for (int nStart = 0; nStart < nCount;) {
            QVERIFY(paramField(nStart));
            for (int nRow = 0; nRow < nCount; ++nRow) {
                QQuickItem* pField = field(nRow);
                if (checked[nRow] || !pField || !driver().isShown(pField))
                    continue;
                const QStringList problems = rowProblems(nRow);
                QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
                if (pOverflowing && pField->property("overflows").toBool())
                    ++*pOverflowing;
                if (pGrown && pField->height() > D(50) + 0.5)
                    ++*pGrown;
                checked[nRow] = true;
            }
            while (nStart < nCount && checked[nStart])
                ++nStart;
        }
    }

    bool logInAsGrade(bool bBasic)
    {
        if (!manager()->loginAgain() && manager()->isAdvancedUser() == !bBasic)
            return true;
        return bBasic ? logInThroughManager(QStringLiteral("installer"), QStringLiteral("ktv-2024"), false)
                      : logInThroughManager(QStringLiteral("admin"), QStringLiteral("zentro-demo"), true);
    }

    // Gives every row of the current template a value longer than any cell, each of the form
    // its row understands, and builds the page anew.
    void lengthenValues(bool bReadOnly)
    {
        ModuleData data = manager()->cache();
        Template& current = data.templates[size_t(data.curTemplate)];
        current.bReadOnly = bReadOnly;
        for (ParamGroup& group : current.groups) {
            for (Param& param : group.params) {
                const QString& strLabel = param.strLabel;
                if (strLabel == QStringLiteral("本地IP配置:"))
                    param.strValue = QStringLiteral("静态IP|192.168.100.201|255.255.255.0|192.168.100.1|223.5.5.5|");
                else if (strLabel == QStringLiteral("公播歌曲:") || strLabel == QStringLiteral("自动关机:"))
                    continue;
                else if (&group == &current.groups.front() && &param == &group.params.front())
                    // The name: at most 19 characters.
                    param.strValue = QStringLiteral("音效器4800偶校验备用模板二号");
                else if (param.strValue.contains(QLatin1Char('|')) || strLabel == QStringLiteral("硬件信息:"))
                    // A box's hardware address and product model.
                    param.strValue = QStringLiteral("04:BC:87:2E:7A:11 (第二网口 04:BC:87:2E:7A:12)|MA-A1-Q9");
                else if (!param.strComboData.isEmpty())
                    param.strValue = kLongChoice;
                else if (param.nType == 2 || strLabel == QStringLiteral("滚动字幕:"))
                    param.strValue = kLongChoice + kLongChoice;
                else
                    param.strValue = kLongCodes;
                param.strComment = param.strComment.isEmpty() ? QString() : param.strComment + QStringLiteral("（仅用于RA/RB型号的机顶盒）");
            }
        }
        manager()->setCache(data);
        emit manager()->cacheParameterUpdate();
        settle(200);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(startUp(), qPrintable(errorString()));
        QVERIFY(driver().click(QStringLiteral("inputDialog/rememberBox")));
        QVERIFY(loginAsAdmin());
    }

    void cleanup()
    {
        manager()->switchLanguage(QStringLiteral("ZH"));
        QVERIFY2(tidyUp(), qPrintable(errorString()));
    }

    void cleanupTestCase()
    {
        shutDown();
    }

    // The demo venue as it is: every row of every group of each module's templates (the
    // first five boxes), in both languages and for both user grades (only the set-top box
    // page differs between the grades).
    void demoVenue_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("basicUser");
        for (const char* pszLanguage : {"ZH", "EN"}) {
            for (bool bBasic : {false, true}) {
                for (const char* pszModule : kModules) {
                    if (bBasic && QLatin1String(pszModule) != kStb)
                        continue;
                    const QByteArray name = QByteArray(pszModule) + ", " + pszLanguage + (bBasic ? ", basic user" : "");
                    QTest::newRow(name.constData()) << QString::fromLatin1(pszModule) << QString::fromLatin1(pszLanguage) << bBasic;
                }
            }
        }
    }

    void demoVenue()
    {
        QFETCH(QString, module);
        QFETCH(QString, language);
        QFETCH(bool, basicUser);
        QVERIFY(logInAsGrade(basicUser));
        manager()->switchLanguage(language);
        QVERIFY(openModule(module));
        for (int nTemplate = 0; nTemplate < manager()->templateCount() && nTemplate < 5; ++nTemplate) {
            if (nTemplate > 0)
                QVERIFY(chooseTemplate(nTemplate));
            for (int nGroup = 0; nGroup < manager()->groupCount(); ++nGroup) {
                if (nGroup > 0 || nTemplate > 0)
                    QVERIFY(chooseGroup(nGroup));
                checkGroup();
                if (QTest::currentTestFailed())
                    return;
                if (nTemplate == 0 || manager()->isCurrentTemplateReadOnly()) {
                    QVERIFY(paramField(0));
                    driver().screenshot(QStringLiteral("%1-%2%3-%4-%5").arg(module, language, basicUser ? "-basic" : "")
                                            .arg(nTemplate).arg(nGroup));
                }
            }
        }
        if (module == kController) {
            // The locked template's codes do not fit their cells: they break onto a second
            // line rather than being cut.
            const int nLocked = manager()->templateCount() - 1;
            QVERIFY(chooseTemplate(nLocked));
            QVERIFY(manager()->isCurrentTemplateReadOnly());
            QVERIFY(chooseGroup(3));
            QQuickItem* pValue = paramPart(0, QStringLiteral("valueText"));
            QCOMPARE(pValue->property("text").toString(), QStringLiteral("55 AA 10 01"));
            QVERIFY(paramField(0)->height() > D(50));
        }
    }

    // Values longer than any cell on every kind of row of each module's first template,
    // editable and locked: each is shown whole, and rows grow where the grid has no room.
    void longValues_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<bool>("readOnly");
        for (const char* pszModule : kModules) {
            QTest::newRow(pszModule) << QString::fromLatin1(pszModule) << false;
            QTest::newRow((QByteArray(pszModule) + ", locked").constData()) << QString::fromLatin1(pszModule) << true;
        }
    }

    void longValues()
    {
        QFETCH(QString, module);
        QFETCH(bool, readOnly);
        QVERIFY(openModule(module));
        lengthenValues(readOnly);
        QSet<QString> kinds;
        int nAllGrown = 0;
        for (int nGroup = 0; nGroup < manager()->groupCount(); ++nGroup) {
            if (nGroup > 0)
                QVERIFY(chooseGroup(nGroup));
            int nOverflowing = 0;
            int nGrown = 0;
            checkGroup(&nOverflowing, &nGrown);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(nOverflowing > 0, qPrintable(manager()->groupAt(nGroup).strTitle));
            nAllGrown += nGrown;
            for (int nRow = 0; nRow < manager()->paramCount(); ++nRow) {
                const QQuickItem* pField = field(nRow);
                if (pField->property("usesEditor").toBool())
                    kinds << QStringLiteral("input");
                else if (pField->property("hasList").toBool())
                    kinds << QStringLiteral("choice");
                else if (pField->property("opensDialog").toBool())
                    kinds << QStringLiteral("dialog");
                else if (pField->property("splitValue").toBool())
                    kinds << QStringLiteral("read-only pair");
                else
                    kinds << QStringLiteral("read-only");
            }
            QVERIFY(paramField(0));
            driver().screenshot(QStringLiteral("long-%1%2-%3").arg(module, readOnly ? "-locked" : "").arg(nGroup));
        }
        // Where the grid had no room left, rows grew.
        QVERIFY(nAllGrown > 0);
        if (readOnly)
            QVERIFY(kinds.contains(QStringLiteral("read-only")));
        else
            QVERIFY(kinds.contains(QStringLiteral("input")));
        if (module == kStb && !readOnly) {
            const QSet<QString> all = {QStringLiteral("input"), QStringLiteral("choice"), QStringLiteral("dialog"),
                                       QStringLiteral("read-only pair"), QStringLiteral("read-only")};
            QVERIFY2(kinds == all, qPrintable(kinds.values().join(QStringLiteral(", "))));
        }
    }

    // An input whose text is longer than its field shows the start of its text when it is
    // not being edited, also after an edit that left the caret at the end.
    void inactiveInputShowsItsStart()
    {
        QVERIFY(openModule(kController));
        QVERIFY(chooseGroup(3));
        const int nRow = 0;
        QQuickItem* pEditor = paramPart(nRow, QStringLiteral("editor"));
        QVERIFY(pEditor->isVisible());
        QCOMPARE(pEditor->property("text").toString(), manager()->paramAt(nRow).strValue);
        QVERIFY2(rowProblems(nRow).isEmpty(), qPrintable(rowProblems(nRow).join('\n')));

        QVERIFY(driver().click(pEditor));
        driver().keyClick(Qt::Key_End);
        driver().typeText(QStringLiteral(" 0E 0F"));
        QCOMPARE(manager()->paramAt(nRow).strValue, QStringLiteral("55 AA 10 01 0E 0F"));
        // Another row takes the focus.
        QVERIFY(driver().click(paramPart(2, QStringLiteral("editor"))));
        settle(200);
        QVERIFY(!pEditor->hasActiveFocus());
        QVERIFY2(rowProblems(nRow).isEmpty(), qPrintable(rowProblems(nRow).join('\n')));
        QVERIFY(!driver().screenshot(QStringLiteral("inactive input")).isEmpty());
    }

    // The grid scrolls by its lines: a movement ends with a line at the top.
    void gridScrollsByRows()
    {
        QVERIFY(openModule(kController));
        QVERIFY(chooseGroup(1));
        QQuickItem* pGrid = grid();
        QVERIFY(driver().drag(paramPart(6, QStringLiteral("label")), QPointF(0, -D(130)), 8));
        QTRY_VERIFY(!pGrid->property("moving").toBool());
        settle(300);
        const qreal dTop = pGrid->property("contentY").toReal();
        QVERIFY(dTop > 0);
        QVERIFY(dTop < pGrid->property("contentHeight").toReal() - pGrid->height());
        bool bAligned = false;
        for (int nRow = 0; nRow < manager()->paramCount(); ++nRow)
            bAligned = bAligned || qAbs(field(nRow)->parentItem()->y() - dTop) < 0.5;
        QVERIFY2(bAligned, qPrintable(QString::number(dTop)));
    }

    // A value wider than its cell is read whole by a screen reader (its name, description or
    // value) and shows whole while the pointer rests on it.
    void longValueReachable_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("editable") << false;
        QTest::newRow("locked") << true;
    }

    void longValueReachable()
    {
        QFETCH(bool, readOnly);
        QVERIFY(openModule(kStb));
        QVERIFY(chooseGroup(0));
        lengthenValues(readOnly);
        AccessibleWalker walker(window());
        allowFrameAreas(walker);
        QVERIFY2(walker.problems().isEmpty(), qPrintable(walker.problems().join('\n')));
        int nChecked = 0;
        for (int nRow = 0; nRow < manager()->paramCount(); ++nRow) {
            QQuickItem* pField = paramField(nRow);
            if (!driver().isShown(pField))
                continue;
            walker.refresh();
            QQuickItem* pValue = shownValue(nRow);
            const QString strWhole = pValue->property(pValue->objectName() == QLatin1String("editor") ? "displayText" : "text").toString();
            if (!pField->property("overflows").toBool())
                continue;
            const AccessibleElement element = walker.elementOf(pValue);
            QVERIFY2(element.strName.contains(strWhole) || element.strDescription == strWhole || element.strValue == strWhole,
                     qPrintable(element.strPath + QStringLiteral(": ") + strWhole));

            const QPoint centre = driver().scenePoint(pValue, 0.5, 0.3).toPoint();
            QTest::mouseMove(window(), centre);
            QObject* pTipPopup = driver().object(QStringLiteral("propertyPage/valueTip"));
            QVERIFY(pTipPopup);
            QTRY_VERIFY(pTipPopup->property("visible").toBool());
            QCOMPARE(pTipPopup->property("text").toString(), strWhole);
            if (nChecked == 0)
                QVERIFY(!driver().screenshot(QStringLiteral("hover %1").arg(readOnly ? "locked" : "editable")).isEmpty());
            QTest::mouseMove(window(), driver().scenePoint(frameItem(QStringLiteral("navigator")), 0.5, 0.5).toPoint());
            QTRY_VERIFY(!pTipPopup->property("visible").toBool());
            ++nChecked;
        }
        QVERIFY(nChecked >= 3);
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestWholeValues)
#include "tst_wholevalues.moc"
