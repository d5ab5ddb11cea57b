#include "param.h"

Param::Param(const QString& strTag, const QString& strLabel, const QString& strValue,
             bool bReadOnly, bool bCanApply)
    : strLabel(strLabel)
    , strValue(strValue)
    , strTag(strTag)
    , nType(0)
    , bReadOnly(bReadOnly)
    , bCanApply(bCanApply)
{
}
