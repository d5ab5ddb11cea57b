#include "cloudsimulator.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "qhttpclient.h"
#include "testca.h"
#include "testenvironment.h"
#include "testlanpeer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The default songs and the song search as the default-songs dialog drives them, against
// the cloud stand-in's catalogue: the WeChat service over TLS on port 443, and the venue's
// media server on 127.0.0.1:12080 that a second manager finds by the LAN discovery.
namespace {

const int kClub = 20871;
// "codeEx" 3221225472, "code" 7: beyond the signed 64-bit range.
const QString kBigId = QStringLiteral("13835058055282163719");

QJsonObject song(quint32 nCode, quint32 nCodeEx, const QString& strName, const QString& strSinger,
                 const QString& strVersion, const QString& strSpell)
{
    QJsonObject o;
    o.insert("code", double(nCode));
    o.insert("codeEx", double(nCodeEx));
    o.insert("songName", strName);
    o.insert("singerName", strSinger);
    o.insert("version", strVersion);
    o.insert("spell", strSpell);
    return o;
}

// Songs 120 down to 1 ("歌曲n"), without 3, so that a lookup in catalogue order answers
// later ids first; then a few songs to search for.
QByteArray catalogue()
{
    QJsonArray songs;
    for (quint32 n = 120; n >= 1; --n) {
        if (n != 3)
            songs.append(song(n, 0, QStringLiteral("歌曲%1").arg(n), QStringLiteral("歌手%1").arg(n),
                              n % 2 ? QStringLiteral("MTV") : QStringLiteral("演唱会"), QStringLiteral("GQ%1").arg(n)));
    }
    songs.append(song(200, 0, "ABC之歌", "Alpha", "MTV", "ABCZG"));
    songs.append(song(201, 0, "Easy as abc", "Jackson", "演唱会", "EAA"));
    songs.append(song(300, 0, "R&B #1 100% C++", "Odd", "MTV", "RB"));
    songs.append(song(7, 3221225472u, "大号歌", "测试", "MTV", "DHG"));
    songs.append(song(5, 1, "Song", "Singer", "MTV", "SONG"));
    QJsonObject root;
    root.insert("songs", songs);
    return QJsonDocument(root).toJson();
}

QString idRange(int nFirst, int nLast)
{
    QStringList ids;
    for (int n = nFirst; n <= nLast; ++n)
        ids << QString::number(n);
    return ids.join(',');
}

// The list as shown: each song's name, or its id while the catalogue has not described it.
QStringList shown(const CModuleManager* pManager)
{
    QStringList names;
    for (int i = 0; i < pManager->songCount(); ++i)
        names << pManager->songAt(unsigned(i)).songName;
    return names;
}

QStringList names(int nFirst, int nLast)
{
    QStringList list;
    for (int n = nFirst; n <= nLast; ++n)
        list << (n == 3 ? QStringLiteral("3") : QStringLiteral("歌曲%1").arg(n));
    return list;
}

// The catalogue text a request carried (the ids, the search text or the spoken request), as
// a web server reads it: a bare "+" is a space there.
QString catalogueText(const HttpRequest& request)
{
    const QUrlQuery query = request.query();
    for (const char* pszKey : {"id", "fuzzy", "text"}) {
        if (!query.hasQueryItem(QLatin1String(pszKey)))
            continue;
        QByteArray encoded = query.queryItemValue(QLatin1String(pszKey), QUrl::FullyEncoded).toLatin1();
        encoded.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
    }
    return QString();
}

QStringList tipTexts(const QSignalSpy& spy)
{
    QStringList list;
    for (const QList<QVariant>& args : spy)
        list << args.at(0).toString();
    return list;
}

} // namespace

class TestDefaultSongs : public QObject
{
    Q_OBJECT

    CModuleManager* wechatManager() const
    {
        return static_cast<CMainApp*>(QCoreApplication::instance())->moduleManager();
    }

    CModuleManager* manager(bool bMediaServer) const
    {
        return bMediaServer ? m_pMediaManager.get() : wechatManager();
    }

    // Rows for the two catalogues.
    static void catalogues()
    {
        QTest::addColumn<bool>("mediaServer");
        QTest::newRow("WeChat service") << false;
        QTest::newRow("media server") << true;
    }

    // Every request of the manager has reported (the clients release themselves then).
    static int pending(const CModuleManager* pManager)
    {
        return pManager->findChildren<QHttpClient*>(QString(), Qt::FindDirectChildrenOnly).size();
    }

    static bool waitIdle(const CModuleManager* pManager)
    {
        return QTest::qWaitFor([pManager] { return pending(pManager) == 0; }, 15000);
    }

    // Answers whose catalogue text (a spoken request without its "点一首") is named wait
    // that many milliseconds.
    void delayAnswers(const QMap<QString, int>& delays)
    {
        m_cloud.setSongAnswerDelay([delays](const HttpRequest& request) {
            QString strText = catalogueText(request);
            if (strText.startsWith(QStringLiteral("点一首")))
                strText = strText.mid(3);
            return delays.value(strText, 0);
        });
    }

    QList<CloudRequest> songRequests(const QByteArray& page) const
    {
        QList<CloudRequest> list;
        for (const CloudRequest& request : m_cloud.requests()) {
            if (request.request.path().endsWith(page))
                list << request;
        }
        return list;
    }

    // A set-top box page whose selected group holds the default-songs row with strValue;
    // with bOtherGroup the selected group is one without that row.
    static void showBox(CModuleManager* pManager, const QString& strValue, bool bOtherGroup = false)
    {
        Template box;
        box.nId = 623045905;
        box.strName = QStringLiteral("101");
        box.strComment = QStringLiteral("192.168.50.101|1.0|64G");
        box.strType = QStringLiteral("MA-A1-Q9");
        box.groups = {ParamGroup{450, 150, QStringLiteral("高级配置"),
                                 {Param(QStringLiteral("volumeMax"), QStringLiteral("最大音量:"), QStringLiteral("90")),
                                  Param(QStringLiteral("defaultSongs"), QStringLiteral("公播歌曲:"), strValue)}},
                      ParamGroup{450, 150, QStringLiteral("常用配置"),
                                 {Param(QStringLiteral("name"), QStringLiteral("包房名称:"), box.strName)}}};
        ModuleData data;
        data.moduleId = QStringLiteral("setTopBox");
        data.templates = {box};
        data.curSubtype = bOtherGroup ? 1 : 0;
        pManager->setCache(data);
        pManager->setTemplateModified(false);
    }

    static QString rowValue(const CModuleManager* pManager)
    {
        return pManager->cache().templates.at(0).groups.at(0).params.at(1).strValue;
    }

    // Loads a row's list and waits for every answer.
    static void load(CModuleManager* pManager, const QString& strValue)
    {
        pManager->querySongBySongId(strValue);
        QVERIFY(waitIdle(pManager));
    }

    // Searches and waits for the answer, in search mode.
    static void runSearch(CModuleManager* pManager, const QString& strText)
    {
        pManager->setIsDefaultSongList(false);
        pManager->searchSong(strText);
        QVERIFY(waitIdle(pManager));
    }

    TestCa m_ca;
    QTemporaryDir m_venue;
    CloudSimulator m_cloud;
    TestLanPeer m_mediaPeer{19231};
    std::unique_ptr<CModuleManager> m_pMediaManager;

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QVERIFY2(m_ca.isValid(), qPrintable(m_ca.errorString()));
        m_ca.trustInProcess();
        const QString strDemo = QStringLiteral(ZENTRO_CLOUDSIM_DEMO_DIR) + QStringLiteral("/venue");
        for (const QFileInfo& file : QDir(strDemo).entryInfoList(QDir::Files))
            QVERIFY(QFile::copy(file.absoluteFilePath(), m_venue.filePath(file.fileName())));
        QFile songs(m_venue.filePath(QStringLiteral("songs.json")));
        QFile::setPermissions(songs.fileName(), QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(songs.open(QIODevice::WriteOnly | QIODevice::Truncate));
        songs.write(catalogue());
        songs.close();
        QVERIFY2(m_cloud.load(m_venue.path()), qPrintable(m_cloud.errorString()));
        CloudPorts ports;
        ports.nMedia = CloudPorts::kMedia;
        QVERIFY2(m_cloud.start(m_ca, ports), qPrintable(m_cloud.errorString()));

        // The application's manager found nothing on the LAN: it asks the WeChat service.
        QCOMPARE(wechatManager()->mediaServerIp(), QString());
        // A media server on this PC answers the discovery of a second manager.
        m_mediaPeer.addReply(QStringLiteral("127.0.0.1"),
                             QStringLiteral(R"({"query":"mediaServer","clubInfoId":%1})").arg(kClub).toUtf8());
        QVERIFY(m_mediaPeer.start());
        m_pMediaManager.reset(new CModuleManager(nullptr));
        m_mediaPeer.stop();
        QCOMPARE(m_pMediaManager->mediaServerIp(), QStringLiteral("127.0.0.1"));
        QCOMPARE(m_pMediaManager->clubId(), kClub);
    }

    void init()
    {
        for (CModuleManager* pManager : {wechatManager(), m_pMediaManager.get()}) {
            QVERIFY(waitIdle(pManager));
            pManager->querySongBySongId(QString());
            pManager->setIsDefaultSongList(true);
        }
        m_cloud.setSongAnswerDelay(nullptr);
        m_cloud.answerSongsInCatalogueOrder(false);
        m_cloud.clearRequests();
    }

    void cleanupTestCase()
    {
        m_pMediaManager.reset();
        m_cloud.stop();
        QHttpClient::clearNetworkManagers();
    }

    void defaultSongCount_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("count");
        QTest::newRow("none") << "" << 0;
        QTest::newRow("one") << "7" << 1;
        QTest::newRow("three") << "7,3,9" << 3;
        QTest::newRow("a hundred") << idRange(1, 100) << 100;
        QTest::newRow("an empty part counts") << "7,,9" << 3;
    }

    void defaultSongCount()
    {
        QFETCH(QString, value);
        QFETCH(int, count);
        QCOMPARE(wechatManager()->defaultSongCount(value), count);
    }

    // A hundred ids go out in three requests of 35, "," and 34, "," and 31 ids; answers in
    // any order fill the list in the row's order.
    void detailsInBatches_data() { catalogues(); }

    void detailsInBatches()
    {
        QFETCH(bool, mediaServer);
        CModuleManager* pManager = manager(mediaServer);
        delayAnswers({{idRange(1, 35), 400}, {QStringLiteral(",") + idRange(36, 69), 200}});
        pManager->querySongBySongId(idRange(1, 100));
        // Until the catalogue answers, the songs show their ids.
        QCOMPARE(shown(pManager).size(), 100);
        QCOMPARE(shown(pManager).at(99), QStringLiteral("100"));
        QVERIFY(waitIdle(pManager));

        const QList<CloudRequest> requests = songRequests("code2info.html");
        QStringList batches;
        for (const CloudRequest& request : requests) {
            batches << catalogueText(request.request);
            QCOMPARE(request.request.path(), mediaServer ? QByteArray("/stb/code2info.html")
                                                         : QByteArray("/wechat/code2info.html"));
            QCOMPARE(request.nPort, quint16(mediaServer ? 12080 : 443));
        }
        batches.sort();
        QCOMPARE(batches, QStringList({"," + idRange(36, 69), "," + idRange(70, 100), idRange(1, 35)}));
        QCOMPARE(shown(pManager), names(1, 100));
        QCOMPARE(pManager->songAt(0).singerName, QStringLiteral("歌手1"));
        QCOMPARE(pManager->songAt(1).version, QStringLiteral("演唱会"));
    }

    // The row's ids are the truth: an answer in another order, without one of them, changes
    // neither the order nor the saved text.
    void rowKeepsItsOrderAndUnknownIds_data() { catalogues(); }

    void rowKeepsItsOrderAndUnknownIds()
    {
        QFETCH(bool, mediaServer);
        CModuleManager* pManager = manager(mediaServer);
        m_cloud.answerSongsInCatalogueOrder(true);
        showBox(pManager, QStringLiteral("7,3,9"));
        load(pManager, QStringLiteral("7,3,9"));
        QCOMPARE(songRequests("code2info.html").size(), 1);
        QCOMPARE(shown(pManager), QStringList({"歌曲7", "3", "歌曲9"}));
        QVERIFY(pManager->songAt(0).hasDetails);
        QVERIFY(!pManager->songAt(1).hasDetails);
        QCOMPARE(pManager->songAt(1).songId, quint64(3));

        pManager->saveDefaultSong();
        QCOMPARE(rowValue(pManager), QStringLiteral("7,3,9"));
        QVERIFY(!pManager->isTemplateModified());

        pManager->removeDefaultSong(2);
        pManager->saveDefaultSong();
        QCOMPARE(rowValue(pManager), QStringLiteral("7,3"));
        QVERIFY(pManager->isTemplateModified());
    }

    // Saving what was loaded writes the text that was loaded, whatever it holds; an edit
    // writes each remaining id as the row wrote it.
    void savedTextKeepsTheRowsIds_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("withoutLast");
        QTest::newRow("ids") << "7,3,9" << "7,3";
        QTest::newRow("zeros, blanks and an empty part") << "007, 3,,9" << "007, 3";
        QTest::newRow("an id beyond the signed range") << kBigId + ",3" << kBigId;
        QTest::newRow("a part that is no id") << "abc,7" << "abc";
        QTest::newRow("nothing") << "" << "";
    }

    void savedTextKeepsTheRowsIds()
    {
        QFETCH(QString, value);
        QFETCH(QString, withoutLast);
        CModuleManager* pManager = wechatManager();
        showBox(pManager, value);
        load(pManager, value);
        pManager->saveDefaultSong();
        QCOMPARE(rowValue(pManager), value);
        QVERIFY(!pManager->isTemplateModified());

        pManager->removeDefaultSong(pManager->songCount() - 1);
        pManager->saveDefaultSong();
        QCOMPARE(rowValue(pManager), withoutLast);
    }

    // Box A's answer arrives after box B's list was asked for: it is dropped, also for the
    // id the two lists share.
    void lateAnswersOfBoxANeverReachBoxB_data() { catalogues(); }

    void lateAnswersOfBoxANeverReachBoxB()
    {
        QFETCH(bool, mediaServer);
        CModuleManager* pManager = manager(mediaServer);
        QSignalSpy updates(pManager, &CModuleManager::updateSongList);
        delayAnswers({{QStringLiteral("7,8"), 300}, {QStringLiteral("8,9"), 1500}});
        pManager->querySongBySongId(QStringLiteral("7,8"));
        pManager->querySongBySongId(QStringLiteral("8,9"));
        updates.clear();
        QVERIFY(QTest::qWaitFor([pManager] { return pending(pManager) == 1; }, 5000));
        QCOMPARE(shown(pManager), QStringList({"8", "9"}));
        QCOMPARE(updates.count(), 0);

        QVERIFY(waitIdle(pManager));
        QCOMPARE(shown(pManager), QStringList({"歌曲8", "歌曲9"}));
        pManager->resetDefaultSongList();
        QCOMPARE(shown(pManager), QStringList({"歌曲8", "歌曲9"}));
    }

    // An answer only names the entries still in the edited list; it never brings back one
    // the operator removed, nor drops one added.
    void detailsNeverReplaceTheEditedList_data() { catalogues(); }

    void detailsNeverReplaceTheEditedList()
    {
        QFETCH(bool, mediaServer);
        CModuleManager* pManager = manager(mediaServer);
        delayAnswers({{QStringLiteral("7,8,9"), 2000}});
        pManager->querySongBySongId(QStringLiteral("7,8,9"));
        pManager->setIsDefaultSongList(false);
        pManager->searchSong(QStringLiteral("abc"));
        QVERIFY(QTest::qWaitFor([pManager] { return pManager->songCount() == 2; }, 5000));
        pManager->addDefaultSong(0);
        pManager->setIsDefaultSongList(true);
        pManager->removeDefaultSong(1);
        QCOMPARE(shown(pManager), QStringList({"7", "9", "ABC之歌"}));
        QVERIFY(pending(pManager) > 0);

        QVERIFY(waitIdle(pManager));
        QCOMPARE(shown(pManager), QStringList({"歌曲7", "歌曲9", "ABC之歌"}));
        pManager->resetDefaultSongList();
        QCOMPARE(shown(pManager), QStringList({"歌曲7", "歌曲8", "歌曲9"}));
    }

    // The page draws the row again whenever an answer redraws it, also while the dialog is
    // open: the same box's value loaded again keeps the operator's edits and the search
    // results on show, and asks only for the names still missing. Another box's row loads
    // afresh, whatever its value.
    void rowDrawnAgainKeepsTheEdits_data() { catalogues(); }

    void rowDrawnAgainKeepsTheEdits()
    {
        QFETCH(bool, mediaServer);
        CModuleManager* pManager = manager(mediaServer);
        showBox(pManager, QStringLiteral("7,3,9"));
        load(pManager, QStringLiteral("7,3,9"));
        runSearch(pManager, QStringLiteral("abc"));
        pManager->addDefaultSong(0);
        m_cloud.clearRequests();
        QSignalSpy updates(pManager, &CModuleManager::updateSongList);

        pManager->querySongBySongId(QStringLiteral("7,3,9"));
        QVERIFY(waitIdle(pManager));
        QCOMPARE(updates.count(), 0);
        QCOMPARE(shown(pManager), QStringList({"ABC之歌", "Easy as abc"}));
        // Song 3 is not in the catalogue: its name is asked for again.
        const QList<CloudRequest> asked = songRequests("code2info.html");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(catalogueText(asked.first().request), QStringLiteral("7,3,9"));
        pManager->setIsDefaultSongList(true);
        QCOMPARE(shown(pManager), QStringList({"歌曲7", "3", "歌曲9", "ABC之歌"}));
        pManager->saveDefaultSong();
        QCOMPARE(rowValue(pManager), QStringLiteral("7,3,9,200"));

        // Drawn again after the save: the saved list stays, nothing is asked for but song 3.
        pManager->removeDefaultSong(1);
        pManager->saveDefaultSong();
        m_cloud.clearRequests();
        pManager->querySongBySongId(QStringLiteral("7,9,200"));
        QVERIFY(waitIdle(pManager));
        QCOMPARE(songRequests("code2info.html").size(), 0);
        QCOMPARE(shown(pManager), QStringList({"歌曲7", "歌曲9", "ABC之歌"}));

        // The next box's row with the same value is that box's list.
        pManager->removeDefaultSong(0);
        ModuleData data = pManager->cache();
        data.templates[0].nId = 623045906;
        pManager->setCache(data);
        load(pManager, QStringLiteral("7,9,200"));
        QCOMPARE(shown(pManager), QStringList({"歌曲7", "歌曲9", "ABC之歌"}));
    }

    // A late answer naming the list's songs leaves the search results on show as they are
    // (the operator may have picked one); the list shows the names when it is shown again.
    void detailsLeaveTheSearchResults_data() { catalogues(); }

    void detailsLeaveTheSearchResults()
    {
        QFETCH(bool, mediaServer);
        CModuleManager* pManager = manager(mediaServer);
        delayAnswers({{QStringLiteral("7,8,9"), 1500}});
        pManager->querySongBySongId(QStringLiteral("7,8,9"));
        pManager->setIsDefaultSongList(false);
        pManager->searchSong(QStringLiteral("abc"));
        QVERIFY(QTest::qWaitFor([pManager] { return pManager->songCount() == 2; }, 5000));
        QVERIFY(pending(pManager) > 0);
        QSignalSpy updates(pManager, &CModuleManager::updateSongList);

        QVERIFY(waitIdle(pManager));
        QCOMPARE(updates.count(), 0);
        QCOMPARE(shown(pManager), QStringList({"ABC之歌", "Easy as abc"}));
        pManager->setIsDefaultSongList(true);
        QCOMPARE(shown(pManager), QStringList({"歌曲7", "歌曲8", "歌曲9"}));
    }

    void search_data()
    {
        QTest::addColumn<bool>("mediaServer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QStringList>("found");
        const QString strLong = QString(300, QChar(0x6B4C));
        for (const bool bMedia : {false, true}) {
            const char* pszWhere = bMedia ? "media server" : "WeChat service";
            const QString strAsk = bMedia ? QStringLiteral("点一首") : QString();
            QTest::addRow("%s: letters are upper-cased", pszWhere)
                << bMedia << "abc" << strAsk + "ABC" << QStringList{"ABC之歌", "Easy as abc"};
            QTest::addRow("%s: reserved characters", pszWhere)
                << bMedia << "r&b #1 100% c++" << strAsk + "R&B #1 100% C++" << QStringList{"R&B #1 100% C++"};
            QTest::addRow("%s: a long text is sent whole", pszWhere)
                << bMedia << strLong << strAsk + strLong << QStringList{};
            QTest::addRow("%s: nothing found", pszWhere) << bMedia << "zzz" << strAsk + "ZZZ" << QStringList{};
        }
    }

    void search()
    {
        QFETCH(bool, mediaServer);
        QFETCH(QString, text);
        QFETCH(QString, sent);
        QFETCH(QStringList, found);
        CModuleManager* pManager = manager(mediaServer);
        QSignalSpy tips(pManager, &CModuleManager::messageTip);
        runSearch(pManager, text);

        const QList<CloudRequest> requests = m_cloud.requests();
        QCOMPARE(requests.size(), 1);
        const HttpRequest& request = requests[0].request;
        if (mediaServer) {
            QCOMPARE(request.path(), QByteArray("/stb/speech_recognize.html"));
        } else {
            QCOMPARE(request.path(), QByteArray("/wechat/query.html"));
            QCOMPARE(request.query().queryItemValue("page"), QStringLiteral("1"));
            QCOMPARE(request.query().queryItemValue("pageItems"), QStringLiteral("20"));
        }
        QCOMPARE(catalogueText(request), sent);
        QCOMPARE(shown(pManager), found);
        QCOMPARE(tipTexts(tips), found.isEmpty() ? QStringList{"未查找到歌曲"} : QStringList{});
    }

    void searchResultsCarryTheSongs_data() { catalogues(); }

    void searchResultsCarryTheSongs()
    {
        QFETCH(bool, mediaServer);
        CModuleManager* pManager = manager(mediaServer);
        runSearch(pManager, QStringLiteral("abc"));
        QCOMPARE(pManager->songAt(0).songId, quint64(200));
        QCOMPARE(pManager->songAt(0).singerName, QStringLiteral("Alpha"));
        QCOMPARE(pManager->songAt(1).version, QStringLiteral("演唱会"));
        runSearch(pManager, QStringLiteral("Song"));
        QCOMPARE(shown(pManager), QStringList{"Song"});
        QCOMPARE(pManager->songAt(0).songId, (quint64(1) << 32) + 5);
    }

    // Only the latest search fills the results: an earlier one, or one made before the list
    // mode was written, is dropped when it answers late.
    void lateSearchAnswersAreDropped_data() { catalogues(); }

    void lateSearchAnswersAreDropped()
    {
        QFETCH(bool, mediaServer);
        CModuleManager* pManager = manager(mediaServer);
        QSignalSpy tips(pManager, &CModuleManager::messageTip);
        delayAnswers({{QStringLiteral("歌曲1"), 300}, {QStringLiteral("ABC"), 1500}});
        pManager->setIsDefaultSongList(false);
        pManager->searchSong(QStringLiteral("歌曲1"));
        pManager->searchSong(QStringLiteral("abc"));
        QVERIFY(QTest::qWaitFor([pManager] { return pending(pManager) == 1; }, 5000));
        QCOMPARE(pManager->songCount(), 0);
        QVERIFY(waitIdle(pManager));
        QCOMPARE(shown(pManager), QStringList({"ABC之歌", "Easy as abc"}));
        QCOMPARE(tips.count(), 0);

        // The dialog goes back to its list and to the search again while a search runs.
        pManager->searchSong(QStringLiteral("歌曲1"));
        pManager->setIsDefaultSongList(true);
        pManager->setIsDefaultSongList(false);
        QVERIFY(waitIdle(pManager));
        QCOMPARE(pManager->songCount(), 0);
        QCOMPARE(tips.count(), 0);
    }

    // Adding refuses a song already in the list, also when the list is full, and a 101st.
    void addingChecksDuplicatesAndTheLimit()
    {
        CModuleManager* pManager = wechatManager();
        QSignalSpy tips(pManager, &CModuleManager::messageTip);
        const QString strRow = idRange(1, 99) + QStringLiteral(",200");
        showBox(pManager, strRow);
        load(pManager, strRow);
        runSearch(pManager, QStringLiteral("abc"));
        QCOMPARE(shown(pManager), QStringList({"ABC之歌", "Easy as abc"}));

        pManager->addDefaultSong(0);
        pManager->addDefaultSong(1);
        pManager->addDefaultSong(2);
        pManager->addDefaultSong(-1);
        QCOMPARE(tipTexts(tips), QStringList({"此默认歌曲已存在!", "默认歌曲数量已达上限!"}));
        pManager->removeDefaultSong(0);
        pManager->addDefaultSong(1);
        pManager->addDefaultSong(1);
        QCOMPARE(tipTexts(tips).mid(2), QStringList({"添加成功！", "此默认歌曲已存在!"}));
        // The search results stay shown while songs are added.
        QCOMPARE(shown(pManager), QStringList({"ABC之歌", "Easy as abc"}));

        pManager->setIsDefaultSongList(true);
        QCOMPARE(pManager->songCount(), 100);
        QCOMPARE(shown(pManager).first(), QStringLiteral("歌曲2"));
        QCOMPARE(shown(pManager).last(), QStringLiteral("Easy as abc"));
        pManager->saveDefaultSong();
        QCOMPARE(rowValue(pManager), idRange(2, 99) + QStringLiteral(",200,201"));
    }

    // Ids are unsigned 64-bit numbers, from the row, from the details and from a search.
    void idsBeyondTheSignedRange_data() { catalogues(); }

    void idsBeyondTheSignedRange()
    {
        QFETCH(bool, mediaServer);
        CModuleManager* pManager = manager(mediaServer);
        const QString strRow = kBigId + QStringLiteral(",7");
        showBox(pManager, strRow);
        load(pManager, strRow);
        QCOMPARE(shown(pManager), QStringList({"大号歌", "歌曲7"}));
        QCOMPARE(pManager->songAt(0).songId, 13835058055282163719ULL);

        runSearch(pManager, QStringLiteral("大号"));
        QCOMPARE(pManager->songAt(0).songId, 13835058055282163719ULL);
        pManager->clearDefaultSong();
        pManager->addDefaultSong(0);
        pManager->saveDefaultSong();
        QCOMPARE(rowValue(pManager), kBigId);
    }

    // Confirming stores the list and makes it the one a later cancel returns to; a save the
    // row did not take leaves the loaded list in place.
    void resetReturnsToTheLastSavedList()
    {
        CModuleManager* pManager = wechatManager();
        showBox(pManager, QStringLiteral("7,9"));
        load(pManager, QStringLiteral("7,9"));
        pManager->removeDefaultSong(0);
        QCOMPARE(shown(pManager), QStringList({"歌曲9"}));
        pManager->resetDefaultSongList();
        QCOMPARE(shown(pManager), QStringList({"歌曲7", "歌曲9"}));

        pManager->removeDefaultSong(1);
        pManager->saveDefaultSong();
        QCOMPARE(rowValue(pManager), QStringLiteral("7"));
        pManager->clearDefaultSong();
        pManager->resetDefaultSongList();
        QCOMPARE(shown(pManager), QStringList({"歌曲7"}));

        pManager->clearDefaultSong();
        pManager->saveDefaultSong();
        QCOMPARE(rowValue(pManager), QString());
        pManager->resetDefaultSongList();
        QCOMPARE(pManager->songCount(), 0);

        showBox(pManager, QStringLiteral("7,9"), true);
        load(pManager, QStringLiteral("7,9"));
        pManager->clearDefaultSong();
        pManager->saveDefaultSong();
        QCOMPARE(rowValue(pManager), QStringLiteral("7,9"));
        QVERIFY(!pManager->isTemplateModified());
        pManager->resetDefaultSongList();
        QCOMPARE(shown(pManager), QStringList({"歌曲7", "歌曲9"}));
    }

    // A request that times out adds nothing and shows nothing.
    void failedRequestsChangeNothing()
    {
        CModuleManager* pManager = wechatManager();
        QSignalSpy tips(pManager, &CModuleManager::messageTip);
        delayAnswers({{QStringLiteral("7,9"), 7000}, {QStringLiteral("ABC"), 7000}});
        pManager->querySongBySongId(QStringLiteral("7,9"));
        pManager->setIsDefaultSongList(false);
        pManager->searchSong(QStringLiteral("abc"));
        QVERIFY(waitIdle(pManager));
        QCOMPARE(pManager->songCount(), 0);
        pManager->setIsDefaultSongList(true);
        QCOMPARE(shown(pManager), QStringList({"7", "9"}));
        QCOMPARE(tips.count(), 0);
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestDefaultSongs)

#include "tst_defaultsongs.moc"
