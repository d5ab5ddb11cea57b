// The song catalogue's answers, in both forms: the WeChat search's JSON and the item list of
// the song details and of the media server; and the entries of a box's default-song list,
// which the cloud hands over in the box's settings.
#include "fuzzsupport.h"
#include "songquery.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

void checkIds(const std::vector<SongInfo>& songs)
{
    for (const SongInfo& song : songs) {
        if (song.idText != QString::number(song.songId))
            FuzzSupport::fail("a song's id text is not its id", song.idText);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::quietQt();
    static int s_argc = 1;
    static char s_arg0[] = "fuzz_songs";
    static char* s_argv[] = {s_arg0, nullptr};
    new QCoreApplication(s_argc, s_argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const QByteArray body = FuzzSupport::bytes(pData, nSize);
    checkIds(SongQuery::fromJson(body));
    checkIds(SongQuery::fromItemList(body));

    // A default-song list entry keeps its text, whatever its id reads as.
    for (const QString& strId : QString::fromUtf8(body).split(QLatin1Char(','))) {
        const SongInfo entry = SongQuery::fromIdText(strId);
        if (entry.idText != strId || entry.hasDetails)
            FuzzSupport::fail("a list entry lost its text", strId);
    }
    return 0;
}
