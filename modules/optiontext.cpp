#include "optiontext.h"

#include <QCoreApplication>

namespace {

// The translation contexts whose texts show options: the set-top box page, the manager's
// option lists and the drop-down model's none and automatic entries.
const char* const kContexts[] = {"CModuleSetTopBox", "CModuleManager", "CListModelComboList"};

} // namespace

bool OptionText::is(const QString& strText, const char* pszSource)
{
    if (!pszSource)
        return false;
    if (strText == QString::fromUtf8(pszSource))
        return true;
    for (const char* pszContext : kContexts) {
        if (strText == QCoreApplication::translate(pszContext, pszSource))
            return true;
    }
    return false;
}

bool OptionText::is(const QString& strText, const QString& strSource)
{
    return is(strText, strSource.toUtf8().constData());
}

bool OptionText::isNone(const QString& strText)
{
    return is(strText, "无");
}

bool OptionText::isAutomatic(const QString& strText)
{
    return is(strText, "自动");
}

QString OptionText::storedForm(const QString& strText)
{
    if (isNone(strText))
        return QStringLiteral("无");
    if (isAutomatic(strText))
        return QStringLiteral("自动");
    return strText;
}
