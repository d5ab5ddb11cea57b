#include "stbapplyrules.h"

#include "optionlists.h"
#include "optiontext.h"
#include "param.h"
#include "parameditcheck.h"
#include "stbcatalogue.h"

namespace {

// Values that only make sense on the model they were set for (skins, orientation, upgrade
// level and the sound and screen modes of that model's hardware).
const char* const kNoApplyAllTags[] = {
    "uiStyle",                 // 界面皮肤
    "uiOrientation",           // 屏幕方向
    "upgradeLevel",            // 升级等级
    "balanceVolMode",          // 音量平衡
    "closeDuoScreen",          // 单屏模式
    "disableTouchCalibration", // 触屏开机校准
    "autoDspEq",               // DSP音效EQ
    "isGiftEnabled",           // 启用礼物功能
    "playerSdk",               // 播放器SDK
};

const char* const kPortTags[] = {
    "touchPort",
    "controllerPort",
    "effectorPort",
};

// Two boxes must never share a static address, and a venue has one server.
const char* const kOwnRowTags[] = {
    "name",
    "serverType",
    "staticIp",
    "ipConfiguration",
};

// Choice rows that name a template of another module: every model can hold any of them.
const char* const kTemplateLists[] = {
    "touchScreen",
    "controller",
    "effector",
    "spotlight",
};

template<size_t N>
bool isIn(const char* const (&table)[N], const QString& strText)
{
    for (const char* pszEntry : table) {
        if (strText == QLatin1String(pszEntry))
            return true;
    }
    return false;
}

// The page row of that key that a box of the model shows in the group; null when it has none.
const StbCatalogue::PageRow* pageRowFor(const QString& strTag, int nGroup, unsigned model, bool* pKnownTag)
{
    *pKnownTag = false;
    for (const StbCatalogue::PageRow& row : StbCatalogue::pageRows()) {
        if (strTag != QLatin1String(row.pszKey))
            continue;
        *pKnownTag = true;
        if (row.nGroup == nGroup && (row.shownFor & model))
            return &row;
    }
    return nullptr;
}

bool sameKind(const Param& row, const StbCatalogue::PageRow& pageRow)
{
    switch (pageRow.kind) {
    case StbCatalogue::TextRow:
        return row.nType == 0;
    case StbCatalogue::SwitchRow:
    case StbCatalogue::InvertedRow:
        return row.nType == 1 && row.strComboData == QLatin1String("onOff");
    case StbCatalogue::ChoiceRow:
        return row.nType == 1 && row.strComboData == QLatin1String(pageRow.pszList);
    }
    return false;
}

// Whether the option list strList of a box of model strType offers strValue.
bool listHolds(const QString& strList, const QString& strValue, const QString& strType, unsigned model)
{
    if (strList == QLatin1String("onOff"))
        return strValue == QLatin1String("ON") || strValue == QLatin1String("OFF");
    if (isIn(kTemplateLists, strList))
        return true;
    if (strList == QLatin1String("serialPortList")) {
        // The ports differ from model to model; "none" is offered by every model.
        if (OptionText::isNone(strValue))
            return true;
        int nCount = 0;
        if (!OptionLists::count(strList, strType, false, &nCount))
            return false;
        for (int i = 1; i < nCount; ++i) {
            TemplateInfo item(0, QString());
            if (OptionLists::item(strList, strType, false, i, &item) && item.strName == strValue)
                return true;
        }
        return false;
    }
    const StbCatalogue::OptionList* pList = StbCatalogue::optionList(strList.toUtf8().constData(), model);
    if (!pList)
        return false;
    for (const char* pszOption : pList->options) {
        if (*pszOption && OptionText::is(strValue, pszOption))
            return true;
    }
    return false;
}

} // namespace

bool StbApplyRules::isNoApplyAllTag(const QString& strTag)
{
    return isIn(kNoApplyAllTags, strTag);
}

bool StbApplyRules::isPortTag(const QString& strTag)
{
    return isIn(kPortTags, strTag);
}

bool StbApplyRules::isOwnRowTag(const QString& strTag)
{
    return isIn(kOwnRowTags, strTag);
}

bool StbApplyRules::isReadOnlyOn(const QString& strTag, int nGroup, const QString& strType, bool bAdvanced)
{
    const unsigned model = StbCatalogue::modelOf(strType);
    bool bKnownTag = false;
    const StbCatalogue::PageRow* pPageRow = pageRowFor(strTag, nGroup, model, &bKnownTag);
    return pPageRow && StbCatalogue::isReadOnly(*pPageRow, model, bAdvanced);
}

bool StbApplyRules::canHold(const Param& row, int nGroup, const QString& strType, const Param* pTarget)
{
    const unsigned model = StbCatalogue::modelOf(strType);
    if (pTarget) {
        if (pTarget->nType != row.nType || pTarget->strComboData != row.strComboData)
            return false;
    } else {
        bool bKnownTag = false;
        const StbCatalogue::PageRow* pPageRow = pageRowFor(row.strTag, nGroup, model, &bKnownTag);
        // A key the catalogue does not know is left to the upload, which passes over what a
        // model does not take.
        if (pPageRow ? !sameKind(row, *pPageRow) : bKnownTag)
            return false;
    }
    if (row.nType == 1 && !listHolds(row.strComboData, row.strValue, strType, model))
        return false;
    // Box rows are checked by their key or label, never by their place in the group.
    return ParamEditCheck::check(QStringLiteral("setTopBox"), nGroup, -1, row, row.strValue, strType).bAccepted;
}
