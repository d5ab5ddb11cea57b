#include "accessiblewalker.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "mainwindowtest.h"
#include "testenvironment.h"

#include <QQuickItem>
#include <QtTest>

// The main road through the real window against the cloud stand-in, module by module: log
// in, open the module from the home page, select templates, switch group tabs, edit a text
// row, a choice row and a switch row where the page has them, add and remove a template,
// save on the way back, and find the edits in what the stand-in serves afterwards.
namespace {

const QString kStb = QStringLiteral("setTopBox");
const QString kOnOff = QStringLiteral("onOff");

// One edit made on the road: where, and the value it left.
struct Edit
{
    int nGroup = 0;
    int nRow = 0;
    QString strLabel;
    QString strValue;
};

} // namespace

class TestMainRoad : public MainWindowTest
{
    Q_OBJECT

    // A row of the kind asked for in any group of the current template: a text row typed in
    // place ("text"), a choice other than a switch ("choice") or a switch ("switch"). The
    // name row is left alone where another text row exists. Selects the row's group.
    bool findRow(const QString& strKind, int* pGroup, int* pRow)
    {
        return findRow(strKind, false, pGroup, pRow)
               || (strKind == QLatin1String("text") && findRow(strKind, true, pGroup, pRow));
    }

    bool findRow(const QString& strKind, bool bNameRow, int* pGroup, int* pRow)
    {
        for (int nGroup = 0; nGroup < manager()->groupCount(); ++nGroup) {
            const ParamGroup& group = manager()->groupAt(nGroup);
            for (int nRow = 0; nRow < int(group.params.size()); ++nRow) {
                const Param& param = group.params[size_t(nRow)];
                if (param.bReadOnly || ((nGroup == 0 && nRow == 0) != bNameRow))
                    continue;
                bool bMatch = false;
                if (strKind == QLatin1String("text"))
                    bMatch = param.nType == 0 && param.strComboData.isEmpty() && param.strLabel != QLatin1String("滚动字幕:")
                             && param.strLabel != QLatin1String("公播歌曲:") && param.strLabel != QLatin1String("自动关机:")
                             && param.strLabel != QLatin1String("本地IP配置:") && param.strLabel != QLatin1String("系统密码:");
                else if (strKind == QLatin1String("choice"))
                    bMatch = !param.strComboData.isEmpty() && param.strComboData != kOnOff
                             && manager()->comboListCount(param.strComboData) > 1;
                else
                    bMatch = param.strComboData == kOnOff;
                if (bMatch) {
                    *pGroup = nGroup;
                    *pRow = nRow;
                    return chooseGroup(nGroup);
                }
            }
        }
        return false;
    }

    // Types a new text into a text row; the value is stored as it is typed.
    bool editText(int nGroup, int nRow, Edit* pEdit)
    {
        QQuickItem* pEditor = paramPart(nRow, QStringLiteral("editor"));
        if (!pEditor || !driver().click(pEditor))
            return false;
        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        const QString strValue = QStringLiteral("12");
        driver().typeText(strValue);
        *pEdit = {nGroup, nRow, manager()->paramAt(nRow).strLabel, strValue};
        return manager()->paramAt(nRow).strValue == strValue;
    }

    // Picks another choice in the drop-down list of a choice or switch row.
    bool editChoice(int nGroup, int nRow, Edit* pEdit)
    {
        const Param param = manager()->paramAt(nRow);
        QString strChoice;
        for (int i = 0; i < manager()->comboListCount(param.strComboData); ++i) {
            const QString strName = manager()->comboListItem(param.strComboData, i).strName;
            if (!strName.isEmpty() && strName != param.strValue)
                strChoice = strName;
        }
        QQuickItem* pValue = paramPart(nRow, QStringLiteral("valueText"));
        if (strChoice.isEmpty() || !pValue || !driver().clickAt(pValue, 0.97, 0.5))
            return false;
        if (!QTest::qWaitFor([this] { return shownDialog() == QLatin1String("rectDropdown"); }, 3000))
            return false;
        settle(300);
        if (!pickChoice(strChoice))
            return false;
        *pEdit = {nGroup, nRow, param.strLabel, strChoice};
        return manager()->paramAt(nRow).strValue == strChoice
               && pValue->property("text").toString() == strChoice;
    }

    // Adds a template through the add-template box.
    bool addTemplate(const QString& strName)
    {
        AccessibleWalker walker(window());
        if (!AccessibleWalker::press(walker.find(QStringLiteral("添加"), QAccessible::Button)))
            return false;
        if (!QTest::qWaitFor([this] { return shownDialog() == QLatin1String("rectAddTemp"); }, 3000))
            return false;
        settle(300);
        driver().keyClick(Qt::Key_A, Qt::ControlModifier);
        driver().typeText(strName);
        if (!driver().click(QStringLiteral("rectAddTemp/addTempSure")))
            return false;
        return QTest::qWaitFor([this] { return shownDialog().isEmpty(); }, 3000)
               && manager()->templateAt(manager()->curRoom()).strName == strName;
    }

    int templateIndex(const QString& strName) const
    {
        for (int i = 0; i < manager()->templateCount(); ++i) {
            if (manager()->templateAt(i).strName == strName)
                return i;
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(startUp(), qPrintable(errorString()));
        QVERIFY(isShown(QStringLiteral("inputDialog")));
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

    void mainRoad_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QStringList>("kinds");
        const QStringList device = {QStringLiteral("text"), QStringLiteral("choice")};
        QTest::newRow("setTopBox") << kStb << QStringList{QStringLiteral("text"), QStringLiteral("choice"), QStringLiteral("switch")};
        QTest::newRow("controller") << "controller" << device;
        QTest::newRow("spotlight") << "spotlight" << device;
        QTest::newRow("touchScreen") << "touchScreen" << device;
        QTest::newRow("effector") << "effector" << device;
        QTest::newRow("serialPort") << "serialPort" << QStringList{QStringLiteral("text")};
    }

    void mainRoad()
    {
        QFETCH(QString, module);
        QFETCH(QStringList, kinds);
        QVERIFY(isShown(QStringLiteral("pageHome/tiles")));
        QVERIFY(openModule(module));
        const int nStoredTemplates = cloud().venue().templateCount(module);
        QCOMPARE(manager()->templateCount(), nStoredTemplates);

        // Every template's page arrives when it is selected; the edits go to a writable one,
        // the second where it is writable.
        for (int i = 1; i < qMin(3, manager()->templateCount()); ++i)
            QVERIFY(chooseTemplate(i));
        int nEdited = -1;
        for (int i : {1, 0, 2, 3}) {
            if (i < manager()->templateCount() && !manager()->templateAt(i).bReadOnly) {
                nEdited = i;
                break;
            }
        }
        QVERIFY(nEdited >= 0);
        QVERIFY(chooseTemplate(nEdited));
        const int nEditedId = manager()->templateAt(nEdited).nId;

        // Every group tab shows its rows.
        for (int nGroup = manager()->groupCount() - 1; nGroup >= 0; --nGroup) {
            QVERIFY(chooseGroup(nGroup));
            QTRY_COMPARE(frameItem(QStringLiteral("propertyPage/propertyGrid"))->property("count").toInt(), manager()->paramCount());
            QCOMPARE(paramPart(0, QStringLiteral("label"))->property("text").toString(), manager()->paramAt(0).strLabel);
        }
        // The picture shows the group with the most rows.
        int nFullest = 0;
        for (int nGroup = 0; nGroup < manager()->groupCount(); ++nGroup) {
            if (int(manager()->groupAt(nGroup).params.size()) > int(manager()->groupAt(nFullest).params.size()))
                nFullest = nGroup;
        }
        QVERIFY(chooseGroup(nFullest));
        QVERIFY2(imagesNotReady().isEmpty(), qPrintable(imagesNotReady().join('\n')));
        QVERIFY(!driver().screenshot(QStringLiteral("param-") + module).isEmpty());

        QVector<Edit> edits;
        for (const QString& strKind : kinds) {
            int nGroup = -1;
            int nRow = -1;
            QVERIFY2(findRow(strKind, &nGroup, &nRow), qPrintable(strKind));
            Edit edit;
            if (strKind == QLatin1String("text"))
                QVERIFY2(editText(nGroup, nRow, &edit), qPrintable(manager()->paramAt(nRow).strLabel));
            else
                QVERIFY2(editChoice(nGroup, nRow, &edit), qPrintable(manager()->paramAt(nRow).strLabel));
            edits << edit;
        }
        QVERIFY(manager()->isTemplateModified());
        // A name row edit renames the template.
        const QString strEdited = manager()->templateAt(nEdited).strName;

        // Two templates added, the second removed again by the list's delete button (its face
        // slid open as a swipe leaves it).
        const QString strAdded = QStringLiteral("新模板A");
        const QString strDropped = QStringLiteral("新模板B");
        if (module != kStb) {
            QVERIFY(addTemplate(strAdded));
            QVERIFY(addTemplate(strDropped));
            QCOMPARE(manager()->templateCount(), nStoredTemplates + 2);
            const int nDropped = templateIndex(strDropped);
            const QString strRow = QStringLiteral("categoryList/row_%1/").arg(nDropped);
            QVERIFY(driver().click(strRow + QStringLiteral("face")));
            QTRY_COMPARE(manager()->curRoom(), nDropped);
            QMetaObject::invokeMethod(driver().object(strRow.chopped(1)), "uncover");
            QTRY_VERIFY(isShown(strRow + QStringLiteral("firstButton")));
            settle(300);
            QVERIFY(driver().click(strRow + QStringLiteral("firstButton")));
            QTRY_COMPARE(frameItem(QStringLiteral("templateList"))->property("count").toInt(), nStoredTemplates + 1);
        }

        // Back to the home page: the question, "是", the upload.
        cloud().clearRequests();
        QVERIFY(driver().click(QStringLiteral("navigator/backButton")));
        QTRY_VERIFY(!question().isEmpty());
        QVERIFY(answer(QStringLiteral("sureButton")));
        QVERIFY(waitForHomePage());
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->moduleById(module)->isUploading(), 30000);
        QVERIFY(!manager()->isTemplateModified());
        QVERIFY(cloudMethods(200).contains(QStringLiteral("set_param")));
        QVERIFY(cloudMethods(0).count(QStringLiteral("set_param")) == cloudMethods(200).count(QStringLiteral("set_param")));
        QCOMPARE(cloud().venue().templateCount(module), nStoredTemplates + (module != kStb ? 1 : 0));

        // What the stand-in serves now holds the edits.
        QTRY_VERIFY_WITH_TIMEOUT(cloudMethods(200).contains(QStringLiteral("init")), 10000);
        settle();
        QVERIFY(openModule(module));
        const int nAgain = templateIndex(strEdited);
        QVERIFY(nAgain >= 0);
        QCOMPARE(manager()->templateAt(nAgain).nId, nEditedId);
        QVERIFY(chooseTemplate(nAgain));
        for (const Edit& edit : qAsConst(edits)) {
            QVERIFY(chooseGroup(edit.nGroup));
            QCOMPARE(manager()->paramAt(edit.nRow).strLabel, edit.strLabel);
            QCOMPARE(manager()->paramAt(edit.nRow).strValue, edit.strValue);
            // The page shows what was stored.
            QQuickItem* pEditor = paramPart(edit.nRow, QStringLiteral("editor"));
            QQuickItem* pValue = paramPart(edit.nRow, QStringLiteral("valueText"));
            const QString strShown = pEditor->isVisible() ? pEditor->property("text").toString()
                                                          : pValue->property("text").toString();
            QCOMPARE(strShown, edit.strValue);
        }
        if (module != kStb) {
            QVERIFY(templateIndex(strAdded) >= 0);
            QCOMPARE(templateIndex(strDropped), -1);
        }
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestMainRoad)
#include "tst_mainroad.moc"
