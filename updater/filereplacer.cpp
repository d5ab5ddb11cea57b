#include "filereplacer.h"

#include "clastupdate.h"
#include "crecordfile.h"
#include "ctemporaryname.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kCopyBlock = 1 << 20;

QString parentOf(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')));
}

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool exists(const QString& path)
{
    return QFileInfo::exists(path);
}

// The permission bits of path (without set-id and sticky bits); -1 when it cannot be read.
int modeOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

bool renameOver(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Exchanges the two names in one step; false (errno set) where the file system cannot.
bool exchangeNames(const QString& first, const QString& second)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(first).constData(), AT_FDCWD,
                       QFile::encodeName(second).constData(), RENAME_EXCHANGE)
        == 0;
}

bool removeFile(const QString& path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

// Writes a complete copy of source (an empty file for an empty source path) into a new
// hidden file of folder, with the permission bits nMode, flushed to the disk. Returns its
// path, or an empty text when anything failed (nothing is then left behind). The new name is
// created exclusively, so a link planted in the folder is never written through.
QString copyToTemporary(const QString& source, const QString& folder, const QString& strBase, int nMode)
{
    QFile in(source);
    if (!source.isEmpty() && !in.open(QIODevice::ReadOnly))
        return QString();
    QTemporaryFile out(CTemporaryName::copyTemplate(folder, strBase));
    if (!out.open())
        return QString();
    QByteArray block;
    while (in.isOpen()) {
        block = in.read(kCopyBlock);
        if (block.isEmpty()) {
            if (in.error() != QFileDevice::NoError || !in.atEnd())
                return QString();
            break;
        }
        if (out.write(block) != block.size())
            return QString();
    }
    if (!out.flush() || ::fchmod(out.handle(), mode_t(nMode)) != 0 || ::fsync(out.handle()) != 0)
        return QString();
    out.setAutoRemove(false);
    const QString path = out.fileName();
    out.close();
    return path;
}

// Replaces target by a complete copy of source in one step: the copy is written beside
// target under a temporary name (onCopied runs then) and renamed over it.
bool installCopy(const QString& source, const QString& target, const std::function<void()>& onCopied)
{
    int nMode = modeOf(source);
    if (nMode < 0 || !QFileInfo(source).isFile())
        return false;
    const int nTargetMode = modeOf(target);
    if (nTargetMode >= 0)
        nMode |= nTargetMode & 0111;
    const QString folder = parentOf(target);
    const QString temporary = copyToTemporary(source, folder, nameOf(target), nMode);
    if (temporary.isEmpty())
        return false;
    onCopied();
    if (!renameOver(temporary, target)) {
        removeFile(temporary);
        return false;
    }
    CRecordFile::syncFolder(folder);
    return true;
}

bool sameContent(const QString& first, const QString& second)
{
    QFile a(first), b(second);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    for (;;) {
        const QByteArray blockA = a.read(kCopyBlock);
        const QByteArray blockB = b.read(kCopyBlock);
        if (blockA != blockB)
            return false;
        if (blockA.isEmpty())
            return a.error() == QFileDevice::NoError && b.error() == QFileDevice::NoError;
    }
}

void listWithSuffix(const QString& dir, const char* pszSuffix, QStringList& out)
{
    out = QDir(dir).entryList({QStringLiteral("*") + QLatin1String(pszSuffix)},
                              QDir::Files | QDir::Readable | QDir::NoSymLinks, QDir::Name);
}

QString stem(const QString& strName, const char* pszSuffix)
{
    return strName.left(strName.lastIndexOf(QLatin1String(pszSuffix)));
}

// A plain file (not a link, not a folder) at path.
bool isPlainFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

// The names X of dir's pending backups (X-old.pending, X-added.pending), sorted by name.
QStringList pendingStems(const QString& dir)
{
    QStringList names;
    const QStringList pending = QDir(dir).entryList({QStringLiteral("*") + QLatin1String(FileReplacer::kPendingSuffix)},
                                                    QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QString& strPending : pending) {
        const QString strName = stem(strPending, FileReplacer::kPendingSuffix);
        if (strName.endsWith(QLatin1String(FileReplacer::kOldSuffix)))
            names << stem(strName, FileReplacer::kOldSuffix);
        else if (strName.endsWith(QLatin1String(FileReplacer::kAddedSuffix)))
            names << stem(strName, FileReplacer::kAddedSuffix);
    }
    return names;
}

} // namespace

void FileReplacer::listNewFiles(const QString& dir, QStringList& out)
{
    listWithSuffix(dir, kNewSuffix, out);
}

void FileReplacer::listOldFiles(const QString& dir, QStringList& out)
{
    listWithSuffix(dir, kOldSuffix, out);
}

bool FileReplacer::hasNewFiles(const QString& dir)
{
    QStringList names;
    listNewFiles(dir, names);
    return !names.isEmpty();
}

bool FileReplacer::hasPendingUpdate(const QString& dir)
{
    QStringList names;
    listNewFiles(dir, names);
    names.removeAll(QLatin1String(kUpdaterImage) + QLatin1String(kNewSuffix));
    return !names.isEmpty();
}

bool FileReplacer::installFile(const QString& source, const QString& target)
{
    return installCopy(source, target, [] {});
}

bool FileReplacer::installStep(const QString& source, const QString& target, const QString& strName)
{
    return installCopy(source, target, [this, &strName] { stepDone(Step::CopyWritten, strName); });
}

bool FileReplacer::swapFileContents(const QString& first, const QString& second)
{
    if (!QFileInfo(first).isFile())
        return false;
    if (!exists(second))
        return installFile(first, second);
    if (!QFileInfo(second).isFile())
        return false;

    if (exchangeNames(first, second)) {
        CRecordFile::syncFolder(parentOf(first));
        CRecordFile::syncFolder(parentOf(second));
        return true;
    }
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;

    // Different file systems: complete copies beside both files first, then the two
    // replacements; a failed second one undoes the first.
    const int nFirstMode = modeOf(first);
    const int nSecondMode = modeOf(second);
    const QString toFirst = copyToTemporary(second, parentOf(first), nameOf(first), nSecondMode);
    const QString toSecond = toFirst.isEmpty()
        ? QString()
        : copyToTemporary(first, parentOf(second), nameOf(second), nFirstMode);
    if (toFirst.isEmpty() || toSecond.isEmpty()) {
        removeFile(toFirst);
        removeFile(toSecond);
        return false;
    }
    if (!renameOver(toSecond, second)) {
        removeFile(toFirst);
        removeFile(toSecond);
        return false;
    }
    if (!renameOver(toFirst, first)) {
        // second now holds first's content; its own is in toFirst.
        if (!installFile(toFirst, second))
            return false; // both contents still exist: first's in first, second's in toFirst
        removeFile(toFirst);
        return false;
    }
    CRecordFile::syncFolder(parentOf(first));
    CRecordFile::syncFolder(parentOf(second));
    return true;
}

bool FileReplacer::swapFiles(const QString& first, const QString& second)
{
    if (!exists(first) || !exists(second))
        return false;
    return swapFileContents(first, second);
}

void FileReplacer::stepDone(Step, const QString&)
{
}

QStringList FileReplacer::takeRemoved(const QString& dir)
{
    QStringList names;
    const QString prefix = dir + QLatin1Char('/');
    for (const QString& path : qAsConst(m_removed))
        names << (path.startsWith(prefix) ? path.mid(prefix.size()) : QStringLiteral("../") + nameOf(path));
    m_removed.clear();
    return names;
}

bool FileReplacer::removeStep(const QString& path, const QString& folder, Step step, const QString& strName)
{
    if (!removeFile(path))
        return false;
    if (step == Step::TemporaryRemoved || step == Step::AddedRemoved)
        m_removed << path;
    CRecordFile::syncFolder(folder);
    stepDone(step, strName);
    return true;
}

bool FileReplacer::commitBackup(const QString& dir, const QString& strName, bool bAdded)
{
    const QString base = dir + QLatin1Char('/') + strName;
    const QString strFinal = base + QLatin1String(bAdded ? kAddedSuffix : kOldSuffix);
    const QString strOther = base + QLatin1String(bAdded ? kOldSuffix : kAddedSuffix);
    // The other kind goes first: a kill between the two steps leaves the pending backup,
    // which the next run commits.
    const bool bHadOther = exists(strOther);
    if (bHadOther) {
        if (!removeFile(strOther))
            return false;
        stepDone(Step::OtherBackupRemoved, strName);
    }
    if (!renameOver(strFinal + QLatin1String(kPendingSuffix), strFinal)) {
        // The replacement is to be undone, X going back to the content that the update before
        // installed: that update's X-added (an empty note) holds again. (An X-old beside an X
        // that did not exist could not have been put back by a rollback anyway.)
        if (bHadOther && !bAdded)
            QFile(strOther).open(QIODevice::WriteOnly);
        return false;
    }
    CRecordFile::syncFolder(dir);
    stepDone(Step::BackupCommitted, strName);
    return true;
}

bool FileReplacer::undoReplacement(const QString& dir, const QString& parent, const QString& strName, bool bAdded)
{
    const QString base = dir + QLatin1Char('/') + strName;
    const QString strNew = base + QLatin1String(kNewSuffix);
    const QString strInstalled = parent + QLatin1Char('/') + strName;
    const QString strPending = base + QLatin1String(bAdded ? kAddedSuffix : kOldSuffix)
        + QLatin1String(kPendingSuffix);
    // The new content waits under its own name again before X gives it up; until X is back,
    // the pending backup says that X holds the new content.
    if (!exists(strNew)) {
        if (!installFile(strInstalled, strNew))
            return false;
        CRecordFile::syncFolder(dir);
        stepDone(Step::NewRestored, strName);
    }
    if (bAdded) {
        if (!removeFile(strInstalled))
            return false;
        m_removed << strInstalled;
        removeFile(strPending);
    } else if (!renameOver(strPending, strInstalled)) {
        // Another file system: a copy, then the pending backup goes.
        if (errno != EXDEV || !installStep(strPending, strInstalled, strName))
            return false;
        removeFile(strPending);
    }
    CRecordFile::syncFolder(parent);
    CRecordFile::syncFolder(dir);
    stepDone(Step::Undone, strName);
    return true;
}

bool FileReplacer::recoverPending(const QString& dir, const QString& parent, const QString& strName)
{
    const QString base = dir + QLatin1Char('/') + strName;
    const QString strNew = base + QLatin1String(kNewSuffix);
    const QString strInstalled = parent + QLatin1Char('/') + strName;
    for (const bool bAdded : {false, true}) {
        const QString strPending = base + QLatin1String(bAdded ? kAddedSuffix : kOldSuffix)
            + QLatin1String(kPendingSuffix);
        if (!exists(strPending))
            continue;
        // X-new is removed only after X received its content; while it exists, X holds the
        // new content exactly when the replacement got that far.
        const bool bInstalled = !exists(strNew)
            || (exists(strInstalled) && sameContent(strInstalled, strNew));
        if (!bInstalled) {
            removeFile(strPending);
            continue;
        }
        return completeReplacement(dir, parent, strName, bAdded);
    }
    return false;
}

void FileReplacer::finishInterrupted(const QString& dir)
{
    const QString parent = parentOf(dir);
    for (const QString& strName : pendingStems(dir))
        recoverPending(dir, parent, strName);
}

bool FileReplacer::replaceOne(const QString& dir, const QString& parent, const QString& strName)
{
    const QString base = dir + QLatin1Char('/') + strName;
    const QString strNew = base + QLatin1String(kNewSuffix);
    const QString strInstalled = parent + QLatin1Char('/') + strName;
    if (recoverPending(dir, parent, strName))
        return true;

    // 1. The installed content (or the note that there is none) as a pending backup.
    const bool bAdded = !exists(strInstalled);
    const QString strPending = base + QLatin1String(bAdded ? kAddedSuffix : kOldSuffix)
        + QLatin1String(kPendingSuffix);
    const QString backup = bAdded
        ? copyToTemporary(QString(), dir, strName, 0600)
        : copyToTemporary(strInstalled, dir, strName, modeOf(strInstalled));
    if (backup.isEmpty())
        return false;
    stepDone(Step::BackupCopied, strName);
    if (!renameOver(backup, strPending)) {
        removeFile(backup);
        return false;
    }
    CRecordFile::syncFolder(dir);
    stepDone(Step::BackupWritten, strName);

    // 2. X receives the new content in one step.
    if (!installStep(strNew, strInstalled, strName)) {
        removeFile(strPending);
        return false;
    }
    stepDone(Step::Installed, strName);

    return completeReplacement(dir, parent, strName, bAdded);
}

bool FileReplacer::completeReplacement(const QString& dir, const QString& parent, const QString& strName, bool bAdded)
{
    // 3. The new content now lives in X only; 4. and 5. the backup becomes X-old (X-added).
    // A step that fails here puts X back as it was: the file waits for the next run, and its
    // backup is never one that a later replacement would take for X's previous content.
    const QString strNew = dir + QLatin1Char('/') + strName + QLatin1String(kNewSuffix);
    if ((!exists(strNew) || removeStep(strNew, dir, Step::NewRemoved, strName)) && commitBackup(dir, strName, bAdded))
        return true;
    undoReplacement(dir, parent, strName, bAdded);
    return false;
}

bool FileReplacer::replaceNewFiles(const QString& dir, QStringList* pFailed)
{
    const QString parent = parentOf(dir);
    QStringList names;
    CLastUpdate record = CLastUpdate::read(dir);
    if (record.state == CLastUpdate::State::RollingBack) {
        // Its backups are the rollback's to put back, and its plan names the files waiting
        // now: a replacement would take half-restored files for the installed version.
        listNewFiles(dir, names);
        for (const QString& strEntry : qAsConst(names)) {
            const QString strName = stem(strEntry, kNewSuffix);
            if (strName != QLatin1String(kUpdaterImage) && pFailed)
                pFailed->append(strName);
        }
        return !names.isEmpty();
    }

    finishInterrupted(dir);
    removeTemporaries(dir);
    listNewFiles(dir, names);
    QStringList waiting;
    for (const QString& strEntry : qAsConst(names)) {
        const QString strName = stem(strEntry, kNewSuffix);
        if (strName != QLatin1String(kUpdaterImage))
            waiting << strName;
    }
    if (!waiting.isEmpty()) {
        // The files of this update; an update cut short is finished first, its own files kept
        // with the backups it made.
        QStringList files = record.state == CLastUpdate::State::Replacing ? record.files : QStringList();
        for (const QString& strName : qAsConst(waiting)) {
            if (!files.contains(strName))
                files << strName;
        }
        if (record.state != CLastUpdate::State::Replacing || files != record.files) {
            record.state = CLastUpdate::State::Replacing;
            record.files = files;
            record.discard.clear();
            record.failed.clear();
            if (!record.write(dir)) {
                // Without the record a rollback could not tell this update's backups from
                // those of the one before: nothing is replaced.
                if (pFailed)
                    pFailed->append(waiting);
                return true;
            }
            stepDone(Step::UpdateRecorded, QLatin1String(CLastUpdate::kFileName));
        }
        retireBackups(dir, files);
        removeCopies(parent, files);
        QStringList failed;
        for (const QString& strName : qAsConst(waiting)) {
            if (!replaceOne(dir, parent, strName))
                failed << strName;
        }
        if (pFailed)
            pFailed->append(failed);
        // Every waiting file was tried: what failed does not hold back the next update (a run
        // killed before this point leaves the update unfinished, to be resumed first).
        if (failed != record.failed) {
            record.failed = failed;
            if (record.write(dir))
                stepDone(Step::UpdateRecorded, QLatin1String(CLastUpdate::kFileName));
        }
    }
    recordCompletion(dir, false);
    return !names.isEmpty();
}

namespace {

// Whether a replacement of strName in dir has not ended: its backup is still pending.
bool hasPendingBackup(const QString& dir, const QString& strName)
{
    const QString base = dir + QLatin1Char('/') + strName;
    return exists(base + QLatin1String(FileReplacer::kOldSuffix) + QLatin1String(FileReplacer::kPendingSuffix))
        || exists(base + QLatin1String(FileReplacer::kAddedSuffix) + QLatin1String(FileReplacer::kPendingSuffix));
}

// Whether the file strName of the update still waits in dir: its X-new, or a replacement
// that has not ended.
bool isWaiting(const QString& dir, const QString& strName)
{
    return exists(dir + QLatin1Char('/') + strName + QLatin1String(FileReplacer::kNewSuffix))
        || hasPendingBackup(dir, strName);
}

// The names X of dir's plain files (no links) ending in pszSuffix, sorted by name.
QStringList stemsWithSuffix(const QString& dir, const char* pszSuffix)
{
    QStringList names = QDir(dir).entryList({QStringLiteral("*") + QLatin1String(pszSuffix)},
                                            QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (QString& strName : names)
        strName = stem(strName, pszSuffix);
    return names;
}

} // namespace

bool FileReplacer::isUpdateUnfinished(const QString& dir)
{
    const CLastUpdate record = CLastUpdate::read(dir);
    if (record.state != CLastUpdate::State::Replacing)
        return false;
    for (const QString& strName : record.files) {
        if (isWaiting(dir, strName) && !record.failed.contains(strName))
            return true;
    }
    return false;
}

bool FileReplacer::isRollbackUnfinished(const QString& dir)
{
    return CLastUpdate::read(dir).state == CLastUpdate::State::RollingBack;
}

void FileReplacer::settleLastUpdate(const QString& dir)
{
    recordCompletion(dir, true);
}

bool FileReplacer::isCutShort(const QString& dir)
{
    const CLastUpdate record = CLastUpdate::read(dir);
    if (record.state == CLastUpdate::State::RollingBack)
        return false;
    for (const QString& strName : pendingStems(dir)) {
        if (!exists(dir + QLatin1Char('/') + strName + QLatin1String(kNewSuffix)))
            return true;
    }
    if (record.state != CLastUpdate::State::Replacing)
        return false;
    for (const QString& strName : record.files) {
        if (isWaiting(dir, strName))
            return false;
    }
    return true;
}

bool FileReplacer::finishCutShort(const QString& dir)
{
    if (!isCutShort(dir))
        return false;
    // With X-new gone, X already holds the new content: only the backup's name is left to
    // give, in the Updater folder (a backup that cannot take it has the replacement undone,
    // and X-new waits again).
    const QString parent = parentOf(dir);
    for (const QString& strName : pendingStems(dir)) {
        if (!exists(dir + QLatin1Char('/') + strName + QLatin1String(kNewSuffix)))
            recoverPending(dir, parent, strName);
    }
    recordCompletion(dir, false);
    return true;
}

void FileReplacer::recordCompletion(const QString& dir, bool bFailedToo)
{
    CLastUpdate record = CLastUpdate::read(dir);
    if (record.state != CLastUpdate::State::Replacing)
        return;
    // With bFailedToo, the update is as complete as it gets once every file is in place or
    // has failed in a run that tried them all; one that failed is not the update's any more
    // (its backup is an earlier update's), and its file waits to join the next update.
    QStringList files;
    for (const QString& strName : qAsConst(record.files)) {
        if (!isWaiting(dir, strName))
            files << strName;
        else if (!bFailedToo || !record.failed.contains(strName))
            return;
    }
    record.state = CLastUpdate::State::Replaced;
    record.files = files;
    record.failed.clear();
    if (record.write(dir))
        stepDone(Step::UpdateCompleted, QLatin1String(CLastUpdate::kFileName));
}

void FileReplacer::retireBackups(const QString& dir, const QStringList& keep)
{
    for (const char* pszSuffix : {kOldSuffix, kAddedSuffix}) {
        for (const QString& strName : stemsWithSuffix(dir, pszSuffix)) {
            if (!keep.contains(strName))
                removeStep(dir + QLatin1Char('/') + strName + QLatin1String(pszSuffix), dir, Step::BackupRetired, strName);
        }
    }
}

QStringList FileReplacer::removeCopies(const QString& folder, const QStringList& names)
{
    QStringList removed;
    for (const Temporary& copy : findCopies(folder, names)) {
        if (removeStep(copy.folder + QLatin1Char('/') + copy.strFile, copy.folder, Step::TemporaryRemoved, copy.strBase))
            removed << copy.strFile;
    }
    return removed;
}

QList<FileReplacer::Temporary> FileReplacer::findCopies(const QString& folder, const QStringList& names)
{
    QList<Temporary> copies;
    const QStringList hidden = QDir(folder).entryList({QStringLiteral(".*")},
                                                      QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
    for (const QString& strFile : hidden) {
        const QString strBase = CTemporaryName::copyOf(strFile);
        if (!strBase.isEmpty() && names.contains(strBase))
            copies.append({folder, strFile, strBase});
    }
    return copies;
}

QList<FileReplacer::Temporary> FileReplacer::findTemporaries(const QString& dir)
{
    // Only a name with the programs' marker can be a copy of ours (a user's ".X.backup" beside
    // X never is), and it is provably one for a file X of an update whose replacement or
    // rollback is under way or was cut short: the record names X before any copy of it is
    // made, and keeps naming it until the copies are gone (a replacement or a rollback that
    // has ended left none). In the Updater folder a backup copy is made only beside a waiting
    // X-new, so that ties it as well.
    const CLastUpdate record = CLastUpdate::read(dir);
    QStringList named;
    if (record.state == CLastUpdate::State::Replacing || record.state == CLastUpdate::State::RollingBack) {
        for (const QString& strName : record.files + record.discard + record.failed) {
            if (!named.contains(strName))
                named << strName;
        }
    }
    QStringList inDir = named;
    QList<Temporary> found;
    const QLatin1String newSuffix(kNewSuffix);
    const QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
    for (const QString& strFile : files) {
        if (CTemporaryName::rewriteOf(strFile) == QLatin1String(CLastUpdate::kFileName)) {
            found.append({dir, strFile, QLatin1String(CLastUpdate::kFileName)});
            continue;
        }
        const QString strBase = CTemporaryName::copyOf(strFile);
        if (strBase.isEmpty())
            continue;
        if (strBase.endsWith(newSuffix) && strBase.size() > newSuffix.size()) {
            // A waiting file's copy before its "-new" name: of an unpacking, or of a
            // replacement being undone.
            found.append({dir, strFile, strBase});
        } else if (!inDir.contains(strBase) && isPlainFile(dir + QLatin1Char('/') + strBase + newSuffix)) {
            inDir << strBase;
        }
    }
    inDir.removeAll(QLatin1String(kUpdaterImage));
    found += findCopies(dir, inDir);
    found += findCopies(parentOf(dir), named);
    return found;
}

bool FileReplacer::hasTemporaries(const QString& dir)
{
    return !findTemporaries(dir).isEmpty();
}

QStringList FileReplacer::removeTemporaries(const QString& dir)
{
    QStringList removed;
    for (const Temporary& temporary : findTemporaries(dir)) {
        if (!removeStep(temporary.folder + QLatin1Char('/') + temporary.strFile, temporary.folder,
                        Step::TemporaryRemoved, temporary.strBase))
            continue;
        removed << (temporary.folder == dir ? QString() : QStringLiteral("../")) + temporary.strFile;
    }
    return removed;
}

bool FileReplacer::restoreOld(const QString& dir, const QString& parent, const QString& strName)
{
    const QString strOld = dir + QLatin1Char('/') + strName + QLatin1String(kOldSuffix);
    const QString strInstalled = parent + QLatin1Char('/') + strName;
    // Only a pair of plain files is rolled back: a missing installed file, or a folder in
    // its place, leaves both as they are.
    if (!QFileInfo(strOld).isFile() || !QFileInfo(strInstalled).isFile())
        return false;
    // X-old's own name is the record of a rollback still to be done: X-old becomes X in one
    // step, so X-old exists until X holds its content, and a run cut short and run again
    // never takes the content it replaced for the one to restore.
    if (renameOver(strOld, strInstalled)) {
        CRecordFile::syncFolder(parent);
        CRecordFile::syncFolder(dir);
        stepDone(Step::Restored, strName);
        return true;
    }
    if (errno != EXDEV)
        return false;
    // Another file system: X receives a complete copy first, and X-old goes only then; a run
    // cut short in between finds X-old again and puts the same content back once more.
    if (!installStep(strOld, strInstalled, strName))
        return false;
    stepDone(Step::Restored, strName);
    return removeStep(strOld, dir, Step::OldRemoved, strName);
}

bool FileReplacer::rollbackOldFiles(const QString& dir, QStringList* pFailed)
{
    const QString parent = parentOf(dir);
    removeTemporaries(dir);
    finishInterrupted(dir);

    // The plan is recorded before anything is undone: a run cut short is finished by the
    // next one exactly as planned, and the Updater leaves the files alone meanwhile.
    CLastUpdate record = CLastUpdate::read(dir);
    if (record.state != CLastUpdate::State::RollingBack) {
        CLastUpdate plan;
        plan.state = CLastUpdate::State::RollingBack;
        if (record.state == CLastUpdate::State::None) {
            // Backups of an Updater that kept no record: all of them are the last update's.
            plan.files = stemsWithSuffix(dir, kOldSuffix);
            for (const QString& strName : stemsWithSuffix(dir, kAddedSuffix)) {
                if (!plan.files.contains(strName))
                    plan.files << strName;
            }
        } else {
            // Of an update cut short, a file still waiting was never replaced: it stays as it
            // is, and its update goes, so that no later run swaps in a part of it.
            for (const QString& strName : qAsConst(record.files)) {
                const bool bWaiting = record.state == CLastUpdate::State::Replacing
                    && exists(dir + QLatin1Char('/') + strName + QLatin1String(kNewSuffix));
                (bWaiting ? plan.discard : plan.files) << strName;
            }
        }
        if (plan.files.isEmpty() && plan.discard.isEmpty()) {
            if (record.state != CLastUpdate::State::None)
                CLastUpdate::remove(dir);
            return false;
        }
        if (!plan.write(dir)) {
            if (pFailed)
                pFailed->append(plan.files + plan.discard);
            return true;
        }
        stepDone(Step::RollbackRecorded, QLatin1String(CLastUpdate::kFileName));
        record = plan;
    }

    // What the update did not make is not its to undo: backups of updates before it, and the
    // backups of files it never replaced.
    bool bComplete = true;
    retireBackups(dir, record.files);
    for (const QString& strName : qAsConst(record.discard)) {
        const QString strNew = dir + QLatin1Char('/') + strName + QLatin1String(kNewSuffix);
        if (exists(strNew) && !removeStep(strNew, dir, Step::NewDiscarded, strName)) {
            bComplete = false;
            if (pFailed)
                pFailed->append(strName);
        }
    }
    // The copies a killed run left of the files of the plan (and what the start found of them).
    removeTemporaries(dir);

    for (const QString& strName : qAsConst(record.files)) {
        if (hasPendingBackup(dir, strName)) {
            // A replacement that could neither be completed nor undone: its backup is not
            // yet the one to put back. The next run tries again.
            bComplete = false;
            if (pFailed)
                pFailed->append(strName);
            continue;
        }
        if (exists(dir + QLatin1Char('/') + strName + QLatin1String(kOldSuffix)) && !restoreOld(dir, parent, strName)
            && pFailed)
            pFailed->append(strName);
    }

    // Files the update created: the state before it had none. X goes before X-added, so a run
    // cut short in between removes what is left the next time.
    for (const QString& strName : qAsConst(record.files)) {
        const QString strAdded = dir + QLatin1Char('/') + strName + QLatin1String(kAddedSuffix);
        if (!QFileInfo(strAdded).isFile() || QFileInfo(strAdded).isSymLink() || hasPendingBackup(dir, strName))
            continue;
        const bool bRemoved = removeStep(parent + QLatin1Char('/') + strName, parent, Step::AddedRemoved, strName)
            && removeStep(strAdded, dir, Step::AddedNoteRemoved, strName);
        if (!bRemoved && pFailed)
            pFailed->append(strName);
    }

    // Files that could not be put back are named, their backups kept for another try; the
    // rollback itself has ended, and the Updater may go on.
    if (bComplete && CLastUpdate::remove(dir))
        stepDone(Step::RollbackCompleted, QLatin1String(CLastUpdate::kFileName));
    return true;
}
