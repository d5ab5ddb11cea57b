/*
 * Builds the request URLs for the song catalogue and turns its answers into SongInfo entries. The
 * details and search URLs share one builder, where an empty media server address selects the
 * WeChat service. Both answer parsers build their songs through one helper, so the 64-bit id and
 * its text always agree, while an entry read from a saved list keeps its text as written. No state
 * is kept between calls, so the caller has to pick the parser that fits the request it sent.
 */
#include "songquery.h"

#include "cloudservers.h"
#include "ktvutils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

// The page of the catalogue with its query. Every value is percent-encoded whole
// (setUrlQuery): left to QUrlQuery, a "+" would reach the server as a space, and nothing a
// search text holds may end a value or start another.
QUrl catalogueUrl(const QString& strMediaServerIp, const char* pszPage, const UrlQueryItems& items)
{
    QUrl url;
    if (strMediaServerIp.isEmpty()) {
        char szBase[128];
        // Only the page name passes through the fixed buffer. The query values, which can be of
        // any length, are added afterwards by setUrlQuery.
        formatWechatUrl(szBase, sizeof szBase, "%s", pszPage);
        url = QUrl(QString::fromUtf8(szBase));
    } else {
        url.setScheme(QStringLiteral("http"));
        url.setHost(strMediaServerIp);
        url.setPort(zqKtv::getStbHttpPort());
        url.setPath(QStringLiteral("/stb/") + QLatin1String(pszPage));
    }
    setUrlQuery(url, items);
    return url;
}

// A number of the JSON answer read as unsigned 32 bits: anything else is 0.
quint32 unsigned32(const QJsonValue& value)
{
    const double d = value.toDouble(-1);
    // The range is tested before the cast, because converting a double outside the target range is
    // undefined. The cast back then catches fractions: 1.5 becomes 1, differs, and gives 0.
    if (d < 0 || d > 4294967295.0 || quint32(d) != d)
        return 0;
    return quint32(d);
}

// A decimal field of an item: 0 when it is missing or no unsigned 32-bit number.
quint32 itemNumber(const QString& strField)
{
    bool bOk = false;
    const uint n = strField.toUInt(&bOk, 10);
    return bOk ? n : 0;
}

SongInfo song(quint32 nCode, quint32 nCodeEx, const QString& strName, const QString& strSinger,
              const QString& strVersion)
{
    SongInfo info;
    // With code 5 and codeEx 1 the id is 4294967296 + 5 = 4294967301.
    info.songId = SongQuery::songId(nCode, nCodeEx);
    info.idText = QString::number(info.songId);
    info.songName = strName;
    info.singerName = strSinger;
    info.version = strVersion;
    return info;
}

} // namespace

QUrl SongQuery::detailsUrl(const QString& strMediaServerIp, const QString& strIds)
{
    return catalogueUrl(strMediaServerIp, "code2info.html", {{QStringLiteral("id"), strIds}});
}

QUrl SongQuery::searchUrl(const QString& strMediaServerIp, const QString& strText)
{
    if (!strMediaServerIp.isEmpty())
        return catalogueUrl(strMediaServerIp, "speech_recognize.html",
                            {{QStringLiteral("text"), QStringLiteral("点一首") + strText}});
    return catalogueUrl(strMediaServerIp, "query.html",
                        {{QStringLiteral("page"), QStringLiteral("1")},
                         {QStringLiteral("pageItems"), QStringLiteral("20")},
                         {QStringLiteral("fuzzy"), strText}});
}

std::vector<SongInfo> SongQuery::fromJson(const QByteArray& body)
{
    std::vector<SongInfo> songs;
    // Each step yields an empty value when the type is wrong, so a body that is not JSON ends as
    // an empty list, without an error.
    const QJsonArray list = QJsonDocument::fromJson(body)
                                .object()
                                .value(QStringLiteral("medias"))
                                .toObject()
                                .value(QStringLiteral("list"))
                                .toArray();
    for (const QJsonValue& value : list) {
        const QJsonObject item = value.toObject();
        songs.push_back(song(unsigned32(item.value(QStringLiteral("code"))),
                             unsigned32(item.value(QStringLiteral("codeEx"))),
                             item.value(QStringLiteral("songName")).toString(),
                             item.value(QStringLiteral("singerName")).toString(),
                             item.value(QStringLiteral("version")).toString()));
    }
    return songs;
}

std::vector<SongInfo> SongQuery::fromItemList(const QByteArray& body)
{
    static const QByteArray s_marker = "\"data\":[\n";
    static const QByteArray s_itemStart = "\"item\":\"";
    static const QByteArray s_itemEnd = "\"}";

    std::vector<SongInfo> songs;
    int nAt = body.indexOf(s_marker);
    if (nAt < 0)
        return songs;
    nAt += s_marker.size();
    for (;;) {
        const int nItem = body.indexOf(s_itemStart, nAt);
        if (nItem < 0)
            break;
        const int nText = nItem + s_itemStart.size();
        // Searching the raw bytes is sound: in UTF-8 a quote or brace byte never occurs inside a
        // longer character.
        const int nEnd = body.indexOf(s_itemEnd, nText);
        if (nEnd < 0)
            break; // cut off: its fields cannot be trusted
        const QStringList fields = QString::fromUtf8(body.mid(nText, nEnd - nText)).split(QLatin1Char('|'));
        // value() gives an empty string past the end, so a short item cannot index out of range.
        songs.push_back(song(itemNumber(fields.value(0)), itemNumber(fields.value(1)), fields.value(2),
                             fields.value(3), fields.value(4)));
        nAt = nEnd + s_itemEnd.size();
        // Only a comma directly behind the item continues the list, so a later "item" elsewhere in
        // the body is not taken for a song.
        if (nAt >= body.size() || body.at(nAt) != ',')
            break;
    }
    return songs;
}

SongInfo SongQuery::fromIdText(const QString& strIdText)
{
    SongInfo info;
    info.idText = strIdText;
    info.songName = strIdText.trimmed();
    info.hasDetails = false;
    // The result can be ignored, as a failed parse leaves the id at 0.
    parseSongId(strIdText, &info.songId);
    return info;
}

bool SongQuery::parseSongId(const QString& strText, quint64* pId)
{
    *pId = 0;
    const QString strId = strText.trimmed();
    if (strId.isEmpty())
        return false;
    // The conversion alone would let a leading plus sign through.
    for (const QChar c : strId) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    bool bOk = false;
    const quint64 nId = strId.toULongLong(&bOk, 10);
    // Digits alone can still overflow: 18446744073709551615 is the last value that fits.
    if (!bOk)
        return false;
    *pId = nId;
    return true;
}
