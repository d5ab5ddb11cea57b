#include "cinstallationlock.h"
#include "replacementsteps.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "testhttpserver.h"

#include <private/qzipwriter_p.h>

#include <QBuffer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <csignal>

namespace {

constexpr quint16 kUpdaterPort = 19681;
constexpr quint16 kMainProgramPort = 19682;

// The texts of the Updater log's entries.
QStringList logEntries(const QByteArray& log)
{
    static const QRegularExpression header(QStringLiteral("\n======= \\[[0-9: -]+\\] =======\n"));
    QStringList entries = QString::fromUtf8(log).split(header);
    if (!entries.isEmpty() && entries.first().isEmpty())
        entries.removeFirst();
    return entries;
}

// A copy of the installation (build/bin) in a temporary folder, in which the stand-in
// program takes the place of the main program and of any other program it is to play.
class Installation
{
public:
    Installation()
    {
        const QDir bin(QStringLiteral(ZENTRO_BIN_DIR));
        m_bReady = m_dir.isValid() && QDir().mkpath(updaterDir())
            && QFile::copy(bin.filePath("Updater/Updater"), updaterDir() + "/Updater")
            && QFile::copy(bin.filePath("Updater/Quillane"), updaterDir() + "/Quillane")
            && placeStandIn("Zentrovia");
    }

    bool isReady() const { return m_bReady; }
    QString root() const { return m_dir.path(); }
    QString updaterDir() const { return m_dir.filePath("Updater"); }
    QString path(const QString& strRelative) const { return m_dir.filePath(strRelative); }
    QByteArray read(const QString& strRelative) const { return TestFiles::read(path(strRelative)); }
    bool write(const QString& strRelative, const QByteArray& data) const { return TestFiles::write(path(strRelative), data); }
    bool exists(const QString& strRelative) const { return QFile::exists(path(strRelative)); }

    // The stand-in as the program strName of the installation folder.
    bool placeStandIn(const QString& strName) const
    {
        QFile::remove(path(strName));
        return QFile::copy(QStringLiteral(STANDIN_BINARY), path(strName))
            && QFile::setPermissions(path(strName), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // What the stand-ins of the installation folder recorded.
    QByteArray starts() const { return read("starts.txt").replace("<missing>", ""); }

private:
    QTemporaryDir m_dir;
    bool m_bReady = false;
};

QByteArray standInVersion(const QByteArray& version)
{
    // Data after the program's end does not change what it does.
    return TestFiles::read(QStringLiteral(STANDIN_BINARY)) + "\nversion " + version + "\n";
}

// The files of the installation, by name, with their contents ("<missing>": not installed).
using FileSet = QMap<QString, QByteArray>;

// The names of every file any version below installs.
const QStringList kVersionNames{"Zentrovia", "libA.so", "libB.so", "plugin", "readme"};

// Four versions of an installation, each a complete set. Version 3 replaced every file of
// version 2 and added readme; version 4 replaces all but libB.so and adds plugin; version 5
// replaces readme and libB.so.
FileSet versionFiles(int nVersion)
{
    FileSet files;
    for (const QString& strName : kVersionNames)
        files.insert(strName, "<missing>");
    files.insert("Zentrovia", standInVersion(QByteArray::number(nVersion)));
    files.insert("libA.so", "libA " + QByteArray::number(qMin(nVersion, 4)));
    files.insert("libB.so", nVersion == 4 ? "libB 3" : "libB " + QByteArray::number(qMin(nVersion, 5)));
    if (nVersion >= 3)
        files.insert("readme", "readme " + QByteArray::number(nVersion));
    if (nVersion >= 4)
        files.insert("plugin", "plugin 4");
    return files;
}

// The files of version nVersion that version nBefore does not hold as they are.
FileSet changedFiles(int nBefore, int nVersion)
{
    const FileSet before = versionFiles(nBefore);
    FileSet changed;
    const FileSet after = versionFiles(nVersion);
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (it.value() != "<missing>" && before.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    return changed;
}

// Files that the user of an installation keeps beside the installed files and in the Updater
// folder, named as copies and temporary files often are; none of them is the programs' to
// remove. Paths relative to the installation folder.
const QStringList kUsersFiles{
    // Copies of files of the update made before it: "backup" and a date are six letters or
    // digits, as a temporary file's name ends.
    ".Zentrovia.backup", ".Zentrovia.240105", ".libA.so.240105", ".readme.backup", ".plugin.backup",
    // Named as a copy of a waiting file, or as a temporary file ".X.XXXXXX" of another program.
    ".Zentrovia-new.abcdef", ".libA.so-new.abcdef", ".readme.Xy34Zw", ".notes.Ab12Cd", "notes.txt",
    // The same in the Updater folder, and copies of the Updater's own files.
    "Updater/.Zentrovia.backup", "Updater/.readme.240105", "Updater/.libA.so-new.abcdef", "Updater/.plugin-new.abcdef",
    "Updater/.Zentrovia.Ab12Cd", "Updater/.notes.Xy34Zw", "Updater/Update.conf.backup", "Updater/lastUpdate.conf.240105",
    "Updater/unpackFailed.conf.backup", "Updater/Updatalog.txt.240105"};

QByteArray usersContent(const QString& strPath)
{
    return "the user's own " + strPath.toUtf8();
}

// The user's files among paths, with what they hold ("<missing>" for one that is gone).
FileSet usersFiles(const QString& strRoot, const QStringList& paths)
{
    FileSet files;
    for (const QString& strPath : paths)
        files.insert(strPath, TestFiles::read(strRoot + "/" + strPath));
    return files;
}

// The same as the user wrote them.
FileSet usersFilesAsWritten(const QStringList& paths)
{
    FileSet files;
    for (const QString& strPath : paths)
        files.insert(strPath, usersContent(strPath));
    return files;
}

// The names of the user's files (of paths) in the folder strFolder ("" for the installation
// folder, or "Updater") added to names, sorted as a listing is.
QStringList withUsersFiles(QStringList names, const QString& strFolder, const QStringList& paths = kUsersFiles)
{
    for (const QString& strPath : paths) {
        const int nSlash = strPath.lastIndexOf('/');
        if (strPath.left(qMax(nSlash, 0)) == strFolder)
            names << strPath.mid(nSlash + 1);
    }
    names.sort();
    return names;
}

} // namespace

// Whole update cycles of the installed Updater from a copy of the installation, inside
// private namespaces: the update server is a local test server, the main program is a
// stand-in that records its starts and its end, and its end of the update channel is played
// by this test, which ends the stand-in when it agrees, as the main program quits.
class TestUpdateCycle : public QObject
{
    Q_OBJECT

    TestHttpServer m_server;
    QUdpSocket m_mainProgram;
    QTemporaryDir m_tmp;
    int m_nQuestions = 0;
    bool m_bAgree = true;
    qint64 m_nMainPid = 0; // the running stand-in of the main program

    QString url(const QString& strPath) const { return m_server.url(strPath).toString(); }

    QByteArray conf(int nVersion, bool bSilent, int nStartTime = 0) const
    {
        return QString("{\"version\": \"%1\", \"name\": \"kept\", \"updateTime\": \"2020-01-01\", "
                       "\"startTime\": \"%2\", \"url\": \"%3\", \"silent\": \"%4\", \"device\": \"\"}")
            .arg(nVersion).arg(nStartTime).arg(url("/check?k=1")).arg(bSilent ? 1 : 0).toUtf8();
    }

    void offer(int nVersion, const QByteArray& zip, const QString& strName = QStringLiteral("Zentrovia"))
    {
        m_server.route("/check", HttpResponse::json(QString("{\"name\":\"%1\",\"comment\":\"\",\"device\":\"\","
                                                           "\"url\":\"%2\",\"version\":%3,\"hash\":%4}")
                                                       .arg(strName, url("/update.zip"))
                                                       .arg(nVersion)
                                                       .arg(TestFiles::jamcrc(zip))
                                                       .toUtf8()));
        m_server.route("/update.zip", HttpResponse::text(200, zip, "application/zip"));
    }

    // The main program's update to version 4 unpacked, newMain waiting for its replacement;
    // the server offers version 4 again, so a run only replaces.
    bool prepareWaitingUpdate(const Installation& installation, const QByteArray& newMain, int nStartTime = 0)
    {
        offer(4, zipOf({{"unused", "x"}}));
        return installation.write("Updater/Update.conf", conf(4, false, nStartTime))
            && installation.write("Updater/Zentrovia-new", newMain);
    }

    // An archive made with Info-ZIP's zip from files of a folder (their modes kept).
    QByteArray zipOf(const QMap<QString, QByteArray>& files, const QStringList& executables = QStringList())
    {
        QTemporaryDir source;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            TestFiles::write(source.filePath(it.key()), it.value());
            QFile::setPermissions(source.filePath(it.key()), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                      | QFile::ReadOther
                                      | (executables.contains(it.key()) ? QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther
                                                                        : QFile::Permissions()));
        }
        QProcess zip;
        zip.setWorkingDirectory(source.path());
        zip.start("zip", QStringList{"-q", source.filePath("update.zip")} + files.keys());
        if (!zip.waitForFinished(20000) || zip.exitCode() != 0)
            return QByteArray();
        return TestFiles::read(source.filePath("update.zip"));
    }

    // Starts a stand-in of the installation and waits until it has recorded its start.
    qint64 startProgram(const Installation& installation, const QString& strName)
    {
        const int nBefore = installation.starts().count(strName.toUtf8() + " started");
        qint64 nPid = 0;
        if (!QProcess::startDetached(installation.path(strName), QStringList(), QString(), &nPid))
            return 0;
        QElapsedTimer clock;
        clock.start();
        while (installation.starts().count(strName.toUtf8() + " started") == nBefore && clock.elapsed() < 5000)
            QTest::qWait(10);
        return nPid;
    }

    struct Run
    {
        bool finished = false;
        int exitCode = -1;
        QString output;
        qint64 elapsedMs = 0;
    };

    // The Updater's environment: off screen, its temporary files in the test's folder.
    QProcessEnvironment updaterEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", m_tmp.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
        return env;
    }

    Run runUpdater(const Installation& installation, int nTimeoutMs = 30000)
    {
        QProcess process;
        process.setProcessEnvironment(updaterEnvironment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(installation.root());
        QElapsedTimer clock;
        clock.start();
        process.start(installation.updaterDir() + "/Updater", QStringList());
        Run run;
        while (process.state() != QProcess::NotRunning && clock.elapsed() < nTimeoutMs)
            QTest::qWait(10);
        run.elapsedMs = clock.elapsed();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        } else {
            run.finished = process.exitStatus() == QProcess::NormalExit;
            run.exitCode = process.exitCode();
        }
        run.output = QString::fromUtf8(process.readAll());
        return run;
    }

    // Waits a moment for a start that may still be on its way. Programs started together
    // record their starts in either order: the lines are compared sorted.
    static QByteArrayList sorted(const QByteArray& text)
    {
        QByteArrayList lines = text.split('\n');
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    static QByteArrayList startsAfter(const Installation& installation, const QByteArray& expected)
    {
        QElapsedTimer clock;
        clock.start();
        while (sorted(installation.starts()) != sorted(expected) && clock.elapsed() < 3000)
            QTest::qWait(20);
        QTest::qWait(200);
        return sorted(installation.starts());
    }

    void onQuestion()
    {
        while (m_mainProgram.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_mainProgram.receiveDatagram();
            if (++m_nQuestions != 1 || !m_bAgree)
                continue;
            // The main program answers and quits.
            if (m_nMainPid > 0)
                ::kill(pid_t(m_nMainPid), SIGTERM);
            const QByteArray token = QJsonDocument::fromJson(datagram.data()).object().value("time").toString().toUtf8();
            const QByteArray answer = "{\"query\":\"IsUpdated\",\"check\":\"" + token + "\"}";
            m_mainProgram.writeDatagram(answer, QHostAddress::LocalHost, kUpdaterPort);
            m_mainProgram.writeDatagram(answer, QHostAddress::LocalHost, kUpdaterPort);
        }
    }

    int downloads() const
    {
        int n = 0;
        for (const HttpRequest& request : m_server.requests())
            n += request.path() == "/update.zip" ? 1 : 0;
        return n;
    }

    // A silent update to nVersion of the programs' files: run 1 unpacks it, run 2 replaces the
    // files (and starts the main program again).
    void installUpdate(const Installation& installation, int nVersion, const QMap<QString, QByteArray>& files)
    {
        offer(nVersion, zipOf(files, {"Zentrovia"}));
        const Run unpacking = runUpdater(installation);
        QVERIFY2(unpacking.finished && unpacking.exitCode == 0, qPrintable(unpacking.output));
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QCOMPARE(installation.read("Updater/" + it.key() + "-new"), it.value());
        const Run replacement = runUpdater(installation);
        QVERIFY2(replacement.finished && replacement.exitCode == 0, qPrintable(replacement.output));
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QCOMPARE(installation.read(it.key()), it.value());
    }

    // Quillane's rollback, as its dialog's "确定" runs it, killed after the given step (0: not
    // killed); its exit code, or -1 when it was killed.
    int rollback(const Installation& installation, int nKillAfter = 0)
    {
        QProcess quillane;
        QStringList arguments{installation.updaterDir()};
        if (nKillAfter > 0)
            arguments << "kill" << QString::number(nKillAfter);
        quillane.setProcessEnvironment(updaterEnvironment());
        quillane.start(QStringLiteral(QUILLANE_STEPPER_BINARY), arguments);
        if (!quillane.waitForFinished(20000)) {
            quillane.kill();
            quillane.waitForFinished(3000);
        }
        return quillane.exitStatus() == QProcess::NormalExit ? quillane.exitCode() : -1;
    }

    // The installed files among names, with their contents ("<missing>" for a missing one).
    static QMap<QString, QByteArray> contents(const Installation& installation, const QStringList& names)
    {
        QMap<QString, QByteArray> files;
        for (const QString& strName : names)
            files.insert(strName, installation.read(strName));
        return files;
    }

    static void endPrograms(const Installation& installation)
    {
        for (const QString& strProgram : {QStringLiteral("Zentrovia"), QStringLiteral("Vostrel")}) {
            if (const qint64 nPid = runningPid(installation, strProgram))
                ::kill(pid_t(nPid), SIGKILL);
        }
    }

    // The content of the program that the process runs.
    static QByteArray runningContent(qint64 nPid) { return TestFiles::read(QString("/proc/%1/exe").arg(nPid)); }

    static qint64 runningPid(const Installation& installation, const QString& strName)
    {
        for (const QString& strEntry : QDir("/proc").entryList(QDir::Dirs)) {
            if (QFile::symLinkTarget("/proc/" + strEntry + "/exe") == installation.path(strName))
                return strEntry.toLongLong();
        }
        return 0;
    }

    // The installation's files of every version, with their contents.
    static FileSet installed(const Installation& installation) { return contents(installation, kVersionNames); }

    // What a folder of the installation holds, hidden files included; the programs' lock files,
    // the Updater's log and the stand-ins' record of their starts aside.
    static QStringList listing(const QString& strDir)
    {
        QStringList names = QDir(strDir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        return names.filter(QRegularExpression("^(?!.*\\.lock$)(?!Updatalog\\.txt$)(?!starts\\.txt$)"));
    }

    // The files of version nVersion in the installation folder, as installed.
    static bool writeVersion(const Installation& installation, int nVersion)
    {
        const FileSet files = versionFiles(nVersion);
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (it.value() != "<missing>" && !installation.write(it.key(), it.value()))
                return false;
        }
        return QFile::setPermissions(installation.path("Zentrovia"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    static bool plantUsersFiles(const Installation& installation, const QStringList& paths)
    {
        for (const QString& strPath : paths) {
            if (!installation.write(strPath, usersContent(strPath)))
                return false;
        }
        return true;
    }

    // The files that are gone from the installation folder since before (a listing of it):
    // each is named in the Updater's log, as the Updater and Quillane name what they remove.
    static void checkRemovalsLogged(const Installation& installation, const QStringList& before)
    {
        const QStringList after = listing(installation.root());
        const QStringList logged = removalsLogged(installation);
        for (const QString& strName : before) {
            if (!after.contains(strName))
                QVERIFY2(logged.contains("../" + strName), qPrintable(strName + " removed without a word: " + logged.join(", ")));
        }
    }

    // The names of the files that the log's entries say were removed ("removed ...: A, B").
    static QStringList removalsLogged(const Installation& installation)
    {
        QStringList names;
        for (const QString& strEntry : logEntries(installation.read("Updater/Updatalog.txt"))) {
            const int nColon = strEntry.indexOf(": ");
            if (strEntry.left(nColon).contains("removed"))
                names += strEntry.mid(nColon + 2).split(", ");
        }
        return names;
    }

    static QString recordState(const Installation& installation)
    {
        return QJsonDocument::fromJson(installation.read("Updater/lastUpdate.conf")).object().value("state").toString();
    }

    // The files of a version waiting as "-new" files, as an unpacking leaves them.
    static bool placeWaiting(const Installation& installation, const FileSet& files)
    {
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString strPath = installation.path("Updater/" + it.key() + "-new");
            if (!TestFiles::write(strPath, it.value()))
                return false;
            const bool bProgram = it.key() == "Zentrovia";
            if (!QFile::setPermissions(strPath, QFile::ReadOwner | QFile::WriteOwner | (bProgram ? QFile::ExeOwner : QFile::Permissions())))
                return false;
        }
        return true;
    }

    // The Updater's replacement of the waiting files (swapstepper, as the Updater runs it),
    // killed after the given step (0: not killed); the last line of its output.
    static QByteArray replaceKilledAfter(const Installation& installation, int nKillAfter, bool* pKilled)
    {
        QProcess replacement;
        QStringList arguments{installation.updaterDir()};
        if (nKillAfter > 0)
            arguments << "kill" << QString::number(nKillAfter);
        replacement.start(QStringLiteral(SWAPSTEPPER_BINARY), arguments);
        if (!replacement.waitForFinished(20000)) {
            replacement.kill();
            replacement.waitForFinished(3000);
        }
        *pKilled = replacement.exitStatus() == QProcess::CrashExit;
        const QByteArrayList lines = replacement.readAllStandardOutput().trimmed().split('\n');
        return lines.last();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(TestEnvironment::inPrivateNetwork());
        QVERIFY(m_server.listen());
        QVERIFY(m_mainProgram.bind(QHostAddress::LocalHost, kMainProgramPort));
        connect(&m_mainProgram, &QUdpSocket::readyRead, this, &TestUpdateCycle::onQuestion);
        QVERIFY(m_tmp.isValid());
    }

    void init()
    {
        m_server.clearLog();
        m_nQuestions = 0;
        m_bAgree = true;
        m_nMainPid = 0;
    }

    void twoRunsUpdateTheMainProgram()
    {
        Installation installation;
        QVERIFY(installation.isReady());
        const QByteArray oldMain = installation.read("Zentrovia");
        const QByteArray oldUpdater = installation.read("Updater/Updater");
        const QByteArray newMain = standInVersion("4");
        const QByteArray newUpdater = oldUpdater + "\nversion 4\n";
        const QByteArray zip = zipOf({{"Zentrovia", newMain}, {"readme.txt", "new in 4"}, {"Updater", newUpdater}},
                                     {"Zentrovia", "Updater"});
        QVERIFY(!zip.isEmpty());
        QVERIFY(installation.write("Updater/Update.conf", conf(3, false, 300)));
        offer(4, zip);
        m_nMainPid = startProgram(installation, "Zentrovia");
        QVERIFY(m_nMainPid > 0);

        // Run 1: asked, agreed (the main program quits), downloaded, verified, unpacked.
        const Run first = runUpdater(installation);
        QVERIFY2(first.finished && first.exitCode == 0, qPrintable(first.output));
        QCOMPARE(m_nQuestions, 2);
        QCOMPARE(downloads(), 1);
        QCOMPARE(installation.read("Updater/Zentrovia-new"), newMain);
        QVERIFY(QFileInfo(installation.path("Updater/Zentrovia-new")).isExecutable());
        QCOMPARE(installation.read("Updater/readme.txt-new"), QByteArray("new in 4"));
        QCOMPARE(installation.read("Updater/Updater-new"), newUpdater);
        QVERIFY(!installation.exists("Updater/update.zip"));
        QCOMPARE(QJsonDocument::fromJson(installation.read("Updater/Update.conf")).object().value("version").toString(),
                 QStringLiteral("4"));
        const QString strDir = installation.updaterDir();
        QCOMPARE(logEntries(installation.read("Updater/Updatalog.txt")),
                 (QStringList{"===== 00000", "===== 22222222", "dir1:" + strDir + "/update.zip\ndir2:" + strDir,
                              "================Zentrovia"}));
        // Nothing installed yet; the main program that quit runs again.
        QCOMPARE(installation.read("Zentrovia"), oldMain);
        // In this order: the restart comes after the end.
        QCOMPARE(startsAfter(installation, "Zentrovia started 0\nZentrovia terminated\nZentrovia started 0\n"),
                 sorted("Zentrovia started 0\nZentrovia terminated\nZentrovia started 0\n"));
        QVERIFY(installation.starts().endsWith("terminated\nZentrovia started 0\n"));
        const qint64 nRestarted = runningPid(installation, "Zentrovia");
        QVERIFY(nRestarted > 0);

        // Run 2, as the main program's start causes it: no newer version, files waiting.
        m_server.clearLog();
        m_nQuestions = 0;
        const Run second = runUpdater(installation);
        QVERIFY2(second.finished && second.exitCode == 0, qPrintable(second.output));
        QVERIFY2(second.elapsedMs >= 1000 + 300, qPrintable(QString::number(second.elapsedMs)));
        QCOMPARE(m_nQuestions, 0);
        QCOMPARE(downloads(), 0);
        QCOMPARE(installation.read("Zentrovia"), newMain);
        QVERIFY(QFileInfo(installation.path("Zentrovia")).isExecutable());
        QCOMPARE(installation.read("Updater/Zentrovia-old"), oldMain);
        QCOMPARE(installation.read("readme.txt"), QByteArray("new in 4"));
        QVERIFY(installation.exists("Updater/readme.txt-added"));
        QVERIFY(!installation.exists("Updater/Zentrovia-new"));
        QVERIFY(!installation.exists("Updater/readme.txt-new"));
        // The Updater leaves its own executable to the main program.
        QCOMPARE(installation.read("Updater/Updater-new"), newUpdater);
        QCOMPARE(installation.read("Updater/Updater"), oldUpdater);

        // Ended politely and started again: the new program runs.
        const QByteArray expected = "Zentrovia started 0\nZentrovia terminated\nZentrovia started 0\n"
                                    "Zentrovia terminated\nZentrovia started 0\n";
        QCOMPARE(startsAfter(installation, expected), sorted(expected));
        QCOMPARE(installation.starts(), expected);
        const qint64 nNew = runningPid(installation, "Zentrovia");
        QVERIFY(nNew > 0 && nNew != nRestarted);
        QCOMPARE(runningContent(nNew), newMain);
        ::kill(pid_t(nNew), SIGKILL);
    }

    void sameRunReplacement_data()
    {
        QTest::addColumn<int>("startTime");
        QTest::addColumn<int>("minMs");
        QTest::newRow("startTime 0 waits 200 ms") << 0 << 1000 + 200;
        QTest::newRow("startTime 150 waits 200 ms") << 150 << 1000 + 200;
        QTest::newRow("startTime 1500") << 1500 << 1000 + 1500;
    }

    void sameRunReplacement()
    {
        QFETCH(int, startTime);
        QFETCH(int, minMs);
        Installation installation;
        QVERIFY(installation.isReady());
        QVERIFY(installation.placeStandIn("Vostrel"));
        const QByteArray oldProgram = installation.read("Vostrel");
        const QByteArray newProgram = standInVersion("9");
        QVERIFY(installation.write("Updater/Update.conf", conf(8, true, startTime)));
        offer(9, zipOf({{"Vostrel", newProgram}}, {"Vostrel"}), "Vostrel");
        QVERIFY(startProgram(installation, "Vostrel") > 0);

        // Silent: one run downloads, unpacks, ends the program, replaces and restarts it.
        const Run run = runUpdater(installation);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.output));
        QVERIFY2(run.elapsedMs >= minMs, qPrintable(QString::number(run.elapsedMs)));
        QCOMPARE(m_nQuestions, 0);
        QCOMPARE(installation.read("Vostrel"), newProgram);
        QCOMPARE(installation.read("Updater/Vostrel-old"), oldProgram);
        QVERIFY(!installation.exists("Updater/Vostrel-new"));
        const QByteArray expected = "Vostrel started 0\nVostrel terminated\nVostrel started 0\n";
        QCOMPARE(startsAfter(installation, expected), sorted(expected));
        QCOMPARE(installation.starts(), expected);
        const qint64 nPid = runningPid(installation, "Vostrel");
        QVERIFY(nPid > 0);
        QCOMPARE(runningContent(nPid), newProgram);
        ::kill(pid_t(nPid), SIGKILL);
    }

    void agreedUpdateRestartsTheProgramThatQuit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("starts");
        // An update of another program: the main program quit for it, so it is the one
        // started again; the other program was never ended, so it is not started.
        QTest::newRow("another program") << "Helper"
                                         << QByteArray("Zentrovia started 0\nZentrovia terminated\nZentrovia started 0\n");
        // Replaced in the same run: both the main program and the ended program run again.
        QTest::newRow("replaced in the same run")
            << "Vostrel"
            << QByteArray("Vostrel started 0\nZentrovia started 0\nZentrovia terminated\nVostrel terminated\n"
                          "Zentrovia started 0\nVostrel started 0\n");
    }

    void agreedUpdateRestartsTheProgramThatQuit()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, starts);
        Installation installation;
        QVERIFY(installation.isReady());
        QVERIFY(installation.placeStandIn(name));
        QVERIFY(installation.write("Updater/Update.conf", conf(3, false)));
        offer(4, zipOf({{name, standInVersion("4")}}, {name}), name);
        if (name == "Vostrel")
            QVERIFY(startProgram(installation, name) > 0);
        m_nMainPid = startProgram(installation, "Zentrovia");
        QVERIFY(m_nMainPid > 0);

        const Run run = runUpdater(installation);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.output));
        QCOMPARE(m_nQuestions, 2);
        QCOMPARE(startsAfter(installation, starts), sorted(starts));
        for (const QString& strProgram : {QStringLiteral("Zentrovia"), name}) {
            if (const qint64 nPid = runningPid(installation, strProgram))
                ::kill(pid_t(nPid), SIGKILL);
        }
    }

    void failedUnpackIsNotTakenUpAgain()
    {
        Installation installation;
        QVERIFY(installation.isReady());
        QVERIFY(installation.write("Updater/Update.conf", conf(3, false)));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QZipWriter writer(&buffer);
            writer.addFile("Zentrovia", standInVersion("4"));
            writer.addFile("../escaped", "outside the Updater folder");
        }
        const QByteArray hostile = buffer.data();
        offer(4, hostile);
        m_nMainPid = startProgram(installation, "Zentrovia");
        QVERIFY(m_nMainPid > 0);

        // Run 1: agreed and downloaded; the unpacking refuses the archive.
        const Run first = runUpdater(installation);
        QVERIFY2(first.finished && first.exitCode == 0, qPrintable(first.output));
        QCOMPARE(m_nQuestions, 2);
        QCOMPARE(downloads(), 1);
        QVERIFY(!installation.exists("escaped"));
        QVERIFY(!installation.exists("escaped-new"));
        QVERIFY(!installation.exists("Updater/Zentrovia-new"));
        QVERIFY(!installation.exists("Updater/update.zip"));
        QCOMPARE(QJsonDocument::fromJson(installation.read("Updater/Update.conf")).object().value("version").toString(),
                 QStringLiteral("3"));
        QVERIFY(logEntries(installation.read("Updater/Updatalog.txt")).contains("unpack failed: unsafe entry name: ../escaped"));
        const QByteArray afterFirst = "Zentrovia started 0\nZentrovia terminated\nZentrovia started 0\n";
        QCOMPARE(startsAfter(installation, afterFirst), sorted(afterFirst));
        QCOMPARE(installation.starts(), afterFirst);
        m_nMainPid = runningPid(installation, "Zentrovia");

        // Run 2, the same offer: the main program is not asked to quit again for it.
        m_server.clearLog();
        m_nQuestions = 0;
        const Run second = runUpdater(installation);
        QVERIFY2(second.finished && second.exitCode == 0, qPrintable(second.output));
        QTest::qWait(300);
        QCOMPARE(m_nQuestions, 0);
        QCOMPARE(downloads(), 0);
        const QString strWhy = QString("version 4 (archive %1) is not downloaded again: its archive could not be "
                                       "unpacked (unsafe entry name: ../escaped)")
                                   .arg(TestFiles::jamcrc(hostile));
        QVERIFY2(second.output.contains(strWhy), qPrintable(second.output));
        QVERIFY(logEntries(installation.read("Updater/Updatalog.txt")).contains(strWhy));
        QCOMPARE(installation.starts(), afterFirst);

        // A different archive for the version is taken up.
        offer(4, zipOf({{"notes.txt", "fixed"}}));
        m_server.clearLog();
        const Run third = runUpdater(installation);
        QVERIFY2(third.finished && third.exitCode == 0, qPrintable(third.output));
        QCOMPARE(m_nQuestions, 2);
        QCOMPARE(downloads(), 1);
        QCOMPARE(installation.read("Updater/notes.txt-new"), QByteArray("fixed"));
        QVERIFY(!installation.exists("Updater/unpackFailed.conf"));
        if (const qint64 nPid = runningPid(installation, "Zentrovia"))
            ::kill(pid_t(nPid), SIGKILL);
    }

    void quillaneOpenKeepsTheUpdaterOff()
    {
        Installation installation;
        QVERIFY(installation.isReady());
        const QByteArray oldMain = installation.read("Zentrovia");
        const QByteArray newMain = standInVersion("4");
        QVERIFY(prepareWaitingUpdate(installation, newMain));
        QVERIFY(installation.write("Updater/Zentrovia-old", "version 2"));
        QVERIFY(startProgram(installation, "Zentrovia") > 0);

        // Quillane open, its question unanswered.
        QProcess quillane;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
        quillane.setProcessEnvironment(env);
        quillane.setProcessChannelMode(QProcess::ForwardedChannels);
        quillane.start(installation.updaterDir() + "/Quillane", QStringList());
        QVERIFY(quillane.waitForStarted(5000));
        QElapsedTimer clock;
        clock.start();
        bool bHeld = false;
        while (!bHeld && clock.elapsed() < 10000) {
            bHeld = !CInstallationLock().tryLock(installation.updaterDir()); // let go at once
            if (!bHeld)
                QTest::qWait(20);
        }
        QVERIFY2(bHeld, "Quillane did not take the installation");

        // The Updater finds the files waiting and leaves them, and the program, alone.
        const Run run = runUpdater(installation);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.output));
        QCOMPARE(installation.read("Zentrovia"), oldMain);
        QCOMPARE(installation.read("Updater/Zentrovia-new"), newMain);
        QCOMPARE(installation.read("Updater/Zentrovia-old"), QByteArray("version 2"));
        QTest::qWait(300);
        QCOMPARE(installation.starts(), QByteArray("Zentrovia started 0\n"));
        QVERIFY(logEntries(installation.read("Updater/Updatalog.txt"))
                    .contains("the installation is in use by Quillane: not replaced, still waiting"));
        QCOMPARE(quillane.state(), QProcess::Running);

        // Quillane closed: the next run replaces.
        quillane.terminate();
        QVERIFY(quillane.waitForFinished(5000));
        const Run next = runUpdater(installation);
        QVERIFY2(next.finished && next.exitCode == 0, qPrintable(next.output));
        QCOMPARE(installation.read("Zentrovia"), newMain);
        QCOMPARE(installation.read("Updater/Zentrovia-old"), oldMain);
        if (const qint64 nPid = runningPid(installation, "Zentrovia"))
            ::kill(pid_t(nPid), SIGKILL);
    }

    void quillaneDuringAReplacementChangesNothing()
    {
        Installation installation;
        QVERIFY(installation.isReady());
        const QByteArray oldMain = installation.read("Zentrovia");
        const QByteArray newMain = standInVersion("4");
        QVERIFY(prepareWaitingUpdate(installation, newMain, 3000));
        QVERIFY(installation.write("Updater/Zentrovia-old", "version 2"));
        QVERIFY(startProgram(installation, "Zentrovia") > 0);

        // The Updater has ended the program and waits its start time before replacing.
        QProcess updater;
        const QProcessEnvironment env = updaterEnvironment();
        updater.setProcessEnvironment(env);
        updater.setProcessChannelMode(QProcess::ForwardedChannels);
        updater.setWorkingDirectory(installation.root());
        updater.start(installation.updaterDir() + "/Updater", QStringList());
        QVERIFY(updater.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(installation.starts().contains("Zentrovia terminated"), 10000);

        // Quillane, confirmed at once: it finds the installation busy and changes nothing.
        QProcess quillane;
        quillane.setProcessEnvironment(env);
        quillane.start(QStringLiteral(QUILLANE_STEPPER_BINARY), {installation.updaterDir()});
        QVERIFY(quillane.waitForFinished(10000));
        QCOMPARE(quillane.readAllStandardOutput(), QByteArray("busy\n"));
        QCOMPARE(quillane.exitCode(), 3);
        QCOMPARE(updater.state(), QProcess::Running);
        QCOMPARE(installation.read("Zentrovia"), oldMain);
        QCOMPARE(installation.read("Updater/Zentrovia-old"), QByteArray("version 2"));

        // The replacement completes as if Quillane had not been there.
        QVERIFY(updater.waitForFinished(20000));
        QCOMPARE(updater.exitCode(), 0);
        QCOMPARE(installation.read("Zentrovia"), newMain);
        QCOMPARE(installation.read("Updater/Zentrovia-old"), oldMain);
        QVERIFY(!installation.exists("Updater/Zentrovia-new"));
        if (const qint64 nPid = runningPid(installation, "Zentrovia"))
            ::kill(pid_t(nPid), SIGKILL);

        // And a rollback now gives back the program from before the update.
        quillane.start(QStringLiteral(QUILLANE_STEPPER_BINARY), {installation.updaterDir()});
        QVERIFY(quillane.waitForFinished(10000));
        QCOMPARE(quillane.exitCode(), 0);
        QCOMPARE(installation.read("Zentrovia"), oldMain);
    }

    // Version 4 replaces every file and adds one, version 5 replaces one of them; Quillane
    // then gives back version 4, whole: the files that version 5 did not replace stay.
    void rollbackUndoesTheLastOfTwoUpdates()
    {
        Installation installation;
        QVERIFY(installation.isReady());
        const QStringList names{"Zentrovia", "libA.so", "libB.so", "data.qml", "extra.txt"};
        QMap<QString, QByteArray> version3, version4;
        for (const QString& strName : names) {
            if (strName != "Zentrovia" && strName != "extra.txt")
                QVERIFY(installation.write(strName, strName.toUtf8() + " 3"));
            version4.insert(strName, strName == "Zentrovia" ? standInVersion("4") : strName.toUtf8() + " 4");
        }
        QVERIFY(installation.write("Updater/Update.conf", conf(3, true)));
        installUpdate(installation, 4, version4);
        if (QTest::currentTestFailed())
            return;
        installUpdate(installation, 5, {{"libA.so", "libA.so 5"}});
        if (QTest::currentTestFailed())
            return;
        endPrograms(installation);

        QCOMPARE(rollback(installation), 0);
        QCOMPARE(contents(installation, names), version4);
        for (const QString& strName : names) {
            QVERIFY(!installation.exists("Updater/" + strName + "-old"));
            QVERIFY(!installation.exists("Updater/" + strName + "-added"));
        }
    }

    // The run that installed version 4 was killed after its last file, before it could record
    // that the update was complete: version 5, which replaces one file, is still the only
    // update that a rollback then undoes.
    void completionNotRecordedBeforeTheNextUpdate()
    {
        Installation installation;
        QVERIFY(installation.isReady());
        const QStringList names{"Zentrovia", "libA.so", "libB.so", "data.qml", "extra.txt"};
        QMap<QString, QByteArray> version4;
        for (const QString& strName : names) {
            if (strName != "Zentrovia" && strName != "extra.txt")
                QVERIFY(installation.write(strName, strName.toUtf8() + " 3"));
            version4.insert(strName, strName == "Zentrovia" ? standInVersion("4") : strName.toUtf8() + " 4");
        }
        QVERIFY(installation.write("Updater/Update.conf", conf(3, true)));
        offer(4, zipOf(version4, {"Zentrovia"}));
        const Run unpacking = runUpdater(installation);
        QVERIFY2(unpacking.finished && unpacking.exitCode == 0, qPrintable(unpacking.output));

        // The replacement, killed after the last file's backup took its name (the record of
        // the update comes first, six steps for each file).
        QProcess replacement;
        replacement.start(QStringLiteral(SWAPSTEPPER_BINARY), {installation.updaterDir(), "kill", "31"});
        QVERIFY(replacement.waitForFinished(20000));
        QCOMPARE(replacement.exitStatus(), QProcess::CrashExit);
        QVERIFY(replacement.readAllStandardOutput().endsWith("31 backup-committed libB.so\n"));
        QCOMPARE(contents(installation, names), version4);

        installUpdate(installation, 5, {{"libA.so", "libA.so 5"}});
        if (QTest::currentTestFailed())
            return;
        endPrograms(installation);
        QCOMPARE(rollback(installation), 0);
        QCOMPARE(contents(installation, names), version4);
    }

    // A file of version 4 that cannot be replaced (a folder holds its name) does not hold back
    // version 5; a rollback then undoes version 5 only, and discards the file still waiting.
    void fileThatCannotBeReplacedDoesNotHoldBackTheNextVersion()
    {
        Installation installation;
        QVERIFY(installation.isReady());
        QVERIFY(QDir().mkpath(installation.path("plugins/inside")));
        QVERIFY(installation.write("readme", "readme 3"));
        QVERIFY(installation.write("Updater/Update.conf", conf(3, true)));
        offer(4, zipOf({{"Zentrovia", standInVersion("4")}, {"plugins", "plugins 4"}, {"readme", "readme 4"}}, {"Zentrovia"}));
        for (int i = 0; i < 2; ++i) {
            const Run run = runUpdater(installation);
            QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.output));
        }
        QCOMPARE(installation.read("readme"), QByteArray("readme 4"));
        QVERIFY(logEntries(installation.read("Updater/Updatalog.txt")).contains("not replaced, still waiting: plugins"));

        offer(5, zipOf({{"readme", "readme 5"}}));
        m_server.clearLog();
        const Run unpacking = runUpdater(installation);
        QVERIFY2(unpacking.finished && unpacking.exitCode == 0, qPrintable(unpacking.output));
        QCOMPARE(downloads(), 1);
        const Run replacement = runUpdater(installation);
        QVERIFY2(replacement.finished && replacement.exitCode == 0, qPrintable(replacement.output));
        QCOMPARE(installation.read("readme"), QByteArray("readme 5"));
        endPrograms(installation);

        QCOMPARE(rollback(installation), 0);
        QCOMPARE(installation.read("readme"), QByteArray("readme 4"));
        QCOMPARE(installation.read("Zentrovia"), standInVersion("4"));
        QVERIFY(QFileInfo(installation.path("plugins/inside")).isDir());
        QVERIFY(!installation.exists("Updater/plugins-new"));
    }

    // While Quillane is open, a newer version is downloaded but not unpacked: its files would
    // land under a rollback. The offer is taken up again once Quillane has closed.
    void quillaneOpenKeepsTheUnpackingOff()
    {
        Installation installation;
        QVERIFY(installation.isReady());
        QVERIFY(installation.write("Updater/Update.conf", conf(3, true)));
        offer(4, zipOf({{"readme", "readme 4"}}));
        QProcess quillane;
        quillane.setProcessEnvironment(updaterEnvironment());
        quillane.setProcessChannelMode(QProcess::ForwardedChannels);
        quillane.start(installation.updaterDir() + "/Quillane", QStringList());
        QVERIFY(quillane.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!CInstallationLock().tryLock(installation.updaterDir()), 10000);

        const Run run = runUpdater(installation);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.output));
        QCOMPARE(downloads(), 1);
        QVERIFY(!installation.exists("Updater/readme-new"));
        QVERIFY(!installation.exists("Updater/update.zip"));
        QVERIFY(!installation.exists("Updater/unpackFailed.conf"));
        QCOMPARE(QJsonDocument::fromJson(installation.read("Updater/Update.conf")).object().value("version").toString(),
                 QStringLiteral("3"));
        QVERIFY(logEntries(installation.read("Updater/Updatalog.txt"))
                    .contains("the installation is in use by Quillane: not unpacked, the offer is taken up again later"));

        quillane.terminate();
        QVERIFY(quillane.waitForFinished(5000));
        m_server.clearLog();
        const Run next = runUpdater(installation);
        QVERIFY2(next.finished && next.exitCode == 0, qPrintable(next.output));
        QCOMPARE(downloads(), 1);
        QCOMPARE(installation.read("Updater/readme-new"), QByteArray("readme 4"));
    }

    // Quillane killed in the middle of a rollback: the Updater neither replaces the waiting
    // files nor takes up a newer version (its log says why) until Quillane has finished the
    // rollback; then it installs the waiting version.
    void rollbackCutShortKeepsTheUpdaterOff()
    {
        Installation installation;
        QVERIFY(installation.isReady());
        const QStringList names{"Zentrovia", "readme", "libB.so", "plugin"};
        const QMap<QString, QByteArray> version3{{"Zentrovia", installation.read("Zentrovia")}, {"readme", "readme 3"},
                                                 {"libB.so", "libB 3"}, {"plugin", "<missing>"}};
        const QMap<QString, QByteArray> version5{{"Zentrovia", standInVersion("5")}, {"readme", "readme 5"},
                                                 {"libB.so", "libB 3"}, {"plugin", "plugin 5"}};
        QVERIFY(installation.write("readme", "readme 3"));
        QVERIFY(installation.write("libB.so", "libB 3"));
        QVERIFY(installation.write("Updater/Update.conf", conf(3, true)));
        installUpdate(installation, 4, {{"Zentrovia", standInVersion("4")}, {"readme", "readme 4"}, {"plugin", "plugin 4"}});
        if (QTest::currentTestFailed())
            return;
        // Version 5 unpacked: its files wait for the next run.
        offer(5, zipOf({{"Zentrovia", standInVersion("5")}, {"readme", "readme 5"}, {"plugin", "plugin 5"}}, {"Zentrovia"}));
        const Run unpacking = runUpdater(installation);
        QVERIFY2(unpacking.finished && unpacking.exitCode == 0, qPrintable(unpacking.output));
        QVERIFY(installation.exists("Updater/readme-new"));

        // Killed after its second step: Zentrovia is back at version 3, readme still at 4.
        QCOMPARE(rollback(installation, 2), -1);
        QCOMPARE(installation.read("Zentrovia"), version3.value("Zentrovia"));
        QCOMPARE(installation.read("readme"), QByteArray("readme 4"));
        const QByteArray startsBefore = installation.starts();
        const QMap<QString, QByteArray> halfway = contents(installation, names);

        const Run run = runUpdater(installation);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.output));
        QCOMPARE(contents(installation, names), halfway);
        QCOMPARE(installation.read("Updater/readme-new"), QByteArray("readme 5"));
        QVERIFY(logEntries(installation.read("Updater/Updatalog.txt"))
                    .contains("a rollback by Quillane is unfinished: not replaced, still waiting"));
        QTest::qWait(300);
        QCOMPARE(installation.starts(), startsBefore); // nothing was ended or started

        offer(6, zipOf({{"readme", "readme 6"}}));
        m_server.clearLog();
        const Run newer = runUpdater(installation);
        QVERIFY2(newer.finished && newer.exitCode == 0, qPrintable(newer.output));
        QCOMPARE(downloads(), 0);
        QVERIFY(logEntries(installation.read("Updater/Updatalog.txt"))
                    .contains("version 6 is not downloaded now: a rollback by Quillane is unfinished"));
        QCOMPARE(contents(installation, names), halfway);

        // Quillane finishes the rollback: version 3, whole.
        QCOMPARE(rollback(installation), 0);
        QCOMPARE(contents(installation, names), version3);
        // And the Updater installs the waiting version 5.
        offer(5, zipOf({{"unused", "x"}}));
        const Run after = runUpdater(installation);
        QVERIFY2(after.finished && after.exitCode == 0, qPrintable(after.output));
        QCOMPARE(contents(installation, names), version5);
        endPrograms(installation);
    }

    void backupThatCannotBeCommittedLeavesTheFileWaiting()
    {
        Installation installation;
        QVERIFY(installation.isReady());
        const QByteArray oldMain = installation.read("Zentrovia");
        const QByteArray newMain = standInVersion("4");
        QVERIFY(prepareWaitingUpdate(installation, newMain));
        // The backup's name is taken by a folder: the backup cannot be given it.
        QVERIFY(QDir().mkpath(installation.path("Updater/Zentrovia-old/inside")));
        QVERIFY(installation.write("readme", "readme 3"));
        QVERIFY(installation.write("Updater/readme-new", "readme 4"));
        QVERIFY(startProgram(installation, "Zentrovia") > 0);

        const Run run = runUpdater(installation);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.output));
        QVERIFY(logEntries(installation.read("Updater/Updatalog.txt")).contains("not replaced, still waiting: Zentrovia"));
        // The program stays as it was and its update waits; no backup is left half made.
        QCOMPARE(installation.read("Zentrovia"), oldMain);
        QCOMPARE(installation.read("Updater/Zentrovia-new"), newMain);
        QVERIFY(QFileInfo(installation.path("Updater/Zentrovia-old/inside")).isDir());
        QVERIFY(!installation.exists("Updater/Zentrovia-old.pending"));
        // The other file is replaced.
        QCOMPARE(installation.read("readme"), QByteArray("readme 4"));
        QCOMPARE(installation.read("Updater/readme-old"), QByteArray("readme 3"));
        const QByteArray expected = "Zentrovia started 0\nZentrovia terminated\nZentrovia started 0\n";
        QCOMPARE(startsAfter(installation, expected), sorted(expected));
        if (const qint64 nPid = runningPid(installation, "Zentrovia"))
            ::kill(pid_t(nPid), SIGKILL);
    }

    void replacementEndsOnlyTheInstallationsProgram()
    {
        Installation installation;
        QVERIFY(installation.isReady());
        const QByteArray newMain = standInVersion("4");
        QVERIFY(prepareWaitingUpdate(installation, newMain));
        // A file that cannot be replaced: a folder holds its name.
        QVERIFY(QDir().mkpath(installation.path("plugins/inside")));
        QVERIFY(installation.write("Updater/plugins-new", "new plugins"));
        QVERIFY(installation.write("Updater/plugins-old", "backup"));

        // A program of the same name from another folder.
        Installation other;
        QVERIFY(other.isReady());
        const qint64 nOther = startProgram(other, "Zentrovia");
        QVERIFY(nOther > 0);
        QVERIFY(startProgram(installation, "Zentrovia") > 0);

        const Run run = runUpdater(installation);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.output));
        QCOMPARE(installation.read("Zentrovia"), newMain);
        const QByteArray expected = "Zentrovia started 0\nZentrovia terminated\nZentrovia started 0\n";
        QCOMPARE(startsAfter(installation, expected), sorted(expected));
        QCOMPARE(installation.starts(), expected);
        QCOMPARE(other.starts(), QByteArray("Zentrovia started 0\n"));
        QCOMPARE(runningPid(other, "Zentrovia"), nOther);

        // The file that could not be replaced still waits, its backup kept; the log says so.
        QCOMPARE(installation.read("Updater/plugins-new"), QByteArray("new plugins"));
        QCOMPARE(installation.read("Updater/plugins-old"), QByteArray("backup"));
        QVERIFY(logEntries(installation.read("Updater/Updatalog.txt")).contains("not replaced, still waiting: plugins"));
        ::kill(pid_t(nOther), SIGKILL);
        if (const qint64 nPid = runningPid(installation, "Zentrovia"))
            ::kill(pid_t(nPid), SIGKILL);
    }

    // A user's own files beside the installed files and in the Updater folder, hidden or not,
    // named as copies or temporary files are: the replacement of version 3 by version 4 and
    // its confirmed rollback leave each as it was, and the only file that goes beside the
    // installed files, the one version 4 added, is named in the log.
    void usersFilesStayThroughAnUpdateAndItsRollback_data()
    {
        QTest::addColumn<QString>("path");
        for (const QString& strPath : kUsersFiles)
            QTest::newRow(qPrintable(strPath)) << strPath;
    }

    void usersFilesStayThroughAnUpdateAndItsRollback()
    {
        QFETCH(QString, path);
        Installation installation;
        QVERIFY(installation.isReady());
        QVERIFY(writeVersion(installation, 3));
        QVERIFY(plantUsersFiles(installation, {path}));
        QVERIFY(placeWaiting(installation, changedFiles(3, 4)));
        QVERIFY(installation.write("Updater/Update.conf", conf(4, true)));
        offer(4, zipOf({{"unused", "x"}}));

        const Run replacement = runUpdater(installation);
        QVERIFY2(replacement.finished && replacement.exitCode == 0, qPrintable(replacement.output));
        endPrograms(installation);
        QCOMPARE(installed(installation), versionFiles(4));
        QCOMPARE(usersFiles(installation.root(), {path}), usersFilesAsWritten({path}));

        const QStringList before = listing(installation.root());
        QCOMPARE(rollback(installation), 0);
        QCOMPARE(installed(installation), versionFiles(3));
        QCOMPARE(usersFiles(installation.root(), {path}), usersFilesAsWritten({path}));
        checkRemovalsLogged(installation, before);
        QCOMPARE(removalsLogged(installation), QStringList{"../plugin"});
        QCOMPARE(listing(installation.root()), withUsersFiles({"Zentrovia", "libA.so", "libB.so", "readme"}, QString(), {path}));
        QCOMPARE(listing(installation.updaterDir()), withUsersFiles({"Quillane", "Update.conf", "Updater"}, "Updater", {path}));
    }

    // The replacement of version 4 over version 3 is killed after each of its steps, and the
    // installation is taken up by the runs that would come next: the Updater, which completes
    // version 4 and then takes up version 5; or Quillane, which gives back version 3, and the
    // Updater after it. Every time the installed files are one version's complete set,
    // nothing of the killed run is left in the Updater folder or beside the installed files,
    // what went from beside them is named in the log, and the user's own files there are as
    // they were.
    void nextRunsAfterAKilledReplacement_data()
    {
        addRowsOfAKillAfterEachStep();
    }

    void nextRunsAfterAKilledReplacement()
    {
        QFETCH(int, killAfter);
        QFETCH(QByteArray, step);
        QFETCH(bool, quillaneNext);
        Installation installation;
        QVERIFY(installation.isReady());
        // Version 2, updated to version 3 by the replacement (its backups kept), version 4
        // unpacked and waiting; the server offers version 4, so a run only replaces.
        QVERIFY(writeVersion(installation, 2));
        QVERIFY(plantUsersFiles(installation, kUsersFiles));
        QVERIFY(placeWaiting(installation, changedFiles(2, 3)));
        bool bKilled = true;
        replaceKilledAfter(installation, 0, &bKilled);
        QVERIFY(!bKilled);
        QCOMPARE(installed(installation), versionFiles(3));
        QVERIFY(placeWaiting(installation, changedFiles(3, 4)));
        QVERIFY(installation.write("Updater/Update.conf", conf(4, true)));
        offer(4, zipOf({{"unused", "x"}}));

        const QByteArray last = replaceKilledAfter(installation, killAfter, &bKilled);
        QVERIFY(bKilled);
        QCOMPARE(last, QByteArray::number(killAfter) + " " + step);
        const QStringList killed = listing(installation.root());

        if (quillaneNext) {
            QCOMPARE(rollback(installation), 0);
            const Run next = runUpdater(installation);
            QVERIFY2(next.finished && next.exitCode == 0, qPrintable(next.output));
            endPrograms(installation);
            // The rollback undid version 4 whole, what was done of it and what still waited.
            QCOMPARE(installed(installation), versionFiles(3));
            QCOMPARE(listing(installation.root()), withUsersFiles({"Zentrovia", "libA.so", "libB.so", "readme"}, QString()));
            QCOMPARE(listing(installation.updaterDir()), withUsersFiles({"Quillane", "Update.conf", "Updater"}, "Updater"));
            QCOMPARE(usersFiles(installation.root(), kUsersFiles), usersFilesAsWritten(kUsersFiles));
            checkRemovalsLogged(installation, killed);
            return;
        }

        const Run next = runUpdater(installation);
        QVERIFY2(next.finished && next.exitCode == 0, qPrintable(next.output));
        endPrograms(installation);
        QCOMPARE(installed(installation), versionFiles(4));
        QCOMPARE(listing(installation.root()), withUsersFiles({"Zentrovia", "libA.so", "libB.so", "plugin", "readme"}, QString()));
        // The update is complete: its backups, its record, nothing pending, no copy.
        QCOMPARE(listing(installation.updaterDir()),
                 withUsersFiles({"Quillane", "Update.conf", "Updater", "Zentrovia-old", "lastUpdate.conf", "libA.so-old",
                                 "plugin-added", "readme-old"},
                                "Updater"));
        QCOMPARE(recordState(installation), QStringLiteral("replaced"));
        QCOMPARE(usersFiles(installation.root(), kUsersFiles), usersFilesAsWritten(kUsersFiles));
        checkRemovalsLogged(installation, killed);

        // And the next version is taken up: downloaded and unpacked.
        m_server.clearLog();
        offer(5, zipOf(changedFiles(4, 5), {"Zentrovia"}));
        const Run newer = runUpdater(installation);
        QVERIFY2(newer.finished && newer.exitCode == 0, qPrintable(newer.output));
        QCOMPARE(downloads(), 1);
        const FileSet five = changedFiles(4, 5);
        for (auto it = five.cbegin(); it != five.cend(); ++it)
            QCOMPARE(installation.read("Updater/" + it.key() + "-new"), it.value());
        QCOMPARE(installed(installation), versionFiles(4));
        QCOMPARE(usersFiles(installation.root(), kUsersFiles), usersFilesAsWritten(kUsersFiles));
    }
};

ZENTRO_TEST_MAIN(TestUpdateCycle)

#include "tst_updatecycle.moc"
