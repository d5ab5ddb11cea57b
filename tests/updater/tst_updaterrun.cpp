#include "testca.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "testhttpserver.h"
#include "updateconfig.h"

#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QUdpSocket>
#include <QtTest>

#include <sys/stat.h>

namespace {

constexpr quint16 kUpdaterPort = 19681;
constexpr quint16 kMainProgramPort = 19682;
const QByteArray kAgreement = "{\"query\":\"IsUpdated\",\"check\":\"%1\"}";

QByteArray archiveBytes(int nSize = 300000)
{
    QByteArray data(nSize, '\0');
    for (int i = 0; i < nSize; ++i)
        data[i] = char((i * 31 + i / 977) & 0xFF);
    return data.isEmpty() ? data : data.replace(0, 4, "PK\x03\x04");
}

// A copy of the installation in a temporary folder: the Updater in "Updater/", and in place
// of the main program a stand-in that only records each start.
class Installation
{
public:
    explicit Installation(const QString& strUpdater = QStringLiteral(UPDATER_BINARY))
    {
        QDir().mkpath(updaterDir());
        m_bReady = QFile::copy(strUpdater, updaterDir() + "/Updater");
        write("Zentrovia", "#!/bin/sh\necho started >> '" + path("restarted.txt").toUtf8() + "'\n");
        QFile::setPermissions(path("Zentrovia"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    bool isReady() const { return m_bReady && m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString updaterDir() const { return m_dir.filePath("Updater"); }
    QString path(const QString& strRelative) const { return m_dir.filePath(strRelative); }

    void write(const QString& strRelative, const QByteArray& data) const
    {
        QFile file(path(strRelative));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(data);
    }

    QByteArray read(const QString& strRelative) const
    {
        QFile file(path(strRelative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool exists(const QString& strRelative) const { return QFile::exists(path(strRelative)); }
    int restarts() const { return read("restarted.txt").count("started\n"); }

private:
    QTemporaryDir m_dir;
    bool m_bReady = false;
};

struct RunResult
{
    bool finished = false;
    int exitCode = -1;
    QString output; // the Updater's debug output
    qint64 elapsedMs = 0;
    qint64 peakKb = 0;       // the Updater's peak resident memory as last seen
    bool overMemory = false; // ended by the test for growing past its memory bound
};

// A field of /proc/<pid>/status in kB ("VmHWM", "VmRSS"); 0 when unknown.
qint64 statusKb(qint64 nPid, const QByteArray& field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(nPid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// A body that never ends: the same 64 KiB again and again.
HttpResponse endless(const QList<QPair<QByteArray, QByteArray>>& headers = {})
{
    HttpResponse response = HttpResponse::text(200, QByteArray(), "application/octet-stream");
    for (const auto& header : headers)
        response.header(header.first, header.second);
    response.contentLength = false;
    const QByteArray block(65536, 'u');
    response.stream = [block] { return block; };
    return response;
}

#ifdef __SANITIZE_ADDRESS__
// AddressSanitizer keeps freed memory in quarantine and adds its shadow memory, so its runs
// check what the Updater does with a huge answer; the normal run checks the memory it takes.
constexpr bool kMeasuresMemory = false;
constexpr qint64 kMemoryBoundKb = 2048 * 1024;
#else
constexpr bool kMeasuresMemory = true;
// Far more than any test lets the Updater use: a run past it is ended at once.
constexpr qint64 kMemoryBoundKb = 400 * 1024;
#endif
// What a run that streams stays under: the program itself takes about 40 MB.
constexpr qint64 kStreamingPeakKb = 120 * 1024;

// The texts of the log's entries; a log that is not a sequence of well-formed entries
// (header with the local time, no leading zeros, then the text) gives "<malformed>".
QStringList logEntries(const QByteArray& log)
{
    static const QRegularExpression header(QStringLiteral(
        "\n======= \\[(\\d{4})-(\\d+)-(\\d+) (\\d+):(\\d+):(\\d+)\\] =======\n"));
    const QString text = QString::fromUtf8(log);
    QStringList entries;
    int nAt = 0;
    while (nAt < text.size()) {
        const auto match = header.match(text, nAt);
        if (!match.hasMatch() || match.capturedStart() != nAt)
            return {QStringLiteral("<malformed>")};
        for (int i = 2; i <= 6; ++i) {
            if (match.captured(i) != QString::number(match.captured(i).toInt()))
                return {QStringLiteral("<malformed>")};
        }
        const auto next = header.match(text, match.capturedEnd());
        const int nEnd = next.hasMatch() ? int(next.capturedStart()) : text.size();
        entries << text.mid(match.capturedEnd(), nEnd - match.capturedEnd());
        nAt = nEnd;
    }
    return entries;
}

} // namespace

// Whole runs of the Updater from a copy of the installation, inside private namespaces:
// the update server is a local test server, the main program's end of the update channel
// is played by this test over real UDP on loopback.
class TestUpdaterRun : public QObject
{
    Q_OBJECT

    TestHttpServer m_server;
    QUdpSocket m_mainProgram;          // the main program's end of the channel
    QList<QByteArray> m_questions;     // what the Updater sent to it
    QList<QByteArray> m_answers;       // sent back to the first question; "%1" is its token
    QTemporaryDir m_tmp;               // the Updaters' TMPDIR, so nothing they leave there stays
    const QByteArray m_archive = archiveBytes();

    QString url(const QString& strPath) const { return m_server.url(strPath).toString(); }

    // An update configuration pointing at the test server.
    QByteArray conf(const QByteArray& version, bool silent, const QString& strDevice = QString(),
                    const QString& strCheckPath = QStringLiteral("/check?k=1")) const
    {
        return "{\n  \"version\": " + version + ",\n  \"name\": \"kept\",\n"
            "  \"updateTime\": \"2020-01-01\",\n  \"startTime\": \"0\",\n"
            "  \"url\": \"" + url(strCheckPath).toUtf8() + "\",\n"
            "  \"silent\": \"" + (silent ? "1" : "0") + "\",\n"
            "  \"device\": \"" + strDevice.toUtf8() + "\"\n}\n";
    }

    // The update server's answer; hash and version as JSON literals (null: left out).
    QByteArray answer(const QByteArray& version, const QByteArray& hash,
                      const QByteArray& name = "\"Zentrovia\"",
                      const QString& strArchivePath = QStringLiteral("/update.zip")) const
    {
        QByteArray text = "{\"name\":" + name + ",\"comment\":\"test\",\"device\":\"\",\"url\":\""
            + url(strArchivePath).toUtf8() + "\",\"version\":" + version;
        if (!hash.isNull())
            text += ",\"hash\":" + hash;
        return text + "}";
    }

    QByteArray hashOf(const QByteArray& data) const { return QByteArray::number(TestFiles::jamcrc(data)); }

    // The main program agrees to the update, as it does: twice.
    void agreeOnTheChannel() { m_answers << kAgreement << kAgreement; }

    // Datagrams that end a run when they come from the main program's side, "%1" the token.
    static void addChannelEndings()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("output");
        QTest::newRow("NoUpdated") << QByteArray("{\"query\":\"NoUpdated\",\"check\":\"%1\"}") << QString();
        QTest::newRow("wrong check") << QByteArray("{\"query\":\"IsUpdated\",\"check\":\"1%1\"}")
                                     << QStringLiteral("==== 校验错误");
        QTest::newRow("not JSON") << QByteArray("IsUpdated") << QStringLiteral("==== 校验错误");
    }

    QProcess* startUpdater(const Installation& installation, const QString& strTmpDir = QString())
    {
        auto* process = new QProcess(this);
        process->setProcessEnvironment(TestEnvironment::programEnvironment(strTmpDir.isEmpty() ? m_tmp.path() : strTmpDir));
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setWorkingDirectory(installation.root());
        process->start(installation.updaterDir() + "/Updater", QStringList());
        return process;
    }

    // Runs the Updater to its end while this test answers on the channel.
    RunResult run(const Installation& installation, int nTimeoutMs = 20000,
                  const QString& strTmpDir = QString())
    {
        QElapsedTimer clock;
        clock.start();
        QProcess* process = startUpdater(installation, strTmpDir);
        return finish(process, clock, nTimeoutMs);
    }

    RunResult finish(QProcess* process, const QElapsedTimer& clock, int nTimeoutMs = 20000)
    {
        RunResult result;
        const qint64 nPid = process->processId();
        while (process->state() != QProcess::NotRunning && clock.elapsed() < nTimeoutMs) {
            result.peakKb = qMax(result.peakKb, statusKb(nPid, "VmHWM"));
            if (result.peakKb > kMemoryBoundKb) {
                result.overMemory = true;
                break;
            }
            QTest::qWait(10);
        }
        result.elapsedMs = clock.elapsed();
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(3000);
        } else {
            result.finished = process->exitStatus() == QProcess::NormalExit;
            result.exitCode = process->exitCode();
        }
        result.output = QString::fromUtf8(process->readAll());
        delete process;
        return result;
    }

    void onMainProgramReadyRead()
    {
        while (m_mainProgram.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_mainProgram.receiveDatagram();
            m_questions << datagram.data();
            if (m_questions.size() != 1)
                continue;
            const QString strToken = QJsonDocument::fromJson(datagram.data()).object().value("time").toString();
            for (const QByteArray& text : qAsConst(m_answers)) {
                QByteArray data = text;
                data.replace("%1", strToken.toUtf8());
                m_mainProgram.writeDatagram(data, QHostAddress::LocalHost, kUpdaterPort);
            }
        }
    }

    // Waits a moment for a restart that may still be on its way.
    static int restartsAfter(const Installation& installation, int nExpected)
    {
        QElapsedTimer clock;
        clock.start();
        while (installation.restarts() < nExpected && clock.elapsed() < 3000)
            QTest::qWait(20);
        QTest::qWait(300);
        return installation.restarts();
    }

    static QStringList handOverLog(const Installation& installation)
    {
        // The archive these runs download is not a ZIP archive: its unpacking fails.
        const QString strDir = installation.updaterDir();
        return {"===== 00000", "===== 22222222", "dir1:" + strDir + "/update.zip\ndir2:" + strDir,
                "unpack failed: not a ZIP archive, or a truncated one", "================Zentrovia"};
    }

    int requestsFor(const QByteArray& path) const
    {
        int n = 0;
        for (const HttpRequest& request : m_server.requests())
            n += request.path() == path ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(TestEnvironment::inPrivateNetwork());
        QVERIFY(m_server.listen());
        QVERIFY(m_mainProgram.bind(QHostAddress::LocalHost, kMainProgramPort));
        connect(&m_mainProgram, &QUdpSocket::readyRead, this, &TestUpdaterRun::onMainProgramReadyRead);
        QVERIFY(m_tmp.isValid());
        QFile::setPermissions(m_tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void init()
    {
        m_server.setHandler(HttpHandler());
        m_server.clearLog();
        m_questions.clear();
        m_answers.clear();
        m_server.route("/update.zip", HttpResponse::text(200, m_archive, "application/zip"));
    }

    // A run that a failed check left behind must not meet the next test's Updater.
    void cleanup()
    {
        for (QProcess* process : findChildren<QProcess*>()) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
    }

    void checkRequest_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("no device") << QString() << QByteArray("/check?k=1");
        QTest::newRow("device 0") << QStringLiteral("0") << QByteArray("/check?k=1");
        QTest::newRow("device") << QStringLiteral("dev-7") << QByteArray("/check?k=1&device=dev-7");
        QTest::newRow("device with blank") << QStringLiteral("A 1") << QByteArray("/check?k=1&device=A%201");
    }

    void checkRequest()
    {
        QFETCH(QString, device);
        QFETCH(QByteArray, target);
        Installation installation;
        QVERIFY(installation.isReady());
        installation.write("Updater/Update.conf", conf("7", false, device));
        m_server.route("/check", HttpResponse::json(answer("7", hashOf(m_archive))));

        const RunResult result = run(installation);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(m_server.requestCount(), 1);
        const HttpRequest request = m_server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, target);
        QVERIFY2(result.output.contains("versionNumber: 7 7 " + hashOf(m_archive)), qPrintable(result.output));
        QVERIFY(result.output.contains("不需要更新关闭update"));
        QVERIFY(m_questions.isEmpty());
        QVERIFY(!installation.exists("Updater/Updatalog.txt"));
        QCOMPARE(installation.read("Updater/Update.conf"), conf("7", false, device));
    }

    void configurationFiles_data()
    {
        QTest::addColumn<QByteArray>("main");     // null: no "Update.conf"
        QTest::addColumn<QByteArray>("fallback"); // null: no "qrvconfiginfo.conf"
        QTest::addColumn<QByteArray>("requested"); // empty: nothing requested
        QTest::addColumn<bool>("fallbackNoted");
        const QByteArray a = conf("9", false, QString(), "/a");
        const QByteArray b = conf("9", false, QString(), "/b");
        QTest::newRow("Update.conf read, fallback not") << a << b << QByteArray("/a") << false;
        QTest::newRow("no Update.conf") << QByteArray() << b << QByteArray("/b") << true;
        QTest::newRow("empty Update.conf") << QByteArray("") << b << QByteArray("/b") << true;
        QTest::newRow("Update.conf starts with NUL") << QByteArray(1, '\0') + a << b << QByteArray("/b") << true;
        QTest::newRow("Update.conf not JSON") << QByteArray("{\"url\": ") << b << QByteArray() << false;
        QTest::newRow("no configuration") << QByteArray() << QByteArray() << QByteArray() << true;
    }

    void configurationFiles()
    {
        QFETCH(QByteArray, main);
        QFETCH(QByteArray, fallback);
        QFETCH(QByteArray, requested);
        QFETCH(bool, fallbackNoted);
        Installation installation;
        QVERIFY(installation.isReady());
        if (!main.isNull())
            installation.write("Updater/Update.conf", main);
        if (!fallback.isNull())
            installation.write("Updater/qrvconfiginfo.conf", fallback);
        m_server.route("/a", HttpResponse::json(answer("1", "1")));
        m_server.route("/b", HttpResponse::json(answer("1", "1")));

        const RunResult result = run(installation);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.output.contains("qrvconfiginfo!!"), fallbackNoted);
        if (requested.isEmpty()) {
            QCOMPARE(m_server.requestCount(), 0);
            QVERIFY2(result.output.contains("Error:"), qPrintable(result.output));
        } else {
            QCOMPARE(m_server.requestCount(), 1);
            QCOMPARE(m_server.requests().first().path(), requested);
            QVERIFY(result.output.contains("versionNumber: 9 1 1"));
        }
        // The fallback file is only ever read.
        QCOMPARE(installation.read("Updater/qrvconfiginfo.conf"), fallback.isNull() ? QByteArray() : fallback);
        QCOMPARE(installation.exists("Updater/Update.conf"), !main.isNull());
    }

    void versions_data()
    {
        QTest::addColumn<QByteArray>("installed");
        QTest::addColumn<QByteArray>("offered");
        QTest::addColumn<QString>("numbers");
        QTest::addColumn<bool>("download");
        QTest::newRow("equal") << QByteArray("7") << QByteArray("7") << "7 7" << false;
        QTest::newRow("older offered") << QByteArray("8") << QByteArray("7") << "8 7" << false;
        QTest::newRow("unsigned comparison") << QByteArray("4294967295") << QByteArray("1") << "4294967295 1" << false;
        QTest::newRow("newer offered") << QByteArray("6") << QByteArray("7") << "6 7" << true;
        QTest::newRow("newer as digit strings") << QByteArray("\"6\"") << QByteArray("\"7\"") << "6 7" << true;
        QTest::newRow("equal, one as digits") << QByteArray("\"7\"") << QByteArray("7") << "7 7" << false;
        QTest::newRow("largest offered") << QByteArray("0") << QByteArray("4294967295") << "0 4294967295" << true;
    }

    void versions()
    {
        QFETCH(QByteArray, installed);
        QFETCH(QByteArray, offered);
        QFETCH(QString, numbers);
        QFETCH(bool, download);
        Installation installation;
        QVERIFY(installation.isReady());
        installation.write("Updater/Update.conf", conf(installed, true));
        m_server.route("/check", HttpResponse::json(answer(offered, hashOf(m_archive))));

        const RunResult result = run(installation);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.output.contains("versionNumber: " + numbers + " " + hashOf(m_archive)),
                 qPrintable(result.output));
        QCOMPARE(requestsFor("/update.zip"), download ? 1 : 0);
        QCOMPARE(result.output.contains("不需要更新关闭update"), !download);
        QCOMPARE(logEntries(installation.read("Updater/Updatalog.txt")),
                 download ? handOverLog(installation) : QStringList());
    }

    void silentUpdateFromFreshInstallation()
    {
        Installation installation;
        QVERIFY(installation.isReady());
        const QByteArray config = conf("\"3\"", true, "dev-1");
        installation.write("Updater/Update.conf", config);
        m_server.route("/check", HttpResponse::json(answer("\"4\"", hashOf(m_archive))));

        const qint64 nStart = QDateTime::currentSecsSinceEpoch();
        const RunResult result = run(installation);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);

        const QList<HttpRequest> requests = m_server.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].target, QByteArray("/check?k=1&device=dev-1"));
        QCOMPARE(requests[1].target, QByteArray("/update.zip"));
        QVERIFY(result.output.contains("versionNumber: 3 4 " + hashOf(m_archive)));

        // Downloaded, verified and handed to the unpacking, which deletes the archive.
        QVERIFY(!installation.exists("Updater/update.zip"));
        const QByteArray log = installation.read("Updater/Updatalog.txt");
        QCOMPARE(logEntries(log), handOverLog(installation));
        const QRegularExpression stamp("\\[(\\d+)-(\\d+)-(\\d+) (\\d+):(\\d+):(\\d+)\\]");
        const auto match = stamp.match(QString::fromUtf8(log));
        QVERIFY(match.hasMatch());
        const QDateTime logged(QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()),
                               QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt()));
        QVERIFY(qAbs(logged.toSecsSinceEpoch() - nStart) <= 30);

        // Silent: nothing on the channel, nothing restarted; the version is recorded only
        // by a completed unpacking.
        QTest::qWait(200);
        QVERIFY(m_questions.isEmpty());
        QCOMPARE(restartsAfter(installation, 0), 0);
        QCOMPARE(installation.read("Updater/Update.conf"), config);
    }

    void interactiveUpdate_data()
    {
        QTest::addColumn<int>("answers");
        QTest::newRow("two answers") << 2;
        QTest::newRow("four answers") << 4;
    }

    void interactiveUpdate()
    {
        QFETCH(int, answers);
        Installation installation;
        QVERIFY(installation.isReady());
        installation.write("Updater/Update.conf", conf("3", false));
        m_server.route("/check", HttpResponse::json(answer("4", hashOf(m_archive))));
        for (int i = 0; i < answers; ++i)
            m_answers << "{\"query\":\"IsUpdated\",\"check\":\"%1\"}";

        const RunResult result = run(installation);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);

        QCOMPARE(m_questions.size(), 2);
        QCOMPARE(m_questions[0], m_questions[1]);
        const QRegularExpression question("^\\{\"query\":\"IsUpdated\",\"time\":\"[1-9][0-9]*\"\\}$");
        QVERIFY2(question.match(QString::fromUtf8(m_questions[0])).hasMatch(), m_questions[0].constData());

        QCOMPARE(requestsFor("/update.zip"), 1);
        QVERIFY(!installation.exists("Updater/update.zip"));
        QCOMPARE(logEntries(installation.read("Updater/Updatalog.txt")), handOverLog(installation));
        // The main program quit when it agreed; it runs again once the Updater is done.
        QCOMPARE(restartsAfter(installation, 1), 1);
    }

    void channelEndsRun_data()
    {
        addChannelEndings();
    }

    void channelEndsRun()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, output);
        Installation installation;
        QVERIFY(installation.isReady());
        installation.write("Updater/Update.conf", conf("3", false));
        m_server.route("/check", HttpResponse::json(answer("4", hashOf(m_archive))));
        m_answers << datagram << datagram;

        const RunResult result = run(installation);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(m_questions.size(), 2);
        QCOMPARE(requestsFor("/update.zip"), 0);
        QVERIFY2(result.output.contains(output), qPrintable(result.output));
        QCOMPARE(restartsAfter(installation, 0), 0);
        QVERIFY(!installation.exists("Updater/update.zip"));
    }

    void downloadAttempts_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("failures");
        QTest::newRow("silent, every attempt fails") << true << 7;
        QTest::newRow("interactive, every attempt fails") << false << 7;
        QTest::newRow("silent, sixth retry succeeds") << true << 6;
        QTest::newRow("interactive, second attempt succeeds") << false << 1;
    }

    void downloadAttempts()
    {
        QFETCH(bool, silent);
        QFETCH(int, failures);
        Installation installation;
        QVERIFY(installation.isReady());
        installation.write("Updater/Update.conf", conf("3", silent));
        m_server.route("/check", HttpResponse::json(answer("4", hashOf(m_archive), "\"Zentrovia\"", "/flaky.zip")));
        auto attempts = std::make_shared<QAtomicInt>(0);
        const QByteArray archive = m_archive;
        m_server.setHandler([attempts, failures, archive](const HttpRequest&) {
            if (attempts->fetchAndAddOrdered(1) < failures)
                return HttpResponse::text(500, "broken");
            return HttpResponse::text(200, archive, "application/zip");
        });
        if (!silent)
            agreeOnTheChannel();

        const RunResult result = run(installation);
        m_server.setHandler(HttpHandler());
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);

        const int nAttempts = qMin(failures + 1, 7);
        QCOMPARE(requestsFor("/flaky.zip"), nAttempts);
        for (int n = 1; n <= 7; ++n)
            QCOMPARE(result.output.contains(QStringLiteral("下载6次失败后关闭: %1\n").arg(n)), n < nAttempts);
        QCOMPARE(result.output.count("Error:"), qMin(failures, 7));

        QStringList expected;
        for (int n = 1; n < nAttempts; ++n)
            expected << "===== 00000";
        if (failures >= 7)
            expected << "===== 00000";
        else
            expected << handOverLog(installation);
        QCOMPARE(logEntries(installation.read("Updater/Updatalog.txt")), expected);
        // An agreed update restarts the main program, also when the download failed.
        QCOMPARE(restartsAfter(installation, silent ? 0 : 1), silent ? 0 : 1);
    }

    void verification_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<QByteArray>("hash"); // JSON literal; null: no "hash"
        QTest::addColumn<QString>("mismatch"); // the message after "hash error:"; empty: verified
        const QByteArray good = archiveBytes();
        QByteArray changed = good;
        changed[150000] = char(changed[150000] ^ 0x40);
        const QByteArray goodHash = QByteArray::number(TestFiles::jamcrc(good));
        const QByteArray changedHash = QByteArray::number(TestFiles::jamcrc(changed));
        QTest::newRow("match") << true << good << goodHash << QString();
        QTest::newRow("match, hash as digits") << true << good << "\"" + goodHash + "\"" << QString();
        QTest::newRow("empty archive") << true << QByteArray() << QByteArray("4294967295") << QString();
        QTest::newRow("one byte changed") << true << changed << goodHash
                                          << QString(changedHash + " | " + goodHash);
        QTest::newRow("no hash") << true << good << QByteArray() << QString(goodHash + " | none");
        QTest::newRow("hash not a number") << true << good << QByteArray("\"x1\"") << QString(goodHash + " | none");
        QTest::newRow("hash 0") << true << good << QByteArray("0") << QString(goodHash + " | 0");
        QTest::newRow("mismatch after agreement") << false << changed << goodHash
                                                  << QString(changedHash + " | " + goodHash);
    }

    void verification()
    {
        QFETCH(bool, silent);
        QFETCH(QByteArray, served);
        QFETCH(QByteArray, hash);
        QFETCH(QString, mismatch);
        Installation installation;
        QVERIFY(installation.isReady());
        const QByteArray config = conf("3", silent);
        installation.write("Updater/Update.conf", config);
        m_server.route("/check", HttpResponse::json(answer("4", hash)));
        m_server.route("/update.zip", HttpResponse::text(200, served, "application/zip"));
        if (!silent)
            agreeOnTheChannel();

        const RunResult result = run(installation);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        // A verified archive is unpacked and then deleted; a rejected one stays.
        QCOMPARE(installation.exists("Updater/update.zip"), !mismatch.isEmpty());
        if (!mismatch.isEmpty())
            QVERIFY(installation.read("Updater/update.zip") == served);
        QCOMPARE(installation.read("Updater/Update.conf"), config);
        const QStringList entries = logEntries(installation.read("Updater/Updatalog.txt"));
        if (mismatch.isEmpty()) {
            QCOMPARE(entries, handOverLog(installation));
        } else {
            const QString strMessage = installation.updaterDir() + "/update.ziphash error:" + mismatch;
            QCOMPARE(entries, (QStringList{"===== 00000", "===== 22222222", strMessage}));
            QVERIFY2(result.output.contains(strMessage), qPrintable(result.output));
        }
        QCOMPARE(restartsAfter(installation, silent ? 0 : 1), silent ? 0 : 1);
    }

    void unusableAnswer_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("archive");
        QTest::newRow("name in parent folder") << QByteArray("\"../Zentrovia\"") << QString();
        QTest::newRow("name with folder") << QByteArray("\"bin/sh\"") << QString();
        QTest::newRow("absolute name") << QByteArray("\"/bin/sh\"") << QString();
        QTest::newRow("name with backslash") << QByteArray("\"..\\\\Zentrovia\"") << QString();
        QTest::newRow("name with NUL") << QByteArray("\"Zentrovia\\u0000x\"") << QString();
        QTest::newRow("name forging a log entry")
            << QByteArray("\"Zentrovia\\n======= [2024-3-5 7:8:7] =======\\nforged\"") << QString();
        QTest::newRow("empty name") << QByteArray("\"\"") << QString();
        QTest::newRow("no name") << QByteArray("null") << QString();
        QTest::newRow("archive is a local file") << QByteArray("\"Zentrovia\"") << QStringLiteral("file:///etc/hostname");
    }

    void unusableAnswer()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, archive);
        Installation installation;
        QVERIFY(installation.isReady());
        installation.write("Updater/Update.conf", conf("3", false));
        QByteArray text = answer("4", hashOf(m_archive), name);
        if (!archive.isEmpty())
            text.replace(url("/update.zip").toUtf8(), archive.toUtf8());
        m_server.route("/check", HttpResponse::json(text));
        agreeOnTheChannel();

        const RunResult result = run(installation);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.output.contains("Error:"), qPrintable(result.output));
        // What the server sent shows on one line.
        QVERIFY(!result.output.contains("\n======= ["));
        QVERIFY(!installation.exists("Updater/Updatalog.txt"));
        // Refused before the main program is asked to quit or anything is fetched.
        QVERIFY(m_questions.isEmpty());
        QCOMPARE(m_server.requestCount(), 1);
        QVERIFY(!installation.exists("Updater/update.zip"));
        QCOMPARE(restartsAfter(installation, 0), 0);
    }

    void untrustedServerIsRefused()
    {
        TestCa ca;
        QVERIFY2(ca.isValid(), qPrintable(ca.errorString()));
        TestHttpServer tls(&ca);
        QVERIFY(tls.listen());
        tls.route("/check", HttpResponse::json(answer("4", hashOf(m_archive))));
        Installation installation;
        QVERIFY(installation.isReady());
        QByteArray config = conf("3", true);
        config.replace(url("/check?k=1").toUtf8(), tls.url("/check").toString().toUtf8());
        installation.write("Updater/Update.conf", config);

        const RunResult result = run(installation);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.output.contains("Error:"), qPrintable(result.output));
        QCOMPARE(tls.requestCount(), 0);
        QCOMPARE(m_server.requestCount(), 0);
    }

    void updateOverTls()
    {
        // The Updater trusts the system's certificates; in this test's own mount namespace
        // those are, for a moment, the system's plus the test CA.
        TestCa ca;
        QVERIFY2(ca.isValid(), qPrintable(ca.errorString()));
        QTemporaryDir trust;
        QVERIFY(ca.writeTrustFolder(trust.path()));
        QCOMPARE(QProcess::execute("mount", {"--bind", trust.path(), "/etc/ssl/certs"}), 0);
        auto unmount = qScopeGuard([] { QProcess::execute("umount", {"/etc/ssl/certs"}); });

        TestHttpServer tls(&ca);
        QVERIFY(tls.listen());
        QByteArray text = answer("4", hashOf(m_archive));
        text.replace(url("/update.zip").toUtf8(), tls.url("/update.zip").toString().toUtf8());
        tls.route("/check", HttpResponse::json(text));
        tls.route("/update.zip", HttpResponse::text(200, m_archive, "application/zip"));
        Installation installation;
        QVERIFY(installation.isReady());
        QByteArray config = conf("3", true);
        config.replace(url("/check?k=1").toUtf8(), tls.url("/check").toString().toUtf8());
        installation.write("Updater/Update.conf", config);

        const RunResult result = run(installation);
        QVERIFY2(result.finished, qPrintable(result.output));
        // A sanitizer's report at the process end shows in the output and the exit code.
        QVERIFY2(result.exitCode == 0, qPrintable(result.output));
        QCOMPARE(tls.requestCount(), 2);
        QVERIFY(!installation.exists("Updater/update.zip"));
        QCOMPARE(logEntries(installation.read("Updater/Updatalog.txt")), handOverLog(installation));
    }

    // The second instance is refused whatever its environment: Qt's own keys followed TMPDIR.
    void secondInstanceDoesNothing_data()
    {
        QTest::addColumn<bool>("ownTmpDir");
        QTest::newRow("same TMPDIR") << false;
        QTest::newRow("another TMPDIR") << true;
    }

    void secondInstanceDoesNothing()
    {
        QFETCH(bool, ownTmpDir);
        Installation installation;
        QVERIFY(installation.isReady());
        installation.write("Updater/Update.conf", conf("7", false, QString(), "/slow"));
        HttpResponse slow = HttpResponse::json(answer("7", "1"));
        slow.delayMs = 3000;
        m_server.route("/slow", slow);

        // An oversized log: the first instance trims it at its start.
        const qint64 nMax = 10485760;
        const QByteArray header = "\n======= [2024-3-5 7:8:7] =======\n";
        QByteArray big(int(nMax + 100), 'x');
        big.replace(0, header.size(), header);
        big.replace(200, header.size(), header);
        installation.write("Updater/Updatalog.txt", big);

        QElapsedTimer clock;
        clock.start();
        QProcess* first = startUpdater(installation);
        QVERIFY(m_server.waitForRequests(1, 10000));
        QTRY_COMPARE_WITH_TIMEOUT(installation.read("Updater/Updatalog.txt").size(), big.size() - 200, 5000);
        QVERIFY(installation.read("Updater/Updatalog.txt").startsWith(header + "xx"));

        // A second instance sends nothing, binds nothing and leaves the log alone.
        installation.write("Updater/Updatalog.txt", big);
        QTemporaryDir otherTmp;
        const RunResult second = run(installation, 20000, ownTmpDir ? otherTmp.path() : QString());
        QVERIFY(second.finished);
        QCOMPARE(second.exitCode, 0);
        QVERIFY(!second.output.contains("versionNumber"));
        QVERIFY(second.elapsedMs < 2500);
        QCOMPARE(installation.read("Updater/Updatalog.txt").size(), big.size());

        const RunResult result = finish(first, clock);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.output.contains("不需要更新关闭update"));
        QCOMPARE(m_server.requestCount(), 1);
    }

    void crashedInstanceDoesNotBlock()
    {
        Installation installation;
        QVERIFY(installation.isReady());
        installation.write("Updater/Update.conf", conf("7", false, QString(), "/hang"));
        HttpResponse hang = HttpResponse::json(answer("7", "1"));
        hang.delayMs = 60000;
        m_server.route("/hang", hang);

        QProcess* crashed = startUpdater(installation);
        QVERIFY(m_server.waitForRequests(1, 10000));
        crashed->kill(); // SIGKILL: nothing is cleaned up
        QVERIFY(crashed->waitForFinished(5000));
        delete crashed;

        // Its lock file is still there; the lock went with the process.
        QVERIFY(installation.exists("Updater/PMUpdateObject.lock"));

        installation.write("Updater/Update.conf", conf("7", false));
        m_server.route("/check", HttpResponse::json(answer("7", "1")));
        const RunResult result = run(installation);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.output.contains("不需要更新关闭update"), qPrintable(result.output));
        QCOMPARE(requestsFor("/check"), 1);
    }

    void watchdog_data()
    {
        // The test build of the Updater ends a run 3000 ms after its start, unless a download
        // received data within the last 3000 ms, and at the latest at its ceiling, 12000 ms.
        // The slow downloads send a piece every 100 ms (a thirtieth of the stall time) for
        // 7 s: past 3000 + 3000 ms, so only the pieces themselves keep them going, and well
        // before the ceiling. Every end but the ceiling's comes long before it.
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QByteArray>("check");    // the answer's body
        QTest::addColumn<QByteArray>("reply");    // on the channel, twice; empty: none
        QTest::addColumn<int>("archivePieces");   // 0: at once; n: in n pieces 100 ms apart; -1: stalls
        QTest::addColumn<bool>("handedOver");
        QTest::addColumn<int>("restarts");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        const QByteArray offer = answer("4", hashOf(m_archive));
        const QByteArray isUpdated = "{\"query\":\"IsUpdated\",\"check\":\"%1\"}";
        QTest::newRow("nobody answers the question")
            << false << offer << QByteArray() << 0 << false << 0 << 2900 << 9000;
        QTest::newRow("CloseApp keeps it waiting")
            << false << offer << QByteArray("{\"query\":\"CloseApp\",\"check\":\"%1\"}") << 0 << false << 0 << 2900 << 9000;
        QTest::newRow("unknown query keeps it waiting")
            << false << offer << QByteArray("{\"query\":\"Maybe\",\"check\":\"%1\"}") << 0 << false << 0 << 2900 << 9000;
        QTest::newRow("answer not a JSON object")
            << true << QByteArray("[\"version\", 4]") << QByteArray() << 0 << false << 0 << 2900 << 9000;
        QTest::newRow("agreed download stalls")
            << false << offer << isUpdated << -1 << false << 1 << 2900 << 9000;
        QTest::newRow("slow download keeps going")
            << true << offer << QByteArray() << 70 << true << 0 << 6500 << 15000;
        QTest::newRow("slow agreed download keeps going")
            << false << offer << isUpdated << 70 << true << 1 << 6500 << 15000;
    }

    void watchdog()
    {
        QFETCH(bool, silent);
        QFETCH(QByteArray, check);
        QFETCH(QByteArray, reply);
        QFETCH(int, archivePieces);
        QFETCH(bool, handedOver);
        QFETCH(int, restarts);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        Installation installation(QStringLiteral(UPDATER_SHORT_WATCHDOG_BINARY));
        QVERIFY(installation.isReady());
        installation.write("Updater/Update.conf", conf("3", silent));
        m_server.route("/check", HttpResponse::json(check));
        HttpResponse archive = HttpResponse::text(200, QByteArray(), "application/zip");
        if (archivePieces < 0) {
            archive.pieces = {{0, m_archive.left(1000)}, {60000, m_archive.mid(1000)}};
        } else if (archivePieces > 0) {
            const int nStep = m_archive.size() / archivePieces + 1;
            for (int i = 0; i < m_archive.size(); i += nStep)
                archive.pieces.append({i == 0 ? 0 : 100, m_archive.mid(i, nStep)});
        } else {
            archive.body = m_archive;
        }
        m_server.route("/update.zip", archive);
        if (!reply.isEmpty())
            m_answers << reply << reply;

        const RunResult result = run(installation);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.elapsedMs >= minMs && result.elapsedMs <= maxMs,
                 qPrintable(QString::number(result.elapsedMs)));
        // Ended by the limit or by the end of its work, never by the ceiling.
        QVERIFY2(!result.output.contains("run abandoned"), qPrintable(result.output));
        QCOMPARE(m_questions.size(), silent ? 0 : 2);
        const QStringList entries = logEntries(installation.read("Updater/Updatalog.txt"));
        QCOMPARE(entries.contains("===== 22222222"), handedOver);
        if (handedOver)
            QCOMPARE(entries, handOverLog(installation));
        QCOMPARE(restartsAfter(installation, restarts), restarts);
    }

    // The check answer is a small JSON object: past 1 MiB (received or announced) the check
    // has failed, and the Updater never holds more.
    void oversizedCheckAnswer_data()
    {
        QTest::addColumn<QByteArray>("length"); // announced; empty: none
        QTest::newRow("endless") << QByteArray();
        QTest::newRow("announced too large") << QByteArray("1048577");
    }

    void oversizedCheckAnswer()
    {
        QFETCH(QByteArray, length);
        Installation installation;
        QVERIFY(installation.isReady());
        installation.write("Updater/Update.conf", conf("3", false, QString(), "/endless"));
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!length.isEmpty())
            headers.append({"Content-Length", length});
        m_server.route("/endless", endless(headers));

        const RunResult result = run(installation);
        QVERIFY2(!result.overMemory, qPrintable(QString::number(result.peakKb)));
        QVERIFY2(result.finished, qPrintable(result.output));
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.output.contains("Error: the update server's answer is larger than 1048576 bytes"),
                 qPrintable(result.output));
        if (kMeasuresMemory)
            QVERIFY2(result.peakKb < kStreamingPeakKb, qPrintable(QString::number(result.peakKb)));
        QVERIFY(m_questions.isEmpty());
        QCOMPARE(restartsAfter(installation, 0), 0);
    }

    // An archive past the installation's limit is cut off and refused: memory stays bounded,
    // nothing partial stays, and the main program, which quit for the update, runs again.
    void oversizedArchive_data()
    {
        QTest::addColumn<QByteArray>("settings"); // config/installation.conf; empty: none
        QTest::addColumn<QByteArray>("length");   // announced; empty: none
        QTest::addColumn<QString>("message");
        QTest::newRow("endless, limit set")
            << QByteArray("[updater]\nmaxArchiveSize=3000000\n") << QByteArray()
            << "the archive is larger than 3000000 bytes";
        QTest::newRow("announced past the limit set")
            << QByteArray("[updater]\nmaxArchiveSize=3000000\n") << QByteArray("3000001")
            << "the archive is larger than 3000000 bytes";
        QTest::newRow("announced past the default limit")
            << QByteArray() << QByteArray("2147483649") << "the archive is larger than 2147483648 bytes";
    }

    void oversizedArchive()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, length);
        QFETCH(QString, message);
        Installation installation;
        QVERIFY(installation.isReady());
        if (!settings.isEmpty()) {
            QVERIFY(QDir().mkpath(installation.path("config")));
            installation.write("config/installation.conf", settings);
        }
        installation.write("Updater/Update.conf", conf("3", false));
        m_server.route("/check", HttpResponse::json(answer("4", hashOf(m_archive))));
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!length.isEmpty())
            headers.append({"Content-Length", length});
        m_server.route("/update.zip", endless(headers));
        agreeOnTheChannel();

        const RunResult result = run(installation);
        QVERIFY2(!result.overMemory, qPrintable(QString::number(result.peakKb)));
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.output.contains("Error: " + message), qPrintable(result.output));
        if (kMeasuresMemory)
            QVERIFY2(result.peakKb < kStreamingPeakKb, qPrintable(QString::number(result.peakKb)));
        QCOMPARE(requestsFor("/update.zip"), 1); // no retry
        QVERIFY(!installation.exists("Updater/update.zip"));
        QCOMPARE(logEntries(installation.read("Updater/Updatalog.txt")), (QStringList{"===== 00000", message}));
        QCOMPARE(restartsAfter(installation, 1), 1);
    }

    // The Updater folder on a file system that fills up: the archive that does not fit is a
    // clear failure and goes; where even the log cannot be written, the log writer says so.
    void fullDisk_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("roomKb"); // free space left; 0: none at all
        QTest::newRow("room for the log, agreed update") << false << 128;
        QTest::newRow("no room at all, silent update") << true << 0;
    }

    void fullDisk()
    {
        QFETCH(bool, silent);
        QFETCH(int, roomKb);
        Installation installation;
        QVERIFY(installation.isReady());
        const QString strDir = installation.updaterDir();
        const qint64 nBinaryKb = (QFileInfo(strDir + "/Updater").size() + 4095) / 4096 * 4;
        const QString strSize = QStringLiteral("size=%1k").arg(nBinaryKb + 8 + roomKb);
        QCOMPARE(QProcess::execute("mount", {"-t", "tmpfs", "-o", strSize, "tmpfs", strDir}), 0);
        auto unmount = qScopeGuard([strDir] { QProcess::execute("umount", {strDir}); });
        QVERIFY(QFile::copy(QStringLiteral(UPDATER_BINARY), strDir + "/Updater"));
        installation.write("Updater/Update.conf", conf("3", silent));
        if (roomKb == 0) {
            QFile filler(strDir + "/filler");
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'f');
            while (filler.write(block) == block.size()) {
            }
        }
        m_server.route("/check", HttpResponse::json(answer("4", hashOf(m_archive))));
        if (!silent)
            agreeOnTheChannel();

        const RunResult result = run(installation);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        const QString strFailure = "cannot write " + strDir + "/update.zip: No space left on device";
        QVERIFY2(result.output.contains("Error: " + strFailure), qPrintable(result.output));
        QCOMPARE(requestsFor("/update.zip"), 1);
        QVERIFY(!installation.exists("Updater/update.zip"));
        if (roomKb > 0) {
            QCOMPARE(logEntries(installation.read("Updater/Updatalog.txt")),
                     (QStringList{"===== 00000", strFailure}));
        } else {
            QVERIFY2(result.output.contains("cannot write " + strDir + "/Updatalog.txt: No space left on device"),
                     qPrintable(result.output));
            QVERIFY2(result.output.contains("lost log entry:") && result.output.contains(" " + strFailure + "\n"),
                     qPrintable(result.output));
        }
        QCOMPARE(restartsAfter(installation, silent ? 0 : 1), silent ? 0 : 1);
        QCOMPARE(installation.read("Updater/Update.conf"), conf("3", silent));
    }

    // Another program holds the channel's port: the Updater could not hear an answer, so it
    // does not ask the main program to quit; nothing is fetched.
    void channelPortTaken_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("mode");
        QTest::newRow("loopback") << "127.0.0.1" << int(QAbstractSocket::DefaultForPlatform);
        QTest::newRow("any address, shared") << "0.0.0.0" << int(QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    }

    void channelPortTaken()
    {
        QFETCH(QString, address);
        QFETCH(int, mode);
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress(address), kUpdaterPort, QAbstractSocket::BindMode(mode)));
        Installation installation;
        QVERIFY(installation.isReady());
        installation.write("Updater/Update.conf", conf("3", false));
        m_server.route("/check", HttpResponse::json(answer("4", hashOf(m_archive))));
        agreeOnTheChannel();

        const RunResult result = run(installation);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.output.contains("Error: the update channel cannot receive on UDP port 19681"),
                 qPrintable(result.output));
        QVERIFY(result.elapsedMs < 10000);
        QTest::qWait(200);
        QVERIFY(m_questions.isEmpty());
        QCOMPARE(requestsFor("/update.zip"), 0);
        QCOMPARE(restartsAfter(installation, 0), 0);
        const QStringList entries = logEntries(installation.read("Updater/Updatalog.txt"));
        QCOMPARE(entries.size(), 1);
        QVERIFY(entries.first().startsWith("the update channel cannot receive on UDP port 19681"));
    }

    // A server that keeps a download trickling cannot hold the run past its ceiling (four
    // times the limit: 12 s in the test build); the main program runs again.
    void watchdogCeiling()
    {
        Installation installation(QStringLiteral(UPDATER_SHORT_WATCHDOG_BINARY));
        QVERIFY(installation.isReady());
        installation.write("Updater/Update.conf", conf("3", false));
        m_server.route("/check", HttpResponse::json(answer("4", hashOf(m_archive))));
        HttpResponse trickle = HttpResponse::text(200, QByteArray(), "application/zip");
        // A piece every 50 ms for 30 s: well inside the 3000 ms stall time even when the
        // connection bunches pieces together.
        for (int i = 0; i < 600; ++i)
            trickle.pieces.append({i == 0 ? 0 : 50, m_archive.mid(i * 100, 100)});
        m_server.route("/update.zip", trickle);
        agreeOnTheChannel();

        const RunResult result = run(installation, 40000);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.elapsedMs >= 11500 && result.elapsedMs < 24000, qPrintable(QString::number(result.elapsedMs)));
        const QString strReason = QStringLiteral("run abandoned: still not done 12000 ms after its start");
        QVERIFY2(result.output.contains("Error: " + strReason), qPrintable(result.output));
        QCOMPARE(logEntries(installation.read("Updater/Updatalog.txt")), QStringList{strReason});
        QVERIFY(!installation.exists("Updater/update.zip"));
        QCOMPARE(restartsAfter(installation, 1), 1);
    }

    // "Update.conf" as the Updater rewrites it after an update: "silent" and the other numbers
    // read back as written, so a silent installation stays silent.
    void rewrittenConfiguration_data()
    {
        QTest::addColumn<QByteArray>("silent");
        QTest::addColumn<bool>("silentRun");
        QTest::newRow("silent 4294967295") << QByteArray("4294967295") << true;
        QTest::newRow("silent 2147483648") << QByteArray("2147483648") << true;
        QTest::newRow("silent -1") << QByteArray("-1") << true;
        QTest::newRow("silent true") << QByteArray("true") << true;
        QTest::newRow("silent 0") << QByteArray("0") << false;
    }

    void rewrittenConfiguration()
    {
        QFETCH(QByteArray, silent);
        QFETCH(bool, silentRun);
        Installation installation;
        QVERIFY(installation.isReady());
        QByteArray before = conf("2", false);
        before.replace("\"silent\": \"0\"", "\"silent\": " + silent);
        before.replace("\"startTime\": \"0\"", "\"startTime\": 4294967295");
        const UpdateConfig config = UpdateConfig::fromJson(QJsonDocument::fromJson(before).object());
        QVERIFY(writeUpdateConf(installation.updaterDir(), config.installedObject(2147483648u, QDate(2024, 3, 5))));
        m_server.route("/check", HttpResponse::json(answer("2147483649", hashOf(m_archive))));
        m_answers << "{\"query\":\"NoUpdated\",\"check\":\"%1\"}" << "{\"query\":\"NoUpdated\",\"check\":\"%1\"}";

        const RunResult result = run(installation);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.output.contains("versionNumber: 2147483648 2147483649"), qPrintable(result.output));
        QTest::qWait(200);
        QCOMPARE(m_questions.size(), silentRun ? 0 : 2);
        QCOMPARE(requestsFor("/update.zip"), silentRun ? 1 : 0);
        const UpdateConfig after = UpdateConfig::fromJson(readUpdateConf(installation.updaterDir()));
        QCOMPARE(after.startTime, 4294967295u);
        QCOMPARE(after.silent, config.silent);
    }

    // An address with a user name and password, or a token or password value, never shows
    // whole in the debug output or the log.
    void secretsStayOutOfTheLog_data()
    {
        QTest::addColumn<bool>("inCheck"); // false: in the archive's address
        QTest::newRow("check address") << true;
        QTest::newRow("archive address") << false;
    }

    void secretsStayOutOfTheLog()
    {
        QFETCH(bool, inCheck);
        Installation installation;
        QVERIFY(installation.isReady());
        const QString strSecretUrl = "http://op:s3cretPw@127.0.0.1:" + QString::number(m_server.port())
            + "/missing?k=1&token=t0kenValue&password=pAssW0rd";
        QByteArray config = conf("3", true);
        if (inCheck)
            config.replace(url("/check?k=1").toUtf8(), strSecretUrl.toUtf8());
        installation.write("Updater/Update.conf", config);
        QByteArray text = answer("4", hashOf(m_archive));
        text.replace(url("/update.zip").toUtf8(), strSecretUrl.toUtf8());
        m_server.route("/check", HttpResponse::json(text));

        const RunResult result = run(installation);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.output.count("Error:"), inCheck ? 1 : 7);
        QVERIFY2(result.output.contains("Error: Error transferring http://127.0.0.1:" + QString::number(m_server.port())
                                        + "/missing?k=1&token=&password="),
                 qPrintable(result.output));
        const QByteArray log = installation.read("Updater/Updatalog.txt");
        for (const char* secret : {"s3cretPw", "t0kenValue", "pAssW0rd", "op:"}) {
            QVERIFY2(!result.output.contains(secret), qPrintable(result.output));
            QVERIFY(!log.contains(secret));
        }
    }

    // Answers that came over HTTPS do not send the archive over plain HTTP.
    void noDowngradeToPlainHttp()
    {
        TestCa ca;
        QVERIFY2(ca.isValid(), qPrintable(ca.errorString()));
        QTemporaryDir trust;
        QVERIFY(ca.writeTrustFolder(trust.path()));
        QCOMPARE(QProcess::execute("mount", {"--bind", trust.path(), "/etc/ssl/certs"}), 0);
        auto unmount = qScopeGuard([] { QProcess::execute("umount", {"/etc/ssl/certs"}); });

        TestHttpServer tls(&ca);
        QVERIFY(tls.listen());
        tls.route("/check", HttpResponse::json(answer("4", hashOf(m_archive)))); // archive over http
        Installation installation;
        QVERIFY(installation.isReady());
        QByteArray config = conf("3", false);
        config.replace(url("/check?k=1").toUtf8(), tls.url("/check").toString().toUtf8());
        installation.write("Updater/Update.conf", config);
        agreeOnTheChannel();

        const RunResult result = run(installation);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.output.contains("Error: the update check was made over HTTPS, the archive address is not HTTPS: "
                                        + url("/update.zip")),
                 qPrintable(result.output));
        QCOMPARE(tls.requestCount(), 1);
        QCOMPARE(m_server.requestCount(), 0);
        QVERIFY(m_questions.isEmpty());
        QCOMPARE(restartsAfter(installation, 0), 0);
    }

    // Once the main program has agreed and quit, a later "NoUpdated" or a wrong token ends
    // the run: the download stops, nothing partial stays, and the main program runs again.
    void channelEventDuringDownload_data()
    {
        addChannelEndings();
    }

    void channelEventDuringDownload()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, output);
        Installation installation;
        QVERIFY(installation.isReady());
        installation.write("Updater/Update.conf", conf("3", false));
        m_server.route("/check", HttpResponse::json(answer("4", hashOf(m_archive))));
        HttpResponse slow = HttpResponse::text(200, QByteArray(), "application/zip");
        const int nStep = m_archive.size() / 40 + 1;
        for (int i = 0; i < m_archive.size(); i += nStep)
            slow.pieces.append({i == 0 ? 0 : 250, m_archive.mid(i, nStep)});
        m_server.route("/update.zip", slow);
        agreeOnTheChannel();

        QElapsedTimer clock;
        clock.start();
        QProcess* process = startUpdater(installation);
        QTRY_VERIFY_WITH_TIMEOUT(requestsFor("/update.zip") == 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(installation.read("Updater/update.zip").size() > 0, 5000);
        const QString strToken = QJsonDocument::fromJson(m_questions.value(0)).object().value("time").toString();
        datagram.replace("%1", strToken.toUtf8());
        m_mainProgram.writeDatagram(datagram, QHostAddress::LocalHost, kUpdaterPort);
        const qint64 nSentAt = clock.elapsed();

        const RunResult result = finish(process, clock);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.elapsedMs - nSentAt < 3000, qPrintable(QString::number(result.elapsedMs - nSentAt)));
        QVERIFY2(result.output.contains(output), qPrintable(result.output));
        QVERIFY(!installation.exists("Updater/update.zip"));
        QVERIFY(!installation.read("Updater/Updatalog.txt").contains("22222222"));
        QCOMPARE(requestsFor("/update.zip"), 1);
        QCOMPARE(restartsAfter(installation, 1), 1);
    }

    // A log file that cannot be written and does not answer (a pipe nobody reads) does not
    // keep the process, and with it the instance lock, alive.
    void hungLogDoesNotHoldTheProcess()
    {
        Installation installation;
        QVERIFY(installation.isReady());
        installation.write("Updater/Update.conf", conf("3", true));
        QCOMPARE(mkfifo(QFile::encodeName(installation.path("Updater/Updatalog.txt")).constData(), 0600), 0);
        m_server.route("/check", HttpResponse::json(answer("4", "1")));

        const RunResult result = run(installation, 15000);
        QVERIFY2(result.finished, qPrintable(result.output));
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.output.contains("hash error:"), qPrintable(result.output));

        // A next run is not locked out.
        m_server.route("/check", HttpResponse::json(answer("3", "1")));
        QVERIFY(QFile::remove(installation.path("Updater/Updatalog.txt")));
        const RunResult next = run(installation);
        QVERIFY(next.finished);
        QVERIFY(next.output.contains("不需要更新关闭update"));
    }
};

ZENTRO_TEST_MAIN(TestUpdaterRun)

#include "tst_updaterrun.moc"
