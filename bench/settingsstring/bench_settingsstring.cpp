#include "cmodulesettopbox.h"

#include <QJsonObject>
#include <QtTest>

#include <time.h>

namespace {

// The CPU time of this thread in milliseconds: unlike the wall time of the results, a shared
// machine's other work does not count.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

} // namespace

// A venue of 10,000 boxes whose settings strings set every key of the catalogue (with
// values that differ from box to box) and a static network setting.
class BenchSettingsString : public QObject
{
    Q_OBJECT

    QStringList m_strings;

    // Runs the loop as QBENCHMARK asks and reports its CPU time per run too.
    template<typename Loop>
    void measure(Loop loop)
    {
        int nRuns = 0;
        const double dStart = threadCpuMs();
        QBENCHMARK {
            loop();
            ++nRuns;
        }
        qInfo("%.1f ms of CPU time per run of %d boxes", (threadCpuMs() - dStart) / nRuns, int(m_strings.size()));
    }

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
        measure([&] {
            for (const QString& strSettings : qAsConst(m_strings)) {
                QJsonObject settings;
                CModuleSetTopBox::parseSettings(settings, strSettings, QStringLiteral("10.0.0.9"));
                nTotal += CModuleSetTopBox::settingsToString(settings).size();
            }
        });
        QVERIFY(nTotal > 0);
    }

    void parseOnly()
    {
        int nTotal = 0;
        measure([&] {
            for (const QString& strSettings : qAsConst(m_strings)) {
                QJsonObject settings;
                CModuleSetTopBox::parseSettings(settings, strSettings, QStringLiteral("10.0.0.9"));
                nTotal += settings.size();
            }
        });
        QVERIFY(nTotal > 0);
    }

    // Writing back objects that were read before.
    void writeOnly()
    {
        std::vector<QJsonObject> objects;
        for (const QString& strSettings : qAsConst(m_strings)) {
            objects.emplace_back();
            CModuleSetTopBox::parseSettings(objects.back(), strSettings, QStringLiteral("10.0.0.9"));
        }
        int nTotal = 0;
        measure([&] {
            for (const QJsonObject& settings : objects)
                nTotal += CModuleSetTopBox::settingsToString(settings).size();
        });
        QVERIFY(nTotal > 0);
    }
};

QTEST_GUILESS_MAIN(BenchSettingsString)
#include "bench_settingsstring.moc"
