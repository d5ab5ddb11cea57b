#include "rowrules.h"

#include "cmodulecontroller.h"
#include "cmoduleeffector.h"
#include "cmoduleserialport.h"
#include "cmoduletouchscreen.h"

namespace {

struct PageRules
{
    const char* pszModuleId;
    RowRules::Kind (*rowKind)(int nGroup, int nRow);
};

const PageRules kPages[] = {
    {"touchScreen", &CModuleTouchScreen::rowKind},
    {"controller", &CModuleController::rowKind},
    {"serialPort", &CModuleSerialPort::rowKind},
    {"effector", &CModuleEffector::rowKind},
};

} // namespace

RowRules::Kind RowRules::kindOf(const QString& strModuleId, int nGroup, int nRow)
{
    for (const PageRules& page : kPages) {
        if (strModuleId == QLatin1String(page.pszModuleId))
            return page.rowKind(nGroup, nRow);
    }
    return FreeText;
}

bool RowRules::accepts(Kind kind, const QString& strValue)
{
    switch (kind) {
    case WholeNumber:
        return isWholeNumber(strValue);
    case JoinedCode:
        // A "|" would split the code and move every later position on the next load.
        return !strValue.contains(QLatin1Char('|'));
    case FreeText:
        break;
    }
    return true;
}

bool RowRules::isWholeNumber(const QString& strText, int* pValue)
{
    int nDigits = 0;
    for (int i = 0; i < strText.size(); ++i) {
        const QChar c = strText.at(i);
        if (i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+')))
            continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        ++nDigits;
    }
    if (nDigits == 0)
        return false;
    bool bOk = false;
    const int nValue = strText.toInt(&bOk, 10);
    if (bOk && pValue)
        *pValue = nValue;
    return bOk;
}
