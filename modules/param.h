#ifndef PARAM_H
#define PARAM_H

#include <QString>

// One row of a template's parameter page.
struct Param
{
    // The tag comes first, then the label: the set-top box page builds its rows from JSON
    // keys, the other pages pass an empty tag and find their rows by position.
    Param(const QString& strTag = QString(), const QString& strLabel = QString(),
          const QString& strValue = QString(), bool bReadOnly = false, bool bCanApply = true);

    QString strLabel;     // shown in front of the value, as a rule ending in ":"
    QString strValue;     // the value as the operator sees and edits it
    QString strTag;       // the row's JSON key where the page keeps one
    int nType;            // 0 free text, 1 a choice from strComboData's list, 2 a dialog
    bool bReadOnly;
    bool bCanApply;       // the row may be copied to all set-top boxes
    QString strComment;   // a hint shown with the row
    QString strComboData; // the option list of a choice row
};

#endif
