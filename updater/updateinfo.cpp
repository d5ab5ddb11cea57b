/*
 * Parses the update server's answer into an UpdateInfo and provides the checks on the file name
 * and addresses it carries. Parsing only requires a JSON object; it does not apply these checks,
 * so callers must run them before using the values.
 */
#include "updateinfo.h"

#include "updateconfig.h"

#include <QJsonDocument>
#include <QUrl>

#include <algorithm>

UpdateInfo UpdateInfo::fromJson(const QJsonObject& obj)
{
    UpdateInfo info;
    info.name = obj.value(QLatin1String("name")).toString();
    info.comment = obj.value(QLatin1String("comment")).toString();
    info.url = obj.value(QLatin1String("url")).toString();
    info.version = jsonToUInt32(obj.value(QLatin1String("version")));
    // hasHash tells a real checksum of 0 from a missing or unconvertible one, since both leave
    // hash at 0.
    info.hash = jsonToUInt32(obj.value(QLatin1String("hash")), &info.hasHash);
    info.device = obj.value(QLatin1String("device")).toString();
    return info;
}

bool UpdateInfo::fromAnswer(QByteArray body, UpdateInfo* pInfo)
{
    const int nNul = body.indexOf('\0');
    if (nNul >= 0)
        body.truncate(nNul);
    const QJsonDocument doc = QJsonDocument::fromJson(QString::fromUtf8(body).toUtf8());
    // On failure *pInfo keeps its previous content. An empty object still succeeds, with empty
    // strings and zeros.
    if (!doc.isObject())
        return false;
    *pInfo = fromJson(doc.object());
    return true;
}

bool UpdateInfo::isPlainFileName(const QString& strName)
{
    return !strName.isEmpty() && strName != QLatin1String(".")
        && !strName.contains(QLatin1Char('/')) && !strName.contains(QLatin1Char('\\'))
        && !strName.contains(QLatin1String(".."))
        && std::none_of(strName.begin(), strName.end(), [](QChar c) {
               // Control characters would let the name start lines of its own in the log.
               return c.unicode() < 0x20 || c.unicode() == 0x7F
                   || (c.unicode() >= 0x80 && c.unicode() < 0xA0) || c.unicode() == 0x2028
                   || c.unicode() == 0x2029;
           });
}

bool UpdateInfo::isDownloadAddress(const QString& strUrl)
{
    const QUrl url(strUrl, QUrl::TolerantMode);
    const QString strScheme = url.scheme().toLower();
    // A bare "update.zip" fails here because it has neither scheme nor host.
    return url.isValid() && !url.host().isEmpty()
        && (strScheme == QLatin1String("http") || strScheme == QLatin1String("https"));
}

bool UpdateInfo::keepsTransportSecurity(const QString& strArchiveUrl, const QUrl& checkUrl)
{
    // A check made without https has no protection to lose, so either scheme passes; after an
    // https check, an http archive address is refused.
    if (checkUrl.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return true;
    return QUrl(strArchiveUrl, QUrl::TolerantMode).scheme().compare(QLatin1String("https"),
                                                                    Qt::CaseInsensitive) == 0;
}
