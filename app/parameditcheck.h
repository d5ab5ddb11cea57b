#ifndef PARAMEDITCHECK_H
#define PARAMEDITCHECK_H

#include <QString>

struct Param;

// The checks a typed or chosen value must pass before the manager stores it in a row of the
// edited copy. The rows are found the way the pages build them: the set-top box page by its
// rows' keys or labels, the device pages by label within a group. The rules are one table
// (parameditcheck.cpp), one line per row or group of rows.
class ParamEditCheck
{
public:
    struct Verdict
    {
        bool bAccepted = true;
        QString strMessage; // the tooltip for a refused value
    };

    // strModuleId and nGroup say where the row stands; strStbType is the current set-top
    // box's model (some ranges depend on it).
    static Verdict check(const QString& strModuleId, int nGroup, const Param& row,
                         const QString& strValue, const QString& strStbType);

    // A whole decimal number that fits an int: an optional "-" and digits, nothing else.
    static bool isWholeNumber(const QString& strText, int* pValue = nullptr);
};

#endif
