#ifndef CINSTALLATIONLOCK_H
#define CINSTALLATIONLOCK_H

#include <QString>

// The one lock over the installation's files that the Updater's replacement and Quillane's
// rollback share: an exclusive lock (flock) on "installation.lock" in the Updater folder.
// Only its holder changes installed files, their "-old" and "-added" backups and the pending
// records of an interrupted replacement; the other program leaves them alone. The system
// releases the lock with the process however the process ends, so a killed holder never
// keeps the other out.
//
// It is separate from each program's single-instance lock: the Updater may run while
// Quillane is open, it only leaves the files alone then.
class CInstallationLock
{
public:
    static constexpr const char* kFileName = "installation.lock";

    CInstallationLock() = default;
    ~CInstallationLock();

    CInstallationLock(const CInstallationLock&) = delete;
    CInstallationLock& operator=(const CInstallationLock&) = delete;

    // Takes the lock of the Updater folder strUpdaterDir without waiting; true when this
    // object holds it now (also when it held it already). False when another holds it or the
    // lock file cannot be created: the files are then not to be touched.
    bool tryLock(const QString& strUpdaterDir);
    void unlock();
    bool isLocked() const { return m_nFd >= 0; }

private:
    int m_nFd = -1;
};

#endif
