/*
 * Tests the venue data behind the cloud simulator: merging settings text, password records,
 * loading and refusing folders, storing template uploads, looking up songs, and the demo data
 * itself. Most tests that need files write a small folder into a temporary directory, load it
 * through CloudVenue, CloudSimulator or SongCatalogue, and compare what the object then reports.
 * The last two tests instead read the demo folder fixed at build time, so editing the demo data
 * can fail them with no change in code. No state passes from one test to the next, as each builds
 * its own objects and folders.
 */
#include "cloudsimulator.h"
#include "cloudvenue.h"
#include "songcatalogue.h"
#include "testenvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The macro must expand to a string literal, since QStringLiteral takes nothing else. The folder
// it names holds the venue and config subfolders read by the last two tests.
const QString kDemo = QStringLiteral(ZENTRO_CLOUDSIM_DEMO_DIR);

// Returns true only if the file opened and the write accepted every byte, so a short write fails
// the calling test. Truncating means that writing over a longer file leaves none of its old tail.
bool writeFile(const QString& strPath, const QByteArray& data)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// A file that cannot be opened and an empty file both give an empty array, so a caller has to
// check for emptiness before trusting the content.
QByteArray readFile(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A minimal venue.json that loads. Its club id 9 is the value damagedDataIsRefused looks for after
// a failed reload.
const QByteArray kVenue = R"({"clubInfoId": 9, "clubName": "T", "users": []})";
// Two templates with ids 1 and 2, so the next new one is expected to get 3. The recv value "a" of
// the first shows whether an upload has taken effect.
const QByteArray kControllers =
    R"({"templates": [{"id": 1, "name": "C1", "params": {"recv": "a"}}, {"id": 2, "name": "C2", "params": {}}]})";

// The account of a box's hardware address, for the address prefixes the demo boxes use.
qint64 demoAccount(const QString& strMac)
{
    const QString strUpper = strMac.toUpper();
    // The first nine characters are three bytes with their colons, so d is the last three bytes
    // read as one hexadecimal number. For 04:BC:87:2E:12:34 that is 0x2E1234 = 3019316, and the
    // account becomes 620000000 + 3019316 = 623019316. The fourth byte thus counts in d even where
    // it also picks the branch.
    const qint64 d = strUpper.mid(9).remove(QLatin1Char(':')).toLongLong(nullptr, 16);
    if (strUpper.startsWith(QLatin1String("04:BC:87:2E")))
        return 600000000 + 20000000 + d;
    if (strUpper.startsWith(QLatin1String("04:BC:87:2F")))
        return 600000000 + 60000000 + d;
    if (strUpper.startsWith(QLatin1String("24:59:0B")))
        return 600000000 + d;
    if (strUpper.startsWith(QLatin1String("F0:F6:44")))
        return 700000000 + d;
    if (strUpper.startsWith(QLatin1String("00:76:33")))
        return 800000000 + 20000000 + d;
    // An address with an unknown prefix gets -1, which makes the account comparison in
    // demoVenueIsComplete fail unless the box's id is -1 too.
    return -1;
}

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which fill the table of
// rows for the slot of the same name. A row's values are fetched by column name, so the names in
// addColumn and QFETCH must agree.
class TestCloudVenue : public QObject
{
    Q_OBJECT

private slots:
    // Entries are separated by ^ and split into key and value at =. The rows fix the order of the
    // result: a changed key keeps its old position, and new keys follow at the end in the order
    // the changes give them.
    void mergeSettings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("changes");
        QTest::addColumn<QString>("merged");
        QTest::newRow("replaced in place") << "a=1^b=2^c=3" << "b=5" << "a=1^b=5^c=3";
        QTest::newRow("added at the end") << "a=1" << "z=0^b=2" << "a=1^z=0^b=2";
        QTest::newRow("empty stored") << "" << "b=2^a=1" << "b=2^a=1";
        QTest::newRow("no changes") << "a=1^b=2" << "" << "a=1^b=2";
        QTest::newRow("empty value") << "a=1^b=2" << "a=" << "a=^b=2";
        // The new value goes to the first a, and the second a disappears instead of surviving with
        // the old value 3.
        QTest::newRow("later duplicate dropped") << "a=1^b=2^a=3" << "a=9" << "a=9^b=2";
        // Stored entries that are not one plain key=value pair pass through untouched, whereas
        // such an entry in the changes, here q, is dropped.
        QTest::newRow("unreadable entries kept") << "bad^a=1^x=y=z" << "a=2^q" << "bad^a=2^x=y=z";
        // Blanks around a key do not stop it from matching, and the empty entry between the two ^
        // is not carried over.
        QTest::newRow("blanks and empty entries") << " a = 1 ^^b=2" << "a=4" << "a=4^b=2";
        // Bars, colons and blanks inside a value are plain text to the merge, so the whole
        // schedule is replaced as one value.
        QTest::newRow("value with separators") << "auto=1|星期一 |02:00|poweroff|1" << "auto=0|星期二 |03:00|reboot|0"
                                               << "auto=0|星期二 |03:00|reboot|0";
    }

    void mergeSettings()
    {
        QFETCH(QString, stored);
        QFETCH(QString, changes);
        QFETCH(QString, merged);
        QCOMPARE(CloudVenue::mergeSettings(stored, changes), merged);
    }

    // A record is text with parts joined by $, beginning with the scheme and the number of rounds.
    // The low count of 1000 is passed in to keep the test quick.
    void passwordRecords()
    {
        const QString strRecord = CloudVenue::hashPassword(QStringLiteral("开门 & go"), 1000);
        QVERIFY(strRecord.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
        QVERIFY(!strRecord.contains(QStringLiteral("开门")));
        QVERIFY(CloudVenue::verifyPassword(QStringLiteral("开门 & go"), strRecord));
        QVERIFY(!CloudVenue::verifyPassword(QStringLiteral("开门 & Go"), strRecord));
        QVERIFY(!CloudVenue::verifyPassword(QString(), strRecord));
        // Two records of one password differ in their salt.
        QVERIFY(CloudVenue::hashPassword(QStringLiteral("x"), 1000) != CloudVenue::hashPassword(QStringLiteral("x"), 1000));
        // A record that is not a hash never matches, not even its own text.
        QVERIFY(!CloudVenue::verifyPassword(QStringLiteral("secret"), QStringLiteral("secret")));
        QVERIFY(!CloudVenue::verifyPassword(QString(), QString()));
        // The round count is part of what was hashed, so changing it from 1000 to 1001 while
        // keeping the salt and hash must break the match. A huge count must not match either.
        QStringList parts = strRecord.split(QLatin1Char('$'));
        parts[1] = QStringLiteral("1001");
        QVERIFY(!CloudVenue::verifyPassword(QStringLiteral("开门 & go"), parts.join(QLatin1Char('$'))));
        parts[1] = QStringLiteral("99999999");
        QVERIFY(!CloudVenue::verifyPassword(QStringLiteral("开门 & go"), parts.join(QLatin1Char('$'))));
    }

    // Each row puts one damaged file beside an otherwise good venue.json, or in its place, and
    // names a piece of text the error must contain. Empty content stands for a missing file, not
    // for an empty one.
    void damagedDataIsRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("no venue file") << "venue.json" << QByteArray() << "venue.json";
        QTest::newRow("venue not JSON") << "venue.json" << QByteArray("{\"clubInfoId\": 9,") << "venue.json";
        QTest::newRow("venue an array") << "venue.json" << QByteArray("[]") << "venue.json";
        QTest::newRow("no club id") << "venue.json" << QByteArray("{\"clubName\": \"T\"}") << "clubInfoId";
        QTest::newRow("club id as text") << "venue.json" << QByteArray("{\"clubInfoId\": \"9\"}") << "clubInfoId";
        QTest::newRow("user without name") << "venue.json" << QByteArray("{\"clubInfoId\": 9, \"users\": [{}]}") << "user";
        QTest::newRow("module not JSON") << "controller.json" << QByteArray("{\"templates\": [") << "controller.json";
        QTest::newRow("template id twice") << "controller.json"
            << QByteArray(R"({"templates": [{"id": 1, "name": "a"}, {"id": 1, "name": "b"}]})") << "used twice";
        QTest::newRow("template without name") << "spotlight.json" << QByteArray(R"({"templates": [{"id": 1}]})")
                                               << "spotlight.json";
        // Id 0 is not allowed for a stored template; in an upload it marks a template that is
        // still to be given an id.
        QTest::newRow("template id 0") << "spotlight.json" << QByteArray(R"({"templates": [{"id": 0, "name": "a"}]})")
                                       << "spotlight.json";
        QTest::newRow("songs not JSON") << "songs.json" << QByteArray("songs") << "songs.json";
        QTest::newRow("song without code") << "songs.json" << QByteArray(R"({"songs": [{"songName": "a"}]})") << "code";
        // 4294967296 is 2^32, one more than a 32-bit code can hold. Larger song ids are built with
        // codeEx, as songsById shows.
        QTest::newRow("song code too large") << "songs.json" << QByteArray(R"({"songs": [{"code": 4294967296}]})")
                                             << "code";
    }

    void damagedDataIsRefused()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QTemporaryDir good;
        QVERIFY(writeFile(good.filePath("venue.json"), kVenue));
        CloudSimulator simulator;
        // A good folder is loaded first, so that the failed load further down has a venue it could
        // wrongly replace.
        QVERIFY2(simulator.load(good.path()), qPrintable(simulator.errorString()));

        QTemporaryDir bad;
        QVERIFY(writeFile(bad.filePath("venue.json"), kVenue));
        // venue.json was written just above, so the row with empty content has a file to remove.
        if (content.isEmpty())
            QVERIFY(QFile::remove(bad.filePath(file)));
        else
            QVERIFY(writeFile(bad.filePath(file), content));
        QVERIFY(!simulator.load(bad.path()));
        QVERIFY2(simulator.errorString().contains(error), qPrintable(simulator.errorString()));
        // The venue loaded before stays in service.
        QCOMPARE(simulator.venue().folder(), QDir(good.path()).absolutePath());
        QCOMPARE(simulator.venue().clubId(), 9);

        CloudVenue venue;
        QVERIFY(venue.load(good.path()));
        // CloudVenue on its own does not refuse a bad songs.json, while the simulator does. So
        // this load succeeds for the song rows and must fail for all the others.
        QCOMPARE(venue.load(bad.path()), file == QLatin1String("songs.json"));
    }

    // Only venue.json is required. A module without a file loads as an empty list instead of
    // failing, and with no boxes listed the online count is 0.
    void missingModuleFilesAreEmptyModules()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("venue.json"), kVenue));
        CloudVenue venue;
        QVERIFY2(venue.load(dir.path()), qPrintable(venue.errorString()));
        const QJsonObject reply = venue.deviceTemplates();
        for (const QString& strModule : CloudVenue::moduleIds())
            QCOMPARE(reply.value(strModule).toArray().size(), 0);
        QCOMPARE(venue.onlineBoxCount(), 0);
    }

    // Memory and disk must stay in step: if the module's file cannot be written, the upload is
    // answered with 500 and the templates in memory keep their old values. The same upload is then
    // repeated with the obstacle gone, to show that the failed try left nothing behind.
    void failedWriteChangesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("venue.json"), kVenue));
        QVERIFY(writeFile(dir.filePath("controller.json"), kControllers));
        CloudVenue venue;
        QVERIFY(venue.load(dir.path()));
        // The module's file cannot be replaced (even by root): a folder stands in its way.
        QVERIFY(QFile::remove(dir.filePath("controller.json")));
        QVERIFY(QDir(dir.path()).mkdir("controller.json"));

        QJsonObject upload;
        upload.insert("query", "setTemplate");
        upload.insert("module", "controller");
        // The list stands for the whole module: template 1 is changed, id "0" asks for a new
        // template, and template 2 is left out, which means it is to be removed. Ids arrive as
        // text here, and the parameters sit beside id and name instead of under params as in the
        // file.
        upload.insert("data", QJsonArray{QJsonObject{{"id", "1"}, {"name", "C1"}, {"recv", "b"}},
                                         QJsonObject{{"id", "0"}, {"name", "new"}}});
        const CloudVenue::UploadResult result = venue.storeUpload("controller", upload);
        QCOMPARE(result.nStatus, 500);
        QVERIFY(result.strError.contains("controller.json"));
        // Still "a" and still two templates, so neither the change, the removal nor the addition
        // was applied in memory.
        QCOMPARE(venue.templateParam("controller", 1).value("recv").toString(), QStringLiteral("a"));
        QCOMPARE(venue.templateCount("controller"), 2);
        QVERIFY(QFileInfo(dir.filePath("controller.json")).isDir());

        // Once the file can be written, the same upload is stored, with the id it would
        // have had.
        QVERIFY(QDir(dir.path()).rmdir("controller.json"));
        const CloudVenue::UploadResult stored = venue.storeUpload("controller", upload);
        QCOMPARE(stored.nStatus, 200);
        // The one removed is template 2, which the upload did not list.
        QCOMPARE(stored.nRemoved, 1);
        // The new template gets 3, one above the highest id loaded. Had the failed attempt used up
        // an id, this would be 4.
        QCOMPARE(stored.newTemplates.at(0).toObject().value("id").toInt(), 3);
        // A second object reads the folder afresh, so these checks prove what was written to disk
        // and not just what the first object holds in memory.
        CloudVenue reloaded;
        QVERIFY(reloaded.load(dir.path()));
        QCOMPARE(reloaded.templateParam("controller", 1).value("recv").toString(), QStringLiteral("b"));
        QCOMPARE(reloaded.templateParam("controller", 3).value("name").toString(), QStringLiteral("new"));
    }

    // Ids are unsigned 64-bit; a lookup answers in the order asked or in the catalogue's.
    void songsById_data()
    {
        QTest::addColumn<QString>("ids");
        QTest::addColumn<bool>("catalogueOrder");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("asked order") << "9,7" << false << QStringList{"九", "七"};
        QTest::newRow("catalogue order") << "9,7" << true << QStringList{"七", "九"};
        // Empty parts and blanks around an id are skipped over, and the unknown id 3 is left out
        // without failing the lookup.
        QTest::newRow("unknown ids and empty parts") << ",7,,3, 9 " << false << QStringList{"七", "九"};
        // The id joins codeEx as the upper 32 bits and code as the lower: 3221225472 * 4294967296
        // + 7 = 13835058055282163719. That is above the signed 64-bit maximum, so parsing it as
        // signed would lose the song.
        QTest::newRow("beyond the signed range") << "13835058055282163719" << false << QStringList{"大"};
        // None of these may find song 7. The last is 2^64 + 7, which would become 7 if an overflow
        // wrapped around instead of being rejected.
        QTest::newRow("no ids") << "-7,abc,7.0,18446744073709551623" << false << QStringList{};
    }

    void songsById()
    {
        QFETCH(QString, ids);
        QFETCH(bool, catalogueOrder);
        QFETCH(QStringList, names);
        QTemporaryDir dir;
        // Two songs share code 7 and differ only in codeEx, so a lookup by code alone would mix
        // them up.
        QVERIFY(writeFile(dir.filePath("songs.json"),
                          R"({"songs": [{"code": 7, "songName": "七"}, {"code": 9, "songName": "九"},
                                        {"code": 7, "codeEx": 3221225472, "songName": "大"}]})"));
        SongCatalogue songs;
        QVERIFY2(songs.load(dir.filePath("songs.json")), qPrintable(songs.errorString()));
        QStringList found;
        for (const CatalogueSong& song : songs.byIds(ids, catalogueOrder))
            found << song.songName;
        QCOMPARE(found, names);
    }

    // Checks that the demo data agrees with itself: references between templates, box accounts,
    // default songs and logins. It walks the same list that deviceTemplates returns and looks up
    // each entry's details with templateParam.
    void demoVenueIsComplete()
    {
        CloudVenue venue;
        QVERIFY2(venue.load(kDemo + "/venue"), qPrintable(venue.errorString()));
        SongCatalogue songs;
        QVERIFY2(songs.load(kDemo + "/venue/songs.json"), qPrintable(songs.errorString()));
        QVERIFY(songs.size() >= 20);
        const QJsonObject list = venue.deviceTemplates();
        QCOMPARE(list.value("lightList").toArray().size(), 8);
        QVERIFY(!venue.clubName().isEmpty());

        for (const QString& strModule : CloudVenue::moduleIds()) {
            QVERIFY2(venue.templateCount(strModule) >= 2, qPrintable(strModule));
            for (const QJsonValue& entry : list.value(strModule).toArray()) {
                const qint64 nId = qint64(entry.toObject().value("id").toDouble());
                const QJsonObject param = venue.templateParam(strModule, nId);
                QCOMPARE(param.value("query").toString(), QStringLiteral("templateParam"));
                // Every reference names a template that exists.
                for (const char* key : {"serialTempId", "touchTemplateId", "controllerTemplateId",
                                        "effectorTemplateId", "lightTemplateId"}) {
                    const QString strKey = QLatin1String(key);
                    // 0, or a key the template does not have, means that nothing is referenced.
                    if (param.value(strKey).toInt() == 0)
                        continue;
                    // The reply carries the referenced template's name under the key without its
                    // final Id, so touchTemplateId pairs with touchTemplate. serialTempId does not
                    // follow the pattern and pairs with serialPort. An empty name means the
                    // reference could not be resolved.
                    const QString strNameKey = strKey == QLatin1String("serialTempId")
                        ? QStringLiteral("serialPort") : strKey.left(strKey.size() - 2);
                    QVERIFY2(!param.value(strNameKey).toString().isEmpty(),
                             qPrintable(QStringLiteral("%1 %2 %3").arg(strModule).arg(nId).arg(strKey)));
                }
                if (strModule == QLatin1String("spotlight")) {
                    // style is a list of key=value parts split by bars. The number after the first
                    // = may be at most 8, which is also the size of lightList checked above.
                    for (const QString& strRole : param.value("style").toString().split('|'))
                        QVERIFY(strRole.section('=', 1).toInt() <= 8);
                }
            }
        }

        // A dozen boxes of the three models, some offline; the others report address,
        // version and disk; accounts follow from the hardware addresses.
        const QJsonArray boxes = list.value("setTopBox").toArray();
        QCOMPARE(boxes.size(), 12);
        QMap<QString, int> models;
        int nOffline = 0;
        for (const QJsonValue& value : boxes) {
            const QJsonObject box = value.toObject();
            const qint64 nAccount = qint64(box.value("id").toDouble());
            ++models[box.value("type").toString()];
            const QString strComment = box.value("comment").toString();
            if (strComment == QStringLiteral("离线"))
                ++nOffline;
            else
                QCOMPARE(strComment.split('|').size(), 3);
            // For set-top boxes the account number serves as the template id.
            const QJsonObject param = venue.templateParam("setTopBox", nAccount);
            QCOMPARE(demoAccount(param.value("mac").toString()), nAccount);
            QCOMPARE(param.value("stbType").toString(), box.value("type").toString());
            const QString strSettings = param.value("settings").toString();
            QVERIFY(!strSettings.isEmpty());
            // Takes the text after defaultSongs= up to the next ^, so a^defaultSongs=7,9^b gives
            // 7,9. If the key is absent the result is empty and the next check fails.
            const QString strSongs = strSettings.section(QStringLiteral("defaultSongs="), 1).section('^', 0, 0);
            QVERIFY(!strSongs.isEmpty());
            // Ids that are not in the catalogue are left out of the result, so equal counts mean
            // that each default song exists.
            QCOMPARE(songs.byIds(strSongs).size(), strSongs.split(',').size());
        }
        // QMap returns its keys sorted, so the expected list has to be in alphabetical order
        // whatever the order of the boxes.
        QCOMPARE(models.keys(), (QStringList{"MA-A1-Q9", "MB-B2-Q9", "MC-C3-Q9"}));
        for (const int nCount : models)
            QVERIFY(nCount >= 3);
        QVERIFY(nOffline >= 2 && nOffline <= 4);

        // The logins the README names.
        QString strRealName;
        QCOMPARE(venue.checkLogin("admin", "zentro-demo", "", &strRealName), CloudVenue::LoginResult::Ok);
        QVERIFY(strRealName.contains("development"));
        // strRealName still holds the previous login's name, which contains "development", so the
        // check after this one also proves that the name was overwritten.
        QCOMPARE(venue.checkLogin("installer", "ktv-2024", "", &strRealName), CloudVenue::LoginResult::Ok);
        QVERIFY(!strRealName.contains("development"));
        // A password that belongs to another user must not be accepted. The name pointer may be
        // null when the caller does not want the name.
        QCOMPARE(venue.checkLogin("installer", "zentro-demo", "", nullptr), CloudVenue::LoginResult::BadCredentials);
    }

    void demoEndpointFilePointsAtTheStandIn()
    {
        const QByteArray text = readFile(kDemo + "/config/cloudServers.conf");
        // The program reads only the first 511 bytes.
        QVERIFY(!text.isEmpty() && text.size() <= 511);
        // Text that is not valid JSON yields an empty object here, and the domain checks below
        // then fail on empty strings.
        const QJsonObject root = QJsonDocument::fromJson(text).object();
        for (const char* entry : {"cloudServer", "wechatServer", "consoleServer", "adServer"}) {
            const QJsonObject server = root.value(QLatin1String(entry)).toObject();
            // Each entry carries its own keys, so none takes a neighbour's.
            QCOMPARE(server.value("domain").toString(), QStringLiteral("localhost"));
            QCOMPARE(server.value("intraIp").toString(), QStringLiteral("127.0.0.1"));
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included here,
// after the class definition.
ZENTRO_TEST_MAIN(TestCloudVenue)
#include "tst_cloudvenue.moc"
