#include "testenvironment.h"
#include "testfiles.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

using Snapshot = QMap<QString, QByteArray>;

// A file of the installation: before the waiting update, the update, and the backup that the
// update before left.
struct Waiting
{
    QString name;
    QByteArray installed; // null: not installed yet
    QByteArray update;
    QByteArray backup;    // null: none
};

const QList<Waiting> kFiles = {
    {"Zentrovia", "main program 4", "main program 5", "main program 3"},
    {"plugin", QByteArray(), "added by 5", QByteArray()},
};

// The state of a process as /proc shows it: 'T' while it is stopped.
char processState(qint64 nPid)
{
    const QByteArray stat = TestFiles::read(QString("/proc/%1/stat").arg(nPid));
    const int nAt = stat.lastIndexOf(')');
    return nAt >= 0 && nAt + 2 < stat.size() ? stat.at(nAt + 2) : '?';
}

} // namespace

// Quillane run while a replacement is in the middle of its work: the replacement is halted
// right after each of its steps in turn, and Quillane, run as its dialog's "确定" runs it,
// must find the installation busy and change nothing, not even the pending backup of the
// file being replaced. The replacement then completes as an undisturbed one, and a rollback
// afterwards gives the installation as it was before the update.
class TestRollbackBusy : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_pRoot = nullptr;

    QString install(const QString& strName = QString()) const { return m_pRoot->filePath(strName); }
    QString updater(const QString& strName = QString()) const
    {
        return m_pRoot->filePath("Updater" + (strName.isEmpty() ? QString() : "/" + strName));
    }

    void setUp()
    {
        delete m_pRoot;
        m_pRoot = new QTemporaryDir;
        QVERIFY(QDir().mkpath(updater()));
        for (const Waiting& file : kFiles) {
            if (!file.installed.isNull())
                QVERIFY(TestFiles::write(install(file.name), file.installed));
            if (!file.backup.isNull())
                QVERIFY(TestFiles::write(updater(file.name + "-old"), file.backup));
            QVERIFY(TestFiles::write(updater(file.name + "-new"), file.update));
        }
    }

    // Every file of both folders with its content; the programs' lock files aside.
    Snapshot snapshot() const
    {
        Snapshot files;
        for (const QString& strDir : {install(), updater()}) {
            for (const QString& strName : QDir(strDir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                if (!strName.endsWith(".lock"))
                    files.insert(strDir + "/" + strName, TestFiles::read(strDir + "/" + strName));
            }
        }
        return files;
    }

    // Quillane's rollback in a process of its own; its exit code and what it printed.
    QPair<int, QByteArray> rollback()
    {
        QProcess quillane;
        quillane.start(QStringLiteral(QUILLANE_STEPPER_BINARY), {updater()});
        if (!quillane.waitForFinished(20000) || quillane.exitStatus() != QProcess::NormalExit) {
            quillane.kill();
            quillane.waitForFinished(3000);
            return {-1, QByteArray()};
        }
        return {quillane.exitCode(), quillane.readAllStandardOutput()};
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestEnvironment::inPrivateNetwork(), "run through netns-run");
    }

    void cleanupTestCase()
    {
        delete m_pRoot;
    }

    void quillaneDuringEachStep_data()
    {
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<QByteArray>("step");
        const QByteArrayList steps{"update-recorded lastUpdate.conf", "backup-copied Zentrovia", "backup-written Zentrovia",
                                   "copy-written Zentrovia", "installed Zentrovia", "new-removed Zentrovia",
                                   "backup-committed Zentrovia", "backup-copied plugin", "backup-written plugin",
                                   "copy-written plugin", "installed plugin", "new-removed plugin",
                                   "backup-committed plugin", "update-completed lastUpdate.conf"};
        for (int i = 0; i < steps.size(); ++i)
            QTest::addRow("after %s", steps.at(i).constData()) << i + 1 << steps.at(i);
    }

    void quillaneDuringEachStep()
    {
        QFETCH(int, stopAfter);
        QFETCH(QByteArray, step);
        setUp();

        // The replacement, halted right after the step.
        QProcess replacement;
        replacement.start(QStringLiteral(SWAPSTEPPER_BINARY), {updater(), "stop", QString::number(stopAfter)});
        QVERIFY(replacement.waitForStarted(5000));
        const QByteArray expected = QByteArray::number(stopAfter) + " " + step + "\n";
        QByteArray output;
        QElapsedTimer clock;
        clock.start();
        while (!(output.endsWith(expected) && processState(replacement.processId()) == 'T')
               && clock.elapsed() < 10000) {
            replacement.waitForReadyRead(5);
            output += replacement.readAllStandardOutput();
        }
        QVERIFY2(output.endsWith(expected), output.constData());
        QCOMPARE(processState(replacement.processId()), 'T');

        // Quillane meanwhile: busy, nothing changed.
        const Snapshot before = snapshot();
        const QPair<int, QByteArray> busy = rollback();
        QCOMPARE(busy.first, 3);
        QCOMPARE(snapshot(), before);

        // The replacement goes on and completes.
        QVERIFY(::kill(pid_t(replacement.processId()), SIGCONT) == 0);
        QVERIFY(replacement.waitForFinished(20000));
        QCOMPARE(replacement.exitStatus(), QProcess::NormalExit);
        QCOMPARE(replacement.exitCode(), 0);
        for (const Waiting& file : kFiles) {
            QCOMPARE(TestFiles::read(install(file.name)), file.update);
            QVERIFY(!QFile::exists(updater(file.name + "-new")));
            if (file.installed.isNull())
                QVERIFY(QFile::exists(updater(file.name + "-added")));
            else
                QCOMPARE(TestFiles::read(updater(file.name + "-old")), file.installed);
        }

        // Now the rollback runs, and gives back what was installed before the update.
        const QPair<int, QByteArray> done = rollback();
        QCOMPARE(done.first, 0);
        for (const Waiting& file : kFiles)
            QCOMPARE(TestFiles::read(install(file.name)), file.installed.isNull() ? QByteArray("<missing>") : file.installed);
        // The Updater's log names the file that the update added and the rollback removed.
        QCOMPARE(snapshot().keys(), (QStringList{updater("Updatalog.txt"), install("Zentrovia")}));
        QVERIFY(TestFiles::read(updater("Updatalog.txt")).endsWith("Quillane's rollback removed: ../plugin"));
    }
};

ZENTRO_TEST_MAIN(TestRollbackBusy)

#include "tst_rollbackbusy.moc"
