#ifndef TESTWAIT_H
#define TESTWAIT_H

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

// Waits until done() (evaluated with mutex held) holds or nTimeoutMs pass. Another thread
// signals arrival through condition; the caller's own event loop keeps turning meanwhile,
// since a client on the caller's thread only sends its request from there.
template<typename Done>
bool waitProcessingEvents(QMutex& mutex, QWaitCondition& condition, Done done, int nTimeoutMs)
{
    QDeadlineTimer deadline(nTimeoutMs);
    for (;;) {
        {
            QMutexLocker lock(&mutex);
            if (done())
                return true;
            if (deadline.hasExpired())
                return false;
            condition.wait(&mutex, QDeadlineTimer(qMin<qint64>(20, deadline.remainingTime())));
            if (done())
                return true;
        }
        QCoreApplication::processEvents();
    }
}

#endif
