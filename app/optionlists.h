#ifndef OPTIONLISTS_H
#define OPTIONLISTS_H

#include "templateinfo.h"

#include <QString>

// The fixed option lists of the choice rows (the set-top box settings' vocabularies, the
// serial ports of a box model, the ON/OFF switch), kept as tables in optionlists.cpp, one
// line per list as designed. Entries are translated in the context of CModuleManager.
class OptionLists
{
public:
    // The number of entries of the list named strTag for a box of model strModel; false when
    // no table holds the tag.
    static bool count(const QString& strTag, const QString& strModel, bool bAdvancedUser, int* pCount);
    // Entry nIndex (not negative) of that list: its text, and its index as the id. An index
    // beyond the list gives the entry the list names for it, or the empty entry. pSource,
    // when given, receives the entry's untranslated text.
    static bool item(const QString& strTag, const QString& strModel, bool bAdvancedUser, int nIndex,
                     TemplateInfo* pItem, QString* pSource = nullptr);
};

#endif
