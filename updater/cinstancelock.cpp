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
    if (m_nFd >= 0)
        return true;
    // Close-on-exec: a program that this one starts must not inherit and keep the lock.
    const QByteArray path = QFile::encodeName(m_strPath);
    const int nFd = ::open(path.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (nFd < 0) {
        qDebug().noquote() << QStringLiteral("cannot create the lock %1: %2")
                                  .arg(m_strPath, QString::fromLocal8Bit(std::strerror(errno)));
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

QString CInstanceLock::executableDir()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}
