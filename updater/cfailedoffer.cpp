#include "cfailedoffer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

QJsonObject readObject(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.read(65536)).object();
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

bool CFailedOffer::record(const QString& dir, quint32 nVersion, quint32 nHash, const QString& strReason)
{
    QJsonObject obj;
    obj.insert(QLatin1String("version"), QString::number(nVersion));
    obj.insert(QLatin1String("hash"), QString::number(nHash));
    obj.insert(QLatin1String("reason"), strReason);
    QSaveFile file(path(dir));
    // Unbuffered, so that a full disk fails the write instead of leaving a cut record.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray text = QJsonDocument(obj).toJson(QJsonDocument::Indented);
    return file.write(text) == text.size() && file.commit();
}

void CFailedOffer::clear(const QString& dir)
{
    QFile::remove(path(dir));
}
