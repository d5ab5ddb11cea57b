/*
 * Checks how the Updater reads, falls back from and rewrites "Update.conf", and how it judges the
 * values in the server's answer. Files are written as raw bytes into temporary folders, read
 * through readUpdateConf and UpdateConfig::fromJson, rewritten from installedObject by
 * writeUpdateConf and read again, so that both the text and the resulting values are compared.
 * Messages are captured in a global list for each row, since the message is what shows that the
 * fallback was used. Other tables cover number conversion, the archive size limit, file names and
 * addresses. The full-disk case mounts a file system and therefore needs the private namespace.
 */
#include "testenvironment.h"
#include "testfiles.h"
#include "updateconfig.h"
#include "updateinfo.h"

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Global because a Qt message handler is a plain function pointer and cannot carry an object with
// it.
QStringList g_messages;
// The handler that was active before each row; cleanup() must put it back so that Qt Test's own
// output works again.
QtMessageHandler g_previousHandler = nullptr;

// Takes messages of every type and passes none on, so warnings raised during a test show up only
// in g_messages.
void collectMessage(QtMsgType, const QMessageLogContext&, const QString& strMessage)
{
    g_messages << strMessage;
}

// The literal is wrapped in an object so that a bare number, string or null can be parsed as a
// document. Text that does not parse gives an empty object and so an undefined value.
QJsonValue jsonValue(const QByteArray& literal)
{
    return QJsonDocument::fromJson("{\"v\":" + literal + "}").object().value("v");
}

} // namespace

// The update configuration file, its fallback and rewrite, and the server's answer.
class TestUpdateConfig : public QObject
{
    Q_OBJECT

    static void writeFile(const QString& strPath, const QByteArray& data)
    {
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is closed, and with that flushed, when it goes out of scope, so the caller can
        // read it straight away.
        file.write(data);
    }

private slots:
    void init()
    {
        // Emptied for each row; otherwise a fallback message from an earlier row would satisfy or
        // spoil a later check.
        g_messages.clear();
        g_previousHandler = qInstallMessageHandler(collectMessage);
    }

    void cleanup()
    {
        // Qt Test calls this after a failed row too, so the collector never stays installed.
        qInstallMessageHandler(g_previousHandler);
    }

    // The values as QVariant converts them (the stored files and the update server have always
    // been read that way): numbers wrap and round, digit strings may carry blanks and a plus.
    void unsignedValues_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("number") << QByteArray("7") << 7u << true;
        QTest::newRow("digits") << QByteArray("\"7\"") << 7u << true;
        QTest::newRow("leading zeros") << QByteArray("\"007\"") << 7u << true;
        QTest::newRow("largest") << QByteArray("4294967295") << 4294967295u << true;
        QTest::newRow("largest as digits") << QByteArray("\"4294967295\"") << 4294967295u << true;
        QTest::newRow("above int") << QByteArray("2147483648") << 2147483648u << true;
        QTest::newRow("true") << QByteArray("true") << 1u << true;
        QTest::newRow("false") << QByteArray("false") << 0u << true;
        QTest::newRow("zero") << QByteArray("0") << 0u << true;
        QTest::newRow("exponent") << QByteArray("1e3") << 1000u << true;
        // Numbers are taken modulo 2^32: 4294967296 - 4294967296 = 0, and the digit string
        // 4294967297 in the next row gives 1.
        QTest::newRow("too large wraps") << QByteArray("4294967296") << 0u << true;
        QTest::newRow("too large as digits wraps") << QByteArray("\"4294967297\"") << 1u << true;
        // -1 + 4294967296 = 4294967295. The same value as the text "-1" is refused further down,
        // so the sign is handled differently for numbers and strings.
        QTest::newRow("negative wraps") << QByteArray("-1") << 4294967295u << true;
        QTest::newRow("most negative int wraps") << QByteArray("-2147483648") << 2147483648u << true;
        // Numbers are rounded, not cut off: 1.5 gives 2 and 1.4 gives 1. The text "1.5" is
        // refused.
        QTest::newRow("fraction rounds up") << QByteArray("1.5") << 2u << true;
        QTest::newRow("fraction rounds down") << QByteArray("1.4") << 1u << true;
        QTest::newRow("signed digits") << QByteArray("\"+5\"") << 5u << true;
        QTest::newRow("leading blank") << QByteArray("\" 7\"") << 7u << true;
        QTest::newRow("trailing blank") << QByteArray("\"7 \"") << 7u << true;
        QTest::newRow("negative digits") << QByteArray("\"-1\"") << 0u << false;
        QTest::newRow("fraction as digits") << QByteArray("\"1.5\"") << 0u << false;
        // Text is read as decimal only, so a hex prefix does not count as digits.
        QTest::newRow("hex") << QByteArray("\"0x10\"") << 0u << false;
        QTest::newRow("empty text") << QByteArray("\"\"") << 0u << false;
        QTest::newRow("letters") << QByteArray("\"abc\"") << 0u << false;
        // A refused value gives 0 together with ok = false. Only the flag tells it from a real 0,
        // as in the "zero" row.
        QTest::newRow("null") << QByteArray("null") << 0u << false;
        QTest::newRow("object") << QByteArray("{}") << 0u << false;
        QTest::newRow("array") << QByteArray("[7]") << 0u << false;
        // A null QByteArray stands for a member that is absent, which the test passes as an
        // undefined value.
        QTest::newRow("missing") << QByteArray() << 0u << false;
    }

    void unsignedValues()
    {
        QFETCH(QByteArray, json);
        QFETCH(quint32, value);
        QFETCH(bool, ok);
        // Starts as the opposite of the expected result, so the check fails if the function leaves
        // the flag untouched.
        bool bOk = !ok;
        QCOMPARE(jsonToUInt32(json.isNull() ? QJsonValue(QJsonValue::Undefined) : jsonValue(json), &bOk), value);
        QCOMPARE(bOk, ok);
    }

    void configFromJson()
    {
        // The members mix types on purpose: version is a digit string, startTime a number and
        // silent a boolean that becomes 1. The unknown member "other" must do no harm.
        const auto obj = QJsonDocument::fromJson(
            R"({"version":"12","name":"N","updateTime":"2024-01-02","url":"http://h/u?a=1",)"
            R"("silent":true,"startTime":150,"device":"D-1","other":5})").object();
        const UpdateConfig config = UpdateConfig::fromJson(obj);
        QCOMPARE(config.version, 12u);
        QCOMPARE(config.name, QStringLiteral("N"));
        QCOMPARE(config.updateTime, QStringLiteral("2024-01-02"));
        QCOMPARE(config.url, QStringLiteral("http://h/u?a=1"));
        QCOMPARE(config.silent, 1);
        QCOMPARE(config.startTime, 150u);
        QCOMPARE(config.device, QStringLiteral("D-1"));

        // Absent members become 0 or empty text, not an error.
        const UpdateConfig empty = UpdateConfig::fromJson(QJsonObject());
        QCOMPARE(empty.version, 0u);
        QCOMPARE(empty.silent, 0);
        QVERIFY(empty.url.isEmpty());
    }

    void checkAddress_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("address");
        // The address already has a query part, which is why the device is expected after an "&".
        const QString url = QStringLiteral("http://127.0.0.1:8/check?k=1");
        QTest::newRow("no device") << QString() << url;
        QTest::newRow("device 0") << QStringLiteral("0") << url;
        QTest::newRow("device") << QStringLiteral("dev-7") << url + "&device=dev-7";
        // The device is compared as text: only "0" and the empty string mean none, while "00" is
        // sent although its number is also 0.
        QTest::newRow("device 00") << QStringLiteral("00") << url + "&device=00";
        // The blank stays as it is; this string is not percent-encoded.
        QTest::newRow("device with blank") << QStringLiteral("A 1") << url + "&device=A 1";
    }

    void checkAddress()
    {
        QFETCH(QString, device);
        QFETCH(QString, address);
        UpdateConfig config;
        config.url = QStringLiteral("http://127.0.0.1:8/check?k=1");
        config.device = device;
        QCOMPARE(config.checkAddress(), address);
    }

    void readWithFallback_data()
    {
        QTest::addColumn<QByteArray>("main");     // null: no "Update.conf"
        QTest::addColumn<QByteArray>("fallback"); // null: no "qrvconfiginfo.conf"
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("fallbackNoted");
        const QByteArray a = R"({"url":"A","version":3})";
        const QByteArray b = R"({"url":"B","version":4})";
        QTest::newRow("valid, fallback differs") << a << b << "A" << false;
        QTest::newRow("missing") << QByteArray() << b << "B" << true;
        // An empty but non-null array, so the file is created with zero bytes. It is treated like
        // a missing one.
        QTest::newRow("zero bytes") << QByteArray("") << b << "B" << true;
        // The length is given because a plain C string would end at the NUL: 1 byte for it plus 11
        // for the JSON makes 12. A file that begins with NUL counts as empty.
        QTest::newRow("starts with NUL") << QByteArray("\0{\"url\":\"A\"}", 12) << b << "B" << true;
        // 11 bytes of JSON, the NUL and 7 bytes of rubbish make 19. Only the part before the NUL
        // is parsed, so the main file still wins.
        QTest::newRow("text ends at NUL") << QByteArray("{\"url\":\"A\"}\0garbage", 19) << b << "A" << false;
        // The fallback depends on whether the file holds text, not on whether that text is valid.
        // Broken JSON gives an empty object even though a good fallback lies beside it.
        QTest::newRow("not JSON: no fallback") << QByteArray("{url:") << b << "" << false;
        QTest::newRow("JSON array") << QByteArray("[1]") << b << "" << false;
        // The message marks the attempt, so it appears even when there is no fallback file to
        // read.
        QTest::newRow("both missing") << QByteArray() << QByteArray() << "" << true;
    }

    void readWithFallback()
    {
        QFETCH(QByteArray, main);
        QFETCH(QByteArray, fallback);
        QFETCH(QString, url);
        QFETCH(bool, fallbackNoted);
        QTemporaryDir dir;
        if (!main.isNull())
            writeFile(dir.filePath("Update.conf"), main);
        if (!fallback.isNull())
            writeFile(dir.filePath("qrvconfiginfo.conf"), fallback);
        const QJsonObject obj = readUpdateConf(dir.path());
        QCOMPARE(obj.value("url").toString(), url);
        // The messages are joined first because the marker may be only a part of a longer message.
        QCOMPARE(g_messages.join('\n').contains("qrvconfiginfo!!"), fallbackNoted);
        // The fallback is never written.
        if (fallback.isNull())
            QVERIFY(!QFile::exists(dir.filePath("qrvconfiginfo.conf")));
    }

    void rewriteHoldsStringsAndReadsBack()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("Update.conf"),
                  R"({"version":3,"name":"Zentrovia","updateTime":"2020-01-01","url":"http://u/c?x=1",)"
                  R"("silent":1,"startTime":5000,"device":"D7"})");
        const UpdateConfig before = UpdateConfig::fromJson(readUpdateConf(dir.path()));
        // Version and date are replaced by the new ones, the other five members are carried over.
        // 4294967295 is used because it no longer fits a signed 32-bit number.
        const QJsonObject obj = before.installedObject(4294967295u, QDate(2024, 3, 5));
        QCOMPARE(obj.size(), 7);
        // Every member must be a string, including those that the file held as numbers, such as
        // startTime 5000.
        for (const QString& key : obj.keys())
            QVERIFY2(obj.value(key).isString(), qPrintable(key));
        QCOMPARE(obj.value("version").toString(), QStringLiteral("4294967295"));
        QCOMPARE(obj.value("updateTime").toString(), QStringLiteral("2024-03-05"));
        QCOMPARE(obj.value("startTime").toString(), QStringLiteral("5000"));
        QCOMPARE(obj.value("silent").toString(), QStringLiteral("1"));

        QVERIFY(writeUpdateConf(dir.path(), obj));
        QFile file(dir.filePath("Update.conf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("\n    \"")); // indented
        const UpdateConfig after = UpdateConfig::fromJson(readUpdateConf(dir.path()));
        QCOMPARE(after.version, 4294967295u);
        QCOMPARE(after.name, before.name);
        QCOMPARE(after.url, before.url);
        QCOMPARE(after.silent, before.silent);
        QCOMPARE(after.startTime, before.startTime);
        QCOMPARE(after.device, before.device);
        QCOMPARE(after.updateTime, QStringLiteral("2024-03-05"));
        // Had the rewritten file been unusable, the reader would have turned to the fallback and
        // left this message.
        QVERIFY(!g_messages.join('\n').contains("qrvconfiginfo!!"));
        // No temporary file may remain beside the rewritten one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Update.conf"});
    }

    // Every number the Updater writes back reads back as the same number, at the extremes too
    // ("silent" 4294967295 once came back as "-1" and so as 0: interactive).
    void rewriteReadsBackTheSameNumbers_data()
    {
        QTest::addColumn<quint32>("version");     // the newly installed version
        QTest::addColumn<QByteArray>("startTime"); // as the file held it before
        QTest::addColumn<QByteArray>("silent");
        QTest::addColumn<quint32>("startTimeValue");
        QTest::addColumn<quint32>("silentValue");
        // Each pair is a literal as it stands in the file and the value it must be read as. Quoted
        // entries test digit strings; "true" and -1 rely on conversion to 1 and 4294967295.
        const QList<QPair<QByteArray, quint32>> extremes{
            {"0", 0u}, {"1", 1u}, {"2147483647", 2147483647u}, {"2147483648", 2147483648u},
            {"4294967295", 4294967295u}, {"\"4294967295\"", 4294967295u}, {"\"2147483648\"", 2147483648u},
            {"true", 1u}, {"-1", 4294967295u}};
        // Each literal is tried once as silent and once as startTime, with a plain value in the
        // other member, so a failing row names the member at fault.
        for (const auto& extreme : extremes) {
            QTest::addRow("silent %s", extreme.first.constData())
                << 5u << QByteArray("200") << extreme.first << 200u << extreme.second;
            QTest::addRow("startTime %s", extreme.first.constData())
                << 5u << extreme.first << QByteArray("0") << extreme.second << 0u;
        }
        for (const quint32 nVersion : {0u, 1u, 2147483647u, 2147483648u, 4294967295u})
            QTest::addRow("version %u", nVersion) << nVersion << QByteArray("0") << QByteArray("1") << 0u << 1u;
    }

    void rewriteReadsBackTheSameNumbers()
    {
        QFETCH(quint32, version);
        QFETCH(QByteArray, startTime);
        QFETCH(QByteArray, silent);
        QFETCH(quint32, startTimeValue);
        QFETCH(quint32, silentValue);
        QTemporaryDir dir;
        // The literals are inserted as they are, so an entry that should be a string brings its
        // own quotes.
        writeFile(dir.filePath("Update.conf"), "{\"version\":1,\"startTime\":" + startTime
                                                   + ",\"silent\":" + silent + ",\"url\":\"u\"}");
        const UpdateConfig before = UpdateConfig::fromJson(readUpdateConf(dir.path()));
        QCOMPARE(before.startTime, startTimeValue);
        // silent is compared as unsigned: a stored 4294967295 may sit in the member as -1, and the
        // cast turns it back into the same 32-bit value.
        QCOMPARE(quint32(before.silent), silentValue);

        QVERIFY(writeUpdateConf(dir.path(), before.installedObject(version, QDate(2024, 3, 5))));
        const UpdateConfig after = UpdateConfig::fromJson(readUpdateConf(dir.path()));
        QCOMPARE(after.version, version);
        QCOMPARE(after.startTime, startTimeValue);
        QCOMPARE(quint32(after.silent), silentValue);
        // Whether the value is zero decides between interactive and silent, so this must survive
        // the rewrite whatever the number is.
        QCOMPARE(after.silent != 0, silentValue != 0);
    }

    void archiveLimit_data()
    {
        QTest::addColumn<QByteArray>("ini"); // null: no file
        QTest::addColumn<qint64>("limit");
        // The first factor is widened because 2 * 1024 * 1024 * 1024 = 2147483648 is one more than
        // a 32-bit int can hold.
        const qint64 nDefault = qint64(2) * 1024 * 1024 * 1024;
        QTest::newRow("no file") << QByteArray() << nDefault;
        // The key counts only inside [updater]; the same name in another group leaves the default
        // in force.
        QTest::newRow("no group") << QByteArray("[links]\nmaxArchiveSize=5\n") << nDefault;
        QTest::newRow("no key") << QByteArray("[updater]\nother=5\n") << nDefault;
        QTest::newRow("set") << QByteArray("[updater]\nmaxArchiveSize=5000000\n") << qint64(5000000);
        // 8589934592 is 8 GiB, which a 32-bit read would cut to 0.
        QTest::newRow("above 4 GiB") << QByteArray("[updater]\nmaxArchiveSize=8589934592\n") << qint64(8589934592);
        // Zero means neither "no limit" nor "nothing allowed"; like a negative or unreadable value
        // it gives the default.
        QTest::newRow("zero") << QByteArray("[updater]\nmaxArchiveSize=0\n") << nDefault;
        QTest::newRow("negative") << QByteArray("[updater]\nmaxArchiveSize=-5\n") << nDefault;
        QTest::newRow("not a number") << QByteArray("[updater]\nmaxArchiveSize=lots\n") << nDefault;
    }

    void archiveLimit()
    {
        QFETCH(QByteArray, ini);
        QFETCH(qint64, limit);
        QTemporaryDir dir;
        const QString strPath = dir.filePath("installation.conf");
        if (!ini.isNull())
            writeFile(strPath, ini);
        QCOMPARE(readArchiveLimit(strPath), limit);
        // The constant is checked on its own as well, so that the default cannot be changed
        // without this test noticing.
        QCOMPARE(kDefaultArchiveLimit, qint64(2) * 1024 * 1024 * 1024);
    }

    // A rewrite keeps what the file's owner set up: its permission bits, a link to the file
    // kept elsewhere (written through), and a copy of it beside it.
    void rewriteKeepsModeLinkAndCopies()
    {
        QTemporaryDir dir, elsewhere;
        writeFile(elsewhere.filePath("Update.conf"), R"({"version":"3"})");
        // Narrower than the usual permissions of a new file, so a rewrite that created the file
        // afresh would be likely to show.
        QVERIFY(QFile::setPermissions(elsewhere.filePath("Update.conf"), QFile::ReadOwner | QFile::WriteOwner));
        // The first argument is the existing file, the second the link that is made in the
        // configuration folder.
        QVERIFY(QFile::link(elsewhere.filePath("Update.conf"), dir.filePath("Update.conf")));
        writeFile(dir.filePath("Update.conf.backup"), "the user's copy");

        QVERIFY(writeUpdateConf(dir.path(), QJsonObject{{"version", "4"}}));
        // Replacing the file at the link's own path would leave a regular file here and the real
        // one elsewhere unchanged.
        QVERIFY(QFileInfo(dir.filePath("Update.conf")).isSymLink());
        QCOMPARE(UpdateConfig::fromJson(readUpdateConf(dir.path())).version, 4u);
        // (The bits of the owner, its group and the others; those of this user follow from them.)
        const QFile::Permissions notUser = ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        QCOMPARE(QFile::permissions(elsewhere.filePath("Update.conf")) & notUser, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(TestFiles::read(dir.filePath("Update.conf.backup")), QByteArray("the user's copy"));
        // Hidden and System entries are listed too, so that a leftover temporary file with a
        // leading dot or a dangling link would be seen.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 (QStringList{"Update.conf", "Update.conf.backup"}));
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Update.conf"});
    }

    void writeIntoMissingFolderFails()
    {
        QTemporaryDir dir;
        // The folder is not created on the way; the write reports failure through its result and
        // through the message.
        QVERIFY(!writeUpdateConf(dir.filePath("missing"), QJsonObject{{"version", "1"}}));
        QVERIFY(g_messages.contains("write error!"));
    }

    // A rewrite on a full disk fails and keeps the old file whole. The disk is a small file
    // system of the test's own, mounted in its private mount namespace.
    void rewriteOnFullDiskKeepsTheOldFile()
    {
        // Checked before mounting, so that the mount is never made in the host's own mount table.
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QTemporaryDir mountPoint;
        const QString strDir = mountPoint.path();
        // 64 KiB is small enough to fill at once. execute() returns the exit code, or a negative
        // value if the program could not be run, so 0 means mounted.
        QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                                   {"-t", "tmpfs", "-o", "size=64k", "zentro-update-test", strDir}),
                 0);
        // The first version is written while there is room, to have a good file that the failed
        // rewrite could damage.
        QVERIFY(writeUpdateConf(strDir, QJsonObject{{"version", "7"}}));
        const QByteArray before = TestFiles::read(strDir + QStringLiteral("/Update.conf"));

        QFile filler(strDir + QStringLiteral("/filler"));
        // Unbuffered, so that each write reaches the file system and a full disk shows in its
        // result instead of at a later flush.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        // Ends at the first short or failed write. With 4096-byte blocks on 64 KiB that is after
        // 16 blocks at most.
        while (filler.write(block) == block.size()) {
        }
        filler.close();

        // More than the page that the full disk may still give a new file.
        QVERIFY(!writeUpdateConf(strDir, QJsonObject{{"version", "8"}, {"comment", QString(3000, 'x')}}));
        // The bytes are compared, not just the version, so a truncated or half-written file would
        // also be caught.
        QCOMPARE(TestFiles::read(strDir + QStringLiteral("/Update.conf")), before);
        QStringList files = QDir(strDir).entryList(QDir::Files | QDir::Hidden);
        // Sorted by character code to be independent of the directory order: "U" comes before "f".
        files.sort();
        QCOMPARE(files, QStringList({"Update.conf", "filler"}));
        // Unmounted before mountPoint removes its folder at the end of the scope. The filler had
        // to be closed first, since an open file keeps the file system busy.
        QCOMPARE(QProcess::execute(QStringLiteral("umount"), {strDir}), 0);
    }

    void answer_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<quint32>("version");
        QTest::addColumn<quint32>("hash");
        QTest::addColumn<bool>("hasHash");
        QTest::newRow("numbers") << QByteArray(R"({"version":7,"hash":4294967295})") << 7u << 4294967295u << true;
        QTest::newRow("digit strings") << QByteArray(R"({"version":"7","hash":"4294967295"})") << 7u << 4294967295u << true;
        // A hash of 0 is a real hash. Only hasHash tells it from the rows below, where the value
        // is 0 because there is none.
        QTest::newRow("hash 0") << QByteArray(R"({"version":7,"hash":0})") << 7u << 0u << true;
        QTest::newRow("no hash") << QByteArray(R"({"version":7})") << 7u << 0u << false;
        // An unreadable hash is treated like an absent one and does not affect the version.
        QTest::newRow("hash not a number") << QByteArray(R"({"version":7,"hash":"abc"})") << 7u << 0u << false;
        QTest::newRow("hash null") << QByteArray(R"({"version":7,"hash":null})") << 7u << 0u << false;
        // The same conversion as for the configuration: 4294967297 - 4294967296 = 1, and it still
        // counts as a hash.
        QTest::newRow("hash too large wraps") << QByteArray(R"({"version":7,"hash":4294967297})") << 7u << 1u << true;
        QTest::newRow("hash negative wraps") << QByteArray(R"({"version":7,"hash":-1})") << 7u << 4294967295u << true;
        QTest::newRow("version with blank") << QByteArray(R"({"version":" 7","hash":"+3"})") << 7u << 3u << true;
    }

    void answer()
    {
        QFETCH(QByteArray, json);
        QFETCH(quint32, version);
        QFETCH(quint32, hash);
        QFETCH(bool, hasHash);
        QJsonObject obj = QJsonDocument::fromJson(json).object();
        // The text members are the same for all rows, so they are added here and the table holds
        // only the numbers.
        obj.insert("name", "Zentrovia");
        obj.insert("comment", "c");
        obj.insert("device", "d");
        obj.insert("url", "http://u/a.zip");
        const UpdateInfo info = UpdateInfo::fromJson(obj);
        QCOMPARE(info.version, version);
        QCOMPARE(info.hash, hash);
        QCOMPARE(info.hasHash, hasHash);
        QCOMPARE(info.name, QStringLiteral("Zentrovia"));
        QCOMPARE(info.comment, QStringLiteral("c"));
        QCOMPARE(info.device, QStringLiteral("d"));
        QCOMPARE(info.url, QStringLiteral("http://u/a.zip"));
    }

    void plainFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("program") << QStringLiteral("Zentrovia") << true;
        // Blanks and inner dots are allowed; a name is refused for being "." or "..", not for
        // containing a dot.
        QTest::newRow("with blank and dot") << QStringLiteral("Vostrel v2.bin") << true;
        QTest::newRow("Chinese") << QStringLiteral("程序") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("dot") << QStringLiteral(".") << false;
        QTest::newRow("dot dot") << QStringLiteral("..") << false;
        QTest::newRow("parent") << QStringLiteral("../Zentrovia") << false;
        QTest::newRow("folder") << QStringLiteral("bin/Zentrovia") << false;
        QTest::newRow("absolute") << QStringLiteral("/bin/sh") << false;
        // Refused although a backslash is an ordinary character in Linux file names, so the rule
        // is the same as for a slash.
        QTest::newRow("backslash") << QStringLiteral("..\\x.exe") << false;
        QTest::newRow("backslash only") << QStringLiteral("a\\b") << false;
        // The length 5 is given so that the NUL and the x behind it become part of the string;
        // without it the name would be just "Zen".
        QTest::newRow("NUL") << QString::fromUtf8("Zen\0x", 5) << false;
        // A line break would put the rest of the name on lines of its own wherever the name is
        // printed, here in the form of a heading.
        QTest::newRow("line break") << QStringLiteral("Zentrovia\n======= [2024-3-5 7:8:7] =======\nforged") << false;
        QTest::newRow("carriage return") << QStringLiteral("Zentrovia\r") << false;
        QTest::newRow("tab") << QStringLiteral("Zen\ttrovia") << false;
        QTest::newRow("escape") << QStringLiteral("Zen\x1b[2Jtrovia") << false;
        QTest::newRow("delete") << QStringLiteral("Zen\x7ftrovia") << false;
        // U+0085 lies above the ASCII range, so a test for codes below 0x20 and for 0x7f alone
        // would let it pass.
        QTest::newRow("C1 control") << QString(QStringLiteral("Zen") + QChar(0x85) + QStringLiteral("trovia")) << false;
        // U+2028 breaks lines but belongs to Unicode's separators, not to its control characters,
        // so it needs a rule of its own.
        QTest::newRow("line separator") << QString(QStringLiteral("Zen") + QChar(0x2028) + QStringLiteral("trovia")) << false;
    }

    void plainFileName()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(UpdateInfo::isPlainFileName(name), plain);
    }

    void downloadAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("ok");
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:80/update.zip") << true;
        QTest::newRow("https") << QStringLiteral("https://updates.example/u.zip?v=2") << true;
        // Schemes are case-insensitive, so the upper-case spelling must be accepted too.
        QTest::newRow("upper-case scheme") << QStringLiteral("HTTPS://updates.example/u.zip") << true;
        QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("resource") << QStringLiteral("qrc:/qml/main.qml") << false;
        QTest::newRow("ftp") << QStringLiteral("ftp://h/u.zip") << false;
        // The scheme is right but the host between the second and third slash is empty.
        QTest::newRow("no host") << QStringLiteral("http:///u.zip") << false;
        QTest::newRow("empty") << QString() << false;
    }

    // Only the step from an https check address down to an http archive is refused. If the check
    // itself went over http, either scheme is accepted.
    void transportSecurity_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("archive");
        QTest::addColumn<bool>("ok");
        QTest::newRow("https, https") << "https://u.example/c" << "https://u.example/a.zip" << true;
        QTest::newRow("https, http") << "https://u.example/c" << "http://u.example/a.zip" << false;
        // The spelling of the scheme must not hide the step down; the next row has the capitals on
        // the archive's side.
        QTest::newRow("upper-case HTTPS, http") << "HTTPS://u.example/c" << "http://u.example/a.zip" << false;
        QTest::newRow("https, upper-case HTTPS") << "https://u.example/c" << "HTTPS://u.example/a.zip" << true;
        QTest::newRow("http, http") << "http://u.example/c" << "http://u.example/a.zip" << true;
        QTest::newRow("http, https") << "http://u.example/c" << "https://u.example/a.zip" << true;
    }

    void transportSecurity()
    {
        QFETCH(QString, check);
        QFETCH(QString, archive);
        QFETCH(bool, ok);
        // The archive address is passed as the text from the answer, the check address as a QUrl,
        // which lower-cases its scheme.
        QCOMPARE(UpdateInfo::keepsTransportSecurity(archive, QUrl(check)), ok);
    }

    void downloadAddress()
    {
        QFETCH(QString, url);
        QFETCH(bool, ok);
        QCOMPARE(UpdateInfo::isDownloadAddress(url), ok);
    }
};

ZENTRO_TEST_MAIN(TestUpdateConfig)

#include "tst_updateconfig.moc"
