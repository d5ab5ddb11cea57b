#ifndef CMODULEEFFECTOR_H
#define CMODULEEFFECTOR_H

#include "cmodule.h"

// The module of the venue's sound effectors: templates of module id "effector".
class CModuleEffector : public CModule
{
    Q_OBJECT

public:
    explicit CModuleEffector(CModuleManager* pModuleManager);

    void buildParamGroups(Template& tmpl, const QJsonObject& reply) override;
    bool writeParams(QJsonObject& out, const std::vector<ParamGroup>& edited,
                     const std::vector<ParamGroup>& stored, const QString& strStoredType,
                     bool bExtended) override;
};

#endif
