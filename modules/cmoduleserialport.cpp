#include "cmoduleserialport.h"

namespace {

enum class Form {
    Text,     // the JSON string; not written (the name row: the upload sends the name)
    Number,   // a whole number, shown in decimal
    Character // a character code, shown as the one character of its low byte
};

struct SerialRow
{
    const char* pszLabel;
    const char* pszKey;
    Form form;
};

// One group, one row per key in page order.
const SerialRow kRows[] = {
    {QT_TRANSLATE_NOOP("CModuleSerialPort", "模板名称:"), "name", Form::Text},
    {QT_TRANSLATE_NOOP("CModuleSerialPort", "波特率:"), "speed", Form::Number},
    {QT_TRANSLATE_NOOP("CModuleSerialPort", "数据位:"), "data", Form::Number},
    {QT_TRANSLATE_NOOP("CModuleSerialPort", "停止位:"), "stop", Form::Number},
    // The blank between the two characters is an ideographic space (U+3000).
    {QT_TRANSLATE_NOOP("CModuleSerialPort", "校　验:"), "parity", Form::Character},
};

const int kRowCount = int(sizeof kRows / sizeof kRows[0]);

QString shownValue(Form form, const QJsonValue& value)
{
    switch (form) {
    case Form::Number:
        return QString::number(value.toInt(0));
    case Form::Character: {
        const ushort nCode = ushort(value.toInt(0) & 0xFF);
        return nCode ? QString(QChar(nCode)) : QString();
    }
    case Form::Text:
        break;
    }
    return value.toString();
}

// The code of the first character as a signed byte; 0 for an empty text or a character
// beyond Latin-1.
int characterCode(const QString& strValue)
{
    if (strValue.isEmpty() || strValue.at(0).unicode() > 0xFF)
        return 0;
    return int(qint8(quint8(strValue.at(0).unicode())));
}

} // namespace

CModuleSerialPort::CModuleSerialPort(CModuleManager* pModuleManager)
    : CModule(pModuleManager)
{
    m_data.moduleId = QStringLiteral("serialPort");
}

void CModuleSerialPort::buildParamGroups(Template& tmpl, const QJsonObject& reply)
{
    tmpl.groups.resize(1);
    ParamGroup& group = tmpl.groups[0];
    group.nWidth = 330;
    group.nLabelWidth = 130;
    group.strTitle = tr("参数配置");
    group.params.clear(); // rows are found by position: a second build starts afresh
    for (const SerialRow& row : kRows)
        group.params.emplace_back(QString(), tr(row.pszLabel),
                                  shownValue(row.form, reply.value(QLatin1String(row.pszKey))));
}

bool CModuleSerialPort::writeParams(QJsonObject& out, const std::vector<ParamGroup>& edited,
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

    bool bWrote = false;
    for (int i = 1; i < kRowCount && size_t(i) < rows.size(); ++i) {
        const Param& row = rows[size_t(i)];
        if (row.strLabel.isEmpty())
            continue;
        if (size_t(i) < storedRows.size() && storedRows[size_t(i)].strValue == row.strValue)
            continue;
        const QString strKey = QLatin1String(kRows[i].pszKey);
        if (kRows[i].form == Form::Character) {
            out.insert(strKey, characterCode(row.strValue));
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

RowRules::Kind CModuleSerialPort::rowKind(int nGroup, int nRow)
{
    if (nGroup == 0 && nRow >= 0 && nRow < kRowCount && kRows[nRow].form == Form::Number)
        return RowRules::WholeNumber;
    return RowRules::FreeText;
}
