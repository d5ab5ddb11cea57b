#include "cbackupfiles.h"
#include "testenvironment.h"

#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

// The log writer: header format, queue order, draining at the end and the 10 MiB trim.
class TestBackupFiles : public QObject
{
    Q_OBJECT

    static void setTimeZone(const QByteArray& tz)
    {
        qputenv("TZ", tz);
        tzset();
    }

    static QByteArray readAll(const QString& strPath)
    {
        QFile file(strPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void writeAll(const QString& strPath, const QByteArray& data)
    {
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(data), qint64(data.size()));
    }

    // size bytes of filler with an entry marker at each given position.
    static QByteArray logOf(qint64 nSize, const QList<int>& headers)
    {
        QByteArray data(int(nSize), 'x');
        for (int nAt : headers)
            data.replace(nAt, 8, "\n=======");
        return data;
    }

private slots:
    void initTestCase()
    {
        setTimeZone("UTC");
    }

    void cleanup()
    {
        setTimeZone("UTC");
    }

    void header_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("no leading zeros") << QByteArray("UTC")
            << QDateTime(QDate(2024, 3, 5), QTime(7, 8, 7), Qt::UTC)
            << QByteArray("\n======= [2024-3-5 7:8:7] =======\n");
        QTest::newRow("two-digit fields") << QByteArray("UTC")
            << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59), Qt::UTC)
            << QByteArray("\n======= [2023-12-31 23:59:59] =======\n");
        QTest::newRow("local time east of UTC") << QByteArray("CST-8")
            << QDateTime(QDate(2024, 3, 4), QTime(23, 8, 7), Qt::UTC)
            << QByteArray("\n======= [2024-3-5 7:8:7] =======\n");
        QTest::newRow("after 2038") << QByteArray("UTC")
            << QDateTime(QDate(2040, 1, 2), QTime(3, 4, 5), Qt::UTC)
            << QByteArray("\n======= [2040-1-2 3:4:5] =======\n");
    }

    void header()
    {
        QFETCH(QByteArray, tz);
        QFETCH(QDateTime, utc);
        QFETCH(QByteArray, expected);
        setTimeZone(tz);
        QCOMPARE(CBackupFiles::header(utc.toSecsSinceEpoch()), expected);
    }

    void entriesAreWrittenInQueueOrder()
    {
        QTemporaryDir dir;
        const qint64 t = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 7), Qt::UTC).toSecsSinceEpoch();
        CBackupFiles log;
        log.setLogPath(dir.path());
        QCOMPARE(log.logPath(), dir.path() + "/Updatalog.txt");
        log.start();
        log.appendLog(t, QStringLiteral("===== 00000"));
        log.appendLog(t, QStringLiteral("dir1:/opt/z/Updater/update.zip\ndir2:/opt/z/Updater"));
        log.appendLog(t + 1, QStringLiteral("================程序"));
        const QByteArray expected =
            "\n======= [2024-3-5 7:8:7] =======\n===== 00000"
            "\n======= [2024-3-5 7:8:7] =======\ndir1:/opt/z/Updater/update.zip\ndir2:/opt/z/Updater"
            "\n======= [2024-3-5 7:8:8] =======\n================" + QStringLiteral("程序").toUtf8();
        // The writer gets there on its own, without being stopped.
        QTRY_COMPARE_WITH_TIMEOUT(readAll(log.logPath()), expected, 3000);

        log.appendLog(t, QStringLiteral("more"));
        log.stop();
        QVERIFY(readAll(log.logPath()).endsWith("\n======= [2024-3-5 7:8:7] =======\nmore"));
    }

    void appendsToAnExistingLog()
    {
        QTemporaryDir dir;
        writeAll(dir.filePath("Updatalog.txt"), "earlier run");
        CBackupFiles log;
        log.setLogPath(dir.path());
        log.start();
        log.appendLog(0, QStringLiteral("next"));
        log.stop();
        QCOMPARE(readAll(dir.filePath("Updatalog.txt")),
                 QByteArray("earlier run\n======= [1970-1-1 0:0:0] =======\nnext"));
    }

    void stopDrainsTheQueue_data()
    {
        QTest::addColumn<bool>("started");
        QTest::newRow("writer running") << true;
        QTest::newRow("writer never started") << false;
    }

    void stopDrainsTheQueue()
    {
        QFETCH(bool, started);
        QTemporaryDir dir;
        {
            CBackupFiles log;
            log.setLogPath(dir.path());
            if (started)
                log.start();
            for (int i = 0; i < 3000; ++i)
                log.appendLog(1000 + i, QString::number(i));
        } // destroyed at once, as at the end of the process
        const QByteArray data = readAll(dir.filePath("Updatalog.txt"));
        const QList<QByteArray> parts = data.split('\n');
        QStringList texts;
        for (int i = 2; i < parts.size(); i += 2)
            texts << QString::fromUtf8(parts[i]);
        QCOMPARE(texts.size(), 3000);
        for (int i = 0; i < 3000; ++i)
            QCOMPARE(texts[i], QString::number(i));
    }

    void batchThatCannotBeWrittenIsDropped()
    {
        QTemporaryDir dir;
        const QString strFolder = dir.filePath("later");
        CBackupFiles log;
        log.setLogPath(strFolder);
        log.start();
        log.appendLog(0, QStringLiteral("lost"));
        QTest::qWait(700);
        QVERIFY(QDir().mkpath(strFolder));
        log.appendLog(0, QStringLiteral("kept"));
        log.stop();
        QCOMPARE(readAll(strFolder + "/Updatalog.txt"),
                 QByteArray("\n======= [1970-1-1 0:0:0] =======\nkept"));
    }

    void trim_data()
    {
        const qint64 nMax = CBackupFiles::kMaxLogSize;
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("cutAt"); // -1: unchanged
        QTest::newRow("smaller") << logOf(5000, {0, 100}) << -1;
        QTest::newRow("exactly 10 MiB") << logOf(nMax, {0, 100}) << -1;
        QTest::newRow("one byte more") << logOf(nMax + 1, {0, 100, 5000}) << 100;
        QTest::newRow("header at the cut") << logOf(nMax + 100, {0, 50, 100, 200}) << 100;
        QTest::newRow("last header before the cut") << logOf(nMax + 100, {0, 50}) << -1;
        QTest::newRow("no header") << logOf(nMax + 10, {}) << -1;
    }

    void trim()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, cutAt);
        QTemporaryDir dir;
        const QString strPath = dir.filePath("Updatalog.txt");
        writeAll(strPath, before);
        CBackupFiles log;
        log.setLogPath(dir.path());
        const QByteArray after = readAll(strPath);
        if (cutAt < 0) {
            QVERIFY(after == before);
        } else {
            QCOMPARE(after.size(), before.size() - cutAt);
            QVERIFY(after.startsWith("\n======="));
            QVERIFY(after == before.mid(cutAt));
        }
        QVERIFY(QDir(dir.path()).entryList(QDir::Files) == QStringList{"Updatalog.txt"});
    }
};

ZENTRO_TEST_MAIN(TestBackupFiles)

#include "tst_backupfiles.moc"
