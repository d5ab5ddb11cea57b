/*
 * Checks how a module loads its template list and the parameter page of each template, and how a
 * page reaches two places: the module's stored set and the manager's edited copy. A local HTTPS
 * server plays the cloud and a LAN peer supplies the club number, so both must be up before the
 * manager is created. Some tests go through real requests and have to wait for replies; others
 * hand a reply straight to onTemplateParam and can check at once. The merge tests then fix which
 * rows of an edited page survive when a fresh one arrives.
 */
#include "cmainapp.h"
#include "cmodule.h"
#include "cmodulemanager.h"
#include "qhttpclient.h"
#include "testca.h"
#include "testenvironment.h"
#include "testhttpserver.h"
#include "testlanpeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Lets a whole Template be a column of the merge table; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Template)

namespace {

// A device page of the simplest kind: one group, an untagged name row and volume row, and
// two tagged rows, built from the reply's keys.
class PageModule : public CModule
{
public:
    explicit PageModule(CModuleManager* pManager)
        : CModule(pManager)
    {
        m_data.moduleId = QStringLiteral("pageModule");
    }

    // Appends its group without clearing older ones, so a second build into the same template
    // would show up as extra groups. Keys that are absent or not texts give empty values.
    void buildParamGroups(Template& tmpl, const QJsonObject& reply) override
    {
        ParamGroup group;
        group.strTitle = QStringLiteral("基本");
        group.params.emplace_back(QString(), QStringLiteral("名称:"), reply.value("name").toString());
        group.params.emplace_back(QString(), QStringLiteral("音量:"), reply.value("volume").toString());
        group.params.emplace_back(QStringLiteral("volumeMax"), QStringLiteral("最大音量:"),
                                  reply.value("volumeMax").toString());
        group.params.emplace_back(QStringLiteral("mac"), QStringLiteral("MAC:"), reply.value("mac").toString());
        tmpl.groups.push_back(group);
        // Counts the builds, which lets a test tell an answer dropped before building from one
        // whose page was built and then refused.
        ++m_nBuilt;
    }

    // Nothing here saves a page, so this reports that nothing was written.
    bool writeParams(QJsonObject&, const std::vector<ParamGroup>&, const std::vector<ParamGroup>&,
                     const QString&, bool) override
    {
        return false;
    }

    int m_nBuilt = 0;
};

// A template without groups is one whose page has not been loaded yet; the tests rely on that as
// the starting state.
Template tmpl(int nId, const QString& strName)
{
    Template t;
    t.nId = nId;
    t.strName = strName;
    return t;
}

ParamGroup group(std::initializer_list<Param> rows)
{
    ParamGroup g;
    g.nWidth = 300;
    g.strTitle = QStringLiteral("组");
    g.params = rows;
    return g;
}

Param row(const QString& strTag, const QString& strLabel, const QString& strValue)
{
    return Param(strTag, strLabel, strValue);
}

// Renders each row as label=value, so one comparison covers order, labels and values. A missing
// group makes at() throw instead of reading past the end.
QStringList values(const Template& t, size_t g = 0)
{
    QStringList list;
    for (const Param& p : t.groups.at(g).params)
        list << p.strLabel + '=' + p.strValue;
    return list;
}

} // namespace

class TestTemplateLoading : public QObject
{
    Q_OBJECT

    TestCa m_ca;
    // The module is given a pointer to the manager, so it is declared after it: members are
    // destroyed in reverse order, and the module goes first.
    std::unique_ptr<TestHttpServer> m_cloud;
    std::unique_ptr<CModuleManager> m_pManager; // club 12, found on this PC
    std::unique_ptr<PageModule> m_pModule;

    // The reply carries no id, so unless a test adds one or passes the requested id, the template
    // is found by name.
    QJsonObject paramReply(const QString& strName, const QString& strVolume) const
    {
        return QJsonObject{{"query", "templateParam"}, {"name", strName}, {"volume", strVolume},
                           {"volumeMax", "100"}, {"mac", "04:BC:87:2E:00:01"}};
    }

    // The stored set and the edited copy as after opening the module.
    void openWith(const std::vector<Template>& templates)
    {
        // Stored set and edited copy start out equal, with no pages. Tests that play the operator
        // change a copy of the cache and set it again, which leaves the stored set as it was.
        m_pModule->m_data.templates = templates;
        ModuleData data = m_pModule->m_data;
        m_pManager->setCache(data);
    }

private slots:
    // The order matters: the private network is checked first, the test CA is trusted before any
    // connection is made, and the cloud is listening before the manager exists.
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY(m_ca.isValid());
        m_ca.trustInProcess();
        m_cloud.reset(new TestHttpServer(&m_ca));
        QVERIFY(m_cloud->listen(11443));
        // Chooses the reply by method and id: init gets a reply without lists, id 404 an HTTP
        // error, id 7 a reply to another query, id 1 the name 甲 and other ids the name 乙.
        m_cloud->setHandler([](const HttpRequest& r) {
            const QString strMethod = r.query().queryItemValue("method");
            if (strMethod == QLatin1String("init"))
                return HttpResponse::json(R"({"query":"deviceTemplates"})");
            const QString strId = r.query().queryItemValue("id");
            if (strId == QLatin1String("404"))
                return HttpResponse::text(404, "gone");
            if (strId == QLatin1String("7"))
                return HttpResponse::json(R"({"query":"somethingElse","name":"甲"})");
            const QString strName = strId == QLatin1String("1") ? QStringLiteral("甲") : QStringLiteral("乙");
            // Neither id nor mac is sent, so the page is matched without the reply's help and its
            // MAC row stays empty.
            return HttpResponse::json(QJsonDocument(QJsonObject{{"query", "templateParam"}, {"name", strName},
                                                                {"volume", "30"}, {"volumeMax", "100"}})
                                          .toJson());
        });
        // Must be answering before the manager is created, because the club number is expected
        // straight after construction. The peer is local to this function, and later tests still
        // use club 12.
        TestLanPeer media(19231);
        media.addReply(QStringLiteral("127.0.0.1"), R"({"query":"mediaServer","clubInfoId":12})");
        QVERIFY(media.start());
        m_pManager.reset(new CModuleManager(nullptr));
        QCOMPARE(m_pManager->clubId(), 12);
        m_pModule.reset(new PageModule(m_pManager.get()));
    }

    // QtTest runs this before each test and each data row, so the request log and the build count
    // start from zero every time.
    void init()
    {
        m_cloud->clearLog();
        m_pModule->m_nBuilt = 0;
    }

    void cleanupTestCase()
    {
        // The module goes before the manager whose pointer it was given.
        m_pModule.reset();
        m_pManager.reset();
        QHttpClient::clearNetworkManagers();
    }

    // Each element is read leniently: a key that is missing or of the wrong type leaves its
    // default, and the element still gives a template.
    void templateList_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("type");
        QTest::newRow("full") << QByteArray(R"({"id":17,"name":"A","comment":"c","readonly":1,"type":"MA-A1-Q9"})")
                              << 17 << "A" << true << "MA-A1-Q9";
        QTest::newRow("id as text") << QByteArray(R"({"id":"17","name":"A"})") << 0 << "A" << false << "";
        // The id is not cut down to 1; a number with a fraction reads as 0.
        QTest::newRow("fractional id") << QByteArray(R"({"id":1.5})") << 0 << "" << false << "";
        QTest::newRow("readonly 0") << QByteArray(R"({"id":3,"readonly":0})") << 3 << "" << false << "";
        // Not every number other than 0 means read-only: 1 does, -2 does not.
        QTest::newRow("readonly negative") << QByteArray(R"({"readonly":-2})") << 0 << "" << false << "";
        QTest::newRow("readonly text") << QByteArray(R"({"readonly":"1"})") << 0 << "" << false << "";
        QTest::newRow("name not text") << QByteArray(R"({"name":5,"type":true})") << 0 << "" << false << "";
        // Even an element that is no object yields an empty template, so the list keeps its length
        // and order.
        QTest::newRow("not an object") << QByteArray("42") << 0 << "" << false << "";
    }

    void templateList()
    {
        QFETCH(QByteArray, element);
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(bool, readOnly);
        QFETCH(QString, type);
        // Values other than 0 are set beforehand to show what a load touches: curSubtype goes back
        // to 0, curTemplate keeps its 3.
        m_pModule->m_data.curTemplate = 3;
        m_pModule->m_data.curSubtype = 2;
        m_pModule->m_data.templates = {tmpl(99, "old")};
        // A JSON document has to be an array or object at the top for fromJson, so the single
        // element is wrapped in brackets; this also makes a bare 42 parsable.
        const QJsonArray list = QJsonDocument::fromJson("[" + element + "]").array();
        QCOMPARE(list.size(), 1);
        m_pModule->loadTemplateList(list);
        QCOMPARE(m_pModule->m_data.templates.size(), size_t(1));
        const Template& t = m_pModule->m_data.templates[0];
        QCOMPARE(t.nId, id);
        QCOMPARE(t.strName, name);
        QCOMPARE(t.bReadOnly, readOnly);
        QCOMPARE(t.strType, type);
        QVERIFY(t.groups.empty());
        QCOMPARE(m_pModule->m_data.curSubtype, 0);
        QCOMPARE(m_pModule->m_data.curTemplate, 3);

        // An empty list is taken at its word and removes the templates loaded before.
        m_pModule->loadTemplateList(QJsonArray());
        QVERIFY(m_pModule->m_data.templates.empty());
    }

    void getParamRequest()
    {
        // The id goes into the address as an unsigned 32-bit number: 4294967296 - 5 = 4294967291.
        QCOMPARE(m_pModule->formatGetParamUrl("pageModule", -5),
                 QStringLiteral("https://localhost:11443/zqcloud/deviceconfig.html?method=get_param&module=pageModule&clubid=12&id=4294967291"));
        openWith({tmpl(1, QStringLiteral("甲")), tmpl(2, QStringLiteral("乙"))});
        QCOMPARE(m_pModule->loadTemplateParam(2), 1);
        // This shows just that the request has arrived; the reply is handled later, which is why
        // the page is waited for separately below.
        QVERIFY(m_cloud->waitForRequests(1));
        const HttpRequest r = m_cloud->requests()[0];
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.target, QByteArray("/zqcloud/deviceconfig.html?method=get_param&module=pageModule&clubid=12&id=2"));
        // The stored template is polled because the reply comes in through the event loop. Id 2
        // stands at index 1.
        QTRY_VERIFY(!m_pModule->m_data.templates[1].groups.empty());
        QCOMPARE(values(m_pManager->cache().templates[1]),
                 QStringList({"名称:=乙", "音量:=30", "最大音量:=100", "MAC:="}));
    }

    void twoRepliesForOneTemplate()
    {
        openWith({tmpl(1, QStringLiteral("甲")), tmpl(2, QStringLiteral("乙"))});
        QSignalSpy ready(m_pManager.get(), &CModuleManager::cacheParameterReady);
        QSignalSpy update(m_pManager.get(), &CModuleManager::cacheParameterUpdate);
        // Both requests leave before either reply is in, so the second reply meets a template that
        // already has its page.
        m_pModule->loadTemplateParam(1);
        m_pModule->loadTemplateParam(1);
        QVERIFY(m_cloud->waitForRequests(2));
        QTRY_COMPARE(ready.count(), 1);
        // The second reply needs time to come in; without the pause the count could still be 1
        // merely because nothing more had arrived.
        QTest::qWait(300);
        QCOMPARE(ready.count(), 1);
        QCOMPARE(update.count(), 1);
        // The repeated reply is dropped before a page is built from it, not after.
        QCOMPARE(m_pModule->m_nBuilt, 1);
        QVERIFY(!m_pManager->cache().templates[0].groups.empty());
        QVERIFY(m_pManager->cache().templates[1].groups.empty());
    }

    void repliesThatAreDropped_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("HTTP error") << 404;
        QTest::newRow("other query") << 7;
    }

    void repliesThatAreDropped()
    {
        QFETCH(int, id);
        // The one template has id 1; the ids asked for, 404 and 7, serve to pick the handler's bad
        // replies.
        openWith({tmpl(1, QStringLiteral("甲"))});
        QSignalSpy ready(m_pManager.get(), &CModuleManager::cacheParameterReady);
        m_pModule->loadTemplateParam(id);
        QVERIFY(m_cloud->waitForRequests(1));
        // Something that must not happen cannot be waited for, so the test allows a fixed time for
        // the reply to be handled.
        QTest::qWait(300);
        QCOMPARE(ready.count(), 0);
        QVERIFY(m_pModule->m_data.templates[0].groups.empty());
    }

    void answerForAnUnknownNameIsDropped()
    {
        openWith({tmpl(1, QStringLiteral("甲"))});
        QSignalSpy ready(m_pManager.get(), &CModuleManager::cacheParameterReady);
        // Handing the reply over directly avoids the network, so the result can be checked on the
        // next line.
        m_pModule->onTemplateParam(paramReply(QStringLiteral("丙"), "1"));
        QCOMPARE(ready.count(), 0);
        // With no template of that name the answer is dropped before any page is built.
        QCOMPARE(m_pModule->m_nBuilt, 0);
    }

    // Two templates of one name: an answer goes to the template it was asked for, by the
    // request's id or the id the reply carries; only a reply without any id goes by name.
    void answerForOneOfTwoNamesakes_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("replyId");   // 0: the reply carries no id
        QTest::addColumn<int>("paged");     // the index of the template that gets the page
        QTest::newRow("asked for the second") << 2 << 0 << 1;
        QTest::newRow("the reply names the second") << 0 << 2 << 1;
        QTest::newRow("the request wins over the reply") << 2 << 1 << 1;
        // By name the first match wins, which is index 0 of the two namesakes.
        QTest::newRow("no id at all: by name") << 0 << 0 << 0;
    }

    // Runs without requests: the reply and the id it was asked for are passed in directly, and 0
    // stands for no requested id.
    void answerForOneOfTwoNamesakes()
    {
        QFETCH(int, requested);
        QFETCH(int, replyId);
        QFETCH(int, paged);
        openWith({tmpl(1, QStringLiteral("甲")), tmpl(2, QStringLiteral("甲"))});
        QJsonObject reply = paramReply(QStringLiteral("甲"), "30");
        if (replyId != 0)
            reply.insert(QStringLiteral("id"), replyId);
        m_pModule->onTemplateParam(reply, requested);
        for (int i = 0; i < 2; ++i) {
            // Exactly one template may get the page, and it must be the same one on both sides.
            // With paged 1, template 0 has to be empty and template 1 filled.
            QCOMPARE(m_pManager->cache().templates[size_t(i)].groups.empty(), i != paged);
            QCOMPARE(m_pModule->m_data.templates[size_t(i)].groups.empty(), i != paged);
        }
    }

    // A late answer finds its own template in the edited copy, never the one that now
    // stands at its old index.
    void lateAnswerAfterARemoval()
    {
        openWith({tmpl(1, QStringLiteral("甲")), tmpl(2, QStringLiteral("乙"))});
        ModuleData edited = m_pManager->cache();
        edited.templates.erase(edited.templates.begin()); // the operator removed 甲
        m_pManager->setCache(edited);
        QSignalSpy ready(m_pManager.get(), &CModuleManager::cacheParameterReady);
        // Index 0 was 甲 when the module was opened and is 乙 in the edited copy now; matching by
        // index would give 乙 the wrong page.
        m_pModule->onTemplateParam(paramReply(QStringLiteral("甲"), "30"));
        QCOMPARE(m_pManager->cache().templates.size(), size_t(1));
        QCOMPARE(m_pManager->cache().templates[0].strName, QStringLiteral("乙"));
        QVERIFY(m_pManager->cache().templates[0].groups.empty());
        // The removed template gets no page in the stored set either, since the edited copy could
        // not take it.
        QVERIFY(m_pModule->m_data.templates[0].groups.empty());
        QCOMPARE(ready.count(), 0);

        // Here the indexes differ, 1 in the stored set and 0 in the edited copy, and the page
        // still has to arrive.
        m_pModule->onTemplateParam(paramReply(QStringLiteral("乙"), "40"));
        QCOMPARE(values(m_pManager->cache().templates[0])[0], QStringLiteral("名称:=乙"));
        QCOMPARE(ready.count(), 1);
    }

    // The stored and the edited copy take a page together or not at all: a template whose
    // id reads as 0 cannot be matched in the edited copy, so its stored template stays
    // without a page too and is asked for again.
    void pageTheEditedCopyRefuses()
    {
        openWith({tmpl(0, QStringLiteral("零")), tmpl(2, QStringLiteral("乙"))});
        QSignalSpy ready(m_pManager.get(), &CModuleManager::cacheParameterReady);
        m_pModule->onTemplateParam(paramReply(QStringLiteral("零"), "30"));
        // The ready signal belongs to a page that was taken, so a refused one must not send it.
        QCOMPARE(ready.count(), 0);
        QVERIFY(m_pManager->cache().templates[0].groups.empty());
        QVERIFY(m_pModule->m_data.templates[0].groups.empty());

        // A second answer is not dropped as a repeat: the page is still wanted.
        m_pModule->onTemplateParam(paramReply(QStringLiteral("零"), "31"));
        // The page is built before the edited copy refuses it, so each of the two answers costs a
        // build.
        QCOMPARE(m_pModule->m_nBuilt, 2);
        QVERIFY(m_pModule->m_data.templates[0].groups.empty());

        // A page the edited copy takes, the stored template takes as well.
        m_pModule->onTemplateParam(paramReply(QStringLiteral("乙"), "40"));
        QCOMPARE(ready.count(), 1);
        QCOMPARE(values(m_pManager->cache().templates[1]), values(m_pModule->m_data.templates[1]));
    }

    void lateAnswerWhileAnotherModuleIsOpen()
    {
        openWith({tmpl(1, QStringLiteral("甲"))});
        ModuleData other;
        other.moduleId = QStringLiteral("controller");
        // The other module's template has the same id 1 on purpose: a match by id alone would put
        // the page into the wrong module, so the module id has to count too.
        other.templates = {tmpl(1, QStringLiteral("中控"))};
        m_pManager->setCache(other);
        m_pModule->onTemplateParam(paramReply(QStringLiteral("甲"), "30"));
        QCOMPARE(m_pManager->cache().templates[0].strName, QStringLiteral("中控"));
        QVERIFY(m_pManager->cache().templates[0].groups.empty());
        // The module's own stored template did get its page.
        QVERIFY(!m_pModule->m_data.templates[0].groups.empty());
    }

    void answerMergesIntoAnEditedTemplate()
    {
        openWith({tmpl(1, QStringLiteral("甲"))});
        ModuleData edited = m_pManager->cache();
        // The edited template already has rows while the stored one has none, so the answer is
        // still wanted and must be merged, not put in place of the edits.
        edited.templates[0].groups = {group({row("", "名称:", "甲"), row("", "音量:", "55"),
                                             row("volumeMax", "最大音量:", "80"), row("mac", "MAC:", "old")})};
        m_pManager->setCache(edited);
        m_pModule->onTemplateParam(paramReply(QStringLiteral("甲"), "30"));
        // Name, volume and maximum keep the edited values, 55 over 30 and 80 over 100, while the
        // mac row takes the reply's value over the old one.
        QCOMPARE(values(m_pManager->cache().templates[0]),
                 QStringList({"名称:=甲", "音量:=55", "最大音量:=80", "MAC:=04:BC:87:2E:00:01"}));
        // The operator's edits live in the edited copy only; the stored set holds the cloud's.
        QCOMPARE(values(m_pModule->m_data.templates[0]),
                 QStringList({"名称:=甲", "音量:=30", "最大音量:=100", "MAC:=04:BC:87:2E:00:01"}));
    }

    void merge_data()
    {
        QTest::addColumn<Template>("edited");
        QTest::addColumn<Template>("fresh");
        QTest::addColumn<QStringList>("rows");

        Template edited80 = tmpl(5, "T");
        edited80.groups = {group({row("volumeMax", "最大:", "80"), row("mac", "MAC:", "AA")})};
        Template fresh100 = tmpl(5, "T");
        fresh100.groups = {group({row("volumeMax", "最大:", "100"), row("mac", "MAC:", "BB")})};
        // One fresh value lies above the edited 80 and one below, which shows that the edit wins
        // as such and that neither the larger nor the smaller number is picked.
        Template fresh70 = fresh100;
        fresh70.groups[0].params[0].strValue = "70";
        QTest::newRow("edit kept over 100") << edited80 << fresh100 << QStringList{"最大:=80", "MAC:=BB"};
        QTest::newRow("edit kept over 70") << edited80 << fresh70 << QStringList{"最大:=80", "MAC:=BB"};

        // Rows without a tag are paired by their position in the group, so the second edited row
        // keeps 9600 over the fresh 115200.
        Template editedUntagged = tmpl(5, "T");
        editedUntagged.groups = {group({row("", "名称:", "T"), row("", "速度:", "9600"), row("", "停止位:", "2")})};
        Template freshUntagged = tmpl(5, "T");
        freshUntagged.groups = {group({row("", "名称:", "T"), row("", "速度:", "115200"), row("", "停止位:", "1")})};
        QTest::newRow("untagged by position") << editedUntagged << freshUntagged
                                              << QStringList{"名称:=T", "速度:=9600", "停止位:=2"};

        Template freshLonger = freshUntagged;
        freshLonger.groups[0].params.push_back(row("", "校验:", "无"));
        Template editedShort = tmpl(5, "T");
        editedShort.groups = {group({row("", "名称:", "T"), row("", "速度:", "4800")})};
        // The fresh page decides which rows exist. The two edited rows keep their values, and the
        // third and fourth come in with the fresh 1 and 无.
        QTest::newRow("fresh row appears") << editedShort << freshLonger
                                           << QStringList{"名称:=T", "速度:=4800", "停止位:=1", "校验:=无"};
        // The short page plays the fresh one here: its two rows remain, the first two edits are
        // kept, and 停止位 is gone.
        QTest::newRow("edited-only row disappears") << editedUntagged << editedShort
                                                    << QStringList{"名称:=T", "速度:=9600"};

        Template freshTagged = tmpl(5, "T");
        freshTagged.groups = {group({row("a", "A:", "1"), row("", "B:", "2")})};
        Template editedMixed = tmpl(5, "T");
        editedMixed.groups = {group({row("", "A:", "x"), row("a", "A:", "y")})};
        // Fresh row 0 has tag a and finds the edited row of that tag at position 1, giving y.
        // Fresh row 1 has no tag, and the edited row at its position is a tagged one, so it keeps
        // 2 instead of taking y.
        QTest::newRow("tag and position do not mix") << editedMixed << freshTagged << QStringList{"A:=y", "B:=2"};
    }

    void merge()
    {
        QFETCH(Template, edited);
        QFETCH(Template, fresh);
        QFETCH(QStringList, rows);
        // The comment and the label width are set on the edited side alone, so they would be lost
        // if the merge replaced the template or the group as a whole.
        edited.strComment = QStringLiteral("kept");
        edited.groups[0].nLabelWidth = 120;
        // Works in place on the first argument. QFETCH made local copies, so the table's templates
        // stay unchanged.
        mergeTemplateGroups(edited, fresh);
        QCOMPARE(values(edited), rows);
        QCOMPARE(edited.strComment, QStringLiteral("kept"));
        QCOMPARE(edited.groups[0].nLabelWidth, 120);
    }

    // Groups are treated differently from rows: an edited row the fresh group lacks disappears,
    // but an edited group beyond the fresh ones stays with its rows.
    void mergeKeepsGroupsTheFreshTemplateLacks()
    {
        Template edited = tmpl(5, "T");
        edited.groups = {group({row("", "名称:", "T")}), group({row("", "X:", "edited")})};
        Template fresh = tmpl(5, "T");
        fresh.groups = {group({row("", "名称:", "T2")})};
        mergeTemplateGroups(edited, fresh);
        QCOMPARE(edited.groups.size(), size_t(2));
        QCOMPARE(values(edited, 0), QStringList({"名称:=T"}));
        QCOMPARE(values(edited, 1), QStringList({"X:=edited"}));
    }

    void openAsksForTheFirstTemplate()
    {
        CModule* pBox = m_pManager->moduleById(QStringLiteral("setTopBox"));
        // The list is filled in directly, so opening the module has templates to work with
        // although the test server sends no lists.
        pBox->m_data.templates = {tmpl(31, "box A"), tmpl(32, "box B")};
        QSignalSpy templates(m_pManager.get(), &CModuleManager::cacheTemplatesReady);
        QSignalSpy stb(m_pManager.get(), &CModuleManager::isStbModuleChanged);
        QCOMPARE(m_pManager->open(QStringLiteral("setTopBox")), 0);
        QCOMPARE(templates.count(), 1);
        QCOMPARE(stb.count(), 1);
        QVERIFY(m_pManager->isStbModule());
        QCOMPARE(m_pManager->currentModule(), QStringLiteral("setTopBox"));
        QCOMPARE(m_pManager->cache().templates.size(), size_t(2));
        // Opening has to ask for the page of the first template, id 31, without a separate call to
        // loadTemplateParam.
        QVERIFY(m_cloud->waitForRequests(1));
        QCOMPARE(m_cloud->requests()[0].query().queryItemValue("module"), QStringLiteral("setTopBox"));
        QCOMPARE(m_cloud->requests()[0].query().queryItemValue("id"), QStringLiteral("31"));

        // Clearing the log before the next opening keeps the request for template 31 out of the
        // loop below.
        m_cloud->clearLog();
        // With an empty list there is no first template, so opening must not ask for a page.
        m_pManager->moduleById(QStringLiteral("effector"))->m_data.templates.clear();
        m_pManager->open(QStringLiteral("effector"));
        QVERIFY(!m_pManager->isStbModule());
        // Gives an unwanted page request time to reach the server before the log is read.
        QTest::qWait(200);
        // No page is asked for; the venue's lists are, as at every opening.
        for (const HttpRequest& r : m_cloud->requests())
            QCOMPARE(r.query().queryItemValue("method"), QStringLiteral("init"));
        // An unknown id does not leave the effector open: the current module becomes empty.
        m_pManager->open(QStringLiteral("noSuchModule"));
        QCOMPARE(m_pManager->currentModule(), QString());
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestTemplateLoading)

#include "tst_templateloading.moc"
