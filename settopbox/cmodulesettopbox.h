#ifndef CMODULESETTOPBOX_H
#define CMODULESETTOPBOX_H

#include "cmodule.h"

// The module of the venue's set-top boxes: templates of module id "setTopBox".
class CModuleSetTopBox : public CModule
{
    Q_OBJECT

public:
    explicit CModuleSetTopBox(CModuleManager* pModuleManager);

    void buildParamGroups(Template& tmpl, const QJsonObject& reply) override;
    bool writeParams(QJsonObject& out, const std::vector<ParamGroup>& edited,
                     const std::vector<ParamGroup>& stored, const QString& strStoredType,
                     bool bExtended) override;
};

#endif
