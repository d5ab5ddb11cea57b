/*
 * Checks that settings survive being saved, loaded and cleared, that damaged or unwritable files
 * are handled in a defined way, and that the stored password can be read only with the key file.
 * Most tests build a filled AppSettings, pass it through CSettingsFile to one shared path in a
 * temporary folder, and then look at the raw bytes or at the record loaded back. That path is
 * emptied before each test, so the order of the tests does not matter. The last tests call
 * CPasswordVault directly and share its key file, so a test that replaces the key has to put it
 * back.
 */
#include "appsettings.h"
#include "cpasswordvault.h"
#include "csettingsfile.h"
#include "testenvironment.h"

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A file that cannot be opened and an empty file both give an empty array, so callers that need
// real content must check for that.
QByteArray readFile(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY leaves only this helper when it fails: the test is marked as failed, but the caller
// carries on. The data is flushed when the QFile is destroyed on return.
void writeFile(const QString& strPath, const QByteArray& data)
{
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// Damage at any step ends in an empty object, because qUncompress gives no bytes and the parser
// then gives a null document. A check that a key is absent therefore needs another check that some
// key is present.
QJsonObject fileObject(const QString& strPath)
{
    return QJsonDocument::fromJson(qUncompress(readFile(strPath))).object();
}

// Each field set here differs from its default, so a field lost on the way shows up. The Chinese
// text also exercises the encoding.
AppSettings filledSettings()
{
    AppSettings s;
    s.userName = QStringLiteral("installer01");
    s.userRealName = QStringLiteral("张工");
    s.password = QStringLiteral("S3cret-密码");
    s.cloudAccount = 80213;
    s.language = QStringLiteral("EN");
    s.userGrade = true;
    s.record = true;
    s.modified = true;
    return s;
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("Zentrovia.conf")); }

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the file of the row before.
    void init()
    {
        QFile::remove(path());
    }

    void missingFileKeepsTheRecord()
    {
        AppSettings s;
        // A missing file gives false, while a damaged one gives true with emptied fields, as
        // damagedFileReadsAsNoSettings shows.
        QVERIFY(!CSettingsFile::load(path(), s));
        QCOMPARE(s.userName, QString());
        QCOMPARE(s.password, QString());
        QCOMPARE(s.language, QString());
        QCOMPARE(s.cloudAccount, 0);
        QVERIFY(!s.record);
    }

    void fileLayout()
    {
        const AppSettings s = filledSettings();
        QVERIFY(CSettingsFile::save(path(), s));
        const QByteArray bytes = readFile(path());
        const QByteArray text = qUncompress(bytes);
        QVERIFY(!text.isEmpty());

        // A big-endian length prefix, then zlib at level 9 of the indented JSON text.
        const quint32 nPrefix = (quint32(uchar(bytes[0])) << 24) | (quint32(uchar(bytes[1])) << 16)
            | (quint32(uchar(bytes[2])) << 8) | quint32(uchar(bytes[3]));
        // Each byte went through uchar first, because a plain char may be signed and a byte of
        // 0x80 or more would then spread ones over the higher bits.
        QCOMPARE(nPrefix, quint32(text.size()));
        QCOMPARE(bytes, qCompress(text, 9));
        QCOMPARE(text, QJsonDocument::fromJson(text).toJson(QJsonDocument::Indented));

        const QJsonObject o = QJsonDocument::fromJson(text).object();
        QStringList keys = o.keys();
        keys.sort();
        // The list is exact, so a new key in the file fails here. The modified flag is set in the
        // saved record but has no key.
        QCOMPARE(keys, QStringList({"cloudAccount", "cloudAccountDummy", "language", "password",
                                    "passwordDummy", "record", "userGrade", "userName",
                                    "userNameDummy", "userRealName", "userRealNameDummy"}));
        QCOMPARE(o.value("userName").toString(), s.userName);
        QCOMPARE(o.value("userRealName").toString(), s.userRealName);
        QCOMPARE(o.value("cloudAccount").toInt(), 80213);
        QCOMPARE(o.value("language").toString(), QStringLiteral("EN"));
        QCOMPARE(o.value("userGrade").toBool(), true);
        QCOMPARE(o.value("record").toBool(), true);
        for (const char* filler : {"userNameDummy", "userRealNameDummy", "passwordDummy", "cloudAccountDummy"})
            QCOMPARE(o.value(filler).toString().size(), 35);

        QVERIFY(o.value("password").toString().startsWith(QStringLiteral("enc1:")));
        QVERIFY(!text.contains(s.password.toUtf8()));
        // The ASCII half is searched for on its own, to catch a password whose Chinese half was
        // merely escaped or encoded differently.
        QVERIFY(!text.contains("S3cret"));
    }

    void roundTripReadsOnlyWhatIsKept()
    {
        QVERIFY(CSettingsFile::save(path(), filledSettings()));
        AppSettings s;
        s.userRealName = QStringLiteral("stale");
        // Set beforehand so that the check after loading proves load resets the flag rather than
        // leaving it alone.
        s.modified = true;
        QVERIFY(CSettingsFile::load(path(), s));
        QCOMPARE(s.userName, QStringLiteral("installer01"));
        QCOMPARE(s.password, QStringLiteral("S3cret-密码"));
        QCOMPARE(s.cloudAccount, 80213);
        QCOMPARE(s.language, QStringLiteral("EN"));
        QVERIFY(s.record);
        QVERIFY(!s.modified);
        // Display name and grade come from the next login reply, never from the file.
        AppSettings fresh;
        QVERIFY(CSettingsFile::load(path(), fresh));
        QCOMPARE(fresh.userRealName, QString());
        QVERIFY(!fresh.userGrade);
    }

    // The record handed to clear is fully filled, so the blank values in the file come from clear
    // itself and not from its input.
    void clearKeepsTheLanguageOnly()
    {
        QVERIFY(CSettingsFile::save(path(), filledSettings()));
        QVERIFY(CSettingsFile::clear(path(), filledSettings()));
        const QJsonObject o = fileObject(path());
        QVERIFY(!o.contains("record"));
        QCOMPARE(o.value("userName").toString(), QString());
        QCOMPARE(o.value("password").toString(), QString());
        // The fallbacks -1 and true are the opposite of the expected values, so a missing key
        // fails instead of passing as a cleared one.
        QCOMPARE(o.value("cloudAccount").toInt(-1), 0);
        QCOMPARE(o.value("userGrade").toBool(true), false);
        QCOMPARE(o.value("language").toString(), QStringLiteral("EN"));
        QCOMPARE(o.value("passwordDummy").toString().size(), 35);

        // Starting from a filled record shows that load overwrites old values with the blanks. The
        // absent record key reads as false.
        AppSettings s = filledSettings();
        QVERIFY(CSettingsFile::load(path(), s));
        QCOMPARE(s.userName, QString());
        QCOMPARE(s.password, QString());
        QVERIFY(!s.record);
        QCOMPARE(s.language, QStringLiteral("EN"));
    }

    void plainPasswordFromAnOlderVersion()
    {
        QJsonObject old;
        old.insert("userName", "u");
        old.insert("password", "plainOld99");
        old.insert("record", true);
        // encode gives the same container as a real file, so only the password, which lacks the
        // enc1: prefix, is unusual. It is read as it stands, and the next save protects it.
        writeFile(path(), CSettingsFile::encode(old));

        AppSettings s;
        QVERIFY(CSettingsFile::load(path(), s));
        QCOMPARE(s.password, QStringLiteral("plainOld99"));
        QVERIFY(CSettingsFile::save(path(), s));
        QVERIFY(!qUncompress(readFile(path())).contains("plainOld99"));
        AppSettings again;
        CSettingsFile::load(path(), again);
        QCOMPARE(again.password, QStringLiteral("plainOld99"));
    }

    void damagedFileReadsAsNoSettings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = CSettingsFile::encode(QJsonObject{{"userName", "x"}, {"record", true}});
        QTest::newRow("empty") << QByteArray();
        // One byte short of the four-byte length prefix. The explicit size is needed because the
        // literal contains zero bytes.
        QTest::newRow("three bytes") << QByteArray("\x00\x00\x01", 3);
        QTest::newRow("cut") << good.left(good.size() / 2);
        // Plain JSON text has its first four characters taken as the length: 7B 0A 20 20, or about
        // two billion bytes.
        QTest::newRow("not compressed") << QByteArray("{\n    \"userName\": \"x\"\n}\n");
        // The zlib stream is intact and only the prefix is wrong, claiming 0x7fffffff bytes.
        QTest::newRow("huge length") << (QByteArray("\x7f\xff\xff\xff", 4) + good.mid(4));
        QTest::newRow("garbage") << QByteArray("\x00\x00\x00\x20garbagegarbagegarbage", 25);
        // This row and the next decompress correctly and fail later: one does not parse, the other
        // parses but holds no object.
        QTest::newRow("not JSON") << qCompress("userName=x", 9);
        QTest::newRow("JSON array") << qCompress("[1,2,3]", 9);
    }

    void damagedFileReadsAsNoSettings()
    {
        QFETCH(QByteArray, bytes);
        writeFile(path(), bytes);
        AppSettings s = filledSettings();
        // Damage is not reported as a failure. The record starts filled, so the blanks below show
        // that old values do not survive beside an unreadable file.
        QVERIFY(CSettingsFile::load(path(), s));
        QCOMPARE(s.userName, QString());
        QCOMPARE(s.password, QString());
        QCOMPARE(s.cloudAccount, 0);
        QCOMPARE(s.language, QString());
        QVERIFY(!s.record);
    }

    // The file is replaced whole or not at all: a write that fails half-way (a full disk)
    // or cannot start (a read-only folder, even for root) leaves the old file as it was and
    // no temporary file behind. Each case gets a small file system of its own, mounted in
    // the private mount namespace.
    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("read-only folder") << false;
        QTest::newRow("full disk") << true;
    }

    void failedWriteKeepsTheOldFile()
    {
        QFETCH(bool, full);
        // The mounts below must stay inside the private namespace, so the test stops here when it
        // was started without one.
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
        QTemporaryDir mountPoint;
        const QString strDir = mountPoint.path();
        QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                                   {"-t", "tmpfs", "-o", "size=128k", "zentro-settings-test", strDir}),
                 0);
        const QString strPath = strDir + QStringLiteral("/Zentrovia.conf");
        QVERIFY(CSettingsFile::save(strPath, filledSettings()));
        const QByteArray before = readFile(strPath);
        // Without this, two failed reads would compare equal further down and hide a lost file.
        QVERIFY(!before.isEmpty());

        if (full) {
            QFile filler(strDir + QStringLiteral("/filler"));
            // Unbuffered writes reach the file system at once, so a full disk shows up as a short
            // count. With 128k there is room for at most 32 blocks of 4096 bytes, and the loop
            // ends soon.
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'f');
            while (filler.write(block) == block.size()) {
            }
        } else {
            QCOMPARE(QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", strDir}), 0);
        }

        AppSettings changed = filledSettings();
        changed.userName = QStringLiteral("someone else");
        changed.userRealName = QString(2000, QChar(0x738B)); // more than a page of text
        QVERIFY(!CSettingsFile::save(strPath, changed));
        QCOMPARE(readFile(strPath), before);
        // Hidden files are listed too, since a leftover temporary file could have a name starting
        // with a dot. Sorting is by character code, which puts the capital Z before the small f.
        QStringList files = QDir(strDir).entryList(QDir::Files | QDir::Hidden);
        files.sort();
        QCOMPARE(files, full ? QStringList({"Zentrovia.conf", "filler"}) : QStringList({"Zentrovia.conf"}));
        // Unmounting has to come before mountPoint is destroyed, because a folder that is still a
        // mount point cannot be removed.
        QCOMPARE(QProcess::execute(QStringLiteral("umount"), {strDir}), 0);
    }

    void unwritableFileIsReported()
    {
        // save does not create missing parent folders; it returns false.
        QVERIFY(!CSettingsFile::save(m_dir.filePath(QStringLiteral("missing/dir/Zentrovia.conf")),
                                     filledSettings()));
    }

    void protectedPasswordThatDoesNotDecryptIsEmpty_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not base64") << QStringLiteral("enc1:%%%");
        QTest::newRow("too short") << QStringLiteral("enc1:AAAA");
        // The empty string is only a marker: the test builds this value itself, from a freshly
        // protected password.
        QTest::newRow("tampered") << QString();
    }

    void protectedPasswordThatDoesNotDecryptIsEmpty()
    {
        QFETCH(QString, stored);
        if (stored.isEmpty()) {
            // mid(5) drops the five characters of enc1: so that only the base64 part is decoded.
            QByteArray box = QByteArray::fromBase64(CPasswordVault::protect("abcdef").mid(5).toLatin1());
            // Flipping one bit keeps the length and the base64 valid, so the value can be rejected
            // only by checking its content.
            box[box.size() - 1] = char(box[box.size() - 1] ^ 1);
            stored = QStringLiteral("enc1:") + QString::fromLatin1(box.toBase64());
        }
        QCOMPARE(CPasswordVault::unprotect(stored), QString());
    }

    void keyIsPrivateAndNoncesDiffer()
    {
        const QString a = CPasswordVault::protect("same");
        const QString b = CPasswordVault::protect("same");
        // Equal passwords must not give equal stored text, yet both forms have to decrypt to the
        // same word.
        QVERIFY(a != b);
        QCOMPARE(CPasswordVault::unprotect(a), QStringLiteral("same"));
        QCOMPARE(CPasswordVault::unprotect(b), QStringLiteral("same"));
        QCOMPARE(CPasswordVault::protect(QString()), QString());

        const QString strKey = CPasswordVault::keyFilePath();
        QVERIFY(strKey.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Zentrovia/"));
        struct stat st;
        QCOMPARE(stat(QFile::encodeName(strKey).constData(), &st), 0);
        // The mask drops the file type bits and leaves the permissions: read and write for the
        // owner, nothing for others. The protect calls above come first, so the key file exists by
        // now.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QCOMPARE(st.st_size, off_t(32));
    }

    void anotherUsersKeyCannotRead()
    {
        const QString strProtected = CPasswordVault::protect("mine");
        const QString strKey = CPasswordVault::keyFilePath();
        const QByteArray original = readFile(strKey);
        // The replacement is also 32 bytes long, so decryption fails because of the key's content
        // and not its size. It also shows that unprotect follows the file rather than a key kept
        // from the earlier protect call.
        writeFile(strKey, QByteArray(32, 'k'));
        QCOMPARE(CPasswordVault::unprotect(strProtected), QString());
        // Restoring the key proves that the stored text itself was undamaged, and leaves the
        // shared key file as it was found.
        writeFile(strKey, original);
        QCOMPARE(CPasswordVault::unprotect(strProtected), QStringLiteral("mine"));
    }
};

ZENTRO_TEST_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
