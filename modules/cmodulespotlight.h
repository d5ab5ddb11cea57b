#ifndef CMODULESPOTLIGHT_H
#define CMODULESPOTLIGHT_H

#include "cmodule.h"

// The module of the venue's lighting: templates of module id "spotlight".
class CModuleSpotlight : public CModule
{
    Q_OBJECT

public:
    explicit CModuleSpotlight(CModuleManager* pModuleManager);

    void buildParamGroups(Template& tmpl, const QJsonObject& reply) override;
    bool writeParams(QJsonObject& out, const std::vector<ParamGroup>& edited,
                     const std::vector<ParamGroup>& stored, const QString& strStoredType,
                     bool bExtended) override;
};

#endif
