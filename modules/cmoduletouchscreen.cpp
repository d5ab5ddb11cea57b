#include "cmoduletouchscreen.h"

namespace {

// The data protocol group, one row per key in page order; the label is the key and ":".
struct ProtocolRow
{
    const char* pszKey;
    bool bNumber; // shown and uploaded as a whole number; otherwise a text
};

const ProtocolRow kProtocolRows[] = {
    {"leadTag", false},
    {"leadTagLength", true},
    {"dataLength", true},
    {"crcIndex", true},
    {"crcAdd", true},
    {"xLowIndex", true},
    {"xHighIndex", true},
    {"yLowIndex", true},
    {"yHighIndex", true},
    {"buttonTypeIndex", true},
    {"buttonDown", true},
    {"buttonUp", true},
    {"buttonPress", true},
    {"point1X", true},
    {"point1Y", true},
    {"point2X", true},
    {"point2Y", true},
    {"point3X", true},
    {"point3Y", true},
    {"point4X", true},
    {"point4Y", true},
};

const int kProtocolRowCount = int(sizeof kProtocolRows / sizeof kProtocolRows[0]);

} // namespace

CModuleTouchScreen::CModuleTouchScreen(CModuleManager* pModuleManager)
    : CModule(pModuleManager)
{
    m_data.moduleId = QStringLiteral("touchScreen");
}

void CModuleTouchScreen::buildParamGroups(Template& tmpl, const QJsonObject& reply)
{
    tmpl.groups.resize(2);
    buildCommonGroup(tmpl.groups[0], reply);

    ParamGroup& protocol = tmpl.groups[1];
    protocol.nWidth = 320;
    protocol.nLabelWidth = 200;
    protocol.strTitle = tr("数据协议");
    protocol.params.clear(); // rows are found by position: a second build starts afresh
    for (const ProtocolRow& row : kProtocolRows) {
        const QString strKey = QLatin1String(row.pszKey);
        const QJsonValue value = reply.value(strKey);
        protocol.params.emplace_back(QString(), strKey + QLatin1Char(':'),
                                     row.bNumber ? QString::number(value.toInt(0)) : value.toString());
    }
}

bool CModuleTouchScreen::writeParams(QJsonObject& out, const std::vector<ParamGroup>& edited,
                                     const std::vector<ParamGroup>& stored,
                                     const QString& strStoredType, bool bExtended)
{
    Q_UNUSED(strStoredType)
    Q_UNUSED(bExtended)
    bool bWrote = writeCommonGroup(out, edited, stored);
    if (edited.size() < 2)
        return bWrote;

    const std::vector<Param>& rows = edited[1].params;
    const std::vector<Param>& storedRows = groupRows(stored, 1);
    for (int i = 0; i < kProtocolRowCount && size_t(i) < rows.size(); ++i) {
        const Param& row = rows[size_t(i)];
        if (row.strLabel.isEmpty())
            continue;
        if (size_t(i) < storedRows.size() && storedRows[size_t(i)].strValue == row.strValue)
            continue;
        const QString strKey = QLatin1String(kProtocolRows[i].pszKey);
        if (!kProtocolRows[i].bNumber) {
            out.insert(strKey, isNoneChoice(row.strValue) ? QString() : row.strValue);
        } else if (RowRules::isWholeNumber(row.strValue)) {
            out.insert(strKey, row.strValue.toInt());
        } else {
            // Never upload a number the operator did not give: the cloud keeps its value.
            continue;
        }
        bWrote = true;
    }
    return bWrote;
}

RowRules::Kind CModuleTouchScreen::rowKind(int nGroup, int nRow)
{
    if (nGroup == 1 && nRow >= 0 && nRow < kProtocolRowCount && kProtocolRows[nRow].bNumber)
        return RowRules::WholeNumber;
    return RowRules::FreeText;
}
