/*
 * Loads a JSON song list into memory and answers lookups from that copy. A lookup by text or by
 * ids returns copies of the matching songs, and the caller passes that list to one of two static
 * formatters, which read nothing from the catalogue itself. Lookups depend on an earlier load and
 * find nothing before one has succeeded. A load that fails leaves no songs and an error text.
 */
#include "songcatalogue.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Readers of the item list split an item at "|" and end it at the first quote followed
// by a closing brace, with no escapes: such characters in a text would shift or cut the
// fields, so they are replaced by their full-width forms.
QString itemField(QString strText)
{
    strText.replace(QLatin1Char('|'), QChar(0xFF5C));
    strText.replace(QLatin1Char('"'), QChar(0xFF02));
    // The item text is put between quotes without JSON escaping, so a backslash would start an
    // escape sequence, and a raw line break is not allowed inside a JSON string.
    strText.replace(QLatin1Char('\\'), QChar(0xFF3C));
    strText.replace(QLatin1Char('\r'), QLatin1Char(' '));
    strText.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return strText;
}

quint32 unsigned32(const QJsonValue& value, bool* pOk)
{
    // The default of -1 makes a missing or non-numeric value fail the range test. That test must
    // come before the cast, because converting an out-of-range double to an integer is undefined.
    // Comparing the cast value with the original rejects fractions: 1.5 becomes 1, which differs.
    const double d = value.toDouble(-1);
    *pOk = value.isDouble() && d >= 0 && d <= 4294967295.0 && quint32(d) == d;
    return *pOk ? quint32(d) : 0;
}

} // namespace

bool SongCatalogue::load(const QString& strFile)
{
    // Songs and error text are dropped first, so a repeated load never mixes two files, and a
    // missing file gives an empty catalogue with no error.
    m_songs.clear();
    m_strError.clear();
    QFile file(strFile);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        m_strError = QStringLiteral("%1: %2").arg(strFile, file.errorString());
        return false;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        m_strError = QStringLiteral("%1: not a JSON object (%2)").arg(strFile, error.errorString());
        return false;
    }
    // A missing or non-array "songs" yields an empty array and so an empty catalogue. An entry
    // that is not an object becomes an empty one, has no "code" and fails the whole load.
    for (const QJsonValue& value : doc.object().value(QStringLiteral("songs")).toArray()) {
        const QJsonObject object = value.toObject();
        CatalogueSong song;
        bool bCode = false;
        // Starts true because "codeEx" may be left out and then stays 0; once present it must be a
        // valid number.
        bool bCodeEx = true;
        song.code = unsigned32(object.value(QStringLiteral("code")), &bCode);
        if (object.contains(QStringLiteral("codeEx")))
            song.codeEx = unsigned32(object.value(QStringLiteral("codeEx")), &bCodeEx);
        if (!bCode || !bCodeEx) {
            // One bad entry discards the songs already read, so callers never see half a file.
            m_songs.clear();
            m_strError = QStringLiteral("%1: every song needs a \"code\" (and \"codeEx\") "
                                        "from 0 to 4294967295").arg(strFile);
            return false;
        }
        song.songName = object.value(QStringLiteral("songName")).toString();
        song.singerName = object.value(QStringLiteral("singerName")).toString();
        song.version = object.value(QStringLiteral("version")).toString();
        song.spell = object.value(QStringLiteral("spell")).toString();
        m_songs.append(song);
    }
    return true;
}

QList<CatalogueSong> SongCatalogue::search(const QString& strText) const
{
    QList<CatalogueSong> found;
    const QString strWanted = strText.trimmed();
    // Without this check an empty text would match every song, since every string contains the
    // empty string.
    if (strWanted.isEmpty())
        return found;
    for (const CatalogueSong& song : m_songs) {
        if (song.songName.contains(strWanted, Qt::CaseInsensitive)
            || song.singerName.contains(strWanted, Qt::CaseInsensitive)
            || song.spell.startsWith(strWanted, Qt::CaseInsensitive))
            found.append(song);
    }
    return found;
}

QList<CatalogueSong> SongCatalogue::byIds(const QString& strIds, bool bCatalogueOrder) const
{
    // Ids are unsigned 64-bit: a "codeEx" from 2^31 on gives ids beyond the signed range.
    QList<quint64> wanted;
    for (const QString& strId : strIds.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool bOk = false;
        // Parts that are not plain decimal numbers, or that exceed 64 bits, are dropped: "7,,x, 5"
        // leaves 7 and 5.
        const quint64 nId = strId.trimmed().toULongLong(&bOk, 10);
        if (bOk)
            wanted.append(nId);
    }
    QList<CatalogueSong> found;
    if (bCatalogueOrder) {
        // Walking the catalogue returns a song once even if its id is listed twice.
        for (const CatalogueSong& song : m_songs) {
            if (wanted.contains(song.songId()))
                found.append(song);
        }
        return found;
    }
    // Walking the ids keeps their order and repeats: "5,7,5" gives three songs. If two songs share
    // an id, the break takes the first.
    for (const quint64 nId : wanted) {
        for (const CatalogueSong& song : m_songs) {
            if (song.songId() == nId) {
                found.append(song);
                break;
            }
        }
    }
    return found;
}

QByteArray SongCatalogue::toSearchJson(const QList<CatalogueSong>& songs, int nPage, int nPageItems)
{
    nPage = qMax(1, nPage);
    nPageItems = qBound(1, nPageItems, 100);
    QJsonArray list;
    // Pages count from 1: with 25 songs and 10 per page, page 3 covers indexes 20 to 24. A page
    // past the end gives an empty list, while "total" still reports 25.
    for (int i = (nPage - 1) * nPageItems; i < songs.size() && i < nPage * nPageItems; ++i) {
        const CatalogueSong& song = songs[i];
        QJsonObject item;
        item.insert(QStringLiteral("songName"), song.songName);
        item.insert(QStringLiteral("singerName"), song.singerName);
        item.insert(QStringLiteral("version"), song.version);
        // A double holds every unsigned 32-bit value exactly; an int could not hold codes above
        // 2147483647.
        item.insert(QStringLiteral("code"), double(song.code));
        item.insert(QStringLiteral("codeEx"), double(song.codeEx));
        list.append(item);
    }
    QJsonObject medias;
    medias.insert(QStringLiteral("page"), nPage);
    medias.insert(QStringLiteral("pageItems"), nPageItems);
    medias.insert(QStringLiteral("total"), songs.size());
    medias.insert(QStringLiteral("list"), list);
    QJsonObject reply;
    reply.insert(QStringLiteral("code"), 0);
    reply.insert(QStringLiteral("medias"), medias);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

QByteArray SongCatalogue::toItemList(const QList<CatalogueSong>& songs)
{
    // Readers find the items behind the "data" key, its colon, the bracket and a line feed.
    QByteArray text = "{\"code\":0,\"data\":[\n";
    for (int i = 0; i < songs.size(); ++i) {
        const CatalogueSong& song = songs[i];
        // The three texts go in through one call, which replaces their markers together, so a
        // title containing "%4" is not taken for a placeholder. Codes 5 and 1 with an empty
        // version give "5|1|name|singer||".
        const QString strItem = QStringLiteral("%1|%2|%3|%4|%5|")
                                    .arg(song.code)
                                    .arg(song.codeEx)
                                    .arg(itemField(song.songName), itemField(song.singerName),
                                         itemField(song.version));
        text += "{\"item\":\"" + strItem.toUtf8() + "\"}";
        text += i + 1 < songs.size() ? ",\n" : "\n";
    }
    text += "]}\n";
    return text;
}
