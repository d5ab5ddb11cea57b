#include "clistmodelcombolist.h"
#include "clistmodelproperty.h"
#include "clistmodelsubtype.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "demovenuecloud.h"
#include "managerrequests.h"
#include "qhttpclient.h"
#include "testenvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

// The parameter page while template pages load from the cloud stand-in: what the list
// models tell their views when the operator selects a template whose page is still on its
// way, when a page request fails, and which entry a drop-down marks in English.
namespace {

const QString kBox = QStringLiteral("setTopBox");
const int kBox101 = 623045905;
const int kBox102 = 623045906;
const int kBox105 = 600007173;

// The rows a model last told its views of (at construction and at every reset); a model
// whose row count moves without a reset no longer matches it.
class ToldRows : public QObject
{
public:
    explicit ToldRows(QAbstractItemModel* pModel)
        : m_pModel(pModel)
        , m_nTold(pModel->rowCount())
    {
        connect(pModel, &QAbstractItemModel::modelReset, this, [this] {
            m_nTold = m_pModel->rowCount();
            ++m_nResets;
        });
    }
    int told() const { return m_nTold; }
    int resets() const { return m_nResets; }

private:
    QAbstractItemModel* m_pModel;
    int m_nTold;
    int m_nResets = 0;
};

} // namespace

class TestPageLoading : public QObject
{
    Q_OBJECT

    CMainApp* app() const { return static_cast<CMainApp*>(QCoreApplication::instance()); }
    CModuleManager* manager() const { return app()->moduleManager(); }
    CModule* boxes() const { return manager()->moduleById(kBox); }

    int indexOf(int nId) const
    {
        for (int i = 0; i < manager()->templateCount(); ++i) {
            if (manager()->templateAt(i).nId == nId)
                return i;
        }
        return -1;
    }

    bool storedPage(int nId) const
    {
        for (const Template& tmpl : boxes()->m_data.templates) {
            if (tmpl.nId == nId)
                return !tmpl.groups.empty();
        }
        return false;
    }

    const Param* row(int nGroup, const QString& strTag) const
    {
        for (const Param& param : manager()->groupAt(nGroup).params) {
            if (param.strTag == strTag)
                return &param;
        }
        return nullptr;
    }

    bool venueDataAnswered() const { return ::venueDataAnswered(manager()); }

    // The demo venue, the box list loaded afresh (pages built in the current language),
    // nothing open.
    void loadVenue()
    {
        QVERIFY2(m_venue.reload(), qPrintable(m_venue.errorString()));
        manager()->close();
        manager()->open(QStringLiteral("controller"));
        boxes()->m_data.templates.clear();
        manager()->refreshData();
        QTRY_COMPARE(boxes()->m_data.templates.size(), size_t(12));
        QTRY_VERIFY(venueDataAnswered());
    }

    // The cloud no longer has the boxes named; the program does not know yet.
    void removeBoxesInTheCloud(const QList<int>& withoutBoxes)
    {
        QFile file(m_venue.filePath(kBox + QStringLiteral(".json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonArray kept;
        for (const QJsonValue& tmpl : root.value(QStringLiteral("templates")).toArray()) {
            if (!withoutBoxes.contains(int(tmpl.toObject().value(QStringLiteral("id")).toDouble())))
                kept.append(tmpl);
        }
        root.insert(QStringLiteral("templates"), kept);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(root).toJson());
        file.close();
        QVERIFY2(m_cloud.load(m_venue.path()), qPrintable(m_cloud.errorString()));
    }

    // Opens the box module and waits for the first box's page.
    void openBoxes()
    {
        manager()->open(kBox);
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->templateAt(0).groups.empty(), 10000);
    }

    DemoVenueCloud m_venue;
    CloudSimulator& m_cloud = m_venue.cloud();

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY2(m_venue.start(), qPrintable(m_venue.errorString()));
        manager()->setRecord(true);
        manager()->userLogin(QStringLiteral("installer"), QStringLiteral("ktv-2024"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(manager()->clubId(), 20871, 10000);
        QTRY_VERIFY(venueDataAnswered());
    }

    void cleanup()
    {
        manager()->switchLanguage(QStringLiteral("ZH"));
        manager()->close();
    }

    void cleanupTestCase()
    {
        m_cloud.stop();
        QHttpClient::clearNetworkManagers();
    }

    // The operator selects a box whose page has not arrived and, before it does, another
    // one. The page shows each selected box at once (empty while it loads), the first
    // box's late page never shows under the second, and the grid and the group tabs tell
    // their views of every change of their rows.
    void selectionWhileAPageLoads()
    {
        loadVenue();
        openBoxes();
        CModuleManager* pManager = manager();
        CListModelProperty properties;
        CListModelSubtype groups;
        const ToldRows propertyRows(&properties);
        const ToldRows groupRows(&groups);
        QVERIFY(properties.rowCount() > 0);
        QCOMPARE(groups.rowCount(), 3);

        pManager->selectTemplate(indexOf(kBox102));
        QCOMPARE(pManager->templateAt(pManager->cache().curTemplate).nId, kBox102);
        QCOMPARE(propertyRows.resets(), 1);
        QCOMPARE(propertyRows.told(), 0);
        QCOMPARE(properties.rowCount(), pManager->paramCount());
        QCOMPARE(groupRows.told(), 0);
        QCOMPARE(groups.rowCount(), pManager->groupCount());

        pManager->selectTemplate(indexOf(kBox105)); // while 102's page is on its way
        QTRY_VERIFY_WITH_TIMEOUT(storedPage(kBox102) && storedPage(kBox105), 10000);
        QCOMPARE(pManager->templateAt(pManager->cache().curTemplate).nId, kBox105);
        QCOMPARE(properties.rowCount(), propertyRows.told());
        QCOMPARE(properties.rowCount(), pManager->paramCount());
        QCOMPARE(groups.rowCount(), groupRows.told());
        QCOMPARE(groups.rowCount(), 3);
        const QModelIndex nameRow = properties.index(0, 0);
        QCOMPARE(properties.data(nameRow, Qt::UserRole + 1).toString(), QStringLiteral("105"));
        // 102's page came too, and stays with 102.
        QCOMPARE(pManager->templateAt(indexOf(kBox102)).groups.front().params.front().strValue, QStringLiteral("102"));

        // Back to a box whose page is there: shown at once.
        const int nResets = propertyRows.resets();
        pManager->selectTemplate(indexOf(kBox101));
        QCOMPARE(propertyRows.resets(), nResets + 1);
        QCOMPARE(properties.rowCount(), pManager->paramCount());
        QCOMPARE(properties.data(nameRow, Qt::UserRole + 1).toString(), QStringLiteral("101"));
    }

    // A page request the cloud refuses (the box was removed there meanwhile): the operator
    // is told, the page stays empty, and the next selection asks again.
    void aPageRequestThatFails()
    {
        loadVenue();
        openBoxes();
        QTRY_VERIFY(venueDataAnswered());
        removeBoxesInTheCloud({kBox105});
        CModuleManager* pManager = manager();
        CListModelProperty properties;
        const ToldRows propertyRows(&properties);
        QSignalSpy tips(pManager, &CModuleManager::messageTip);
        m_cloud.clearRequests();

        pManager->selectTemplate(indexOf(kBox105));
        QCOMPARE(propertyRows.told(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(tips.count(), 1, 10000);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("模板参数加载失败，请重新选择此模板"));
        QCOMPARE(m_cloud.requests().size(), 1);
        QCOMPARE(m_cloud.requests().at(0).nStatus, 404);
        QCOMPARE(properties.rowCount(), 0);

        // A failure of a box that is no longer on screen is not reported.
        pManager->selectTemplate(indexOf(kBox101));
        pManager->selectTemplate(indexOf(kBox105));
        pManager->selectTemplate(indexOf(kBox101));
        QVERIFY(m_cloud.waitForRequests(2));
        QTest::qWait(300);
        QCOMPARE(tips.count(), 1);
        QCOMPARE(properties.rowCount(), pManager->paramCount());
    }

    // In English the page shows "横屏" as its own class translates it ("Landscape") and the
    // drop-down lists it as the manager translates it ("LandScape"): the drop-down still
    // marks the box's entry, and picking that entry changes nothing.
    void englishDropDownEntry_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("shown");   // the row's value as the page shows it
        QTest::addColumn<int>("entry");       // the entry the drop-down marks
        QTest::addColumn<QString>("listed");  // that entry's text in the drop-down
        QTest::newRow("landscape") << kBox101 << "uiOrientation" << "Landscape" << 0 << "LandScape";
        QTest::newRow("portrait") << kBox105 << "uiOrientation" << "Portrait-Clockwise" << 1 << "Portrait-Clockwise";
        QTest::newRow("port") << kBox101 << "controllerPort" << "COM3" << 2 << "COM3";
    }

    void englishDropDownEntry()
    {
        QFETCH(int, box);
        QFETCH(QString, tag);
        QFETCH(QString, shown);
        QFETCH(int, entry);
        QFETCH(QString, listed);
        manager()->switchLanguage(QStringLiteral("EN"));
        QCOMPARE(manager()->language(), QStringLiteral("EN"));
        loadVenue();
        openBoxes();
        CModuleManager* pManager = manager();
        pManager->selectTemplate(indexOf(box));
        QTRY_VERIFY_WITH_TIMEOUT(pManager->groupCount() == 3, 10000);
        const Param* pRow = row(0, tag);
        QVERIFY(pRow);
        QCOMPARE(pRow->strValue, shown);

        CListModelComboList choices;
        choices.setModuleId(pRow->strComboData);
        choices.setCurItemText(pRow->strValue);
        QCOMPARE(choices.curIndex(), entry);
        QCOMPARE(choices.data(choices.index(entry, 0), Qt::UserRole).toString(), listed);

        // Picking the marked entry leaves the box as it is.
        pManager->setTemplateProperty(pRow->strLabel, listed);
        QVERIFY(!pManager->isTemplateModified());
        QCOMPARE(row(0, tag)->strValue, shown);
    }

    // A page built in English and edited after a switch back to Chinese: its rows are found
    // by their keys, so the volume range still holds.
    void rangeOfAPageBuiltInAnotherLanguage()
    {
        manager()->switchLanguage(QStringLiteral("EN"));
        loadVenue();
        openBoxes();
        CModuleManager* pManager = manager();
        pManager->selectSubtype(2);
        const Param* pVolume = row(2, QStringLiteral("volumeMax"));
        QVERIFY(pVolume);
        const QString strLabel = pVolume->strLabel;
        QCOMPARE(strLabel, QStringLiteral("Max Volume:"));
        manager()->switchLanguage(QStringLiteral("ZH"));

        QSignalSpy tips(pManager, &CModuleManager::messageTip);
        pManager->setTemplateProperty(strLabel, QStringLiteral("150"));
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("请输入0 ~ 100之间的数字"));
        QCOMPARE(row(2, QStringLiteral("volumeMax"))->strValue, QStringLiteral("90"));
        pManager->setTemplateProperty(strLabel, QStringLiteral("85"));
        QCOMPARE(row(2, QStringLiteral("volumeMax"))->strValue, QStringLiteral("85"));
        pManager->selectSubtype(0);
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestPageLoading)

#include "tst_pageloading.moc"
