#ifndef CMODULESPOTLIGHT_H
#define CMODULESPOTLIGHT_H

#include "cmodule.h"

// The module of the venue's lighting: templates of module id "spotlight". The cloud keeps a
// template as its style string, "role=number" entries joined by "|" (number 0: no light);
// the page shows one choice row per role.
class CModuleSpotlight : public CModule
{
    Q_OBJECT

public:
    explicit CModuleSpotlight(CModuleManager* pModuleManager);

    void buildParamGroups(Template& tmpl, const QJsonObject& reply) override;
    bool writeParams(QJsonObject& out, const std::vector<ParamGroup>& edited,
                     const std::vector<ParamGroup>& stored, const QString& strStoredType,
                     bool bExtended) override;

    // The light number of a role row's value: the value without a leading "灯光" or "Light",
    // "0" when nothing is left.
    static QString lightNumber(const QString& strValue);
};

#endif
