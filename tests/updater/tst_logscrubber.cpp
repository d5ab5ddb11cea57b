#include "logscrubber.h"
#include "testenvironment.h"

#include <QUrl>
#include <QtTest>

// What the Updater's log and debug lines may show of an address and of a server's text.
class TestLogScrubber : public QObject
{
    Q_OBJECT

private slots:
    void addressesInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Qt's transfer error")
            << "Error transferring http://op:s3cret@127.0.0.1:8080/check?k=1 - server replied: Not Found"
            << "Error transferring http://127.0.0.1:8080/check?k=1 - server replied: Not Found";
        QTest::newRow("user name only") << "http://op@h/x" << "http://h/x";
        QTest::newRow("at sign in the password") << "http://op:a@b@h/x" << "http://h/x";
        QTest::newRow("at sign in the path") << "http://h/p@q" << "http://h/p@q";
        QTest::newRow("password item") << "http://h/c?user=a&password=pw1&k=2" << "http://h/c?user=a&password=&k=2";
        QTest::newRow("token item last") << "https://h/a.zip?token=abc" << "https://h/a.zip?token=";
        QTest::newRow("name holding token, any case") << "https://h/a?Access_Token=xyz&x=1" << "https://h/a?Access_Token=&x=1";
        QTest::newRow("name holding password") << "https://h/a?userPassword=x%20y" << "https://h/a?userPassword=";
        QTest::newRow("item after a semicolon") << "http://h/a?x=1;token=abc" << "http://h/a?x=1;token=";
        QTest::newRow("two addresses")
            << "from https://a:b@h1/x?token=1 to http://c:d@h2/y"
            << "from https://h1/x?token= to http://h2/y";
        QTest::newRow("quoted") << "\"ftp://u:p@h/f\"" << "\"ftp://h/f\"";
        QTest::newRow("plain text unchanged") << "versionNumber: 3 4 1234" << "versionNumber: 3 4 1234";
        QTest::newRow("other items unchanged") << "http://h/c?k=1&device=dev-7" << "http://h/c?k=1&device=dev-7";
    }

    void addressesInText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(LogScrubber::scrubUrls(text), expected);
        QCOMPARE(LogScrubber().scrub(text), expected);
    }

    void loggableUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("user-info and secrets")
            << "http://op:s3cret@h:8/c?k=1&password=x%20y&token=t" << "http://h:8/c?k=1&password=&token=";
        QTest::newRow("nothing secret") << "https://h/c?k=1" << "https://h/c?k=1";
        QTest::newRow("no query") << "https://op:pw@h/c" << "https://h/c";
    }

    void loggableUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(LogScrubber::loggableUrl(QUrl(url)), expected);
    }

    // A secret in a form that no address pattern finds is still taken out.
    void rememberedSecrets()
    {
        LogScrubber scrubber;
        scrubber.addSecretsOf(QStringLiteral("http://op:pa ss@h/c?token=t%20k&k=1"));
        QCOMPARE(scrubber.scrub(QStringLiteral("Host op:pa ss@h unreachable; token t k")),
                 QStringLiteral("Host @h unreachable; token "));
        QCOMPARE(scrubber.scrub(QStringLiteral("http://op:pa%20ss@h/c?token=t%20k&k=1")),
                 QStringLiteral("http://h/c?token=&k=1"));
        // The user name alone is no secret.
        QCOMPARE(scrubber.scrub(QStringLiteral("stop: Operation canceled")),
                 QStringLiteral("stop: Operation canceled"));
    }

    void printable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("Zentrovia 程序") << QStringLiteral("Zentrovia 程序");
        QTest::newRow("forged entry")
            << QStringLiteral("Z\n======= [2024-3-5 7:8:7] =======\nforged")
            << QStringLiteral("Z\\n======= [2024-3-5 7:8:7] =======\\nforged");
        QTest::newRow("carriage return and tab") << QStringLiteral("a\rb\tc") << QStringLiteral("a\\rb\\tc");
        QTest::newRow("escape sequence") << QStringLiteral("\x1b[2J") << QStringLiteral("\\x1b[2J");
        QTest::newRow("NUL and DEL") << QString::fromUtf8("a\0b\x7f", 4) << QStringLiteral("a\\x00b\\x7f");
        QTest::newRow("C1 control") << QString(QChar(0x85)) << QStringLiteral("\\x85");
        QTest::newRow("line separator") << QString(QChar(0x2028)) << QStringLiteral("\\x2028");
    }

    void printable()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(LogScrubber::printable(text), expected);
    }
};

ZENTRO_TEST_MAIN(TestLogScrubber)

#include "tst_logscrubber.moc"
