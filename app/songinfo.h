#ifndef SONGINFO_H
#define SONGINFO_H

#include <QString>

// One song of the catalogue.
struct SongInfo
{
    QString songName;
    QString singerName;
    qint64 songId = 0; // "codeEx" * 2^32 + "code"
    QString version;   // the recording kind, e.g. "MTV"
};

#endif
