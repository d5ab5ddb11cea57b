#include "cinstancelock.h"
#include "testenvironment.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// One instance per folder and key; the lock goes with its holder, whatever the environment.
class TestInstanceLock : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void secondHolderIsRefusedUntilTheFirstEnds()
    {
        auto first = std::make_unique<CInstanceLock>("RAQtpegl", "PMUpdateObject", m_dir.path());
        QVERIFY(first->tryLock());
        QCOMPARE(first->lockPath(), m_dir.path() + "/PMUpdateObject.lock");
        CInstanceLock second("RAQtpegl", "PMUpdateObject", m_dir.path());
        QVERIFY(!second.tryLock());
        QVERIFY(!second.tryLock()); // a refused attempt does not remove the holder's mark

        // Another program's key is independent.
        CInstanceLock other("PMFallback", "PMFallbackObject", m_dir.path());
        QVERIFY(other.tryLock());

        first.reset();
        CInstanceLock third("RAQtpegl", "PMUpdateObject", m_dir.path());
        QVERIFY(third.tryLock());
    }

    // Qt's own keys were derived from the temporary folder: an instance started with another
    // TMPDIR ran beside the first.
    void environmentDoesNotMatter_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::newRow("TMPDIR") << QByteArray("TMPDIR");
        QTest::newRow("XDG_RUNTIME_DIR") << QByteArray("XDG_RUNTIME_DIR");
        QTest::newRow("HOME") << QByteArray("HOME");
    }

    void environmentDoesNotMatter()
    {
        QFETCH(QByteArray, variable);
        const QByteArray previous = qgetenv(variable.constData());
        auto restore = qScopeGuard([&] { qputenv(variable.constData(), previous); });
        QTemporaryDir elsewhere;
        CInstanceLock first("RAQtpegl", "PMUpdateObject", m_dir.path());
        QVERIFY(first.tryLock());
        qputenv(variable.constData(), elsewhere.path().toUtf8());
        CInstanceLock second("RAQtpegl", "PMUpdateObject", m_dir.path());
        QVERIFY(!second.tryLock());
    }

    void defaultFolderIsTheExecutables()
    {
        CInstanceLock lock("RAQtpegl", "PMUpdateObject");
        QCOMPARE(lock.lockPath(), QCoreApplication::applicationDirPath() + "/PMUpdateObject.lock");
        QCOMPARE(CInstanceLock::executableDir(), QCoreApplication::applicationDirPath());
    }

    // A program the holder starts (the restarted main program) must not keep the lock.
    void startedProgramDoesNotInheritTheLock()
    {
        auto first = std::make_unique<CInstanceLock>("RAQtpegl", "PMUpdateObject", m_dir.path());
        QVERIFY(first->tryLock());
        QProcess child;
        child.start("sleep", {"5"});
        QVERIFY(child.waitForStarted());
        first.reset();
        CInstanceLock second("RAQtpegl", "PMUpdateObject", m_dir.path());
        QVERIFY(second.tryLock());
        child.kill();
        child.waitForFinished();
    }

    void folderThatCannotHoldTheLockRefuses()
    {
        CInstanceLock lock("RAQtpegl", "PMUpdateObject", m_dir.filePath("missing"));
        QVERIFY(!lock.tryLock());
    }
};

ZENTRO_TEST_MAIN(TestInstanceLock)

#include "tst_instancelock.moc"
