#ifndef STBAPPLYRULES_H
#define STBAPPLYRULES_H

#include <QString>

struct Param;

// Which rows of a set-top box page may be copied to the venue's other boxes, and whether a
// box can hold a copied value. Rows are named by their keys, never by their labels: a label
// is shown in the operator's language, the key is the same in every language. The key sets
// are tables in stbapplyrules.cpp, one key a line.
class StbApplyRules
{
public:
    // Rows whose values depend on the box model: never copied to a box of another model.
    static bool isNoApplyAllTag(const QString& strTag);
    // The serial-port rows through which a box reaches its touch screen, central controller
    // and sound effector.
    static bool isPortTag(const QString& strTag);
    // Rows that belong to one box alone (its room name, its server mode, its network
    // setting): copying all settings of a box never carries them to another box.
    static bool isOwnRowTag(const QString& strTag);

    // Whether the page of a box of model strType shows the row of that key in group nGroup
    // read-only to the user (bAdvanced: an advanced user); false when it shows no such row.
    static bool isReadOnlyOn(const QString& strTag, int nGroup, const QString& strType, bool bAdvanced);

    // Whether a box of model strType can hold row's value in group nGroup: the box's row of
    // the same key (pTarget; null when the box has none, or no page yet, and then the rows
    // its model shows decide) is of the same kind, that model's option list has the value,
    // and the value passes the model's range.
    static bool canHold(const Param& row, int nGroup, const QString& strType, const Param* pTarget);
};

#endif
