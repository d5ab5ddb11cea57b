#include "cbackupfiles.h"

#include "crecordfile.h"
#include "logscrubber.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <algorithm>

namespace {

// File names and local 8-bit text are UTF-8 throughout the Updater.
void useUtf8Locale()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// At p: digits (at least one, at most nMax) followed by the character after.
bool skipNumber(const char*& p, const char* pEnd, int nMax, char after)
{
    int n = 0;
    while (p < pEnd && isDigit(*p) && n < nMax) {
        ++p;
        ++n;
    }
    if (n == 0 || p >= pEnd || *p != after)
        return false;
    ++p;
    return true;
}

} // namespace

CBackupFiles::CBackupFiles() = default;

CBackupFiles::~CBackupFiles()
{
    if (!stop()) {
        terminate();
        wait();
    }
}

void CBackupFiles::setLogPath(const QString& dir)
{
    shareLogOf(dir);
    trimLog(m_strLogPath);
}

void CBackupFiles::shareLogOf(const QString& dir)
{
    m_strLogPath = dir + QStringLiteral("/Updatalog.txt");
    useUtf8Locale();
}

void CBackupFiles::appendLog(qint64 time, const QString& text)
{
    const QString strClean = LogScrubber::scrubUrls(text);
    QMutexLocker lock(&m_mutex);
    m_vecPending.push_back({time, strClean});
}

void CBackupFiles::appendRemoved(const QString& strWhat, const QStringList& removed)
{
    if (!removed.isEmpty())
        appendLog(QDateTime::currentSecsSinceEpoch(), strWhat + removed.join(QStringLiteral(", ")));
}

bool CBackupFiles::stop(int nWaitMs)
{
    {
        QMutexLocker lock(&m_mutex);
        m_bStop = true;
        m_wakeUp.wakeAll();
    }
    if (isRunning())
        return wait(unsigned(qMax(nWaitMs, 0)));
    // No writer ran, or it has ended: whatever is left is written here.
    while (takeBatch())
        writeBatch();
    return true;
}

QByteArray CBackupFiles::header(qint64 time)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(time, Qt::LocalTime);
    const QDate date = local.date();
    const QTime clock = local.time();
    return QString::asprintf("\n======= [%d-%d-%d %d:%d:%d] =======\n", date.year(),
                             date.month(), date.day(), clock.hour(), clock.minute(),
                             clock.second())
        .toUtf8();
}

qint64 CBackupFiles::findHeader(const QByteArray& data, qint64 nFrom)
{
    // The whole header, not just its opening: an entry's text may hold a line of "="
    // characters, and a cut there would leave the file starting inside an entry.
    static const QByteArray s_open("\n======= [");
    static const QByteArray s_close("] =======\n");
    qint64 nAt = nFrom;
    for (;;) {
        nAt = data.indexOf(s_open, int(nAt));
        if (nAt < 0)
            return -1;
        const char* p = data.constData() + nAt + s_open.size();
        const char* pEnd = data.constData() + data.size();
        if (skipNumber(p, pEnd, 5, '-') && skipNumber(p, pEnd, 2, '-')
            && skipNumber(p, pEnd, 2, ' ') && skipNumber(p, pEnd, 2, ':')
            && skipNumber(p, pEnd, 2, ':') && skipNumber(p, pEnd, 2, ']')
            && pEnd - p >= s_close.size() - 1
            && std::equal(s_close.constBegin() + 1, s_close.constEnd(), p)) {
            return nAt;
        }
        ++nAt;
    }
}

bool CBackupFiles::trimLog(const QString& strPath)
{
    QFile file(strPath);
    if (!file.exists() || file.size() <= kMaxLogSize || !file.open(QIODevice::ReadOnly))
        return false;
    // Only the part that may be kept is read.
    const qint64 nCut = file.size() - kMaxLogSize;
    if (!file.seek(nCut))
        return false;
    const QByteArray data = file.readAll();
    file.close();
    if (data.isEmpty())
        return false;
    const qint64 nHeader = findHeader(data, 0);
    if (nHeader < 0 || nCut + nHeader <= 0)
        return false;

    // The new content replaces the old only when written completely (a full disk keeps the
    // whole log).
    return CRecordFile::writeWhole(QFileInfo(strPath).absolutePath(), strPath, data.mid(int(nHeader)));
}

void CBackupFiles::run()
{
    for (;;) {
        const bool bStop = m_bStop;
        if (takeBatch()) {
            writeBatch();
            continue;
        }
        if (bStop)
            return;
        QMutexLocker lock(&m_mutex);
        if (!m_bStop)
            m_wakeUp.wait(&m_mutex, 500);
    }
}

bool CBackupFiles::takeBatch()
{
    m_vecWriting.clear();
    QMutexLocker lock(&m_mutex);
    m_vecPending.swap(m_vecWriting);
    return !m_vecWriting.empty();
}

void CBackupFiles::writeBatch()
{
    useUtf8Locale();
    QFile file(m_strLogPath);
    bool bOk = !m_strLogPath.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Append);
    size_t nDone = 0; // entries that reached the file
    while (bOk && nDone < m_vecWriting.size()) {
        const LogEntry& entry = m_vecWriting[nDone];
        const QByteArray data = header(entry.time) + entry.text.toUtf8();
        bOk = file.write(data) == data.size() && file.flush();
        if (bOk)
            ++nDone;
    }
    if (file.isOpen())
        file.close();
    if (bOk)
        return;

    // What did not reach the file goes to the debug output instead, with the reason; the
    // next batch tries the file again.
    qDebug().noquote() << QStringLiteral("cannot write %1: %2").arg(m_strLogPath, file.errorString());
    for (size_t i = nDone; i < m_vecWriting.size(); ++i) {
        const LogEntry& entry = m_vecWriting[i];
        qDebug().noquote() << QStringLiteral("lost log entry:")
                           << QString::fromUtf8(header(entry.time)).trimmed()
                           << LogScrubber::printable(entry.text);
    }
}
