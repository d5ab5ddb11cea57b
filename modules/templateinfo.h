#ifndef TEMPLATEINFO_H
#define TEMPLATEINFO_H

#include <QString>

// A template without its page: an entry of an option list.
struct TemplateInfo
{
    // Name and comment are UTF-8; a null pointer gives an empty text.
    TemplateInfo(int nId, const char* pszName, const char* pszComment, bool bReadOnly);
    TemplateInfo(int nId, const QString& strName);

    int nId;
    QString strName;
    QString strComment;
    bool bReadOnly;
    QString strType;
};

#endif
