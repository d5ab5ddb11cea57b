#include "ccommitlog.h"

#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// An entry begins with a line of fifteen "=" after the previous entry's CR LF.
const char kEntryStart[] = "\r\n===============";

} // namespace

CCommitLog::CCommitLog(const QString& strPath)
    : m_strPath(strPath)
{
}

QString CCommitLog::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/commit.log");
}

QByteArray CCommitLog::formatEntry(const QDateTime& when, int nClubId, const QByteArray& body)
{
    QByteArray entry;
    entry.reserve(body.size() + 96);
    entry += "=============== ";
    entry += when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1();
    entry += " ===============\r\nPost: clubId-";
    entry += QByteArray::number(nClubId);
    entry += "\r\n";
    entry += body;
    entry += "\r\n\r\n";
    return entry;
}

bool CCommitLog::append(const QByteArray& entry)
{
    trim();
    QFile file(m_strPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // One write: a crash leaves at most this entry incomplete.
    const bool bWritten = file.write(entry) == entry.size();
    return file.flush() && bWritten;
}

void CCommitLog::trim()
{
    QFile file(m_strPath);
    if (file.size() <= kTrimAbove || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.readAll();
    file.close();
    const int nAt = text.indexOf(kEntryStart, int(kKeepFrom));
    if (nAt < 0)
        return;
    // The cut file replaces the old one only once it is whole.
    // Unbuffered, so that a full disk fails the cut and the whole log stays.
    QSaveFile cut(m_strPath);
    if (!cut.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const qint64 nKept = text.size() - nAt - 2;
    if (cut.write(text.constData() + nAt + 2, nKept) == nKept)
        cut.commit();
}
