/*
 * Turns the stored JSON configuration into an UpdateConfig and back, and reads the archive size
 * limit from a separate INI file. Text from disk is cut and re-encoded, then parsed into an
 * object, from which fromJson fills the fields. After an install, installedObject builds the
 * replacement object that writeUpdateConf stores. Reading reports no errors: missing or unusable
 * input ends as empty strings, zeros or the default limit.
 */
#include "updateconfig.h"

#include "crecordfile.h"

#include <QDate>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>


namespace {

// The file's text ends at its first NUL byte.
QByteArray readText(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray data = file.readAll();
    const int nNul = data.indexOf('\0');
    if (nNul >= 0)
        data.truncate(nNul);
    // Decoding and encoding again replaces invalid UTF-8 sequences, so one bad byte in a string
    // does not make the JSON parser reject the whole text.
    return QString::fromUtf8(data).toUtf8();
}

} // namespace

quint32 jsonToUInt32(const QJsonValue& value, bool* pOk)
{
    // QVariant's conversion, as the stored files and the server have always been read: a
    // number or a string of digits, with QVariant's rounding and wrapping; true is 1.
    bool bOk = false;
    const quint32 nValue = value.toVariant().toUInt(&bOk);
    if (pOk)
        *pOk = bOk;
    return nValue;
}

UpdateConfig UpdateConfig::fromJson(const QJsonObject& obj)
{
    UpdateConfig config;
    config.version = jsonToUInt32(obj.value(QLatin1String("version")));
    // toString() converts nothing: a device stored as the number 7 is read as empty, whereas
    // version accepts both 7 and "7".
    config.name = obj.value(QLatin1String("name")).toString();
    config.updateTime = obj.value(QLatin1String("updateTime")).toString();
    config.url = obj.value(QLatin1String("url")).toString();
    config.silent = jsonToUInt32(obj.value(QLatin1String("silent")));
    config.startTime = jsonToUInt32(obj.value(QLatin1String("startTime")));
    config.device = obj.value(QLatin1String("device")).toString();
    return config;
}

QString UpdateConfig::checkAddress() const
{
    if (device.isEmpty() || device == QLatin1String("0"))
        return url;
    // Both parts are joined unescaped, so url must already carry a query: "...?a=1" with device
    // "7" gives "...?a=1&device=7".
    return url + QStringLiteral("&device=") + device;
}

QJsonObject UpdateConfig::installedObject(quint32 newVersion, const QDate& date) const
{
    QJsonObject obj;
    // Numbers are stored as strings, which jsonToUInt32 converts back on the next read.
    obj.insert(QStringLiteral("version"), QString::number(newVersion));
    obj.insert(QStringLiteral("name"), name);
    obj.insert(QStringLiteral("updateTime"),
               QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day()));
    obj.insert(QStringLiteral("startTime"), QString::number(startTime));
    obj.insert(QStringLiteral("url"), url);
    obj.insert(QStringLiteral("silent"), QString::number(silent));
    obj.insert(QStringLiteral("device"), device);
    return obj;
}

QJsonObject readUpdateConf(const QString& dir)
{
    QByteArray text = readText(dir + QStringLiteral("/Update.conf"));
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // Only empty text, as from a missing or unreadable file, leads to the second file. Malformed
    // but non-empty text does not, and yields an empty object.
    if (text.isEmpty()) {
        qDebug().noquote() << error.errorString() << "qrvconfiginfo!!";
        text = readText(dir + QStringLiteral("/qrvconfiginfo.conf"));
        doc = QJsonDocument::fromJson(text, &error);
    }
    return doc.object();
}

bool writeUpdateConf(const QString& dir, const QJsonObject& obj)
{
    if (!CRecordFile::writeWhole(dir, dir + QStringLiteral("/Update.conf"), QJsonDocument(obj).toJson(QJsonDocument::Indented))) {
        qDebug() << "write error!";
        return false;
    }
    return true;
}

qint64 readArchiveLimit(const QString& strSettingsPath)
{
    const QSettings settings(strSettingsPath, QSettings::IniFormat);
    bool bOk = false;
    const qint64 nLimit = settings.value(QStringLiteral("updater/maxArchiveSize")).toLongLong(&bOk);
    // A value such as "2GB" fails the conversion, and 0 or -5 converts but is not positive; all
    // three give the default.
    return bOk && nLimit > 0 ? nLimit : kDefaultArchiveLimit;
}
