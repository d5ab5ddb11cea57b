#ifndef CRUNWATCHDOG_H
#define CRUNWATCHDOG_H

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Bounds an Updater run: expires once the time limit has passed, but not while a transfer
// is still receiving data; a transfer that stalls for the stall time lets it expire. However
// much a transfer keeps receiving, the run ends at the ceiling (by default four times the
// limit), so a server that trickles data cannot keep it alive for ever.
class CRunWatchdog : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCeilingFactor = 4;

    CRunWatchdog(int nLimitMs, int nStallMs, QObject* parent = nullptr);
    CRunWatchdog(int nLimitMs, int nStallMs, int nCeilingMs, QObject* parent = nullptr);

    int ceilingMs() const { return m_nCeilingMs; }

    void start();
    // A transfer begins (true) or ends (false). Its start counts as progress.
    void setTransferActive(bool bActive);
    // The running transfer has received data.
    void noteProgress();

signals:
    // The limit has passed with no transfer receiving data. Emitted at most once, and never
    // after ceilingReached.
    void expired();
    // The run has lasted as long as any run may. Emitted at most once, and never after expired.
    void ceilingReached();

private:
    void onTimeout();
    void onCeiling();

    QTimer m_timer;
    QTimer m_ceiling;
    QElapsedTimer m_sinceProgress;
    int m_nLimitMs;
    int m_nStallMs;
    int m_nCeilingMs;
    bool m_bTransferActive = false;
};

#endif
