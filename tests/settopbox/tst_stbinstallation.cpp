/*
 * Checks how StbInstallation::read turns a configuration file into a default password and a list
 * of reserved passwords. One test reads a path that does not exist and pins the built-in values.
 * The other is data-driven: each row's bytes are written to a file in a temporary directory, read
 * back through the same call and compared with the row's expected values. Keys that are absent or
 * rejected must fall back to those built-in values.
 */
#include "stbinstallation.h"
#include "testenvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Both tests compare against this list with QCOMPARE, so order counts as well as content.
const QStringList kDeliveredReserved{"8", "1234567890", "12345678", "87654321", "88888888",
                                     "66666666", "11111111", "00000000", "99999999", "12345"};

} // namespace

class TestStbInstallation : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Returns an empty string on failure, because QVERIFY can only return from a void function;
    // the caller does the check.
    QString writeConf(const QByteArray& content)
    {
        const QString strPath = m_dir.filePath(QStringLiteral("installation.conf"));
        QFile file(strPath);
        // Every row reuses the same path, so Truncate keeps a longer earlier row from leaving its
        // tail behind.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        file.write(content);
        // The QFile destructor closes and flushes the file here, so the bytes are on disk before
        // the caller reads them.
        return strPath;
    }

private slots:
    void deliveredValuesWithoutFile()
    {
        // writeConf never creates this name, so the result does not depend on which test runs
        // first.
        const StbInstallation installation = StbInstallation::read(m_dir.filePath(QStringLiteral("missing.conf")));
        QCOMPARE(installation.strDefaultPassword, QStringLiteral("58069715"));
        QCOMPARE(installation.reservedPasswords, kDeliveredReserved);
        // One of one digit, one of ten, seven of eight and one of five.
        QMap<int, int> lengths;
        for (const QString& strPassword : installation.reservedPasswords)
            ++lengths[strPassword.size()];
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(lengths, (QMap<int, int>{{1, 1}, {5, 1}, {8, 7}, {10, 1}}));
    }

    void readsTheGroup_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("reserved");
        QTest::addColumn<bool>("warns"); // a password that is not used is said so
        QTest::newRow("both keys")
            << QByteArray("[setTopBox]\ndefaultPassword=13572468\nreservedPasswords=4, 123, 99999999\n")
            << "13572468" << QStringList{"4", "123", "99999999"} << false;
        QTest::newRow("one reserved password") << QByteArray("[setTopBox]\nreservedPasswords=7\n")
                                               << "58069715" << QStringList{"7"} << false;
        // A key that is present but empty means no reserved passwords at all, unlike an absent
        // key, which gives the built-in list.
        QTest::newRow("no reserved passwords") << QByteArray("[setTopBox]\nreservedPasswords=\n")
                                               << "58069715" << QStringList() << false;
        QTest::newRow("other group only") << QByteArray("[links]\ndefaultPassword=13572468\n")
                                          << "58069715" << kDeliveredReserved << false;
        // A password that would break the settings string apart, or that boxes cannot take.
        QTest::newRow("password with separators")
            << QByteArray("[setTopBox]\ndefaultPassword=\"1234^x=5\"\n") << "58069715" << kDeliveredReserved << true;
        QTest::newRow("password too short") << QByteArray("[setTopBox]\ndefaultPassword=1234\n")
                                            << "58069715" << kDeliveredReserved << true;
        QTest::newRow("password with letters") << QByteArray("[setTopBox]\ndefaultPassword=1234567a\n")
                                               << "58069715" << kDeliveredReserved << true;
        QTest::newRow("damaged file") << QByteArray("\x01\x02[setTop\n=\n==\n") << "58069715" << kDeliveredReserved << false;
    }

    void readsTheGroup()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, password);
        QFETCH(QStringList, reserved);
        QFETCH(bool, warns);
        const QString strPath = writeConf(content);
        QVERIFY(!strPath.isEmpty());
        // This has to be registered before read runs; if the warning never comes, Qt Test fails
        // the row.
        if (warns)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("defaultPassword is not 8 digits"));
        const StbInstallation installation = StbInstallation::read(strPath);
        QCOMPARE(installation.strDefaultPassword, password);
        QCOMPARE(installation.reservedPasswords, reserved);
    }
};

ZENTRO_TEST_MAIN(TestStbInstallation)
#include "tst_stbinstallation.moc"
