#include "cfailedoffer.h"
#include "cinstallationlock.h"
#include "clastupdate.h"
#include "cleftovers.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QtTest>

// Which files of the Updater folder the next run removes as an ended run's leftovers: only
// names that the Updater makes itself, only plain files. A user's copies stay, whatever they
// are named.
class TestLeftovers : public QObject
{
    Q_OBJECT

private slots:
    void leftovers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("beside"); // files the folder holds besides it
        QTest::addColumn<bool>("removed");

        QTest::newRow("archive") << "update.zip" << QStringList() << true;
        QTest::newRow("unpacked entry under its hidden name") << ".Zentrovia-new.zentrovia-temp.aBcDeF" << QStringList() << true;
        QTest::newRow("hidden name with digits") << ".lib.so.5-new.zentrovia-temp.a1B2c3" << QStringList() << true;
        QTest::newRow("backup copy beside its waiting file") << ".Zentrovia.zentrovia-temp.QwErTy" << QStringList{"Zentrovia-new"}
                                                             << true;
        QTest::newRow("configuration cut short") << "Update.conf.zentrovia-temp.XyZabc" << QStringList() << true;
        QTest::newRow("failed offer cut short") << "unpackFailed.conf.zentrovia-temp.XyZabc" << QStringList() << true;
        QTest::newRow("log cut short") << "Updatalog.txt.zentrovia-temp.XyZabc" << QStringList() << true;
        QTest::newRow("record of the last update cut short") << "lastUpdate.conf.zentrovia-temp.XyZabc" << QStringList() << true;

        QTest::newRow("hidden copy without a waiting file") << ".Zentrovia.zentrovia-temp.QwErTy" << QStringList() << false;
        QTest::newRow("the main program's copy of the Updater") << ".Updater.zentrovia-temp.QwErTy" << QStringList{"Updater-new"}
                                                                << false;
        QTest::newRow("waiting file") << "Zentrovia-new" << QStringList() << false;
        QTest::newRow("backup") << "Zentrovia-old" << QStringList() << false;
        QTest::newRow("pending backup") << "Zentrovia-old.pending" << QStringList{"Zentrovia-new"} << false;
        QTest::newRow("configuration") << "Update.conf" << QStringList() << false;
        QTest::newRow("failed offer") << "unpackFailed.conf" << QStringList() << false;
        QTest::newRow("record of the last update") << "lastUpdate.conf" << QStringList() << false;
        QTest::newRow("log") << "Updatalog.txt" << QStringList() << false;
        QTest::newRow("another archive") << "update.zip.txt" << QStringList() << false;
        QTest::newRow("five letters") << ".Zentrovia-new.zentrovia-temp.aBcDe" << QStringList() << false;
        QTest::newRow("not a temporary name") << ".Zentrovia-new.zentrovia-temp.aBc-eF" << QStringList() << false;
        QTest::newRow("only the suffix") << ".-new.zentrovia-temp.aBcDeF" << QStringList() << false;
        QTest::newRow("someone else's hidden file") << ".config" << QStringList() << false;
        // Copies that a user keeps, named as a temporary file of another program would be (or
        // of an earlier Updater, which nothing tells from them).
        QTest::newRow("a user's copy of a waiting file") << ".Zentrovia-new.abcdef" << QStringList() << false;
        QTest::newRow("a user's copy beside a waiting file") << ".Zentrovia.backup" << QStringList{"Zentrovia-new"} << false;
        QTest::newRow("a user's dated copy beside a waiting file") << ".Zentrovia.240105" << QStringList{"Zentrovia-new"} << false;
        QTest::newRow("a user's copy of the configuration") << "Update.conf.backup" << QStringList() << false;
        QTest::newRow("a user's copy of the failed offer") << "unpackFailed.conf.240105" << QStringList() << false;
        QTest::newRow("a user's copy of the log") << "Updatalog.txt.backup" << QStringList() << false;
        QTest::newRow("a user's copy of the record") << "lastUpdate.conf.240105" << QStringList() << false;
        QTest::newRow("a hidden copy of the configuration") << ".Update.conf.zentrovia-temp.XyZabc" << QStringList() << false;
    }

    void leftovers()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, beside);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        QVERIFY(TestFiles::write(dir.filePath(name), "x"));
        for (const QString& strOther : beside)
            QVERIFY(TestFiles::write(dir.filePath(strOther), "y"));
        QCOMPARE(CLeftovers::removeIn(dir.path()), removed ? QStringList{name} : QStringList());
        QCOMPARE(QFile::exists(dir.filePath(name)), !removed);
        for (const QString& strOther : beside)
            QVERIFY(QFile::exists(dir.filePath(strOther)));
    }

    // An unpacking that ended while it gave its files their "-new" names: those it named are
    // removed, and only those; a waiting file it did not name stays.
    void filesOfAnUnfinishedNaming()
    {
        QTemporaryDir dir, outside;
        QVERIFY(CFailedOffer::record(dir.path(), 4, 1234, "the unpacking did not complete",
                                     {"Zentrovia-new", "libA.so-new", "libB.so-new", "linked-new"}));
        QVERIFY(TestFiles::write(dir.filePath("Zentrovia-new"), "named"));
        QVERIFY(TestFiles::write(dir.filePath("libA.so-new"), "named"));
        QVERIFY(TestFiles::write(dir.filePath(".libB.so-new.zentrovia-temp.aBcDeF"), "not yet named"));
        QVERIFY(TestFiles::write(dir.filePath("other-new"), "waiting before"));
        QVERIFY(TestFiles::write(outside.filePath("precious"), "keep"));
        QVERIFY(QFile::link(outside.filePath("precious"), dir.filePath("linked-new")));
        QCOMPARE(CLeftovers::removeIn(dir.path()),
                 (QStringList{".libB.so-new.zentrovia-temp.aBcDeF", "Zentrovia-new", "libA.so-new"}));
        QCOMPARE(TestFiles::read(dir.filePath("other-new")), QByteArray("waiting before"));
        QVERIFY(QFileInfo(dir.filePath("linked-new")).isSymLink());
        QCOMPARE(TestFiles::read(outside.filePath("precious")), QByteArray("keep"));
        // The offer itself stays failed: it is not taken up again.
        QVERIFY(CFailedOffer::matches(dir.path(), 4, 1234));

        // A record without names (a clean failure, or one of an earlier Updater) removes no
        // waiting file.
        QVERIFY(CFailedOffer::record(dir.path(), 4, 1234, "unsafe entry name: ../x"));
        QVERIFY(TestFiles::write(dir.filePath("Zentrovia-new"), "waiting"));
        QCOMPARE(CLeftovers::removeIn(dir.path()), QStringList());
        QVERIFY(QFile::exists(dir.filePath("Zentrovia-new")));
    }

    // The copies that a killed replacement or rollback left: in the Updater folder beside a
    // waiting file or for a file that the record of an unfinished replacement or rollback
    // names, beside the installed file only for one that record names. A hidden file of any
    // other name stays.
    void copiesOfTheInstallation_data()
    {
        QTest::addColumn<QString>("path");    // relative to the installation folder
        QTest::addColumn<QString>("state");   // of the record; empty: none
        QTest::addColumn<QStringList>("files"); // the record names them
        QTest::addColumn<bool>("removed");

        const QStringList readme{"readme"};
        QTest::newRow("backup copy of a replaced file") << "Updater/.readme.zentrovia-temp.QwErTy" << "replacing" << readme << true;
        QTest::newRow("copy beside a file being replaced") << ".readme.zentrovia-temp.QwErTy" << "replacing" << readme << true;
        QTest::newRow("copy beside a file being rolled back") << ".readme.zentrovia-temp.QwErTy" << "rollingBack" << readme << true;
        QTest::newRow("copy beside a file of a replaced update") << ".readme.zentrovia-temp.QwErTy" << "replaced" << readme << false;
        QTest::newRow("record of the last update rewritten") << "Updater/lastUpdate.conf.zentrovia-temp.QwErTy" << QString()
                                                             << QStringList() << true;

        QTest::newRow("copy beside a file the record does not name") << ".notes.zentrovia-temp.QwErTy" << "replacing" << readme
                                                                     << false;
        QTest::newRow("copy beside a file without a record") << ".readme.zentrovia-temp.QwErTy" << QString() << QStringList() << false;
        QTest::newRow("hidden file of the installation folder") << ".readme" << "replacing" << readme << false;
        QTest::newRow("not a temporary name") << ".readme.zentrovia-temp.Qw-rTy" << "replacing" << readme << false;
        QTest::newRow("the Updater's copy") << "Updater/.Updater.zentrovia-temp.QwErTy" << "replacing" << QStringList{"Updater"}
                                            << false;
        QTest::newRow("another record's name") << "Updater/lastUpdate.config" << QString() << QStringList() << false;
        // A user's copies beside a file being replaced or rolled back, in either folder.
        for (const QString& strState : {QStringLiteral("replacing"), QStringLiteral("rollingBack")}) {
            for (const QString& strCopy : {QStringLiteral(".readme.backup"), QStringLiteral(".readme.240105"),
                                           QStringLiteral(".readme-new.abcdef"), QStringLiteral(".readme.QwErTy")}) {
                QTest::addRow("a user's %s, %s", qPrintable(strCopy), qPrintable(strState)) << strCopy << strState << readme << false;
                QTest::addRow("a user's Updater/%s, %s", qPrintable(strCopy), qPrintable(strState))
                    << "Updater/" + strCopy << strState << readme << false;
            }
        }
        QTest::newRow("a user's copy of the record") << "Updater/lastUpdate.conf.240105" << "replacing" << readme << false;
    }

    void copiesOfTheInstallation()
    {
        QFETCH(QString, path);
        QFETCH(QString, state);
        QFETCH(QStringList, files);
        QFETCH(bool, removed);
        QTemporaryDir root;
        const QString strDir = root.filePath("Updater");
        QVERIFY(QDir().mkpath(strDir));
        if (!state.isEmpty()) {
            const QJsonObject record{{"state", state}, {"files", QJsonArray::fromStringList(files)}};
            QVERIFY(TestFiles::write(strDir + "/lastUpdate.conf", QJsonDocument(record).toJson()));
        }
        for (const QString& strName : files) {
            if (!QFileInfo(root.filePath(strName)).isDir())
                QVERIFY(TestFiles::write(root.filePath(strName), "installed"));
        }
        QVERIFY(TestFiles::write(root.filePath(path), "x"));

        const QStringList names = CLeftovers::removeIn(strDir);
        const QString strListed = path.startsWith("Updater/") ? path.mid(8) : "../" + path;
        QCOMPARE(names, removed ? QStringList{strListed} : QStringList());
        QCOMPARE(QFile::exists(root.filePath(path)), !removed);
        for (const QString& strName : files) {
            if (!QFileInfo(root.filePath(strName)).isDir())
                QCOMPARE(TestFiles::read(root.filePath(strName)), QByteArray("installed"));
        }
    }

    // While Quillane holds the installation, what a killed replacement left of its files stays
    // for a later run (the rollback open may be making such files); the Updater's own
    // leftovers go.
    void quillaneHoldsTheInstallation()
    {
        QTemporaryDir root;
        const QString strDir = root.filePath("Updater");
        QVERIFY(QDir().mkpath(strDir));
        CLastUpdate record;
        record.state = CLastUpdate::State::Replacing;
        record.files = QStringList{"readme"};
        QVERIFY(record.write(strDir));
        const QStringList planted{"Updater/.readme.zentrovia-temp.QwErTy", "Updater/.readme-new.zentrovia-temp.QwErTy",
                                  "Updater/lastUpdate.conf.zentrovia-temp.QwErTy", ".readme.zentrovia-temp.QwErTy",
                                  "Updater/update.zip", "Updater/Update.conf.zentrovia-temp.QwErTy"};
        for (const QString& strPath : planted)
            QVERIFY(TestFiles::write(root.filePath(strPath), "x"));

        CInstallationLock quillane;
        QVERIFY(quillane.tryLock(strDir));
        QCOMPARE(CLeftovers::removeIn(strDir), (QStringList{"Update.conf.zentrovia-temp.QwErTy", "update.zip"}));
        for (const QString& strPath : planted.mid(0, 4))
            QVERIFY2(QFile::exists(root.filePath(strPath)), qPrintable(strPath));

        // Once Quillane has closed, the next run removes them.
        quillane.unlock();
        QCOMPARE(CLeftovers::removeIn(strDir),
                 (QStringList{".readme-new.zentrovia-temp.QwErTy", "lastUpdate.conf.zentrovia-temp.QwErTy",
                              ".readme.zentrovia-temp.QwErTy", "../.readme.zentrovia-temp.QwErTy"}));
        QCOMPARE(CLastUpdate::read(strDir).files, QStringList{"readme"});
    }

    // A link or a folder under a leftover's name is not the Updater's: it stays, and what a
    // link points at is never touched.
    void linksAndFoldersStay()
    {
        QTemporaryDir dir, outside;
        QVERIFY(TestFiles::write(outside.filePath("precious"), "keep"));
        QVERIFY(QFile::link(outside.filePath("precious"), dir.filePath("update.zip")));
        QVERIFY(QFile::link(outside.filePath("precious"), dir.filePath(".A-new.zentrovia-temp.aBcDeF")));
        QVERIFY(QDir().mkpath(dir.filePath(".B-new.zentrovia-temp.aBcDeF")));
        QCOMPARE(CLeftovers::removeIn(dir.path()), QStringList());
        QVERIFY(QFileInfo(dir.filePath("update.zip")).isSymLink());
        QVERIFY(QFileInfo(dir.filePath(".A-new.zentrovia-temp.aBcDeF")).isSymLink());
        QVERIFY(QFileInfo(dir.filePath(".B-new.zentrovia-temp.aBcDeF")).isDir());
        QCOMPARE(TestFiles::read(outside.filePath("precious")), QByteArray("keep"));
    }
};

ZENTRO_TEST_MAIN(TestLeftovers)

#include "tst_leftovers.moc"
