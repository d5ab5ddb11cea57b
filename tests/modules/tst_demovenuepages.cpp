/*
 * Drives the device pages end to end: a CModuleManager loads a copy of the demo venue from a
 * simulated cloud, edits go through the manager, and the upload is compared byte for byte and then
 * loaded again. initTestCase prepares the certificate, the venue copy, the cloud and the LAN peer
 * before it creates the manager, which needs them. The slots share that manager and cloud, and an
 * upload changes the venue for the rows after it. The checks of the untouched demo pages therefore
 * stand before the round trips, and each round trip takes its own copy of the templates to compare
 * with.
 */
#include "cloudsimulator.h"
#include "cmainapp.h"
#include "cmodule.h"
#include "cmodulemanager.h"
#include "pagetest.h"
#include "qhttpclient.h"
#include "testca.h"
#include "testenvironment.h"
#include "testlanpeer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace pagetest;

namespace {

const int kClub = 20871; // the demo venue

// Codes the demo's controller and effector do not show, added to the copy of the venue: a
// newer controller uses four more "send" codes, a newer effector four more key steps.
const QString kExtraSend = QStringLiteral("|FA 20 1B AF|FA 20 1C AF||FA 20 1E AF");
// The leading bar continues the joined value. Four parts on top of the 21 shown steps make 25; the
// extra "send" text also counts as four, one of them empty, and makes 30.
const QString kExtraTones = QStringLiteral("|B0 08 4B|B0 08 4C|B0 08 4D|B0 08 4E");

// Adds text to the end of one parameter of one template and writes the file back. It must run
// before the simulator loads the folder.
bool appendToParam(const QString& strFile, int nId, const QString& strKey, const QString& strExtra)
{
    QFile file(strFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray templates = root.value(QStringLiteral("templates")).toArray();
    for (int i = 0; i < templates.size(); ++i) {
        QJsonObject tmpl = templates[i].toObject();
        if (tmpl.value(QStringLiteral("id")).toInt() != nId)
            continue;
        QJsonObject params = tmpl.value(QStringLiteral("params")).toObject();
        // Qt's JSON objects are copied by value, so the change has to be put back level by level:
        // into the parameters, the template, the array and the root.
        params[strKey] = params.value(strKey).toString() + strExtra;
        tmpl[QStringLiteral("params")] = params;
        templates[i] = tmpl;
    }
    root[QStringLiteral("templates")] = templates;
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(QJsonDocument(root).toJson()) > 0;
}

// The pointer leads into the module's own list and becomes invalid when that list is cleared or
// loaded again.
const Template* findTemplate(const CModule* pModule, int nId)
{
    for (const Template& tmpl : pModule->m_data.templates) {
        if (tmpl.nId == nId)
            return &tmpl;
    }
    return nullptr;
}

} // namespace

class TestDemoVenuePages : public QObject
{
    Q_OBJECT

    TestCa m_ca;
    QTemporaryDir m_work;
    CloudSimulator m_cloud;
    // Created in initTestCase once the cloud and the LAN peer answer, and destroyed in
    // cleanupTestCase while the cloud object still exists.
    std::unique_ptr<CModuleManager> m_pManager;

    // Asks the cloud for the parameters of every template of the module that has no page yet.
    bool loadPages(CModule* pModule)
    {
        for (const Template& tmpl : pModule->m_data.templates) {
            if (tmpl.groups.empty())
                pModule->loadTemplateParam(tmpl.nId);
        }
        // The answers arrive through the event loop, which qWaitFor keeps running for up to ten
        // seconds. An empty template list passes at once, so after a reload the list itself must
        // be there first.
        return QTest::qWaitFor([pModule] {
            for (const Template& tmpl : pModule->m_data.templates) {
                if (tmpl.groups.empty())
                    return false;
            }
            return true;
        }, 10000);
    }

    // Loads the module's list afresh, as the next start of the program does: a venue-data
    // answer alone keeps the pages loaded before, so the list is emptied first.
    bool reloadVenue(CModule* pModule)
    {
        pModule->m_data.templates.clear();
        m_pManager->refreshData();
        // This waits for the list alone; the pages come with a later call of loadPages().
        return QTest::qWaitFor([pModule] { return !pModule->m_data.templates.empty(); }, 10000);
    }

    // Applies edits given as "group/label=value" as the page does, through the manager; the
    // edits the manager refused (with a tooltip) are listed in pRefused.
    bool editThroughManager(const QStringList& edits, QStringList* pRefused)
    {
        // A refusal is not returned by the setter; it shows as a tooltip signal, which this spy
        // counts.
        QSignalSpy tips(m_pManager.get(), &CModuleManager::messageTip);
        for (const QString& strEdit : edits) {
            const int nSlash = strEdit.indexOf(QLatin1Char('/'));
            const int nEquals = strEdit.indexOf(QLatin1Char('='), nSlash);
            if (nSlash < 0 || nEquals < 0)
                return false;
            const int nGroup = strEdit.left(nSlash).toInt();
            const QString strLabel = strEdit.mid(nSlash + 1, nEquals - nSlash - 1);
            // setTemplateProperty takes a label but no group, so the group must be selected first.
            // The same label can stand in two groups, as "发送呼叫:" does on the controller page.
            m_pManager->selectSubtype(nGroup);
            if (m_pManager->groupAt(nGroup).params.empty())
                return false;
            // A count that has grown after the call means that the manager refused this edit. The
            // loop goes on, so one run can mix accepted and refused edits.
            const int nTips = tips.count();
            m_pManager->setTemplateProperty(strLabel, strEdit.mid(nEquals + 1));
            if (tips.count() != nTips)
                *pRefused << strEdit;
        }
        m_pManager->selectSubtype(0);
        return true;
    }

private slots:
    void initTestCase()
    {
        // The test stops here outside a private network, before it opens any ports.
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY2(m_ca.isValid(), qPrintable(m_ca.errorString()));
        m_ca.trustInProcess();

        // The venue is a copy: the tests upload into it.
        const QDir demo(QStringLiteral(ZENTRO_CLOUDSIM_DEMO_DIR "/venue"));
        QDir work(m_work.path());
        for (const QFileInfo& file : demo.entryInfoList(QDir::Files))
            QVERIFY(QFile::copy(file.absoluteFilePath(), work.filePath(file.fileName())));
        // The demo's codes just fill the page. The extra ones are added to the copy so that the
        // upload has something beyond the shown rows to preserve.
        QVERIFY(appendToParam(work.filePath("controller.json"), 202, "send", kExtraSend));
        QVERIFY(appendToParam(work.filePath("effector.json"), 501, "tones", kExtraTones));
        QVERIFY2(m_cloud.load(m_work.path()), qPrintable(m_cloud.errorString()));
        CloudSimulator::Ports ports;
        ports.nWechat = -1;
        QVERIFY2(m_cloud.start(m_ca, ports), qPrintable(m_cloud.errorString()));

        // The peer tells the program which venue it is in. It has to be answering before the
        // manager is constructed, because the club id is checked right afterwards without any
        // waiting.
        TestLanPeer media(19231);
        media.addReply(QStringLiteral("127.0.0.1"), QByteArray(R"({"query":"mediaServer","clubInfoId":)")
                                                        + QByteArray::number(kClub) + "}");
        QVERIFY(media.start());
        m_pManager.reset(new CModuleManager(nullptr));
        QCOMPARE(m_pManager->clubId(), kClub);
        const QStringList modules = {"touchScreen", "serialPort", "spotlight", "controller", "effector"};
        for (const QString& strModule : modules) {
            CModule* pModule = m_pManager->moduleById(strModule);
            QVERIFY(pModule);
            // The list must already be complete here; loadPages() then asks for the parameters of
            // each template.
            QCOMPARE(int(pModule->m_data.templates.size()), m_cloud.venue().templateCount(strModule));
            QVERIFY2(loadPages(pModule), qPrintable(strModule));
        }
    }

    void cleanupTestCase()
    {
        // The manager goes first, so it can no longer use the network managers when they are
        // cleared.
        m_pManager.reset();
        QHttpClient::clearNetworkManagers();
    }

    // "sizes" covers the whole page, while "values" covers just the group named in "group".
    void demoPages_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<int>("id");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<int>("group");
        QTest::addColumn<QStringList>("values"); // of that group

        QTest::newRow("touch screen") << "touchScreen" << 101 << QList<int>{2, 21} << 1
                                      << QStringList{"AA55", "2", "10", "9", "0", "4", "5", "6", "7", "3", "1",
                                                     "0", "2", "0", "0", "4095", "0", "0", "4095", "4095", "4095"};
        // A template without a serial port shows an empty second row; the row itself stays.
        QTest::newRow("touch screen, no serial port") << "touchScreen" << 102 << QList<int>{2, 21} << 0
                                                      << QStringList{"电容屏USB", ""};
        QTest::newRow("read-only touch screen") << "touchScreen" << 103 << QList<int>{2, 21} << 0
                                                << QStringList{"旧款电阻屏", "通用9600"};
        // The page shows the parity as a letter, while the upload carries its character code: "E"
        // is 69.
        QTest::newRow("serial port") << "serialPort" << 303 << QList<int>{5} << 0
                                     << QStringList{"音效器4800偶校验", "4800", "8", "1", "E"};
        // One row for the name and five for the lamps; the fourth lamp has no light assigned and
        // stays empty.
        QTest::newRow("spotlight") << "spotlight" << 401 << QList<int>{6} << 0
                                   << QStringList{"标准包房灯光", "灯光1", "灯光2", "灯光3", "", "灯光8"};
        // The number of rows follows the template: this room has two lamps and so three rows.
        QTest::newRow("small spotlight") << "spotlight" << 403 << QList<int>{3} << 0
                                         << QStringList{"迷你包房灯光", "灯光1", "灯光3"};
        QTest::newRow("controller air conditioner")
            << "controller" << 202 << QList<int>{2, 101, 101, 20, 36, 19} << 5
            << QString("AC 01|AC 81|00|01|02|03|04|10|11|12|13|14|15|20|21|22|16|30|F0").split('|');
        // The template has no air conditioner codes, but the group still has its 19 rows, here
        // compared with 19 empty strings.
        QTest::newRow("controller without air conditioner")
            << "controller" << 201 << QList<int>{2, 101, 101, 20, 36, 19} << 5 << QStringList(QVector<QString>(19).toList());
        QTest::newRow("effector") << "effector" << 502 << QList<int>{8, 10, 21, 101, 101} << 0
                                  << QStringList{"前级效果器X5", "通用9600", "A5 00", "", "", "", "", "B1 07 40"};
    }

    void demoPages()
    {
        QFETCH(QString, module);
        QFETCH(int, id);
        QFETCH(QList<int>, sizes);
        QFETCH(int, group);
        QFETCH(QStringList, values);
        const Template* pTemplate = findTemplate(m_pManager->moduleById(module), id);
        QVERIFY(pTemplate);
        QCOMPARE(groupSizes(*pTemplate), sizes);
        // The namespace is needed because the fetched column "values" hides the helper function of
        // that name.
        QCOMPARE(pagetest::values(pTemplate->groups[size_t(group)]), values);
    }

    // The serial port row names the template in its value and shows that template's line settings
    // as its comment.
    void serialPortHint()
    {
        const Template* pTemplate = findTemplate(m_pManager->moduleById("touchScreen"), 101);
        QVERIFY(pTemplate);
        QCOMPARE(pTemplate->groups[0].params[1].strValue, QStringLiteral("触屏115200"));
        QCOMPARE(pTemplate->groups[0].params[1].strComment, QStringLiteral("115200 8N1"));
    }

    // Edits made through the manager and saved through the module's upload: the module's whole
    // list in one "setTemplate" object, with the keys of the edited template as its page
    // writes them; the next load of the venue shows the edits.
    void uploadRoundTrip_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("refused"); // edits the manager refuses with a tooltip
        QTest::addColumn<QJsonObject>("written"); // the edited template's entry besides "id" and "name"
        QTest::addColumn<QStringList>("kept");    // rows the page shows differently after the load

        // The serial port is picked by name and uploaded by id, 301. "5" becomes a JSON number,
        // and "1o" is refused because it is no number, so "dataLength" is missing from the upload.
        QTest::newRow("touch screen")
            << "touchScreen" << 101 << QStringList{"0/串口模板:=通用9600", "1/buttonUp:=5", "1/dataLength:=1o"}
            << QStringList{"1/dataLength:=1o"} << QJsonObject{{"serialTempId", 301}, {"buttonUp", 5}} << QStringList();
        // The lead tag is a single value and no joined list, so the bar in "AA|55" is accepted and
        // kept.
        QTest::newRow("touch screen gets a serial port")
            << "touchScreen" << 102 << QStringList{"0/串口模板:=中控19200", "1/leadTag:=AA|55"} << QStringList()
            << QJsonObject{{"serialTempId", 302}, {"leadTag", "AA|55"}} << QStringList();
        // "+7" is accepted as typed but uploaded as the number 7, so after the load the row reads
        // "7". The empty stop bits are refused. The label of the parity row contains a wide space
        // (U+3000).
        QTest::newRow("serial port")
            << "serialPort" << 301 << QStringList{"0/波特率:=38400", "0/校\u3000验:=E", "0/停止位:=", "0/数据位:=+7"}
            << QStringList{"0/停止位:="} << QJsonObject{{"speed", 38400}, {"parity", 69}, {"data", 7}}
            << QStringList{"0/数据位:=7"};
        // The lamps are joined as "name=number" pairs. "Light7" is written as 7 and comes back as
        // "灯光7", which is why that row is listed under "kept"; an empty lamp is written as 0.
        QTest::newRow("spotlight")
            << "spotlight" << 401 << QStringList{"0/射灯:=灯光4", "0/主灯:=Light7", "0/门牌灯:="} << QStringList()
            << QJsonObject{{"style", "主灯=7|筒灯=2|灯带=3|射灯=4|门牌灯=0"}} << QStringList{"0/主灯:=灯光7"};

        // Qt Test calls this data function after initTestCase, so the simulator already holds the
        // venue with the added codes.
        const QString strSend = m_cloud.venue().templateParam("controller", 202).value("send").toString();
        QStringList send = strSend.split('|');
        QCOMPARE(send.size(), 30); // four codes beyond the page's positions
        send[20] = "FA 20 99 AF";
        // "原调:" is a position of "send" here, so "FA|20" is refused: it would count as two codes
        // and move the later ones. "制冷模式:" is position 4 of the air conditioner value, where "02"
        // becomes "AC 10".
        QTest::newRow("controller")
            << "controller" << 202
            << QStringList{"0/串口模板:=通用9600", "4/排风开:=FA 20 99 AF", "4/原调:=FA|20", "5/制冷模式:=AC 10"}
            << QStringList{"4/原调:=FA|20"}
            << QJsonObject{{"serialTempId", 301},
                           {"send", send.join('|')},
                           {"airConditioner", "AC 01|AC 81|00|01|AC 10|03|04|10|11|12|13|14|15|20|21|22|16|30|F0"}}
            << QStringList();

        const QString strTones = m_cloud.venue().templateParam("effector", 501).value("tones").toString();
        QStringList tones = strTones.split('|');
        QCOMPARE(tones.size(), 25);
        // The row labelled "5:" is position 4 of "tones". The four parts after the 21 shown ones
        // must come back unchanged.
        tones[4] = "B0 08 99";
        // The connect rows are joined into one value, so a bar is refused there, while the third
        // row simply adds a third part. "原调:" has its own key on this page and may hold a bar,
        // unlike on the controller page. "自动" is written as an empty string and reads back as an
        // empty row.
        QTest::newRow("effector")
            << "effector" << 501
            << QStringList{"0/命令前:=自动", "0/连接指令3:=F0 7E 02 F7", "0/连接指令1:=F0|7E", "0/原调:=B0 07 40|B0 07 41",
                           "2/5:=B0 08 99"}
            << QStringList{"0/连接指令1:=F0|7E"}
            << QJsonObject{{"cmdBefore", ""}, {"connect", "F0 7E 00 F7|F0 7E 01 F7|F0 7E 02 F7"},
                           {"originTone", "B0 07 40|B0 07 41"}, {"tones", tones.join('|')}}
            << QStringList{"0/命令前:="};
    }

    void uploadRoundTrip()
    {
        QFETCH(QString, module);
        QFETCH(int, id);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, refused);
        QFETCH(QJsonObject, written);
        QFETCH(QStringList, kept);
        CModule* pModule = m_pManager->moduleById(module);
        QVERIFY(pModule);
        QVERIFY(loadPages(pModule));
        // A copy, because the reload below clears the module's list. The pages are loaded
        // beforehand so that the untouched templates have rows to compare too.
        const std::vector<Template> before = pModule->m_data.templates;

        m_pManager->open(module);
        int nIndex = 0;
        // The manager addresses templates by index, so the id is looked up first; a missing id
        // ends the loop at the count and fails the check below.
        while (nIndex < m_pManager->templateCount() && m_pManager->templateAt(nIndex).nId != id)
            ++nIndex;
        QVERIFY(nIndex < m_pManager->templateCount());
        // The visit builds the page from the cloud's answer.
        m_pManager->selectTemplate(nIndex);
        QTRY_VERIFY_WITH_TIMEOUT(!m_pManager->templateAt(nIndex).groups.empty(), 10000);
        QStringList refusedNow;
        QVERIFY(editThroughManager(edits, &refusedNow));
        QCOMPARE(refusedNow, refused);
        QVERIFY(m_pManager->isTemplateModified());
        // Taken before saving, with the text as typed; "kept" later adjusts the rows that the
        // cloud returns in another form.
        const Template edited = m_pManager->templateAt(nIndex);

        // The device upload: every template of the set, the edited one with its written keys.
        QJsonArray entries;
        // The entries follow the list order. Templates that were not edited carry their id, as a
        // string, and their name, and no other key.
        for (const Template& tmpl : before) {
            QJsonObject entry{{"id", QString::number(uint(tmpl.nId))}, {"name", tmpl.strName}};
            if (tmpl.nId == id) {
                for (auto it = written.constBegin(); it != written.constEnd(); ++it)
                    entry.insert(it.key(), it.value());
            }
            entries.append(entry);
        }
        const QJsonObject upload{{"query", "setTemplate"}, {"module", module}, {"data", entries}};

        // Drops the requests made while loading, so that the count below covers this save alone.
        m_cloud.clearRequests();
        QSignalSpy succeeded(m_pManager.get(), &CModuleManager::saveTemplatesSucceeded);
        QSignalSpy failed(m_pManager.get(), &CModuleManager::saveTemplatesFailed);
        QVERIFY(m_pManager->saveTemplates());
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, 15000);
        QCOMPARE(failed.count(), 0);
        QVERIFY(!m_pManager->isTemplateModified());
        QList<HttpRequest> posts;
        for (const CloudRequest& request : m_cloud.requests()) {
            if (request.request.query().queryItemValue(QStringLiteral("method")) == QLatin1String("set_param"))
                posts << request.request;
        }
        // The whole module goes up in one request, however many templates it has.
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].target, QStringLiteral("/zqcloud/deviceconfig.html?method=set_param&module=%1&clubid=%2")
                                      .arg(module).arg(kClub).toUtf8());
        QCOMPARE(posts[0].header("content-type"), QByteArray("application/json; charset=utf-8"));
        // Compares the exact bytes, indentation included. Key order is no concern, as QJsonObject
        // sorts its keys.
        QCOMPARE(posts[0].body, QJsonDocument(upload).toJson(QJsonDocument::Indented));

        // The next load shows the edits; the other templates are as they were.
        QVERIFY(reloadVenue(pModule));
        QVERIFY(loadPages(pModule));
        Template expected = edited;
        // Overwrites the rows that read differently after the load, for example "Light7" with
        // "灯光7". For rows without such differences the list is empty and nothing changes.
        QVERIFY(applyEdits(expected, kept));
        QCOMPARE(pModule->m_data.templates.size(), before.size());
        for (size_t t = 0; t < before.size(); ++t) {
            const Template& fresh = pModule->m_data.templates[t];
            // The edited template is compared with the adjusted copy and the others with their
            // state before the upload, so a change that spills into a neighbour is noticed.
            const Template& want = before[t].nId == id ? expected : before[t];
            QCOMPARE(fresh.nId, before[t].nId);
            QCOMPARE(groupSizes(fresh), groupSizes(want));
            for (size_t g = 0; g < want.groups.size(); ++g)
                QCOMPARE(values(fresh.groups[g]), values(want.groups[g]));
        }
        // Ends the visit begun with open(), so the next row starts with a module of its own.
        m_pManager->close();
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestDemoVenuePages)
#include "tst_demovenuepages.moc"
