#include "testenvironment.h"
#include "testfiles.h"

#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A file of the installation: its content before the update, and after it.
struct Updated
{
    QString name;
    QByteArray before; // null: the update added it
    QByteArray after;
    int mode;          // its permission bits before the update
};

const QList<Updated> kFiles = {
    {"Zentrovia", "main program 3", "main program 4", 0755},
    {"plugin", QByteArray(), "added by 4", 0644},
    {"readme", "readme 3", "readme 4", 0640},
};

// The files of the installation, by name, with their contents.
using FileSet = QMap<QString, QByteArray>;

// Version 4 replaced readme and Zentrovia of version 3 and added plugin; version 5 replaces
// all three again.
const FileSet kVersion3 = {{"Zentrovia", "main 3"}, {"readme", "readme 3"}, {"libB.so", "libB 3"}};
const FileSet kVersion4 = {{"Zentrovia", "main 4"}, {"readme", "readme 4"}, {"libB.so", "libB 3"}, {"plugin", "plugin 4"}};
const FileSet kVersion5 = {{"Zentrovia", "main 5"}, {"readme", "readme 5"}, {"libB.so", "libB 3"}, {"plugin", "plugin 5"}};

// Files a user keeps of their own beside the installed files and in the Updater folder, named
// as copies and temporary files are (hidden ones beside the installed files, which are listed
// without them): none is the programs' to remove.
const QStringList kUsersFiles{".Zentrovia.backup", ".readme.240105", ".plugin.backup", ".Zentrovia-new.abcdef",
                              ".notes.Ab12Cd", "Updater/.readme.backup", "Updater/.Zentrovia.Ab12Cd",
                              "Updater/.plugin-new.abcdef", "Updater/lastUpdate.conf.240105", "Updater/Update.conf.backup"};

int modeOf(const QString& strPath)
{
    struct stat st;
    return ::lstat(QFile::encodeName(strPath).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

// Quillane's rollback, run by the tool's own application object in a process of its own, is
// killed right after each of its steps in turn and run again: whatever the moment, the
// content each file had before the update survives under a name that the next run finds,
// and the next run ends with the installation as it was before the update.
class TestRollbackKill : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_pRoot = nullptr;
    bool m_bMounted = false;

    QString install(const QString& strName) const { return m_pRoot->filePath(strName); }
    QString updater(const QString& strName = QString()) const
    {
        return m_pRoot->filePath("Updater" + (strName.isEmpty() ? QString() : "/" + strName));
    }

    void write(const QString& strPath, const QByteArray& data, int nMode = 0644)
    {
        QVERIFY(TestFiles::write(strPath, data));
        QVERIFY(::chmod(QFile::encodeName(strPath).constData(), mode_t(nMode)) == 0);
    }

    // The installation after an update, with the next update's file already waiting. On a
    // file system of its own, the Updater folder cannot exchange names with the installation.
    void setUp(bool bOwnFileSystem)
    {
        tearDown();
        m_pRoot = new QTemporaryDir;
        QVERIFY(QDir().mkpath(updater()));
        if (bOwnFileSystem) {
            QCOMPARE(QProcess::execute("mount", {"-t", "tmpfs", "zentro-rollback-test", updater()}), 0);
            m_bMounted = true;
        }
        for (const Updated& file : kFiles) {
            write(install(file.name), file.after, 0644);
            if (file.before.isNull())
                write(updater(file.name + "-added"), QByteArray());
            else
                write(updater(file.name + "-old"), file.before, file.mode);
        }
        write(updater("libnext.so-new"), "waiting for the next run");
    }

    void tearDown()
    {
        if (m_bMounted)
            QProcess::execute("umount", {updater()});
        m_bMounted = false;
        delete m_pRoot;
        m_pRoot = nullptr;
    }

    struct Run
    {
        bool killed = false;
        int exitCode = -1;
        QByteArrayList steps;
    };

    Run rollback(int nKillAfter)
    {
        QProcess process;
        QStringList arguments{updater()};
        if (nKillAfter > 0)
            arguments << "kill" << QString::number(nKillAfter);
        process.start(QStringLiteral(QUILLANE_STEPPER_BINARY), arguments);
        Run run;
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished(3000);
            return run;
        }
        run.killed = process.exitStatus() == QProcess::CrashExit;
        run.exitCode = process.exitCode();
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            const int nSpace = line.indexOf(' ');
            if (nSpace > 0 && line.left(nSpace).toInt() > 0)
                run.steps << line.mid(nSpace + 1);
        }
        return run;
    }

    // The files of a folder, hidden ones included, without the programs' lock files and the
    // Updater's log (which names what Quillane removed).
    static QStringList listing(const QString& strDir)
    {
        QStringList names = QDir(strDir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        return names.filter(QRegularExpression("^(?!.*\\.lock$)(?!Updatalog\\.txt$)"));
    }

    // Runs the Updater's replacement of the waiting files (swapstepper, as the Updater runs
    // it); its exit code.
    int replace()
    {
        QProcess process;
        process.start(QStringLiteral(SWAPSTEPPER_BINARY), {updater()});
        if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            process.waitForFinished(3000);
            return -1;
        }
        return process.exitCode();
    }

    // The files of the installation folder, hidden ones aside.
    FileSet installed() const
    {
        FileSet files;
        for (const QString& strName : QDir(m_pRoot->path()).entryList(QDir::Files, QDir::Name))
            files.insert(strName, TestFiles::read(install(strName)));
        return files;
    }

    // Every file of both folders with its content; the programs' lock files aside.
    FileSet snapshot() const
    {
        FileSet files;
        for (const QString& strDir : {m_pRoot->path(), updater()}) {
            for (const QString& strName : listing(strDir))
                files.insert(strDir + "/" + strName, TestFiles::read(strDir + "/" + strName));
        }
        return files;
    }

    // Version 3 replaced by version 4 as the Updater does it, version 5 unpacked and waiting.
    void setUpVersions(bool bOwnFileSystem)
    {
        tearDown();
        m_pRoot = new QTemporaryDir;
        QVERIFY(QDir().mkpath(updater()));
        if (bOwnFileSystem) {
            QCOMPARE(QProcess::execute("mount", {"-t", "tmpfs", "zentro-rollback-test", updater()}), 0);
            m_bMounted = true;
        }
        for (auto it = kVersion3.cbegin(); it != kVersion3.cend(); ++it)
            write(install(it.key()), it.value());
        for (auto it = kVersion4.cbegin(); it != kVersion4.cend(); ++it) {
            if (kVersion3.value(it.key()) != it.value())
                write(updater(it.key() + "-new"), it.value());
        }
        for (const QString& strPath : kUsersFiles)
            write(install(strPath), "the user's " + strPath.toUtf8());
        QCOMPARE(replace(), 0);
        QCOMPARE(installed(), kVersion4);
        for (auto it = kVersion5.cbegin(); it != kVersion5.cend(); ++it) {
            if (kVersion4.value(it.key()) != it.value())
                write(updater(it.key() + "-new"), it.value());
        }
    }

    // The user's files (kUsersFiles) as they were written.
    void checkUsersFiles()
    {
        for (const QString& strPath : kUsersFiles)
            QCOMPARE(TestFiles::read(install(strPath)), "the user's " + strPath.toUtf8());
    }

    // The programs' files of a folder: its listing without the user's files.
    QStringList programsFiles(const QString& strDir) const
    {
        QStringList names = listing(strDir);
        for (const QString& strPath : kUsersFiles) {
            if (QFileInfo(install(strPath)).absolutePath() == QFileInfo(strDir).absoluteFilePath())
                names.removeAll(QFileInfo(strPath).fileName());
        }
        return names;
    }

    void checkNothingLost(const QString& strWhen)
    {
        for (const Updated& file : kFiles) {
            if (file.before.isNull())
                continue;
            QStringList holders;
            for (const QString& strPath : {install(file.name), updater(file.name + "-old")}) {
                if (TestFiles::read(strPath) == file.before)
                    holders << strPath;
            }
            QVERIFY2(!holders.isEmpty(), qPrintable(file.name + ": the content before the update is lost " + strWhen));
            // The installed program is never missing, not even for a moment.
            QVERIFY2(QFile::exists(install(file.name)), qPrintable(file.name + " missing " + strWhen));
        }
    }

    void checkAsBeforeTheUpdate()
    {
        for (const Updated& file : kFiles) {
            if (file.before.isNull()) {
                QVERIFY2(!QFile::exists(install(file.name)), qPrintable(file.name));
                continue;
            }
            QCOMPARE(TestFiles::read(install(file.name)), file.before);
            QCOMPARE(modeOf(install(file.name)), file.mode);
        }
        QCOMPARE(listing(updater()), QStringList{"libnext.so-new"});
        QCOMPARE(TestFiles::read(updater("libnext.so-new")), QByteArray("waiting for the next run"));
        QCOMPARE(listing(m_pRoot->path()), (QStringList{"Zentrovia", "readme"}));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
    }

    void cleanup()
    {
        tearDown();
    }

    void wholeRun_data()
    {
        QTest::addColumn<bool>("ownFileSystem");
        QTest::addColumn<QByteArrayList>("steps");
        QTest::newRow("one file system") << false
                                         << QByteArrayList{"rollback-recorded lastUpdate.conf", "restored Zentrovia",
                                                           "restored readme", "added-removed plugin",
                                                           "added-note-removed plugin",
                                                           "rollback-completed lastUpdate.conf"};
        // Names cannot move between file systems: each file is copied, then its "-old" goes.
        QTest::newRow("Updater folder on a file system of its own")
            << true
            << QByteArrayList{"rollback-recorded lastUpdate.conf", "copy-written Zentrovia", "restored Zentrovia",
                              "old-removed Zentrovia", "copy-written readme", "restored readme", "old-removed readme",
                              "added-removed plugin", "added-note-removed plugin", "rollback-completed lastUpdate.conf"};
    }

    void wholeRun()
    {
        QFETCH(bool, ownFileSystem);
        QFETCH(QByteArrayList, steps);
        setUp(ownFileSystem);
        const Run run = rollback(0);
        QVERIFY(!run.killed);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.steps, steps);
        checkAsBeforeTheUpdate();
    }

    void killedAndRunAgain_data()
    {
        QTest::addColumn<bool>("ownFileSystem");
        QTest::addColumn<int>("killAfter");
        QTest::addColumn<QByteArray>("step");
        const QByteArrayList oneFileSystem{"rollback-recorded lastUpdate.conf", "restored Zentrovia", "restored readme",
                                           "added-removed plugin", "added-note-removed plugin",
                                           "rollback-completed lastUpdate.conf"};
        for (int i = 0; i < oneFileSystem.size(); ++i)
            QTest::addRow("one file system, after %s", oneFileSystem.at(i).constData()) << false << i + 1 << oneFileSystem.at(i);
        const QByteArrayList ownFileSystem{"rollback-recorded lastUpdate.conf", "copy-written Zentrovia",
                                           "restored Zentrovia", "old-removed Zentrovia", "copy-written readme",
                                           "restored readme", "old-removed readme", "added-removed plugin",
                                           "added-note-removed plugin", "rollback-completed lastUpdate.conf"};
        for (int i = 0; i < ownFileSystem.size(); ++i)
            QTest::addRow("own file system, after %s", ownFileSystem.at(i).constData()) << true << i + 1 << ownFileSystem.at(i);
    }

    void killedAndRunAgain()
    {
        QFETCH(bool, ownFileSystem);
        QFETCH(int, killAfter);
        QFETCH(QByteArray, step);
        setUp(ownFileSystem);
        const Run killed = rollback(killAfter);
        QVERIFY(killed.killed);
        QVERIFY(!killed.steps.isEmpty());
        QCOMPARE(killed.steps.last(), step);
        checkNothingLost("after the kill");
        if (QTest::currentTestFailed())
            return;

        // Run again: it takes up where the killed run stopped.
        const Run again = rollback(0);
        QVERIFY(!again.killed);
        QCOMPARE(again.exitCode, 0);
        checkAsBeforeTheUpdate();
        if (QTest::currentTestFailed())
            return;

        // And a third run has nothing left to do.
        const Run third = rollback(0);
        QCOMPARE(third.exitCode, 0);
        QCOMPARE(third.steps, QByteArrayList());
        checkAsBeforeTheUpdate();
    }

    // What a killed run of the Updater or of Quillane left in the Updater folder and beside the
    // installed files goes with the next rollback, and nothing else does: a file of another
    // name, a user's copy ".X.backup" say, stays. The Updater's own files stay while an
    // Updater runs: it may be writing them.
    void leftoversOfAKilledRun_data()
    {
        QTest::addColumn<QString>("path"); // relative to the installation folder
        QTest::addColumn<bool>("updaterRuns");
        QTest::addColumn<bool>("removed");
        const QStringList ours{"Updater/lastUpdate.conf.zentrovia-temp.QwErTy", "Updater/.libnext.so-new.zentrovia-temp.QwErTy",
                               "Updater/.libnext.so.zentrovia-temp.QwErTy", "Updater/.readme.zentrovia-temp.QwErTy",
                               "Updater/.plugin.zentrovia-temp.QwErTy", ".readme.zentrovia-temp.QwErTy"};
        for (const QString& strPath : ours) {
            QTest::addRow("%s", qPrintable(strPath)) << strPath << false << true;
            QTest::addRow("%s, an Updater running", qPrintable(strPath)) << strPath << true << true;
        }
        const QStringList updaters{"Updater/Update.conf.zentrovia-temp.QwErTy", "Updater/unpackFailed.conf.zentrovia-temp.QwErTy",
                                   "Updater/Updatalog.txt.zentrovia-temp.QwErTy", "Updater/update.zip"};
        for (const QString& strPath : updaters) {
            QTest::addRow("%s", qPrintable(strPath)) << strPath << false << true;
            QTest::addRow("%s, an Updater running", qPrintable(strPath)) << strPath << true << false;
        }
        // Names without the programs' marker: a user's copies, or what an earlier Updater left
        // (which nothing tells from them).
        const QStringList others{"Updater/.Updater.zentrovia-temp.QwErTy", "Updater/.notes.zentrovia-temp.QwErTy",
                                 ".notes.zentrovia-temp.QwErTy", ".readme", "Updater/.config", "Updater/lastUpdate.conf.old",
                                 "Updater/update.zip.part", "Updater/Update.conf.zentrovia-temp.Qw-rTy",
                                 "Updater/lastUpdate.conf.QwErTy", "Updater/.libnext.so-new.QwErTy", "Updater/.libnext.so.QwErTy",
                                 "Updater/.readme.QwErTy", "Updater/.plugin.QwErTy", ".readme.QwErTy", ".readme.backup",
                                 ".plugin.240105", "Updater/Update.conf.QwErTy", "Updater/unpackFailed.conf.backup",
                                 "Updater/Updatalog.txt.240105"};
        for (const QString& strPath : others)
            QTest::addRow("%s", qPrintable(strPath)) << strPath << false << false;
    }

    void leftoversOfAKilledRun()
    {
        QFETCH(QString, path);
        QFETCH(bool, updaterRuns);
        QFETCH(bool, removed);
        setUp(false);
        QVERIFY(TestFiles::write(install(path), "left"));
        // A stand-in as the installation's Updater, running.
        QProcess running;
        if (updaterRuns) {
            QVERIFY(QFile::copy(QStringLiteral(STANDIN_BINARY), updater("Updater")));
            QVERIFY(QFile::setPermissions(updater("Updater"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            running.start(updater("Updater"), QStringList());
            QVERIFY(running.waitForStarted(5000));
            QTRY_VERIFY_WITH_TIMEOUT(TestFiles::read(updater("starts.txt")).contains("Updater started"), 5000);
        }

        const Run run = rollback(0);
        if (updaterRuns) {
            running.kill();
            running.waitForFinished(3000);
            QVERIFY(QFile::remove(updater("Updater")));
            QVERIFY(QFile::remove(updater("starts.txt")));
        }
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QFile::exists(install(path)), !removed);
        // What goes is named in the Updater's log, as the Updater names it.
        const QString strLogged = path.startsWith("Updater/") ? path.mid(8) : "../" + path;
        QCOMPARE(TestFiles::read(updater("Updatalog.txt")).contains(strLogged.toUtf8()), removed);
        if (!removed) {
            QCOMPARE(TestFiles::read(install(path)), QByteArray("left"));
            QVERIFY(QFile::remove(install(path)));
        }
        // The rollback itself is as without the leftover.
        checkAsBeforeTheUpdate();
    }

    // The rollback of version 4, with version 5 waiting, is killed after each of its steps and
    // the installation is taken up by the next run that would come: Quillane again, which
    // completes the rollback to version 3; or the Updater, which replaces nothing while the
    // rollback is unfinished, and Quillane after it. Then the Updater swaps in version 5.
    // Every time the installed files are one version's, complete, no copy is left beside
    // them, and the user's own files there are as they were.
    void nextRunAfterEachKill_data()
    {
        QTest::addColumn<bool>("ownFileSystem");
        QTest::addColumn<int>("killAfter");
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<bool>("updaterNext");
        const QByteArrayList oneFileSystem{"rollback-recorded lastUpdate.conf", "restored Zentrovia", "restored readme",
                                           "added-removed plugin", "added-note-removed plugin",
                                           "rollback-completed lastUpdate.conf"};
        const QByteArrayList ownFileSystem{"rollback-recorded lastUpdate.conf", "copy-written Zentrovia",
                                           "restored Zentrovia", "old-removed Zentrovia", "copy-written readme",
                                           "restored readme", "old-removed readme", "added-removed plugin",
                                           "added-note-removed plugin", "rollback-completed lastUpdate.conf"};
        for (const bool bOwn : {false, true}) {
            const QByteArrayList& steps = bOwn ? ownFileSystem : oneFileSystem;
            for (int i = 0; i < steps.size(); ++i) {
                for (const bool bUpdater : {false, true}) {
                    QTest::addRow("%s, after %s, then %s", bOwn ? "own file system" : "one file system",
                                  steps.at(i).constData(), bUpdater ? "the Updater" : "Quillane")
                        << bOwn << i + 1 << steps.at(i) << bUpdater;
                }
            }
        }
    }

    void nextRunAfterEachKill()
    {
        QFETCH(bool, ownFileSystem);
        QFETCH(int, killAfter);
        QFETCH(QByteArray, step);
        QFETCH(bool, updaterNext);
        setUpVersions(ownFileSystem);
        if (QTest::currentTestFailed())
            return;
        const Run killed = rollback(killAfter);
        QVERIFY(killed.killed);
        QCOMPARE(killed.steps.value(killed.steps.size() - 1), step);

        if (updaterNext && step == "rollback-completed lastUpdate.conf") {
            // The rollback is complete: the Updater installs the next update.
            QCOMPARE(replace(), 0);
            QCOMPARE(installed(), kVersion5);
            QCOMPARE(rollback(0).exitCode, 0);
            QCOMPARE(installed(), kVersion3);
            checkUsersFiles();
            return;
        }
        if (updaterNext) {
            // The rollback is unfinished: the Updater leaves every file as it is.
            const FileSet before = snapshot();
            QCOMPARE(replace(), 1);
            QCOMPARE(snapshot(), before);
        }

        // Quillane completes the rollback: version 3, the next update still waiting.
        const Run again = rollback(0);
        QVERIFY(!again.killed);
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(installed(), kVersion3);
        QCOMPARE(programsFiles(m_pRoot->path()), (QStringList{"Zentrovia", "libB.so", "readme"}));
        QCOMPARE(programsFiles(updater()), (QStringList{"Zentrovia-new", "plugin-new", "readme-new"}));
        checkUsersFiles();

        // And the Updater installs version 5 over it, whose backups give version 3 again.
        QCOMPARE(replace(), 0);
        QCOMPARE(installed(), kVersion5);
        QCOMPARE(programsFiles(m_pRoot->path()), (QStringList{"Zentrovia", "libB.so", "plugin", "readme"}));
        QCOMPARE(rollback(0).exitCode, 0);
        QCOMPARE(installed(), kVersion3);
        checkUsersFiles();
    }
};

ZENTRO_TEST_MAIN(TestRollbackKill)

#include "tst_rollbackkill.moc"
