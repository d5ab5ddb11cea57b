#include "cinstancelock.h"

#include <QSystemSemaphore>

CInstanceLock::CInstanceLock(const QString& strSemaphoreKey, const QString& strMemoryKey)
    : m_strSemaphoreKey(strSemaphoreKey)
    , m_memory(strMemoryKey)
{
}

bool CInstanceLock::tryLock()
{
    QSystemSemaphore semaphore(m_strSemaphoreKey, 1, QSystemSemaphore::Open);
    semaphore.acquire();
    // A segment left by an instance that crashed has no process attached any more: the
    // detach of the last attachment removes it, so it cannot block every later start. A
    // running instance stays attached, and its segment survives this.
    if (m_memory.attach())
        m_memory.detach();
    const bool bCreated = m_memory.create(1, QSharedMemory::ReadWrite);
    semaphore.release();
    return bCreated;
}
