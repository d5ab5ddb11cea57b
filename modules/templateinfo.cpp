#include "templateinfo.h"

TemplateInfo::TemplateInfo(int nId, const char* pszName, const char* pszComment, bool bReadOnly)
    : nId(nId)
    , strName(QString::fromUtf8(pszName))
    , strComment(QString::fromUtf8(pszComment))
    , bReadOnly(bReadOnly)
{
}

TemplateInfo::TemplateInfo(int nId, const QString& strName)
    : nId(nId)
    , strName(strName)
    , bReadOnly(false)
{
}
