// The set-top box list: the selected box, search, hiding offline boxes and copying settings
// to other boxes.
#include "cmodulemanager.h"

#include "accountnumber.h"
#include "stbapplyrules.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

const QString kIpConfiguration = QStringLiteral("ipConfiguration");
const QString kServerType = QStringLiteral("serverType");
const QString kName = QStringLiteral("name");
const QString kDrinkInterface = QStringLiteral("drinkInterface");

// Serial port 2 is free for devices only on the A model; elsewhere it is the box's own.
const QString kSecondSerialPort = QStringLiteral("COM2");
const QString kModelA = QStringLiteral("MA-A1-Q9");

Param* rowByTag(std::vector<Param>& params, const QString& strTag)
{
    for (Param& param : params) {
        if (param.strTag == strTag)
            return &param;
    }
    return nullptr;
}

bool matchesSearch(const Template& box, const QString& strText)
{
    return box.strName.contains(strText) || box.firstCommentField().contains(strText)
           || QString::number(uint(box.nId)).contains(strText);
}

// A box whose page was never loaded gets the source box's group headers and a row with its
// own name, so that a copied row has a group to go to and the upload keeps its name.
void giveEmptyPage(Template& box, const Template& source, const QString& strNameLabel)
{
    const size_t nGroups = std::min<size_t>(source.groups.size(), 3);
    for (size_t g = 0; g < nGroups; ++g) {
        ParamGroup group;
        group.strTitle = source.groups[g].strTitle;
        group.nWidth = source.groups[g].nWidth;
        group.nLabelWidth = source.groups[g].nLabelWidth;
        box.groups.push_back(group);
    }
    if (!box.groups.empty())
        box.groups.front().params.push_back(Param(kName, strNameLabel, box.strName, false, true));
    box.strPageContext = source.strPageContext;
}

// The copy of the source's page that a box of the same model whose page was never loaded
// takes: its own name in the name row, and without the rows that belong to the source alone
// or that the operator may not change. Those stay out of the box's upload; the box's own
// values arrive with its page.
std::vector<ParamGroup> copyOfPage(const Template& source, const QString& strBoxName)
{
    std::vector<ParamGroup> groups = source.groups;
    for (size_t g = 0; g < groups.size(); ++g) {
        std::vector<Param>& params = groups[g].params;
        std::vector<Param> kept;
        kept.reserve(params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            Param& param = params[i];
            if ((g == 0 && i == 0) || param.strTag == kName) {
                param.strValue = strBoxName;
                kept.push_back(param);
            } else if (!param.bReadOnly && !StbApplyRules::isOwnRowTag(param.strTag)) {
                kept.push_back(param);
            }
        }
        params.swap(kept);
    }
    return groups;
}

} // namespace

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
    if (m_cache.moduleId != kSetTopBox || !pTemplate)
        return QString();
    return pTemplate->firstCommentField();
}

void CModuleManager::searchStb(QString param)
{
    QString strText = param.trimmed();
    macToAccount(strText); // a typed hardware address finds the box by its account
    if (strText != m_strSearchText) {
        m_strSearchText = strText;
        m_bSearchFound = false;
        m_nSearchIndex = 0;
    }

    // Find-next: each call goes on from the row after the last match, and a pass that
    // reaches the end starts again at the top.
    const int nCount = int(m_cache.templates.size());
    while (m_nSearchIndex >= 0 && m_nSearchIndex < nCount) {
        const int nRow = m_nSearchIndex++;
        if (!matchesSearch(m_cache.templates[size_t(nRow)], strText))
            continue;
        setCurRoom(nRow);
        m_bSearchFound = true;
        if (m_nSearchIndex < nCount)
            return;
    }
    m_nSearchIndex = 0;
    if (!m_bSearchFound)
        emit messageTip(tr("未找到"));
}

void CModuleManager::hideOfflineStb(bool bHide)
{
    if (!bHide) {
        setCurRoom(0);
        m_nHideRoomCount = 0;
        return;
    }
    int nOffline = 0;
    int nFirstOnline = -1;
    for (size_t i = 0; i < m_cache.templates.size(); ++i) {
        if (m_cache.templates[i].isOffline())
            ++nOffline;
        else if (nFirstOnline < 0)
            nFirstOnline = int(i);
    }
    m_nHideRoomCount = nOffline;
    if (nFirstOnline >= 0)
        setCurRoom(nFirstOnline);
    emit hideRoomCountChanged();
}

void CModuleManager::applyStbPropertyToAll(int nIndex, bool bApplyAll)
{
    const Template* pCurrent = currentTemplate();
    const ParamGroup* pGroup = selectedGroup();
    if (m_cache.moduleId != kSetTopBox || m_cache.templates.size() < 2 || !pCurrent || !pGroup
        || nIndex < 0 || size_t(nIndex) >= pGroup->params.size())
        return;

    // Copies of what the loop changes: the current box is itself an element of the list.
    const Param source = pGroup->params[size_t(nIndex)];
    const int nGroup = m_cache.curSubtype;
    const QString strSourceType = pCurrent->strType;
    const Template sourceBox = *pCurrent;
    const QString& strTag = source.strTag;
    // The room name, read-only rows and the server mode belong to each box alone.
    if (strTag.isEmpty() || strTag == kName || strTag == kServerType || source.bReadOnly || !source.bCanApply)
        return;

    const bool bIpConfiguration = strTag == kIpConfiguration;
    const QStringList ipParts = source.strValue.split(QLatin1Char('|'));
    const bool bPortPinnedToModel = strSourceType != kModelA && source.strValue == kSecondSerialPort
                                    && StbApplyRules::isPortTag(strTag);

    int nChanged = 0;
    int nCannotHold = 0;
    for (size_t i = 0; i < m_cache.templates.size(); ++i) {
        if (int(i) == m_cache.curTemplate)
            continue;
        Template& box = m_cache.templates[i];
        if (box.isOffline() && (bIpConfiguration || !bApplyAll))
            continue;
        if (box.strType != strSourceType && (StbApplyRules::isNoApplyAllTag(strTag) || bPortPinnedToModel))
            continue;

        Param value = source;
        if (bIpConfiguration) {
            // Every box keeps its own address and takes the mode, mask, gateway and name
            // servers: two boxes never share one static address.
            const QString strOwnAddress = box.firstCommentField();
            if (ipParts.size() != 6 || !isDottedIpv4(strOwnAddress))
                continue;
            value.strValue = QStringLiteral("%1|%2|%3|%4|%5|%6")
                                 .arg(ipParts[0], strOwnAddress, ipParts[2], ipParts[3], ipParts[4], ipParts[5]);
        }

        const bool bNoPage = box.groups.empty();
        Param* pTarget = nullptr;
        if (!bNoPage) {
            if (size_t(nGroup) >= box.groups.size())
                continue;
            pTarget = rowByTag(box.groups[size_t(nGroup)].params, strTag);
            if (pTarget && (pTarget->strValue == value.strValue || pTarget->bReadOnly))
                continue;
        }
        // A box without that row (its page has not come) is judged by the row its model
        // shows: one that its page would show read-only is left alone, as on a loaded page.
        if (!pTarget && StbApplyRules::isReadOnlyOn(strTag, nGroup, box.strType, isAdvancedUser()))
            continue;
        if (!StbApplyRules::canHold(value, nGroup, box.strType, pTarget)) {
            ++nCannotHold;
            continue;
        }

        if (bNoPage) {
            // Labelled as the box's own page labels it, in the page's language.
            giveEmptyPage(box, sourceBox, QCoreApplication::translate("CModuleSetTopBox", "包房名称:"));
            if (size_t(nGroup) >= box.groups.size())
                continue;
        }
        if (pTarget)
            *pTarget = value;
        else
            box.groups[size_t(nGroup)].params.push_back(value);
        // The box's cashier address follows its new interface as on its own page. A box
        // whose page has not come may already use the interface: its page is asked for, and
        // the address follows when it comes.
        if (strTag == kDrinkInterface) {
            if (!bNoPage)
                followCashierInterface(box);
            if (!m_setTopBox.hasCurrentPage(m_setTopBox.findTemplateById(box.nId)))
                askBoxPage(box.nId);
        }
        ++nChanged;
    }

    if (nChanged > 0)
        setTemplateModified(true);
    if (nCannotHold > 0)
        emit messageTip(tr("%1台机顶盒已应用此项，%2台机顶盒的型号不支持此值").arg(nChanged).arg(nCannotHold));
    else if (nChanged > 0)
        emit messageTip(bApplyAll ? tr("全部机顶盒已应用此项") : tr("所有在线机顶盒已应用此项"));
}

void CModuleManager::askBoxPage(int nId)
{
    if (m_nBoxPagesVisit != m_nVisit) {
        // Pages of another visit, or of the venue before a login, are of no use any more.
        m_boxPagesToAsk.clear();
        m_nBoxPageAsked = 0;
        m_nBoxPagesVisit = m_nVisit;
    }
    if (nId != 0 && nId != m_nBoxPageAsked && !m_boxPagesToAsk.contains(nId))
        m_boxPagesToAsk.append(nId);
    askNextBoxPage();
}

void CModuleManager::askNextBoxPage()
{
    if (m_nBoxPageAsked != 0 || m_nBoxPagesVisit != m_nVisit)
        return;
    while (!m_boxPagesToAsk.isEmpty()) {
        const int nId = m_boxPagesToAsk.takeFirst();
        // The operator may have selected the box meanwhile, which brought its page.
        const Template& stored = m_setTopBox.findTemplateById(nId);
        if (stored.nId != nId || m_setTopBox.hasCurrentPage(stored))
            continue;
        m_nBoxPageAsked = nId;
        if (nId == m_nPageFailed)
            m_nPageFailed = 0; // on its way again
        m_setTopBox.loadTemplateParam(nId);
        return;
    }
}

void CModuleManager::applyStbSettingToAll(int nIndex, bool bApplyAll)
{
    if (m_cache.moduleId != kSetTopBox || m_cache.templates.size() < 2 || nIndex < 0
        || size_t(nIndex) >= m_cache.templates.size())
        return;
    const Template source = m_cache.templates[size_t(nIndex)];
    // A source whose page has not arrived has nothing to give.
    if (source.groups.empty() || source.groups.front().params.size() < 2)
        return;

    bool bChanged = false;
    for (size_t i = 0; i < m_cache.templates.size(); ++i) {
        Template& box = m_cache.templates[i];
        if (int(i) == nIndex || (box.isOffline() && !bApplyAll) || box.strType != source.strType)
            continue;

        if (box.groups.empty()) {
            box.groups = copyOfPage(source, box.strName);
            box.strPageContext = source.strPageContext;
            bChanged = true;
            continue;
        }
        for (size_t g = 0; g < source.groups.size() && g < box.groups.size(); ++g) {
            const std::vector<Param>& from = source.groups[g].params;
            for (size_t n = 0; n < from.size(); ++n) {
                const Param& param = from[n];
                if ((g == 0 && n == 0) || param.bReadOnly || StbApplyRules::isOwnRowTag(param.strTag))
                    continue;
                Param* pTarget = rowByTag(box.groups[g].params, param.strTag);
                if (pTarget && !pTarget->bReadOnly && pTarget->strValue != param.strValue) {
                    pTarget->strValue = param.strValue;
                    bChanged = true;
                }
            }
        }
    }

    if (!bChanged)
        return;
    setTemplateModified(true);
    emit messageTip(tr("设置已复制到全部项目"));
}

int CModuleManager::autoPoweroffStatus(QString strParam)
{
    // On flag, days, time, command and broadcast flag, joined by "|".
    const QStringList parts = strParam.split(QLatin1Char('|'));
    return parts.size() >= 2 ? parts.front().toInt() : 0;
}
