#include "crunwatchdog.h"

CRunWatchdog::CRunWatchdog(int nLimitMs, int nStallMs, QObject* parent)
    : QObject(parent)
    , m_nLimitMs(nLimitMs)
    , m_nStallMs(nStallMs)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CRunWatchdog::onTimeout);
}

void CRunWatchdog::start()
{
    m_timer.start(m_nLimitMs);
}

void CRunWatchdog::setTransferActive(bool bActive)
{
    m_bTransferActive = bActive;
    if (bActive)
        m_sinceProgress.start();
}

void CRunWatchdog::noteProgress()
{
    m_sinceProgress.start();
}

void CRunWatchdog::onTimeout()
{
    if (m_bTransferActive && m_sinceProgress.isValid()) {
        const qint64 nQuiet = m_sinceProgress.elapsed();
        if (nQuiet < m_nStallMs) {
            m_timer.start(int(m_nStallMs - nQuiet));
            return;
        }
    }
    emit expired();
}
