#include "cfailedoffer.h"
#include "cleftovers.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QtTest>

// Which files of the Updater folder the next run removes as an ended run's leftovers: only
// names that the Updater makes itself, only plain files.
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
        QTest::newRow("unpacked entry under its hidden name") << ".Zentrovia-new.aBcDeF" << QStringList() << true;
        QTest::newRow("hidden name with digits") << ".lib.so.5-new.a1B2c3" << QStringList() << true;
        QTest::newRow("backup copy beside its waiting file") << ".Zentrovia.QwErTy" << QStringList{"Zentrovia-new"} << true;
        QTest::newRow("configuration cut short") << "Update.conf.XyZabc" << QStringList() << true;
        QTest::newRow("failed offer cut short") << "unpackFailed.conf.XyZabc" << QStringList() << true;
        QTest::newRow("log cut short") << "Updatalog.txt.XyZabc" << QStringList() << true;
        QTest::newRow("record of the last update cut short") << "lastUpdate.conf.XyZabc" << QStringList() << true;

        QTest::newRow("hidden copy without a waiting file") << ".Zentrovia.QwErTy" << QStringList() << false;
        QTest::newRow("the main program's copy of the Updater") << ".Updater.QwErTy" << QStringList{"Updater-new"} << false;
        QTest::newRow("waiting file") << "Zentrovia-new" << QStringList() << false;
        QTest::newRow("backup") << "Zentrovia-old" << QStringList() << false;
        QTest::newRow("pending backup") << "Zentrovia-old.pending" << QStringList{"Zentrovia-new"} << false;
        QTest::newRow("configuration") << "Update.conf" << QStringList() << false;
        QTest::newRow("failed offer") << "unpackFailed.conf" << QStringList() << false;
        QTest::newRow("record of the last update") << "lastUpdate.conf" << QStringList() << false;
        QTest::newRow("log") << "Updatalog.txt" << QStringList() << false;
        QTest::newRow("another archive") << "update.zip.txt" << QStringList() << false;
        QTest::newRow("five letters") << ".Zentrovia-new.aBcDe" << QStringList() << false;
        QTest::newRow("not a temporary name") << ".Zentrovia-new.aBc-eF" << QStringList() << false;
        QTest::newRow("only the suffix") << ".-new.aBcDeF" << QStringList() << false;
        QTest::newRow("someone else's hidden file") << ".config" << QStringList() << false;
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
        QVERIFY(TestFiles::write(dir.filePath(".libB.so-new.aBcDeF"), "not yet named"));
        QVERIFY(TestFiles::write(dir.filePath("other-new"), "waiting before"));
        QVERIFY(TestFiles::write(outside.filePath("precious"), "keep"));
        QVERIFY(QFile::link(outside.filePath("precious"), dir.filePath("linked-new")));
        QCOMPARE(CLeftovers::removeIn(dir.path()), (QStringList{".libB.so-new.aBcDeF", "Zentrovia-new", "libA.so-new"}));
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

    // A link or a folder under a leftover's name is not the Updater's: it stays, and what a
    // link points at is never touched.
    void linksAndFoldersStay()
    {
        QTemporaryDir dir, outside;
        QVERIFY(TestFiles::write(outside.filePath("precious"), "keep"));
        QVERIFY(QFile::link(outside.filePath("precious"), dir.filePath("update.zip")));
        QVERIFY(QFile::link(outside.filePath("precious"), dir.filePath(".A-new.aBcDeF")));
        QVERIFY(QDir().mkpath(dir.filePath(".B-new.aBcDeF")));
        QCOMPARE(CLeftovers::removeIn(dir.path()), QStringList());
        QVERIFY(QFileInfo(dir.filePath("update.zip")).isSymLink());
        QVERIFY(QFileInfo(dir.filePath(".A-new.aBcDeF")).isSymLink());
        QVERIFY(QFileInfo(dir.filePath(".B-new.aBcDeF")).isDir());
        QCOMPARE(TestFiles::read(outside.filePath("precious")), QByteArray("keep"));
    }
};

ZENTRO_TEST_MAIN(TestLeftovers)

#include "tst_leftovers.moc"
