#include "filereplacer.h"
#include "replacementsteps.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QProcess>
#include <QtTest>

namespace {

// A file of the installation, its content before and after the update.
struct Swapped
{
    QString name;
    QByteArray before; // null: not installed before the update
    QByteArray after;
};

const QList<Swapped> kFiles = {
    {"Zentrovia", "old main program", "new main program"},
    {"plugin", QByteArray(), "added by the update"},
    {"readme", "old readme", "new readme"},
};

// The files of the installation, by name, with their contents.
using FileSet = QMap<QString, QByteArray>;

// Three versions of an installation. Version 3 replaced every file of version 2 and added
// readme; version 4 replaces all but libB.so and adds plugin.
FileSet versionFiles(int nVersion)
{
    switch (nVersion) {
    case 2:
        return {{"Zentrovia", "main 2"}, {"libA.so", "libA 2"}, {"libB.so", "libB 2"}};
    case 3:
        return {{"Zentrovia", "main 3"}, {"libA.so", "libA 3"}, {"libB.so", "libB 3"}, {"readme", "readme 3"}};
    case 4:
        return {{"Zentrovia", "main 4"}, {"libA.so", "libA 4"}, {"libB.so", "libB 3"}, {"readme", "readme 4"},
                {"plugin", "plugin 4"}};
    }
    return FileSet();
}

} // namespace

// The process that replaces the waiting files is killed right after each of its steps in
// turn; whatever the moment, both the installed and the new content of every file survive
// under names that the next run finds, no "-new" file ever holds old content, and the next
// run completes the replacement exactly as an uninterrupted one.
class TestSwapKill : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_pRoot = nullptr;

    QString install(const QString& strName) const { return m_pRoot->filePath(strName); }
    QString updater(const QString& strName = QString()) const
    {
        return m_pRoot->filePath("Updater" + (strName.isEmpty() ? QString() : "/" + strName));
    }

    void write(const QString& strPath, const QByteArray& data)
    {
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }

    // The installation before run 2: new files waiting, backups of an earlier update.
    void setUp()
    {
        delete m_pRoot;
        m_pRoot = new QTemporaryDir;
        QVERIFY(QDir().mkpath(updater()));
        for (const Swapped& file : kFiles) {
            if (!file.before.isNull())
                write(install(file.name), file.before);
            write(updater(file.name + "-new"), file.after);
        }
        write(updater("Zentrovia-old"), "main program two updates ago");
        write(updater("readme-added"), QByteArray()); // the update before added it
    }

    struct Run
    {
        bool killed = false;
        int exitCode = -1;
        int steps = 0;
        QByteArrayList stepNames; // "STEP NAME" of each step, in order
    };

    // The Updater's replacement (swapstepper) or Quillane's rollback (quillanestepper) of the
    // installation, killed after the given step (0: not killed).
    Run runStepper(const char* pszBinary, int nKillAfter)
    {
        QProcess process;
        process.start(QString::fromLocal8Bit(pszBinary),
                      nKillAfter > 0 ? QStringList{updater(), "kill", QString::number(nKillAfter)} : QStringList{updater()});
        Run run;
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished(3000);
            return run;
        }
        run.killed = process.exitStatus() == QProcess::CrashExit;
        run.exitCode = process.exitCode();
        const QByteArray output = process.readAllStandardOutput();
        for (const QByteArray& line : output.split('\n')) {
            const int nSpace = line.indexOf(' ');
            if (nSpace > 0 && line.left(nSpace).toInt() > 0)
                run.stepNames << line.mid(nSpace + 1);
        }
        const int nAt = output.lastIndexOf("steps ");
        run.steps = nAt >= 0 ? output.mid(nAt + 6).trimmed().toInt() : output.count('\n');
        return run;
    }

    Run replace(int nKillAfter) { return runStepper(SWAPSTEPPER_BINARY, nKillAfter); }
    Run rollback(int nKillAfter) { return runStepper(QUILLANE_STEPPER_BINARY, nKillAfter); }

    // Version 3 installed by an update over version 2 (its backups kept), version 4 waiting.
    void setUpVersions()
    {
        delete m_pRoot;
        m_pRoot = new QTemporaryDir;
        QVERIFY(QDir().mkpath(updater()));
        const FileSet two = versionFiles(2), three = versionFiles(3), four = versionFiles(4);
        for (auto it = two.cbegin(); it != two.cend(); ++it)
            write(install(it.key()), it.value());
        for (auto it = three.cbegin(); it != three.cend(); ++it)
            write(updater(it.key() + "-new"), it.value());
        FileReplacer replacer;
        QStringList failed;
        QVERIFY(replacer.replaceNewFiles(updater(), &failed));
        QCOMPARE(failed, QStringList());
        QCOMPARE(installed(), three);
        for (auto it = four.cbegin(); it != four.cend(); ++it) {
            if (three.value(it.key()) != it.value())
                write(updater(it.key() + "-new"), it.value());
        }
    }

    // The files of the installation folder, hidden ones aside.
    FileSet installed() const
    {
        FileSet files;
        for (const QString& strName : QDir(m_pRoot->path()).entryList(QDir::Files, QDir::Name))
            files.insert(strName, TestFiles::read(install(strName)));
        return files;
    }

    QStringList hiddenInstalled() const
    {
        return QDir(m_pRoot->path()).entryList({".*"}, QDir::Files | QDir::Hidden, QDir::Name);
    }

    // The Updater folder's files, the Updater's log (which names what Quillane removed) aside.
    QStringList updaterListing() const
    {
        QStringList names = QDir(updater()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        names.removeAll("Updatalog.txt");
        return names;
    }

    QStringList contentsHolding(const QByteArray& content, const QStringList& paths) const
    {
        QStringList holders;
        for (const QString& strPath : paths) {
            if (QFile::exists(strPath) && TestFiles::read(strPath) == content)
                holders << strPath;
        }
        return holders;
    }

    void checkNothingLost(int nStep)
    {
        for (const Swapped& file : kFiles) {
            const QString strNew = updater(file.name + "-new");
            QVERIFY2(contentsHolding(file.after, {install(file.name), strNew}).size() >= 1,
                     qPrintable(QString("%1: new content lost after step %2").arg(file.name).arg(nStep)));
            if (QFile::exists(strNew))
                QVERIFY2(TestFiles::read(strNew) == file.after,
                         qPrintable(QString("%1-new holds other content after step %2").arg(file.name).arg(nStep)));
            if (!file.before.isNull()) {
                const QStringList places{install(file.name), updater(file.name + "-old.pending"), updater(file.name + "-old")};
                QVERIFY2(!contentsHolding(file.before, places).isEmpty(),
                         qPrintable(QString("%1: installed content lost after step %2").arg(file.name).arg(nStep)));
            }
        }
    }

    void checkCompleted()
    {
        for (const Swapped& file : kFiles) {
            QCOMPARE(TestFiles::read(install(file.name)), file.after);
            QVERIFY(!QFile::exists(updater(file.name + "-new")));
            if (file.before.isNull()) {
                QVERIFY(QFile::exists(updater(file.name + "-added")));
                QVERIFY(!QFile::exists(updater(file.name + "-old")));
            } else {
                QCOMPARE(TestFiles::read(updater(file.name + "-old")), file.before);
                QVERIFY(!QFile::exists(updater(file.name + "-added")));
            }
        }
        const QStringList left = QDir(updater()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        // The lock over the installation's files stays for the next run.
        QCOMPARE(left, (QStringList{"Zentrovia-old", "installation.lock", "lastUpdate.conf", "plugin-added", "readme-old"}));
    }

    // The installation before run 2, with a folder in the place of Zentrovia's backup.
    void setUpBlocked()
    {
        setUp();
        QVERIFY(QFile::remove(updater("Zentrovia-old")));
        QVERIFY(QDir().mkpath(updater("Zentrovia-old/inside")));
    }

    // Zentrovia's replacement was undone and waits; the others are complete.
    void checkBlocked()
    {
        QCOMPARE(TestFiles::read(install("Zentrovia")), kFiles.at(0).before);
        QCOMPARE(TestFiles::read(updater("Zentrovia-new")), kFiles.at(0).after);
        QVERIFY(QFileInfo(updater("Zentrovia-old/inside")).isDir());
        for (const Swapped& file : kFiles.mid(1))
            QCOMPARE(TestFiles::read(install(file.name)), file.after);
        QCOMPARE(TestFiles::read(updater("readme-old")), kFiles.at(2).before);
        const QStringList left = QDir(updater()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QCOMPARE(left, (QStringList{"Zentrovia-new", "installation.lock", "lastUpdate.conf", "plugin-added", "readme-old"}));
    }

    // A replacement from the installation of setUp() (of setUpBlocked() with bBlocked),
    // killed after the step; then the next run, which takes up where the killed one stopped
    // and ends as an uninterrupted run does.
    void killedAfterStepAndRunAgain(int nStep, bool bBlocked)
    {
        if (bBlocked)
            setUpBlocked();
        else
            setUp();
        const Run killed = replace(nStep);
        QVERIFY2(killed.killed, qPrintable(QString("step %1").arg(nStep)));
        checkNothingLost(nStep);
        if (QTest::currentTestFailed())
            return;

        const Run next = replace(0);
        QVERIFY(!next.killed);
        QCOMPARE(next.exitCode, bBlocked ? 1 : 0);
        if (bBlocked)
            checkBlocked();
        else
            checkCompleted();
    }

private slots:
    void cleanupTestCase()
    {
        delete m_pRoot;
    }

    void killedAfterEachStep()
    {
        setUp();
        const Run whole = replace(0);
        QVERIFY(!whole.killed);
        QCOMPARE(whole.exitCode, 0);
        // The record of the update before and after; six for each file, one more where an old
        // "-added" goes.
        QCOMPARE(whole.steps, 21);
        checkCompleted();

        for (int nStep = 1; nStep <= whole.steps; ++nStep) {
            killedAfterStepAndRunAgain(nStep, false);
            if (QTest::currentTestFailed())
                return;

            // And the rollback finds the backups that an uninterrupted run leaves.
            FileReplacer replacer;
            QVERIFY(replacer.rollbackOldFiles(updater()));
            for (const Swapped& file : kFiles) {
                QCOMPARE(QFile::exists(install(file.name)), !file.before.isNull());
                if (!file.before.isNull())
                    QCOMPARE(TestFiles::read(install(file.name)), file.before);
            }
        }
    }

    // A backup that cannot take its name: the replacement of that file is undone, and a kill
    // at any step of it, the undoing included, loses nothing either.
    void backupThatCannotBeCommittedKilledAfterEachStep()
    {
        setUpBlocked();
        const Run whole = replace(0);
        QVERIFY(!whole.killed);
        QCOMPARE(whole.exitCode, 1);
        // One more for Zentrovia, whose undoing takes two, and one for the record that it failed.
        QCOMPARE(whole.steps, 22);
        checkBlocked();

        for (int nStep = 1; nStep <= whole.steps; ++nStep) {
            killedAfterStepAndRunAgain(nStep, true);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Version 4 replaced over version 3, then rolled back: each gives exactly its version's
    // files, and the rollback leaves no backup of an earlier update for another one to find.
    void versionFourThenRollback()
    {
        setUpVersions();
        const Run update = replace(0);
        QCOMPARE(update.exitCode, 0);
        QCOMPARE(update.stepNames, versionFourSteps());
        QCOMPARE(installed(), versionFiles(4));
        const Run undo = rollback(0);
        QCOMPARE(undo.exitCode, 0);
        QCOMPARE(installed(), versionFiles(3));
        QCOMPARE(updaterListing(), QStringList{"installation.lock"});
    }

    // The replacement of version 4 is killed after each of its steps, and the installation is
    // taken up by the next run that would come: the Updater again, which completes version 4
    // (and a rollback of it then gives version 3); or Quillane, which gives version 3, and
    // the Updater after it, which then swaps in nothing. Every time the installed files are
    // one version's, complete, and no copy is left beside them.
    void nextRunAfterEachKill_data()
    {
        addRowsOfAKillAfterEachStep();
    }

    void nextRunAfterEachKill()
    {
        QFETCH(int, killAfter);
        QFETCH(QByteArray, step);
        QFETCH(bool, quillaneNext);
        setUpVersions();
        const Run killed = replace(killAfter);
        QVERIFY(killed.killed);
        QCOMPARE(killed.stepNames.value(killed.stepNames.size() - 1), step);

        if (!quillaneNext) {
            const Run next = replace(0);
            QVERIFY(!next.killed);
            QCOMPARE(next.exitCode, 0);
            QCOMPARE(installed(), versionFiles(4));
            QCOMPARE(hiddenInstalled(), QStringList());
            const Run undo = rollback(0);
            QCOMPARE(undo.exitCode, 0);
            QCOMPARE(installed(), versionFiles(3));
            QCOMPARE(updaterListing(), QStringList{"installation.lock"});
            return;
        }

        // Quillane undoes what the update changed and discards what it did not get to.
        const Run undo = rollback(0);
        QVERIFY(!undo.killed);
        QCOMPARE(undo.exitCode, 0);
        QCOMPARE(installed(), versionFiles(3));
        QCOMPARE(hiddenInstalled(), QStringList());
        QCOMPARE(updaterListing(), QStringList{"installation.lock"});
        const Run after = replace(0);
        QCOMPARE(after.exitCode, 0);
        QCOMPARE(after.stepNames, QByteArrayList());
        QCOMPARE(installed(), versionFiles(3));
    }
};

ZENTRO_TEST_MAIN(TestSwapKill)

#include "tst_swapkill.moc"
