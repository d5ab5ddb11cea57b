#include "modelrange.h"

#include "accountnumber.h"

namespace {

struct MacRange
{
    const char* pszFromMac;
    const char* pszToMac;
    const char* pszModel;
};

const MacRange kMacRanges[] = {
    {"04:BC:87:2F:10:00", "04:BC:87:2F:6F:FF", "E500"},
    {"04:BC:87:2E:79:60", "04:BC:87:2F:0F:FF", "E500"},
};

quint32 accountOf(const char* pszMac)
{
    QString strAccount = QString::fromLatin1(pszMac);
    macToAccount(strAccount);
    return strAccount.toUInt();
}

} // namespace

void initModelRanges(std::vector<ModelRange>& vecModelRange)
{
    vecModelRange.clear();
    for (const MacRange& range : kMacRanges)
        vecModelRange.push_back({accountOf(range.pszFromMac), accountOf(range.pszToMac),
                                 QString::fromLatin1(range.pszModel)});
}

QString modelByAccount(const std::vector<ModelRange>& vecModelRange, unsigned nAccount)
{
    for (const ModelRange& range : vecModelRange) {
        if (range.accountFrom <= nAccount && nAccount <= range.accountTo)
            return range.model;
    }
    return QString();
}
