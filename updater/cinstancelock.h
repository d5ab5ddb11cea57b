#ifndef CINSTANCELOCK_H
#define CINSTANCELOCK_H

#include <QString>

// Keeps a program to one running instance: an exclusive lock (flock) on a lock file named
// after the program's key in the program's own folder. The file's path depends on nothing in
// the environment (no TMPDIR, no user), so every instance of the installation meets the same
// lock, and the system releases it with the process however the process ends.
class CInstanceLock
{
public:
    // strSemaphoreKey is kept for the callers' sake; the lock file is strMemoryKey + ".lock"
    // in strDir, by default the folder of the running executable (known before any
    // application object exists).
    CInstanceLock(const QString& strSemaphoreKey, const QString& strMemoryKey,
                  const QString& strDir = QString());
    ~CInstanceLock();

    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // True when this process is now the only instance; held until the object is destroyed.
    // False also when the lock file cannot be created: a run that cannot be kept single is
    // not started.
    bool tryLock();
    QString lockPath() const { return m_strPath; }

    // Opens (creating it) the lock file strPath and takes an exclusive lock on it without
    // waiting: the descriptor that holds the lock until it is closed, or -1 when another
    // process holds it or the file cannot be created.
    static int lockFile(const QString& strPath);

    // The folder of the running executable.
    static QString executableDir();

private:
    QString m_strPath;
    int m_nFd = -1;
};

#endif
