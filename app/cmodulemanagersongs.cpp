// The default songs of a set-top box and the song search.
//
// The box's value, a comma-separated list of song ids, is the truth about its default songs:
// the catalogue's answers only add names to the ids they describe. Every load of a list and
// every search is a numbered query, and only answers to the latest one are taken, so a late
// answer for one box never reaches the list of the next.
#include "cmodulemanager.h"

#include "qhttpclient.h"
#include "songquery.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int kSongRequestTimeoutMs = 6000;
constexpr int kSongIdsPerRequest = 35;
constexpr size_t kMaxDefaultSongs = 100;
// The dynamic property of a song request that holds the number of its query.
const char kSongQueryProperty[] = "songQuery";

bool sameSong(const SongInfo& entry, const SongInfo& song)
{
    quint64 nId = 0;
    return SongQuery::parseSongId(entry.idText, &nId) && nId == song.songId;
}

// Entries still waiting for their details take them from the answer; their id text stays.
bool fillDetails(std::vector<SongInfo>& list, const std::vector<SongInfo>& described)
{
    bool bFilled = false;
    for (SongInfo& entry : list) {
        quint64 nId = 0;
        if (entry.hasDetails || !SongQuery::parseSongId(entry.idText, &nId))
            continue;
        const auto it = std::find_if(described.begin(), described.end(),
                                     [nId](const SongInfo& song) { return song.songId == nId; });
        if (it != described.end()) {
            const QString strIdText = entry.idText;
            entry = *it;
            entry.idText = strIdText;
            bFilled = true;
        }
    }
    return bFilled;
}

bool sameIds(const std::vector<SongInfo>& a, const std::vector<SongInfo>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].idText != b[i].idText)
            return false;
    }
    return true;
}

} // namespace

void CModuleManager::setIsDefaultSongList(bool bDefaultSongList)
{
    // Every write starts a new search, also one that keeps the value.
    m_vecSearchSongs.clear();
    ++m_nSongSearchQuery;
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

void CModuleManager::sendSongRequest(int nKind, const QUrl& url, quint64 nQuery)
{
    QHttpClient* pClient = QHttpClient::create(nKind, this);
    pClient->setProperty(kSongQueryProperty, nQuery);
    connect(pClient, &QHttpClient::downloadCompleted, this, &CModuleManager::onQueryCompleted);
    if (!pClient->get(url, 0, 0, kSongRequestTimeoutMs))
        pClient->deleteLater();
}

bool CModuleManager::isCurrentSongQuery(const QHttpClient* pHttpQuery) const
{
    const QVariant query = pHttpQuery->property(kSongQueryProperty);
    if (!query.isValid())
        return false;
    switch (pHttpQuery->tag()) {
    case KindSongById:
        return query.toULongLong() == m_nSongIdQuery;
    case KindSongSearch:
        return query.toULongLong() == m_nSongSearchQuery;
    default:
        return false;
    }
}

void CModuleManager::querySongBySongId(QString strParam)
{
    // The page draws the row again whenever an answer redraws it, also while the dialog edits
    // the list: the same box's value loaded again keeps the lists as they stand, the
    // operator's edits and the shown list among them, and only asks for names still missing.
    const Template* pBox = currentTemplate();
    const int nBox = pBox ? pBox->nId : 0;
    if (strParam == m_strDefaultSongsText && nBox == m_nDefaultSongsBox) {
        const auto missing = [](const SongInfo& entry) { return !entry.hasDetails; };
        if (std::any_of(m_vecDefaultSongs.begin(), m_vecDefaultSongs.end(), missing)
            || std::any_of(m_vecEditSongs.begin(), m_vecEditSongs.end(), missing))
            askSongDetails(strParam);
        return;
    }

    ++m_nSongIdQuery;
    m_strDefaultSongsText = strParam;
    m_nDefaultSongsBox = nBox;
    m_vecDefaultSongs.clear();
    // Empty parts hold no id; the loaded text is written back as long as nothing changes.
    for (const QString& strId : strParam.split(QLatin1Char(','))) {
        if (!strId.trimmed().isEmpty())
            m_vecDefaultSongs.push_back(SongQuery::fromIdText(strId));
    }
    m_vecEditSongs = m_vecDefaultSongs;
    updateShowSongs();
    askSongDetails(strParam);
}

void CModuleManager::askSongDetails(const QString& strParam)
{
    // Batches of 35 sections; the comma behind a batch stays with the rest, so later
    // batches start with it and hold 34 ids.
    QString strRest = strParam;
    while (!strRest.isEmpty()) {
        QString strBatch = strRest.section(QLatin1Char(','), 0, kSongIdsPerRequest - 1);
        if (strBatch.isEmpty())
            strBatch = strRest;
        strRest.remove(0, strBatch.size());
        sendSongRequest(KindSongById, SongQuery::detailsUrl(m_strMediaServerIp, strBatch), m_nSongIdQuery);
    }
}

void CModuleManager::searchSong(QString param)
{
    ++m_nSongSearchQuery;
    m_vecSearchSongs.clear();
    sendSongRequest(KindSongSearch, SongQuery::searchUrl(m_strMediaServerIp, param.toUpper()),
                    m_nSongSearchQuery);
}

void CModuleManager::onSongReply(const QByteArray& body, int nKind)
{
    if (nKind == KindSongSearch) {
        const std::vector<SongInfo> found = m_strMediaServerIp.isEmpty() ? SongQuery::fromJson(body)
                                                                         : SongQuery::fromItemList(body);
        m_vecSearchSongs.insert(m_vecSearchSongs.end(), found.begin(), found.end());
        if (m_vecSearchSongs.empty())
            emit messageTip(tr("未查找到歌曲"));
        updateShowSongs();
    } else if (nKind == KindSongById) {
        // The answer describes songs; the lists keep their own ids, order and the operator's
        // edits, and only entries still waiting for a description take one.
        // While the dialog shows search results they stay as they are (the operator may have
        // picked one); the list shows the names once it is shown again.
        const std::vector<SongInfo> described = SongQuery::fromItemList(body);
        fillDetails(m_vecDefaultSongs, described);
        if (fillDetails(m_vecEditSongs, described) && m_bDefaultSongList)
            updateShowSongs();
    }
}

void CModuleManager::addDefaultSong(int nIndex)
{
    if (nIndex < 0 || size_t(nIndex) >= m_vecSearchSongs.size())
        return;
    const SongInfo& song = m_vecSearchSongs[size_t(nIndex)];
    for (const SongInfo& entry : m_vecEditSongs) {
        if (sameSong(entry, song)) {
            emit messageTip(tr("此默认歌曲已存在!"));
            return;
        }
    }
    if (m_vecEditSongs.size() >= kMaxDefaultSongs) {
        emit messageTip(tr("默认歌曲数量已达上限!"));
        return;
    }
    // The list shows the search results meanwhile: it is rebuilt when it shows this list.
    m_vecEditSongs.push_back(song);
    emit messageTip(tr("添加成功！"));
}

void CModuleManager::removeDefaultSong(int nIndex)
{
    if (nIndex >= 0 && size_t(nIndex) < m_vecEditSongs.size())
        m_vecEditSongs.erase(m_vecEditSongs.begin() + nIndex);
    updateShowSongs();
}

void CModuleManager::clearDefaultSong()
{
    m_vecEditSongs.clear();
    updateShowSongs();
}

void CModuleManager::resetDefaultSongList()
{
    m_vecEditSongs = m_vecDefaultSongs;
    updateShowSongs();
}

const QString* CModuleManager::defaultSongsRowValue() const
{
    const ParamGroup* pGroup = selectedGroup();
    if (!pGroup)
        return nullptr;
    const QString strLabel = tr("公播歌曲:");
    for (const Param& param : pGroup->params) {
        if (param.strLabel == strLabel)
            return &param.strValue;
    }
    return nullptr;
}

void CModuleManager::saveDefaultSong()
{
    QString strValue;
    if (sameIds(m_vecEditSongs, m_vecDefaultSongs)) {
        strValue = m_strDefaultSongsText;
    } else {
        QStringList ids;
        for (const SongInfo& entry : m_vecEditSongs)
            ids << entry.idText;
        strValue = ids.join(QLatin1Char(','));
    }
    setTemplateProperty(tr("公播歌曲:"), strValue);

    // What the row now holds is the list to return to when later edits are dropped.
    const QString* pRowValue = defaultSongsRowValue();
    if (pRowValue && *pRowValue == strValue) {
        m_vecDefaultSongs = m_vecEditSongs;
        m_strDefaultSongsText = strValue;
    }
}

int CModuleManager::defaultSongCount(QString strParam)
{
    return strParam.isEmpty() ? 0 : strParam.count(QLatin1Char(',')) + 1;
}
