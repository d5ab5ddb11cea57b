#include "filereplacer.h"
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
    };

    Run replace(int nKillAfter)
    {
        QProcess process;
        process.start(QStringLiteral(SWAPSTEPPER_BINARY),
                      nKillAfter > 0 ? QStringList{updater(), "kill", QString::number(nKillAfter)} : QStringList{updater()});
        Run run;
        if (!process.waitForFinished(20000))
            return run;
        run.killed = process.exitStatus() == QProcess::CrashExit;
        run.exitCode = process.exitCode();
        const QByteArray output = process.readAllStandardOutput();
        const int nAt = output.lastIndexOf("steps ");
        run.steps = nAt >= 0 ? output.mid(nAt + 6).trimmed().toInt() : output.count('\n');
        return run;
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
        QCOMPARE(left, (QStringList{"Zentrovia-old", "installation.lock", "plugin-added", "readme-old"}));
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
        QCOMPARE(left, (QStringList{"Zentrovia-new", "installation.lock", "plugin-added", "readme-old"}));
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
        QCOMPARE(whole.steps, 13); // four for each file, one more where an old "-added" goes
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
        QCOMPARE(whole.steps, 14); // one more for Zentrovia: its undoing takes two
        checkBlocked();

        for (int nStep = 1; nStep <= whole.steps; ++nStep) {
            killedAfterStepAndRunAgain(nStep, true);
            if (QTest::currentTestFailed())
                return;
        }
    }
};

ZENTRO_TEST_MAIN(TestSwapKill)

#include "tst_swapkill.moc"
