#include "updateconfig.h"

#include <QDate>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <cmath>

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
    return QString::fromUtf8(data).toUtf8();
}

} // namespace

quint32 jsonToUInt32(const QJsonValue& value, bool* pOk)
{
    bool bOk = false;
    quint32 nValue = 0;
    if (value.isBool()) {
        bOk = true;
        nValue = value.toBool() ? 1 : 0;
    } else if (value.isDouble()) {
        const double d = value.toDouble();
        if (std::isfinite(d) && d >= 0 && d <= 4294967295.0 && std::floor(d) == d) {
            bOk = true;
            nValue = quint32(d);
        }
    } else if (value.isString()) {
        const QString str = value.toString();
        bool bDigits = !str.isEmpty();
        for (const QChar c : str)
            bDigits = bDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (bDigits) {
            const qulonglong n = str.toULongLong(&bOk);
            bOk = bOk && n <= 0xFFFFFFFFull;
            nValue = bOk ? quint32(n) : 0;
        }
    }
    if (pOk)
        *pOk = bOk;
    return nValue;
}

UpdateConfig UpdateConfig::fromJson(const QJsonObject& obj)
{
    UpdateConfig config;
    config.version = jsonToUInt32(obj.value(QLatin1String("version")));
    config.name = obj.value(QLatin1String("name")).toString();
    config.updateTime = obj.value(QLatin1String("updateTime")).toString();
    config.url = obj.value(QLatin1String("url")).toString();
    config.silent = int(jsonToUInt32(obj.value(QLatin1String("silent"))));
    config.startTime = jsonToUInt32(obj.value(QLatin1String("startTime")));
    config.device = obj.value(QLatin1String("device")).toString();
    return config;
}

QString UpdateConfig::checkAddress() const
{
    if (device.isEmpty() || device == QLatin1String("0"))
        return url;
    return url + QStringLiteral("&device=") + device;
}

QJsonObject UpdateConfig::installedObject(quint32 newVersion, const QDate& date) const
{
    QJsonObject obj;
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
    if (text.isEmpty()) {
        qDebug().noquote() << error.errorString() << "qrvconfiginfo!!";
        text = readText(dir + QStringLiteral("/qrvconfiginfo.conf"));
        doc = QJsonDocument::fromJson(text, &error);
    }
    return doc.object();
}

bool writeUpdateConf(const QString& dir, const QJsonObject& obj)
{
    QSaveFile file(dir + QStringLiteral("/Update.conf"));
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug() << "write error!";
        return false;
    }
    file.write(QJsonDocument(obj).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        qDebug() << "write error!";
        return false;
    }
    return true;
}
