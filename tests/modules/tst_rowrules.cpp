/*
 * Checks which texts a settings row may hold and which kind of row stands at a given place. Each
 * table-driven test runs its slot once for each line of its _data function. The kinds table ties
 * module, group and row number to a kind, and the other tests pin down what each kind accepts.
 * Nothing is shared between the tests, so they can run in any order.
 */
#include "rowrules.h"
#include "testenvironment.h"

#include <QtTest>

class TestRowRules : public QObject
{
    Q_OBJECT

private slots:
    // The one test of a whole number: what an edit may hold and what a page uploads.
    void wholeNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<int>("value");
        QTest::newRow("digits") << "9600" << true << 9600;
        QTest::newRow("zero") << "0" << true << 0;
        QTest::newRow("leading zeros") << "007" << true << 7;
        QTest::newRow("negative") << "-3" << true << -3;
        QTest::newRow("plus sign") << "+5" << true << 5;
        QTest::newRow("largest int") << "2147483647" << true << 2147483647;
        // The cast matters because the column was declared as int and QtTest refuses a value of
        // another type; the LL suffix lets the number be written before it is narrowed.
        QTest::newRow("smallest int") << "-2147483648" << true << int(-2147483648LL);
        QTest::newRow("12a") << "12a" << false << 0;
        QTest::newRow("abc") << "abc" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("sign alone") << "-" << false << 0;
        QTest::newRow("plus alone") << "+" << false << 0;
        QTest::newRow("two signs") << "--1" << false << 0;
        QTest::newRow("sign inside") << "1-2" << false << 0;
        QTest::newRow("blank before") << " 12" << false << 0;
        QTest::newRow("blank after") << "12 " << false << 0;
        QTest::newRow("fraction") << "1.5" << false << 0;
        QTest::newRow("hexadecimal") << "0x10" << false << 0;
        // One more than the largest int has to be refused, not wrapped round to -2147483648.
        QTest::newRow("beyond int") << "2147483648" << false << 0;
        // Unicode counts these characters as digits too, so a test built on QChar::isDigit would
        // let them through; the rule takes ASCII digits.
        QTest::newRow("full-width digits") << "１２" << false << 0;
        QTest::newRow("Arabic-Indic digits") << "\u0661\u0662" << false << 0;
    }

    void wholeNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        QFETCH(int, value);
        // Refused texts have 0 in the value column, so n has to be 0 after a refusal as well.
        int n = 0;
        QCOMPARE(RowRules::isWholeNumber(text, &n), whole);
        QCOMPARE(n, value);
        // The pointer for the number may be left out, and the verdict must stay the same.
        QCOMPARE(RowRules::isWholeNumber(text), whole);
        QCOMPARE(RowRules::accepts(RowRules::WholeNumber, text), whole);
    }

    void kinds_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("kind");
        QTest::newRow("touch screen name") << "touchScreen" << 0 << 0 << int(RowRules::FreeText);
        QTest::newRow("touch screen lead tag") << "touchScreen" << 1 << 0 << int(RowRules::FreeText);
        QTest::newRow("touch screen lead tag length") << "touchScreen" << 1 << 1 << int(RowRules::WholeNumber);
        QTest::newRow("touch screen point4Y") << "touchScreen" << 1 << 20 << int(RowRules::WholeNumber);
        // Row 20 still holds a number and row 21 lies past the last known row; unknown places fall
        // back to free text instead of failing.
        QTest::newRow("touch screen beyond") << "touchScreen" << 1 << 21 << int(RowRules::FreeText);
        QTest::newRow("serial name") << "serialPort" << 0 << 0 << int(RowRules::FreeText);
        QTest::newRow("serial speed") << "serialPort" << 0 << 1 << int(RowRules::WholeNumber);
        QTest::newRow("serial stop bits") << "serialPort" << 0 << 3 << int(RowRules::WholeNumber);
        QTest::newRow("serial parity") << "serialPort" << 0 << 4 << int(RowRules::FreeText);
        QTest::newRow("controller send") << "controller" << 4 << 1 << int(RowRules::JoinedCode);
        QTest::newRow("controller common") << "controller" << 0 << 1 << int(RowRules::FreeText);
        QTest::newRow("effector connect") << "effector" << 0 << 3 << int(RowRules::JoinedCode);
        QTest::newRow("effector origin tone") << "effector" << 0 << 7 << int(RowRules::FreeText);
        QTest::newRow("effector tones") << "effector" << 2 << 20 << int(RowRules::JoinedCode);
        QTest::newRow("spotlight role") << "spotlight" << 0 << 1 << int(RowRules::FreeText);
        QTest::newRow("set-top box") << "setTopBox" << 0 << 1 << int(RowRules::FreeText);
        QTest::newRow("negative row") << "serialPort" << 0 << -1 << int(RowRules::FreeText);
    }

    void kinds()
    {
        QFETCH(QString, module);
        QFETCH(int, group);
        QFETCH(int, row);
        // The kind travels as an int, so the enum needs no registration as a meta type.
        QFETCH(int, kind);
        QCOMPARE(int(RowRules::kindOf(module, group, row)), kind);
    }

    void joinedCodes()
    {
        QVERIFY(RowRules::accepts(RowRules::JoinedCode, QStringLiteral("FE 01 00 EF")));
        // An empty text passes as a joined code, although it is refused as a whole number.
        QVERIFY(RowRules::accepts(RowRules::JoinedCode, QString()));
        QVERIFY(!RowRules::accepts(RowRules::JoinedCode, QStringLiteral("FE|01")));
        // The same bar that spoils a joined code is fine in free text.
        QVERIFY(RowRules::accepts(RowRules::FreeText, QStringLiteral("F0|43 12a")));
    }
};

ZENTRO_TEST_MAIN(TestRowRules)
#include "tst_rowrules.moc"
