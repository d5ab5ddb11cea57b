/*
 * Pins down the commit log's on-disk format by comparing raw file bytes with what CCommitLog
 * should have left there. CCommitLog::formatEntry builds the bytes of an entry, append puts them
 * at the end of the file at the given path, and a log already above 1 MiB first loses its oldest
 * part. The slots share one temporary folder and one path in it, and init() deletes that file so
 * that each case starts without a log. The test of a log that cannot be cut uses a folder of its
 * own, because it takes write permission away.
 */
#include "ccommitlog.h"
#include "testenvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// The commit log: the bytes of an entry, appending, and the cut above 1 MiB.
namespace {

// Seventeen bytes: the line break that ends the previous entry, then the fifteen "=" that open the
// next. A cut keeps the "=" but not the line break, so a header at 300000 gives a kept start of
// 300002.
const QByteArray kHeader = "\r\n===============";

QByteArray readFile(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is flushed and closed when the function returns, so the log under test sees the full
// size.
bool writeFile(const QString& strPath, const QByteArray& data)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// A log of nSize bytes of filler with an entry start ("\r\n" and fifteen "=") at each offset.
QByteArray logWithHeadersAt(int nSize, const QList<int>& offsets)
{
    QByteArray log(nSize, 'x');
    // The replaced range is as long as the header, so the log keeps its size as long as an offset
    // leaves 17 bytes before the end.
    for (const int nAt : offsets)
        log.replace(nAt, kHeader.size(), kHeader);
    return log;
}

} // namespace

class TestCommitLog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path() const { return m_dir.filePath(QStringLiteral("commit.log")); }

private slots:
    // Qt Test calls this before each data row too, so a log grown by one row cannot push the next
    // one over the limit.
    void init()
    {
        QFile::remove(path());
    }

    void entryBytes_data()
    {
        QTest::addColumn<int>("club");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("upload") << 20871 << QByteArray("{\n    \"query\": \"setTemplate\"\n}\n")
                                << QByteArray("=============== 2024-03-05 07:08:09 ===============\r\n"
                                              "Post: clubId-20871\r\n{\n    \"query\": \"setTemplate\"\n}\n\r\n\r\n");
        // The first dash belongs to "clubId-" and the second is the minus sign of -1.
        QTest::newRow("no venue") << -1 << QByteArray("{}\n")
                                  << QByteArray("=============== 2024-03-05 07:08:09 ===============\r\n"
                                                "Post: clubId--1\r\n{}\n\r\n\r\n");
    }

    void entryBytes()
    {
        QFETCH(int, club);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, entry);
        // One-digit month, day and time parts show that they are padded with zeros.
        const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9));
        QCOMPARE(CCommitLog::formatEntry(when, club, body), entry);
    }

    void defaultPathIsTheDataFolder()
    {
        QCOMPARE(CCommitLog::defaultPath(),
                 qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Zentrovia/commit.log"));
    }

    void entriesAreAppended()
    {
        // The second append must neither truncate the file nor put a separator of its own between
        // the entries.
        CCommitLog log(path());
        const QByteArray first = CCommitLog::formatEntry(QDateTime::currentDateTime(), 1, "{\"a\":1}\n");
        const QByteArray second = CCommitLog::formatEntry(QDateTime::currentDateTime(), 1, "{\"b\":2}\n");
        QVERIFY(log.append(first));
        QVERIFY(log.append(second));
        QCOMPARE(readFile(path()), first + second);
    }

    // The cut looks from 256 KiB (262144) onwards for the first header and drops what lies before
    // its "=". In "one byte more" the header at 1000 lies too early, so 300000 is taken and the
    // log is kept from 300002.
    void cut_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("headers");
        QTest::addColumn<int>("keptFrom"); // -1: the log is not cut
        const int nMiB = 1048576;
        // The limit applies to the log before the new entry is added: exactly 1048576 bytes are
        // not cut, although the entry takes the file above that.
        QTest::newRow("exactly 1 MiB") << nMiB << QList<int>{1000, 300000} << -1;
        QTest::newRow("one byte more") << nMiB + 1 << QList<int>{1000, 300000} << 300002;
        QTest::newRow("entry at 256 KiB") << nMiB + 1 << QList<int>{1000, 262144, 500000} << 262146;
        // The search looks at where the line break starts: 262143 is one byte too early, so the
        // next header at 500000 decides.
        QTest::newRow("entry just before 256 KiB") << nMiB + 1 << QList<int>{262143, 500000} << 500002;
        QTest::newRow("no entry after 256 KiB") << nMiB + 1 << QList<int>{1000, 200000} << -1;
        QTest::newRow("entry in the last bytes") << nMiB + 100 << QList<int>{nMiB + 100 - 17} << nMiB + 100 - 15;
    }

    void cut()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, headers);
        QFETCH(int, keptFrom);
        const QByteArray old = logWithHeadersAt(size, headers);
        QVERIFY(writeFile(path(), old));
        const QByteArray entry = CCommitLog::formatEntry(QDateTime::currentDateTime(), 7, "{}\n");
        QVERIFY(CCommitLog(path()).append(entry));
        const QByteArray now = readFile(path());
        if (keptFrom < 0) {
            QCOMPARE(now.size(), old.size() + entry.size());
            QVERIFY(now == old + entry);
        } else {
            QVERIFY(now.startsWith("==============="));
            // For "one byte more" this is 1048577 - 300002 = 748575 old bytes plus the new entry.
            QCOMPARE(now.size(), old.size() - keptFrom + entry.size());
            QVERIFY(now == old.mid(keptFrom) + entry);
        }
        // The cut replaced the file whole: nothing is left beside it.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"commit.log"}));
    }

    // A log that cannot be cut is kept whole and still takes the entry.
    void uncuttableLogKeepsItsEntries()
    {
        if (::geteuid() == 0)
            QSKIP("file permissions do not bind the super-user");
        QTemporaryDir dir;
        const QString strPath = dir.filePath(QStringLiteral("commit.log"));
        const QByteArray old = logWithHeadersAt(1048577, {300000});
        QVERIFY(writeFile(strPath, old));
        // The folder takes no new file (so no replacement), the log itself stays writable.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        const QByteArray entry = CCommitLog::formatEntry(QDateTime::currentDateTime(), 7, "{}\n");
        QVERIFY(CCommitLog(strPath).append(entry));
        QVERIFY(readFile(strPath) == old + entry);
        // Write permission comes back so that QTemporaryDir can delete the log and the folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void missingFolderIsNoError()
    {
        CCommitLog log(m_dir.filePath(QStringLiteral("missing/commit.log")));
        // A failed append reports false and does not create the folder.
        QVERIFY(!log.append("entry"));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("missing"))));
    }
};

int main(int argc, char** argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zentrovia"));
    TestCommitLog test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_commitlog.moc"
