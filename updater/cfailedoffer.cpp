/*
 * Keeps one refused offer per folder as a small JSON object, with reading and writing left to
 * CRecordFile. Both numbers are stored and compared as decimal strings, so a missing or damaged
 * record reads as an empty object and matches nothing. Each query reads the file again, so it sees
 * what the last record() or clear() left.
 */
#include "cfailedoffer.h"

#include "crecordfile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Large enough for the names of every file of any archive the Updater would unpack.
constexpr qint64 kMaxRecordSize = 64 * 1024 * 1024;

QJsonObject readObject(const QString& strPath)
{
    return CRecordFile::read(strPath, kMaxRecordSize);
}

} // namespace

QString CFailedOffer::path(const QString& dir)
{
    return dir + QStringLiteral("/unpackFailed.conf");
}

bool CFailedOffer::matches(const QString& dir, quint32 nVersion, quint32 nHash)
{
    const QJsonObject obj = readObject(path(dir));
    return !obj.isEmpty() && obj.value(QLatin1String("version")).toString() == QString::number(nVersion)
        && obj.value(QLatin1String("hash")).toString() == QString::number(nHash);
}

QString CFailedOffer::reason(const QString& dir)
{
    return readObject(path(dir)).value(QLatin1String("reason")).toString();
}

QStringList CFailedOffer::namedFiles(const QString& dir)
{
    QStringList names;
    for (const QJsonValue& value : readObject(path(dir)).value(QLatin1String("naming")).toArray())
        names << value.toString();
    return names;
}

bool CFailedOffer::record(const QString& dir, quint32 nVersion, quint32 nHash, const QString& strReason,
                          const QStringList& namedFiles)
{
    QJsonObject obj;
    obj.insert(QLatin1String("version"), QString::number(nVersion));
    obj.insert(QLatin1String("hash"), QString::number(nHash));
    obj.insert(QLatin1String("reason"), strReason);
    // The key is left out for an empty list; namedFiles() then gets an empty array from the
    // missing value and returns no names.
    if (!namedFiles.isEmpty())
        obj.insert(QLatin1String("naming"), QJsonArray::fromStringList(namedFiles));
    return CRecordFile::write(dir, path(dir), obj);
}

void CFailedOffer::clear(const QString& dir)
{
    // Only a removal that took place needs the sync; without it a power cut could bring the record
    // back, and the offer would be refused again.
    if (QFile::remove(path(dir)))
        CRecordFile::syncFolder(dir);
}
