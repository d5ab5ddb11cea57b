#include "cmodulesettopbox.h"

CModuleSetTopBox::CModuleSetTopBox(CModuleManager* pModuleManager)
    : CModule(pModuleManager)
{
    m_data.moduleId = QStringLiteral("setTopBox");
}

// The page is not laid out yet: the template keeps no groups, and with no rows there is
// nothing to write.
void CModuleSetTopBox::buildParamGroups(Template& tmpl, const QJsonObject& reply)
{
    Q_UNUSED(tmpl)
    Q_UNUSED(reply)
}

bool CModuleSetTopBox::writeParams(QJsonObject& out, const std::vector<ParamGroup>& edited,
                        const std::vector<ParamGroup>& stored, const QString& strStoredType,
                        bool bExtended)
{
    Q_UNUSED(out)
    Q_UNUSED(edited)
    Q_UNUSED(stored)
    Q_UNUSED(strStoredType)
    Q_UNUSED(bExtended)
    return false;
}
