#include "cprocesslist.h"
#include "testenvironment.h"

#include <QProcess>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>

// Programs found and ended by their executable, inside private PID namespaces: the stand-in
// program is started from copies under various names and folders.
class TestProcessList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    QList<qint64> m_started;

    // A copy of the stand-in program at strPath.
    QString copyStandIn(const QString& strPath)
    {
        QDir().mkpath(QFileInfo(strPath).absolutePath());
        // QFile::copy never overwrites, so a file left at strPath would make the copy fail.
        QFile::remove(strPath);
        if (!QFile::copy(QStringLiteral(STANDIN_BINARY), strPath))
            return QString();
        // Only the owner may run the copy; a test that starts it as another user has to widen
        // these rights afterwards.
        QFile::setPermissions(strPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return strPath;
    }

    // A missing file reads as empty, so a program that has never run counts as zero starts.
    static QByteArray starts(const QString& strDir)
    {
        QFile file(strDir + "/starts.txt");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Starts the program and waits until it has recorded its start.
    qint64 start(const QString& strProgram, const QStringList& prefix = QStringList())
    {
        const QString strDir = QFileInfo(strProgram).absolutePath();
        // Programs started again from the same folder share one starts.txt, so the count before
        // the launch is the baseline; an earlier line must not pass for this start.
        const int nBefore = starts(strDir).count("started");
        qint64 nPid = 0;
        const QString strCommand = prefix.isEmpty() ? strProgram : prefix.first();
        // With a prefix, its first word is the command and the program's path becomes the last
        // argument: {"setpriv", "--reuid=65534"} runs setpriv --reuid=65534 PROGRAM. setpriv
        // replaces itself with the program, so nPid is the program's own pid.
        const QStringList arguments = prefix.isEmpty() ? QStringList() : prefix.mid(1) + QStringList{strProgram};
        if (!QProcess::startDetached(strCommand, arguments, QString(), &nPid))
            return 0;
        QElapsedTimer clock;
        clock.start();
        // The wait gives up after five seconds without reporting it and the pid is returned all
        // the same; a test that depends on the program having come up must look at starts.txt
        // itself.
        while (starts(strDir).count("started") == nBefore && clock.elapsed() < 5000)
            QTest::qWait(10);
        m_started << nPid;
        return nPid;
    }

    // Signal 0 delivers nothing and only tells whether the pid exists. A zombie still passes that,
    // but its /proc exe link cannot be resolved, so the empty target marks it as ended.
    static bool alive(qint64 nPid)
    {
        // Detached children are reaped by the namespace's first process, not by this one.
        return ::kill(pid_t(nPid), 0) == 0 && !QFile(QString("/proc/%1/exe").arg(nPid)).symLinkTarget().isEmpty();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(TestEnvironment::inPrivateNetwork());
        QVERIFY(m_root.isValid());
    }

    void cleanup()
    {
        for (const qint64 nPid : qAsConst(m_started))
            ::kill(pid_t(nPid), SIGKILL);
        m_started.clear();
        QTest::qWait(50);
    }

    void findsByImageName()
    {
        const QString strProgram = copyStandIn(m_root.filePath("a/Zentrovia"));
        QVERIFY(!strProgram.isEmpty());
        // Checked before the start as well, so that the later match can only come from the process
        // started here.
        QVERIFY(!CProcessList::isRunning("Zentrovia"));
        const qint64 nPid = start(strProgram);
        QVERIFY(nPid > 0);
        QCOMPARE(CProcessList::findByImage("Zentrovia"), QList<qint64>{nPid});
        QVERIFY(CProcessList::isRunning("Zentrovia"));
        // Exact and case-sensitive.
        QVERIFY(!CProcessList::isRunning("zentrovia"));
        QVERIFY(!CProcessList::isRunning("Zentro"));
        QVERIFY(!CProcessList::isRunning("Zentrovia.exe"));
        QVERIFY(!CProcessList::isRunning(""));
        // The caller itself never counts.
        QVERIFY(!CProcessList::isRunning(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    }

    void otherUsersAreNotSeen()
    {
        const QString strProgram = copyStandIn(m_root.filePath("nobody/Vostrel"));
        QVERIFY(!strProgram.isEmpty());
        // The program will run as uid 65534, which does not own the file and so needs the rights
        // given to others.
        QFile::setPermissions(strProgram, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        // 0x7777 sets read, write and execute in all four of Qt's permission groups. The temporary
        // root is private to its owner by default; the other user must pass through it and write
        // starts.txt in its own folder.
        QFile::setPermissions(m_root.path(), QFileDevice::Permissions(0x7777));
        QFile::setPermissions(m_root.filePath("nobody"), QFileDevice::Permissions(0x7777));
        const qint64 nPid = start(strProgram, {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        QVERIFY(nPid > 0);
        // Proves that the program really runs under the other user; without this, the checks below
        // would also pass if it had never started.
        QTRY_VERIFY(starts(m_root.filePath("nobody")).contains("Vostrel started"));
        QVERIFY(!CProcessList::isRunning("Vostrel"));
        QCOMPARE(CProcessList::endExecutable(strProgram), 0);
        // A signal sent by mistake gets time to show up in starts.txt before its absence is
        // checked.
        QTest::qWait(200);
        QVERIFY(!starts(m_root.filePath("nobody")).contains("terminated"));
    }

    void endsOnlyTheInstallationsProgram()
    {
        // Both copies have the same image name, so only the full path can tell them apart.
        const QString strInstalled = copyStandIn(m_root.filePath("install/Zentrovia"));
        const QString strOther = copyStandIn(m_root.filePath("other/Zentrovia"));
        const qint64 nInstalled = start(strInstalled);
        const qint64 nOther = start(strOther);
        QVERIFY(nInstalled > 0 && nOther > 0);

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(CProcessList::endExecutable(strInstalled), 1);
        QVERIFY(clock.elapsed() < 2500);
        // Asked politely, and it quit.
        QCOMPARE(starts(m_root.filePath("install")), QByteArray("Zentrovia started 0\nZentrovia terminated\n"));
        QVERIFY(!alive(nInstalled));
        QVERIFY(alive(nOther));
        QVERIFY(!starts(m_root.filePath("other")).contains("terminated"));
    }

    void stubbornProgramIsKilled()
    {
        const QString strProgram = copyStandIn(m_root.filePath("stubborn/Vostrel"));
        QFile ignore(m_root.filePath("stubborn/ignore-term"));
        QVERIFY(ignore.open(QIODevice::WriteOnly));
        ignore.close();
        const qint64 nPid = start(strProgram);
        QVERIFY(nPid > 0);

        QElapsedTimer clock;
        clock.start();
        // The 600 ms are the time allowed for quitting by itself. This program lets them pass and
        // is then killed, which still counts as one ended process.
        QCOMPARE(CProcessList::endExecutable(strProgram, 600), 1);
        QVERIFY(clock.elapsed() >= 600);
        QVERIFY(!alive(nPid));
        QVERIFY(!starts(m_root.filePath("stubborn")).contains("terminated"));
    }

    void replacedExecutableStillCounts()
    {
        // The file was replaced (as the update does) while the program ran.
        const QString strProgram = copyStandIn(m_root.filePath("replaced/Zentrovia"));
        const qint64 nPid = start(strProgram);
        QVERIFY(nPid > 0);
        // The process keeps running from the removed file, and Linux then shows its exe link with
        // " (deleted)" appended. A plain comparison with strProgram would miss it, even though a
        // new file has that name again.
        QVERIFY(QFile::remove(strProgram));
        QVERIFY(!copyStandIn(strProgram).isEmpty());
        QCOMPARE(CProcessList::findByExecutable(strProgram), QList<qint64>{nPid});
        QCOMPARE(CProcessList::endExecutable(strProgram), 1);
        QVERIFY(!alive(nPid));
    }

    void nothingToEnd()
    {
        // Neither the folder nor the file exists; the result is a count of zero.
        QCOMPARE(CProcessList::endExecutable(m_root.filePath("absent/Zentrovia")), 0);
    }
};

ZENTRO_TEST_MAIN(TestProcessList)

#include "tst_processlist.moc"
