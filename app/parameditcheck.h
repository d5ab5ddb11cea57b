#ifndef PARAMEDITCHECK_H
#define PARAMEDITCHECK_H

#include <QString>

struct Param;

// The checks a typed or chosen value must pass before the manager stores it in a row of the
// edited copy. Set-top box rows are found by their keys (parameditcheck.cpp, one line per
// row), which are the same in every language. The device pages' rows are found by position,
// through the rules the pages write their rows back by (RowRules): an edit is taken exactly
// when the page would upload it, in every language.
class ParamEditCheck
{
public:
    struct Verdict
    {
        bool bAccepted = true;
        QString strMessage; // the tooltip for a refused value
    };

    // strModuleId, nGroup and nRow say where the row stands; strStbType is the current
    // set-top box's model (some ranges depend on it).
    static Verdict check(const QString& strModuleId, int nGroup, int nRow, const Param& row,
                         const QString& strValue, const QString& strStbType);
};

#endif
