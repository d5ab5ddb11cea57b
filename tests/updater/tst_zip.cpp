/*
 * Tests ZIP extraction end to end: each archive is built in memory by Qt's ZIP writer or on disk
 * by the zip program, put into a fresh folder as "update.zip", unpacked asynchronously and judged
 * by what is then on disk. Most tests go through unpack(), which turns the response's signals into
 * a plain Result, and those that expect a refusal go through expectRefused(), which also compares
 * both folders before and after. init() runs ahead of each test and renews the two folders, so
 * tests share only the temporary root. Data functions feed the table-driven tests, whose archives
 * are altered at byte offsets of the ZIP headers. The zip program and a shell must be on the path
 * for some tests.
 */
#include "testenvironment.h"
#include "testfiles.h"
#include "zip.h"
#include "zipresponse.h"

#include <private/qzipwriter_p.h>

#include <QBuffer>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

namespace {

// One entry of an archive that a test makes.
struct Entry
{
    enum Kind { File, Folder, Link };
    QString name;
    QByteArray data; // a link's target
    // The default lets a test write {"A", data} for a plain file; only folders and links name
    // their kind.
    Kind kind = File;
};

} // namespace

// The macro specializes a template of Qt's and so must stand at global scope, which is why the
// unnamed namespace is closed before it and opened again after. Without it, a test table could not
// have a column of entry lists.
Q_DECLARE_METATYPE(QList<Entry>)

namespace {

// Makes content that is the same for the same size and seed, so a test can call it again to get
// the expected bytes. With seed 1 the first bytes are 17, 148 and 23 (262 + 17 = 279, cut to 8
// bits). The i / 253 term keeps the data from simply repeating every 256 bytes, so a shifted or
// swapped block shows up in a comparison.
QByteArray pattern(int nSize, int nSeed)
{
    QByteArray data(nSize, '\0');
    for (int i = 0; i < nSize; ++i)
        data[i] = char((i * 131 + nSeed * 17 + i / 253) & 0xFF);
    return data;
}

// An archive written by Qt's ZIP writer, which stores any name exactly as given.
QByteArray archive(const QList<Entry>& entries)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QZipWriter writer(&buffer);
    for (const Entry& entry : entries) {
        if (entry.kind == Entry::Folder)
            writer.addDirectory(entry.name);
        else if (entry.kind == Entry::Link)
            writer.addSymLink(entry.name, QString::fromUtf8(entry.data));
        else
            writer.addFile(entry.name, entry.data);
    }
    // Closing writes the central directory and the end record. The buffer must not be read before
    // this, or the result would have no directory to find its entries by.
    writer.close();
    return buffer.data();
}

// Replaces an entry's name in the local and the central header by raw bytes of the same
// length, for names that no QString encodes.
QByteArray withRawName(QByteArray zip, const QByteArray& placeholder, const QByteArray& raw)
{
    // Equal lengths keep the name length fields and all offsets in the archive valid, so only the
    // name itself changes.
    Q_ASSERT(placeholder.size() == raw.size());
    int nAt = 0;
    // Searches the whole archive, not just the headers, so the placeholder must not occur in other
    // names or in the data. The search goes on from the replaced spot, so raw must differ from the
    // placeholder or the loop would never end.
    while ((nAt = zip.indexOf(placeholder, nAt)) >= 0)
        zip.replace(nAt, raw.size(), raw);
    return zip;
}

// Gives the permission bits as octal text, such as "755", so that a failed comparison reads like a
// chmod argument. lstat looks at a link itself rather than at its target, and any failure of it
// yields "missing".
QString modeText(const QString& strPath)
{
    struct stat st;
    if (::lstat(QFile::encodeName(strPath).constData(), &st) != 0)
        return QStringLiteral("missing");
    return QString::number(st.st_mode & 0777, 8);
}

// The outcome of one extraction. If finished is still false, the wait ran out and the other fields
// say nothing about success.
struct Result
{
    bool finished = false;
    bool success = false;
    QString error;
    // One pair of done and total for each progress signal, in the order received.
    QList<QList<int>> progress;
    bool onMainThread = false;
};

} // namespace

// The Updater's extraction of "update.zip" into "-new" files, on real files in temporary
// folders.
class TestZip : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // Set anew by init() for each test, so a path built from it holds only within that test.
    QString m_dir;     // the Updater folder
    QString m_outside; // a folder beside it that nothing may reach

    QString zipPath() const { return m_dir + "/update.zip"; }

    // What the folder holds besides the archive, by name.
    static QStringList listing(const QString& strDir)
    {
        // Hidden entries are included so that temporary files with a leading dot count as
        // leftovers too. The order is case-sensitive, capitals first, and expected lists have to
        // be written that way.
        QStringList names = QDir(strDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                   QDir::Name);
        names.removeAll("update.zip");
        return names;
    }

    // Runs one extraction and waits for its end, so tests can be written as straight code. The
    // optional hook is handed on to the extraction unchanged. The signals are connected once the
    // call has returned, so anything emitted before that would be missed.
    Result unpack(const Zip::NamingHook& beforeNaming = Zip::NamingHook())
    {
        Result result;
        ZipResponse* response = Zip::decompressionAsync(zipPath(), m_dir, beforeNaming);
        connect(response, &ZipResponse::progress, this, [&result](int nDone, int nTotal) {
            result.progress << QList<int>{nDone, nTotal};
        });
        // The error text is copied here, while the response still exists; it is deleted before
        // unpack() returns.
        connect(response, &ZipResponse::finished, this, [&result, response](bool bSuccess) {
            result.finished = true;
            result.success = bSuccess;
            result.error = response->errorString();
            result.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        QElapsedTimer clock;
        clock.start();
        // qWait() runs the event loop, without which queued signals would not be delivered. The
        // limit of 20 seconds turns a hang into a Result with finished left false.
        while (!result.finished && clock.elapsed() < 20000)
            QTest::qWait(5);
        // Ends the connections before the local result goes out of scope, since their lambdas hold
        // a reference to it.
        delete response;
        return result;
    }

    // Unpacks the archive and expects it to fail without writing anything and to be gone.
    void expectRefused(const QByteArray& zip, const QString& strError)
    {
        // Both folders are recorded first, so a test may put files or links there beforehand and
        // they must survive the refusal. The archive's own name is left out of the listing, so
        // writing it does not count as a change.
        const QStringList before = listing(m_dir);
        const QStringList outside = listing(m_outside);
        // A check that fails in this helper returns from the helper only; the calling test carries
        // on with its next line.
        QVERIFY(TestFiles::write(zipPath(), zip));
        const Result result = unpack();
        QVERIFY(result.finished);
        QVERIFY(!result.success);
        // Only the start of the message is compared, so a caller may leave out any detail that
        // follows it.
        QVERIFY2(result.error.startsWith(strError), qPrintable(result.error));
        QCOMPARE(listing(m_dir), before);
        QCOMPARE(listing(m_outside), outside);
        QVERIFY(!QFile::exists(zipPath()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_outside = m_root.filePath("outside");
        QVERIFY(QDir().mkpath(m_outside));
    }

    void init()
    {
        // Two tests can start within the same millisecond and get the same folder name, hence the
        // removal before the folder is made.
        m_dir = m_root.filePath(QString("Updater%1").arg(QDateTime::currentMSecsSinceEpoch()));
        QDir(m_dir).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir));
        // Files that one test puts outside, such as the victim of a planted link, must not be
        // there for the next.
        QDir(m_outside).removeRecursively();
        QVERIFY(QDir().mkpath(m_outside));
    }

    void twoFilesBecomeNewFiles()
    {
        const QByteArray a = pattern(200000, 1), b = pattern(10, 2);
        QVERIFY(TestFiles::write(zipPath(), archive({{"A", a}, {"B", b}})));
        const Result result = unpack();
        QVERIFY(result.finished);
        QVERIFY2(result.success, qPrintable(result.error));
        QVERIFY(result.onMainThread);
        // Progress counts entries and not bytes: the large file and the ten-byte one are one step
        // each.
        QCOMPARE(result.progress, (QList<QList<int>>{{1, 2}, {2, 2}}));
        QCOMPARE(listing(m_dir), (QStringList{"A-new", "B-new"}));
        QCOMPARE(TestFiles::read(m_dir + "/A-new"), a);
        QCOMPARE(TestFiles::read(m_dir + "/B-new"), b);
        QVERIFY(!QFile::exists(zipPath()));
    }

    // The names are told before any file has one, once every file is extracted; a caller
    // that cannot record them fails the extraction, which then leaves nothing.
    void namesToldBeforeNaming_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::newRow("recorded") << true;
        QTest::newRow("not recorded") << false;
    }

    void namesToldBeforeNaming()
    {
        QFETCH(bool, recorded);
        QVERIFY(TestFiles::write(zipPath(), archive({{"B", "b"}, {"A", "a"}, {"C", "c"}})));
        // Collects one list per call of the hook, so the later comparison also proves that the
        // hook ran exactly once.
        QList<QStringList> told;
        QStringList seen;
        const QString strDir = m_dir;
        // The lambda's return value is what decides whether the extraction may go on. told and
        // seen are held by reference and outlive the call, as unpack() waits for the end.
        const Result result = unpack([&told, &seen, strDir, recorded](const QStringList& names) {
            told << names;
            seen = listing(strDir);
            return recorded;
        });
        QVERIFY(result.finished);
        // The names come in the order of the archive, B before A, while the folder listings
        // further down are sorted.
        QCOMPARE(told, QList<QStringList>{(QStringList{"B-new", "A-new", "C-new"})});
        // Three complete files under their hidden names, none named yet.
        QCOMPARE(seen.size(), 3);
        for (const QString& strName : qAsConst(seen))
            QVERIFY2(strName.startsWith('.') && strName.contains("-new."), qPrintable(strName));
        // With recorded false the extraction must fail and leave an empty folder, although all
        // three files had been written in full by then.
        QCOMPARE(result.success, recorded);
        QCOMPARE(listing(m_dir), recorded ? (QStringList{"A-new", "B-new", "C-new"}) : QStringList());
        QVERIFY(!QFile::exists(zipPath()));
    }

    // An archive without entries is a success and not an error: no progress is sent, nothing is
    // written, and the archive is still removed.
    void emptyArchive()
    {
        QVERIFY(TestFiles::write(zipPath(), archive({})));
        const Result result = unpack();
        QVERIFY(result.success);
        QVERIFY(result.progress.isEmpty());
        QCOMPARE(listing(m_dir), QStringList());
        QVERIFY(!QFile::exists(zipPath()));
    }

    void foldersAndLinksProduceNothing()
    {
        // Folders and links count towards the progress total, giving three steps, though only A
        // leads to a file.
        QVERIFY(TestFiles::write(zipPath(), archive({{"docs", {}, Entry::Folder}, {"A", "a"}, {"L", "/etc/passwd", Entry::Link}})));
        const Result result = unpack();
        QVERIFY2(result.success, qPrintable(result.error));
        QCOMPARE(result.progress, (QList<QList<int>>{{1, 3}, {2, 3}, {3, 3}}));
        QCOMPARE(listing(m_dir), QStringList{"A-new"});
    }

    void utf8NamesAndStoredEntries()
    {
        // Info-ZIP's zip, storing without compression, names in UTF-8.
        QTemporaryDir source;
        QVERIFY(TestFiles::write(source.filePath("升级说明.txt"), "说明"));
        QVERIFY(TestFiles::write(source.filePath("data.bin"), pattern(70000, 3)));
        QProcess zip;
        zip.setWorkingDirectory(source.path());
        zip.start("zip", {"-q", "-0", zipPath(), "升级说明.txt", "data.bin"});
        // A zip program that cannot be started fails here too, since the wait then returns false.
        QVERIFY(zip.waitForFinished(10000) && zip.exitCode() == 0);
        const Result result = unpack();
        QVERIFY2(result.success, qPrintable(result.error));
        QCOMPARE(listing(m_dir), (QStringList{"data.bin-new", "升级说明.txt-new"}));
        QCOMPARE(TestFiles::read(m_dir + "/升级说明.txt-new"), QByteArray("说明"));
        QCOMPARE(TestFiles::read(m_dir + "/data.bin-new"), pattern(70000, 3));
    }

    // Entries whose sizes follow their data (written from a stream), and empty entries that
    // are deflated all the same: each inflates to exactly its recorded size.
    void streamedAndEmptyEntries()
    {
        QTemporaryDir source;
        QProcess zip;
        zip.setWorkingDirectory(source.path());
        // Info-ZIP's zip deflating standard input, with the sizes in a data descriptor.
        zip.start("zip", {"-q", "-9", "-fd", source.filePath("streamed.zip"), "-"});
        // Standard input can be fed once the process runs; a zip program that is absent is noticed
        // here.
        QVERIFY(zip.waitForStarted(10000));
        zip.write(pattern(90000, 4));
        // Marks the end of the input. Without it zip would go on reading, and the wait below would
        // run into its limit.
        zip.closeWriteChannel();
        QVERIFY(zip.waitForFinished(10000) && zip.exitCode() == 0);
        QVERIFY(QFile::copy(source.filePath("streamed.zip"), zipPath()));
        Result result = unpack();
        QVERIFY2(result.success, qPrintable(result.error));
        // zip names an entry read from standard input "-", which with "-new" appended makes
        // "--new".
        QCOMPARE(TestFiles::read(m_dir + "/--new"), pattern(90000, 4));

        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QZipWriter writer(&buffer);
        // Forces deflate even for the entry without data, which the writer's default policy could
        // simply store.
        writer.setCompressionPolicy(QZipWriter::AlwaysCompress);
        writer.addFile("empty", QByteArray());
        writer.addFile("full", pattern(5000, 7));
        writer.close();
        QVERIFY(TestFiles::write(zipPath(), buffer.data()));
        result = unpack();
        QVERIFY2(result.success, qPrintable(result.error));
        QCOMPARE(TestFiles::read(m_dir + "/empty-new"), QByteArray());
        // Checked separately because empty content alone need not tell an empty file from one that
        // is absent.
        QVERIFY(QFile::exists(m_dir + "/empty-new"));
        QCOMPARE(TestFiles::read(m_dir + "/full-new"), pattern(5000, 7));
    }

    void permissionBitsAreKept()
    {
        QTemporaryDir source;
        QVERIFY(TestFiles::write(source.filePath("Vostrel"), pattern(5000, 4)));
        QVERIFY(TestFiles::write(source.filePath("notes.txt"), "notes"));
        // chmod is not subject to the creation mask, so the archive records exactly these modes
        // whatever the mask of the test run is.
        QVERIFY(::chmod(QFile::encodeName(source.filePath("Vostrel")).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(source.filePath("notes.txt")).constData(), 0640) == 0);
        QProcess zip;
        zip.setWorkingDirectory(source.path());
        zip.start("zip", {"-q", zipPath(), "Vostrel", "notes.txt"});
        QVERIFY(zip.waitForFinished(10000) && zip.exitCode() == 0);

        // As every new file, through the creation mask; the owner may always read and write.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // The mask can be read only by setting another, so the pair of calls above puts the old
        // one straight back. It has to be in place again before the extraction makes its files.
        const Result result = unpack();
        QVERIFY2(result.success, qPrintable(result.error));
        // With a mask of 022, 0755 stays 755. With 077 it becomes 0700, and 0640 becomes 0600. The
        // final "or" with 0600 matters only if the mask takes the owner's own read or write bit
        // away.
        QCOMPARE(modeText(m_dir + "/Vostrel-new"), QString::number((0755 & ~mask) | 0600, 8));
        QCOMPARE(modeText(m_dir + "/notes.txt-new"), QString::number((0640 & ~mask) | 0600, 8));
        QVERIFY(QFileInfo(m_dir + "/Vostrel-new").isExecutable());
    }

    void hostileNames_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("error");
        // A harmless entry leads each list, so a refusal also has to show that the good file
        // before the bad one was not left behind.
        const Entry good{"good", "fine"};
        const QString unsafe = QStringLiteral("unsafe entry name");
        QTest::newRow("parent folder") << QList<Entry>{good, {"../evil", "x"}} << unsafe;
        QTest::newRow("parent folder inside") << QList<Entry>{good, {"a/../../evil", "x"}} << unsafe;
        QTest::newRow("parent folder, empty entry") << QList<Entry>{good, {"../evil", ""}} << unsafe;
        // Points into the folder that expectRefused() lists before and after, so a file written
        // there would be noticed.
        QTest::newRow("absolute") << QList<Entry>{good, {m_root.filePath("outside/evil"), "x"}} << unsafe;
        QTest::newRow("absolute, empty entry") << QList<Entry>{good, {"/tmp/evil", ""}} << unsafe;
        QTest::newRow("current folder") << QList<Entry>{good, {"./evil", "x"}} << unsafe;
        QTest::newRow("dot element") << QList<Entry>{good, {"a/./evil", "x"}} << unsafe;
        QTest::newRow("only dots") << QList<Entry>{good, {"..", "x"}} << unsafe;
        QTest::newRow("backslash") << QList<Entry>{good, {"..\\evil", "x"}} << unsafe;
        QTest::newRow("backslash in a name") << QList<Entry>{good, {"a\\b", "x"}} << unsafe;
        QTest::newRow("empty name") << QList<Entry>{good, {"", "x"}} << unsafe;
        QTest::newRow("empty element") << QList<Entry>{good, {"a//b", "x"}} << unsafe;
        QTest::newRow("folder leading out") << QList<Entry>{good, {"../up", {}, Entry::Folder}} << unsafe;
        QTest::newRow("link leading out") << QList<Entry>{good, {"../link", "/etc", Entry::Link}} << unsafe;
        // The folder entry on its own is acceptable; it is the file below it that is refused, even
        // though the archive itself supplies the folder.
        QTest::newRow("file in a folder") << QList<Entry>{good, {"sub", {}, Entry::Folder}, {"sub/evil", "x"}}
                                          << QStringLiteral("entry inside a folder");
        // Both entries would end up as the same "-new" file, so the second would replace the
        // first.
        QTest::newRow("stored twice") << QList<Entry>{good, {"twice", "1"}, {"twice", "2"}}
                                      << QStringLiteral("entry stored twice");
    }

    void hostileNames()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, error);
        expectRefused(archive(entries), error);
        // From the Updater folder, "../evil" and "a/../../evil" both lead to this path in the
        // temporary root, which the two listings do not cover.
        QVERIFY(!QFile::exists(m_root.filePath("evil")));
        QVERIFY(!QFile::exists("/tmp/evil"));
    }

    // Puts the bytes a, FF, FE, b into a name in two ways, each with its own error. The literal is
    // split before "b" because b is a hex digit and would otherwise be read as part of the escape.
    void nameThatIsNotUtf8()
    {
        // Flagged as UTF-8 and not: the archive contradicts itself.
        expectRefused(withRawName(archive({{"good", "fine"}, {"@@@@", "x"}}), "@@@@", "a\xff\xfe" "b"),
                      QStringLiteral("damaged archive"));
        // Not flagged: Info-ZIP's zip stores a file's name as its bytes.
        // (A QString cannot carry the name: the file is made and named by the shell.)
        QTemporaryDir source;
        QVERIFY(TestFiles::write(source.filePath("good"), "fine"));
        QProcess zip;
        zip.setWorkingDirectory(source.path());
        // printf writes the bytes FF and FE from their octal forms, and the pattern a* lets the
        // shell pass the name to zip as it is.
        zip.start("sh", {"-c", "echo x > \"$(printf 'a\\377\\376b')\" && zip -q raw.zip good a*"});
        QVERIFY(zip.waitForFinished(10000) && zip.exitCode() == 0);
        expectRefused(TestFiles::read(source.filePath("raw.zip")), QStringLiteral("unsafe entry name"));
    }

    // libzip turns a NUL inside a stored name into a blank: the name is never cut short at
    // it, so the entry cannot pose as the file the name's first part names.
    void nulNeverCutsANameShort()
    {
        QVERIFY(TestFiles::write(zipPath(), archive({{"good", "fine"}, {QStringLiteral("Zentrovia") + QChar(0) + ".txt", "x"}})));
        const Result result = unpack();
        QVERIFY2(result.success, qPrintable(result.error));
        // Had the name been cut at the NUL, the file would be "Zentrovia-new". The capital Z sorts
        // before the small g.
        QCOMPARE(listing(m_dir), (QStringList{"Zentrovia .txt-new", "good-new"}));
    }

    void plantedLinksAreNotFollowed()
    {
        // A link where a "-new" file is written, and a link posing as a folder.
        QVERIFY(TestFiles::write(m_outside + "/victim", "precious"));
        // If the extraction opened this name for writing, the new content would end up in the
        // victim outside.
        QVERIFY(QFile::link(m_outside + "/victim", m_dir + "/A-new"));
        QVERIFY(QFile::link(m_outside, m_dir + "/sub"));
        QVERIFY(TestFiles::write(zipPath(), archive({{"A", "new content"}})));
        const Result result = unpack();
        QVERIFY2(result.success, qPrintable(result.error));
        QCOMPARE(TestFiles::read(m_outside + "/victim"), QByteArray("precious"));
        // Not enough that the victim is intact: the link itself must have given way to a regular
        // file.
        QVERIFY(!QFileInfo(m_dir + "/A-new").isSymLink());
        QCOMPARE(TestFiles::read(m_dir + "/A-new"), QByteArray("new content"));

        // Through the planted link this name would lead to the victim. The links's folder and
        // A-new from the first half are still there, and expectRefused() requires both names to
        // remain.
        expectRefused(archive({{"sub/victim", "overwritten"}}), QStringLiteral("entry inside a folder"));
        QCOMPARE(TestFiles::read(m_outside + "/victim"), QByteArray("precious"));
    }

    void damagedArchives_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<QString>("error");
        const QByteArray a = pattern(300000, 5);
        // A is the middle entry, with one before it that extracts well and one after it, so a
        // failure at A comes when part of the work is done.
        const QByteArray good = archive({{"first", pattern(1000, 6)}, {"A", a}, {"last", "z"}});
        const QString notZip = QStringLiteral("not a ZIP archive, or a truncated one");
        QTest::newRow("empty file") << QByteArray() << notZip;
        QTest::newRow("not an archive") << QByteArray("PK\x03\x04 but nothing else follows") << notZip;
        // The end record of an archive without a comment is its last 22 bytes, so cutting 40
        // removes it whole.
        QTest::newRow("cut short") << good.left(good.size() - 40) << notZip;
        // The end record is there, what it points at is not.
        const QString damaged = QStringLiteral("damaged archive");
        QTest::newRow("cut in the data") << good.left(good.size() / 2) + good.right(200) << damaged;
        QTest::newRow("end record only") << good.right(22) << damaged;

        // One byte of A's compressed data changed: the sizes still match, the content not.
        QByteArray changed = good;
        // The first local header is at offset 0, so a search from 4 finds the second, which is
        // A's. A header's fixed part takes 30 bytes and the name follows; the check below confirms
        // that the right one was found.
        const int nLocalA = good.indexOf(QByteArray("PK\x03\x04", 4), 4);
        QCOMPARE(good.mid(nLocalA + 30, 1), QByteArray("A"));
        // 30 header bytes and the one-byte name put the data at 31, and 500 more reach well into
        // it. XOR with a value other than zero is certain to change the byte.
        changed[nLocalA + 31 + 500] = char(changed[nLocalA + 31 + 500] ^ 0x55);
        QTest::newRow("damaged entry") << changed << QStringLiteral("damaged entry: A");

        // A's recorded size no longer matches what its data holds.
        QByteArray wrongSize = good;
        // The inner search finds the first central record, and the outer one starts just past its
        // signature, so it finds A's. In a central record the name follows 46 fixed bytes.
        const int nCentralA = good.indexOf(QByteArray("PK\x01\x02", 4), good.indexOf(QByteArray("PK\x01\x02", 4)) + 4);
        QCOMPARE(good.mid(nCentralA + 46, 1), QByteArray("A"));
        // Offset 24 holds the uncompressed size, low byte first. Flipping its lowest bit makes
        // 300000 into 300001, while the local header keeps the old value.
        wrongSize[nCentralA + 24] = char(wrongSize[nCentralA + 24] ^ 0x01);
        QTest::newRow("wrong size") << wrongSize << QStringLiteral("damaged archive");

        // Recorded sizes that the data cannot hold: nothing of that size is allocated (Qt's
        // reader would try, and end the process near 2 GB).
        const auto withSize = [&](quint32 nSize, quint16 nMethod) {
            // Works on a copy, so each row starts from the intact archive. Only A's central record
            // is altered: the method at offset 10 and the uncompressed size at 24, both
            // little-endian as ZIP requires. Method 8 is deflate and 0 is stored.
            QByteArray changedSize = good;
            qToLittleEndian<quint16>(nMethod, changedSize.data() + nCentralA + 10);
            qToLittleEndian<quint32>(nSize, changedSize.data() + nCentralA + 24);
            return changedSize;
        };
        QTest::newRow("size near 2 GB") << withSize(0x7FFFFFF0, 8) << QStringLiteral("damaged entry: A");
        QTest::newRow("size beyond 2 GB") << withSize(0xF0000000, 8) << QStringLiteral("damaged entry: A");
        QTest::newRow("size of a GB from a few bytes") << withSize(0x3D000078, 8) << QStringLiteral("damaged entry: A");
        // A stored entry has as many bytes as it takes up, so a claim of 600000 cannot be met by
        // the data present.
        QTest::newRow("stored, larger than its data") << withSize(quint32(a.size()) * 2, 0)
                                                      << QStringLiteral("damaged entry: A");
        // The size is the true one here, so the method alone must cause the refusal.
        QTest::newRow("unknown method") << withSize(quint32(a.size()), 12) << QStringLiteral("damaged entry: A");

        // Found by fuzzing: central records claiming 16 MB and 1 GB for 14 and 11 bytes of
        // deflated data, which took the extraction many seconds and that much memory before
        // it failed.
        QTest::newRow("fuzz: size of a GB") << QByteArray::fromHex(
            "504b0304140000000800504b0304483a7e550e0000000c000000090000005a766e74726f766961ab77f55371"
            "2828ca4f2f4acc0500504b03041400000008000060b1584cfc5a660b000000780000000a000000726561646d"
            "652e747874cb48cdc9c9e7caa03b0916504b010214031400000008000060b158483aed550e0000000c00f800"
            "09000000000000000000504b0606000000005a656e74726f766961504b010214031400000008000060b1584c"
            "fc5a660b0000007800003d0a0000000000000000000000a08135000000726561646d652e767874504b050600"
            "000000020002006f000000680000000000")
                                            << QStringLiteral("damaged entry: Zentrovia");
    }

    void damagedArchives()
    {
        QFETCH(QByteArray, zip);
        QFETCH(QString, error);
        // What an earlier run left waiting stays as it was.
        QVERIFY(TestFiles::write(m_dir + "/first-new", "waiting from before"));
        // Most of these archives have an entry "first", whose target is the very file written
        // above, so the comparison below shows that a later failure does not replace it.
        expectRefused(zip, error);
        QCOMPARE(TestFiles::read(m_dir + "/first-new"), QByteArray("waiting from before"));
    }

    void missingArchive()
    {
        const Result result = unpack();
        QVERIFY(!result.success);
        // Also covers a wait that ran out, as the error text would then be empty.
        QCOMPARE(result.error, QStringLiteral("cannot open the archive"));
    }

    void failedWriteLeavesNothing()
    {
        // The target of the second file cannot be created: a folder holds its name.
        QVERIFY(QDir().mkpath(m_dir + "/B-new/inside"));
        QVERIFY(TestFiles::write(zipPath(), archive({{"A", "a"}, {"B", "b"}})));
        const Result result = unpack();
        QVERIFY(!result.success);
        QVERIFY2(result.error.startsWith("cannot"), qPrintable(result.error));
        // A comes first and can be written without trouble, yet "A-new" must not remain once B has
        // failed.
        QCOMPARE(listing(m_dir), QStringList{"B-new"});
    }

    void safeEntryNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << QByteArray("Zentrovia") << false << true;
        QTest::newRow("with dots") << QByteArray("lib.so.5") << false << true;
        QTest::newRow("dots inside") << QByteArray("a..b") << false << true;
        QTest::newRow("folder") << QByteArray("docs/") << true << true;
        // Safe as a name only: the extraction still refuses such an entry, with the error for
        // entries inside a folder.
        QTest::newRow("nested") << QByteArray("a/b") << false << true;
        // The same bytes as in the "folder" row; a slash at the end is accepted only if the entry
        // is taken as a folder.
        QTest::newRow("file with slash at the end") << QByteArray("docs/") << false << false;
        QTest::newRow("folder with two slashes") << QByteArray("docs//") << true << false;
        QTest::newRow("hidden") << QByteArray(".hidden") << false << false;
        QTest::newRow("parent") << QByteArray("a/..") << false << false;
        QTest::newRow("absolute") << QByteArray("/a") << false << false;
        // The length is given because the constructor would otherwise stop at the NUL and test
        // just "a".
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << false << false;
        QTest::newRow("backslash") << QByteArray("a\\b") << false << false;
        QTest::newRow("empty") << QByteArray() << false << false;
    }

    void safeEntryNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, folder);
        QFETCH(bool, safe);
        QCOMPARE(Zip::isSafeEntryName(name, folder), safe);
    }

    void compressedArchiveUnpacksAgain()
    {
        QTemporaryDir source;
        QVERIFY(TestFiles::write(source.filePath("one"), pattern(4000, 7)));
        QVERIFY(TestFiles::write(source.filePath("two"), "2"));
        // The three sources are a name relative to the folder, an absolute path and a file that
        // does not exist.
        ZipResponse* response = Zip::compressAsync(source.path(), {"one", source.filePath("two"), "absent"}, zipPath());
        QSignalSpy finished(response, &ZipResponse::finished);
        QSignalSpy progress(response, &ZipResponse::progress);
        // Runs the event loop until the signal arrives or the macro's time limit is reached.
        QTRY_COMPARE(finished.count(), 1);
        // Success is expected even though one of the sources is absent.
        QVERIFY(finished.first().first().toBool());
        // The absent file counts as a step of its own, so progress still comes three times.
        QCOMPARE(progress.count(), 3);
        delete response;

        const Result result = unpack();
        QVERIFY2(result.success, qPrintable(result.error));
        // The absolute path was stored as plain "two"; with its folders in the name, the
        // extraction would have refused it.
        QCOMPARE(listing(m_dir), (QStringList{"one-new", "two-new"}));
        QCOMPARE(TestFiles::read(m_dir + "/one-new"), pattern(4000, 7));
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
ZENTRO_TEST_MAIN(TestZip)

#include "tst_zip.moc"
