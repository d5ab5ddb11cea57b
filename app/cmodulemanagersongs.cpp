// The default songs of a set-top box and the song search.
#include "cmodulemanager.h"

void CModuleManager::setIsDefaultSongList(bool bDefaultSongList)
{
    // Every write starts a new search, also one that keeps the value.
    m_vecSearchSongs.clear();
    if (bDefaultSongList == m_bDefaultSongList)
        return;
    m_bDefaultSongList = bDefaultSongList;
    emit isDefaultSongListChanged();
    updateShowSongs();
}

void CModuleManager::updateShowSongs()
{
    m_vecShowSongs = m_bDefaultSongList ? m_vecEditSongs : m_vecSearchSongs;
    emit updateSongList();
}

const SongInfo& CModuleManager::songAt(unsigned nIndex) const
{
    static const SongInfo s_empty;
    return nIndex < m_vecShowSongs.size() ? m_vecShowSongs[nIndex] : s_empty;
}

// Not built yet: no song is asked for or searched, and the lists do not change.
void CModuleManager::searchSong(QString param)
{
    Q_UNUSED(param)
}

void CModuleManager::saveDefaultSong()
{
}

void CModuleManager::removeDefaultSong(int nIndex)
{
    Q_UNUSED(nIndex)
}

void CModuleManager::addDefaultSong(int nIndex)
{
    Q_UNUSED(nIndex)
}

void CModuleManager::clearDefaultSong()
{
}

void CModuleManager::resetDefaultSongList()
{
}

void CModuleManager::querySongBySongId(QString strParam)
{
    Q_UNUSED(strParam)
}

int CModuleManager::defaultSongCount(QString strParam)
{
    Q_UNUSED(strParam)
    return 0;
}
