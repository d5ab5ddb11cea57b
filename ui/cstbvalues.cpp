#include "cstbvalues.h"

#include "cmodulemanager.h"
#include "stbcatalogue.h"

#include <QStringList>

QString CStbValues::settingDefault(const QString& strKey) const
{
    const QByteArray key = strKey.toUtf8();
    for (const StbCatalogue::SettingDefault& setting : StbCatalogue::defaults()) {
        if (key == setting.pszKey)
            return setting.pszDefault ? QString::fromUtf8(setting.pszDefault) : QString();
    }
    return QString();
}

bool CStbValues::isAddress(const QString& strText) const
{
    return CModuleManager::isDottedIpv4(strText);
}

bool CStbValues::isNetmask(const QString& strText) const
{
    if (!CModuleManager::isDottedIpv4(strText))
        return false;
    quint32 nMask = 0;
    for (const QString& part : strText.split(QLatin1Char('.')))
        nMask = nMask << 8 | quint32(part.toUInt());
    // The ones come first: the inverted mask plus one is a power of two.
    const quint32 nHost = ~nMask;
    return nMask != 0 && (nHost & (nHost + 1)) == 0;
}
