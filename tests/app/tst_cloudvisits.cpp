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

#include <functional>

// Every visit of a module starts from what the cloud holds at that visit, against the cloud
// stand-in serving copies of the demo's two venues. Another installer's change is a real
// second client's upload made between two visits; a whole value (a spotlight's style, a
// controller's joined group, a box's address row) saved in the second visit must keep it. A
// login into the second venue, whose template ids repeat the first venue's, shows and
// uploads nothing of the first. A list answered after a later one changes nothing, and a
// name the operator chose that the list of now brings too keeps his save from going up.
namespace {

const QString kBox = QStringLiteral("setTopBox");
const QString kSpotlight = QStringLiteral("spotlight");
const QString kController = QStringLiteral("controller");
constexpr int kClub = DemoVenueCloud::kClubId;
constexpr int kSecondClub = DemoVenueCloud::kSecondClubId;
const int kBox101 = 623045905;
const int kBox102 = 623045906;
const int kBox105 = 600007173;

QString method(const HttpRequest& request)
{
    return request.query().queryItemValue(QStringLiteral("method"));
}

QJsonArray uploadEntries(const HttpRequest& upload)
{
    return QJsonDocument::fromJson(upload.body).object().value(QStringLiteral("data")).toArray();
}

QJsonObject entryOf(const QJsonArray& entries, int nId)
{
    for (const QJsonValue& entry : entries) {
        if (entry.toObject().value(QStringLiteral("id")).toString() == QString::number(nId))
            return entry.toObject();
    }
    return QJsonObject();
}

QString text(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The whole values whose change by another installer a later visit must keep.
enum class WholeValue { SpotlightStyle, ControllerGroup, BoxAddressRow };

// When the venue data asked for on leaving the module arrive.
enum class VenueData { BeforeTheVisit, AfterTheSave };

// What the first venue still has on its way when the operator logs into the second.
enum class Leftover { Nothing, LateAnswers, RunningUpload, FailedUpload };

// What another installer does to the spotlight templates while the operator is elsewhere.
enum class ListChange { Added, Renamed, Removed };
const std::pair<const char*, ListChange> kListChanges[] = {
    {"a template added", ListChange::Added},
    {"403 renamed", ListChange::Renamed},
    {"403 removed", ListChange::Removed},
};
// Where the operator was when the list was last read.
enum class LastRead { AtTheLogin, OnLeavingAModule };
// When the list the visit asks for arrives.
enum class VisitList { BeforeTheEdit, AfterTheEdit, AfterTheSave };

// Which request for the lists is answered late, after a later one.
enum class LateRequest { Leaving, Opening, Login };
// How another installer, and the operator before the list of now has come, give a template
// the name "灯光-新增": by adding a template or by renaming one.
enum class Naming { Adds, Renames };
// When the list of now arrives: before the save, or while the save waits for it.
enum class ListOfNow { BeforeTheSave, WhileTheSaveWaits };

// Who logs in again in the middle of work.
enum class Relogin { SameUserAndVenue, AnotherUser, AnotherVenue };
// What the work is when the login comes: edits not saved yet, or an upload that fails.
enum class Work { UnsavedEdits, FailingUpload };

} // namespace

Q_DECLARE_METATYPE(WholeValue)
Q_DECLARE_METATYPE(VenueData)
Q_DECLARE_METATYPE(Leftover)
Q_DECLARE_METATYPE(ListChange)
Q_DECLARE_METATYPE(LastRead)
Q_DECLARE_METATYPE(VisitList)
Q_DECLARE_METATYPE(LateRequest)
Q_DECLARE_METATYPE(Naming)
Q_DECLARE_METATYPE(ListOfNow)
Q_DECLARE_METATYPE(Relogin)
Q_DECLARE_METATYPE(Work)

class TestCloudVisits : public QObject
{
    Q_OBJECT

    CMainApp* app() const { return static_cast<CMainApp*>(QCoreApplication::instance()); }
    CModuleManager* manager() const { return app()->moduleManager(); }
    CModule* module(const QString& strId) const { return manager()->moduleById(strId); }

    bool venueDataAnswered() const { return ::venueDataAnswered(manager()); }

    // No request of the module runs any more.
    bool moduleIdle(const QString& strModule) const
    {
        return module(strModule)->findChildren<QHttpClient*>().isEmpty();
    }

    int indexOf(int nId) const
    {
        for (int i = 0; i < manager()->templateCount(); ++i) {
            if (manager()->templateAt(i).nId == nId)
                return i;
        }
        return -1;
    }

    // Selects the template and waits for its page in the edited copy.
    bool view(int nId)
    {
        const int nIndex = indexOf(nId);
        if (nIndex < 0)
            return false;
        manager()->selectTemplate(nIndex);
        return QTest::qWaitFor([&] { return !manager()->templateAt(nIndex).groups.empty(); }, 10000);
    }

    // The row of the current template's group with that label; -1 when there is none.
    int rowOf(int nGroup, const QString& strLabel)
    {
        manager()->selectSubtype(nGroup);
        for (int i = 0; i < manager()->paramCount(); ++i) {
            if (manager()->paramAt(i).strLabel == strLabel)
                return i;
        }
        return -1;
    }

    QString valueOf(int nGroup, const QString& strLabel)
    {
        const int nRow = rowOf(nGroup, strLabel);
        return nRow < 0 ? QStringLiteral("<no row %1>").arg(strLabel) : manager()->paramAt(nRow).strValue;
    }

    // Sets a row as the page does, through its label; true when the edited copy took it.
    bool setValue(int nGroup, const QString& strLabel, const QString& strValue)
    {
        if (rowOf(nGroup, strLabel) < 0)
            return false;
        manager()->setTemplateProperty(strLabel, strValue);
        return valueOf(nGroup, strLabel) == strValue;
    }

    // The operator opens the module from the home page.
    bool visit(const QString& strModule, int nId)
    {
        manager()->open(strModule);
        return view(nId);
    }

    // The operator leaves the module page: the frame asks for the venue data again.
    void leave()
    {
        manager()->close();
        manager()->refreshData();
    }

    // Another installer's upload, made by a client of its own: a device module's upload
    // lists every template of the venue, the given changes on the template nId; a box upload
    // names the one box.
    bool otherInstallerUploads(const QString& strModule, int nId, const QJsonObject& changes, int nClub = kClub)
    {
        QJsonArray entries;
        for (const QJsonValue& value : cloudList(strModule, nClub)) {
            const int nEntryId = int(value.toObject().value(QStringLiteral("id")).toDouble());
            if (strModule == kBox && nEntryId != nId)
                continue;
            QJsonObject entry = nEntryId == nId ? changes : QJsonObject();
            entry.insert(QStringLiteral("id"), QString::number(nEntryId));
            entry.insert(QStringLiteral("name"), value.toObject().value(QStringLiteral("name")).toString());
            entries.append(entry);
        }
        return m_venue.uploadAsAnotherInstaller(strModule, entries, nClub);
    }

    // Another installer changes the spotlight list: adds a template, renames 403 or removes it.
    bool otherInstallerChangesTheList(ListChange change)
    {
        QJsonArray entries;
        for (const QJsonValue& value : cloudList(kSpotlight)) {
            const int nEntryId = int(value.toObject().value(QStringLiteral("id")).toDouble());
            QString strName = value.toObject().value(QStringLiteral("name")).toString();
            if (nEntryId == 403 && change == ListChange::Removed)
                continue;
            if (nEntryId == 403 && change == ListChange::Renamed)
                strName = QStringLiteral("迷你包房灯光(改)");
            entries.append(QJsonObject{{"id", QString::number(nEntryId)}, {"name", strName}});
        }
        if (change == ListChange::Added)
            entries.append(QJsonObject{{"id", "0"}, {"name", "大厅灯光"}, {"style", "主灯=2|门牌灯=8"}});
        return m_venue.uploadAsAnotherInstaller(kSpotlight, entries);
    }

    // The module's templates as the cloud lists them.
    QJsonArray cloudList(const QString& strModule, int nClub = kClub) const
    {
        return m_cloud.venue(nClub).deviceTemplates().value(strModule).toArray();
    }

    QStringList cloudNames(const QString& strModule, int nClub = kClub) const
    {
        QStringList names;
        for (const QJsonValue& value : cloudList(strModule, nClub))
            names << QString::number(qint64(value.toObject().value(QStringLiteral("id")).toDouble())) + QLatin1Char(':')
                         + value.toObject().value(QStringLiteral("name")).toString();
        return names;
    }

    // Whether an upload's entries carry 401's 主灯 灯光4 and of the others their ids and
    // names only.
    static bool carriesOnly401sChange(const QJsonArray& entries)
    {
        for (const QJsonValue& entry : entries) {
            const QJsonObject object = entry.toObject();
            const bool bChanged = object.value(QStringLiteral("id")).toString() == QLatin1String("401");
            if (bChanged ? object.value(QStringLiteral("style")).toString() != QStringLiteral("主灯=4|筒灯=2|灯带=3|射灯=0|门牌灯=8")
                         : object.size() != 2)
                return false;
        }
        return true;
    }

    static QString entriesText(const QJsonArray& entries)
    {
        return QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact));
    }

    static QStringList entryNames(const QJsonArray& entries)
    {
        QStringList names;
        for (const QJsonValue& entry : entries)
            names << entry.toObject().value(QStringLiteral("id")).toString() + QLatin1Char(':')
                         + entry.toObject().value(QStringLiteral("name")).toString();
        return names;
    }

    QJsonObject cloudParam(const QString& strModule, int nId, int nClub = kClub) const
    {
        return m_cloud.venue(nClub).templateParam(strModule, nId);
    }

    // Saves and waits for the save's end; then the one upload it made, or an empty request.
    HttpRequest save()
    {
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        m_cloud.clearRequests();
        if (!manager()->saveTemplates() || !QTest::qWaitFor([&] { return succeeded.count() == 1; }, 15000))
            return HttpRequest();
        const QList<HttpRequest> posts = m_venue.uploads();
        return posts.size() == 1 ? posts[0] : HttpRequest();
    }

    bool logIn(const QString& strUser, const QString& strPassword, int nClub)
    {
        manager()->setLoginAgain(true); // the user menu's "退出登录"
        manager()->userLogin(strUser, strPassword, QString());
        return QTest::qWaitFor([&] { return !manager()->loginAgain() && manager()->clubId() == nClub; }, 10000);
    }

    // The edited copy's templates as "id:name".
    QStringList editedNames() const
    {
        QStringList names;
        for (int i = 0; i < manager()->templateCount(); ++i)
            names << QString::number(manager()->templateAt(i).nId) + QLatin1Char(':') + manager()->templateAt(i).strName;
        return names;
    }

    QStringList listNames(const QString& strModule) const
    {
        QStringList names;
        for (const Template& tmpl : module(strModule)->m_data.templates)
            names << QString::number(tmpl.nId) + QLatin1Char(':') + tmpl.strName;
        return names;
    }

    // Sends a request for the lists (the method "init" or "login") through send and has the
    // stand-in answer it after kLateMs, refused when bRefused, with the venue as it is now.
    // The requests after it are answered at once.
    bool askedLate(const QString& strMethod, bool bRefused, const std::function<void()>& send)
    {
        m_cloud.clearRequests();
        m_cloud.setCloudAnswerDelay([strMethod](const HttpRequest& request) {
            return method(request) == strMethod ? kLateMs : 0;
        });
        m_cloud.setCloudRefusal([strMethod, bRefused](const HttpRequest& request) {
            return bRefused && method(request) == strMethod ? 503 : 0;
        });
        send();
        // Its answer is made as the request arrives.
        const bool bArrived = QTest::qWaitFor([&] {
            for (const CloudRequest& request : m_cloud.requests()) {
                if (method(request.request) == strMethod)
                    return true;
            }
            return false;
        }, 10000);
        m_cloud.setCloudAnswerDelay(nullptr);
        m_cloud.setCloudRefusal(nullptr);
        return bArrived;
    }

    // How many of the "id:name" texts bear the name.
    static int bearers(const QStringList& idNames, const QString& strName)
    {
        int n = 0;
        for (const QString& strIdName : idNames)
            n += strIdName.section(QLatin1Char(':'), 1) == strName ? 1 : 0;
        return n;
    }

    // The texts of the tooltips told.
    static QStringList toldTexts(const QSignalSpy& tips)
    {
        QStringList told;
        for (const QList<QVariant>& tip : tips)
            told << tip.at(0).toString();
        return told;
    }

    // Another installer names a template of the module "灯光-新增" (box 102 "VIP9"): adds
    // one, or renames 403 (box 102).
    bool otherInstallerNames(const QString& strModule, Naming naming)
    {
        QJsonArray entries;
        if (strModule == kBox) {
            entries.append(QJsonObject{{"id", QString::number(kBox102)}, {"name", "VIP9"}});
            return m_venue.uploadAsAnotherInstaller(kBox, entries);
        }
        for (const QJsonValue& value : cloudList(kSpotlight)) {
            const int nEntryId = int(value.toObject().value(QStringLiteral("id")).toDouble());
            const bool bRenamed = naming == Naming::Renames && nEntryId == 403;
            entries.append(QJsonObject{{"id", QString::number(nEntryId)},
                                       {"name", bRenamed ? QStringLiteral("灯光-新增")
                                                         : value.toObject().value(QStringLiteral("name")).toString()}});
        }
        if (naming == Naming::Adds)
            entries.append(QJsonObject{{"id", "0"}, {"name", "灯光-新增"}, {"style", "主灯=3|门牌灯=8"}});
        return m_venue.uploadAsAnotherInstaller(kSpotlight, entries);
    }

    DemoVenueCloud m_venue;
    CloudSimulator& m_cloud = m_venue.cloud();
    static constexpr int kLateMs = 4500;

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY2(m_venue.start(), qPrintable(m_venue.errorString()));
        manager()->setRecord(true);
    }

    // Every case starts from the venues as delivered, the basic user of the first logged in
    // and its venue data loaded, nothing open.
    void init()
    {
        QVERIFY2(m_venue.reload(), qPrintable(m_venue.errorString()));
        m_cloud.setCloudAnswerDelay(nullptr);
        m_cloud.setCloudRefusal(nullptr);
        m_cloud.failUploads(0);
        QVERIFY(logIn(QStringLiteral("installer"), QStringLiteral("ktv-2024"), kClub));
        QTRY_VERIFY(venueDataAnswered());
        manager()->close();
        m_cloud.clearRequests();
    }

    void cleanup()
    {
        m_cloud.setCloudAnswerDelay(nullptr);
        m_cloud.setCloudRefusal(nullptr);
        m_cloud.failUploads(0);
        // Nothing of the case is still on its way: no upload, no page request, no client
        // waiting to be deleted.
        for (const QString& strModule : {kBox, kSpotlight, kController})
            QTRY_VERIFY_WITH_TIMEOUT(!module(strModule)->isUploading() && moduleIdle(strModule), 20000);
        QTRY_VERIFY(venueDataAnswered());
        manager()->close();
    }

    void cleanupTestCase()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_cloud.stop();
        QHttpClient::clearNetworkManagers();
    }

    // View a template, leave the module unchanged, let another installer change one part of
    // a whole value, come back, change another part and save: the upload keeps the other
    // installer's part.
    void wholeValueKeepsTheOtherInstallersChange_data()
    {
        QTest::addColumn<WholeValue>("value");
        QTest::addColumn<VenueData>("venueData");
        const std::pair<const char*, WholeValue> values[] = {
            {"spotlight style", WholeValue::SpotlightStyle},
            {"controller group", WholeValue::ControllerGroup},
            {"box address row", WholeValue::BoxAddressRow},
        };
        for (const auto& value : values) {
            QTest::addRow("%s, venue data before the visit", value.first) << value.second << VenueData::BeforeTheVisit;
            QTest::addRow("%s, venue data after the save", value.first) << value.second << VenueData::AfterTheSave;
        }
    }

    void wholeValueKeepsTheOtherInstallersChange()
    {
        QFETCH(WholeValue, value);
        QFETCH(VenueData, venueData);

        const QString strRecv = cloudParam(kController, 201).value(QStringLiteral("recv")).toString();
        QStringList recv = strRecv.split(QLatin1Char('|'));
        QCOMPARE(recv.size(), 20);

        QString strModule;
        int nId = 0;
        QJsonObject otherChange;
        switch (value) {
        case WholeValue::SpotlightStyle:
            strModule = kSpotlight;
            nId = 401;
            otherChange.insert(QStringLiteral("style"), QStringLiteral("主灯=1|筒灯=5|灯带=3|射灯=0|门牌灯=8"));
            break;
        case WholeValue::ControllerGroup: {
            strModule = kController;
            nId = 201;
            QStringList other = recv;
            other[2] = QStringLiteral("55 AA 20 03");
            otherChange.insert(QStringLiteral("recv"), other.join(QLatin1Char('|')));
            break;
        }
        case WholeValue::BoxAddressRow:
            strModule = kBox;
            nId = kBox105;
            otherChange.insert(QStringLiteral("settings"), QStringLiteral("dns2=1.1.1.1"));
            break;
        }

        if (venueData == VenueData::AfterTheSave) {
            m_cloud.setCloudAnswerDelay([](const HttpRequest& request) {
                return method(request) == QLatin1String("init") ? 3000 : 0;
            });
        }
        // The first visit only looks.
        QVERIFY(visit(strModule, nId));
        leave();
        if (venueData == VenueData::BeforeTheVisit)
            QTRY_VERIFY(venueDataAnswered());
        QVERIFY(otherInstallerUploads(strModule, nId, otherChange));

        QVERIFY(visit(strModule, nId));
        QJsonObject expected;
        expected.insert(QStringLiteral("id"), QString::number(nId));
        switch (value) {
        case WholeValue::SpotlightStyle:
            QCOMPARE(valueOf(0, QStringLiteral("筒灯:")), QStringLiteral("灯光5"));
            QVERIFY(setValue(0, QStringLiteral("主灯:"), QStringLiteral("灯光4")));
            expected.insert(QStringLiteral("name"), QStringLiteral("标准包房灯光"));
            expected.insert(QStringLiteral("style"), QStringLiteral("主灯=4|筒灯=5|灯带=3|射灯=0|门牌灯=8"));
            break;
        case WholeValue::ControllerGroup:
            QCOMPARE(valueOf(3, QStringLiteral("Mic音量+:")), QStringLiteral("55 AA 20 03"));
            QVERIFY(setValue(3, QStringLiteral("音乐音量+:"), QStringLiteral("55 AA 20 01")));
            recv[0] = QStringLiteral("55 AA 20 01");
            recv[2] = QStringLiteral("55 AA 20 03");
            expected.insert(QStringLiteral("name"), QStringLiteral("标准中控"));
            expected.insert(QStringLiteral("recv"), recv.join(QLatin1Char('|')));
            break;
        case WholeValue::BoxAddressRow: {
            QStringList address = valueOf(2, QStringLiteral("本地IP配置:")).split(QLatin1Char('|'));
            QCOMPARE(address.size(), 6);
            QCOMPARE(address[5], QStringLiteral("1.1.1.1"));
            address[3] = QStringLiteral("192.168.10.254");
            QVERIFY(setValue(2, QStringLiteral("本地IP配置:"), address.join(QLatin1Char('|'))));
            expected.insert(QStringLiteral("name"), QStringLiteral("105"));
            expected.insert(QStringLiteral("settings"),
                            QStringLiteral("dns=114.114.114.114^dns2=1.1.1.1^gateway=192.168.10.254^ipAssignment=1"
                                           "^netmask=255.255.255.0^staticIp=192.168.10.105"));
            expected.insert(QStringLiteral("configHost"), QStringLiteral("winapp"));
            expected.insert(QStringLiteral("configUser"), QStringLiteral("installer"));
            break;
        }
        }
        manager()->selectSubtype(0);

        const HttpRequest upload = save();
        QCOMPARE(method(upload), QStringLiteral("set_param"));
        QCOMPARE(upload.query().queryItemValue(QStringLiteral("clubid")), QString::number(kClub));
        QCOMPARE(text(entryOf(uploadEntries(upload), nId)), text(expected));
        // The module's other templates go up as they are: their ids and names only.
        for (const QJsonValue& entry : uploadEntries(upload)) {
            if (entry.toObject().value(QStringLiteral("id")).toString() != QString::number(nId))
                QCOMPARE(entry.toObject().size(), 2);
        }
        QTRY_VERIFY(venueDataAnswered());

        const QJsonObject stored = cloudParam(strModule, nId);
        switch (value) {
        case WholeValue::SpotlightStyle:
            QCOMPARE(stored.value(QStringLiteral("style")).toString(), expected.value(QStringLiteral("style")).toString());
            break;
        case WholeValue::ControllerGroup:
            QCOMPARE(stored.value(QStringLiteral("recv")).toString(), expected.value(QStringLiteral("recv")).toString());
            break;
        case WholeValue::BoxAddressRow:
            QVERIFY2(stored.value(QStringLiteral("settings")).toString().contains(QStringLiteral("^dns2=1.1.1.1")),
                     qPrintable(stored.value(QStringLiteral("settings")).toString()));
            break;
        }
    }

    // While the operator is on the home page another installer adds a spotlight template,
    // renames 403 or removes it. The operator opens the module, changes 401 and saves: the
    // upload lists the templates as the cloud holds them, with 401's change, whenever the
    // list the visit asked for arrives (before the edit, after it, after the save).
    void visitStartsFromTheListOfNow_data()
    {
        QTest::addColumn<ListChange>("change");
        QTest::addColumn<LastRead>("lastRead");
        QTest::addColumn<VisitList>("visitList");
        for (const auto& change : kListChanges) {
            QTest::addRow("%s after the login", change.first) << change.second << LastRead::AtTheLogin
                                                              << VisitList::BeforeTheEdit;
            QTest::addRow("%s after leaving a module", change.first) << change.second << LastRead::OnLeavingAModule
                                                                     << VisitList::BeforeTheEdit;
            QTest::addRow("%s, the list arrives after the edit", change.first)
                << change.second << LastRead::OnLeavingAModule << VisitList::AfterTheEdit;
            QTest::addRow("%s, the list arrives after the save", change.first)
                << change.second << LastRead::AtTheLogin << VisitList::AfterTheSave;
        }
    }

    void visitStartsFromTheListOfNow()
    {
        QFETCH(ListChange, change);
        QFETCH(LastRead, lastRead);
        QFETCH(VisitList, visitList);

        if (lastRead == LastRead::OnLeavingAModule) {
            QVERIFY(visit(kController, 201));
            leave();
            QTRY_VERIFY(venueDataAnswered());
        }
        QCOMPARE(listNames(kSpotlight), QStringList({"401:标准包房灯光", "402:豪华包房灯光", "403:迷你包房灯光"}));
        QVERIFY(otherInstallerChangesTheList(change));
        const QStringList cloudBefore = cloudNames(kSpotlight);

        if (visitList != VisitList::BeforeTheEdit) {
            m_cloud.setCloudAnswerDelay([](const HttpRequest& request) {
                return method(request) == QLatin1String("init") ? 2000 : 0;
            });
        }
        QVERIFY(visit(kSpotlight, 401));
        if (visitList == VisitList::BeforeTheEdit)
            QTRY_VERIFY(venueDataAnswered());
        QVERIFY(setValue(0, QStringLiteral("主灯:"), QStringLiteral("灯光4")));
        if (visitList == VisitList::AfterTheEdit) {
            QVERIFY(!venueDataAnswered());
            QTRY_VERIFY_WITH_TIMEOUT(venueDataAnswered(), 10000);
            // The list that came leaves the edit and the template on screen alone.
            QVERIFY(manager()->isTemplateModified());
            QCOMPARE(manager()->templateAt(manager()->cache().curTemplate).nId, 401);
            QCOMPARE(manager()->curRoom(), manager()->cache().curTemplate);
            QCOMPARE(valueOf(0, QStringLiteral("主灯:")), QStringLiteral("灯光4"));
        } else if (visitList == VisitList::AfterTheSave) {
            QVERIFY(!venueDataAnswered());
        }
        manager()->selectSubtype(0);

        // The upload: the cloud's list of now, with the one change.
        const HttpRequest upload = save();
        const QJsonArray entries = uploadEntries(upload);
        QCOMPARE(entryNames(entries), cloudBefore);
        // A save never goes up before the list of its visit.
        QVERIFY(venueDataAnswered());
        QVERIFY2(carriesOnly401sChange(entries), qPrintable(entriesText(entries)));
        // The cloud keeps the other installer's change.
        QCOMPARE(cloudNames(kSpotlight), cloudBefore);
        if (change == ListChange::Added) {
            const int nAdded = cloudBefore.last().section(QLatin1Char(':'), 0, 0).toInt();
            QCOMPARE(cloudParam(kSpotlight, nAdded).value(QStringLiteral("style")).toString(),
                     QStringLiteral("主灯=2|门牌灯=8"));
        }
        QCOMPARE(m_cloud.venue().templateCount(kSpotlight), change == ListChange::Added ? 4
                                                             : change == ListChange::Removed ? 2 : 3);
    }

    // Both change the list during a visit: the operator changes 401, renames 402, removes
    // 403 and adds a copy of 401; meanwhile another installer removes 401, renames 402 and
    // adds a template. A list that arrives then (asked for on leaving the module just before
    // opening it) keeps both: the operator's rename wins, 403 stays removed, the changed 401
    // is made anew.
    void bothChangeTheList()
    {
        QVERIFY(visit(kSpotlight, 401));
        QTRY_VERIFY(venueDataAnswered());
        QVERIFY(setValue(0, QStringLiteral("主灯:"), QStringLiteral("灯光4")));
        QVERIFY(view(402));
        QVERIFY(setValue(0, QStringLiteral("模板名称:"), QStringLiteral("豪华包房灯光(新)")));
        QVERIFY(manager()->removeTemplate(indexOf(403)));
        manager()->selectTemplate(indexOf(401));
        QVERIFY(manager()->addTemplate(QStringLiteral("派对灯光")) >= 0);

        QJsonArray entries;
        entries.append(QJsonObject{{"id", "402"}, {"name", "豪华包房灯光(他)"}});
        entries.append(QJsonObject{{"id", "403"}, {"name", "迷你包房灯光"}});
        entries.append(QJsonObject{{"id", "0"}, {"name", "大厅灯光"}, {"style", "主灯=2|门牌灯=8"}});
        QVERIFY(m_venue.uploadAsAnotherInstaller(kSpotlight, entries));
        const QString strAdded = cloudNames(kSpotlight).last();
        QCOMPARE(strAdded.section(QLatin1Char(':'), 1), QStringLiteral("大厅灯光"));
        manager()->refreshData();
        QTRY_VERIFY(venueDataAnswered());

        const QStringList edited({"402:豪华包房灯光(新)", strAdded, "0:标准包房灯光", "0:派对灯光"});
        QCOMPARE(editedNames(), edited);
        // The template on screen stays on screen.
        QCOMPARE(manager()->templateAt(manager()->cache().curTemplate).strName, QStringLiteral("标准包房灯光"));
        QCOMPARE(manager()->curRoom(), manager()->cache().curTemplate);
        QCOMPARE(valueOf(0, QStringLiteral("主灯:")), QStringLiteral("灯光4"));
        QVERIFY(manager()->isTemplateModified());
        manager()->selectSubtype(0);

        const QJsonArray sent = uploadEntries(save());
        QCOMPARE(entryNames(sent), edited);
        QCOMPARE(text(sent.at(0).toObject()), text({{"id", "402"}, {"name", "豪华包房灯光(新)"}}));
        QCOMPARE(sent.at(1).toObject().size(), 2);
        for (int i : {2, 3})
            QCOMPARE(sent.at(i).toObject().value(QStringLiteral("style")).toString(),
                     QStringLiteral("主灯=4|筒灯=2|灯带=3|射灯=0|门牌灯=8"));
        const QStringList cloud = cloudNames(kSpotlight);
        QCOMPARE(cloud.size(), 4);
        QCOMPARE(cloud.mid(0, 2), QStringList({"402:豪华包房灯光(新)", strAdded}));
        QCOMPARE(cloud.at(2).section(QLatin1Char(':'), 1), QStringLiteral("标准包房灯光"));
        QCOMPARE(cloud.at(3).section(QLatin1Char(':'), 1), QStringLiteral("派对灯光"));
        // The new templates took the ids the cloud gave them.
        QTRY_COMPARE(editedNames(), cloud);
    }

    // The lists are asked for on leaving the module, on opening it and with a login; one of
    // these requests is answered late, after a later one, with the spotlight list as it was
    // before another installer added a template, renamed 403 or removed it. The late answer
    // changes no list, no page and no edit, and its failure brings neither the login page
    // nor "连接云服务器失败！" (but for the login the login page waits for): 401's change goes
    // up with the list of now, and the cloud keeps the other installer's change.
    void olderListAnswerChangesNothing_data()
    {
        QTest::addColumn<LateRequest>("late");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<ListChange>("change");
        const std::pair<const char*, LateRequest> requests[] = {
            {"leaving", LateRequest::Leaving},
            {"opening", LateRequest::Opening},
            {"login", LateRequest::Login},
        };
        for (const auto& request : requests) {
            for (const auto& change : kListChanges) {
                QTest::addRow("%s answered late, %s", request.first, change.first)
                    << request.second << false << change.second;
                QTest::addRow("%s refused late, %s", request.first, change.first)
                    << request.second << true << change.second;
            }
        }
    }

    void olderListAnswerChangesNothing()
    {
        QFETCH(LateRequest, late);
        QFETCH(bool, refused);
        QFETCH(ListChange, change);
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        const QStringList listBefore({"401:标准包房灯光", "402:豪华包房灯光", "403:迷你包房灯光"});

        switch (late) {
        case LateRequest::Leaving:
            QVERIFY(visit(kSpotlight, 401));
            QTRY_VERIFY(venueDataAnswered());
            QVERIFY(askedLate(QStringLiteral("init"), refused, [this] { leave(); }));
            break;
        case LateRequest::Opening:
            QVERIFY(askedLate(QStringLiteral("init"), refused, [this] { manager()->open(kSpotlight); }));
            QVERIFY(view(401));
            break;
        case LateRequest::Login:
            QVERIFY(visit(kSpotlight, 401));
            QTRY_VERIFY(venueDataAnswered());
            QVERIFY(askedLate(QStringLiteral("login"), refused, [this] {
                manager()->setLoginAgain(true);
                manager()->userLogin(QStringLiteral("installer"), QStringLiteral("ktv-2024"), QString());
            }));
            break;
        }
        QVERIFY(otherInstallerChangesTheList(change));
        const QStringList cloudNow = cloudNames(kSpotlight);
        QVERIFY(cloudNow != listBefore);
        if (late != LateRequest::Leaving)
            leave();
        QVERIFY(visit(kSpotlight, 401));
        QTRY_COMPARE(editedNames(), cloudNow);
        QVERIFY(setValue(0, QStringLiteral("主灯:"), QStringLiteral("灯光4")));
        QVERIFY2(!venueDataAnswered(), "the late answer came before the edit");

        QTRY_VERIFY_WITH_TIMEOUT(venueDataAnswered(), kLateMs + 10000);
        QTest::qWait(100);
        QCOMPARE(listNames(kSpotlight), cloudNow);
        QCOMPARE(editedNames(), cloudNow);
        QCOMPARE(manager()->templateAt(manager()->cache().curTemplate).nId, 401);
        QCOMPARE(valueOf(0, QStringLiteral("主灯:")), QStringLiteral("灯光4"));
        QVERIFY(manager()->isTemplateModified());
        if (late == LateRequest::Login && refused) {
            // The login the page waits for has failed: the page stays and says so.
            QVERIFY(manager()->loginAgain());
            QCOMPARE(toldTexts(tips), QStringList({"连接云服务器失败！"}));
            QVERIFY(logIn(QStringLiteral("installer"), QStringLiteral("ktv-2024"), kClub));
            QTRY_VERIFY(venueDataAnswered());
            QCOMPARE(editedNames(), cloudNow);
            QCOMPARE(valueOf(0, QStringLiteral("主灯:")), QStringLiteral("灯光4"));
        } else {
            QVERIFY(!manager()->loginAgain());
            QCOMPARE(toldTexts(tips), QStringList());
        }
        manager()->selectSubtype(0);

        const QJsonArray entries = uploadEntries(save());
        QCOMPARE(entryNames(entries), cloudNow);
        QVERIFY2(carriesOnly401sChange(entries), qPrintable(entriesText(entries)));
        QCOMPARE(cloudNames(kSpotlight), cloudNow);
        QCOMPARE(cloudParam(kSpotlight, 401).value(QStringLiteral("style")).toString(),
                 QStringLiteral("主灯=4|筒灯=2|灯带=3|射灯=0|门牌灯=8"));
    }

    // Another installer adds "灯光-新增" or renames 403 to it (box 102 to "VIP9"); the
    // operator opens the module, whose list of now comes late, and meanwhile adds
    // "灯光-新增" or renames 402 to it (box 101 to "VIP9"). Once the list has come, whether
    // before the save or while the save waits for it, nothing goes up: he is told which name
    // is taken, and his template, with its values and the modified mark, is the one on
    // screen. Renamed, it goes up beside the other installer's.
    void takenNameKeepsTheSave_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<Naming>("other");
        QTest::addColumn<Naming>("own");
        QTest::addColumn<ListOfNow>("listOfNow");
        const std::pair<const char*, Naming> namings[] = {{"adds", Naming::Adds}, {"renames", Naming::Renames}};
        const std::pair<const char*, ListOfNow> moments[] = {
            {"the list comes before the save", ListOfNow::BeforeTheSave},
            {"the list comes while the save waits", ListOfNow::WhileTheSaveWaits},
        };
        for (const auto& moment : moments) {
            for (const auto& other : namings) {
                for (const auto& own : namings) {
                    QTest::addRow("another installer %s, the operator %s, %s", other.first, own.first, moment.first)
                        << kSpotlight << other.second << own.second << moment.second;
                }
            }
            QTest::addRow("boxes renamed by both, %s", moment.first)
                << kBox << Naming::Renames << Naming::Renames << moment.second;
        }
    }

    void takenNameKeepsTheSave()
    {
        QFETCH(QString, module);
        QFETCH(Naming, other);
        QFETCH(Naming, own);
        QFETCH(ListOfNow, listOfNow);
        const bool bBoxes = module == kBox;
        const QString strTaken = bBoxes ? QStringLiteral("VIP9") : QStringLiteral("灯光-新增");
        const QString strNameRow = bBoxes ? QStringLiteral("包房名称:") : QStringLiteral("模板名称:");
        const int nOwnSource = bBoxes ? kBox101 : own == Naming::Adds ? 401 : 402;
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        QSignalSpy failed(manager(), &CModuleManager::saveTemplatesFailed);

        QVERIFY(otherInstallerNames(module, other));
        const QStringList cloudNow = cloudNames(module);
        QVERIFY(askedLate(QStringLiteral("init"), false, [&] { manager()->open(module); }));
        QVERIFY(view(nOwnSource));
        QCOMPARE(bearers(editedNames(), strTaken), 0);
        if (own == Naming::Adds) {
            QVERIFY(manager()->addTemplate(strTaken) >= 0);
        } else {
            QVERIFY(setValue(0, strNameRow, strTaken));
            manager()->selectSubtype(0);
        }
        QVERIFY(manager()->isTemplateModified());
        QVERIFY2(!venueDataAnswered(), "the list of now came before the operator's name");

        m_cloud.clearRequests();
        if (listOfNow == ListOfNow::BeforeTheSave) {
            QTRY_VERIFY_WITH_TIMEOUT(venueDataAnswered(), kLateMs + 10000);
            QVERIFY(!manager()->saveTemplates());
        } else {
            QVERIFY(manager()->saveTemplates());
            QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kLateMs + 10000);
        }
        QTest::qWait(200);
        const QString strTold = QStringLiteral("模板名称“%1”已经存在，请改名后再保存").arg(strTaken);
        QCOMPARE(toldTexts(tips), QStringList({strTold}));
        QCOMPARE(m_venue.uploads().size(), 0);
        QCOMPARE(succeeded.count(), 0);
        QCOMPARE(failed.count(), listOfNow == ListOfNow::WhileTheSaveWaits ? 1 : 0);
        QCOMPARE(cloudNames(module), cloudNow);
        QVERIFY(manager()->isTemplateModified());
        // Both are in the edited copy; the operator's is the one on screen, with its values.
        QCOMPARE(bearers(editedNames(), strTaken), 2);
        const Template& current = manager()->templateAt(manager()->cache().curTemplate);
        QCOMPARE(current.strName, strTaken);
        QCOMPARE(manager()->curRoom(), manager()->cache().curTemplate);
        QCOMPARE(current.nId, own == Naming::Adds ? 0 : nOwnSource);
        QCOMPARE(valueOf(0, strNameRow), strTaken);
        if (!bBoxes)
            QCOMPARE(valueOf(0, QStringLiteral("主灯:")), QStringLiteral("灯光1"));

        // Renamed, his template goes up beside the other installer's.
        const QString strRenamed = strTaken + QStringLiteral("(2)");
        QVERIFY(setValue(0, strNameRow, strRenamed));
        manager()->selectSubtype(0);
        const HttpRequest upload = save();
        QCOMPARE(method(upload), QStringLiteral("set_param"));
        const QJsonArray entries = uploadEntries(upload);
        const QStringList cloudAfter = cloudNames(module);
        QCOMPARE(bearers(cloudAfter, strTaken), 1);
        QCOMPARE(bearers(cloudAfter, strRenamed), 1);
        // The other installer's template keeps its id and its name.
        QCOMPARE(bearers(cloudNow, strTaken), 1);
        for (const QString& strOthers : cloudNow)
            QVERIFY(strOthers.section(QLatin1Char(':'), 1) != strTaken || cloudAfter.contains(strOthers));
        if (bBoxes) {
            QCOMPARE(entryNames(entries), QStringList({QStringLiteral("%1:%2").arg(kBox101).arg(strRenamed)}));
        } else {
            QStringList expected = cloudNow;
            if (own == Naming::Adds)
                expected << QStringLiteral("0:") + strRenamed;
            else
                expected.replaceInStrings(QStringLiteral("402:豪华包房灯光"), QStringLiteral("402:") + strRenamed);
            QCOMPARE(entryNames(entries), expected);
            QCOMPARE(cloudAfter.size(), expected.size());
        }
    }

    // A venue whose list itself holds two templates of one name, which the operator did not
    // name: his change of one of them goes up.
    void namesTheCloudRepeatsStillSave()
    {
        QJsonArray entries;
        for (const QJsonValue& value : cloudList(kSpotlight)) {
            const int nEntryId = int(value.toObject().value(QStringLiteral("id")).toDouble());
            entries.append(QJsonObject{{"id", QString::number(nEntryId)},
                                       {"name", nEntryId == 403 ? QStringLiteral("豪华包房灯光")
                                                                : value.toObject().value(QStringLiteral("name")).toString()}});
        }
        QVERIFY(m_venue.uploadAsAnotherInstaller(kSpotlight, entries));
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        QVERIFY(visit(kSpotlight, 403));
        QTRY_VERIFY(venueDataAnswered());
        QCOMPARE(editedNames(), QStringList({"401:标准包房灯光", "402:豪华包房灯光", "403:豪华包房灯光"}));
        QVERIFY(setValue(0, QStringLiteral("主灯:"), QStringLiteral("灯光4")));
        manager()->selectSubtype(0);
        const QJsonArray sent = uploadEntries(save());
        QCOMPARE(entryNames(sent), QStringList({"401:标准包房灯光", "402:豪华包房灯光", "403:豪华包房灯光"}));
        QCOMPARE(entryOf(sent, 403).value(QStringLiteral("style")).toString(), QStringLiteral("主灯=4|灯带=3"));
        QCOMPARE(toldTexts(tips), QStringList());
    }

    // Boxes 102 (最大音量 95) and 101 (90) are viewed; another installer sets 102 to 80; in
    // the next visit 101 is set to 95 and applied to all: 102 is not skipped.
    void applyToAllAcrossTwoVisits_data()
    {
        QTest::addColumn<bool>("viewAgain");
        QTest::newRow("102 not viewed again") << false;
        QTest::newRow("102 viewed again") << true;
    }

    void applyToAllAcrossTwoVisits()
    {
        QFETCH(bool, viewAgain);
        QVERIFY(visit(kBox, kBox102));
        QCOMPARE(valueOf(2, QStringLiteral("最大音量:")), QStringLiteral("95"));
        QVERIFY(view(kBox101));
        leave();
        QTRY_VERIFY(venueDataAnswered());
        QVERIFY(otherInstallerUploads(kBox, kBox102, {{"settings", "volumeMax=80"}}));
        leave();
        QTRY_VERIFY(venueDataAnswered());

        QVERIFY(visit(kBox, kBox101));
        if (viewAgain) {
            QVERIFY(view(kBox102));
            QCOMPARE(valueOf(2, QStringLiteral("最大音量:")), QStringLiteral("80"));
            QVERIFY(view(kBox101));
        }
        QVERIFY(setValue(2, QStringLiteral("最大音量:"), QStringLiteral("95")));
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        manager()->applyStbPropertyToAll(rowOf(2, QStringLiteral("最大音量:")), true);
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("全部机顶盒已应用此项"));
        manager()->selectSubtype(0);

        const HttpRequest upload = save();
        const QJsonArray entries = uploadEntries(upload);
        QCOMPARE(entries.size(), 12);
        QCOMPARE(entryOf(entries, kBox102).value(QStringLiteral("settings")).toString(), QStringLiteral("volumeMax=95"));
        QVERIFY(cloudParam(kBox, kBox102).value(QStringLiteral("settings")).toString().contains(QStringLiteral("volumeMax=95")));
    }

    // A failed upload's edits come back in the next visit on the page they were made on;
    // the module's other pages are built from what the cloud holds at that visit.
    void failedUploadKeepsOnlyItsEdits()
    {
        QSignalSpy failed(manager(), &CModuleManager::saveTemplatesFailed);
        QVERIFY(visit(kSpotlight, 402));
        QVERIFY(view(401));
        QVERIFY(setValue(0, QStringLiteral("主灯:"), QStringLiteral("灯光4")));
        m_cloud.failUploads(-1);
        QVERIFY(manager()->saveTemplates());
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
        m_cloud.failUploads(0);
        manager()->open(kController); // the edits stay with the spotlight module
        QVERIFY(otherInstallerUploads(kSpotlight, 402, {{"style", "主灯=1|筒灯=5|灯带=3|射灯=4|激光=5|频闪=6|彩球=7|门牌灯=8"}}));

        QVERIFY(visit(kSpotlight, 401));
        QVERIFY(manager()->isTemplateModified());
        QCOMPARE(valueOf(0, QStringLiteral("主灯:")), QStringLiteral("灯光4"));
        QVERIFY(view(402));
        QCOMPARE(valueOf(0, QStringLiteral("筒灯:")), QStringLiteral("灯光5"));
        QVERIFY(setValue(0, QStringLiteral("射灯:"), QStringLiteral("灯光2")));
        manager()->selectSubtype(0);

        const QJsonArray entries = uploadEntries(save());
        QCOMPARE(entries.size(), 3);
        QCOMPARE(text(entryOf(entries, 401)),
                 text({{"id", "401"}, {"name", "标准包房灯光"}, {"style", "主灯=4|筒灯=2|灯带=3|射灯=0|门牌灯=8"}}));
        QCOMPARE(text(entryOf(entries, 402)),
                 text({{"id", "402"}, {"name", "豪华包房灯光"},
                       {"style", "主灯=1|筒灯=5|灯带=3|射灯=2|激光=5|频闪=6|彩球=7|门牌灯=8"}}));
        QCOMPARE(text(entryOf(entries, 403)), text({{"id", "403"}, {"name", "迷你包房灯光"}}));
    }

    // A box page loaded in a visit that began while an upload ran stays when the upload
    // ends: a later change of that box uploads that change alone.
    void pageLoadedDuringAnUploadStays()
    {
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        QVERIFY(visit(kBox, kBox102));
        QVERIFY(setValue(2, QStringLiteral("最大音量:"), QStringLiteral("70")));
        m_cloud.setCloudAnswerDelay([](const HttpRequest& request) {
            return method(request) == QLatin1String("set_param") ? 1500 : 0;
        });
        QVERIFY(manager()->saveTemplates());
        manager()->open(kBox); // back on the home page and in again while the upload runs
        QVERIFY(view(kBox105));
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 10000);
        m_cloud.setCloudAnswerDelay(nullptr);
        QVERIFY(!manager()->isTemplateModified());

        QVERIFY(setValue(2, QStringLiteral("最大音量:"), QStringLiteral("60")));
        manager()->selectSubtype(0);
        const QJsonArray entries = uploadEntries(save());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entryOf(entries, kBox105).value(QStringLiteral("settings")).toString(), QStringLiteral("volumeMax=60"));
    }

    // Box 102 (最大音量 95) is viewed, 101 set to 70; another installer sets 102 to 80; the
    // operator saves and opens the module again while the upload runs. Only 101, whose edit
    // goes up, keeps its page: 102 shows 80, during the upload and after it, and 101's 95
    // applied to all reaches 102.
    void reopenedDuringAnUpload()
    {
        QVERIFY(visit(kBox, kBox102));
        QCOMPARE(valueOf(2, QStringLiteral("最大音量:")), QStringLiteral("95"));
        QVERIFY(view(kBox101));
        QTRY_VERIFY(venueDataAnswered());
        QVERIFY(setValue(2, QStringLiteral("最大音量:"), QStringLiteral("70")));
        QVERIFY(otherInstallerUploads(kBox, kBox102, {{"settings", "volumeMax=80"}}));
        m_cloud.setCloudAnswerDelay([](const HttpRequest& request) {
            return method(request) == QLatin1String("set_param") ? 3000 : 0;
        });
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        QVERIFY(manager()->saveTemplates());
        QVERIFY(module(kBox)->isUploading());

        manager()->open(kBox); // home and in again while the upload runs
        QVERIFY(module(kBox)->isUploading());
        QVERIFY(manager()->isTemplateModified());
        QVERIFY(view(kBox102));
        QCOMPARE(valueOf(2, QStringLiteral("最大音量:")), QStringLiteral("80"));
        QVERIFY(view(kBox101));
        QCOMPARE(valueOf(2, QStringLiteral("最大音量:")), QStringLiteral("70"));
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 10000);
        m_cloud.setCloudAnswerDelay(nullptr);
        QVERIFY(!manager()->isTemplateModified());
        QVERIFY(view(kBox102));
        QCOMPARE(valueOf(2, QStringLiteral("最大音量:")), QStringLiteral("80"));

        QVERIFY(view(kBox101));
        QVERIFY(setValue(2, QStringLiteral("最大音量:"), QStringLiteral("95")));
        manager()->applyStbPropertyToAll(rowOf(2, QStringLiteral("最大音量:")), true);
        manager()->selectSubtype(0);
        const QJsonArray entries = uploadEntries(save());
        QCOMPARE(entryOf(entries, kBox102).value(QStringLiteral("settings")).toString(), QStringLiteral("volumeMax=95"));
        QCOMPARE(entryOf(entries, kBox101).value(QStringLiteral("settings")).toString(), QStringLiteral("volumeMax=95"));
        QVERIFY(cloudParam(kBox, kBox102).value(QStringLiteral("settings")).toString().contains(QStringLiteral("volumeMax=95")));
    }

    // The operator changes spotlight 401's 主灯 (and saves, in a cloud that refuses every
    // upload); the login page comes back and he logs in again. As the same user into the
    // same venue the work goes on: the module, the edit and its mark stay, and a failed
    // upload's edits with them, ready to be saved. Another user, or another venue, drops
    // them, and says so.
    void loginInTheMiddleOfWork_data()
    {
        QTest::addColumn<Relogin>("relogin");
        QTest::addColumn<Work>("work");
        const std::pair<const char*, Relogin> relogins[] = {
            {"the same user into the same venue", Relogin::SameUserAndVenue},
            {"another user", Relogin::AnotherUser},
            {"another venue", Relogin::AnotherVenue},
        };
        for (const auto& relogin : relogins) {
            QTest::addRow("%s, unsaved edits", relogin.first) << relogin.second << Work::UnsavedEdits;
            QTest::addRow("%s, an upload that fails", relogin.first) << relogin.second << Work::FailingUpload;
        }
    }

    void loginInTheMiddleOfWork()
    {
        QFETCH(Relogin, relogin);
        QFETCH(Work, work);
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        QSignalSpy failed(manager(), &CModuleManager::saveTemplatesFailed);
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        QVERIFY(visit(kSpotlight, 401));
        QTRY_VERIFY(venueDataAnswered());
        QVERIFY(setValue(0, QStringLiteral("主灯:"), QStringLiteral("灯光4")));
        if (work == Work::FailingUpload) {
            m_cloud.failUploads(-1, 503, kClub);
            m_cloud.setCloudAnswerDelay([](const HttpRequest& request) {
                return method(request) == QLatin1String("set_param") ? 1000 : 0;
            });
            QVERIFY(manager()->saveTemplates());
        }

        switch (relogin) {
        case Relogin::SameUserAndVenue:
            QVERIFY(logIn(QStringLiteral("installer"), QStringLiteral("ktv-2024"), kClub));
            break;
        case Relogin::AnotherUser:
            QVERIFY(logIn(QStringLiteral("admin"), QStringLiteral("zentro-demo"), kClub));
            break;
        case Relogin::AnotherVenue:
            QVERIFY(logIn(QStringLiteral("haibin"), QStringLiteral("haibin-2024"), kSecondClub));
            break;
        }
        if (work == Work::FailingUpload) {
            QVERIFY(module(kSpotlight)->isUploading()); // it failed after the login
            QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
            m_cloud.failUploads(0);
            m_cloud.setCloudAnswerDelay(nullptr);
        }
        QTRY_VERIFY(venueDataAnswered());
        QCOMPARE(succeeded.count(), 0);
        QStringList told;
        for (const QList<QVariant>& tip : tips)
            told << tip.at(0).toString();

        if (relogin == Relogin::SameUserAndVenue) {
            QVERIFY(told.isEmpty());
            QCOMPARE(manager()->currentModule(), kSpotlight);
            QVERIFY(manager()->isTemplateModified());
            QCOMPARE(manager()->templateAt(manager()->cache().curTemplate).nId, 401);
            QCOMPARE(valueOf(0, QStringLiteral("主灯:")), QStringLiteral("灯光4"));
            // The edit goes up with the next save.
            manager()->selectSubtype(0);
            const QJsonArray entries = uploadEntries(save());
            QCOMPARE(entryOf(entries, 401).value(QStringLiteral("style")).toString(),
                     QStringLiteral("主灯=4|筒灯=2|灯带=3|射灯=0|门牌灯=8"));
            QVERIFY(!manager()->isTemplateModified());
            QCOMPARE(cloudParam(kSpotlight, 401).value(QStringLiteral("style")).toString(),
                     QStringLiteral("主灯=4|筒灯=2|灯带=3|射灯=0|门牌灯=8"));
            return;
        }
        // Dropped, never without a word.
        QCOMPARE(told, QStringList({work == Work::UnsavedEdits
                                        ? QStringLiteral("已切换登录，“星光KTV（滨江店）”未保存的修改已放弃")
                                        : QStringLiteral("“星光KTV（滨江店）”的修改保存失败，未能保存到云端")}));
        QCOMPARE(manager()->currentModule(), QString());
        QVERIFY(!manager()->isTemplateModified());
        manager()->open(kSpotlight);
        QVERIFY(!manager()->isTemplateModified());
        if (relogin == Relogin::AnotherUser) {
            QVERIFY(view(401));
            QCOMPARE(valueOf(0, QStringLiteral("主灯:")), QStringLiteral("灯光1"));
        }
        QCOMPARE(cloudParam(kSpotlight, 401).value(QStringLiteral("style")).toString(),
                 QStringLiteral("主灯=1|筒灯=2|灯带=3|射灯=0|门牌灯=8"));
    }

    // 401's 主灯 is saved on a slow cloud (the first attempt refused, the retry stored);
    // meanwhile the operator logs in again to the same venue and opens the module. The page
    // shows what the save sends, before and after the cloud has stored it; the end of the
    // upload is told once, as a success; a later change keeps it.
    void ownSaveAcrossALogin()
    {
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        QSignalSpy failed(manager(), &CModuleManager::saveTemplatesFailed);
        QVERIFY(visit(kSpotlight, 401));
        QTRY_VERIFY(venueDataAnswered());
        QVERIFY(setValue(0, QStringLiteral("主灯:"), QStringLiteral("灯光4")));
        m_cloud.failUploads(1);
        m_cloud.setCloudAnswerDelay([](const HttpRequest& request) {
            return method(request) == QLatin1String("set_param") ? 1500 : 0;
        });
        QVERIFY(manager()->saveTemplates());
        QVERIFY(logIn(QStringLiteral("installer"), QStringLiteral("ktv-2024"), kClub));
        manager()->open(kSpotlight);
        QVERIFY(module(kSpotlight)->isUploading());
        QVERIFY(view(401));
        QCOMPARE(valueOf(0, QStringLiteral("主灯:")), QStringLiteral("灯光4"));
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 15000);
        m_cloud.setCloudAnswerDelay(nullptr);
        QCOMPARE(failed.count(), 0);
        QTRY_VERIFY(venueDataAnswered());
        QCOMPARE(valueOf(0, QStringLiteral("主灯:")), QStringLiteral("灯光4"));

        QVERIFY(setValue(0, QStringLiteral("灯带:"), QStringLiteral("灯光5")));
        manager()->selectSubtype(0);
        const QJsonArray entries = uploadEntries(save());
        QCOMPARE(entryOf(entries, 401).value(QStringLiteral("style")).toString(),
                 QStringLiteral("主灯=4|筒灯=2|灯带=5|射灯=0|门牌灯=8"));
        QCOMPARE(cloudParam(kSpotlight, 401).value(QStringLiteral("style")).toString(),
                 QStringLiteral("主灯=4|筒灯=2|灯带=5|射灯=0|门牌灯=8"));
    }

    // An upload of spotlight 401 to the first venue runs when the operator logs into the
    // second and saves box 海景1's 最大音量 there. The end signals tell the second save's end
    // only, once, whenever the first upload ends and however it does: its failure is told
    // as that venue's.
    void endsOfTwoVenuesUploads_data()
    {
        QTest::addColumn<bool>("firstFails");
        QTest::addColumn<bool>("firstEndsFirst");
        QTest::newRow("the first venue's upload fails, after the second's") << true << false;
        QTest::newRow("the first venue's upload fails, before the second's") << true << true;
        QTest::newRow("the first venue's upload succeeds, after the second's") << false << false;
        QTest::newRow("the first venue's upload succeeds, before the second's") << false << true;
    }

    void endsOfTwoVenuesUploads()
    {
        QFETCH(bool, firstFails);
        QFETCH(bool, firstEndsFirst);
        QStringList ends;
        QObject context;
        connect(manager(), &CModuleManager::saveTemplatesSucceeded, &context, [&] { ends << "succeeded"; });
        connect(manager(), &CModuleManager::saveTemplatesFailed, &context, [&] { ends << "failed"; });
        QSignalSpy tips(manager(), &CModuleManager::messageTip);

        QVERIFY(visit(kSpotlight, 401));
        QTRY_VERIFY(venueDataAnswered());
        QVERIFY(setValue(0, QStringLiteral("主灯:"), QStringLiteral("灯光4")));
        if (firstFails)
            m_cloud.failUploads(-1, 503, kClub);
        // Each attempt of the first venue's upload takes 500 ms when it ends first (2 s in
        // all when it fails four times), 5 s otherwise; the second venue's takes 3 s when the
        // first ends first.
        m_cloud.setCloudAnswerDelay([=](const HttpRequest& request) {
            if (method(request) != QLatin1String("set_param"))
                return 0;
            if (request.query().queryItemValue(QStringLiteral("clubid")) == QString::number(kClub))
                return firstEndsFirst ? 500 : firstFails ? 1500 : 5000;
            return firstEndsFirst ? 3000 : 0;
        });
        QVERIFY(manager()->saveTemplates());
        QVERIFY(logIn(QStringLiteral("haibin"), QStringLiteral("haibin-2024"), kSecondClub));
        QVERIFY(visit(kBox, 623046001));
        QTRY_VERIFY(venueDataAnswered());
        QVERIFY(setValue(2, QStringLiteral("最大音量:"), QStringLiteral("70")));
        manager()->selectSubtype(0);
        QVERIFY(module(kSpotlight)->isUploading());
        QVERIFY(manager()->saveTemplates());
        QTRY_VERIFY_WITH_TIMEOUT(!module(kSpotlight)->isUploading() && !module(kBox)->isUploading(), 20000);
        QTest::qWait(100);
        m_cloud.failUploads(0);
        m_cloud.setCloudAnswerDelay(nullptr);

        QCOMPARE(ends, QStringList({"succeeded"}));
        QVERIFY(!manager()->isTemplateModified());
        QVERIFY(cloudParam(kBox, 623046001, kSecondClub).value(QStringLiteral("settings")).toString()
                    .contains(QStringLiteral("volumeMax=70")));
        QStringList told;
        for (const QList<QVariant>& tip : tips)
            told << tip.at(0).toString();
        QCOMPARE(told.contains(QStringLiteral("“星光KTV（滨江店）”的修改保存失败，未能保存到云端")), firstFails);
        QCOMPARE(cloudParam(kSpotlight, 401).value(QStringLiteral("style")).toString(),
                 firstFails ? QStringLiteral("主灯=1|筒灯=2|灯带=3|射灯=0|门牌灯=8")
                            : QStringLiteral("主灯=4|筒灯=2|灯带=3|射灯=0|门牌灯=8"));
    }

    // A box upload of more boxes than one request takes is posted in batches; a login into
    // the second venue between two batches leaves every batch going to the first venue.
    void laterBatchesGoToTheirVenue()
    {
        // The first venue gets 300 more boxes of the model of 101.
        QFile file(m_venue.filePath(kBox + QStringLiteral(".json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonArray boxes = root.value(QStringLiteral("templates")).toArray();
        const QJsonObject pattern = boxes.at(0).toObject();
        for (int i = 0; i < 300; ++i) {
            QJsonObject box = pattern;
            box.insert(QStringLiteral("id"), 650000000 + i);
            box.insert(QStringLiteral("name"), QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')));
            boxes.append(box);
        }
        root.insert(QStringLiteral("templates"), boxes);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write(QJsonDocument(root).toJson()) > 0);
        file.close();
        QVERIFY2(m_cloud.load(m_venue.path()), qPrintable(m_cloud.errorString()));
        manager()->refreshData();
        QTRY_COMPARE(module(kBox)->m_data.templates.size(), size_t(312));

        QVERIFY(visit(kBox, kBox101));
        QTRY_VERIFY(venueDataAnswered());
        QVERIFY(setValue(2, QStringLiteral("最大音量:"), QStringLiteral("77")));
        manager()->applyStbPropertyToAll(rowOf(2, QStringLiteral("最大音量:")), true);
        manager()->selectSubtype(0);
        m_cloud.setCloudAnswerDelay([](const HttpRequest& request) {
            return method(request) == QLatin1String("set_param") ? 2000 : 0;
        });
        m_cloud.clearRequests();
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        QVERIFY(manager()->saveTemplates());
        QVERIFY(logIn(QStringLiteral("haibin"), QStringLiteral("haibin-2024"), kSecondClub));
        QVERIFY(module(kBox)->isUploading()); // the first batch is still on its way
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 20000);

        const QList<HttpRequest> posts = m_venue.uploads();
        QCOMPARE(posts.size(), 2);
        for (const HttpRequest& post : posts)
            QCOMPARE(post.query().queryItemValue(QStringLiteral("clubid")), QString::number(kClub));
        QCOMPARE(uploadEntries(posts[0]).size() + uploadEntries(posts[1]).size(), 312);
        QVERIFY(cloudParam(kBox, 650000299).value(QStringLiteral("settings")).toString().contains(QStringLiteral("volumeMax=77")));
        // The second venue's list is its own.
        QCOMPARE(module(kBox)->m_data.templates.size(), size_t(2));
    }

    // The operator logs in again to the same venue while a rename of his is being uploaded;
    // the login's answer was made before the cloud stored the rename. The lists follow the
    // upload all the same, so that the next save does not take the rename back.
    void uploadAroundALoginToTheSameVenue_data()
    {
        QTest::addColumn<int>("loginDelay");
        QTest::addColumn<int>("uploadDelay");
        QTest::newRow("the upload ends before the login is answered") << 1500 << 300;
        QTest::newRow("the upload ends after the login is answered") << 300 << 1500;
    }

    void uploadAroundALoginToTheSameVenue()
    {
        QFETCH(int, loginDelay);
        QFETCH(int, uploadDelay);
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        QVERIFY(visit(kSpotlight, 401));
        QTRY_VERIFY(venueDataAnswered());
        QVERIFY(setValue(0, QStringLiteral("模板名称:"), QStringLiteral("标准包房灯光(新)")));
        m_cloud.setCloudAnswerDelay([=](const HttpRequest& request) {
            if (method(request) == QLatin1String("login"))
                return loginDelay;
            return method(request) == QLatin1String("set_param") ? uploadDelay : 0;
        });
        // The login reaches the cloud first, the upload after it.
        manager()->setLoginAgain(true);
        manager()->userLogin(QStringLiteral("installer"), QStringLiteral("ktv-2024"), QString());
        QTest::qWait(100);
        QVERIFY(manager()->saveTemplates());
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->loginAgain(), 10000);
        QTRY_VERIFY(venueDataAnswered());
        m_cloud.setCloudAnswerDelay(nullptr);
        QCOMPARE(listNames(kSpotlight).first(), QStringLiteral("401:标准包房灯光(新)"));

        QVERIFY(visit(kSpotlight, 402));
        QVERIFY(setValue(0, QStringLiteral("射灯:"), QStringLiteral("灯光5")));
        manager()->selectSubtype(0);
        const QJsonArray entries = uploadEntries(save());
        QCOMPARE(text(entryOf(entries, 401)), text({{"id", "401"}, {"name", "标准包房灯光(新)"}}));
        QCOMPARE(cloudParam(kSpotlight, 401).value(QStringLiteral("name")).toString(), QStringLiteral("标准包房灯光(新)"));
    }

    // Spotlight 401 of the first venue is viewed; after "退出登录" the operator logs into the
    // second venue, whose template 401 is another one. Its page is the second venue's, every
    // request names the second venue, and one change uploads the second venue's roles to
    // it, whatever the first venue still had on its way.
    void loginIntoTheSecondVenue_data()
    {
        QTest::addColumn<Leftover>("leftover");
        QTest::newRow("nothing on its way") << Leftover::Nothing;
        QTest::newRow("the first venue's answers arrive after the login") << Leftover::LateAnswers;
        QTest::newRow("an upload to the first venue ends after the login") << Leftover::RunningUpload;
        QTest::newRow("an upload to the first venue failed") << Leftover::FailedUpload;
    }

    void loginIntoTheSecondVenue()
    {
        QFETCH(Leftover, leftover);
        const QString strFirstStyle = cloudParam(kSpotlight, 401).value(QStringLiteral("style")).toString();
        QCOMPARE(strFirstStyle, QStringLiteral("主灯=1|筒灯=2|灯带=3|射灯=0|门牌灯=8"));

        QVERIFY(visit(kSpotlight, 401));
        QCOMPARE(valueOf(0, QStringLiteral("主灯:")), QStringLiteral("灯光1"));
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        QSignalSpy failed(manager(), &CModuleManager::saveTemplatesFailed);
        QString strFirstSaved = strFirstStyle;
        switch (leftover) {
        case Leftover::Nothing:
            leave();
            break;
        case Leftover::LateAnswers:
            // The first venue's page of 402 and its venue data come after the login, once
            // the module is open again.
            m_cloud.setCloudAnswerDelay([](const HttpRequest& request) {
                return request.query().queryItemValue(QStringLiteral("clubid")) == QString::number(kClub) ? 4000 : 0;
            });
            manager()->selectTemplate(indexOf(402));
            leave();
            break;
        case Leftover::RunningUpload:
            m_cloud.setCloudAnswerDelay([](const HttpRequest& request) {
                return method(request) == QLatin1String("set_param") ? 1500 : 0;
            });
            QTRY_VERIFY(venueDataAnswered());
            QVERIFY(setValue(0, QStringLiteral("主灯:"), QStringLiteral("灯光4")));
            QVERIFY(manager()->saveTemplates());
            strFirstSaved = QStringLiteral("主灯=4|筒灯=2|灯带=3|射灯=0|门牌灯=8");
            manager()->refreshData();
            break;
        case Leftover::FailedUpload:
            m_cloud.failUploads(-1);
            QVERIFY(setValue(0, QStringLiteral("主灯:"), QStringLiteral("灯光4")));
            QVERIFY(manager()->saveTemplates());
            QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
            m_cloud.failUploads(0);
            QVERIFY(manager()->isTemplateModified());
            manager()->refreshData(); // the edits that did not go up stay with the module
            break;
        }

        QVERIFY(logIn(QStringLiteral("haibin"), QStringLiteral("haibin-2024"), kSecondClub));
        // Nothing of the first venue is open or shown.
        QCOMPARE(manager()->currentModule(), QString());
        QCOMPARE(manager()->templateCount(), 0);
        manager()->open(kSpotlight);
        // What the first venue had on its way arrives.
        if (leftover == Leftover::LateAnswers)
            QVERIFY(!venueDataAnswered());
        if (leftover == Leftover::RunningUpload)
            QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(venueDataAnswered() && moduleIdle(kSpotlight), 10000);
        QTest::qWait(100);
        m_cloud.setCloudAnswerDelay(nullptr);
        m_cloud.clearRequests();
        QCOMPARE(manager()->strClubName(), QStringLiteral("星光KTV（海滨店）"));
        QCOMPARE(listNames(kSpotlight), QStringList({"401:海景包房灯光", "402:派对包房灯光"}));
        QVERIFY(!manager()->isTemplateModified());
        QCOMPARE(manager()->curRoom(), 0);

        // The second venue's templates 402 and 401, as the cloud holds them.
        QVERIFY(!manager()->isTemplateModified());
        QCOMPARE(manager()->templateCount(), 2);
        QVERIFY(view(402));
        QCOMPARE(valueOf(0, QStringLiteral("模板名称:")), QStringLiteral("派对包房灯光"));
        QCOMPARE(valueOf(0, QStringLiteral("射灯:")), QStringLiteral("灯光2"));
        QCOMPARE(rowOf(0, QStringLiteral("主灯:")), -1);
        QVERIFY(view(401));
        QCOMPARE(valueOf(0, QStringLiteral("模板名称:")), QStringLiteral("海景包房灯光"));
        QCOMPARE(manager()->paramCount(), 4);
        QCOMPARE(valueOf(0, QStringLiteral("顶灯:")), QStringLiteral("灯光1"));
        QCOMPARE(valueOf(0, QStringLiteral("氛围灯:")), QStringLiteral("灯光3"));
        QCOMPARE(rowOf(0, QStringLiteral("主灯:")), -1);

        QVERIFY(setValue(0, QStringLiteral("顶灯:"), QStringLiteral("灯光2")));
        manager()->selectSubtype(0);
        // Every request since the login names the second venue.
        QStringList asked;
        auto noteRequests = [&] {
            for (const CloudRequest& r : m_cloud.requests()) {
                asked << method(r.request) + QLatin1Char(' ') + r.request.query().queryItemValue(QStringLiteral("clubid"));
                QCOMPARE(r.nStatus, 200);
            }
        };
        noteRequests();
        const HttpRequest upload = save();
        QCOMPARE(upload.query().queryItemValue(QStringLiteral("clubid")), QString::number(kSecondClub));
        const QJsonArray entries = uploadEntries(upload);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(text(entryOf(entries, 401)),
                 text({{"id", "401"}, {"name", "海景包房灯光"}, {"style", "顶灯=2|氛围灯=3|门牌灯=4"}}));
        QCOMPARE(text(entryOf(entries, 402)), text({{"id", "402"}, {"name", "派对包房灯光"}}));
        leave();
        QTRY_VERIFY(venueDataAnswered());
        noteRequests();
        asked.removeDuplicates();
        asked.sort();
        QCOMPARE(asked, QStringList({"get_param 20872", "init 20872", "set_param 20872"}));

        // Each venue holds what was sent to it.
        QCOMPARE(cloudParam(kSpotlight, 401, kSecondClub).value(QStringLiteral("style")).toString(),
                 QStringLiteral("顶灯=2|氛围灯=3|门牌灯=4"));
        QCOMPARE(cloudParam(kSpotlight, 402, kSecondClub).value(QStringLiteral("style")).toString(),
                 QStringLiteral("顶灯=1|射灯=2|彩球=3|门牌灯=4"));
        QCOMPARE(cloudParam(kSpotlight, 401).value(QStringLiteral("style")).toString(), strFirstSaved);
        QCOMPARE(m_cloud.venue().templateCount(kSpotlight), 3);
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestCloudVisits)

#include "tst_cloudvisits.moc"
