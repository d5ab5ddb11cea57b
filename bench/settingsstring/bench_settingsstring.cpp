#include "cmodulesettopbox.h"

#include <QJsonObject>
#include <QtTest>

// A venue of 10,000 boxes whose settings strings set every key of the catalogue (with
// values that differ from box to box) and a static network setting.
class BenchSettingsString : public QObject
{
    Q_OBJECT

    QStringList m_strings;

private slots:
    void initTestCase()
    {
        QJsonObject catalogue;
        CModuleSetTopBox::parseSettings(catalogue, QString(), QStringLiteral("离线"));
        catalogue.remove(QStringLiteral("ipConfiguration"));
        for (int i = 0; i < 10000; ++i) {
            QJsonObject box;
            int n = i;
            for (auto it = catalogue.begin(); it != catalogue.end(); ++it, ++n) {
                const QString strValue = it.value().toString();
                bool bNumber = false;
                strValue.toInt(&bNumber);
                box.insert(it.key(), bNumber ? QString::number(n % 7) : strValue + QString::number(i));
            }
            box.insert(QStringLiteral("scrollText"), QStringLiteral("欢迎光临星光KTV %1 号包房，祝您欢唱愉快！").arg(i));
            box.insert(QStringLiteral("defaultSongs"), QStringLiteral("1,2,5,9,4294967303,%1,%2").arg(i).arg(i * 7));
            box.insert(QStringLiteral("ipConfiguration"),
                       QStringLiteral("静态IP|10.%1.%2.%3|255.255.255.0|10.%1.%2.1|10.%1.%2.2|114.114.114.114")
                           .arg(i / 65536).arg((i / 256) % 256).arg(i % 256));
            m_strings << CModuleSetTopBox::settingsToString(box);
        }
        qInfo("%d strings of %d characters on average", int(m_strings.size()),
              int(m_strings.join(QString()).size() / m_strings.size()));
    }

    void parseAndWriteBack()
    {
        int nTotal = 0;
        QBENCHMARK {
            for (const QString& strSettings : qAsConst(m_strings)) {
                QJsonObject settings;
                CModuleSetTopBox::parseSettings(settings, strSettings, QStringLiteral("10.0.0.9"));
                nTotal += CModuleSetTopBox::settingsToString(settings).size();
            }
        }
        QVERIFY(nTotal > 0);
    }

    void parseOnly()
    {
        int nTotal = 0;
        QBENCHMARK {
            for (const QString& strSettings : qAsConst(m_strings)) {
                QJsonObject settings;
                CModuleSetTopBox::parseSettings(settings, strSettings, QStringLiteral("10.0.0.9"));
                nTotal += settings.size();
            }
        }
        QVERIFY(nTotal > 0);
    }
};

QTEST_GUILESS_MAIN(BenchSettingsString)
#include "bench_settingsstring.moc"
