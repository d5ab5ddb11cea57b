/*
 * Drives CModule::saveTemplates from end to end: a module gets a stored set, an edited copy is
 * saved, and the tests look at what reached the cloud simulator, the commit log and the module's
 * own state. RowModule supplies the row-writing step that the base class calls during a save. One
 * simulator, one login and one venue folder serve the whole run, so init() restores the venue and
 * clears requests, failures, log and times before each test. Uploads run asynchronously: a test
 * saves, waits for the manager's success or failure signal, and then reads the results. The last
 * test checks the password masking alone, without an upload.
 */
#include "ccommitlog.h"
#include "cloudsimulator.h"
#include "cmainapp.h"
#include "cmodule.h"
#include "cmodulemanager.h"
#include "qhttpclient.h"
#include "testca.h"
#include "testenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSignalSpy>
#include <QtTest>

// The template upload: "setTemplate" objects posted to the cloud stand-in over TLS, the
// retries, the new ids and the commit log.
namespace {

const int kClub = 4711;
const QString kBox = QStringLiteral("setTopBox");
const QString kController = QStringLiteral("controller");

// A module whose page is plain rows: every row after a group's first is written when its
// value differs from the stored one, an untagged row under its label, a tagged row as an
// entry of the settings string. It stands in for the device pages, which are built
// elsewhere.
class RowModule : public CModule
{
public:
    RowModule(CModuleManager* pManager, const QString& strModuleId)
        : CModule(pManager)
    {
        // saveTemplates refuses a set whose moduleId is not the module's own, so the sets a test
        // assigns later must carry this same id.
        m_data.moduleId = strModuleId;
    }

    // Left empty because the tests fill m_data by hand and build no page from the cloud's JSON.
    void buildParamGroups(Template&, const QJsonObject&) override {}

    // Writes the changed rows of one template into out and tells whether there were any. Values
    // are compared by position, group by group and row by row, and a row with no stored partner
    // counts as changed. Example: a stored volume of 90 edited to 80, with the password edited to
    // 12345678, gives the settings "volumeMax=80^systemPassword=12345678".
    bool writeParams(QJsonObject& out, const std::vector<ParamGroup>& edited,
                     const std::vector<ParamGroup>& stored, const QString& strStoredType,
                     bool bExtended) override
    {
        m_calls << QStringLiteral("%1/%2").arg(strStoredType).arg(bExtended);
        QStringList settings;
        bool bWrote = false;
        for (size_t g = 0; g < edited.size(); ++g) {
            // Only group 0 starts at row 1: page() puts the name in its row 0, and the name
            // travels under its own key. Later groups are compared from row 0.
            for (size_t i = g == 0 ? 1 : 0; i < edited[g].params.size(); ++i) {
                const Param& row = edited[g].params[i];
                if (g < stored.size() && i < stored[g].params.size() && stored[g].params[i].strValue == row.strValue)
                    continue;
                if (row.strTag.isEmpty())
                    out.insert(row.strLabel, row.strValue);
                else
                    settings << row.strTag + '=' + row.strValue;
                bWrote = true;
            }
        }
        // Without a changed tagged row the settings key is left out altogether, so an unchanged
        // template is posted with just its id and name.
        if (!settings.isEmpty())
            out.insert(QStringLiteral("settings"), settings.join('^'));
        return bWrote;
    }

    bool saveOk() const { return m_bSaveOk; }
    // Batches still waiting to be sent; the one being posted is no longer counted.
    int pendingCount() const { return m_pendingBatches.size(); }

    // One entry per writeParams call, in call order: the stored type, a slash, and 1 or 0 for
    // bExtended.
    QStringList m_calls;
};

// Builds a template with one group whose row 0 holds the name, so the rows passed in start at
// index 1. For a box, params[1] is the volume and params[2] the password; the tests edit by these
// indexes.
Template page(int nId, const QString& strName, std::initializer_list<Param> rows)
{
    Template tmpl;
    tmpl.nId = nId;
    tmpl.strName = strName;
    ParamGroup group{300, 100, QStringLiteral("组"), {Param(QString(), QStringLiteral("名称:"), strName)}};
    for (const Param& row : rows)
        group.params.push_back(row);
    tmpl.groups = {group};
    return tmpl;
}

// Takes the label first and the tag last, while Param takes the tag first. Without a tag,
// RowModule writes the row under its label.
Param row(const QString& strLabel, const QString& strValue, const QString& strTag = QString())
{
    return Param(strTag, strLabel, strValue);
}

// Boxes 600000001 ... with a maximum volume of 90 and the system password 58069715.
std::vector<Template> boxes(int nCount)
{
    std::vector<Template> list;
    // Counting from 1 puts the box at index k under id 600000001 + k and name 101 + k, so index 1
    // is box 600000002 named "102".
    for (int i = 1; i <= nCount; ++i) {
        Template box = page(600000000 + i, QString::number(100 + i),
                            {row(QStringLiteral("最大音量:"), QStringLiteral("90"), QStringLiteral("volumeMax")),
                             row(QStringLiteral("系统密码:"), QStringLiteral("58069715"), QStringLiteral("systemPassword"))});
        // Quotient and remainder by 250 keep the text distinct for every box: 249 gives 0 and 249,
        // 610 gives 2 and 110.
        box.strComment = QStringLiteral("10.0.%1.%2|V1|1T").arg(i / 250).arg(i % 250);
        box.strType = QStringLiteral("MA-A1-Q9");
        list.push_back(box);
    }
    return list;
}

ModuleData setOf(const QString& strModuleId, const std::vector<Template>& templates)
{
    ModuleData data;
    data.moduleId = strModuleId;
    data.templates = templates;
    return data;
}

// Keeps the uploads in the order received and drops requests of other kinds, so sizes and indexes
// in the tests count uploads alone.
QList<HttpRequest> uploads(const QList<CloudRequest>& requests)
{
    QList<HttpRequest> list;
    for (const CloudRequest& r : requests) {
        if (r.request.query().queryItemValue(QStringLiteral("method")) == QLatin1String("set_param"))
            list << r.request;
    }
    return list;
}

// A body that is not a JSON object with a data array gives an empty array, so a malformed upload
// shows up as size 0 rather than as an error of its own.
QJsonArray dataOf(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("data")).toArray();
}

// QJsonObject keeps its keys sorted, so the text does not depend on the order in which a test
// lists them: data comes before module and query. That makes a byte-for-byte comparison with a
// posted body possible.
QByteArray indented(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QJsonObject upload(const QString& strModule, const QJsonArray& entries)
{
    return QJsonObject{{"query", "setTemplate"}, {"module", strModule}, {"data", entries}};
}

// A missing or unreadable file reads as empty, so loggedBodies() returns no bodies when no log was
// written.
QByteArray readFile(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncating lets init() replace the venue an earlier test left behind, whatever its length.
bool writeJson(const QString& strPath, const QJsonObject& root)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(QJsonDocument(root).toJson()) > 0;
}

// The bodies of the commit log's entries, after their two header lines.
QList<QByteArray> loggedBodies()
{
    QList<QByteArray> bodies;
    const QByteArray log = readFile(CCommitLog::defaultPath());
    int nAt = 0;
    // The body begins on the line after "Post: clubId-" and ends at a blank CRLF line. Its own
    // line breaks are bare \n, as indented JSON has them, so the first \r\n\r\n after nBody cannot
    // lie inside it. The body's final \n is kept, which the comparison with the posted bytes
    // relies on.
    while ((nAt = log.indexOf("Post: clubId-", nAt)) >= 0) {
        const int nBody = log.indexOf("\r\n", nAt) + 2;
        const int nEnd = log.indexOf("\r\n\r\n", nBody);
        bodies << log.mid(nBody, nEnd - nBody);
        nAt = nEnd;
    }
    return bodies;
}

} // namespace

class TestTemplateUpload : public QObject
{
    Q_OBJECT

    CMainApp* app() const { return static_cast<CMainApp*>(QCoreApplication::instance()); }
    CModuleManager* manager() const { return app()->moduleManager(); }

    // A venue of its own: five controllers and 610 boxes.
    bool writeVenue()
    {
        QJsonObject venue{{"clubInfoId", kClub}, {"clubName", "上传测试店"},
                          {"users", QJsonArray{QJsonObject{{"user", "tech"},
                                                           {"password", CloudVenue::hashPassword("pw", 1000)},
                                                           {"realName", "技术员"}}}}};
        QJsonArray controllers;
        for (int i = 1; i <= 5; ++i)
            controllers.append(QJsonObject{{"id", 30 + i}, {"name", QStringLiteral("C%1").arg(i)}, {"comment", ""},
                                           {"readonly", 0}, {"params", QJsonObject()}});
        QJsonArray boxList;
        for (const Template& box : boxes(610))
            boxList.append(QJsonObject{{"id", box.nId}, {"name", box.strName}, {"comment", box.strComment},
                                       {"readonly", 0},
                                       {"params", QJsonObject{{"stbType", "MA-A1-Q9"}, {"settings", "volumeMax=90"}}}});
        // Controllers take the ids 31 to 35 and nextId is 40, which is why two new templates later
        // receive 40 and 41.
        return writeJson(m_venue.filePath("venue.json"), venue)
            && writeJson(m_venue.filePath("controller.json"), QJsonObject{{"nextId", 40}, {"templates", controllers}})
            && writeJson(m_venue.filePath("setTopBox.json"), QJsonObject{{"templates", boxList}});
    }

    // The stored set the controller tests start from; its ids and names have to agree with
    // writeVenue(). Only C2 has a three-part comment, and the types run from T1 to T5, so the
    // arguments of each writeParams call can be told apart.
    std::vector<Template> controllers()
    {
        std::vector<Template> list;
        for (int i = 1; i <= 5; ++i) {
            Template tmpl = page(30 + i, QStringLiteral("C%1").arg(i), {row(QStringLiteral("speed"), QStringLiteral("9600"))});
            tmpl.strComment = i == 2 ? QStringLiteral("a|b|c") : QStringLiteral("a|b");
            tmpl.strType = QStringLiteral("T%1").arg(i);
            list.push_back(tmpl);
        }
        return list;
    }

    TestCa m_ca;
    QTemporaryDir m_venue;
    CloudSimulator m_cloud;
    // Guards m_uploadTimes: the log sink appends to it while test code reads or clears it, so each
    // access takes this lock.
    QMutex m_timesMutex;
    QElapsedTimer m_clock;
    QList<qint64> m_uploadTimes; // when the stand-in answered each upload

private slots:
    // Runs once, and a failed check here makes Qt Test skip the test functions. The test authority
    // must be trusted and the simulator running before the login, because the login goes to it
    // over TLS.
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY2(m_ca.isValid(), qPrintable(m_ca.errorString()));
        m_ca.trustInProcess();
        QVERIFY(writeVenue());
        QVERIFY2(m_cloud.load(m_venue.path()), qPrintable(m_cloud.errorString()));
        CloudPorts ports;
        ports.nWechat = -1;
        QVERIFY2(m_cloud.start(m_ca, ports), qPrintable(m_cloud.errorString()));
        // The clock starts before the sink is installed, since the sink reads it and an unstarted
        // QElapsedTimer gives no meaningful time.
        m_clock.start();
        m_cloud.setLogSink([this](const QString& strLine) {
            if (strLine.contains(QStringLiteral("set_param"))) {
                QMutexLocker lock(&m_timesMutex);
                m_uploadTimes << m_clock.elapsed();
            }
        });
        manager()->setRecord(true);
        manager()->userLogin(QStringLiteral("tech"), QStringLiteral("pw"), QString());
        // The login completes asynchronously. The tests need its club id, which appears in the
        // target of each upload and in the header lines of the log.
        QTRY_COMPARE_WITH_TIMEOUT(manager()->clubId(), kClub, 10000);
    }

    // Qt Test runs this before every test function and every data row. Reloading the files undoes
    // what earlier uploads changed in the venue, failUploads(0) ends a failure mode a test may
    // have left on, and removing the log lets the tests count its entries from zero.
    void init()
    {
        QVERIFY(writeVenue());
        QVERIFY(m_cloud.load(m_venue.path()));
        m_cloud.failUploads(0);
        m_cloud.clearRequests();
        QFile::remove(CCommitLog::defaultPath());
        QMutexLocker lock(&m_timesMutex);
        m_uploadTimes.clear();
    }

    void cleanupTestCase()
    {
        m_cloud.stop();
        QHttpClient::clearNetworkManagers();
    }

    // A device module sends every template, with the keys of the one that changed.
    void deviceModuleSendsTheWholeList()
    {
        RowModule module(manager(), kController);
        module.m_data = setOf(kController, controllers());
        ModuleData edited = module.m_data;
        // Index 2 is C3 with id 33, and row 1 is its speed.
        edited.templates[2].groups[0].params[1].strValue = QStringLiteral("19200");
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);

        QVERIFY(module.saveTemplates(edited));
        // saveTemplates returns while the upload is still under way; the signal arrives later,
        // from the event loop that QTRY_COMPARE keeps running.
        QVERIFY(module.isUploading());
        QTRY_COMPARE(succeeded.count(), 1);
        QVERIFY(!module.isUploading());
        // The stored type and whether the stored comment has more than two fields.
        QCOMPARE(module.m_calls, QStringList({"T1/0", "T2/1", "T3/0", "T4/0", "T5/0"}));

        const QList<HttpRequest> posts = uploads(m_cloud.requests());
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].method, QByteArray("POST"));
        QCOMPARE(posts[0].target, QByteArray("/zqcloud/deviceconfig.html?method=set_param&module=controller&clubid=4711"));
        QCOMPARE(posts[0].header("content-type"), QByteArray("application/json; charset=utf-8"));
        const QByteArray expected = indented(upload(kController, QJsonArray{
            QJsonObject{{"id", "31"}, {"name", "C1"}}, QJsonObject{{"id", "32"}, {"name", "C2"}},
            QJsonObject{{"id", "33"}, {"name", "C3"}, {"speed", "19200"}},
            QJsonObject{{"id", "34"}, {"name", "C4"}}, QJsonObject{{"id", "35"}, {"name", "C5"}}}));
        QCOMPARE(posts[0].body, expected);
        QVERIFY(posts[0].body.startsWith("{\n    \"data\": [\n        {\n            \"id\": \"31\","));

        // The stored set is now the edited one; the log holds the body as posted.
        QCOMPARE(module.m_data.templates[2].groups[0].params[1].strValue, QStringLiteral("19200"));
        QCOMPARE(loggedBodies(), QList<QByteArray>({expected}));
        const QByteArray log = readFile(CCommitLog::defaultPath());
        QVERIFY(log.startsWith("=============== "));
        QVERIFY(log.contains(" ===============\r\nPost: clubId-4711\r\n{\n"));
        QVERIFY(log.endsWith("}\n\r\n\r\n"));
        // The QHttpClient children made for the save must be gone in the end. The check polls, so
        // they may outlive the success signal for a moment.
        QTRY_COMPARE(module.findChildren<QHttpClient*>().size(), 0);
    }

    void removedTemplateIsLeftOut()
    {
        RowModule module(manager(), kController);
        module.m_data = setOf(kController, controllers());
        ModuleData edited = module.m_data;
        // Erases C2, id 32, so that 33 moves up to position 1 of the posted list. The upload
        // replaces the cloud's whole list for this module, hence leaving a template out removes it
        // there.
        edited.templates.erase(edited.templates.begin() + 1);
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        QVERIFY(module.saveTemplates(edited));
        QTRY_COMPARE(succeeded.count(), 1);
        const QJsonArray data = dataOf(uploads(m_cloud.requests()).at(0).body);
        QCOMPARE(data.size(), 4);
        QCOMPARE(data.at(1).toObject(), (QJsonObject{{"id", "33"}, {"name", "C3"}}));
        QCOMPARE(m_cloud.venue().templateCount(kController), 4);
    }

    // Removing every template is a change too: the cloud hears of it by an empty list.
    void everyTemplateRemoved()
    {
        RowModule module(manager(), kController);
        module.m_data = setOf(kController, controllers());
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        QVERIFY(module.saveTemplates(setOf(kController, {})));
        QTRY_COMPARE(succeeded.count(), 1);
        QCOMPARE(uploads(m_cloud.requests()).at(0).body, indented(upload(kController, QJsonArray())));
        QCOMPARE(m_cloud.venue().templateCount(kController), 0);
        QVERIFY(module.m_data.templates.empty());
    }

    // Saving an unchanged set succeeds without an upload: the call returns true, shows one tip and
    // emits neither the success nor the failure signal.
    void nothingChanged()
    {
        RowModule module(manager(), kBox);
        module.m_data = setOf(kBox, boxes(3));
        QSignalSpy tips(manager(), &CModuleManager::messageTip);
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        QSignalSpy failed(manager(), &CModuleManager::saveTemplatesFailed);
        QVERIFY(module.saveTemplates(module.m_data));
        QVERIFY(!module.isUploading());
        QVERIFY(module.saveOk());
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("参数无修改"));
        // Gives the event loop time to send a post, if one was wrongly queued; an immediate check
        // could pass too early.
        QTest::qWait(300);
        QCOMPARE(uploads(m_cloud.requests()).size(), 0);
        QCOMPARE(succeeded.count() + failed.count(), 0);
        QVERIFY(!QFileInfo::exists(CCommitLog::defaultPath()));

        // An edited set of another module is not this module's to save.
        QVERIFY(!module.saveTemplates(setOf(kController, controllers())));
        QCOMPARE(tips.count(), 1);
    }

    // 600 changed boxes of 610 go in objects of 260, 260 and 80, each 200 ms after the
    // previous one was taken; the ten unchanged boxes are not sent.
    void boxesInBatches()
    {
        RowModule module(manager(), kBox);
        module.m_data = setOf(kBox, boxes(610));
        ModuleData edited = module.m_data;
        // Skipping the multiples of 61 leaves ten boxes alone, indexes 0 to 549. The new volumes
        // lie between 40 and 79, never at the stored 90, so each assignment is a real change.
        // Index 609 gets 40 + 609 % 40 = 49, the value checked at the end.
        for (int i = 0; i < 610; ++i) {
            if (i % 61 != 0)
                edited.templates[size_t(i)].groups[0].params[1].strValue = QString::number(40 + i % 40);
        }
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        QVERIFY(module.saveTemplates(edited));
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 20000);

        const QList<HttpRequest> posts = uploads(m_cloud.requests());
        QCOMPARE(posts.size(), 3);
        QList<int> sizes;
        QStringList ids;
        for (const HttpRequest& post : posts) {
            QCOMPARE(post.header("content-type"), QByteArray("application/json; charset=utf-8"));
            const QJsonArray data = dataOf(post.body);
            sizes << data.size();
            for (const QJsonValue& entry : data)
                ids << entry.toObject().value("id").toString();
        }
        QCOMPARE(sizes, QList<int>({260, 260, 80}));
        QStringList expectedIds;
        for (int i = 0; i < 610; ++i) {
            if (i % 61 != 0)
                expectedIds << QString::number(600000001 + i);
        }
        QCOMPARE(ids, expectedIds);
        // The first changed box is index 1, with volume 40 + 1 = 41. Its password is unchanged and
        // therefore absent from the settings.
        QCOMPARE(dataOf(posts[0].body).at(0).toObject(),
                 (QJsonObject{{"id", "600000002"}, {"name", "102"}, {"settings", "volumeMax=41"}}));
        {
            QMutexLocker lock(&m_timesMutex);
            QCOMPARE(m_uploadTimes.size(), 3);
            // The times are those of the answers, not of the posts, so the limit of 190 leaves 10
            // ms of slack under the nominal 200.
            for (int i = 1; i < 3; ++i)
                QVERIFY2(m_uploadTimes[i] - m_uploadTimes[i - 1] >= 190,
                         qPrintable(QString::number(m_uploadTimes[i] - m_uploadTimes[i - 1])));
        }
        QCOMPARE(loggedBodies().size(), 3);
        QCOMPARE(m_cloud.venue().templateParam(kBox, 600000610).value("settings").toString(),
                 QStringLiteral("volumeMax=49"));
        QCOMPARE(module.m_data.templates[609].groups[0].params[1].strValue, QStringLiteral("49"));
    }

    // A server that keeps failing: the first object is posted four times, logged once, and
    // the objects after it are never posted.
    void failingServer()
    {
        RowModule module(manager(), kBox);
        module.m_data = setOf(kBox, boxes(600));
        ModuleData edited = module.m_data;
        for (Template& box : edited.templates)
            box.groups[0].params[1].strValue = QStringLiteral("70");
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        QSignalSpy failed(manager(), &CModuleManager::saveTemplatesFailed);
        // With -1 uploads fail until failUploads(0) is called; a positive number, as in
        // retriesUntilTaken(), fails that many and lets the next one through.
        m_cloud.failUploads(-1);

        QVERIFY(module.saveTemplates(edited));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
        // Longer than the 200 ms gap between batches, so a second batch or a second failure signal
        // would have shown up by now.
        QTest::qWait(500);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(succeeded.count(), 0);
        QVERIFY(!module.saveOk());
        QVERIFY(!module.isUploading());
        // The waiting batches of 260 and 80 boxes are dropped once the first one has finally
        // failed.
        QCOMPARE(module.pendingCount(), 0);

        const QList<HttpRequest> posts = uploads(m_cloud.requests());
        QCOMPARE(posts.size(), 4);
        QCOMPARE(posts[0].header("content-type"), QByteArray("application/json; charset=utf-8"));
        // Retries repeat the target and body of the first post but carry another content type,
        // which tells them apart among the recorded requests.
        for (int i = 1; i < 4; ++i) {
            QCOMPARE(posts[i].header("content-type"), QByteArray("text/html; charset=utf-8"));
            QCOMPARE(posts[i].target, posts[0].target);
            QCOMPARE(posts[i].body, posts[0].body);
        }
        QCOMPARE(dataOf(posts[0].body).size(), 260);
        QCOMPARE(loggedBodies().size(), 1);

        // Nothing was stored: the stored set is what the cloud holds, the edits wait.
        QCOMPARE(module.m_data.templates[0].groups[0].params[1].strValue, QStringLiteral("90"));
        QVERIFY(module.unstoredSet());
        QCOMPARE(module.unstoredSet()->templates[0].groups[0].params[1].strValue, QStringLiteral("70"));

        // The next save reports its own start, not the failure before it, and goes through.
        m_cloud.failUploads(0);
        m_cloud.clearRequests();
        // The stored volumes are still 90, so all 600 boxes count as changed again and go out as
        // three batches.
        QVERIFY(module.saveTemplates(edited));
        QVERIFY(module.saveOk());
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 20000);
        QCOMPARE(uploads(m_cloud.requests()).size(), 3);
        QVERIFY(!module.unstoredSet());
        QCOMPARE(module.m_data.templates[0].groups[0].params[1].strValue, QStringLiteral("70"));
    }

    void retriesUntilTaken()
    {
        RowModule module(manager(), kController);
        module.m_data = setOf(kController, controllers());
        ModuleData edited = module.m_data;
        // Only strName changes. Row 0 still says "C1" and writeParams skips it anyway, so a
        // changed name alone has to be enough to start an upload.
        edited.templates[0].strName = QStringLiteral("C1 新");
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        m_cloud.failUploads(2);
        QVERIFY(module.saveTemplates(edited));
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 15000);
        const QList<HttpRequest> posts = uploads(m_cloud.requests());
        // Two failed posts and the one that is taken. The log still holds a single entry, because
        // a retry is not logged again.
        QCOMPARE(posts.size(), 3);
        QCOMPARE(posts[2].header("content-type"), QByteArray("text/html; charset=utf-8"));
        QCOMPARE(loggedBodies().size(), 1);
        QVERIFY(module.saveOk());
        QCOMPARE(m_cloud.venue().templateParam(kController, 31).value("name").toString(), QStringLiteral("C1 新"));
        QTRY_COMPARE(module.findChildren<QHttpClient*>().size(), 0);
    }

    // A second save while the first one's objects wait is refused and drops nothing.
    void secondSaveWhileUploading()
    {
        RowModule module(manager(), kBox);
        module.m_data = setOf(kBox, boxes(300));
        ModuleData edited = module.m_data;
        for (Template& box : edited.templates)
            box.groups[0].params[1].strValue = QStringLiteral("60");
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        QVERIFY(module.saveTemplates(edited));
        // Of the 300 changed boxes 260 are being posted, and the other 40 wait as one batch.
        QCOMPARE(module.pendingCount(), 1);
        ModuleData other = edited;
        // This 10 must not reach the cloud: the last check of the test expects box 600000001 to
        // hold the 60 of the first save.
        other.templates[0].groups[0].params[1].strValue = QStringLiteral("10");
        QVERIFY(!module.saveTemplates(other));
        QCOMPARE(module.pendingCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 20000);
        const QList<HttpRequest> posts = uploads(m_cloud.requests());
        QCOMPARE(posts.size(), 2);
        QCOMPARE(dataOf(posts[0].body).size() + dataOf(posts[1].body).size(), 300);
        QCOMPARE(m_cloud.venue().templateParam(kBox, 600000001).value("settings").toString(), QStringLiteral("volumeMax=60"));
    }

    // The cloud's ids of new templates reach the stored set and the manager's edited copy.
    void newTemplatesTakeTheirIds()
    {
        RowModule module(manager(), kController);
        module.m_data = setOf(kController, controllers());
        ModuleData edited = module.m_data;
        // Id 0 marks a template the cloud does not know yet. It is posted as "0", and the
        // simulator hands out the real id, starting at the venue's nextId.
        edited.templates.push_back(page(0, QStringLiteral("新中控"), {row(QStringLiteral("speed"), QStringLiteral("4800"))}));
        // It shares its name with template 35, so assigning the new ids by name alone could hit
        // the old one.
        edited.templates.push_back(page(0, QStringLiteral("C5"), {})); // a second "C5", new too
        // The edited copy must be in the manager before the save, since the new ids are expected
        // there as well as in the module's stored set.
        manager()->setCache(edited);
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        QVERIFY(module.saveTemplates(edited));
        QTRY_COMPARE(succeeded.count(), 1);

        const QJsonArray data = dataOf(uploads(m_cloud.requests()).at(0).body);
        QCOMPARE(data.at(5).toObject(), (QJsonObject{{"id", "0"}, {"name", "新中控"}, {"speed", "4800"}}));
        QCOMPARE(module.m_data.templates[5].nId, 40);
        QCOMPARE(module.m_data.templates[6].nId, 41);
        QCOMPARE(module.m_data.templates[4].nId, 35); // the old "C5" keeps its id
        QCOMPARE(manager()->cache().templates[5].nId, 40);
        QCOMPARE(manager()->cache().templates[6].nId, 41);
        QCOMPARE(manager()->cache().templates[4].nId, 35);

        // The next save sends them by their ids: nothing is created twice.
        ModuleData again = manager()->cache();
        again.templates[5].groups[0].params[1].strValue = QStringLiteral("2400");
        m_cloud.clearRequests();
        QVERIFY(module.saveTemplates(again));
        // The spy still holds the signal of the first save, hence 2. The requests were cleared, so
        // index 0 below is the second upload.
        QTRY_COMPARE(succeeded.count(), 2);
        QCOMPARE(dataOf(uploads(m_cloud.requests()).at(0).body).at(5).toObject().value("id").toString(), QStringLiteral("40"));
        QCOMPARE(m_cloud.venue().templateCount(kController), 7);
    }

    // The box password goes to the cloud as typed; the commit log shows only stars.
    void passwordMaskedInTheLog_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("digits") << "12345678";
        // Caret and equals sign also separate the entries of the settings string, so the mask has
        // to go by the known password and not stop at the next caret.
        QTest::newRow("caret and equals") << "pa^ss=9^x";
        QTest::newRow("JSON escapes") << "q\"\\\t€";
    }

    void passwordMaskedInTheLog()
    {
        QFETCH(QString, password);
        RowModule module(manager(), kBox);
        module.m_data = setOf(kBox, boxes(2));
        ModuleData edited = module.m_data;
        // The box at index 0 stays unchanged and is not sent, so entry 0 of the upload is box
        // 600000002.
        edited.templates[1].groups[0].params[1].strValue = QStringLiteral("80");
        edited.templates[1].groups[0].params[2].strValue = password;
        QSignalSpy succeeded(manager(), &CModuleManager::saveTemplatesSucceeded);
        QVERIFY(module.saveTemplates(edited));
        QTRY_COMPARE(succeeded.count(), 1);

        const QString strPosted = dataOf(uploads(m_cloud.requests()).at(0).body).at(0).toObject().value("settings").toString();
        QCOMPARE(strPosted, QStringLiteral("volumeMax=80^systemPassword=") + password);
        const QList<QByteArray> logged = loggedBodies();
        QCOMPARE(logged.size(), 1);
        const QJsonObject entry = dataOf(logged[0]).at(0).toObject();
        // One star stands for each QChar of the password: the row with JSON escapes has five
        // characters and gives five stars.
        QCOMPARE(entry.value("settings").toString(),
                 QStringLiteral("volumeMax=80^systemPassword=") + QString(password.size(), '*'));
        QCOMPARE(entry.value("id").toString(), QStringLiteral("600000002"));
        // Neither as typed nor as JSON writes it.
        const QByteArray escaped = QJsonDocument(QJsonArray{password}).toJson(QJsonDocument::Compact).mid(2).chopped(2);
        // The one-element array makes Qt write the password as JSON does; mid(2) cuts the opening
        // bracket and quote and chopped(2) the closing pair, which leaves the escaped text alone.
        QVERIFY(!readFile(CCommitLog::defaultPath()).contains(escaped));
        QVERIFY(!readFile(CCommitLog::defaultPath()).contains(password.toUtf8()));
    }

    // A known password is matched whole, carets included, if a caret or the end of the string
    // follows it: ab^cd becomes five stars. When it is null or does not match, the value ends at
    // the next caret, so password "1" against the value 12 still gives two stars. The key must
    // stand at the start or after a caret and be followed directly by the equals sign, which
    // leaves oldsystemPassword and systemPasswords untouched. Repeated keys are masked one by one.
    void maskSystemPassword_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("password"); // null: not known
        QTest::addColumn<QString>("masked");
        QTest::newRow("known") << "a=1^systemPassword=12345678^b=2" << "12345678" << "a=1^systemPassword=********^b=2";
        QTest::newRow("unknown") << "a=1^systemPassword=12345678^b=2" << QString() << "a=1^systemPassword=********^b=2";
        QTest::newRow("caret inside") << "systemPassword=ab^cd^tvMode=1" << "ab^cd" << "systemPassword=*****^tvMode=1";
        QTest::newRow("caret inside, unknown") << "systemPassword=ab^cd^tvMode=1" << QString() << "systemPassword=**^cd^tvMode=1";
        QTest::newRow("at the end") << "x=1^systemPassword=p^w" << "p^w" << "x=1^systemPassword=***";
        QTest::newRow("other value") << "systemPassword=zz^a=1" << "12" << "systemPassword=**^a=1";
        QTest::newRow("prefix only") << "systemPassword=12^a=1" << "1" << "systemPassword=**^a=1";
        QTest::newRow("empty") << "systemPassword=^a=1" << "" << "systemPassword=^a=1";
        QTest::newRow("none") << "a=1^b=2" << "x" << "a=1^b=2";
        QTest::newRow("longer key") << "oldsystemPassword=1^systemPasswords=2" << QString() << "oldsystemPassword=1^systemPasswords=2";
        QTest::newRow("twice") << "systemPassword=1^systemPassword=22" << QString() << "systemPassword=*^systemPassword=**";
    }

    void maskSystemPassword()
    {
        QFETCH(QString, settings);
        QFETCH(QString, password);
        QFETCH(QString, masked);
        QCOMPARE(CModule::maskSystemPassword(settings, password), masked);
    }
};

// CMainApp is named here as the application class; app() casts the running QCoreApplication to it
// without a check, so the two must agree.
ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestTemplateUpload)

#include "tst_templateupload.moc"
