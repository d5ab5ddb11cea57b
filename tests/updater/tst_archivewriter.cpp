/*
 * Drives the archive writer through its life: open, append piece by piece, then commit to keep the
 * file or discard to remove it. The successful runs compare the file's content and the running
 * checksum with the source data. The others make the writer fail through its size limit, a missing
 * folder or a refused write, and check that the failure sticks until discard.
 */
#include "carchivechecksum.h"
#include "carchivewriter.h"
#include "testenvironment.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

// The archive as it is stored while it arrives: every piece on disk and in the checksum,
// every write checked, the size limit kept, nothing partial left behind.
class TestArchiveWriter : public QObject
{
    Q_OBJECT

    static QByteArray pattern(int nSize)
    {
        // The i / 251 term shifts the sequence as it goes on, so it does not simply repeat every
        // 256 bytes: byte 0 is 0, while byte 256 is 0 + 1 = 1.
        QByteArray data(nSize, '\0');
        for (int i = 0; i < nSize; ++i)
            data[i] = char((i * 131 + i / 251) & 0xFF);
        return data;
    }

    static QByteArray readAll(const QString& strPath)
    {
        // A file that cannot be opened reads as empty here, so callers that expect no content need
        // another check that the file exists.
        QFile file(strPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void piecesMakeTheArchiveAndItsChecksum_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("piece");
        QTest::newRow("empty") << 0 << 1;
        QTest::newRow("one byte") << 1 << 1;
        QTest::newRow("byte by byte") << 3000 << 1;
        QTest::newRow("odd pieces") << 100000 << 997;
        QTest::newRow("one piece") << 100000 << 100000;
        QTest::newRow("large pieces") << 5000000 << 262144;
    }

    void piecesMakeTheArchiveAndItsChecksum()
    {
        QFETCH(int, size);
        QFETCH(int, piece);
        const QByteArray data = pattern(size);
        QTemporaryDir dir;
        const QString strPath = dir.filePath("update.zip");
        // The limit equals the size, so each row also fills the archive exactly to its limit.
        CArchiveWriter writer(size);
        QVERIFY(writer.open(strPath));
        // The last piece is whatever remains: 100000 bytes in pieces of 997 make 100 full pieces
        // and one of 300. For size 0 nothing is appended, and commit must still leave a readable
        // empty file.
        for (int i = 0; i < size; i += piece)
            QVERIFY(writer.append(data.constData() + i, qMin(piece, size - i)));
        QVERIFY(writer.commit());
        QVERIFY(!writer.hasFailed());
        QCOMPARE(writer.size(), qint64(size));
        QCOMPARE(writer.checksum(), CArchiveChecksum::ofData(data));
        QVERIFY(readAll(strPath) == data);
        quint32 nSum = 0;
        QVERIFY(CArchiveChecksum::ofFile(strPath, &nSum));
        QCOMPARE(nSum, writer.checksum());
    }

    void openEmptiesAnEarlierArchive()
    {
        QTemporaryDir dir;
        const QString strPath = dir.filePath("update.zip");
        CArchiveWriter writer(1000);
        QVERIFY(writer.open(strPath));
        QVERIFY(writer.append("earlier attempt", 15));
        // Opened again with neither commit nor discard in between, as for a new attempt. The
        // content and the checksum must both start afresh, or the 15 earlier bytes would show in
        // one of them.
        QVERIFY(writer.open(strPath));
        QVERIFY(writer.append("abc", 3));
        QVERIFY(writer.commit());
        QCOMPARE(readAll(strPath), QByteArray("abc"));
        QCOMPARE(writer.checksum(), CArchiveChecksum::ofData("abc"));
    }

    void sizeLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("below") << 999 << true;
        QTest::newRow("at the limit") << 1000 << true;
        QTest::newRow("one byte more") << 1001 << false;
    }

    void sizeLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        const QString strPath = dir.filePath("update.zip");
        const QByteArray data = pattern(size);
        CArchiveWriter writer(1000);
        QCOMPARE(writer.limit(), qint64(1000));
        QVERIFY(writer.open(strPath));
        bool bOk = true;
        // Stops at the first refused piece. With 1001 bytes, ten pieces of 100 reach the limit
        // exactly and the eleventh, a single byte, is refused.
        for (int i = 0; i < size && bOk; i += 100)
            bOk = writer.append(data.constData() + i, qMin(100, size - i));
        QCOMPARE(bOk, accepted);
        QCOMPARE(writer.hasFailed(), !accepted);
        if (accepted) {
            QVERIFY(writer.commit());
            return;
        }
        QCOMPARE(writer.errorString(), QStringLiteral("the archive is larger than 1000 bytes"));
        QVERIFY(writer.size() <= 1000);
        QVERIFY(!writer.append("x", 1)); // nothing further is taken
        QVERIFY(!writer.commit());
        writer.discard();
        QVERIFY(!QFile::exists(strPath));
    }

    void announcedSize()
    {
        // An announced size can be judged before a file is opened or a byte arrives; a refusal
        // gives the same error text as an append beyond the limit.
        CArchiveWriter writer(1000);
        QVERIFY(writer.acceptsSize(1000));
        QVERIFY(!writer.hasFailed());
        QVERIFY(!writer.acceptsSize(1001));
        QCOMPARE(writer.errorString(), QStringLiteral("the archive is larger than 1000 bytes"));
    }

    void cannotCreate()
    {
        QTemporaryDir dir;
        // The folder "missing" is not there and open does not create it, so the system's own
        // reason ends up in the error text.
        const QString strPath = dir.filePath("missing/update.zip");
        CArchiveWriter writer(1000);
        QVERIFY(!writer.open(strPath));
        QVERIFY(writer.hasFailed());
        QCOMPARE(writer.errorString(), "cannot write " + strPath + ": No such file or directory");
        QVERIFY(!writer.append("x", 1));
    }

    // The file cannot grow any further (the process's file size limit stands in for a full
    // disk): the write that meets it fails with the system's reason, and the partial
    // archive goes.
    void writeThatStopsHalfWay()
    {
        QTemporaryDir dir;
        const QString strPath = dir.filePath("update.zip");
        const QByteArray data = pattern(30000);
        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        // By default SIGXFSZ would end the test process; when it is ignored, the write fails with
        // EFBIG instead, which is the "File too large" expected below.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous;
        // Only the soft limit is lowered, so the process may raise it again afterwards. The first
        // 15000 bytes fit below 20000, and the second piece would need 30000.
        limit.rlim_cur = 20000;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        CArchiveWriter writer(1000000);
        const bool bOpened = writer.open(strPath);
        const bool bFirst = writer.append(data.constData(), 15000);
        const bool bSecond = writer.append(data.constData() + 15000, 15000);
        // The limit is restored before any check, because a failing QVERIFY leaves the function at
        // once and would keep the limit in force for the rest of the process. That is why the
        // results are held in variables first.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, SIG_DFL);

        QVERIFY(bOpened);
        QVERIFY(bFirst);
        QVERIFY(!bSecond);
        QCOMPARE(writer.errorString(), "cannot write " + strPath + ": File too large");
        // Only the piece that was written completely counts, even if part of the second one
        // reached the disk.
        QCOMPARE(writer.size(), qint64(15000));
        QVERIFY(!writer.commit());
        // A failed commit leaves the partial file in place; it is discard that removes it.
        QVERIFY(QFile::exists(strPath));
        writer.discard();
        QVERIFY(!QFile::exists(strPath));
    }
};

ZENTRO_TEST_MAIN(TestArchiveWriter)

#include "tst_archivewriter.moc"
