#ifndef CMODULEEFFECTOR_H
#define CMODULEEFFECTOR_H

#include "cmodule.h"
#include "joinedcodes.h"
#include "rowrules.h"

// The module of the rooms' sound effectors: templates of module id "effector". A page shows
// the codes for the effector's serial port: connection commands, the texts sent before and
// after each command, effect modes, key steps and volume steps, most of them joined values
// of codes by position.
class CModuleEffector : public CModule
{
    Q_OBJECT

public:
    explicit CModuleEffector(CModuleManager* pModuleManager);

    void buildParamGroups(Template& tmpl, const QJsonObject& reply) override;
    bool writeParams(QJsonObject& out, const std::vector<ParamGroup>& edited,
                     const std::vector<ParamGroup>& stored, const QString& strStoredType,
                     bool bExtended) override;

    static RowRules::Kind rowKind(int nGroup, int nRow);

private:
    JoinedCodes m_joinedCodes; // the codes beyond the shown positions, per template and key
};

#endif
