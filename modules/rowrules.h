#ifndef ROWRULES_H
#define ROWRULES_H

#include <QString>

// What a row of a device page may hold. The pages write their rows back by these rules, and
// an edit can be checked against them before it is stored: a row is found by the module id,
// the index of its group and its index in the group, the same in every language.
class RowRules
{
public:
    enum Kind {
        FreeText,    // any text
        WholeNumber, // a whole decimal number, uploaded as a JSON number
        JoinedCode   // one position of a joined value: a code without "|"
    };

    // The kind of row nRow of group nGroup on the page of the module; FreeText for rows the
    // module does not name and for modules without such rows.
    static Kind kindOf(const QString& strModuleId, int nGroup, int nRow);
    // Whether the text may be stored in a row of the kind.
    static bool accepts(Kind kind, const QString& strValue);
    // An optional sign and decimal digits that fit an int, nothing else (no blanks): the
    // one test of a whole number for every row, whether checked on edit or on upload. The
    // number goes to pValue when the text is one.
    static bool isWholeNumber(const QString& strText, int* pValue = nullptr);
};

#endif
