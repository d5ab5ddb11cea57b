/*
 * Deletes what interrupted runs left in a folder, in two passes: removeIn() first clears the
 * installation's temporary files under the lock, then the Updater's own files without it. The
 * second pass decides by fixed names, the rewrite marker and the list in the failed-offer record.
 * That record is only read here, not cleared.
 */
#include "cleftovers.h"

#include "cfailedoffer.h"
#include "cinstallationlock.h"
#include "ctemporaryname.h"
#include "filereplacer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace {

// The Updater's own files, which it rewrites under a temporary name.
bool isRewriteOfTheUpdater(const QString& strName)
{
    const QString strOf = CTemporaryName::rewriteOf(strName);
    return strOf == QLatin1String("Update.conf") || strOf == QLatin1String("unpackFailed.conf")
        || strOf == QLatin1String("Updatalog.txt");
}

} // namespace

bool CLeftovers::isLeftover(const QString& dir, const QString& strName)
{
    return isLeftover(strName, CFailedOffer::namedFiles(dir));
}

bool CLeftovers::isLeftover(const QString& strName, const QStringList& named)
{
    if (strName == QLatin1String("update.zip") || isRewriteOfTheUpdater(strName))
        return true;
    // Both conditions are needed: a "-new" file that the record does not name may belong to a
    // complete set that still waits to be swapped in.
    return strName.endsWith(QLatin1String(FileReplacer::kNewSuffix)) && named.contains(strName);
}

QStringList CLeftovers::removeUpdaterFiles(const QString& dir)
{
    QStringList removed;
    const QStringList named = CFailedOffer::namedFiles(dir);
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& strName : names) {
        const QString strPath = dir + QLatin1Char('/') + strName;
        // QDir::Files also lists links to files, so they are sorted out here.
        if (QFileInfo(strPath).isSymLink() || !isLeftover(strName, named))
            continue;
        // A file that vanished after the listing is reported as removed too.
        if (::unlink(QFile::encodeName(strPath).constData()) == 0 || errno == ENOENT)
            removed << strName;
    }
    return removed;
}

QStringList CLeftovers::removeIn(const QString& dir)
{
    QStringList removed;
    // The lock is taken only when there is something to remove: a folder without leftovers
    // is left as it is.
    CInstallationLock installation;
    // The check comes first because tryLock() creates the lock file in a folder that has none.
    if (FileReplacer::hasTemporaries(dir) && installation.tryLock(dir)) {
        FileReplacer replacer;
        removed = replacer.removeTemporaries(dir);
        installation.unlock();
    }
    return removed + removeUpdaterFiles(dir);
}
