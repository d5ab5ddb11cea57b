#include "clastupdate.h"
#include "filereplacer.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QtTest>

#include <sys/stat.h>

namespace {

int modeOf(const QString& strPath)
{
    struct stat st;
    return ::lstat(QFile::encodeName(strPath).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

// The "-new"/"-old" files and their exchange, on real files of a temporary installation:
// the installation folder with the Updater folder inside.
class TestFileReplacer : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_pRoot = nullptr;

    QString install(const QString& strName = QString()) const { return m_pRoot->filePath(strName); }
    QString updater(const QString& strName = QString()) const
    {
        return m_pRoot->filePath("Updater" + (strName.isEmpty() ? QString() : "/" + strName));
    }

    static void write(const QString& strPath, const QByteArray& data, int nMode = 0644)
    {
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(data), qint64(data.size()));
        file.close();
        QVERIFY(::chmod(QFile::encodeName(strPath).constData(), mode_t(nMode)) == 0);
    }

    // What a folder holds, hidden files included, by name.
    static QStringList listing(const QString& strDir)
    {
        return QDir(strDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

private slots:
    void init()
    {
        m_pRoot = new QTemporaryDir;
        QVERIFY(m_pRoot->isValid());
        QVERIFY(QDir().mkpath(updater()));
    }

    void cleanup()
    {
        delete m_pRoot;
        m_pRoot = nullptr;
    }

    void listsAndPendingUpdates_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("newFiles");
        QTest::addColumn<bool>("pending");
        QTest::newRow("nothing") << QStringList() << QStringList() << false;
        QTest::newRow("only the Updater's own") << QStringList{"Updater-new"} << QStringList{"Updater-new"} << false;
        QTest::newRow("the Updater's and another")
            << QStringList{"Updater-new", "Zentrovia-new"} << QStringList{"Updater-new", "Zentrovia-new"} << true;
        QTest::newRow("sorted by name") << QStringList{"b-new", "a-new", "a-old", "new"}
                                        << QStringList{"a-new", "b-new"} << true;
        QTest::newRow("case matters") << QStringList{"updater-new"} << QStringList{"updater-new"} << true;
        QTest::newRow("pending backups are not waiting files")
            << QStringList{"a-old.pending", "b-new.part"} << QStringList() << false;
    }

    void listsAndPendingUpdates()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, newFiles);
        QFETCH(bool, pending);
        for (const QString& strName : qAsConst(files))
            write(updater(strName), "x");
        QStringList listed;
        FileReplacer::listNewFiles(updater(), listed);
        QCOMPARE(listed, newFiles);
        QCOMPARE(FileReplacer::hasNewFiles(updater()), !newFiles.isEmpty());
        QCOMPARE(FileReplacer::hasPendingUpdate(updater()), pending);
    }

    void linksAreNotListed()
    {
        write(install("elsewhere"), "x");
        QVERIFY(QFile::link(install("elsewhere"), updater("Zentrovia-new")));
        QVERIFY(QFile::link(install("elsewhere"), updater("Zentrovia-old")));
        QStringList listed;
        FileReplacer::listNewFiles(updater(), listed);
        QCOMPARE(listed, QStringList());
        FileReplacer::listOldFiles(updater(), listed);
        QCOMPARE(listed, QStringList());
        QVERIFY(!FileReplacer::hasPendingUpdate(updater()));
    }

    void swapFileContents()
    {
        write(install("a"), "first", 0755);
        write(updater("b"), "second", 0640);
        QVERIFY(FileReplacer::swapFileContents(install("a"), updater("b")));
        QCOMPARE(TestFiles::read(install("a")), QByteArray("second"));
        QCOMPARE(TestFiles::read(updater("b")), QByteArray("first"));
        // The permission bits go with the content.
        QCOMPARE(modeOf(install("a")), 0640);
        QCOMPARE(modeOf(updater("b")), 0755);
        QCOMPARE(listing(install()), (QStringList{"Updater", "a"}));
        QCOMPARE(listing(updater()), QStringList{"b"});
    }

    void swapFileContentsCopiesWhenOnlyFirstExists()
    {
        write(updater("a"), "only", 0750);
        QVERIFY(FileReplacer::swapFileContents(updater("a"), install("a")));
        QCOMPARE(TestFiles::read(install("a")), QByteArray("only"));
        QCOMPARE(TestFiles::read(updater("a")), QByteArray("only"));
        QCOMPARE(modeOf(install("a")), 0750);

        QVERIFY(!FileReplacer::swapFileContents(updater("missing"), install("a")));
        QCOMPARE(TestFiles::read(install("a")), QByteArray("only"));
    }

    void failedSwapChangesNothing()
    {
        // A folder holds the second name: it cannot be replaced.
        write(updater("a"), "content");
        QVERIFY(QDir().mkpath(install("a/inside")));
        QVERIFY(!FileReplacer::swapFileContents(updater("a"), install("a")));
        QCOMPARE(TestFiles::read(updater("a")), QByteArray("content"));
        QVERIFY(QFileInfo(install("a")).isDir());
        QCOMPARE(listing(updater()), QStringList{"a"});
        QCOMPARE(listing(install()), (QStringList{"Updater", "a"}));
    }

    void swapFilesNeedsBoth()
    {
        write(updater("a-old"), "old");
        QVERIFY(!FileReplacer::swapFiles(updater("a-old"), install("a")));
        QVERIFY(!QFile::exists(install("a")));
        QVERIFY(!FileReplacer::swapFiles(install("a"), updater("a-old")));
        write(install("a"), "new");
        QVERIFY(FileReplacer::swapFiles(updater("a-old"), install("a")));
        QCOMPARE(TestFiles::read(install("a")), QByteArray("old"));
        QCOMPARE(TestFiles::read(updater("a-old")), QByteArray("new"));
    }

    void installFileKeepsAProgramExecutable()
    {
        write(install("Vostrel"), "old program", 0755);
        write(updater("Vostrel-new"), "new program", 0644); // as unpacked from an archive without modes
        QVERIFY(FileReplacer::installFile(updater("Vostrel-new"), install("Vostrel")));
        QCOMPARE(TestFiles::read(install("Vostrel")), QByteArray("new program"));
        QCOMPARE(modeOf(install("Vostrel")), 0755);
        QCOMPARE(TestFiles::read(updater("Vostrel-new")), QByteArray("new program"));
        QCOMPARE(listing(install()), (QStringList{"Updater", "Vostrel"}));
    }

    void installFileReplacesAPlantedLink()
    {
        write(install("victim"), "precious");
        QVERIFY(QFile::link(install("victim"), install("target")));
        write(updater("source"), "new");
        QVERIFY(FileReplacer::installFile(updater("source"), install("target")));
        QVERIFY(!QFileInfo(install("target")).isSymLink());
        QCOMPARE(TestFiles::read(install("victim")), QByteArray("precious"));
        QCOMPARE(TestFiles::read(install("target")), QByteArray("new"));
    }

    void replaceNewFiles()
    {
        write(install("Zentrovia"), "old main", 0755);
        write(updater("Zentrovia-new"), "new main", 0755);
        write(updater("Zentrovia-old"), "older main"); // from an update before
        write(install("lib.so"), "old lib");
        write(updater("lib.so-new"), "new lib");
        write(updater("readme.txt-new"), "added"); // not installed yet
        write(updater("Updater-new"), "new updater", 0755);
        write(updater("Updater"), "running updater", 0755);
        write(updater("a-new-new"), "its name ends in -new");

        FileReplacer replacer;
        QStringList failed;
        QVERIFY(replacer.replaceNewFiles(updater(), &failed));
        QCOMPARE(failed, QStringList());

        QCOMPARE(TestFiles::read(install("Zentrovia")), QByteArray("new main"));
        QCOMPARE(TestFiles::read(updater("Zentrovia-old")), QByteArray("old main"));
        QCOMPARE(modeOf(install("Zentrovia")), 0755);
        QCOMPARE(modeOf(updater("Zentrovia-old")), 0755);
        QCOMPARE(TestFiles::read(install("lib.so")), QByteArray("new lib"));
        QCOMPARE(TestFiles::read(updater("lib.so-old")), QByteArray("old lib"));
        QCOMPARE(TestFiles::read(install("readme.txt")), QByteArray("added"));
        QCOMPARE(TestFiles::read(install("a-new")), QByteArray("its name ends in -new"));
        // An added file has nothing to go back to: it is marked as added, not "restored".
        QCOMPARE(TestFiles::read(updater("readme.txt-added")), QByteArray());
        QCOMPARE(TestFiles::read(updater("Updater")), QByteArray("running updater"));
        QCOMPARE(listing(updater()), (QStringList{"Updater", "Updater-new", "Zentrovia-old", "a-new-added", "lastUpdate.conf",
                                                  "lib.so-old", "readme.txt-added"}));
        QCOMPARE(listing(install()), (QStringList{"Updater", "Zentrovia", "a-new", "lib.so", "readme.txt"}));

        // Nothing waits any more.
        QVERIFY(!FileReplacer::hasPendingUpdate(updater()));
    }

    void replacingAnAddedFileAgainKeepsItsContent()
    {
        write(install("readme.txt"), "added by the last update");
        write(updater("readme.txt-added"), QByteArray());
        write(updater("readme.txt-new"), "second version");
        FileReplacer replacer;
        QVERIFY(replacer.replaceNewFiles(updater()));
        QCOMPARE(TestFiles::read(updater("readme.txt-old")), QByteArray("added by the last update"));
        QVERIFY(!QFile::exists(updater("readme.txt-added")));
        QCOMPARE(TestFiles::read(install("readme.txt")), QByteArray("second version"));
    }

    void failedReplacementKeepsBothFiles()
    {
        // X cannot be replaced (a folder holds its name); Y can.
        QVERIFY(QDir().mkpath(install("X/inside")));
        write(updater("X-new"), "new X");
        write(updater("X-old"), "backup of X");
        write(install("Y"), "old Y");
        write(updater("Y-new"), "new Y");

        FileReplacer replacer;
        QStringList failed;
        QVERIFY(replacer.replaceNewFiles(updater(), &failed));
        QCOMPARE(failed, QStringList{"X"});
        QCOMPARE(TestFiles::read(updater("X-new")), QByteArray("new X"));
        QCOMPARE(TestFiles::read(updater("X-old")), QByteArray("backup of X"));
        QVERIFY(QFileInfo(install("X")).isDir());
        QCOMPARE(TestFiles::read(install("Y")), QByteArray("new Y"));
        QCOMPARE(listing(updater()), (QStringList{"X-new", "X-old", "Y-old", "lastUpdate.conf"}));
        // It still waits for the next run.
        QVERIFY(FileReplacer::hasPendingUpdate(updater()));
    }

    // A replacement of readme (now "readme 4" over "readme 3") and lib.so, ended at some point:
    // what is completed without the replacement itself, and what is left to it.
    void replacementCutShort_data()
    {
        QTest::addColumn<QString>("state");       // of the record naming readme and lib.so
        QTest::addColumn<bool>("readmeNewLeft");  // readme-new still there
        QTest::addColumn<bool>("libWaits");       // lib.so-new waits, not yet replaced
        QTest::addColumn<bool>("cutShort");
        QTest::addColumn<QString>("stateAfter");
        // The last file's X-new is gone, its backup still pending.
        QTest::newRow("after the last file's new content") << "replacing" << false << false << true << "replaced";
        // Another file waits: its replacement ends the program first, and completes both.
        QTest::newRow("another file waits") << "replacing" << false << true << true << "replacing";
        // readme's X-new is still there: the replacement finishes it.
        QTest::newRow("its new content waits") << "replacing" << true << false << false << "replacing";
        // Quillane's to finish: the Updater leaves it.
        QTest::newRow("rollback unfinished") << "rollingBack" << false << false << false << "rollingBack";
    }

    void replacementCutShort()
    {
        QFETCH(QString, state);
        QFETCH(bool, readmeNewLeft);
        QFETCH(bool, libWaits);
        QFETCH(bool, cutShort);
        QFETCH(QString, stateAfter);
        const QJsonObject record{{"state", state}, {"files", QJsonArray{"lib.so", "readme"}}};
        QVERIFY(TestFiles::write(updater("lastUpdate.conf"), QJsonDocument(record).toJson()));
        write(install("readme"), "readme 4");
        write(updater("readme-old.pending"), "readme 3");
        if (readmeNewLeft)
            write(updater("readme-new"), "readme 4");
        write(install("lib.so"), libWaits ? "lib 3" : "lib 4");
        if (libWaits)
            write(updater("lib.so-new"), "lib 4");
        else
            write(updater("lib.so-old"), "lib 3");
        const QStringList before = listing(updater());

        FileReplacer replacer;
        QCOMPARE(FileReplacer::isCutShort(updater()), cutShort);
        QCOMPARE(replacer.finishCutShort(updater()), cutShort);
        QVERIFY(!FileReplacer::isCutShort(updater()));
        QCOMPARE(QJsonDocument::fromJson(TestFiles::read(updater("lastUpdate.conf"))).object().value("state").toString(),
                 stateAfter);
        // No installed file changes.
        QCOMPARE(TestFiles::read(install("readme")), QByteArray("readme 4"));
        QCOMPARE(TestFiles::read(install("lib.so")), libWaits ? QByteArray("lib 3") : QByteArray("lib 4"));
        if (!cutShort) {
            QCOMPARE(listing(updater()), before);
            return;
        }
        QCOMPARE(TestFiles::read(updater("readme-old")), QByteArray("readme 3"));
        QVERIFY(!QFile::exists(updater("readme-old.pending")));
        QCOMPARE(QFile::exists(updater("lib.so-new")), libWaits);
        QCOMPARE(FileReplacer::isUpdateUnfinished(updater()), libWaits);
    }

    void backupThatCannotBeCommitted_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("addedBefore");
        QTest::addColumn<QStringList>("left");
        // A folder holds the name the backup is to get.
        QTest::newRow("X-old taken") << true << false << QStringList{"X-new", "X-old", "Y-old", "lastUpdate.conf"};
        // The update before added X: its note still says so afterwards.
        QTest::newRow("X-old taken, X added by the update before")
            << true << true << QStringList{"X-added", "X-new", "X-old", "Y-old", "lastUpdate.conf"};
        QTest::newRow("X-added taken") << false << false << QStringList{"X-added", "X-new", "Y-old", "lastUpdate.conf"};
    }

    void backupThatCannotBeCommitted()
    {
        QFETCH(bool, installed);
        QFETCH(bool, addedBefore);
        QFETCH(QStringList, left);
        if (installed)
            write(install("X"), "old X", 0755);
        if (addedBefore)
            write(updater("X-added"), QByteArray());
        QVERIFY(QDir().mkpath(updater(installed ? "X-old/inside" : "X-added/inside")));
        write(updater("X-new"), "new X", 0644);
        write(install("Y"), "old Y");
        write(updater("Y-new"), "new Y");

        FileReplacer replacer;
        QStringList failed;
        QVERIFY(replacer.replaceNewFiles(updater(), &failed));
        QCOMPARE(failed, QStringList{"X"});
        // X as it was, its update waiting; the other file replaced.
        QCOMPARE(TestFiles::read(install("X")), installed ? QByteArray("old X") : QByteArray("<missing>"));
        if (installed)
            QCOMPARE(modeOf(install("X")), 0755);
        QCOMPARE(TestFiles::read(updater("X-new")), QByteArray("new X"));
        QCOMPARE(TestFiles::read(install("Y")), QByteArray("new Y"));
        QCOMPARE(listing(updater()), left);
        QCOMPARE(listing(install()), installed ? (QStringList{"Updater", "X", "Y"}) : (QStringList{"Updater", "Y"}));
        QVERIFY(FileReplacer::hasPendingUpdate(updater()));
    }

    void rollbackOldFiles()
    {
        write(install("Zentrovia"), "new main", 0755);
        write(updater("Zentrovia-old"), "old main", 0700);
        write(updater("gone-old"), "no installed counterpart");
        write(install("readme.txt"), "added");
        write(updater("readme.txt-added"), QByteArray());
        write(updater("Zentrovia-new"), "waiting"); // not touched by a rollback

        FileReplacer replacer;
        QStringList failed;
        QVERIFY(replacer.rollbackOldFiles(updater(), &failed));
        QCOMPARE(failed, QStringList{"gone"});
        QCOMPARE(TestFiles::read(install("Zentrovia")), QByteArray("old main"));
        QCOMPARE(modeOf(install("Zentrovia")), 0700);
        QVERIFY(!QFile::exists(install("readme.txt")));
        QCOMPARE(listing(updater()), (QStringList{"Zentrovia-new", "gone-old"}));
        QCOMPARE(listing(install()), (QStringList{"Updater", "Zentrovia"}));

        // A second rollback finds only what could not be put back.
        failed.clear();
        QVERIFY(replacer.rollbackOldFiles(updater(), &failed));
        QCOMPARE(failed, QStringList{"gone"});
        QCOMPARE(TestFiles::read(install("Zentrovia")), QByteArray("old main"));
        QFile::remove(updater("gone-old"));
        failed.clear();
        QVERIFY(!replacer.rollbackOldFiles(updater(), &failed));
        QCOMPARE(failed, QStringList());
    }

    // The last update replaced one file of several: a rollback puts back that file only, to
    // the version the update before installed, and leaves the other files of that update.
    void rollbackUndoesOnlyTheLastUpdate()
    {
        const QStringList names{"Zentrovia", "libA.so", "libB.so", "data.qml"};
        for (const QString& strName : names)
            write(install(strName), strName.toUtf8() + " 3");
        // Version 4: every file, and one more.
        for (const QString& strName : names)
            write(updater(strName + "-new"), strName.toUtf8() + " 4");
        write(updater("extra.txt-new"), "extra.txt 4");
        FileReplacer replacer;
        QStringList failed;
        QVERIFY(replacer.replaceNewFiles(updater(), &failed));
        QCOMPARE(failed, QStringList());
        // Version 5: one file.
        write(updater("libA.so-new"), "libA.so 5");
        QVERIFY(replacer.replaceNewFiles(updater(), &failed));
        QCOMPARE(failed, QStringList());

        QVERIFY(replacer.rollbackOldFiles(updater(), &failed));
        QCOMPARE(failed, QStringList());
        for (const QString& strName : names + QStringList{"extra.txt"})
            QCOMPARE(TestFiles::read(install(strName)), strName.toUtf8() + " 4");
        QCOMPARE(listing(install()), (QStringList{"Updater", "Zentrovia", "data.qml", "extra.txt", "libA.so", "libB.so"}));
        // Nothing is left to roll back: a rollback is one update deep.
        QCOMPARE(listing(updater()), QStringList());
        QVERIFY(!replacer.rollbackOldFiles(updater(), &failed));
        QCOMPARE(TestFiles::read(install("Zentrovia")), QByteArray("Zentrovia 4"));
    }

    void updateThenRollback()
    {
        write(install("Zentrovia"), "version 3", 0755);
        write(updater("Zentrovia-new"), "version 4", 0755);
        write(updater("plugin-new"), "added in 4");
        FileReplacer replacer;
        QVERIFY(replacer.replaceNewFiles(updater()));
        QVERIFY(replacer.rollbackOldFiles(updater()));
        QCOMPARE(TestFiles::read(install("Zentrovia")), QByteArray("version 3"));
        QVERIFY(!QFile::exists(install("plugin")));
        QCOMPARE(listing(updater()), QStringList());
        QCOMPARE(listing(install()), (QStringList{"Updater", "Zentrovia"}));
    }

    // A replacement and a rollback, each taking up a run killed after it had recorded its
    // files and made a copy beside them: its copies go, named for the log, and the user's
    // own copies beside the same files stay as they are, whatever their names.
    void usersCopiesStayKilledRunsCopiesGo()
    {
        const QStringList users{".data.bin.backup", ".data.bin.240105", ".data.bin-new.abcdef", ".data.bin.Ab12Cd",
                                "Updater/.data.bin.backup", "Updater/.data.bin-new.abcdef", "Updater/lastUpdate.conf.240105"};
        for (const QString& strPath : users)
            write(install(strPath), "the user's " + strPath.toUtf8());
        write(install("data.bin"), "version 3");
        write(updater("data.bin-new"), "version 4");
        CLastUpdate record;
        record.state = CLastUpdate::State::Replacing;
        record.files = QStringList{"data.bin"};
        QVERIFY(record.write(updater()));
        write(install(".data.bin.zentrovia-temp.Ab12Cd"), "half a copy");
        write(updater(".data.bin.zentrovia-temp.Cd34Ef"), "half a backup");
        write(updater(".data.bin-new.zentrovia-temp.Ef56Gh"), "half a waiting file");
        write(updater("lastUpdate.conf.zentrovia-temp.Gh78Ij"), "half a record");

        FileReplacer replacer;
        QVERIFY(replacer.replaceNewFiles(updater()));
        QCOMPARE(TestFiles::read(install("data.bin")), QByteArray("version 4"));
        QCOMPARE(replacer.takeRemoved(updater()),
                 (QStringList{".data.bin-new.zentrovia-temp.Ef56Gh", "lastUpdate.conf.zentrovia-temp.Gh78Ij",
                              ".data.bin.zentrovia-temp.Cd34Ef", "../.data.bin.zentrovia-temp.Ab12Cd"}));
        for (const QString& strPath : users)
            QCOMPARE(TestFiles::read(install(strPath)), "the user's " + strPath.toUtf8());

        // Quillane killed after it had recorded its plan and copied the backup beside the file.
        record.state = CLastUpdate::State::RollingBack;
        QVERIFY(record.write(updater()));
        write(install(".data.bin.zentrovia-temp.Kl90Mn"), "half a copy");
        QVERIFY(replacer.rollbackOldFiles(updater()));
        QCOMPARE(TestFiles::read(install("data.bin")), QByteArray("version 3"));
        QCOMPARE(replacer.takeRemoved(updater()), QStringList{"../.data.bin.zentrovia-temp.Kl90Mn"});
        for (const QString& strPath : users)
            QCOMPARE(TestFiles::read(install(strPath)), "the user's " + strPath.toUtf8());
        QCOMPARE(listing(install()), (QStringList{".data.bin-new.abcdef", ".data.bin.240105", ".data.bin.Ab12Cd",
                                                  ".data.bin.backup", "Updater", "data.bin"}));
        QCOMPARE(listing(updater()), (QStringList{".data.bin-new.abcdef", ".data.bin.backup", "lastUpdate.conf.240105"}));
    }
};

ZENTRO_TEST_MAIN(TestFileReplacer)

#include "tst_filereplacer.moc"
