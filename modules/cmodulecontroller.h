#ifndef CMODULECONTROLLER_H
#define CMODULECONTROLLER_H

#include "cmodule.h"
#include "joinedcodes.h"
#include "rowrules.h"

// The module of the venue's central controllers: templates of module id "controller". A page
// shows the codes that a room's controller exchanges over its serial port (volume steps,
// wall-panel keys, host functions, light scenes, air conditioner), each key of the cloud a
// joined value of codes by position.
class CModuleController : public CModule
{
    Q_OBJECT

public:
    explicit CModuleController(CModuleManager* pModuleManager);

    void buildParamGroups(Template& tmpl, const QJsonObject& reply) override;
    bool writeParams(QJsonObject& out, const std::vector<ParamGroup>& edited,
                     const std::vector<ParamGroup>& stored, const QString& strStoredType,
                     bool bExtended) override;

    static RowRules::Kind rowKind(int nGroup, int nRow);

private:
    JoinedCodes m_joinedCodes; // the codes beyond the shown positions, per template and key
};

#endif
