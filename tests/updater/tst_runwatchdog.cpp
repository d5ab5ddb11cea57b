/*
 * Measures when CRunWatchdog signals the end of a run, using real timers with limits of a few
 * hundred milliseconds. The tests call start() first, then report a transfer with
 * setTransferActive() and its data with noteProgress(). Without data arriving, the limit or the
 * stall time leads to expired; with data that never stops, the ceiling leads to ceilingReached
 * instead. Time is checked with a small margin below and a wide one above, since a busy machine
 * can delay a timer.
 */
#include "crunwatchdog.h"
#include "testenvironment.h"

#include <QtTest>

// The run's time limit: it ends an idle or stalled run, never a download still receiving.
class TestRunWatchdog : public QObject
{
    Q_OBJECT

    static constexpr int kLimitMs = 400;
    // Shorter than the limit, so a transfer that starts at once and receives nothing has already
    // stalled when the limit comes, and the run ends there and not later.
    static constexpr int kStallMs = 250;

private slots:
    void expiresAtTheLimit_data()
    {
        QTest::addColumn<int>("transfer"); // 0 none, 1 running without data, 2 ended
        QTest::newRow("no transfer") << 0;
        QTest::newRow("transfer without data") << 1;
        QTest::newRow("transfer ended") << 2;
    }

    void expiresAtTheLimit()
    {
        QFETCH(int, transfer);
        CRunWatchdog watchdog(kLimitMs, kStallMs);
        QSignalSpy expired(&watchdog, &CRunWatchdog::expired);
        QElapsedTimer clock;
        clock.start();
        watchdog.start();
        if (transfer >= 1)
            watchdog.setTransferActive(true);
        // This case has passed through the branch above too: the transfer starts, receives data
        // once and ends, after which the limit alone counts again.
        if (transfer == 2) {
            watchdog.noteProgress();
            watchdog.setTransferActive(false);
        }
        QVERIFY(expired.wait(3000));
        // Qt's default coarse timers may fire up to 5 percent early, which is 20 ms of 400.
        QVERIFY(clock.elapsed() >= kLimitMs - 20);
        QVERIFY(clock.elapsed() < kLimitMs + 1000);
        // Leaves time for a second, unwanted signal to be counted.
        QTest::qWait(100);
        QCOMPARE(expired.count(), 1);
    }

    void progressKeepsTheRunAliveUntilItStalls()
    {
        CRunWatchdog watchdog(kLimitMs, kStallMs);
        QSignalSpy expired(&watchdog, &CRunWatchdog::expired);
        QTimer data;
        connect(&data, &QTimer::timeout, &watchdog, &CRunWatchdog::noteProgress);
        QElapsedTimer clock;
        clock.start();
        watchdog.start();
        watchdog.setTransferActive(true);
        data.start(50);

        // 1200 ms is well past the limit of 400 but below the default ceiling of 4 * 400 = 1600,
        // so only the arriving data decides here.
        QTest::qWait(3 * kLimitMs);
        QCOMPARE(expired.count(), 0);

        data.stop();
        const qint64 nStalledAt = clock.elapsed();
        QVERIFY(expired.wait(3000));
        // The last data may have come up to 50 ms before the timer was stopped, and the stall time
        // counts from that moment; the other 10 ms allow for timer inaccuracy.
        QVERIFY(clock.elapsed() - nStalledAt >= kStallMs - 60);
        QVERIFY(clock.elapsed() - nStalledAt < kStallMs + 1000);
    }

    void transferStartedLateGetsItsStallTime()
    {
        CRunWatchdog watchdog(kLimitMs, kStallMs);
        QSignalSpy expired(&watchdog, &CRunWatchdog::expired);
        QElapsedTimer clock;
        clock.start();
        watchdog.start();
        // The transfer starts about 100 ms before the limit. Its stall time ends at roughly 300 +
        // 250 = 550 ms, so an expiry at the limit of 400 would come too early and fail the check
        // below.
        QTest::qWait(kLimitMs - 100);
        watchdog.setTransferActive(true);
        const qint64 nStartedAt = clock.elapsed();
        QVERIFY(expired.wait(3000));
        QVERIFY(clock.elapsed() - nStartedAt >= kStallMs - 20);
    }

    // A server that keeps trickling data keeps the run alive only up to the ceiling.
    void ceilingEndsATransferThatNeverStalls()
    {
        const int nCeilingMs = 3 * kLimitMs;
        CRunWatchdog watchdog(kLimitMs, kStallMs, nCeilingMs);
        QCOMPARE(watchdog.ceilingMs(), nCeilingMs);
        QSignalSpy expired(&watchdog, &CRunWatchdog::expired);
        QSignalSpy ceiling(&watchdog, &CRunWatchdog::ceilingReached);
        QTimer data;
        connect(&data, &QTimer::timeout, &watchdog, &CRunWatchdog::noteProgress);
        QElapsedTimer clock;
        clock.start();
        watchdog.start();
        watchdog.setTransferActive(true);
        data.start(50);

        QVERIFY(ceiling.wait(nCeilingMs + 3000));
        QVERIFY(clock.elapsed() >= nCeilingMs - 20);
        // The data timer is still running, so this also shows that further progress after the
        // ceiling brings neither signal again.
        QTest::qWait(2 * kStallMs);
        QCOMPARE(ceiling.count(), 1);
        QCOMPARE(expired.count(), 0);
    }

    void expiryComesOnceAndStopsTheCeiling()
    {
        CRunWatchdog watchdog(kLimitMs, kStallMs, 2 * kLimitMs);
        QSignalSpy expired(&watchdog, &CRunWatchdog::expired);
        QSignalSpy ceiling(&watchdog, &CRunWatchdog::ceilingReached);
        watchdog.start();
        QVERIFY(expired.wait(3000));
        // The expiry comes at about 400 ms, and waiting another 800 goes past the ceiling at 800,
        // which must stay silent once the run has expired.
        QTest::qWait(2 * kLimitMs);
        QCOMPARE(expired.count(), 1);
        QCOMPARE(ceiling.count(), 0);
    }

    void defaultCeilingIsFourTimesTheLimit()
    {
        // Without a third argument the ceiling is derived from the limit, 4 * 480000 = 1920000,
        // and it can be read without starting the watchdog.
        QCOMPARE(CRunWatchdog(480000, 60000).ceilingMs(), 1920000);
        // Never below the limit itself.
        QCOMPARE(CRunWatchdog(480000, 60000, 1000).ceilingMs(), 480000);
    }
};

ZENTRO_TEST_MAIN(TestRunWatchdog)

#include "tst_runwatchdog.moc"
