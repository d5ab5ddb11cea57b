#ifndef SONGINFO_H
#define SONGINFO_H

#include <QString>

// One song of the catalogue, or one id of a box's default-song list.
struct SongInfo
{
    QString songName;
    QString singerName;
    quint64 songId = 0; // "codeEx" * 2^32 + "code"; 0 when idText is no id
    QString version;    // the recording kind, e.g. "MTV"

    // The id as the box's value writes it. A list is saved by these texts, so an id that
    // the catalogue does not know, or writes differently, goes back to the box unchanged.
    QString idText;
    // False while the catalogue has not described the song: its name is then its id text,
    // so that the entry keeps its place and can be told apart.
    bool hasDetails = true;
};

#endif
