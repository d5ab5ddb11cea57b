/*
 * Walks the numeric entries of /proc and compares the executable link of each, by file name or by
 * full path, through the shared findProcesses(). endExecutable() builds on this: it takes one list
 * of process ids, signals them and polls until they are gone, with a harder signal after the grace
 * time. Each poll looks at /proc afresh; nothing is kept between calls.
 */
#include "cprocesslist.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What /proc shows after the path of an executable that no longer exists under it.
const QByteArray kDeleted = " (deleted)";

// The executable of a process of this user; empty for other users' processes, for
// processes that have ended (zombies included) and for kernel threads.
QByteArray executableOf(qint64 nPid)
{
    const QByteArray proc = "/proc/" + QByteArray::number(nPid);
    struct stat st;
    if (::stat(proc.constData(), &st) != 0 || st.st_uid != ::geteuid())
        return QByteArray();
    QByteArray target(4096, '\0');
    const ssize_t nLength = ::readlink((proc + "/exe").constData(), target.data(), size_t(target.size()));
    // readlink() adds no end mark and cuts a long path without an error, so a result that fills
    // all 4096 bytes may be incomplete and is dropped.
    if (nLength <= 0 || nLength >= target.size())
        return QByteArray();
    target.truncate(int(nLength));
    // A program replaced while it runs shows as "/opt/app (deleted)"; without the ten extra
    // characters it matches "/opt/app" again.
    if (target.endsWith(kDeleted))
        target.chop(kDeleted.size());
    return target;
}

template<typename Match>
QList<qint64> findProcesses(Match match)
{
    QList<qint64> pids;
    const qint64 nOwn = ::getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& strEntry : entries) {
        bool bNumber = false;
        const qint64 nPid = strEntry.toLongLong(&bNumber);
        if (!bNumber || nPid == nOwn)
            continue;
        const QByteArray executable = executableOf(nPid);
        if (!executable.isEmpty() && match(executable))
            pids << nPid;
    }
    return pids;
}

} // namespace

QList<qint64> CProcessList::findByImage(const QString& strImage)
{
    const QByteArray image = QFile::encodeName(strImage);
    if (image.isEmpty())
        return {};
    return findProcesses([&image](const QByteArray& executable) {
        // In "/usr/bin/app" the last slash is at 8, so the name starts at 9; without a slash the
        // index is -1 and the whole text is compared.
        return executable.mid(executable.lastIndexOf('/') + 1) == image;
    });
}

bool CProcessList::isRunning(const QString& strImage)
{
    return !findByImage(strImage).isEmpty();
}

QList<qint64> CProcessList::findByExecutable(const QString& strExecutable)
{
    // /proc names the executable by its real path, links resolved.
    const QFileInfo info(strExecutable);
    const QString strCanonical = info.canonicalFilePath();
    // A file that is already gone has no canonical path; its absolute path, links unresolved,
    // stands in so that its processes can still be found.
    const QByteArray path = QFile::encodeName(strCanonical.isEmpty() ? info.absoluteFilePath() : strCanonical);
    return findProcesses([&path](const QByteArray& executable) { return executable == path; });
}

int CProcessList::endExecutable(const QString& strExecutable, int nGraceMs)
{
    const QList<qint64> pids = findByExecutable(strExecutable);
    if (pids.isEmpty())
        return 0;
    for (const qint64 nPid : pids)
        ::kill(pid_t(nPid), SIGTERM);

    // Looks the executable up again but keeps only ids of the first list: an instance started
    // meanwhile under a new id is not killed, and an old id now used by another program no longer
    // matches the path.
    auto stillRunning = [&strExecutable, &pids] {
        QList<qint64> running = findByExecutable(strExecutable);
        for (auto it = running.begin(); it != running.end();) {
            it = pids.contains(*it) ? it + 1 : running.erase(it);
        }
        return running;
    };
    QElapsedTimer clock;
    clock.start();
    QList<qint64> running = stillRunning();
    // With a grace time of 0 the loop is skipped, and those still running are killed at once.
    while (!running.isEmpty() && clock.elapsed() < nGraceMs) {
        QThread::msleep(20);
        running = stillRunning();
    }
    for (const qint64 nPid : qAsConst(running))
        ::kill(pid_t(nPid), SIGKILL);
    // A killed process lets go of its files only once it is gone.
    clock.restart();
    while (!running.isEmpty() && clock.elapsed() < 1000) {
        QThread::msleep(10);
        running = stillRunning();
    }
    // The number found at the start, whether or not all of them were gone within the last wait.
    return pids.size();
}
