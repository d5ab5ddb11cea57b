#ifndef CMODULESERIALPORT_H
#define CMODULESERIALPORT_H

#include "cmodule.h"
#include "rowrules.h"

// The module of the venue's serial ports: templates of module id "serialPort", the line
// settings that the other device pages choose by name.
class CModuleSerialPort : public CModule
{
    Q_OBJECT

public:
    explicit CModuleSerialPort(CModuleManager* pModuleManager);

    void buildParamGroups(Template& tmpl, const QJsonObject& reply) override;
    bool writeParams(QJsonObject& out, const std::vector<ParamGroup>& edited,
                     const std::vector<ParamGroup>& stored, const QString& strStoredType,
                     bool bExtended) override;

    static RowRules::Kind rowKind(int nGroup, int nRow);
};

#endif
