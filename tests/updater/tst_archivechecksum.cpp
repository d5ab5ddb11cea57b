/*
 * Checks the checksum of memory, of a file and of data fed in pieces against the same fixed
 * values, so the three ways cannot drift apart. The sizes lie on and around multiples of 1024
 * bytes, where block handling changes. A last slot covers paths that cannot be read.
 */
#include "carchivechecksum.h"
#include "testenvironment.h"

#include <QTemporaryDir>
#include <QtTest>

// The archive checksum against known CRC-32/JAMCRC values (the complement of zlib's crc32).
class TestArchiveChecksum : public QObject
{
    Q_OBJECT

    // Bytes that differ from block to block, so a block handled twice or skipped shows.
    static QByteArray pattern(int nSize)
    {
        QByteArray data(nSize, '\0');
        for (int i = 0; i < nSize; ++i)
            data[i] = char((i * 7 + 3) % 256);
        return data;
    }

private slots:
    void checksum_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<quint32>("expected");
        // With no data the register keeps its initial value, all 32 bits set: the complement of
        // crc32's 0.
        QTest::newRow("empty file") << QByteArray() << quint32(4294967295u);
        // The crc32 of this string is 0xCBF43926, and its complement is 0x340BC6D9.
        QTest::newRow("check string") << QByteArray("123456789") << quint32(0x340BC6D9u);
        QTest::newRow("one byte") << QByteArray("a") << quint32(390611388u);
        QTest::newRow("1023 bytes") << pattern(1023) << quint32(2774950111u);
        QTest::newRow("one block") << pattern(1024) << quint32(2730628882u);
        QTest::newRow("block and a byte") << pattern(1025) << quint32(1779622629u);
        QTest::newRow("two blocks") << pattern(2048) << quint32(1177266078u);
        QTest::newRow("3000 bytes") << pattern(3000) << quint32(2834817550u);
    }

    void checksum()
    {
        QFETCH(QByteArray, data);
        QFETCH(quint32, expected);
        QCOMPARE(CArchiveChecksum::ofData(data), expected);

        QTemporaryDir dir;
        const QString strPath = dir.filePath(QStringLiteral("update.zip"));
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(data), qint64(data.size()));
        // Closing flushes QFile's buffer; before that, ofFile could read a file that is still too
        // short.
        file.close();
        quint32 nSum = 0;
        QVERIFY(CArchiveChecksum::ofFile(strPath, &nSum));
        QCOMPARE(nSum, expected);
    }

    // The register carries over from piece to piece, so a checksum computed while the archive
    // arrives equals the one of the whole file.
    void piecesContinueTheRegister_data()
    {
        QTest::addColumn<int>("split");
        // Splits at 0 and 3000 make one of the two pieces empty, which must leave the register as
        // it was.
        for (const int nSplit : {0, 1, 7, 1023, 1024, 2999, 3000})
            QTest::addRow("split at %d", nSplit) << nSplit;
    }

    void piecesContinueTheRegister()
    {
        QFETCH(int, split);
        const QByteArray data = pattern(3000);
        // The result of one call is the register for the next, with no final complement between
        // them. The expected value is that of the "3000 bytes" row above.
        const quint32 nFirst = CArchiveChecksum::update(CArchiveChecksum::kInitial, data.constData(), split);
        QCOMPARE(CArchiveChecksum::update(nFirst, data.constData() + split, data.size() - split),
                 quint32(2834817550u));
    }

    void oneChangedByteChangesTheChecksum()
    {
        QByteArray data = pattern(5000);
        const quint32 nBefore = CArchiveChecksum::ofData(data);
        // Flips one bit in the fifth 1024-byte block, which starts at 4096 and holds only 904
        // bytes, so the incomplete last block is shown to count as well.
        data[4321] = char(data[4321] ^ 0x01);
        QVERIFY(CArchiveChecksum::ofData(data) != nBefore);
    }

    void unreadableFileIsNoChecksum()
    {
        QTemporaryDir dir;
        quint32 nSum = 12345;
        QVERIFY(!CArchiveChecksum::ofFile(dir.filePath(QStringLiteral("missing.zip")), &nSum));
        // A directory exists but cannot be opened as a file. Both failures must leave the caller's
        // value untouched, hence the 12345 set beforehand.
        QVERIFY(!CArchiveChecksum::ofFile(dir.path(), &nSum));
        QCOMPARE(nSum, quint32(12345));
    }
};

ZENTRO_TEST_MAIN(TestArchiveChecksum)

#include "tst_archivechecksum.moc"
