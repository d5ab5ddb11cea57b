#include "cinstallationlock.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CInstallationLock::~CInstallationLock()
{
    unlock();
}

bool CInstallationLock::tryLock(const QString& strUpdaterDir)
{
    if (m_nFd >= 0)
        return true;
    const QString strPath = strUpdaterDir + QLatin1Char('/') + QLatin1String(kFileName);
    // Close-on-exec: a program started while the lock is held (the updated program, restarted)
    // must not inherit it and keep the other program out for its whole run.
    const int nFd = ::open(QFile::encodeName(strPath).constData(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (nFd < 0) {
        qDebug().noquote() << QStringLiteral("cannot create the lock %1: %2")
                                  .arg(strPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    int nResult;
    do {
        nResult = ::flock(nFd, LOCK_EX | LOCK_NB);
    } while (nResult != 0 && errno == EINTR);
    if (nResult != 0) {
        ::close(nFd);
        return false;
    }
    m_nFd = nFd;
    return true;
}

void CInstallationLock::unlock()
{
    if (m_nFd >= 0)
        ::close(m_nFd); // releases the lock
    m_nFd = -1;
}
