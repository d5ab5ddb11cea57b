#include "clistmodelsongs.h"

#include "cmodulemanager.h"
#include "songinfo.h"

CListModelSongs::CListModelSongs(QObject* parent)
    : CListModel(parent)
{
    addRole("songName");
    addRole("singerName");
    addRole("songId");
    addRole("songVersion");
    if (m_pManager)
        connect(m_pManager, &CModuleManager::updateSongList, this, &CListModelSongs::onUpdateSongList);
}

int CListModelSongs::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_pManager)
        return 0;
    return m_pManager->songCount();
}

QVariant CListModelSongs::data(const QModelIndex& index, int role) const
{
    if (!isRowIndex(index))
        return QVariant();
    const SongInfo& song = m_pManager->songAt(unsigned(index.row()));
    switch (roleIndex(role)) {
    case 0:
        return song.songName;
    case 1:
        return song.singerName;
    case 2:
        return QString::number(song.songId);
    case 3:
        return shownVersion(song.version);
    default:
        return QVariant();
    }
}

QString CListModelSongs::shownVersion(const QString& strVersion)
{
    if (strVersion == QLatin1String("MTV"))
        return QStringLiteral("MV");
    if (strVersion == QStringLiteral("演唱会"))
        return QStringLiteral("Live");
    return strVersion;
}

void CListModelSongs::onUpdateSongList()
{
    beginResetModel();
    endResetModel();
}
