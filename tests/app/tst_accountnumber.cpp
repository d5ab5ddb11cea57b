/*
 * Checks the conversion of a MAC address text to an account number and the table that maps account
 * numbers to a model. The conversion rewrites its argument in place, so its test compares the same
 * variable it passed in. Three of the four range bounds tested further down are accounts that the
 * conversion rows produce, so a change to an offset there also moves addresses in or out of the
 * model ranges.
 */
#include "accountnumber.h"
#include "modelrange.h"
#include "testenvironment.h"

#include <QtTest>

class TestAccountNumber : public QObject
{
    Q_OBJECT

private slots:
    void macToAccount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The leading bytes choose the base and the last three bytes are added as one number:
        // 600000000 + 0x00000A = 600000010.
        QTest::newRow("24:59:0B, digit 6") << "24:59:0b:00:00:0a" << "600000010";
        QTest::newRow("other vendor, digit 9") << "12:34:56:00:00:01" << "900000001";
        // 880000000 + 0xFFFFFF (16777215) = 896777215: large addresses carry into the second
        // digit.
        QTest::newRow("00:76:32, largest") << "00:76:32:FF:FF:FF" << "896777215";
        // The offset is added to the last three bytes, 2E among them: 0x2E0000 + 20000000.
        QTest::newRow("04:BC:87:2E, lower case") << "04:bc:87:2e:00:00" << "623014656";
        QTest::newRow("04:BC:87:2E") << "04:BC:87:2E:79:60" << "623045728";
        // The fourth byte 2F selects another offset than 2E, and counts in the sum as well:
        // 600000000 + 60000000 + 0x2F1000 (3084288).
        QTest::newRow("04:BC:87:2F") << "04:BC:87:2F:10:00" << "663084288";
        QTest::newRow("04:BC:87:2F, high") << "04:BC:87:2F:6F:FF" << "663108863";
        QTest::newRow("04:BC:87, other fourth byte") << "04:BC:87:30:00:01" << "803145729";
        QTest::newRow("F0:F6:44, lower case") << "f0:f6:44:01:02:03" << "700066051";
        QTest::newRow("00:76:33") << "00:76:33:00:00:00" << "820000000";
        QTest::newRow("00:76:31") << "00:76:31:00:00:01" << "840000001";
        QTest::newRow("00:76:30") << "00:76:30:00:00:02" << "860000002";
        QTest::newRow("zero padded to eight digits") << "AA:BB:CC:00:00:00" << "900000000";
        // The all-zero address gives an empty text, not account 900000000.
        QTest::newRow("all zero") << "00:00:00:00:00:00" << "";
        QTest::newRow("almost all zero") << "00:00:00:00:00:01" << "900000001";
        // Text that is not six two-digit hexadecimal fields must come back unchanged. This row and
        // the next have the right length of 17, so only the colon count can reject them.
        QTest::newRow("four colons") << "04:bc:87:2e:00000" << "04:bc:87:2e:00000";
        QTest::newRow("six colons") << "04:bc:87:2e:00::0" << "04:bc:87:2e:00::0";
        QTest::newRow("numeric account") << "123456789" << "123456789";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("18 characters") << " 04:bc:87:2e:00:00" << " 04:bc:87:2e:00:00";
        QTest::newRow("not hexadecimal") << "GG:HH:II:JJ:KK:LL" << "GG:HH:II:JJ:KK:LL";
        QTest::newRow("colons misplaced") << "0:4bc:87:2e:00:00" << "0:4bc:87:2e:00:00";
        // A number parser that accepts a sign would read +0 as a valid field.
        QTest::newRow("sign in a field") << "04:bc:87:2e:+0:00" << "04:bc:87:2e:+0:00";
    }

    void macToAccount()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        ::macToAccount(text);
        QCOMPARE(text, expected);
    }

    void initModelRanges()
    {
        // The five entries present beforehand must be replaced, and the second call below must not
        // append.
        std::vector<ModelRange> ranges(5);
        ::initModelRanges(ranges);
        QCOMPARE(ranges.size(), size_t(2));
        QCOMPARE(ranges[0].accountFrom, 663084288u);
        QCOMPARE(ranges[0].accountTo, 663108863u);
        QCOMPARE(ranges[0].model, QStringLiteral("E500"));
        QCOMPARE(ranges[1].accountFrom, 623045728u);
        // One less than the first range's start, so no account falls between the two ranges.
        QCOMPARE(ranges[1].accountTo, 663084287u);
        QCOMPARE(ranges[1].model, QStringLiteral("E500"));
        ::initModelRanges(ranges);
        QCOMPARE(ranges.size(), size_t(2));
    }

    void modelByAccount_data()
    {
        QTest::addColumn<uint>("account");
        QTest::addColumn<QString>("model");
        QTest::newRow("first range, low end") << 663084288u << "E500";
        QTest::newRow("first range, high end") << 663108863u << "E500";
        QTest::newRow("second range, low end") << 623045728u << "E500";
        QTest::newRow("second range, high end") << 663084287u << "E500";
        QTest::newRow("below both") << 623045727u << "";
        QTest::newRow("above both") << 663108864u << "";
        QTest::newRow("zero") << 0u << "";
        QTest::newRow("largest") << 4294967295u << "";
    }

    void modelByAccount()
    {
        QFETCH(uint, account);
        QFETCH(QString, model);
        std::vector<ModelRange> ranges;
        ::initModelRanges(ranges);
        QCOMPARE(::modelByAccount(ranges, account), model);
    }

    void modelByAccountTakesTheFirstRange()
    {
        // The ranges overlap from 15 to 20; 15 must give the earlier entry, and 21 lies in the
        // second alone.
        const std::vector<ModelRange> ranges{{10, 20, QStringLiteral("first")},
                                             {15, 30, QStringLiteral("second")}};
        QCOMPARE(::modelByAccount(ranges, 15), QStringLiteral("first"));
        QCOMPARE(::modelByAccount(ranges, 21), QStringLiteral("second"));
        QCOMPARE(::modelByAccount({}, 15), QString());
    }
};

ZENTRO_TEST_MAIN(TestAccountNumber)
#include "tst_accountnumber.moc"
