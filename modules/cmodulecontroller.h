#ifndef CMODULECONTROLLER_H
#define CMODULECONTROLLER_H

#include "cmodule.h"

// The module of the venue's central controllers: templates of module id "controller".
class CModuleController : public CModule
{
    Q_OBJECT

public:
    explicit CModuleController(CModuleManager* pModuleManager);

    void buildParamGroups(Template& tmpl, const QJsonObject& reply) override;
    bool writeParams(QJsonObject& out, const std::vector<ParamGroup>& edited,
                     const std::vector<ParamGroup>& stored, const QString& strStoredType,
                     bool bExtended) override;
};

#endif
