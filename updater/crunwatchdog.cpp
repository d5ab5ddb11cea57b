/*
 * Runs two single-shot timers side by side: one for the limit, which a live transfer can extend,
 * and one for the ceiling, which nothing extends. Whichever signals first stops the other, so one
 * start() gives at most one signal. The transfer calls only set the state that onTimeout() reads
 * once the limit is reached.
 */
#include "crunwatchdog.h"

CRunWatchdog::CRunWatchdog(int nLimitMs, int nStallMs, QObject* parent)
    : CRunWatchdog(nLimitMs, nStallMs, nLimitMs * kCeilingFactor, parent)
{
}

CRunWatchdog::CRunWatchdog(int nLimitMs, int nStallMs, int nCeilingMs, QObject* parent)
    : QObject(parent)
    , m_nLimitMs(nLimitMs)
    , m_nStallMs(nStallMs)
    , m_nCeilingMs(qMax(nCeilingMs, nLimitMs))
{
    // A limit must never fall before its time: a coarse timer may fire up to 5% early.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CRunWatchdog::onTimeout);
    m_ceiling.setSingleShot(true);
    m_ceiling.setTimerType(Qt::PreciseTimer);
    connect(&m_ceiling, &QTimer::timeout, this, &CRunWatchdog::onCeiling);
}

void CRunWatchdog::start()
{
    m_timer.start(m_nLimitMs);
    m_ceiling.start(m_nCeilingMs);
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
            // Waits only for the rest of the stall time: with a stall time of 30000 ms and 12000
            // ms of quiet, the timer runs another 18000 ms and the check is repeated.
            m_timer.start(int(m_nStallMs - nQuiet));
            return;
        }
    }
    m_ceiling.stop();
    emit expired();
}

void CRunWatchdog::onCeiling()
{
    m_timer.stop();
    emit ceilingReached();
}
