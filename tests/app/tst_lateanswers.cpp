#include "appsettings.h"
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

// Cloud answers that arrive late, twice, or for another template than the one on screen,
// against the cloud stand-in serving a copy of the demo venue, logged in as the venue's
// basic user: whatever the answers did meanwhile, an upload carries what the operator
// changed and nothing else.
namespace {

const QString kBox = QStringLiteral("setTopBox");
constexpr int kClub = DemoVenueCloud::kClubId;
const int kBox101 = 623045905;
const int kBox102 = 623045906;
const int kBox103 = 600007171;
const int kBox105 = 600007173;
const int kBoxVip1 = 663084320;

QJsonArray uploadEntries(const HttpRequest& upload)
{
    return QJsonDocument::fromJson(upload.body).object().value(QStringLiteral("data")).toArray();
}

// The entries as compact JSON, one a line: keys sorted, so the texts compare key by key.
QString entriesText(const QJsonArray& entries)
{
    QStringList lines;
    for (const QJsonValue& entry : entries)
        lines << QString::fromUtf8(QJsonDocument(entry.toObject()).toJson(QJsonDocument::Compact));
    return lines.join(QLatin1Char('\n'));
}

// The entry of the box in an upload's entries; an empty object when it has none.
QJsonObject entryOf(const QJsonArray& entries, int nId)
{
    for (const QJsonValue& entry : entries) {
        if (entry.toObject().value(QStringLiteral("id")).toString() == QString::number(nId))
            return entry.toObject();
    }
    return QJsonObject();
}

// The entry of a box whose changes are the given keys, as the installer uploads it.
QJsonObject boxEntry(int nId, const QString& strName, const QJsonObject& changes)
{
    QJsonObject entry = changes;
    entry.insert(QStringLiteral("id"), QString::number(nId));
    entry.insert(QStringLiteral("name"), strName);
    entry.insert(QStringLiteral("configHost"), QStringLiteral("winapp"));
    entry.insert(QStringLiteral("configUser"), QStringLiteral("installer"));
    return entry;
}

// When the venue data asked for by leaving the module (or at start-up) is answered.
enum class Moment {
    WhileClosed,     // before the module is opened again
    AfterReopen,     // after the module was opened again, before any edit
    AfterEdit,       // after the edit, before the save
    StartUpRequest,  // asked for before the login, answered after it and after the edit
};

// When the page of a box that took a copied setting before its page came arrives: before
// the save, while the save's upload runs, or after the upload has ended.
enum class PageComes { BeforeTheSave, DuringTheUpload, AfterTheUpload };
// What keeps the operator in the module after the upload: an edit he made while it ran, that
// edit undone and saved with nothing to send, or nothing (he leaves and comes back).
enum class Stay { EditDuringTheUpload, EditUndoneAndSaved, LeftAfterTheUpload };

} // namespace

Q_DECLARE_METATYPE(Moment)
Q_DECLARE_METATYPE(PageComes)
Q_DECLARE_METATYPE(Stay)

class TestLateAnswers : public QObject
{
    Q_OBJECT

    CMainApp* app() const { return static_cast<CMainApp*>(QCoreApplication::instance()); }
    CModuleManager* manager() const { return app()->moduleManager(); }
    CModule* boxes() const { return manager()->moduleById(kBox); }

    // The manager's venue-data and login requests still running (a client deletes itself
    // once its answer has been handed over).
    int runningVenueRequests() const { return ::runningVenueRequests(manager()); }
    bool venueDataAnswered() const { return ::venueDataAnswered(manager()); }

    int indexOf(int nId) const
    {
        for (int i = 0; i < manager()->templateCount(); ++i) {
            if (manager()->templateAt(i).nId == nId)
                return i;
        }
        return -1;
    }

    const Template* storedBox(int nId) const
    {
        for (const Template& tmpl : boxes()->m_data.templates) {
            if (tmpl.nId == nId)
                return &tmpl;
        }
        return nullptr;
    }

    // Selects the box and waits for its page in the edited copy.
    bool viewBox(int nId)
    {
        const int nIndex = indexOf(nId);
        if (nIndex < 0)
            return false;
        manager()->selectTemplate(nIndex);
        return QTest::qWaitFor([&] { return !manager()->templateAt(nIndex).groups.empty(); }, 10000);
    }

    // Sets a row of the current box, found by its key, as the page does: through its label.
    bool setRow(const QString& strTag, const QString& strValue)
    {
        for (int g = 0; g < manager()->groupCount(); ++g) {
            manager()->selectSubtype(g);
            for (int i = 0; i < manager()->paramCount(); ++i) {
                if (manager()->paramAt(i).strTag != strTag)
                    continue;
                manager()->setTemplateProperty(manager()->paramAt(i).strLabel, strValue);
                const bool bStored = manager()->paramAt(i).strValue == strValue;
                manager()->selectSubtype(0);
                return bStored;
            }
        }
        manager()->selectSubtype(0);
        return false;
    }

    int rowIndex(const QString& strTag) const
    {
        for (int i = 0; i < manager()->paramCount(); ++i) {
            if (manager()->paramAt(i).strTag == strTag)
                return i;
        }
        return -1;
    }

    bool writeVenueFile(const QString& strFile, const QJsonObject& root)
    {
        QFile file(m_venue.filePath(strFile));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(QJsonDocument(root).toJson()) > 0;
    }

    QJsonObject venueFile(const QString& strFile)
    {
        QFile file(m_venue.filePath(strFile));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    // Renames a box in the stand-in's data, as another operator would have.
    bool renameBoxInCloud(int nId, const QString& strName)
    {
        QJsonObject root = venueFile(kBox + QStringLiteral(".json"));
        QJsonArray templates = root.value(QStringLiteral("templates")).toArray();
        for (int i = 0; i < templates.size(); ++i) {
            QJsonObject tmpl = templates[i].toObject();
            if (tmpl.value(QStringLiteral("id")).toDouble() == nId) {
                tmpl.insert(QStringLiteral("name"), strName);
                templates[i] = tmpl;
            }
        }
        root.insert(QStringLiteral("templates"), templates);
        return writeVenueFile(kBox + QStringLiteral(".json"), root) && m_cloud.load(m_venue.path());
    }

    bool waitIdle() const
    {
        return QTest::qWaitFor([&] { return !boxes()->isUploading(); }, 20000);
    }

    // Saves the edits and waits until the save is the nth to succeed; then the entries of
    // the one upload it made, as entriesText() gives them, or what went wrong instead.
    QString savedEntries(const QSignalSpy& succeeded, int nSave)
    {
        m_cloud.clearRequests();
        if (!manager()->saveTemplates())
            return QStringLiteral("<the save was refused>");
        if (!QTest::qWaitFor([&] { return succeeded.count() == nSave; }, 5000))
            return QStringLiteral("<%1 saves succeeded, not %2>").arg(succeeded.count()).arg(nSave);
        const QList<HttpRequest> posts = m_venue.uploads();
        if (posts.size() != 1)
            return QStringLiteral("<%1 uploads, not one>").arg(posts.size());
        return entriesText(uploadEntries(posts[0]));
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
        QTRY_COMPARE_WITH_TIMEOUT(manager()->clubId(), kClub, 10000);
        QTRY_VERIFY(venueDataAnswered());
        QVERIFY(!manager()->isAdvancedUser());
    }

    // Every case starts from the demo venue as delivered, loaded afresh, nothing open, with
    // the basic user logged in.
    void init()
    {
        if (app()->settings()->userName != QLatin1String("installer")) {
            manager()->userLogin(QStringLiteral("installer"), QStringLiteral("ktv-2024"), QString());
            QTRY_VERIFY(venueDataAnswered());
            QVERIFY(!manager()->isAdvancedUser());
        }
        QVERIFY2(m_venue.reload(), qPrintable(m_venue.errorString()));
        m_cloud.setCloudAnswerDelay(nullptr);
        m_cloud.setCloudRefusal(nullptr);
        m_cloud.failUploads(0);
        manager()->close();
        manager()->open(QStringLiteral("controller")); // no box page is open
        boxes()->m_data.templates.clear();
        manager()->refreshData();
        QTRY_COMPARE(boxes()->m_data.templates.size(), size_t(12));
        QTRY_VERIFY(venueDataAnswered());
        m_cloud.clearRequests();
    }

    void cleanup()
    {
        QVERIFY(waitIdle());
        QTRY_VERIFY(venueDataAnswered());
        m_cloud.setCloudAnswerDelay(nullptr);
        m_cloud.setCloudRefusal(nullptr);
    }

    void cleanupTestCase()
    {
        m_cloud.stop();
        QHttpClient::clearNetworkManagers();
    }

    // The operator views boxes 102 and VIP1, leaves the module and comes back; the venue
    // data asked for on leaving arrives at some moment of the editing. Only 102's maximum
    // volume changed, so only that goes up: VIP1 keeps its skin 8, which a basic user's
    // drop-down cannot name, and its system password stays in the cloud.
    void venueDataWhileEditing_data()
    {
        QTest::addColumn<Moment>("moment");
        QTest::newRow("while the module is closed") << Moment::WhileClosed;
        QTest::newRow("after the module opened again") << Moment::AfterReopen;
        QTest::newRow("after the edit") << Moment::AfterEdit;
        QTest::newRow("start-up request answered after the login") << Moment::StartUpRequest;
    }

    void venueDataWhileEditing()
    {
        QFETCH(Moment, moment);
        CModuleManager* pManager = manager();
        QSignalSpy succeeded(pManager, &CModuleManager::saveTemplatesSucceeded);

        if (moment == Moment::StartUpRequest) {
            // The request of the start-up goes out first and is answered last.
            m_cloud.setCloudAnswerDelay([](const HttpRequest& request) {
                return request.query().queryItemValue(QStringLiteral("method")) == QLatin1String("init") ? 2500 : 0;
            });
            pManager->refreshData();
            pManager->userLogin(QStringLiteral("installer"), QStringLiteral("ktv-2024"), QString());
            QTRY_COMPARE(runningVenueRequests(), 1); // the login was answered, the venue data not
        }

        pManager->open(kBox);
        QVERIFY(viewBox(kBox102));
        QVERIFY(viewBox(kBoxVip1));
        if (moment != Moment::StartUpRequest) {
            pManager->close();
            pManager->refreshData(); // leaving the module page
            if (moment == Moment::WhileClosed)
                QTRY_VERIFY(venueDataAnswered());
            pManager->open(kBox);
            if (moment == Moment::AfterReopen)
                QTRY_VERIFY(venueDataAnswered());
        }

        QVERIFY(viewBox(kBox102));
        QVERIFY(setRow(QStringLiteral("volumeMax"), QStringLiteral("70")));
        QTRY_VERIFY(venueDataAnswered());
        QVERIFY(pManager->isTemplateModified());

        QCOMPARE(savedEntries(succeeded, 1),
                 entriesText({boxEntry(kBox102, QStringLiteral("102"), {{"settings", "volumeMax=70"}})}));

        const QString strVip1 = m_cloud.venue().templateParam(kBox, kBoxVip1).value("settings").toString();
        QVERIFY2(strVip1.startsWith(QStringLiteral("uiStyle=8^")), qPrintable(strVip1));
        QVERIFY(!strVip1.contains(QStringLiteral("systemPassword")));
    }

    // A page loaded in a visit stays with its box when the venue data arrives again during
    // the visit: selecting the box again asks the cloud for nothing, and the box's other
    // fields follow the answer. The next visit asks for the page again.
    void venueDataKeepsLoadedPages()
    {
        CModuleManager* pManager = manager();
        pManager->open(kBox);
        QVERIFY(viewBox(kBox102));
        QVERIFY(renameBoxInCloud(kBox102, QStringLiteral("102 豪包")));
        pManager->refreshData();
        QTRY_VERIFY(venueDataAnswered());
        const Template* pStored = storedBox(kBox102);
        QVERIFY(pStored);
        QVERIFY(!pStored->groups.empty());
        QCOMPARE(pStored->strName, QStringLiteral("102 豪包"));
        // The page's name row shows the name the list gives.
        QCOMPARE(pStored->groups[0].params[0].strValue, QStringLiteral("102 豪包"));
        QVERIFY(storedBox(kBoxVip1)->groups.empty());

        m_cloud.clearRequests();
        pManager->selectTemplate(indexOf(kBox105));
        QVERIFY(m_cloud.waitForRequests(1)); // 105's page, never loaded
        QTRY_VERIFY(!pManager->templateAt(indexOf(kBox105)).groups.empty());
        m_cloud.clearRequests();
        pManager->selectTemplate(indexOf(kBox102));
        QVERIFY(pManager->paramCount() > 0);
        QTest::qWait(200);
        QCOMPARE(m_cloud.requests().size(), 0);

        // Left and opened again: the page is asked for anew and shows what the cloud holds.
        pManager->close();
        pManager->refreshData();
        QTRY_VERIFY(venueDataAnswered());
        m_cloud.clearRequests();
        pManager->open(kBox);
        // The first box's page and the venue's lists, asked for at every opening.
        QVERIFY(m_cloud.waitForRequests(2));
        QTRY_VERIFY(venueDataAnswered());
        m_cloud.clearRequests();
        QVERIFY(viewBox(kBox102));
        QCOMPARE(m_cloud.requests().size(), 1);
        QCOMPARE(m_cloud.requests()[0].request.query().queryItemValue(QStringLiteral("id")), QString::number(kBox102));
        pManager->selectSubtype(0);
        QCOMPARE(pManager->paramAt(0).strValue, QStringLiteral("102 豪包"));
    }

    // A basic user copies VIP1's skin, which the drop-down does not offer him, to the other
    // boxes of its model: they take the skin's own number, not the fallback.
    void copiedSkinKeepsItsNumber()
    {
        CModuleManager* pManager = manager();
        QSignalSpy succeeded(pManager, &CModuleManager::saveTemplatesSucceeded);
        pManager->open(kBox);
        QVERIFY(viewBox(kBoxVip1));
        pManager->selectSubtype(0);
        const int nRow = rowIndex(QStringLiteral("uiStyle"));
        QVERIFY(nRow >= 0);
        QCOMPARE(pManager->paramAt(nRow).strValue, QStringLiteral("缤纷"));
        pManager->applyStbPropertyToAll(nRow, true);
        QVERIFY(pManager->isTemplateModified());

        QCOMPARE(savedEntries(succeeded, 1),
                 entriesText({boxEntry(kBox101, QStringLiteral("101"), {{"settings", "uiStyle=8"}}),
                              boxEntry(kBox102, QStringLiteral("102"), {{"settings", "uiStyle=8"}}),
                              boxEntry(kBox103, QStringLiteral("103"), {{"settings", "uiStyle=8"}}),
                              boxEntry(kBox105, QStringLiteral("105"), {{"settings", "uiStyle=8"}})}));
    }

    // Venue data asked for before an upload ended shows the venue as it was before the
    // upload: it must not take back what the upload stored.
    void venueDataOlderThanTheUpload()
    {
        CModuleManager* pManager = manager();
        QSignalSpy succeeded(pManager, &CModuleManager::saveTemplatesSucceeded);
        pManager->open(kBox);
        QVERIFY(viewBox(kBox102));
        QVERIFY(setRow(QStringLiteral("name"), QStringLiteral("102 豪包")));
        QVERIFY(setRow(QStringLiteral("volumeMax"), QStringLiteral("70")));

        m_cloud.setCloudAnswerDelay([](const HttpRequest& request) {
            return request.query().queryItemValue(QStringLiteral("method")) == QLatin1String("init") ? 1500 : 0;
        });
        pManager->refreshData();
        QVERIFY(pManager->saveTemplates());
        QTRY_COMPARE(succeeded.count(), 1);
        QVERIFY(!venueDataAnswered()); // the venue data was asked for before and comes after
        QTRY_VERIFY(venueDataAnswered());

        QCOMPARE(storedBox(kBox102)->strName, QStringLiteral("102 豪包"));
        pManager->open(kBox);
        QCOMPARE(pManager->templateAt(indexOf(kBox102)).strName, QStringLiteral("102 豪包"));

        // Saving something else afterwards does not send the old name back.
        QVERIFY(viewBox(kBox105));
        QVERIFY(setRow(QStringLiteral("volumeMax"), QStringLiteral("60")));
        QCOMPARE(savedEntries(succeeded, 2),
                 entriesText({boxEntry(kBox105, QStringLiteral("105"), {{"settings", "volumeMax=60"}})}));
        QCOMPARE(m_cloud.venue().templateParam(kBox, kBox102).value("name").toString(), QStringLiteral("102 豪包"));

        // Venue data asked for after the upload is taken as it comes.
        m_cloud.setCloudAnswerDelay(nullptr);
        QVERIFY(renameBoxInCloud(kBox102, QStringLiteral("102 小包")));
        pManager->refreshData();
        QTRY_VERIFY(venueDataAnswered());
        QCOMPARE(storedBox(kBox102)->strName, QStringLiteral("102 小包"));
    }

    // The operator logs in as a user of another grade while a box's page holds his edits:
    // the login begins a session of its own, which keeps nothing of the one before, so
    // nothing of the edits goes up. Opened again, the module builds its pages for the new
    // grade.
    void loginOfAnotherGradeWhileEditing()
    {
        CModuleManager* pManager = manager();
        QSignalSpy succeeded(pManager, &CModuleManager::saveTemplatesSucceeded);
        pManager->open(kBox);
        QVERIFY(viewBox(kBox102));
        pManager->selectSubtype(1);
        const int nDebugRow = rowIndex(QStringLiteral("drinkDebugging"));
        QVERIFY(nDebugRow >= 0);
        QVERIFY(pManager->paramAt(nDebugRow).bReadOnly); // a basic user's page
        pManager->selectSubtype(0);
        QVERIFY(setRow(QStringLiteral("volumeMax"), QStringLiteral("70")));

        pManager->userLogin(QStringLiteral("admin"), QStringLiteral("zentro-demo"), QString());
        QTRY_VERIFY(venueDataAnswered());
        QVERIFY(pManager->isAdvancedUser());
        QVERIFY(!pManager->isTemplateModified());
        QCOMPARE(pManager->templateCount(), 0);
        m_cloud.clearRequests();
        QVERIFY(pManager->saveTemplates());
        QTest::qWait(200);
        QCOMPARE(m_venue.uploads().size(), 0);
        QCOMPARE(succeeded.count(), 0);
        QVERIFY(m_cloud.venue().templateParam(kBox, kBox102).value("settings").toString().contains("volumeMax=95"));

        pManager->open(kBox);
        QVERIFY(viewBox(kBox102));
        pManager->selectSubtype(1);
        QVERIFY(!pManager->paramAt(rowIndex(QStringLiteral("drinkDebugging"))).bReadOnly);
        pManager->selectSubtype(0);

        pManager->userLogin(QStringLiteral("installer"), QStringLiteral("ktv-2024"), QString());
        QTRY_VERIFY(venueDataAnswered());
        QVERIFY(!pManager->isAdvancedUser());
    }

    // Two boxes share a room name: each gets its own page, whichever is viewed first, and an
    // edit goes out under the box that was edited.
    void twoBoxesOfOneName_data()
    {
        QTest::addColumn<bool>("secondFirst");
        QTest::newRow("first box viewed first") << false;
        QTest::newRow("second box viewed first") << true;
    }

    void twoBoxesOfOneName()
    {
        QFETCH(bool, secondFirst);
        CModuleManager* pManager = manager();
        QSignalSpy succeeded(pManager, &CModuleManager::saveTemplatesSucceeded);
        QVERIFY(renameBoxInCloud(kBox103, QStringLiteral("102")));
        pManager->refreshData();
        QTRY_VERIFY(venueDataAnswered());

        pManager->open(kBox);
        QVERIFY(viewBox(secondFirst ? kBox103 : kBox102));
        QVERIFY(viewBox(secondFirst ? kBox102 : kBox103));
        for (const auto& box : {std::make_pair(kBox102, QStringLiteral("04:BC:87:2E:7A:12")),
                                std::make_pair(kBox103, QStringLiteral("24:59:0B:00:1C:03"))}) {
            pManager->selectTemplate(indexOf(box.first));
            QCOMPARE(pManager->templateAt(indexOf(box.first)).nId, box.first);
            const int nMac = rowIndex(QStringLiteral("mac"));
            QVERIFY(nMac >= 0);
            QCOMPARE(pManager->paramAt(nMac).strValue, box.second);
        }

        // The current box is the second one of that name.
        QVERIFY(setRow(QStringLiteral("volumeMax"), QStringLiteral("66")));
        QCOMPARE(savedEntries(succeeded, 1),
                 entriesText({boxEntry(kBox103, QStringLiteral("102"), {{"settings", "volumeMax=66"}})}));
    }

    // 101's cashier interface 锦帆SaaS (with a store id) is applied to every box before the
    // other boxes' pages came; they are fetched one after the other, 102's first, which
    // comes before the save, while the save's upload runs (the cloud answers it after 5 s)
    // or after it. The operator types a new room name for 101 while the upload runs, and so
    // stays in the module (and may type the old name back and save, which sends nothing), or
    // leaves when it ends and comes back for that edit. Another installer may set 102's
    // maximum volume between the upload and the next save. 102's page shows every row with
    // what the cloud holds, and the next save carries 101's name alone.
    void boxPageAroundTheUpload_data()
    {
        QTest::addColumn<PageComes>("page");
        QTest::addColumn<Stay>("stay");
        QTest::addColumn<bool>("otherInstaller");
        const std::pair<const char*, PageComes> pages[] = {
            {"page before the save", PageComes::BeforeTheSave},
            {"page during the upload", PageComes::DuringTheUpload},
            {"page after the upload", PageComes::AfterTheUpload},
        };
        for (const auto& page : pages) {
            for (const Stay stay : {Stay::EditDuringTheUpload, Stay::LeftAfterTheUpload}) {
                for (const bool bOther : {false, true}) {
                    QTest::addRow("%s, %s%s", page.first,
                                  stay == Stay::EditDuringTheUpload ? "edit during the upload" : "module left after the upload",
                                  bOther ? ", 102 changed by another installer" : "")
                        << page.second << stay << bOther;
                }
            }
        }
        QTest::newRow("page after the upload, edit during the upload undone and saved")
            << PageComes::AfterTheUpload << Stay::EditUndoneAndSaved << false;
    }

    void boxPageAroundTheUpload()
    {
        QFETCH(PageComes, page);
        QFETCH(Stay, stay);
        QFETCH(bool, otherInstaller);
        const bool editDuringUpload = stay != Stay::LeftAfterTheUpload;
        CModuleManager* pManager = manager();
        QSignalSpy succeeded(pManager, &CModuleManager::saveTemplatesSucceeded);
        const QString strInterface = QStringLiteral("drinkInterface");
        const QString strAddress = QStringLiteral("drinkAddress");
        const QString strNewName = QStringLiteral("101 豪包");
        const QString strCloudAddress = m_cloud.venue().templateParam(kBox, kBox102).value(strAddress).toString();
        QCOMPARE(strCloudAddress, QStringLiteral("192.168.10.5"));

        pManager->open(kBox);
        QVERIFY(viewBox(kBox101));
        // A save waits for the lists its visit asked for: they come first.
        QTRY_VERIFY(venueDataAnswered());
        // What 102's page shows, as 101's page of the same model shows it.
        QStringList pageTags;
        for (const ParamGroup& group : pManager->templateAt(indexOf(kBox101)).groups) {
            for (const Param& param : group.params)
                pageTags << param.strTag;
        }
        QVERIFY(setRow(strInterface, QStringLiteral("锦帆SaaS")));
        QVERIFY(setRow(strAddress, QStringLiteral("JF30000")));

        const int nPageMs = page == PageComes::DuringTheUpload ? 4500 : page == PageComes::AfterTheUpload ? 7000 : 0;
        const QString strBox102 = QString::number(kBox102);
        m_cloud.setCloudAnswerDelay([nPageMs, strBox102](const HttpRequest& request) {
            const QString strMethod = request.query().queryItemValue(QStringLiteral("method"));
            if (strMethod == QLatin1String("set_param"))
                return 5000;
            return strMethod == QLatin1String("get_param")
                    && request.query().queryItemValue(QStringLiteral("id")) == strBox102 ? nPageMs : 0;
        });
        pManager->selectSubtype(1);
        const int nInterfaceRow = rowIndex(strInterface);
        QVERIFY(nInterfaceRow >= 0);
        pManager->applyStbPropertyToAll(nInterfaceRow, true);
        pManager->selectSubtype(0);
        const auto pageCame = [&] { return pManager->templateAt(indexOf(kBox102)).rowByTag(strAddress) != nullptr; };
        const auto allPagesCame = [&] {
            for (int i = 0; i < pManager->templateCount(); ++i) {
                if (!pManager->templateAt(i).rowByTag(strAddress))
                    return false;
            }
            return true;
        };
        if (page == PageComes::BeforeTheSave)
            QTRY_VERIFY_WITH_TIMEOUT(allPagesCame(), 15000);
        QVERIFY(!pageCame() || page == PageComes::BeforeTheSave);

        // The save, and the edit while its upload runs.
        m_cloud.clearRequests();
        QVERIFY(pManager->saveTemplates());
        QVERIFY(boxes()->isUploading());
        if (editDuringUpload) {
            QVERIFY(setRow(QStringLiteral("name"), strNewName));
        }
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 10000);
        QCOMPARE(pageCame(), page != PageComes::AfterTheUpload);
        m_cloud.setCloudAnswerDelay(nullptr);
        QCOMPARE(pManager->isTemplateModified(), editDuringUpload);
        QList<HttpRequest> uploads = m_venue.uploads();
        QCOMPARE(uploads.size(), 1);
        QJsonObject expected102{{"settings", "drinkInterface=2"}};
        if (page == PageComes::BeforeTheSave)
            expected102.insert(strAddress, QString()); // the page came: the address followed the interface
        QCOMPARE(entriesText({entryOf(uploadEntries(uploads[0]), kBox102)}),
                 entriesText({boxEntry(kBox102, QStringLiteral("102"), expected102)}));
        int nSaves = 1;
        if (stay == Stay::EditUndoneAndSaved) {
            QVERIFY(!pageCame());
            QSignalSpy tips(pManager, &CModuleManager::messageTip);
            QVERIFY(setRow(QStringLiteral("name"), QStringLiteral("101")));
            QVERIFY(pManager->saveTemplates());
            ++nSaves;
            QTRY_COMPARE(succeeded.count(), nSaves);
            QCOMPARE(tips.count(), 1);
            QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("参数无修改"));
            QVERIFY(!pageCame());
            QVERIFY(setRow(QStringLiteral("name"), strNewName));
        }

        if (editDuringUpload) {
            // Still in the module: 102's page has every row, with what the cloud holds now.
            QTRY_VERIFY_WITH_TIMEOUT(pageCame(), 10000);
            const Template& box102 = pManager->templateAt(indexOf(kBox102));
            QStringList shownTags;
            for (const ParamGroup& group : box102.groups) {
                for (const Param& param : group.params)
                    shownTags << param.strTag;
            }
            QCOMPARE(shownTags, pageTags);
            QCOMPARE(box102.rowByTag(strInterface)->strValue, QStringLiteral("锦帆SaaS"));
            QCOMPARE(box102.rowByTag(strAddress)->strValue,
                     page == PageComes::BeforeTheSave ? QString() : strCloudAddress);
            pManager->selectTemplate(indexOf(kBox102));
            pManager->selectSubtype(1);
            QVERIFY(pManager->paramCount() > 2);
            pManager->selectSubtype(0);
        }
        // Every box's page that the copy asked for has come.
        QTRY_VERIFY_WITH_TIMEOUT(boxes()->findChildren<QHttpClient*>().isEmpty(), 15000);
        if (editDuringUpload)
            QVERIFY(allPagesCame());

        if (otherInstaller) {
            QVERIFY(m_venue.uploadAsAnotherInstaller(
                kBox, {QJsonObject{{"id", strBox102}, {"name", "102"}, {"settings", "volumeMax=80"}}}));
        }
        if (!editDuringUpload) {
            // The module was left when the upload ended; the edit is made in the next visit.
            pManager->close();
            pManager->refreshData();
            QTRY_VERIFY(venueDataAnswered());
            pManager->open(kBox);
            QVERIFY(viewBox(kBox101));
            QVERIFY(setRow(QStringLiteral("name"), strNewName));
        }

        QCOMPARE(savedEntries(succeeded, nSaves + 1),
                 entriesText({boxEntry(kBox101, strNewName, {{"name", strNewName}})}));
        const QJsonObject cloud102 = m_cloud.venue().templateParam(kBox, kBox102);
        const QString strSettings = cloud102.value(QStringLiteral("settings")).toString();
        QVERIFY2(strSettings.contains(QStringLiteral("drinkInterface=2")), qPrintable(strSettings));
        QVERIFY2(strSettings.contains(otherInstaller ? QStringLiteral("volumeMax=80") : QStringLiteral("volumeMax=95")),
                 qPrintable(strSettings));
        QCOMPARE(cloud102.value(strAddress).toString(), page == PageComes::BeforeTheSave ? QString() : strCloudAddress);
    }

    // 101's settings (with 最大音量 70) are copied to the boxes of its model before their
    // pages came, and saved; the operator types a new room name for 101 while the upload
    // runs, so he stays in the module. Selected after the upload, 102 shows its own page: its
    // own hardware address and every row, with the values copied; the next save carries
    // 101's name alone.
    void settingsCopiedBeforeThePage()
    {
        CModuleManager* pManager = manager();
        QSignalSpy succeeded(pManager, &CModuleManager::saveTemplatesSucceeded);
        pManager->open(kBox);
        QVERIFY(viewBox(kBox101));
        QTRY_VERIFY(venueDataAnswered());
        QVERIFY(setRow(QStringLiteral("volumeMax"), QStringLiteral("70")));
        QVERIFY(pManager->templateAt(indexOf(kBox102)).groups.empty());
        pManager->applyStbSettingToAll(indexOf(kBox101), true);
        QVERIFY(!pManager->templateAt(indexOf(kBox102)).rowByTag(QStringLiteral("mac")));

        m_cloud.setCloudAnswerDelay([](const HttpRequest& request) {
            return request.query().queryItemValue(QStringLiteral("method")) == QLatin1String("set_param") ? 2000 : 0;
        });
        m_cloud.clearRequests();
        QVERIFY(pManager->saveTemplates());
        QVERIFY(setRow(QStringLiteral("name"), QStringLiteral("101 豪包")));
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 10000);
        m_cloud.setCloudAnswerDelay(nullptr);
        const QList<HttpRequest> uploads = m_venue.uploads();
        QCOMPARE(uploads.size(), 1);
        const QString strSent102 = entryOf(uploadEntries(uploads[0]), kBox102).value(QStringLiteral("settings")).toString();
        QVERIFY2(strSent102.contains(QStringLiteral("volumeMax=70")), qPrintable(strSent102));
        QVERIFY(pManager->isTemplateModified());

        QVERIFY(viewBox(kBox102));
        QTRY_VERIFY(pManager->templateAt(indexOf(kBox102)).rowByTag(QStringLiteral("mac")));
        const Template& box102 = pManager->templateAt(indexOf(kBox102));
        QCOMPARE(box102.rowByTag(QStringLiteral("mac"))->strValue, QStringLiteral("04:BC:87:2E:7A:12"));
        QCOMPARE(box102.rowByTag(QStringLiteral("volumeMax"))->strValue, QStringLiteral("70"));
        QCOMPARE(box102.rowByTag(QStringLiteral("name"))->strValue, QStringLiteral("102"));

        QCOMPARE(savedEntries(succeeded, 2),
                 entriesText({boxEntry(kBox101, QStringLiteral("101 豪包"), {{"name", "101 豪包"}})}));
        QVERIFY(m_cloud.venue().templateParam(kBox, kBox102).value("settings").toString().contains("volumeMax=70"));
    }

    // 101's settings are copied to the boxes of its model before their pages came, and the
    // cloud refuses 102's page. Selected, 102 shows only the copied rows: the operator is told
    // that its page did not come, as for a box showing nothing, whether the copied rows were
    // saved meanwhile or not; selecting 102 again brings its page with the copied values.
    void copiedRowsOfAFailedPage_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("copied rows not saved") << false;
        QTest::newRow("copied rows sent by a save") << true;
    }

    void copiedRowsOfAFailedPage()
    {
        QFETCH(bool, saved);
        CModuleManager* pManager = manager();
        QSignalSpy succeeded(pManager, &CModuleManager::saveTemplatesSucceeded);
        const QString strBox102 = QString::number(kBox102);
        pManager->open(kBox);
        QVERIFY(viewBox(kBox101));
        QTRY_VERIFY(venueDataAnswered());
        QVERIFY(setRow(QStringLiteral("volumeMax"), QStringLiteral("70")));
        m_cloud.setCloudRefusal([strBox102](const HttpRequest& request) {
            return request.query().queryItemValue(QStringLiteral("method")) == QLatin1String("get_param")
                    && request.query().queryItemValue(QStringLiteral("id")) == strBox102 ? 503 : 0;
        });
        m_cloud.clearRequests();
        pManager->applyStbSettingToAll(indexOf(kBox101), true);
        // The copy asks for the pages it lacks; 102's is refused.
        QTRY_VERIFY_WITH_TIMEOUT(boxes()->findChildren<QHttpClient*>().isEmpty(), 15000);
        QVERIFY(!pManager->templateAt(indexOf(kBox102)).rowByTag(QStringLiteral("mac")));
        if (saved) {
            QVERIFY(pManager->saveTemplates());
            QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 10000);
            QVERIFY(storedBox(kBox102) && storedBox(kBox102)->bSentBeforePage);
        }

        QSignalSpy tips(pManager, &CModuleManager::messageTip);
        m_cloud.clearRequests();
        pManager->selectTemplate(indexOf(kBox102));
        QTRY_COMPARE_WITH_TIMEOUT(tips.count(), 1, 10000);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("模板参数加载失败，请重新选择此模板"));
        QCOMPARE(m_cloud.requests().size(), 1);
        QCOMPARE(m_cloud.requests().at(0).nStatus, 503);
        QVERIFY(!pManager->templateAt(indexOf(kBox102)).rowByTag(QStringLiteral("mac")));

        m_cloud.setCloudRefusal(nullptr);
        pManager->selectTemplate(indexOf(kBox101));
        pManager->selectTemplate(indexOf(kBox102));
        QTRY_VERIFY_WITH_TIMEOUT(pManager->templateAt(indexOf(kBox102)).rowByTag(QStringLiteral("mac")), 10000);
        const Template& box102 = pManager->templateAt(indexOf(kBox102));
        QCOMPARE(box102.rowByTag(QStringLiteral("mac"))->strValue, QStringLiteral("04:BC:87:2E:7A:12"));
        QCOMPARE(box102.rowByTag(QStringLiteral("volumeMax"))->strValue, QStringLiteral("70"));
        QCOMPARE(tips.count(), 1);
        QCOMPARE(pManager->isTemplateModified(), !saved);
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestLateAnswers)

#include "tst_lateanswers.moc"
