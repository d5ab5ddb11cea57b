// Commands to the set-top boxes, the switch-song test and the factory reset.
#include "cmodulemanager.h"

QString CModuleManager::switchSongProgress() const
{
    if (m_nSwitchSongProgress < 0)
        return QString();
    return QString::asprintf("%.2d:%.2d", m_nSwitchSongProgress / 60, m_nSwitchSongProgress % 60);
}

// Not built yet: no command or factory reset is sent and no switch-song test runs.
void CModuleManager::onSwitchSongTest()
{
}

void CModuleManager::sendCommand(QString stbCmd, QString stbParam, bool isMulticast)
{
    Q_UNUSED(stbCmd)
    Q_UNUSED(stbParam)
    Q_UNUSED(isMulticast)
}

void CModuleManager::stopSwitchSongTest()
{
}

bool CModuleManager::restoreStbToFactory(int nIndex, bool toAllStb)
{
    Q_UNUSED(nIndex)
    Q_UNUSED(toAllStb)
    return false;
}
