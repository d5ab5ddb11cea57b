#ifndef CRUNWATCHDOG_H
#define CRUNWATCHDOG_H

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Bounds an Updater run: expires once the time limit has passed, but not while a transfer
// is still receiving data; a transfer that stalls for the stall time lets it expire.
class CRunWatchdog : public QObject
{
    Q_OBJECT

public:
    CRunWatchdog(int nLimitMs, int nStallMs, QObject* parent = nullptr);

    void start();
    // A transfer begins (true) or ends (false). Its start counts as progress.
    void setTransferActive(bool bActive);
    // The running transfer has received data.
    void noteProgress();

signals:
    void expired();

private:
    void onTimeout();

    QTimer m_timer;
    QElapsedTimer m_sinceProgress;
    int m_nLimitMs;
    int m_nStallMs;
    bool m_bTransferActive = false;
};

#endif
