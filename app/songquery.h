#ifndef SONGQUERY_H
#define SONGQUERY_H

#include "songinfo.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <vector>

// The song catalogue's requests and answers. The catalogue is the venue's media server when
// the LAN discovery found one (strMediaServerIp not empty), else the WeChat service.
//
// Answers come in two forms. The WeChat search answers JSON: {"medias": {"list": [{"songName",
// "singerName", "version", "code", "codeEx"}]}}. Every other answer is an item list: behind
// "data":[ and a line feed, items {"item":"code|codeEx|name|singer|version|"} separated by
// commas; an item's text runs to the next quote followed by a closing brace.
class SongQuery
{
public:
    // The details of the songs of one batch of comma-separated ids, as the row holds them.
    static QUrl detailsUrl(const QString& strMediaServerIp, const QString& strIds);
    // A search: the WeChat service's first page of 20 results, or the media server's page
    // for spoken requests asked to play the text ("点一首" and the text).
    static QUrl searchUrl(const QString& strMediaServerIp, const QString& strText);

    // Every element of the list becomes a song; what is missing or of the wrong type reads
    // as an empty text or 0.
    static std::vector<SongInfo> fromJson(const QByteArray& body);
    // The items in order; nothing without the marker, an item cut off before its end is left
    // out. A missing field is empty (0 for the numbers).
    static std::vector<SongInfo> fromItemList(const QByteArray& body);

    // An entry of a default-song list as the row writes it: named by its id until the
    // catalogue describes it.
    static SongInfo fromIdText(const QString& strIdText);
    // A decimal id without sign (white space around it allowed) that fits 64 bits unsigned;
    // false for anything else.
    static bool parseSongId(const QString& strText, quint64* pId);
    static quint64 songId(quint32 nCode, quint32 nCodeEx) { return quint64(nCodeEx) << 32 | nCode; }
};

#endif
