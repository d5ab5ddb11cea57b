#include "cmodule.h"

#include "cmainapp.h"
#include "qhttpclient.h"

#include <QCoreApplication>

CModule::CModule(CModuleManager* pModuleManager)
    : QObject(nullptr)
    , m_pApp(dynamic_cast<CMainApp*>(QCoreApplication::instance()))
    , m_pModuleManager(pModuleManager)
    , m_bSaveOk(true)
{
}

CModule::~CModule() = default;

int CModule::loadTemplateParam(int nId)
{
    // The request goes out once the manager can tell the cloud's address and the club.
    Q_UNUSED(nId)
    return 1;
}

const Template& CModule::findTemplateById(int nId) const
{
    // Shared by every module and kept until the program ends, so a caller may hold the
    // reference as long as it likes.
    static const Template s_emptyTemplate;
    if (nId != 0) {
        for (const Template& tmpl : m_data.templates) {
            if (tmpl.nId == nId)
                return tmpl;
        }
    }
    return s_emptyTemplate;
}

bool CModule::paramsDiffer(const std::vector<Param>& a, const std::vector<Param>& b)
{
    for (size_t i = 1; i < a.size(); ++i) {
        // A stored page without the row counts as changed, so the edited value is sent.
        if (i >= b.size() || a[i].strValue != b[i].strValue)
            return true;
    }
    return false;
}

void CModule::onSendCompleted(bool bOk, QHttpClient* pHttpQuery)
{
    Q_UNUSED(bOk)
    Q_UNUSED(pHttpQuery)
}

void CModule::onQueryCompleted(bool bOk, QHttpClient* pHttp)
{
    Q_UNUSED(bOk)
    Q_UNUSED(pHttp)
}
