#include "cmodulesettopbox.h"
#include "testenvironment.h"

#include <QJsonObject>
#include <QtTest>

// Inputs that fuzzing (fuzz/fuzz_stbsettings) found mishandled, as the target reads them: the
// box's address (from its template comment), a line feed, and its settings string. What the
// page reads must survive being written back into the settings string.
class TestStbFuzzCases : public QObject
{
    Q_OBJECT

private slots:
    void addressGuess_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("network"); // the page's network value
        // An address the string cannot carry went into "staticIp": "=" spoilt the entry, "^"
        // made a setting of its own (here the box password) when the value was written back.
        QTest::newRow("address holding '='") << QByteArray::fromBase64("qT0OCg==")
                                             << "DHCP||255.255.255.0|||";
        QTest::newRow("address holding '^'") << QByteArray("10.0.0.1^systemPassword=1\nvolumeMax=3")
                                             << "DHCP||255.255.255.0|||";
        QTest::newRow("address holding both") << QByteArray("a=b^c\n") << "DHCP||255.255.255.0|||";
    }

    void addressGuess()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, network);
        const int nLine = input.indexOf('\n');
        const QString strIp = QString::fromUtf8(input.left(nLine));
        QJsonObject first;
        CModuleSetTopBox::parseSettings(first, QString::fromUtf8(input.mid(nLine + 1)), strIp);
        QCOMPARE(first.value(QStringLiteral("ipConfiguration")).toString(), network);

        QJsonObject second;
        CModuleSetTopBox::parseSettings(second, CModuleSetTopBox::settingsToString(first), strIp);
        for (auto it = first.constBegin(); it != first.constEnd(); ++it)
            QCOMPARE(second.value(it.key()), it.value());
    }
};

ZENTRO_TEST_MAIN(TestStbFuzzCases)
#include "tst_stbfuzzcases.moc"
