// The option lists that the drop-downs of choice rows offer.
#include "cmodulemanager.h"

#include "optionlists.h"
#include "optiontext.h"

namespace {

TemplateInfo infoOf(const Template& tmpl)
{
    TemplateInfo info(tmpl.nId, tmpl.strName);
    info.strComment = tmpl.strComment;
    info.bReadOnly = tmpl.bReadOnly;
    info.strType = tmpl.strType;
    return info;
}

} // namespace

int CModuleManager::comboListCount(const QString& strTag)
{
    if (CModule* pModule = moduleById(strTag)) {
        // The open module's own list shows templates added or renamed but not saved yet.
        const std::vector<Template>& templates =
            strTag == m_cache.moduleId ? m_cache.templates : pModule->m_data.templates;
        return int(templates.size()) + 1;
    }
    if (strTag == QLatin1String("lightList"))
        return m_lightList.size() + 1;
    // These two counts follow the model as the first group shows it.
    const bool bFirstGroupModel =
        strTag == QLatin1String("serialPortList") || strTag == QLatin1String("uiStyle");
    int nCount = 0;
    if (OptionLists::count(strTag, bFirstGroupModel ? stbType() : stbTypeEx(), isAdvancedUser(), &nCount))
        return nCount;
    return 1;
}

TemplateInfo CModuleManager::comboListItem(const QString& strTag, int nIndex)
{
    // The empty, "无" and "自动" entries are made afresh, so they follow a language switch.
    const TemplateInfo empty(0, QString());
    if (nIndex < 0)
        return empty;
    if (CModule* pModule = moduleById(strTag)) {
        if (nIndex == 0)
            return TemplateInfo(0, strTag == QLatin1String("touchScreen") ? tr("自动") : tr("无"));
        const std::vector<Template>& templates =
            strTag == m_cache.moduleId ? m_cache.templates : pModule->m_data.templates;
        return size_t(nIndex - 1) < templates.size() ? infoOf(templates[size_t(nIndex - 1)]) : empty;
    }
    if (strTag == QLatin1String("lightList"))
        return nIndex == 0 ? empty : TemplateInfo(nIndex, tr("灯光%1").arg(nIndex));
    TemplateInfo item = empty;
    if (OptionLists::item(strTag, stbTypeEx(), isAdvancedUser(), nIndex, &item))
        return item;
    return empty;
}

int CModuleManager::comboListIndexOf(const QString& strTag, const QString& strText)
{
    // The empty value and the none and automatic choices stand for the list's first entry.
    if (strText.isEmpty() || OptionText::isNoneOrAutomatic(strText))
        return 0;
    // A list of templates is a module's: its entries are names, found as they are.
    const bool bVocabulary = !moduleById(strTag);
    const QString strModel = bVocabulary ? stbTypeEx() : QString();
    const bool bAdvanced = isAdvancedUser();
    const int nCount = comboListCount(strTag);
    for (int i = 0; i < nCount; ++i) {
        const TemplateInfo item = comboListItem(strTag, i);
        if (item.strName == strText)
            return i;
        // A fixed vocabulary's entry is also found through its untranslated text: a row
        // shows the option as the page's class translates it, which may differ from the
        // drop-down's text (English "Landscape" and "LandScape").
        QString strSource;
        TemplateInfo ignored(0, QString());
        if (bVocabulary && OptionLists::item(strTag, strModel, bAdvanced, i, &ignored, &strSource)
            && !strSource.isEmpty() && OptionText::is(strText, strSource))
            return i;
    }
    return -1;
}
