#include "cmainapp.h"
#include "cmodulemanager.h"
#include "mainwindowtest.h"
#include "testenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#ifndef ZENTRO_CLOUDSIM_DEMO_DIR
#error "ZENTRO_CLOUDSIM_DEMO_DIR names the demo venue of the cloud stand-in"
#endif

// Frame times of the real window on a venue of 2,000 set-top boxes: the stand-in serves the
// demo venue with its twelve boxes repeated under new accounts, names and addresses, every
// tenth offline. The operator opens the box module, scrolls the list from the first box to
// the last and back, hides the offline boxes and switches group tabs. A frame's time runs
// from what the operator did (or from the previous frame while the list moves) to the swap
// that shows it; the target is no frame over 50 ms.
namespace {

constexpr int kBoxes = 2000;
constexpr double kTargetMs = 50.0;
const QString kBox = QStringLiteral("setTopBox");

QString roomName(int i)
{
    return QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0'));
}

// The demo venue's files, its set-top boxes replaced by kBoxes made from its own.
bool writeVenue(const QString& strFolder)
{
    const QDir demo(QStringLiteral(ZENTRO_CLOUDSIM_DEMO_DIR "/venue"));
    for (const QFileInfo& file : demo.entryInfoList(QDir::Files)) {
        if (file.fileName() == QLatin1String("setTopBox.json"))
            continue;
        if (!QFile::copy(file.absoluteFilePath(), strFolder + QLatin1Char('/') + file.fileName()))
            return false;
    }
    QFile source(demo.filePath(QStringLiteral("setTopBox.json")));
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QJsonArray patterns = QJsonDocument::fromJson(source.readAll()).object().value(QStringLiteral("templates")).toArray();
    if (patterns.isEmpty())
        return false;

    const char* const kDisks[] = {"2T", "4T", "8T", "1T"};
    QJsonArray boxes;
    for (int i = 0; i < kBoxes; ++i) {
        QJsonObject box = patterns.at(i % patterns.size()).toObject();
        QJsonObject params = box.value(QStringLiteral("params")).toObject();
        params.insert(QStringLiteral("mac"), QStringLiteral("02:00:00:%1:%2:%3")
                                                 .arg((i >> 16) & 0xff, 2, 16, QLatin1Char('0'))
                                                 .arg((i >> 8) & 0xff, 2, 16, QLatin1Char('0'))
                                                 .arg(i & 0xff, 2, 16, QLatin1Char('0')).toUpper());
        box.insert(QStringLiteral("params"), params);
        box.insert(QStringLiteral("id"), 600000000 + i);
        box.insert(QStringLiteral("name"), roomName(i));
        box.insert(QStringLiteral("comment"), i % 10 == 9 ? QStringLiteral("离线")
                                                          : QStringLiteral("10.%1.%2.%3|V5.2.18|%4")
                                                                .arg(i / 65536).arg((i / 256) % 256).arg(i % 256)
                                                                .arg(QLatin1String(kDisks[i % 4])));
        boxes.append(box);
    }
    QFile target(strFolder + QStringLiteral("/setTopBox.json"));
    if (!target.open(QIODevice::WriteOnly))
        return false;
    target.write(QJsonDocument(QJsonObject{{"nextId", 600000000 + kBoxes}, {"templates", boxes}}).toJson(QJsonDocument::Compact));
    return true;
}

double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

} // namespace

class BenchStbListFrames : public MainWindowTest
{
    Q_OBJECT

    QTemporaryDir m_bigVenue;
    QElapsedTimer m_clock;
    QMutex m_mutex;
    qint64 m_nMarkNs = 0;
    bool m_bRecording = false;
    QVector<double> m_frames;
    QVector<double> m_all;
    // The part of each timed frame that the GUI thread spent on the action itself (events,
    // handlers, bindings, model resets), before the scene was polished and drawn.
    QVector<double> m_actions;

    // From now on each swap is a frame, timed from now or from the previous swap.
    void startRecording()
    {
        QMutexLocker lock(&m_mutex);
        m_nMarkNs = m_clock.nsecsElapsed();
        m_bRecording = true;
    }

    void stopRecording()
    {
        QMutexLocker lock(&m_mutex);
        m_bRecording = false;
    }

    void onFrameSwapped()
    {
        QMutexLocker lock(&m_mutex);
        if (!m_bRecording)
            return;
        const qint64 nNow = m_clock.nsecsElapsed();
        m_frames << (nNow - m_nMarkNs) / 1e6;
        m_nMarkNs = nNow;
    }

    // One timed frame: what the operator did, up to the swap that shows it.
    void timeOneFrame(const std::function<void()>& action)
    {
        startRecording();
        QElapsedTimer actionClock;
        actionClock.start();
        action();
        m_actions << actionClock.nsecsElapsed() / 1e6;
        driver().waitFrame(5000);
        stopRecording();
    }

    void report(const char* pszPhase)
    {
        QVector<double> frames;
        {
            QMutexLocker lock(&m_mutex);
            frames.swap(m_frames);
        }
        m_all += frames;
        QVector<double> actions;
        actions.swap(m_actions);
        const double dWorstAction = actions.isEmpty() ? 0 : *std::max_element(actions.begin(), actions.end());
        const double dWorst = frames.isEmpty() ? 0 : *std::max_element(frames.begin(), frames.end());
        const int nOver = int(std::count_if(frames.begin(), frames.end(), [](double d) { return d > kTargetMs; }));
        qInfo("%-28s %5d frames, median %6.1f ms, worst %6.1f ms, over %.0f ms: %d; GUI thread's action: median %.1f ms, worst %.1f ms",
              pszPhase, int(frames.size()), median(frames), dWorst, kTargetMs, nOver, median(actions), dWorstAction);
    }

    QQuickItem* list() const { return frameItem(QStringLiteral("templateList")); }

    // Scrolls the list by nStep pixels a frame until it reaches its end in that direction.
    void scroll(int nStep)
    {
        QQuickItem* pList = list();
        const char* pEnd = nStep > 0 ? "atYEnd" : "atYBeginning";
        int nGuard = 0;
        while (!pList->property(pEnd).toBool() && ++nGuard < 20000) {
            const qreal dOrigin = pList->property("originY").toReal();
            const qreal dMax = dOrigin + pList->property("contentHeight").toReal() - pList->height();
            const qreal dY = qBound(dOrigin, pList->property("contentY").toReal() + nStep, dMax);
            timeOneFrame([&] { pList->setProperty("contentY", dY); });
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(startUp(), qPrintable(errorString()));
        m_clock.start();
        connect(window(), &QQuickWindow::frameSwapped, this, &BenchStbListFrames::onFrameSwapped, Qt::DirectConnection);
        QVERIFY(m_bigVenue.isValid());
        QVERIFY(writeVenue(m_bigVenue.path()));
        QVERIFY2(cloud().load(m_bigVenue.path()), qPrintable(cloud().errorString()));
        QVERIFY(driver().click(QStringLiteral("inputDialog/rememberBox")));
        // The account of a box of this venue.
        QVERIFY(loginThroughPage(QStringLiteral("admin"), QStringLiteral("zentro-demo"), QStringLiteral("600000000")));
        settle(300);
        QTRY_COMPARE_WITH_TIMEOUT(int(manager()->moduleById(kBox)->m_data.templates.size()), kBoxes, 20000);
        qInfo("%d boxes, window %dx%d, render loop %s", kBoxes, window()->width(), window()->height(),
              qPrintable(qEnvironmentVariable("QSG_RENDER_LOOP", QStringLiteral("default"))));
    }

    void cleanupTestCase()
    {
        stopRecording();
        QVector<double> all = m_all;
        const double dWorst = all.isEmpty() ? 0 : *std::max_element(all.begin(), all.end());
        qInfo("%-28s %5d frames, median %6.1f ms, worst %6.1f ms", "all", int(all.size()), median(all), dWorst);
        shutDown();
    }

    void frames()
    {
        // Opening: the copy of 2,000 boxes, the list's reset and the 500 ms slide.
        startRecording();
        QVERIFY(driver().click(QStringLiteral("pageHome/tile_setTopBox")));
        QVERIFY(QTest::qWaitFor([this] {
            const QQuickItem* pArea = frameItem(QStringLiteral("rectConfigureArea"));
            return pArea && pArea->isVisible() && pArea->x() == 0;
        }, 10000));
        stopRecording();
        report("open the box module");
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->templateAt(0).groups.empty(), 10000);
        QCOMPARE(list()->property("count").toInt(), kBoxes);
        settle(300);

        // Three rows a frame, to the last box and back.
        scroll(D(65) * 3);
        QCOMPARE(list()->property("atYEnd").toBool(), true);
        report("scroll to the last box");
        scroll(-D(65) * 3);
        report("scroll back to the first");

        // Group tabs of the first box, each one chosen three times.
        QQuickItem* pTabs = frameItem(QStringLiteral("subtypeTab/tabs"));
        const int nTabs = pTabs->property("count").toInt();
        QVERIFY(nTabs > 1);
        for (int nRound = 0; nRound < 3; ++nRound) {
            for (int i = 0; i < nTabs; ++i) {
                const int nTab = (i + 1) % nTabs;
                QQuickItem* pTab = nullptr;
                QMetaObject::invokeMethod(pTabs, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, pTab), Q_ARG(int, nTab));
                QVERIFY(pTab);
                const QPoint point = driver().scenePoint(pTab).toPoint();
                QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, point);
                driver().waitFrame();
                timeOneFrame([&] { QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, point); });
                QCOMPARE(manager()->cache().curSubtype, nTab);
                settle(50);
            }
        }
        report("switch group tabs");

        // The offline boxes collapse and come back.
        for (int i = 0; i < 3; ++i) {
            timeOneFrame([&] { driver().setProperty(QStringLiteral("categoryList"), "isHideOffline", true); });
            QCOMPARE(manager()->hideRoomCount(), kBoxes / 10);
            settle(50);
            timeOneFrame([&] { driver().setProperty(QStringLiteral("categoryList"), "isHideOffline", false); });
            settle(50);
        }
        report("hide and show offline boxes");

        // With the offline boxes hidden, to the last box again.
        driver().setProperty(QStringLiteral("categoryList"), "isHideOffline", true);
        settle(100);
        scroll(D(65) * 3);
        report("scroll with offline hidden");
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, BenchStbListFrames)

#include "bench_stblistframes.moc"
