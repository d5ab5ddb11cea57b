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

// The editing operations and the save as the pages drive them, against the cloud stand-in
// serving a copy of the demo venue over TLS.
namespace {

// Module ids as open(), moduleById() and the cloud's venue take them; the box id is also what an
// upload carries in its "module" query field.
const QString kSerial = QStringLiteral("serialPort");
const QString kBox = QStringLiteral("setTopBox");

// A serial-port template's page as the module builds it: one group, the name row first.
std::vector<ParamGroup> serialPage(const Template& tmpl)
{
    // groupWidth() is expected to give 330 scaled by calculateUiSize(), and groupLabelWidth() to
    // give 130 unscaled. Apart from the name row the values are the same for each template, so a
    // copy of "触屏115200" still shows 9600. The rows have no tag, so edits address them by label,
    // which must match here and in the tests to the character.
    return {ParamGroup{330, 130, QStringLiteral("参数配置"),
                       {Param(QString(), QStringLiteral("模板名称:"), tmpl.strName),
                        Param(QString(), QStringLiteral("波特率:"), QStringLiteral("9600")),
                        Param(QString(), QStringLiteral("数据位:"), QStringLiteral("8")),
                        Param(QString(), QStringLiteral("停止位:"), QStringLiteral("1")),
                        Param(QString(), QStringLiteral("校　验:"), QStringLiteral("N"))}}};
}

// A box's page: three groups, the room name first.
std::vector<ParamGroup> boxPage(const Template& tmpl)
{
    // The mac row has to stay second in the first group, because boxModels reads its tag as row 1.
    // The middle group is there without rows, which keeps the last group at index 2.
    return {ParamGroup{450, 150, QStringLiteral("常用配置"),
                       {Param(QStringLiteral("name"), QStringLiteral("包房名称:"), tmpl.strName),
                        Param(QStringLiteral("mac"), QStringLiteral("硬件信息:"), QStringLiteral("04:BC:87:2E:7A:11"), true)}},
            ParamGroup{370, 170, QStringLiteral("收银配置"), {}},
            ParamGroup{450, 150, QStringLiteral("高级配置"),
                       {Param(QStringLiteral("volumeMax"), QStringLiteral("最大音量:"), QStringLiteral("90"))}}};
}

// "id:name" of each entry of an upload.
QStringList entries(const HttpRequest& upload)
{
    // The order of the upload is kept, so comparing the list also checks the order. A body that is
    // not JSON, or has no "data" array, gives an empty list, and an id sent as a number instead of
    // a string would show as empty.
    QStringList list;
    for (const QJsonValue& value : QJsonDocument::fromJson(upload.body).object().value("data").toArray())
        list << value.toObject().value("id").toString() + ':' + value.toObject().value("name").toString();
    return list;
}

// Reads the module's own list, which a save replaces only after the cloud has accepted the upload.
// Compare with editedNames(), which shows unsaved work too.
QStringList storedNames(const CModule* pModule)
{
    QStringList list;
    for (const Template& tmpl : pModule->m_data.templates)
        list << QString::number(tmpl.nId) + ':' + tmpl.strName;
    return list;
}

// Goes through the manager's accessors, so it shows the module that is open now. A template added
// but not yet saved appears with id 0, as in "0:S1".
QStringList editedNames(const CModuleManager* pManager)
{
    QStringList list;
    for (int i = 0; i < pManager->templateCount(); ++i)
        list << QString::number(pManager->templateAt(i).nId) + ':' + pManager->templateAt(i).strName;
    return list;
}

} // namespace

class TestTemplateEditing : public QObject
{
    Q_OBJECT

    CMainApp* app() const { return static_cast<CMainApp*>(QCoreApplication::instance()); }
    CModuleManager* manager() const { return app()->moduleManager(); }
    // Callers use the result without a check, so the id must be one the manager knows.
    CModule* module(const QString& strId) const { return manager()->moduleById(strId); }

    // The demo venue as delivered, loaded again by the manager. The stored templates get
    // their pages, except serial-port template 303, whose page is still to be asked for.
    void freshVenue()
    {
        // A failed check here returns from this helper alone. That is enough because init() does
        // nothing after it, and Qt Test skips the test function when init() has failed.
        QVERIFY2(m_venue.reload(), qPrintable(m_venue.errorString()));
        // A test may end with failing uploads still switched on, as closeDropsAFailedSave does, so
        // the next one has to switch them off.
        m_cloud.failUploads(0);
        // Emptied before the reload, so that the wait for four templates below cannot be met by
        // the list the previous test left behind.
        module(kSerial)->m_data.templates.clear();
        manager()->refreshData();
        QTRY_COMPARE(module(kSerial)->m_data.templates.size(), size_t(4));
        for (Template& tmpl : module(kSerial)->m_data.templates) {
            if (tmpl.nId != 303)
                tmpl.groups = serialPage(tmpl);
        }
        for (Template& tmpl : module(kBox)->m_data.templates)
            tmpl.groups = boxPage(tmpl);
        // After a failed save the module keeps the edits and the next open() brings them back.
        // They must not pass from one test into another.
        module(kSerial)->discardUnstoredSet();
        module(kBox)->discardUnstoredSet();
        manager()->close();
        // Comes last, so that the requests made by the reload itself are not counted as the test's
        // own.
        m_cloud.clearRequests();
    }

    // The ids of the pages asked for since the requests were last cleared.
    QStringList pageRequests() const
    {
        // Ids are listed in the order the requests were logged and repeats are kept, so a page
        // asked for twice shows twice. Logins, uploads and other methods are passed over.
        QStringList ids;
        for (const CloudRequest& r : m_cloud.requests()) {
            if (r.request.query().queryItemValue("method") == QLatin1String("get_param"))
                ids << r.request.query().queryItemValue("id");
        }
        return ids;
    }

    // Runs the event loop until the module has no upload under way, and returns false if that
    // takes more than 20 s. The limit lies above the 15 s that the failure tests allow for a save
    // to give up.
    bool waitIdle(const QString& strModule)
    {
        return QTest::qWaitFor([&] { return !module(strModule)->isUploading(); }, 20000);
    }

    // Must stay declared before m_cloud: members are initialised in the order of declaration, and
    // the reference is taken from this object.
    DemoVenueCloud m_venue;
    CloudSimulator& m_cloud = m_venue.cloud();

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY2(m_venue.start(), qPrintable(m_venue.errorString()));

        manager()->setRecord(true);
        manager()->userLogin(QStringLiteral("admin"), QStringLiteral("zentro-demo"), QString());
        // The login is answered later through the event loop. The club id is the sign that it
        // worked, and the uploads checked below carry that id.
        QTRY_COMPARE_WITH_TIMEOUT(manager()->clubId(), 20871, 10000);
    }

    void init()
    {
        freshVenue();
    }

    // An upload still running would finish during the next test, where its signals and its changes
    // to the stored list would be mistaken for that test's own. Both modules that the tests edit
    // are waited for.
    void cleanup()
    {
        waitIdle(kSerial);
        waitIdle(kBox);
    }

    void cleanupTestCase()
    {
        m_cloud.stop();
        QHttpClient::clearNetworkManagers();
    }

    void openAndSelect()
    {
        CModuleManager* pManager = manager();
        QStringList order;
        // Receiver for the connections below. It is declared after the list, so it is destroyed
        // first and cuts the connections before the list goes; otherwise the lambdas would write
        // to a dead list when later tests make the manager signal.
        QObject context;
        connect(pManager, &CModuleManager::cacheTemplatesReady, &context, [&] { order << "templates"; });
        connect(pManager, &CModuleManager::cacheParameterUpdate, &context, [&] { order << "update"; });
        connect(pManager, &CModuleManager::cacheParameterReady, &context, [&] { order << "ready"; });
        connect(pManager, &CModuleManager::isStbModuleChanged, &context, [&] { order << "stb"; });

        QCOMPARE(pManager->open(kSerial), 0);
        // Compared without running the event loop, so the four signals are sent inside open()
        // itself, and in this order.
        QCOMPARE(order, QStringList({"templates", "update", "ready", "stb"}));
        QCOMPARE(pManager->currentModule(), kSerial);
        QVERIFY(!pManager->isStbModule());
        QVERIFY(!pManager->isTemplateModified());
        QCOMPARE(editedNames(pManager), QStringList({"301:通用9600", "302:中控19200", "303:音效器4800偶校验", "304:触屏115200"}));
        // The first template's parameters are asked for on every opening.
        QTRY_COMPARE(pageRequests(), QStringList({"301"}));
        // The venue's lists are asked for too.
        QTRY_VERIFY(venueDataAnswered(pManager));

        // The list models' accessors.
        QCOMPARE(pManager->groupCount(), 1);
        QCOMPARE(pManager->groupAt(0).strTitle, QStringLiteral("参数配置"));
        // An index outside the list gives an empty entry instead of a failure. With one group and
        // five rows, group 1 and row 5 are the first ones past the end, and row -1 yields an entry
        // with bCanApply set.
        QCOMPARE(pManager->groupAt(1).strTitle, QString());
        QCOMPARE(pManager->paramCount(), 5);
        QCOMPARE(pManager->paramAt(1).strLabel, QStringLiteral("波特率:"));
        QCOMPARE(pManager->paramAt(5).strLabel, QString());
        QVERIFY(pManager->paramAt(-1).bCanApply);
        QCOMPARE(pManager->groupWidth(), pManager->calculateUiSize(330));
        QCOMPARE(pManager->groupLabelWidth(), 130);
        QCOMPARE(pManager->templateAt(4).strName, QString());
        QVERIFY(pManager->templateAt(-1).groups.empty());
        QCOMPARE(pManager->stbType(), QString());
        QCOMPARE(pManager->stbTypeEx(), QString());
        QCOMPARE(pManager->currentStbIp(), QString());

        order.clear();
        m_cloud.clearRequests();
        // None of these three may signal or ask for a page: index 0 is current, 4 is one past the
        // last of four templates, and -1 lies before the first.
        pManager->selectTemplate(0); // already current
        pManager->selectTemplate(4);
        pManager->selectTemplate(-1);
        QCOMPARE(order, QStringList());
        pManager->selectTemplate(3); // its page is there
        QCOMPARE(order, QStringList({"update"}));
        QVERIFY(pManager->isCurrentTemplateReadOnly());

        // A template whose page was never loaded is asked for; the page shows it at once
        // (empty) and is told again when its rows arrive.
        order.clear();
        pManager->selectTemplate(2);
        QCOMPARE(order, QStringList({"update"}));
        QCOMPARE(pManager->paramCount(), 0);
        QTRY_COMPARE(pageRequests(), QStringList({"303"}));
        QTRY_VERIFY(order.contains("ready"));

        order.clear();
        pManager->selectTemplate(0);
        // Group 0 is already shown, so this adds no signal; the one "update" expected next comes
        // from selectTemplate(0).
        pManager->selectSubtype(0);
        QCOMPARE(order, QStringList({"update"}));
        // The page has a single group, so index 1 names none. The selection is still taken and
        // signalled, and the accessors then report no rows and zero widths.
        pManager->selectSubtype(1);
        QCOMPARE(order, QStringList({"update", "update"}));
        QCOMPARE(pManager->paramCount(), 0);
        QCOMPARE(pManager->groupLabelWidth(), 0);
        QCOMPARE(pManager->groupWidth(), pManager->calculateUiSize(0));
    }

    void boxModels()
    {
        CModuleManager* pManager = manager();
        pManager->open(kBox);
        QVERIFY(pManager->isStbModule());
        QCOMPARE(pManager->templateAt(0).strName, QStringLiteral("101"));
        QCOMPARE(pManager->stbType(), QStringLiteral("MA-A1-Q9"));
        QCOMPARE(pManager->stbTypeEx(), QStringLiteral("MA-A1-Q9"));
        QCOMPARE(pManager->currentStbIp(), QStringLiteral("192.168.10.101"));
        QCOMPARE(pManager->getPropertyTag(1), QStringLiteral("mac"));
        pManager->selectSubtype(2);
        // With the third group shown, stbType() is empty while stbTypeEx() keeps its value: the
        // first depends on the group selected, the second does not.
        QCOMPARE(pManager->stbType(), QString());
        QCOMPARE(pManager->stbTypeEx(), QStringLiteral("MA-A1-Q9"));

        // Offline boxes, by the first field of their comment.
        int nOffline = 0;
        for (int i = 0; i < pManager->templateCount(); ++i) {
            const Template& box = pManager->templateAt(i);
            // Splitting an empty comment still gives one empty field, so first() is valid for a
            // box without a comment, and such a box has to count as not offline.
            QCOMPARE(box.isOffline(), box.strComment.split('|').first() == QStringLiteral("离线"));
            nOffline += box.isOffline() ? 1 : 0;
        }
        QCOMPARE(nOffline, 3);
        pManager->selectTemplate(2);
        QVERIFY(pManager->templateAt(2).isOffline());
        // For an offline box the word itself is returned in place of an address, so callers cannot
        // take the result for an IP without looking.
        QCOMPARE(pManager->currentStbIp(), QStringLiteral("离线"));
    }

    void addCopyRemoveFind()
    {
        CModuleManager* pManager = manager();
        pManager->open(kSerial);
        QTRY_COMPARE(pageRequests(), QStringList({"301"})); // the first template's parameters
        // The requests sent by open() are let through before the spies are set up, since their
        // answers also make the manager signal and could be counted below.
        QTRY_VERIFY(venueDataAnswered(pManager));
        QSignalSpy appended(pManager, &CModuleManager::templateAppend);
        QSignalSpy removed(pManager, &CModuleManager::templateRemove);
        QSignalSpy modified(pManager, &CModuleManager::isTemplateModifiedChanged);
        QSignalSpy ready(pManager, &CModuleManager::cacheParameterReady);
        QSignalSpy update(pManager, &CModuleManager::cacheParameterUpdate);

        // addTemplate() returns either the index of the new template or one of the Add codes as an
        // int. An empty name and a name already in the list get the same code.
        QCOMPARE(pManager->addTemplate(QString()), int(CModuleManager::AddNameRefused));
        QCOMPARE(pManager->addTemplate(QStringLiteral("中控19200")), int(CModuleManager::AddNameRefused));
        // A template whose page has not arrived cannot be copied; a taken name is named first.
        pManager->selectTemplate(2);
        QCOMPARE(pManager->addTemplate(QStringLiteral("S1")), int(CModuleManager::AddPageMissing));
        QCOMPARE(pManager->addTemplate(QStringLiteral("中控19200")), int(CModuleManager::AddNameRefused));
        QCOMPARE(pManager->templateCount(), 4);
        QCOMPARE(appended.count(), 0);
        QVERIFY(!pManager->isTemplateModified());

        // Copying the maker's read-only template gives an editable one.
        pManager->selectTemplate(3);
        // Four templates hold indexes 0 to 3, so the copy lands at 4.
        QCOMPARE(pManager->addTemplate(QStringLiteral("S1")), 4);
        QCOMPARE(appended.count(), 1);
        QCOMPARE(appended.at(0).at(0).toInt(), 4);
        QCOMPARE(modified.count(), 1);
        QVERIFY(pManager->isTemplateModified());
        const Template& copy = pManager->templateAt(4);
        // Id 0 marks a template the cloud has not numbered yet; it stays so until a save succeeds.
        QCOMPARE(copy.nId, 0);
        QCOMPARE(copy.strName, QStringLiteral("S1"));
        QVERIFY(!copy.bReadOnly);
        QCOMPARE(copy.strType, QString());
        QCOMPARE(copy.strComment, pManager->templateAt(3).strComment);
        // The name is held twice, in strName and in the first row of the page, and copying has to
        // rewrite both. The other rows are taken over as they are.
        QCOMPARE(copy.groups[0].params[0].strValue, QStringLiteral("S1"));
        QCOMPARE(copy.groups[0].params[1].strValue, QStringLiteral("9600"));
        // Adding does not move the selection, so S2 below is again a copy of template 304 and not
        // of S1.
        QCOMPARE(pManager->cache().curTemplate, 3);
        QCOMPARE(pManager->addTemplate(QStringLiteral("S2")), 5);
        // The signal reports a change of the flag, not each edit: the second addition finds it
        // already set.
        QCOMPARE(modified.count(), 1);

        // True means that a template other than the current one has the name. The current one's
        // own name, an empty name and an unknown name all give false.
        QVERIFY(!pManager->findTemplate(QStringLiteral("触屏115200"))); // the current one
        QVERIFY(pManager->findTemplate(QStringLiteral("S1")));
        QVERIFY(!pManager->findTemplate(QString()));
        QVERIFY(!pManager->findTemplate(QStringLiteral("无此模板")));

        // Six templates are in the list now, so 6 is the first index out of range.
        QVERIFY(!pManager->removeTemplate(6));
        QVERIFY(!pManager->removeTemplate(-1));
        QCOMPARE(removed.count(), 0);

        // After a removal the last template is current and the page is told.
        ready.clear();
        update.clear();
        QVERIFY(pManager->removeTemplate(0));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toInt(), 0);
        // Five of the six templates remain, and the last of them is index 4.
        QCOMPARE(pManager->cache().curTemplate, 4);
        QCOMPARE(pManager->templateAt(pManager->cache().curTemplate).strName, QStringLiteral("S2"));
        QCOMPARE(ready.count(), 1);
        QCOMPARE(update.count(), 1);
        QCOMPARE(editedNames(pManager), QStringList({"302:中控19200", "303:音效器4800偶校验", "304:触屏115200", "0:S1", "0:S2"}));
        QVERIFY(pManager->isTemplateModified());
        QCOMPARE(modified.count(), 1);

        // The stored set is untouched until a save.
        QCOMPARE(module(kSerial)->m_data.templates.size(), size_t(4));

        // When the now current template was never loaded, its page is asked for.
        m_cloud.clearRequests();
        // The list is 302, 303, 304, S1, S2. Taking indexes 4, 3 and 2 in that order removes S2,
        // S1 and 304, and leaves 303 as the last and therefore current one. Working from the end
        // keeps the remaining indexes valid.
        QVERIFY(pManager->removeTemplate(4));
        QVERIFY(pManager->removeTemplate(3));
        QVERIFY(pManager->removeTemplate(2));
        QCOMPARE(pManager->templateAt(pManager->cache().curTemplate).nId, 303);
        // (The request of the selection above may still arrive after the clearing.)
        QTRY_VERIFY(!pageRequests().isEmpty());
        QStringList asked = pageRequests();
        // Template 303 may be logged twice, once for the earlier selection and once for the last
        // removal; what counts is that no other page was asked for.
        asked.removeDuplicates();
        QCOMPARE(asked, QStringList({"303"}));

        // Nothing to copy in a module without templates.
        module(QStringLiteral("effector"))->m_data.templates.clear();
        pManager->open(QStringLiteral("effector"));
        // A new template is made from the current one, so an empty list has nothing to start from,
        // and the refusal leaves the list empty.
        QCOMPARE(pManager->addTemplate(QStringLiteral("E1")), int(CModuleManager::AddNothingToCopy));
        QCOMPARE(pManager->templateCount(), 0);
        QCOMPARE(pManager->groupCount(), 0);
        QCOMPARE(pManager->paramCount(), 0);
    }

    void templateIdByName()
    {
        CModuleManager* pManager = manager();
        Template automatic;
        // The template has a real id, so the 0 expected for its name below shows that this name is
        // treated specially, not that the template is unknown.
        automatic.nId = 399;
        automatic.strName = QStringLiteral("自动");
        module(kSerial)->m_data.templates.push_back(automatic);
        pManager->open(kSerial);
        pManager->addTemplate(QStringLiteral("S1"));
        QCOMPARE(pManager->templateIdByName(kSerial, QStringLiteral("中控19200")), 302);
        QCOMPARE(pManager->templateIdByName(kSerial, QStringLiteral("自动")), 0);
        QCOMPARE(pManager->templateIdByName(kSerial, QStringLiteral("无")), 0);
        QCOMPARE(pManager->templateIdByName(kSerial, QString()), 0);
        QCOMPARE(pManager->templateIdByName(kSerial, QStringLiteral("S1")), 0); // not saved yet
        QCOMPARE(pManager->templateIdByName(QStringLiteral("noSuchModule"), QStringLiteral("中控19200")), 0);
        // The lookup works on the module named in the call, not on the one that is open.
        QCOMPARE(pManager->templateIdByName(QStringLiteral("controller"), QStringLiteral("标准中控")), 201);
    }

    void saveUploadsAndStores()
    {
        CModuleManager* pManager = manager();
        QSignalSpy succeeded(pManager, &CModuleManager::saveTemplatesSucceeded);
        QSignalSpy failed(pManager, &CModuleManager::saveTemplatesFailed);
        QCOMPARE(pManager->saveTemplates(), true); // nothing modified: nothing happens
        QCOMPARE(succeeded.count(), 0);

        pManager->open(kSerial);
        m_cloud.clearRequests();
        // Index 1 is template 302, the one expected to be gone from the upload, the stored list
        // and the cloud.
        QVERIFY(pManager->removeTemplate(1));
        QCOMPARE(pManager->saveTemplates(), true);
        // The flag clears only once the cloud has taken the upload.
        QVERIFY(pManager->isTemplateModified());
        QTRY_COMPARE(succeeded.count(), 1);
        QCOMPARE(failed.count(), 0);
        QVERIFY(!pManager->isTemplateModified());

        const QList<HttpRequest> posts = m_venue.uploads();
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].header("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(posts[0].query().queryItemValue("clubid"), QStringLiteral("20871"));
        // A serial-port upload lists the remaining templates, including the unchanged ones. The
        // removal shows by 302 being absent, after which the cloud holds three.
        QCOMPARE(entries(posts[0]), QStringList({"301:通用9600", "303:音效器4800偶校验", "304:触屏115200"}));
        QCOMPARE(storedNames(module(kSerial)), QStringList({"301:通用9600", "303:音效器4800偶校验", "304:触屏115200"}));
        QCOMPARE(m_cloud.venue().templateCount(kSerial), 3);
        // The next load of the venue shows the upload.
        module(kSerial)->m_data.templates.clear();
        manager()->refreshData();
        QTRY_COMPARE(storedNames(module(kSerial)), QStringList({"301:通用9600", "303:音效器4800偶校验", "304:触屏115200"}));
    }

    // A failed save keeps the edits and the flag; once the cloud takes them, the new
    // template's id reaches both copies and a second save does not create it again.
    void failedSaveKeepsTheEdits()
    {
        CModuleManager* pManager = manager();
        QSignalSpy succeeded(pManager, &CModuleManager::saveTemplatesSucceeded);
        QSignalSpy failed(pManager, &CModuleManager::saveTemplatesFailed);
        QSignalSpy tips(pManager, &CModuleManager::messageTip);
        pManager->open(kSerial);
        QCOMPARE(pManager->addTemplate(QStringLiteral("S1")), 4);
        // With -1 uploads go on failing until failUploads(0) is called.
        m_cloud.failUploads(-1);
        m_cloud.clearRequests();

        QCOMPARE(pManager->saveTemplates(), true);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 15000);
        QCOMPARE(succeeded.count(), 0);
        // One save posts four times before it gives up, yet reports the failure once. The retries
        // are the reason for the longer wait above.
        QCOMPARE(m_venue.uploads().size(), 4);
        QVERIFY(pManager->isTemplateModified()); // closing the window still asks
        QCOMPARE(editedNames(pManager).last(), QStringLiteral("0:S1"));
        QCOMPARE(module(kSerial)->m_data.templates.size(), size_t(4));
        QCOMPARE(pManager->templateIdByName(kSerial, QStringLiteral("S1")), 0);
        QCOMPARE(tips.count(), 0);

        // Opening the module again brings the edits back, still to be saved.
        pManager->open(QStringLiteral("controller"));
        // The flag speaks for the module that is open: it is clear for the controller although the
        // serial-port edits are still unsaved.
        QVERIFY(!pManager->isTemplateModified());
        pManager->open(kSerial);
        QVERIFY(pManager->isTemplateModified());
        QCOMPARE(pManager->templateCount(), 5);

        m_cloud.failUploads(0);
        m_cloud.clearRequests();
        QCOMPARE(pManager->saveTemplates(), true);
        QTRY_COMPARE(succeeded.count(), 1);
        QVERIFY(!pManager->isTemplateModified());
        QCOMPARE(m_cloud.venue().templateCount(kSerial), 5);
        const int nNewId = pManager->templateAt(4).nId;
        // The venue's own templates end at 304, so a number given to a new one must be 305 or
        // higher.
        QVERIFY(nNewId >= 305);
        // Both copies need the number. If the edited one kept 0, the next save would present S1 as
        // new again, and the cloud would end up with six templates.
        QCOMPARE(module(kSerial)->m_data.templates[4].nId, nNewId);
        QCOMPARE(pManager->templateIdByName(kSerial, QStringLiteral("S1")), nNewId);

        // A second save in the same run names the template by its id.
        pManager->selectTemplate(4);
        // Changes the row with this label in the current template, so the right template must be
        // selected first. Editing the name row renames the template as well.
        pManager->setTemplateProperty(QStringLiteral("模板名称:"), QStringLiteral("S1 新"));
        m_cloud.clearRequests();
        QCOMPARE(pManager->saveTemplates(), true);
        QTRY_COMPARE(succeeded.count(), 2);
        QCOMPARE(entries(m_venue.uploads().at(0)).last(), QString::number(nNewId) + ":S1 新");
        QCOMPARE(m_cloud.venue().templateCount(kSerial), 5);
    }

    void closeDropsAFailedSave()
    {
        CModuleManager* pManager = manager();
        QSignalSpy failed(pManager, &CModuleManager::saveTemplatesFailed);
        pManager->open(kSerial);
        pManager->addTemplate(QStringLiteral("S9"));
        m_cloud.failUploads(-1);
        pManager->saveTemplates();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 15000);
        // Closing differs from opening another module: the edits of the failed save are given up,
        // so the next open() starts from the four stored templates.
        pManager->close();
        QVERIFY(!pManager->isTemplateModified());
        pManager->open(kSerial);
        QVERIFY(!pManager->isTemplateModified());
        QCOMPARE(pManager->templateCount(), 4);
    }

    void secondSaveWhileUploadingIsRefused()
    {
        CModuleManager* pManager = manager();
        QSignalSpy succeeded(pManager, &CModuleManager::saveTemplatesSucceeded);
        QSignalSpy tips(pManager, &CModuleManager::messageTip);
        pManager->open(kSerial);
        pManager->removeTemplate(1);
        QCOMPARE(pManager->saveTemplates(), true);
        // No event loop runs between the two calls, so the first upload cannot have been answered
        // yet. The refusal is told by the result and one message, and nothing further is posted.
        QCOMPARE(pManager->saveTemplates(), false);
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("数据正在上传，请稍后再保存"));
        QTRY_COMPARE(succeeded.count(), 1);
        QCOMPARE(m_venue.uploads().size(), 1);
        QVERIFY(!pManager->isTemplateModified());
    }

    void editsDuringTheUploadStayModified()
    {
        CModuleManager* pManager = manager();
        QSignalSpy succeeded(pManager, &CModuleManager::saveTemplatesSucceeded);
        pManager->open(kSerial);
        pManager->removeTemplate(1);
        // The removal made the last template current, so 301 has to be selected before it can be
        // renamed.
        pManager->selectTemplate(0);
        QVERIFY(pManager->saveTemplates());
        // The save has already fixed what it uploads, so this name is not part of it. When the
        // upload succeeds, the flag must stay set or the rename would be lost without a question.
        pManager->setTemplateProperty(QStringLiteral("模板名称:"), QStringLiteral("通用9600改"));
        QTRY_COMPARE(succeeded.count(), 1);
        QVERIFY(pManager->isTemplateModified());
        // The stored set is what was uploaded; the rename goes with the next save.
        QCOMPARE(module(kSerial)->m_data.templates[0].strName, QStringLiteral("通用9600"));
        m_cloud.clearRequests();
        QVERIFY(pManager->saveTemplates());
        QTRY_COMPARE(succeeded.count(), 2);
        QCOMPARE(entries(m_venue.uploads().at(0)).first(), QStringLiteral("301:通用9600改"));
        QVERIFY(!pManager->isTemplateModified());
    }

    void anotherModuleOpenedDuringTheUpload()
    {
        CModuleManager* pManager = manager();
        QSignalSpy succeeded(pManager, &CModuleManager::saveTemplatesSucceeded);
        pManager->open(kSerial);
        pManager->removeTemplate(1);
        QVERIFY(pManager->saveTemplates());
        pManager->open(QStringLiteral("controller"));
        QVERIFY(!pManager->isTemplateModified());
        // The success belongs to the serial-port module. It updates that module's stored list to
        // three templates and must leave the controller's flag and the open module alone.
        QTRY_COMPARE(succeeded.count(), 1);
        QVERIFY(!pManager->isTemplateModified());
        QCOMPARE(pManager->currentModule(), QStringLiteral("controller"));
        QCOMPARE(module(kSerial)->m_data.templates.size(), size_t(3));
    }

    // Changes that cancel out leave nothing to upload: the save reports success at once, so
    // a window that closes after it closes.
    void nothingToUploadClosesAtOnce()
    {
        CModuleManager* pManager = manager();
        QSignalSpy succeeded(pManager, &CModuleManager::saveTemplatesSucceeded);
        QSignalSpy failed(pManager, &CModuleManager::saveTemplatesFailed);
        QSignalSpy tips(pManager, &CModuleManager::messageTip);
        pManager->open(kSerial);
        QTRY_VERIFY(venueDataAnswered(pManager));
        pManager->setTemplateProperty(QStringLiteral("波特率:"), QStringLiteral("4800"));
        pManager->setTemplateProperty(QStringLiteral("波特率:"), QStringLiteral("9600"));
        // An edit sets the flag without comparing values; that 9600 went to 4800 and back is
        // noticed only when saving.
        QVERIFY(pManager->isTemplateModified());
        m_cloud.clearRequests();
        QCOMPARE(pManager->saveTemplates(), true);
        QVERIFY(!pManager->isTemplateModified());
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("参数无修改"));
        QTRY_COMPARE(succeeded.count(), 1);
        // Leaves time for a second success signal or a late failure to show up before the counts
        // are checked again.
        QTest::qWait(100);
        QCOMPARE(succeeded.count(), 1);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(m_venue.uploads().size(), 0);
    }

    void saveWithoutAModule()
    {
        CModuleManager* pManager = manager();
        QSignalSpy tips(pManager, &CModuleManager::messageTip);
        pManager->open(QStringLiteral("noSuchModule"));
        // Set by hand, because a save with nothing modified returns true at once and would never
        // reach the missing module.
        pManager->setTemplateModified(true);
        QCOMPARE(pManager->saveTemplates(), false);
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("数据保存失败"));
        // The refused save leaves the flag as it was; close() is what clears it.
        QVERIFY(pManager->isTemplateModified());
        pManager->close();
        QVERIFY(!pManager->isTemplateModified());
    }

    // A box upload names only the boxes that changed.
    void boxUploadNamesTheChangedBoxes()
    {
        CModuleManager* pManager = manager();
        QSignalSpy succeeded(pManager, &CModuleManager::saveTemplatesSucceeded);
        pManager->open(kBox);
        pManager->selectTemplate(1);
        pManager->setTemplateProperty(QStringLiteral("包房名称:"), QStringLiteral("102 豪包"));
        // The edited room name reaches strName at once, before any save, so the list and the page
        // agree.
        QCOMPARE(pManager->templateAt(1).strName, QStringLiteral("102 豪包"));
        m_cloud.clearRequests();
        QVERIFY(pManager->saveTemplates());
        QTRY_COMPARE(succeeded.count(), 1);
        const QList<HttpRequest> posts = m_venue.uploads();
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].query().queryItemValue("module"), kBox);
        // Box 102 alone is sent, unlike the serial-port upload, which repeats the unchanged
        // templates. The cloud has to merge the entry by its id.
        QCOMPARE(entries(posts[0]), QStringList({"623045906:102 豪包"}));
        QCOMPARE(m_cloud.venue().templateParam(kBox, 623045906).value("name").toString(), QStringLiteral("102 豪包"));
    }
};

// app() casts the application instance to CMainApp without a check, so the tests have to run under
// that class. The .moc include after it is needed because a class with Q_OBJECT is defined in a
// source file.
ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestTemplateEditing)

#include "tst_templateediting.moc"
