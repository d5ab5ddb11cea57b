#include "cmoduleeffector.h"

namespace {

#define EFFECTOR_TEXT(text) QT_TRANSLATE_NOOP("CModuleEffector", text)

// Group 0 after the two common rows: the connection commands (positions of "connect"),
// then three rows that each hold a key's whole text.
const int kFirstConnectRow = 2;
const int kConnectCount = 3;

struct WholeTextRow
{
    const char* pszLabel;
    const char* pszKey;
};

const WholeTextRow kWholeTextRows[] = {
    {EFFECTOR_TEXT("命令前:"), "cmdBefore"},
    {EFFECTOR_TEXT("命令后:"), "cmdAfter"},
    {EFFECTOR_TEXT("原调:"), "originTone"},
};

const int kFirstWholeTextRow = kFirstConnectRow + kConnectCount;

// Groups 1 to 4: one row per position of a joined value, labelled with the prefix (when
// there is one), the number and ":".
struct CodeGroup
{
    const char* pszTitle;
    int nWidth;
    int nLabelWidth;
    const char* pszKey;
    int nRows;
    const char* pszLabelPrefix;
    int nFirstNumber; // the number in the label of the first row
};

const CodeGroup kCodeGroups[] = {
    {EFFECTOR_TEXT("音效模式"), 390, 100, "profiles", 10, EFFECTOR_TEXT("音效"), 1},
    {EFFECTOR_TEXT("音调"), 330, 70, "tones", 21, nullptr, 1},
    {EFFECTOR_TEXT("音乐音量"), 330, 70, "musicVolume", 101, nullptr, 0},
    {EFFECTOR_TEXT("Mic音量"), 330, 70, "micVolume", 101, nullptr, 0},
};

const int kCodeGroupCount = int(sizeof kCodeGroups / sizeof kCodeGroups[0]);

#undef EFFECTOR_TEXT

} // namespace

CModuleEffector::CModuleEffector(CModuleManager* pModuleManager)
    : CModule(pModuleManager)
{
    m_data.moduleId = QStringLiteral("effector");
}

void CModuleEffector::buildParamGroups(Template& tmpl, const QJsonObject& reply)
{
    tmpl.groups.resize(size_t(1 + kCodeGroupCount));

    ParamGroup& device = tmpl.groups[0];
    buildCommonGroup(device, reply);
    device.nWidth = 420;
    device.nLabelWidth = 150;
    device.strTitle = tr("设备属性");
    const QStringList connect = m_joinedCodes.read(tmpl.nId, reply, QStringLiteral("connect"), kConnectCount);
    for (int i = 0; i < kConnectCount; ++i)
        device.params.emplace_back(QString(), tr("连接指令") + QString::number(i + 1) + QLatin1Char(':'),
                                   connect[i]);
    for (const WholeTextRow& row : kWholeTextRows)
        device.params.emplace_back(QString(), tr(row.pszLabel),
                                   reply.value(QLatin1String(row.pszKey)).toString());

    for (int g = 0; g < kCodeGroupCount; ++g) {
        const CodeGroup& codeGroup = kCodeGroups[g];
        ParamGroup& group = tmpl.groups[size_t(1 + g)];
        group.nWidth = codeGroup.nWidth;
        group.nLabelWidth = codeGroup.nLabelWidth;
        group.strTitle = tr(codeGroup.pszTitle);
        group.params.clear();
        const QString strPrefix = codeGroup.pszLabelPrefix ? tr(codeGroup.pszLabelPrefix) : QString();
        const QStringList codes = m_joinedCodes.read(tmpl.nId, reply, QLatin1String(codeGroup.pszKey), codeGroup.nRows);
        for (int i = 0; i < codeGroup.nRows; ++i)
            group.params.emplace_back(QString(), strPrefix + QString::number(codeGroup.nFirstNumber + i) + QLatin1Char(':'),
                                      codes[i]);
    }
}

bool CModuleEffector::writeParams(QJsonObject& out, const std::vector<ParamGroup>& edited,
                                  const std::vector<ParamGroup>& stored,
                                  const QString& strStoredType, bool bExtended)
{
    Q_UNUSED(strStoredType)
    Q_UNUSED(bExtended)
    bool bWrote = writeCommonGroup(out, edited, stored);
    if (edited.empty())
        return bWrote;

    const std::vector<Param>& deviceRows = edited[0].params;
    const std::vector<Param>& storedDeviceRows = groupRows(stored, 0);
    if (m_joinedCodes.write(out, QStringLiteral("connect"), deviceRows, storedDeviceRows,
                            size_t(kFirstConnectRow), size_t(kConnectCount)))
        bWrote = true;

    for (int i = 0; i < int(sizeof kWholeTextRows / sizeof kWholeTextRows[0]); ++i) {
        const size_t nRow = size_t(kFirstWholeTextRow + i);
        if (nRow >= deviceRows.size())
            break;
        const QString& strValue = deviceRows[nRow].strValue;
        if (nRow < storedDeviceRows.size() && storedDeviceRows[nRow].strValue == strValue)
            continue;
        out.insert(QLatin1String(kWholeTextRows[i].pszKey), isNoneChoice(strValue) ? QString() : strValue);
        bWrote = true;
    }

    for (int g = 0; g < kCodeGroupCount; ++g) {
        const size_t nGroup = size_t(1 + g);
        if (nGroup >= edited.size())
            break;
        const std::vector<Param>& rows = edited[nGroup].params;
        if (m_joinedCodes.write(out, QLatin1String(kCodeGroups[g].pszKey), rows, groupRows(stored, nGroup), 0,
                                rows.size()))
            bWrote = true;
    }
    return bWrote;
}

RowRules::Kind CModuleEffector::rowKind(int nGroup, int nRow)
{
    if (nGroup == 0)
        return nRow >= kFirstConnectRow && nRow < kFirstConnectRow + kConnectCount ? RowRules::JoinedCode
                                                                                  : RowRules::FreeText;
    if (nGroup >= 1 && nGroup <= kCodeGroupCount && nRow >= 0)
        return RowRules::JoinedCode;
    return RowRules::FreeText;
}
