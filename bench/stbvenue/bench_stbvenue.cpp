#include "clistmodelcategory.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "cmodulesettopbox.h"
#include "testenvironment.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

// A venue of 2,000 boxes of four models, every tenth offline, each with its page loaded and
// its own settings, as the box list holds them after an evening of work.
namespace {

constexpr int kBoxes = 2000;
const QString kBox = QStringLiteral("setTopBox");
const char* const kModels[] = {"MA-A1-Q9", "MA-A1-Q9", "MB-B2-Q9", "MC-C3-Q9", "MX-Q7"};

QString roomName(int i)
{
    return QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0'));
}

} // namespace

class BenchStbVenue : public QObject
{
    Q_OBJECT

    // The program's own manager: the list models find it through the application object.
    CModuleManager* m_pManager = nullptr;

    // The index of the row with the key in the current box's group, which becomes selected.
    int rowOf(int nGroup, const QString& strTag)
    {
        m_pManager->selectSubtype(nGroup);
        for (int i = 0; i < m_pManager->paramCount(); ++i) {
            if (m_pManager->paramAt(i).strTag == strTag)
                return i;
        }
        return -1;
    }

    // Lets the page requests of the openings fail (nothing listens in the namespace).
    void settle()
    {
        QTest::qWait(50);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through tests/support/netns-run");
        m_pManager = static_cast<CMainApp*>(QCoreApplication::instance())->moduleManager();
        QVERIFY(m_pManager);
        CModule* pModule = m_pManager->moduleById(kBox);

        QJsonArray list;
        std::vector<QJsonObject> records;
        for (int i = 0; i < kBoxes; ++i) {
            const QString strComment = i % 10 == 9 ? QStringLiteral("离线")
                                                   : QStringLiteral("10.%1.%2.%3|V5.2.18|2T")
                                                         .arg(i / 65536).arg((i / 256) % 256).arg(i % 256);
            const QString strType = QLatin1String(kModels[i % 5]);
            list.append(QJsonObject{{"id", 600000000 + i}, {"name", roomName(i)}, {"comment", strComment},
                                    {"readonly", 0}, {"type", strType}});
            records.push_back(QJsonObject{
                {"query", "templateParam"}, {"id", 600000000 + i}, {"name", roomName(i)},
                {"mac", "04:BC:87:2E:7A:11"}, {"stbType", strType},
                {"settings", QStringLiteral("uiStyle=%1^volumeMax=%2^tvMode=%3^scrollText=欢迎光临 %4 号包房")
                                 .arg(i % 3).arg(60 + i % 40).arg(i % 2 ? 0 : 6).arg(i)},
                {"touchPort", "COM2"}, {"controllerPort", "COM3"}, {"drinkAddress", "192.168.10.5"},
                {"upgradeLevel", "1"}});
        }
        pModule->loadTemplateList(list);
        for (int i = 0; i < kBoxes; ++i)
            pModule->buildParamGroups(pModule->m_data.templates[size_t(i)], records[size_t(i)]);
        qInfo("%d boxes, %d rows on the first box's page", kBoxes,
              int(pModule->m_data.templates[0].groups[0].params.size() + pModule->m_data.templates[0].groups[1].params.size()
                  + pModule->m_data.templates[0].groups[2].params.size()));
    }

    void cleanupTestCase()
    {
        settle();
    }

    void openModule()
    {
        QBENCHMARK {
            m_pManager->open(kBox);
        }
        QCOMPARE(m_pManager->templateCount(), kBoxes);
        settle();
    }

    void searchHitAtTheEnd()
    {
        m_pManager->open(kBox);
        settle();
        const QString strLast = roomName(kBoxes - 1);
        QBENCHMARK {
            m_pManager->searchStb(strLast);
        }
        QCOMPARE(m_pManager->curRoom(), kBoxes - 1);
    }

    void searchMiss()
    {
        QSignalSpy tips(m_pManager, &CModuleManager::messageTip);
        QBENCHMARK {
            m_pManager->searchStb(QStringLiteral("no such room"));
        }
        QVERIFY(tips.count() > 0);
    }

    void hideOffline()
    {
        QBENCHMARK {
            m_pManager->hideOfflineStb(true);
        }
        QCOMPARE(m_pManager->hideRoomCount(), kBoxes / 10);
        m_pManager->hideOfflineStb(false);
    }

    // The template list's model taking the whole box list again (as after every opening
    // and every reload of the venue), then every role of every row read once: more than a
    // view reads, which asks only for the rows it shows.
    void listModelReset()
    {
        m_pManager->open(kBox);
        settle();
        CListModelCategory model;
        QCOMPARE(model.rowCount(), kBoxes);
        const QList<int> roles = model.roleNames().keys();
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        int nValid = 0;
        QBENCHMARK {
            model.onCacheTemplatesReady();
            for (int i = 0; i < model.rowCount(); ++i) {
                const QModelIndex row = model.index(i, 0);
                for (int nRole : roles)
                    nValid += model.data(row, nRole).isValid() ? 1 : 0;
            }
        }
        QVERIFY(resets.count() > 0);
        QCOMPARE(nValid % (kBoxes * roles.size()), 0);
    }

    // One setting to every box, loaded, of every model; the value changes every time, so
    // that every box takes it.
    void applyOneSettingToAll()
    {
        const int nRow = rowOf(2, QStringLiteral("volumeMax"));
        QVERIFY(nRow >= 0);
        const QString strLabel = m_pManager->paramAt(nRow).strLabel;
        int n = 0;
        QBENCHMARK {
            m_pManager->setTemplateProperty(strLabel, QString::number(50 + (++n % 2)));
            m_pManager->applyStbPropertyToAll(nRow, true);
        }
        const Param* pLast = CModuleSetTopBox::findParamByTag(m_pManager->templateAt(kBoxes - 2).groups[2].params,
                                                              QStringLiteral("volumeMax"));
        QVERIFY(pLast);
        QCOMPARE(pLast->strValue, m_pManager->paramAt(nRow).strValue);
    }

    // A model-bound setting: only the boxes of the source's model take it.
    void applyModelBoundSettingToAll()
    {
        const int nRow = rowOf(0, QStringLiteral("uiOrientation"));
        QVERIFY(nRow >= 0);
        const QString strLabel = m_pManager->paramAt(nRow).strLabel;
        int n = 0;
        QBENCHMARK {
            m_pManager->setTemplateProperty(strLabel, ++n % 2 ? QStringLiteral("横屏-翻转") : QStringLiteral("横屏"));
            m_pManager->applyStbPropertyToAll(nRow, true);
        }
    }

    // Every setting of the first box to the boxes of its model.
    void copyAllSettings()
    {
        const int nRow = rowOf(2, QStringLiteral("volumeMax"));
        const QString strLabel = m_pManager->paramAt(nRow).strLabel;
        int n = 0;
        QBENCHMARK {
            m_pManager->setTemplateProperty(strLabel, QString::number(70 + (++n % 2)));
            m_pManager->applyStbSettingToAll(0, true);
        }
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, BenchStbVenue)

#include "bench_stbvenue.moc"
