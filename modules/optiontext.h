#ifndef OPTIONTEXT_H
#define OPTIONTEXT_H

#include <QString>

// Whether a text shown for a choice stands for an option, given by its untranslated source
// text. A choice row holds the text of its value as the page showed it, translated in the
// context of the class that built the page, while the drop-down that offers the choices is
// translated in the manager's context, and the none and automatic entries in the list
// model's; one option may read differently in them (English "Landscape" on the set-top box
// page, "LandScape" in the drop-down). Rows and entries are therefore matched through the
// source text, never by comparing two translated texts with each other.
class OptionText
{
public:
    // strText is the source text itself or its translation in a context that shows options.
    static bool is(const QString& strText, const char* pszSource);
    static bool is(const QString& strText, const QString& strSource);
    // The none choice "无" and the automatic choice "自动" of the template and port rows.
    static bool isNone(const QString& strText);
    static bool isAutomatic(const QString& strText);
    static bool isNoneOrAutomatic(const QString& strText) { return isNone(strText) || isAutomatic(strText); }
    // The none or automatic choice in the form the cloud stores: "无" or "自动"; any other
    // text unchanged.
    static QString storedForm(const QString& strText);
};

#endif
