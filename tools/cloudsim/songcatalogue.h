#ifndef SONGCATALOGUE_H
#define SONGCATALOGUE_H

#include <QByteArray>
#include <QList>
#include <QString>

// One song of the catalogue. Its id is codeEx × 2^32 + code.
struct CatalogueSong
{
    quint32 code = 0;
    quint32 codeEx = 0;
    QString songName;
    QString singerName;
    QString version;
    QString spell; // initials of the name's pinyin, what a search typed in letters matches

    quint64 songId() const { return quint64(codeEx) << 32 | code; }
};

// The song catalogue of the stand-in: "songs.json" of the data folder,
// {"songs": [{"code", "codeEx", "songName", "singerName", "version", "spell"}]}, and the
// two answer forms of the song services.
class SongCatalogue
{
public:
    // A missing file is an empty catalogue; a damaged one is an error.
    bool load(const QString& strFile);
    QString errorString() const { return m_strError; }
    int size() const { return m_songs.size(); }

    // Songs whose name or singer contains the text, or whose spelling begins with it,
    // ignoring case; nothing for an empty text.
    QList<CatalogueSong> search(const QString& strText) const;
    // The songs of a comma-separated id list, in its order or, as a database lookup answers,
    // in the catalogue's; unknown ids and empty parts are passed over.
    QList<CatalogueSong> byIds(const QString& strIds, bool bCatalogueOrder = false) const;

    // The search answer of the WeChat service: {"medias": {"list": [...]}}, one page.
    static QByteArray toSearchJson(const QList<CatalogueSong>& songs, int nPage, int nPageItems);
    // The item-list text: a "data" array of {"item": "code|codeEx|name|singer|version|"}.
    static QByteArray toItemList(const QList<CatalogueSong>& songs);

private:
    QList<CatalogueSong> m_songs;
    QString m_strError;
};

#endif
