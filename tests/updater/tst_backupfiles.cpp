#include "cbackupfiles.h"
#include "testenvironment.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex g_messagesMutex;
QStringList g_messages;
QtMessageHandler g_previousHandler = nullptr;

// The writer reports from its own thread.
void collectMessage(QtMsgType, const QMessageLogContext&, const QString& strMessage)
{
    QMutexLocker lock(&g_messagesMutex);
    g_messages << strMessage;
}

QStringList messages()
{
    QMutexLocker lock(&g_messagesMutex);
    return g_messages;
}

const QByteArray kHeader = "\n======= [2024-3-5 7:8:7] =======\n";

} // namespace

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

    // size bytes of filler with an entry header at each given position, and the given texts
    // at theirs.
    static QByteArray logOf(qint64 nSize, const QList<int>& headers,
                            const QList<QPair<int, QByteArray>>& texts = {})
    {
        QByteArray data(int(nSize), 'x');
        for (int nAt : headers)
            data.replace(nAt, kHeader.size(), kHeader);
        for (const auto& text : texts)
            data.replace(text.first, text.second.size(), text.second);
        return data;
    }

private slots:
    void initTestCase()
    {
        setTimeZone("UTC");
    }

    void init()
    {
        {
            QMutexLocker lock(&g_messagesMutex);
            g_messages.clear();
        }
        g_previousHandler = qInstallMessageHandler(collectMessage);
    }

    void cleanup()
    {
        qInstallMessageHandler(g_previousHandler);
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
        // An entry "================Zentrovia" right after its header: the header's last line
        // break and the entry's "=" characters look like the start of a header.
        const QByteArray equalsEntry = kHeader + "================Zentrovia";
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("cutAt"); // -1: unchanged
        QTest::newRow("smaller") << logOf(5000, {0, 100}) << -1;
        QTest::newRow("exactly 10 MiB") << logOf(nMax, {0, 100}) << -1;
        QTest::newRow("one byte more") << logOf(nMax + 1, {0, 100, 5000}) << 100;
        QTest::newRow("header at the cut") << logOf(nMax + 100, {0, 50, 100, 200}) << 100;
        QTest::newRow("last header before the cut") << logOf(nMax + 100, {0, 50}) << -1;
        QTest::newRow("no header") << logOf(nMax + 10, {}) << -1;
        QTest::newRow("entry of = characters after the cut")
            << logOf(nMax + 100, {0, 300}, {{80, equalsEntry}}) << 300;
        QTest::newRow("only an entry of = characters after the cut")
            << logOf(nMax + 100, {0}, {{80, equalsEntry}}) << -1;
        QTest::newRow("header without a time after the cut")
            << logOf(nMax + 100, {0, 400}, {{150, "\n======= [x] =======\n"}}) << 400;
        QTest::newRow("header cut short at the end")
            << logOf(nMax + 100, {0}, {{int(nMax + 100 - 20), "\n======= [2024-3-5 7"}}) << -1;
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
            QVERIFY(after.startsWith(kHeader));
            QVERIFY(after == before.mid(cutAt));
        }
        QVERIFY(QDir(dir.path()).entryList(QDir::Files) == QStringList{"Updatalog.txt"});
    }

    void findHeader_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("found");
        QTest::newRow("at the start") << kHeader + "text" << 0 << 0;
        QTest::newRow("after text") << "text" + kHeader << 0 << 4;
        QTest::newRow("two-digit fields") << QByteArray("ab\n======= [2023-12-31 23:59:59] =======\nx") << 0 << 2;
        QTest::newRow("before from") << kHeader + "text" << 1 << -1;
        QTest::newRow("line of =") << QByteArray("\n================Zentrovia") << 0 << -1;
        QTest::newRow("no closing") << QByteArray("\n======= [2024-3-5 7:8:7]") << 0 << -1;
        QTest::newRow("letters for digits") << QByteArray("\n======= [2024-3-x 7:8:7] =======\n") << 0 << -1;
        QTest::newRow("three-digit hour") << QByteArray("\n======= [2024-3-5 700:8:7] =======\n") << 0 << -1;
        QTest::newRow("false start, then header") << QByteArray("\n======= [") + kHeader << 0 << 10;
    }

    void findHeader()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, from);
        QFETCH(int, found);
        QCOMPARE(CBackupFiles::findHeader(data, from), qint64(found));
    }

    // A file system that does not answer (here: a pipe nobody reads) must not hold the
    // process: stop gives the writer its time and no more.
    void stopDoesNotWaitForAHungFile()
    {
        QTemporaryDir dir;
        const QByteArray fifo = QFile::encodeName(dir.filePath("Updatalog.txt"));
        QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
        CBackupFiles log;
        log.setLogPath(dir.path());
        log.start();
        log.appendLog(0, QStringLiteral("stuck"));
        QTest::qWait(100); // the writer takes the entry and blocks opening the file

        QElapsedTimer clock;
        clock.start();
        QVERIFY(!log.stop());
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(log.isRunning());

        // The file system answers again: the writer finishes its entry and ends.
        const int nFd = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(nFd >= 0);
        QVERIFY(log.wait(5000));
        char buffer[256];
        const ssize_t nRead = ::read(nFd, buffer, sizeof buffer);
        ::close(nFd);
        QCOMPARE(QByteArray(buffer, int(qMax<ssize_t>(nRead, 0))),
                 QByteArray("\n======= [1970-1-1 0:0:0] =======\nstuck"));
    }

    void stopWaitsForAWriterThatFinishes()
    {
        QTemporaryDir dir;
        CBackupFiles log;
        log.setLogPath(dir.path());
        log.start();
        log.appendLog(0, QStringLiteral("done"));
        QVERIFY(log.stop());
        QVERIFY(log.isFinished());
        QCOMPARE(readAll(log.logPath()), QByteArray("\n======= [1970-1-1 0:0:0] =======\ndone"));
    }

    // A batch that does not reach the file is reported on the debug output with every entry
    // it lost, instead of vanishing.
    void failedWriteIsReported_data()
    {
        QTest::addColumn<bool>("sizeLimit"); // false: the log's path is a folder
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QStringList>("lost");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("cannot open") << false << QByteArray(": Is a directory")
                                     << QStringList{"first", "second\\nline"} << QByteArray();
        QTest::newRow("file size limit reached") << true << QByteArray(": File too large")
                                                 << QStringList{"second\\nline"}
                                                 << QByteArray("\n======= [1970-1-1 0:0:0] =======\nfirst");
    }

    void failedWriteIsReported()
    {
        QFETCH(bool, sizeLimit);
        QFETCH(QByteArray, reason);
        QFETCH(QStringList, lost);
        QFETCH(QByteArray, file);
        QTemporaryDir dir;
        const QString strPath = dir.filePath("Updatalog.txt");
        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        auto restore = qScopeGuard([&] {
            setrlimit(RLIMIT_FSIZE, &previous);
            std::signal(SIGXFSZ, SIG_DFL);
        });
        if (sizeLimit) {
            // The first entry fits, the second does not: a write that stops half-way.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = previous;
            limit.rlim_cur = 50;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        } else {
            QVERIFY(QDir().mkpath(strPath));
        }
        CBackupFiles log;
        log.setLogPath(dir.path());
        log.start();
        log.appendLog(0, QStringLiteral("first"));
        log.appendLog(0, QStringLiteral("second\nline"));
        QVERIFY(log.stop());
        restore.dismiss();
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, SIG_DFL);

        const QStringList all = messages();
        QVERIFY2(all.contains("cannot write " + strPath + reason), qPrintable(all.join('\n')));
        const QString strPrefix = QStringLiteral("lost log entry: ======= [1970-1-1 0:0:0] ======= ");
        QStringList reported;
        for (const QString& strMessage : all) {
            if (strMessage.startsWith(strPrefix))
                reported << strMessage.mid(strPrefix.size());
        }
        QCOMPARE(reported, lost);
        if (sizeLimit)
            QVERIFY(readAll(strPath).startsWith(file));
    }

    // Entries never carry an address's password or token.
    void entriesAreScrubbed()
    {
        QTemporaryDir dir;
        CBackupFiles log;
        log.setLogPath(dir.path());
        log.appendLog(0, QStringLiteral("Error transferring http://op:s3cret@127.0.0.1:8/c?token=abc&k=1 - x"));
        log.stop();
        QCOMPARE(readAll(dir.filePath("Updatalog.txt")),
                 QByteArray("\n======= [1970-1-1 0:0:0] =======\nError transferring http://127.0.0.1:8/c?token=&k=1 - x"));
    }
};

ZENTRO_TEST_MAIN(TestBackupFiles)

#include "tst_backupfiles.moc"
