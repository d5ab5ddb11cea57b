#include "networkthreads.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace {

// Qt names a manager's thread "QNetworkAccessManager thread"; the kernel keeps the first 15
// bytes of a thread's name.
const QByteArray kThreadName = QByteArrayLiteral("QNetworkAccessManager thread").left(15);

// How often the wait looks again.
constexpr int kPollMs = 1;

} // namespace

int NetworkThreads::count()
{
    // A thread is listed until it has left the process, after its exit handlers have run.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int nCount = 0;
    for (const QString& strTask : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(strTask + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == kThreadName)
            ++nCount;
    }
    return nCount;
}

bool NetworkThreads::waitUntilGone(int nTimeoutMs)
{
    const QDeadlineTimer deadline(nTimeoutMs);
    for (;;) {
        if (count() == 0)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kPollMs);
    }
}
