#include "cbackupfiles.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTextCodec>

namespace {

// File names and local 8-bit text are UTF-8 throughout the Updater.
void useUtf8Locale()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

} // namespace

CBackupFiles::CBackupFiles() = default;

CBackupFiles::~CBackupFiles()
{
    stop();
}

void CBackupFiles::setLogPath(const QString& dir)
{
    m_strLogPath = dir + QStringLiteral("/Updatalog.txt");
    useUtf8Locale();
    trimLog(m_strLogPath);
}

void CBackupFiles::appendLog(qint64 time, const QString& text)
{
    QMutexLocker lock(&m_mutex);
    m_vecPending.push_back({time, text});
}

void CBackupFiles::stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_bStop = true;
        m_wakeUp.wakeAll();
    }
    wait();
    // The writer has ended (or never ran): whatever is left is written here.
    while (takeBatch())
        writeBatch();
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

bool CBackupFiles::trimLog(const QString& strPath)
{
    QFile file(strPath);
    if (!file.exists() || file.size() <= kMaxLogSize || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    file.close();
    if (data.size() <= kMaxLogSize)
        return false;
    const int nCut = int(data.size() - kMaxLogSize);
    const int nHeader = data.indexOf("\n=======", nCut);
    if (nHeader <= 0)
        return false;

    QSaveFile out(strPath);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(data.constData() + nHeader, data.size() - nHeader);
    return out.commit();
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
    if (m_strLogPath.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // this batch is lost; the next one tries again
    for (const LogEntry& entry : m_vecWriting) {
        file.write(header(entry.time));
        file.write(entry.text.toUtf8());
    }
    file.close();
}
