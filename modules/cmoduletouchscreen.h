#ifndef CMODULETOUCHSCREEN_H
#define CMODULETOUCHSCREEN_H

#include "cmodule.h"
#include "rowrules.h"

// The module of the venue's touch screens: templates of module id "touchScreen". A page is
// the common group and the touch panel's data protocol, one row per JSON key.
class CModuleTouchScreen : public CModule
{
    Q_OBJECT

public:
    explicit CModuleTouchScreen(CModuleManager* pModuleManager);

    void buildParamGroups(Template& tmpl, const QJsonObject& reply) override;
    bool writeParams(QJsonObject& out, const std::vector<ParamGroup>& edited,
                     const std::vector<ParamGroup>& stored, const QString& strStoredType,
                     bool bExtended) override;

    static RowRules::Kind rowKind(int nGroup, int nRow);
};

#endif
