#include "cinstancelock.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CInstanceLock::CInstanceLock(const QString& strSemaphoreKey, const QString& strMemoryKey,
                             const QString& strDir)
{
    Q_UNUSED(strSemaphoreKey)
    m_strPath = (strDir.isEmpty() ? executableDir() : strDir) + QLatin1Char('/') + strMemoryKey
        + QStringLiteral(".lock");
}

CInstanceLock::~CInstanceLock()
{
    if (m_nFd >= 0)
        ::close(m_nFd); // releases the lock
}

bool CInstanceLock::tryLock()
{
    if (m_nFd < 0)
        m_nFd = lockFile(m_strPath);
    return m_nFd >= 0;
}

int CInstanceLock::lockFile(const QString& strPath)
{
    // Close-on-exec: a program that this one starts (the updated program, restarted) must not
    // inherit the lock and keep the other programs out for its whole run. No link is followed:
    // the lock is the file this installation made, not whatever a link points at.
    const int nFd = ::open(QFile::encodeName(strPath).constData(),
                           O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (nFd < 0) {
        qDebug().noquote() << QStringLiteral("cannot create the lock %1: %2")
                                  .arg(strPath, QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    int nResult;
    do {
        nResult = ::flock(nFd, LOCK_EX | LOCK_NB);
    } while (nResult != 0 && errno == EINTR);
    if (nResult != 0) {
        ::close(nFd);
        return -1;
    }
    return nFd;
}

QString CInstanceLock::executableDir()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}
