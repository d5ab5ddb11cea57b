// The set-top box list: the selected box, search, hiding offline boxes and copying settings
// to other boxes.
#include "cmodulemanager.h"

void CModuleManager::setCurRoom(int nCurRoom)
{
    if (nCurRoom == m_nCurRoom)
        return;
    m_nCurRoom = nCurRoom;
    emit curRoomChanged();
}

QString CModuleManager::currentStbIp() const
{
    const Template* pTemplate = currentTemplate();
    if (m_cache.moduleId != QLatin1String("setTopBox") || !pTemplate)
        return QString();
    return pTemplate->firstCommentField();
}

// Not built yet: the copies to other boxes, the search and the hiding of offline boxes
// change nothing, and no box reports an automatic power-off.
void CModuleManager::applyStbSettingToAll(int nIndex, bool bApplyAll)
{
    Q_UNUSED(nIndex)
    Q_UNUSED(bApplyAll)
}

void CModuleManager::applyStbPropertyToAll(int nIndex, bool bApplyAll)
{
    Q_UNUSED(nIndex)
    Q_UNUSED(bApplyAll)
}

void CModuleManager::searchStb(QString param)
{
    Q_UNUSED(param)
}

void CModuleManager::hideOfflineStb(bool bHide)
{
    Q_UNUSED(bHide)
}

int CModuleManager::autoPoweroffStatus(QString strParam)
{
    Q_UNUSED(strParam)
    return 0;
}
