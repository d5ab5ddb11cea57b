#include "cmodulespotlight.h"

CModuleSpotlight::CModuleSpotlight(CModuleManager* pModuleManager)
    : CModule(pModuleManager)
{
    m_data.moduleId = QStringLiteral("spotlight");
}

void CModuleSpotlight::buildParamGroups(Template& tmpl, const QJsonObject& reply)
{
    tmpl.groups.resize(1);
    ParamGroup& group = tmpl.groups[0];
    group.nWidth = 320;
    group.nLabelWidth = 140;
    group.strTitle = tr("配置参数");
    group.params.clear(); // rows are found by position: a second build starts afresh
    group.params.emplace_back(QString(), tr("模板名称:"), reply.value(QStringLiteral("name")).toString());

    // Entries without exactly one "=" (and empty ones) name no role and are left out.
    const QString strStyle = reply.value(QStringLiteral("style")).toString();
    for (const QString& strEntry : strStyle.split(QLatin1Char('|'))) {
        const QStringList pieces = strEntry.split(QLatin1Char('='));
        if (pieces.size() != 2)
            continue;
        const QString& strNumber = pieces[1];
        Param role(QString(), pieces[0] + QLatin1Char(':'),
                   strNumber == QLatin1String("0") ? QString() : tr("灯光") + strNumber);
        role.nType = 1;
        role.strComboData = QStringLiteral("lightList");
        group.params.push_back(role);
    }
}

bool CModuleSpotlight::writeParams(QJsonObject& out, const std::vector<ParamGroup>& edited,
                                   const std::vector<ParamGroup>& stored,
                                   const QString& strStoredType, bool bExtended)
{
    Q_UNUSED(strStoredType)
    Q_UNUSED(bExtended)
    if (edited.empty())
        return false;
    const std::vector<Param>& rows = edited[0].params;
    const std::vector<Param>& storedRows = groupRows(stored, 0);
    if (!storedRows.empty() && !paramsDiffer(rows, storedRows))
        return false;

    QStringList entries;
    for (size_t i = 1; i < rows.size(); ++i) {
        QString strRole = rows[i].strLabel;
        strRole.chop(1); // the ":" the page put after the role name
        entries << strRole + QLatin1Char('=') + lightNumber(rows[i].strValue);
    }
    out.insert(QStringLiteral("style"), entries.join(QLatin1Char('|')));
    return true;
}

QString CModuleSpotlight::lightNumber(const QString& strValue)
{
    // The page shows "灯光" or its English form in front of the number, depending on the
    // language it was built in, and the option list offers "灯光" forms in every language;
    // the number must not depend on either.
    static const char* const kPrefixes[] = {"灯光", "Light"};
    QString strNumber = strValue;
    for (const char* pszPrefix : kPrefixes) {
        const QString strPrefix = QString::fromUtf8(pszPrefix);
        if (strNumber.startsWith(strPrefix)) {
            strNumber.remove(0, strPrefix.size());
            break;
        }
    }
    return strNumber.isEmpty() ? QStringLiteral("0") : strNumber;
}
