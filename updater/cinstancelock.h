#ifndef CINSTANCELOCK_H
#define CINSTANCELOCK_H

#include <QSharedMemory>
#include <QString>

// Keeps a program to one running instance: a one-byte shared memory segment marks the
// running instance, and a system semaphore makes the test and the creation one step.
class CInstanceLock
{
public:
    CInstanceLock(const QString& strSemaphoreKey, const QString& strMemoryKey);

    // True when this process is now the only instance; held until the object is destroyed.
    bool tryLock();

private:
    QString m_strSemaphoreKey;
    QSharedMemory m_memory;
};

#endif
