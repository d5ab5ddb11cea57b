/*
 * Holds the lock as an open descriptor, with -1 for not held, so tryLock() opens the file only
 * when none is held and unlock() can be repeated.
 */
#include "cinstallationlock.h"

#include "cinstancelock.h"

#include <unistd.h>

CInstallationLock::~CInstallationLock()
{
    unlock();
}

bool CInstallationLock::tryLock(const QString& strUpdaterDir)
{
    if (m_nFd < 0)
        m_nFd = CInstanceLock::lockFile(strUpdaterDir + QLatin1Char('/') + QLatin1String(kFileName));
    return m_nFd >= 0;
}

void CInstallationLock::unlock()
{
    if (m_nFd >= 0)
        ::close(m_nFd); // releases the lock
    m_nFd = -1;
}
