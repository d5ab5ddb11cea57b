#include "filereplacer.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "testhttpserver.h"

#include <QProcess>
#include <QtTest>

#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// The address space the first test grants the Updater: what it needs to run (its libraries,
// its threads' stacks and malloc's arenas), with room to spare, yet less than one entry.
constexpr qint64 kAddressSpaceLimit = 1536 * kMiB;
// An entry larger than that limit: it fits only if it never is in memory whole.
constexpr qint64 kLargeEntry = kAddressSpaceLimit + 256 * kMiB;
const QByteArray kSmall = "stored as it is\n";
// The files of the archive whose unpacking is killed while it names them: so many that
// naming them takes a while.
constexpr int kManyFiles = 3000;
// The files of version 2 that the update to version 3 replaced.
constexpr int kUpdatedByThree = 10;

QString manyName(int i)
{
    return QString("f%1.dat").arg(i, 4, 10, QLatin1Char('0'));
}

QByteArray manyContent(int i, int nVersion)
{
    return manyName(i).toUtf8() + " version " + QByteArray::number(nVersion);
}

// The files of the installation folder, hidden ones aside, with their contents.
QMap<QString, QByteArray> installedFiles(const QString& strDir)
{
    QMap<QString, QByteArray> files;
    for (const QString& strName : QDir(strDir).entryList(QDir::Files, QDir::Name))
        files.insert(strName, TestFiles::read(strDir + "/" + strName));
    return files;
}

// The installed files of a version: version 3 replaced the first files of version 2.
QMap<QString, QByteArray> manyFiles(int nVersion)
{
    QMap<QString, QByteArray> files;
    for (int i = 0; i < kManyFiles; ++i)
        files.insert(manyName(i), manyContent(i, nVersion == 2 && i >= kUpdatedByThree ? 3 : nVersion));
    return files;
}

// Every hidden file of a folder: what an unpacking or a replacement writes before the file
// gets its name.
QStringList hiddenFiles(const QString& strDir)
{
    return QDir(strDir).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden, QDir::Name);
}

qint64 fileSize(const QString& strPath)
{
    return QFileInfo(strPath).size();
}

// Whether the file holds only zero bytes, read piece by piece.
bool onlyZeros(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray zeros(int(4 * kMiB), '\0');
    for (;;) {
        const QByteArray piece = file.read(zeros.size());
        if (piece.isEmpty())
            return file.atEnd();
        if (piece != zeros.left(piece.size()))
            return false;
    }
}

} // namespace

// Whole Updater runs, inside private namespaces, over archives whose entries are larger than
// the memory that the Updater may use, and runs killed while they unpack.
class TestUpdaterUnpack : public QObject
{
    Q_OBJECT

    TestHttpServer m_server;
    QTemporaryDir m_tmp;  // the Updaters' TMPDIR
    QTemporaryDir m_dir;  // the installation and the archive
    QByteArray m_archive; // a small stored entry and a large deflated one of zero bytes

    QString updaterDir() const { return m_dir.filePath("Updater"); }
    QString updaterFile(const QString& strName) const { return updaterDir() + "/" + strName; }

    // The installation, as a run of version 3 finds it: silent, checking at the test server.
    void install()
    {
        QDir(updaterDir()).removeRecursively();
        QVERIFY(QDir().mkpath(updaterDir()));
        QVERIFY(QFile::copy(UPDATER_BINARY, updaterFile("Updater")));
        QVERIFY(TestFiles::write(updaterFile("Update.conf"),
                                 "{\"version\":\"3\",\"name\":\"Zentrovia\",\"url\":\"" + m_server.url("/check").toString().toUtf8()
                                     + "\",\"silent\":\"1\",\"startTime\":\"0\",\"device\":\"\"}"));
    }

    QString installDir() const { return m_dir.path(); }

    // Waits until the process gives an unpacked file its "-new" name and kills it at once.
    bool killWhenNaming(QProcess* process, int nWatch)
    {
        QElapsedTimer clock;
        clock.start();
        char buffer[64 * 1024];
        while (process->state() == QProcess::Running && clock.elapsed() < 120000) {
            pollfd wait{nWatch, POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0)
                continue;
            const ssize_t nRead = ::read(nWatch, buffer, sizeof buffer);
            for (ssize_t nAt = 0; nAt < nRead;) {
                const auto* pEvent = reinterpret_cast<const inotify_event*>(buffer + nAt);
                if (pEvent->len > 0 && QByteArray(pEvent->name).endsWith("-new")) {
                    ::kill(pid_t(process->processId()), SIGKILL);
                    return true;
                }
                nAt += ssize_t(sizeof(inotify_event) + pEvent->len);
            }
        }
        return false;
    }

    QProcess* start(const QStringList& prefix = {})
    {
        auto* process = new QProcess(this);
        process->setProcessEnvironment(TestEnvironment::programEnvironment(m_tmp.path()));
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setWorkingDirectory(m_dir.path());
        const QStringList command = prefix + QStringList{updaterFile("Updater")};
        process->start(command.first(), command.mid(1));
        return process;
    }

    int archiveRequests() const
    {
        int n = 0;
        for (const HttpRequest& request : m_server.requests())
            n += request.path() == "/update.zip" ? 1 : 0;
        return n;
    }

    QString log() const { return QString::fromUtf8(TestFiles::read(updaterFile("Updatalog.txt"))); }

private slots:
    void initTestCase()
    {
        QVERIFY(TestEnvironment::inPrivateNetwork());
        QVERIFY(m_tmp.isValid() && m_dir.isValid());
        // Info-ZIP's zip deflates the large entry from a sparse file and stores the small one.
        QTemporaryDir source;
        QFile large(source.filePath("big.bin"));
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(kLargeEntry));
        large.close();
        QVERIFY(TestFiles::write(source.filePath("notes.txt"), kSmall));
        QProcess zip;
        zip.setWorkingDirectory(source.path());
        zip.start("zip", {"-q", "-1", "-n", ".txt", source.filePath("update.zip"), "notes.txt", "big.bin"});
        QVERIFY(zip.waitForFinished(120000) && zip.exitCode() == 0);
        m_archive = TestFiles::read(source.filePath("update.zip"));
        QVERIFY(!m_archive.isEmpty() && m_archive.size() < kLargeEntry / 100);

        QVERIFY(m_server.listen());
        m_server.route("/check", HttpResponse::json("{\"name\":\"Zentrovia\",\"comment\":\"\",\"device\":\"\",\"url\":\""
                                                    + m_server.url("/update.zip").toString().toUtf8()
                                                    + "\",\"version\":5,\"hash\":" + QByteArray::number(TestFiles::jamcrc(m_archive)) + "}"));
        m_server.route("/update.zip", HttpResponse::text(200, m_archive, "application/zip"));
    }

    void init()
    {
        m_server.clearLog();
        install();
    }

    void cleanup()
    {
        for (QProcess* process : findChildren<QProcess*>()) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
        QDir(updaterDir()).removeRecursively();
        for (const QString& strName : QDir(installDir()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(m_dir.filePath(strName));
    }

    // The whole update, from the check to the "-new" files, within an address space smaller
    // than one of the archive's entries.
    void entriesLargerThanTheMemoryLimit()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("AddressSanitizer reserves terabytes of address space: no limit can be set");
#endif
        QProcess* updater = start({"prlimit", "--as=" + QString::number(kAddressSpaceLimit), "--"});
        QVERIFY(updater->waitForFinished(120000));
        const QString strOutput = QString::fromUtf8(updater->readAll());
        QVERIFY2(updater->exitStatus() == QProcess::NormalExit && updater->exitCode() == 0, qPrintable(strOutput));

        QCOMPARE(fileSize(updaterFile("big.bin-new")), kLargeEntry);
        QVERIFY(onlyZeros(updaterFile("big.bin-new")));
        QCOMPARE(TestFiles::read(updaterFile("notes.txt-new")), kSmall);
        QVERIFY(!QFile::exists(updaterFile("update.zip")));
        QVERIFY(!QFile::exists(updaterFile("unpackFailed.conf")));
        QCOMPARE(hiddenFiles(updaterDir()), QStringList());
        QVERIFY2(TestFiles::read(updaterFile("Update.conf")).contains("\"version\": \"5\""),
                 TestFiles::read(updaterFile("Update.conf")).constData());
    }

    // Killed while it unpacks, the run leaves its archive and a part of the large entry; the
    // next run removes them and does not take up the same offer again.
    void runKilledWhileUnpacking()
    {
        QProcess* updater = start();
        QVERIFY(updater->waitForStarted(10000));
        // Killed once the small entry waits, complete, under its hidden name while the large
        // one is still being written (the large one's file has no name until it is whole).
        QElapsedTimer clock;
        clock.start();
        QString strPart;
        while (strPart.isEmpty() && updater->state() == QProcess::Running && clock.elapsed() < 60000) {
            for (const QString& strName : hiddenFiles(updaterDir())) {
                if (strName.startsWith(".notes.txt-new."))
                    strPart = strName;
            }
            QTest::qWait(1);
        }
        QVERIFY2(!strPart.isEmpty(), "the unpacking was not seen under way");
        ::kill(pid_t(updater->processId()), SIGKILL);
        QVERIFY(updater->waitForFinished(10000));
        delete updater;
        QVERIFY(QFile::exists(updaterFile(strPart)));
        QVERIFY(!QFile::exists(updaterFile("big.bin-new")));
        QVERIFY(QFile::exists(updaterFile("update.zip")));
        QCOMPARE(archiveRequests(), 1);

        // What killed runs of other kinds leave: a replacement's backup copy beside its
        // waiting file, and files that are not the Updater's to remove.
        QVERIFY(TestFiles::write(updaterFile("Vostrel-new"), "waiting"));
        QVERIFY(TestFiles::write(updaterFile(".Vostrel.zentrovia-temp.QxWzRt"), "half a backup"));
        QVERIFY(TestFiles::write(updaterFile(".Zentrovia.AbCdEf"), "not ours"));
        QVERIFY(TestFiles::write(updaterFile(".Vostrel.backup"), "not ours"));
        QVERIFY(TestFiles::write(updaterFile("update.zip.txt"), "not ours"));

        // The same offer again: nothing is downloaded, nothing unpacked, the leftovers go.
        m_server.clearLog();
        updater = start();
        QVERIFY(updater->waitForFinished(60000));
        QCOMPARE(updater->exitCode(), 0);
        QCOMPARE(archiveRequests(), 0);
        QVERIFY(!QFile::exists(updaterFile(strPart)));
        QVERIFY(!QFile::exists(updaterFile(".Vostrel.zentrovia-temp.QxWzRt")));
        QVERIFY(!QFile::exists(updaterFile("update.zip")));
        QVERIFY(!QFile::exists(updaterFile("big.bin-new")));
        QCOMPARE(hiddenFiles(updaterDir()), (QStringList{".Vostrel.backup", ".Zentrovia.AbCdEf"}));
        QCOMPARE(TestFiles::read(updaterFile("update.zip.txt")), QByteArray("not ours"));
        QVERIFY(TestFiles::read(updaterFile("Update.conf")).contains("\"version\":\"3\""));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("is not downloaded again"), 3000);
        QVERIFY2(log().contains("the unpacking did not complete"), qPrintable(log()));
    }

    // Killed while it gives the unpacked files their "-new" names, one after the other: the
    // part of the set that got its names is never swapped in. The next run is the Updater's
    // (the installation stays at version 3), or Quillane's and then the Updater's (version
    // 2, as the update before left it).
    void runKilledWhileNamingItsFiles_data()
    {
        QTest::addColumn<bool>("quillaneFirst");
        QTest::newRow("then the Updater") << false;
        QTest::newRow("then Quillane and the Updater") << true;
    }

    void runKilledWhileNamingItsFiles()
    {
        QFETCH(bool, quillaneFirst);
        // Version 3, installed by an update over version 2.
        for (int i = 0; i < kManyFiles; ++i) {
            QVERIFY(TestFiles::write(m_dir.filePath(manyName(i)), manyContent(i, i < kUpdatedByThree ? 2 : 3)));
            if (i < kUpdatedByThree)
                QVERIFY(TestFiles::write(updaterFile(manyName(i) + "-new"), manyContent(i, 3)));
        }
        FileReplacer replacer;
        QStringList failed;
        QVERIFY(replacer.replaceNewFiles(updaterDir(), &failed));
        QCOMPARE(failed, QStringList());
        QCOMPARE(installedFiles(installDir()), manyFiles(3));

        // Version 4 replaces every file.
        QTemporaryDir source;
        QStringList names;
        for (int i = 0; i < kManyFiles; ++i) {
            QVERIFY(TestFiles::write(source.filePath(manyName(i)), manyContent(i, 4)));
            names << manyName(i);
        }
        QProcess zip;
        zip.setWorkingDirectory(source.path());
        zip.start("zip", QStringList{"-q", "-0", source.filePath("many.zip")} + names);
        QVERIFY(zip.waitForFinished(120000) && zip.exitCode() == 0);
        const QByteArray archive = TestFiles::read(source.filePath("many.zip"));
        m_server.route("/checkmany", HttpResponse::json("{\"name\":\"Zentrovia\",\"comment\":\"\",\"device\":\"\",\"url\":\""
                                                        + m_server.url("/many.zip").toString().toUtf8()
                                                        + "\",\"version\":4,\"hash\":" + QByteArray::number(TestFiles::jamcrc(archive)) + "}"));
        m_server.route("/many.zip", HttpResponse::text(200, archive, "application/zip"));
        QVERIFY(TestFiles::write(updaterFile("Update.conf"),
                                 "{\"version\":\"3\",\"name\":\"Zentrovia\",\"url\":\"" + m_server.url("/checkmany").toString().toUtf8()
                                     + "\",\"silent\":\"1\",\"startTime\":\"0\",\"device\":\"\"}"));

        // Killed right after the first file got its name.
        const int nWatch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        QVERIFY(nWatch >= 0);
        QVERIFY(::inotify_add_watch(nWatch, QFile::encodeName(updaterDir()).constData(), IN_MOVED_TO) >= 0);
        QProcess* updater = start();
        QVERIFY(updater->waitForStarted(10000));
        const bool bKilled = killWhenNaming(updater, nWatch);
        ::close(nWatch);
        QVERIFY2(bKilled, "the naming was not seen under way");
        QVERIFY(updater->waitForFinished(10000));
        delete updater;
        const QStringList named = QDir(updaterDir()).entryList({"*-new"}, QDir::Files);
        QVERIFY2(!named.isEmpty() && named.size() < kManyFiles, qPrintable(QString::number(named.size())));
        QVERIFY(!hiddenFiles(updaterDir()).isEmpty());

        if (quillaneFirst) {
            QProcess quillane;
            quillane.start(QStringLiteral(QUILLANE_STEPPER_BINARY), {updaterDir()});
            QVERIFY(quillane.waitForFinished(60000));
            QCOMPARE(quillane.exitCode(), 0);
            QCOMPARE(installedFiles(installDir()), manyFiles(2));
        }

        // The next run: the same offer is not taken up again, and no file of it is installed.
        m_server.clearLog();
        updater = start();
        QVERIFY(updater->waitForFinished(60000));
        QCOMPARE(updater->exitCode(), 0);
        QCOMPARE(archiveRequests(), 0);
        QCOMPARE(installedFiles(installDir()), manyFiles(quillaneFirst ? 2 : 3));
        QCOMPARE(QDir(updaterDir()).entryList({"*-new"}, QDir::Files), QStringList());
        QCOMPARE(hiddenFiles(updaterDir()), QStringList());
        QVERIFY(TestFiles::read(updaterFile("Update.conf")).contains("\"version\":\"3\""));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("is not downloaded again"), 3000);
    }
};

ZENTRO_TEST_MAIN(TestUpdaterUnpack)

#include "tst_updaterunpack.moc"
