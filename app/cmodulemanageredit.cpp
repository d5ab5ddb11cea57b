// The edited copy of the open module: opening, selecting, adding, removing, finding and
// saving templates, the accessors of the list models, and parameter edits with their checks.
#include "cmodulemanager.h"

#include "adapterinfo.h"
#include "cmainapp.h"
#include "optiontext.h"
#include "parameditcheck.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace {

// Shared empty records for indices outside the edited copy; kept until the program ends, so
// a list model may hold the reference.
const Template& emptyTemplate()
{
    static const Template s_template;
    return s_template;
}

const ParamGroup& emptyGroup()
{
    static const ParamGroup s_group;
    return s_group;
}

const Param& emptyParam()
{
    static const Param s_param;
    return s_param;
}

template<typename T>
bool inside(const std::vector<T>& vec, int nIndex)
{
    return nIndex >= 0 && size_t(nIndex) < vec.size();
}

const QString kDrinkInterface = QStringLiteral("drinkInterface");
const QString kDrinkAddress = QStringLiteral("drinkAddress");

// The cloud cashier interfaces (锦帆SaaS and 锦帆SaaS2.0, entries 2 and 4 of the list) take a
// store id where the local ones take an address.
bool isStoreIdInterface(int nInterface)
{
    return nInterface == 2 || nInterface == 4;
}

QString cashierAddressLabel(int nInterface)
{
    return QCoreApplication::translate("CModuleSetTopBox", isStoreIdInterface(nInterface) ? "锦帆门店ID:" : "收银系统IP:");
}

} // namespace

CModule* CModuleManager::moduleById(const QString& strModuleId)
{
    CModule* const modules[] = {&m_touchScreen, &m_controller, &m_serialPort,
                                &m_effector,    &m_spotlight,  &m_setTopBox};
    for (CModule* pModule : modules) {
        if (pModule->m_data.moduleId == strModuleId)
            return pModule;
    }
    return nullptr;
}

Template* CModuleManager::currentTemplate()
{
    return inside(m_cache.templates, m_cache.curTemplate) ? &m_cache.templates[size_t(m_cache.curTemplate)]
                                                          : nullptr;
}

const Template* CModuleManager::currentTemplate() const
{
    return inside(m_cache.templates, m_cache.curTemplate) ? &m_cache.templates[size_t(m_cache.curTemplate)]
                                                          : nullptr;
}

ParamGroup* CModuleManager::selectedGroup()
{
    Template* pTemplate = currentTemplate();
    return pTemplate && inside(pTemplate->groups, m_cache.curSubtype)
        ? &pTemplate->groups[size_t(m_cache.curSubtype)] : nullptr;
}

const ParamGroup* CModuleManager::selectedGroup() const
{
    const Template* pTemplate = currentTemplate();
    return pTemplate && inside(pTemplate->groups, m_cache.curSubtype)
        ? &pTemplate->groups[size_t(m_cache.curSubtype)] : nullptr;
}

int CModuleManager::open(QString strModuleId)
{
    // Every opening is a visit of its own: the pages of earlier visits show what the cloud
    // held then, and another installer may have changed it since. Their values must not be
    // shown, nor the whole values built on them uploaded.
    ++m_nVisit;
    m_nPageFailed = 0;
    m_pCurModule = moduleById(strModuleId);
    if (m_pCurModule) {
        // Edits whose upload still runs or has failed are not in the cloud yet: they come
        // back instead of the stored set, and still count as modified.
        const ModuleData* pUnstored = m_pCurModule->unstoredSet();
        m_cache = pUnstored ? *pUnstored : m_pCurModule->m_data;
        if (!pUnstored) {
            // A fresh copy of the stored list: nothing removed or renamed by the operator.
            m_cache.removedIds.clear();
            for (Template& tmpl : m_cache.templates)
                tmpl.strListName = tmpl.strName;
        }
        // A page built for another visit, language or user grade is built again when shown
        // (the unstored edits keep the pages they were made on).
        for (Template& tmpl : m_cache.templates) {
            if (m_pCurModule->hasCurrentPage(tmpl)
                || (pUnstored && !tmpl.groups.empty() && m_pCurModule->holdsUnstoredEdits(tmpl)))
                continue;
            tmpl.dropPage();
        }
        // The stored pages go too (after the edits were told from them): an edit is told
        // from the page it was made on, never from one of an earlier visit.
        m_pCurModule->dropPagesOfEarlierVisits();
        // The unstored edits were made on an older list: they follow the one known now.
        if (pUnstored)
            m_pCurModule->followList(m_cache, m_pCurModule->m_data.templates);
        if (!m_cache.templates.empty())
            m_pCurModule->loadTemplateParam(m_cache.templates.front().nId);
        if (m_bTemplateModified != (pUnstored != nullptr)) {
            m_bTemplateModified = pUnstored != nullptr;
            emit isTemplateModifiedChanged();
        }
    }
    m_cache.moduleId = strModuleId;
    m_cache.curTemplate = 0;
    m_cache.curSubtype = 0;
    emit cacheTemplatesReady();
    emit cacheParameterUpdate();
    emit cacheParameterReady();
    emit isStbModuleChanged();
    if (strModuleId == kSetTopBox) {
        m_strSearchText.clear();
        m_bSearchFound = false;
        m_nSearchIndex = 0;
        // On a box the box's own row is the one to show first.
        if (isRunningOnStb())
            searchStb(QString::fromLatin1(zqKtv::getLocalIp()));
    }
    // The list is read afresh: somebody else may have added, renamed or removed templates
    // since it was last read, and a device module's save lists every template.
    const quint64 nSent = m_nCloudDataRequests;
    requestClubData();
    m_nVisitListRequest = m_nCloudDataRequests != nSent ? m_nCloudDataRequests : 0;
    return 0;
}

void CModuleManager::selectSubtype(int nIndex)
{
    if (nIndex == m_cache.curSubtype)
        return;
    m_cache.curSubtype = nIndex;
    emit cacheParameterUpdate();
}

bool CModuleManager::requestCurrentParams()
{
    const Template* pTemplate = currentTemplate();
    if (!pTemplate || !m_pCurModule || pTemplate->nId == 0)
        return false;
    // The stored template with the same id: after an addition or a removal the edited copy's
    // indices no longer match the stored list's.
    const Template& stored = m_pCurModule->findTemplateById(pTemplate->nId);
    if (stored.nId != pTemplate->nId || m_pCurModule->hasCurrentPage(stored))
        return false;
    // Edits made on a page of another language or grade stay on that page.
    if (!pTemplate->groups.empty() && !pTemplate->strPageContext.isEmpty()
        && pTemplate->strPageContext != pageContext())
        return false;
    if (pTemplate->nId == m_nPageFailed)
        m_nPageFailed = 0; // on its way again
    m_pCurModule->loadTemplateParam(pTemplate->nId);
    return true;
}

bool CModuleManager::showsNoPage(const Template& shown) const
{
    if (shown.groups.empty())
        return true;
    // Copied rows are made in the context of the page they were copied from; the stored
    // template tells whether the cloud's page came since.
    if (!m_pCurModule || shown.nId == 0 || shown.strPageContext != pageContext())
        return false;
    return !m_pCurModule->hasCurrentPage(m_pCurModule->findTemplateById(shown.nId));
}

void CModuleManager::selectTemplate(int nIndex)
{
    if (nIndex == m_cache.curTemplate || !inside(m_cache.templates, nIndex) || !m_pCurModule)
        return;
    m_cache.curTemplate = nIndex;
    // The page shows the selected template at once: its rows, or none while they are on
    // their way (the module tells the page again when they arrive). Rows of the template
    // selected before must never stay on screen, where edits to them would go nowhere.
    requestCurrentParams();
    emit cacheParameterUpdate();
}

void CModuleManager::pageRequestEnded(const QString& strModuleId, int nId)
{
    if (strModuleId == kSetTopBox && nId != 0 && nId == m_nBoxPageAsked) {
        m_nBoxPageAsked = 0;
        askNextBoxPage();
    }

    const Template* pTemplate = currentTemplate();
    if (nId == 0 || m_cache.moduleId != strModuleId || !pTemplate || pTemplate->nId != nId
        || !showsNoPage(*pTemplate))
        return;
    // The login page lies in front while the cloud does not answer: nothing is said over it,
    // and the page is asked for again once the login is back.
    if (m_bLoginAgain) {
        m_nPageMissedAtLogin = nId;
        return;
    }
    // Waiting does not bring it; the add box, which copies it, says so too.
    m_nPageFailed = nId;
    emit messageTip(tr("模板参数加载失败，请重新选择此模板"));
}

void CModuleManager::askPageMissedAtLogin()
{
    const int nId = m_nPageMissedAtLogin;
    m_nPageMissedAtLogin = 0;
    // A login into another session has left no template on screen.
    const Template* pTemplate = currentTemplate();
    if (nId != 0 && pTemplate && pTemplate->nId == nId && showsNoPage(*pTemplate))
        requestCurrentParams();
}

QString CModuleManager::stbType()
{
    const Template* pTemplate = currentTemplate();
    if (m_cache.moduleId != kSetTopBox || !pTemplate || m_cache.curSubtype != 0 || pTemplate->groups.empty())
        return QString();
    return pTemplate->strType;
}

QString CModuleManager::stbTypeEx()
{
    const Template* pTemplate = currentTemplate();
    return m_cache.moduleId == kSetTopBox && pTemplate ? pTemplate->strType : QString();
}

void CModuleManager::setTemplatePropertyName(QString strTag, QString strName)
{
    if (!strTag.isEmpty() && !strName.isEmpty())
        renamePropertyByTag(strTag, strName);
}

void CModuleManager::renamePropertyByTag(const QString& strTag, const QString& strName)
{
    ParamGroup* pGroup = selectedGroup();
    if (!pGroup)
        return;
    for (Param& param : pGroup->params) {
        if (param.strTag == strTag) {
            param.strLabel = strName;
            return;
        }
    }
}

QString CModuleManager::getPropertyName(int nIndex)
{
    const ParamGroup* pGroup = selectedGroup();
    if (m_cache.moduleId != kSetTopBox || !pGroup || !inside(pGroup->params, nIndex))
        return QString();
    return pGroup->params[size_t(nIndex)].strLabel;
}

QString CModuleManager::getPropertyTag(int nIndex)
{
    const ParamGroup* pGroup = selectedGroup();
    if (m_cache.moduleId != kSetTopBox || !pGroup || !inside(pGroup->params, nIndex))
        return QString();
    return pGroup->params[size_t(nIndex)].strTag;
}

int CModuleManager::addTemplate(QString strName)
{
    if (strName.isEmpty())
        return AddNameRefused;
    for (const Template& tmpl : m_cache.templates) {
        if (tmpl.strName == strName)
            return AddNameRefused;
    }
    // The new template copies the current one, whose page must be there: its first row is
    // the name row that takes the new name. A module's first template is made in the cloud.
    const Template* pCurrent = currentTemplate();
    if (!pCurrent)
        return AddNothingToCopy;
    if (pCurrent->groups.empty() || pCurrent->groups.front().params.empty())
        return m_nPageFailed != 0 && pCurrent->nId == m_nPageFailed ? AddPageFailed : AddPageMissing;

    Template copy = *pCurrent;
    copy.nId = 0; // the cloud gives the id when the template is saved
    copy.strName = strName;
    copy.bReadOnly = false;
    copy.strType.clear();
    copy.groups.front().params.front().strValue = strName;
    m_cache.templates.push_back(copy);
    const int nIndex = int(m_cache.templates.size()) - 1;
    emit templateAppend(nIndex);
    setTemplateModified(true);
    return nIndex;
}

bool CModuleManager::removeTemplate(int nIndex)
{
    if (!inside(m_cache.templates, nIndex))
        return false;
    if (m_cache.templates[size_t(nIndex)].nId != 0)
        m_cache.removedIds.push_back(m_cache.templates[size_t(nIndex)].nId);
    m_cache.templates.erase(m_cache.templates.begin() + nIndex);
    m_cache.curTemplate = int(m_cache.templates.size()) - 1;
    emit templateRemove(nIndex);
    setTemplateModified(true);
    // The page now shows the template that is current, never the removed one; its
    // parameters are asked for when they were never loaded.
    requestCurrentParams();
    emit cacheParameterReady();
    emit cacheParameterUpdate();
    return true;
}

bool CModuleManager::findTemplate(QString strName)
{
    if (strName.isEmpty())
        return false;
    for (size_t i = 0; i < m_cache.templates.size(); ++i) {
        if (int(i) != m_cache.curTemplate && m_cache.templates[i].strName == strName)
            return true;
    }
    return false;
}

bool CModuleManager::saveTemplates()
{
    if (!m_bTemplateModified)
        return true;
    if (m_pCurModule && (m_pCurModule->isUploading() || m_pPendingSaveModule)) {
        // A second save would have to replace the batches still waiting: nothing is lost
        // when the operator saves again once the upload has ended.
        emit messageTip(tr("数据正在上传，请稍后再保存"));
        return false;
    }
    if (m_pCurModule) {
        const QString strTaken = CModule::takenOwnName(m_cache);
        if (!strTaken.isEmpty()) {
            refuseTakenName(m_cache.moduleId, strTaken);
            return false;
        }
        m_nSavedEditCount = m_nEditCount;
        m_strSavedModule = m_cache.moduleId;
        ++m_nSaves;
        if (m_nVisitListRequest != 0) {
            // The list this visit asked for has not come yet: the upload waits for it.
            m_pPendingSaveModule = m_pCurModule;
            m_pendingSave = m_cache;
            m_nPendingSaveRequest = m_nVisitListRequest;
            return true;
        }
        if (startUpload(m_pCurModule, m_cache))
            return true;
    }
    emit messageTip(tr("数据保存失败"));
    return false;
}

bool CModuleManager::startUpload(CModule* pModule, const ModuleData& edited)
{
    if (!pModule->saveTemplates(edited))
        return false;
    // Nothing needed uploading: the stored set already equals the edited copy, and a window
    // closing after this save may close at once. Otherwise the flag clears when the cloud
    // has taken the upload.
    if (!pModule->isUploading()) {
        if (m_cache.moduleId == edited.moduleId && m_nEditCount == m_nSavedEditCount)
            setTemplateModified(false);
        QTimer::singleShot(0, this, &CModuleManager::saveTemplatesSucceeded);
        return true;
    }
    m_uploadSaves.insert(pModule, {m_nSaves, m_strClubName});
    return true;
}

void CModuleManager::followCloudList(CModule* pModule, const std::vector<Template>& previous)
{
    if (pModule == m_pPendingSaveModule)
        pModule->followList(m_pendingSave, previous);
    if (pModule != m_pCurModule || m_cache.moduleId != pModule->m_data.moduleId)
        return;

    // The template on screen stays on screen wherever the list puts it.
    const Template* pCurrent = currentTemplate();
    const Template before = pCurrent ? *pCurrent : Template();
    if (!pModule->followList(m_cache, previous))
        return;
    emit cacheTemplatesReady();
    setCurRoom(std::max(m_cache.curTemplate, 0));
    pCurrent = currentTemplate();
    if (!pCurrent || pCurrent->strName != before.strName || pCurrent->groups.size() != before.groups.size()) {
        requestCurrentParams();
        emit cacheParameterReady();
    }
    emit cacheParameterUpdate();
}

void CModuleManager::takeListAnswer(quint64 nRequest, bool bOk)
{
    if (m_nVisitListRequest != 0 && bOk && (nRequest == 0 || nRequest >= m_nVisitListRequest))
        m_nVisitListRequest = 0;
    CModule* pModule = m_pPendingSaveModule;
    // Any later list will do; only the failure of the request the save waits for ends it.
    if (!pModule || (nRequest != 0 && (bOk ? nRequest < m_nPendingSaveRequest : nRequest != m_nPendingSaveRequest)))
        return;
    m_pPendingSaveModule = nullptr;
    const ModuleData edited = std::move(m_pendingSave);
    m_pendingSave = ModuleData();
    // Without the list nothing is uploaded: the edits stay, as after any failed upload. So
    // they do when the list has brought a name the operator chose meanwhile.
    const QString strTaken = bOk ? CModule::takenOwnName(edited) : QString();
    if (bOk && strTaken.isEmpty() && startUpload(pModule, edited))
        return;
    emit saveTemplatesFailed();
    if (!strTaken.isEmpty())
        refuseTakenName(edited.moduleId, strTaken);
}

void CModuleManager::refuseTakenName(const QString& strModuleId, const QString& strName)
{
    // The list shows both under that name; only the selection tells which is his.
    for (size_t i = 0; m_cache.moduleId == strModuleId && i < m_cache.templates.size(); ++i) {
        const Template& tmpl = m_cache.templates[i];
        if (tmpl.strName == strName && CModule::isNamedByOperator(tmpl)) {
            setCurRoom(int(i));
            selectTemplate(int(i));
            break;
        }
    }
    emit messageTip(tr("模板名称“%1”已经存在，请改名后再保存").arg(strName));
}

void CModuleManager::onUploadFinished(CModule* pModule, bool bOk, int nClubId, bool bOfThisSession)
{
    // Only the end of the latest save is the one the window waits for.
    const bool bUnknown = !m_uploadSaves.contains(pModule);
    const SaveOfUpload save = m_uploadSaves.take(pModule);
    const bool bWaitedFor = bUnknown || save.nSave == m_nSaves;
    if (bOk && nClubId == m_nClubId) {
        m_storedAfterRequest.insert(pModule, m_nCloudDataRequests);
        // The lists of this session were loaded before the session before's upload was
        // stored: they are asked for again, so that a save does not take it back.
        if (!bOfThisSession)
            requestClubData();
    }
    if (!bOk) {
        // The edits that did not go up are unsaved, also those dropped while they went up.
        if (bOfThisSession && m_cache.moduleId == pModule->m_data.moduleId)
            setTemplateModified(true);
        if (bWaitedFor)
            emit saveTemplatesFailed();
        // Edits that are not this session's are gone with the session before: the operator
        // learns which venue's save failed.
        if (!bOfThisSession || !bWaitedFor)
            emit messageTip(tr("“%1”的修改保存失败，未能保存到云端").arg(save.strClubName));
        return;
    }
    const QString& strModuleId = pModule->m_data.moduleId;
    if (bWaitedFor && bOfThisSession && m_cache.moduleId == strModuleId && m_strSavedModule == strModuleId
        && m_nEditCount == m_nSavedEditCount)
        setTemplateModified(false);
    if (bWaitedFor)
        emit saveTemplatesSucceeded();
}

void CModuleManager::adoptTemplateId(const QString& strModuleId, const QString& strName, int nId)
{
    if (m_cache.moduleId != strModuleId)
        return;
    for (Template& tmpl : m_cache.templates) {
        if (tmpl.nId == 0 && tmpl.strName == strName) {
            tmpl.nId = nId;
            return;
        }
    }
}

void CModuleManager::close()
{
    // The operator drops the changes, also those of an upload that failed, and with them
    // the box pages still to be asked for.
    m_boxPagesToAsk.clear();
    if (m_pCurModule)
        m_pCurModule->discardUnstoredSet();
    setTemplateModified(false);
}

void CModuleManager::setTemplateModified(bool bModified)
{
    if (bModified)
        ++m_nEditCount;
    if (bModified == m_bTemplateModified)
        return;
    m_bTemplateModified = bModified;
    emit isTemplateModifiedChanged();
}

int CModuleManager::templateCount() const
{
    return int(m_cache.templates.size());
}

const Template& CModuleManager::templateAt(int nIndex) const
{
    return inside(m_cache.templates, nIndex) ? m_cache.templates[size_t(nIndex)] : emptyTemplate();
}

int CModuleManager::groupCount() const
{
    const Template* pTemplate = currentTemplate();
    return pTemplate ? int(pTemplate->groups.size()) : 0;
}

const ParamGroup& CModuleManager::groupAt(int nIndex) const
{
    const Template* pTemplate = currentTemplate();
    return pTemplate && inside(pTemplate->groups, nIndex) ? pTemplate->groups[size_t(nIndex)] : emptyGroup();
}

int CModuleManager::paramCount() const
{
    const ParamGroup* pGroup = selectedGroup();
    return pGroup ? int(pGroup->params.size()) : 0;
}

const Param& CModuleManager::paramAt(int nIndex) const
{
    const ParamGroup* pGroup = selectedGroup();
    return pGroup && inside(pGroup->params, nIndex) ? pGroup->params[size_t(nIndex)] : emptyParam();
}

int CModuleManager::groupWidth()
{
    const ParamGroup* pGroup = selectedGroup();
    return calculateUiSize(pGroup ? pGroup->nWidth : 0);
}

int CModuleManager::groupLabelWidth() const
{
    const ParamGroup* pGroup = selectedGroup();
    return pGroup ? pGroup->nLabelWidth : 0;
}

bool CModuleManager::isCurrentTemplateReadOnly() const
{
    const Template* pTemplate = currentTemplate();
    return pTemplate && pTemplate->bReadOnly;
}

int CModuleManager::templateIdByName(const QString& strModuleId, const QString& strName)
{
    // The "automatic" and "none" entries of the option lists, as stored and as shown.
    if (strName.isEmpty() || OptionText::isNoneOrAutomatic(strName))
        return 0;
    const CModule* pModule = moduleById(strModuleId);
    if (!pModule)
        return 0;
    for (const Template& tmpl : pModule->m_data.templates) {
        if (tmpl.strName == strName)
            return tmpl.nId;
    }
    return 0;
}

bool CModuleManager::updateCacheTemplate(const QString& strModuleId, const Template& tpl)
{
    // Answers arrive late: the operator may have opened another module or removed the
    // template meanwhile. Only the same template of the same module may take them.
    if (tpl.nId == 0 || m_cache.moduleId != strModuleId)
        return false;
    for (Template& edited : m_cache.templates) {
        if (edited.nId != tpl.nId)
            continue;
        if (edited.groups.empty()) {
            edited = tpl;
        } else if (!edited.strPageContext.isEmpty() && !tpl.strPageContext.isEmpty()
                   && edited.strPageContext != tpl.strPageContext) {
            // Edits made on a page of another language or grade stay on that page: rows
            // of two languages cannot be merged.
            return false;
        } else {
            // A cashier interface copied to the box before its page came: the address that
            // comes with the page follows it, as it would have on the page.
            const bool bAddressFollows = edited.rowByTag(kDrinkInterface) && !edited.rowByTag(kDrinkAddress);
            mergeTemplateGroups(edited, tpl);
            if (bAddressFollows)
                followCashierInterface(edited, &tpl);
        }
        return true;
    }
    return false;
}

void CModuleManager::replaceTemplate(std::vector<Template>& templates, int n, const Template& tpl)
{
    if (inside(templates, n))
        templates[size_t(n)] = tpl;
}

void CModuleManager::setTemplateProperty(QString strName, QString strValue)
{
    if (strName.isEmpty())
        return;
    Template* pTemplate = currentTemplate();
    ParamGroup* pGroup = selectedGroup();
    if (!pTemplate || pTemplate->groups.empty() || !pGroup || pGroup->params.empty())
        return;

    size_t nRow = 0;
    while (nRow < pGroup->params.size() && pGroup->params[nRow].strLabel != strName)
        ++nRow;
    if (nRow == pGroup->params.size())
        return;
    Param& param = pGroup->params[nRow];
    if (param.strValue == strValue)
        return;
    // A choice from the drop-down that names the option the row holds changes nothing, though
    // the drop-down may word it otherwise than the page (English "LandScape", "Landscape").
    if (param.nType == 1 && !param.strComboData.isEmpty()) {
        const int nHeld = comboListIndexOf(param.strComboData, param.strValue);
        if (nHeld >= 0 && nHeld == comboListIndexOf(param.strComboData, strValue))
            return;
    }

    // Device rows are checked by their position, which is the same in every language; it
    // also tells apart rows that bear the same label on two pages.
    const ParamEditCheck::Verdict verdict = ParamEditCheck::check(m_cache.moduleId, m_cache.curSubtype, int(nRow),
                                                                  param, strValue, stbTypeEx());
    if (!verdict.bAccepted) {
        emit messageTip(verdict.strMessage);
        return;
    }

    param.strValue = strValue;
    setTemplateModified(true);
    if (nRow == 0 && m_cache.curSubtype == 0) {
        pTemplate->strName = strValue;
        emit templateUpdate(m_cache.curTemplate);
    }
    if (param.strTag == kDrinkInterface) {
        followCashierInterface(*pTemplate);
        reportCashierInterface(strValue);
    }
}

void CModuleManager::followCashierInterface(Template& box, const Template* pStored)
{
    Param* pInterface = box.rowByTag(kDrinkInterface);
    Param* pAddress = box.rowByTag(kDrinkAddress);
    if (!pInterface || !pAddress)
        return;
    const int nInterface = comboListIndexOf(kDrinkInterface, pInterface->strValue);
    pAddress->strLabel = cashierAddressLabel(nInterface);

    // What a save compares with: the box as the cloud holds it. A box whose page the module
    // never had sends every row as it stands.
    if (!pStored) {
        const CModule* pModule = moduleById(m_cache.moduleId);
        pStored = pModule ? &pModule->findTemplateById(box.nId) : nullptr;
    }
    const Param* pStoredInterface = pStored ? pStored->rowByTag(kDrinkInterface) : nullptr;
    const Param* pStoredAddress = pStored ? pStored->rowByTag(kDrinkAddress) : nullptr;
    if (!pStoredInterface || !pStoredAddress)
        return;
    if (nInterface == comboListIndexOf(kDrinkInterface, pStoredInterface->strValue)) {
        // Back on the stored interface, the stored address returns to a row left empty.
        if (pAddress->strValue.isEmpty())
            pAddress->strValue = pStoredAddress->strValue;
    } else if (nInterface > 0 && pAddress->strValue == pStoredAddress->strValue) {
        // Another interface (the general one aside) needs another address: the one stored
        // goes, unless the operator has given one.
        pAddress->strValue.clear();
    }
}

void CModuleManager::reportCashierInterface(const QString& strInterface)
{
    // The interface and the address row are found by what they are, never by their texts in
    // the operator's language.
    const bool bStoreId = isStoreIdInterface(comboListIndexOf(kDrinkInterface, strInterface));
    emit drinkApiChanged();

    // The message speaks of the address as the row shows it now.
    const ParamGroup* pGroup = selectedGroup();
    if (!pGroup || pGroup->params.size() < 3 || pGroup->params[2].strTag != kDrinkAddress)
        return;
    const Param& address = pGroup->params[2];
    if (bStoreId) {
        emit messageTip(address.strValue.toInt() < 1 ? tr("必须设置锦帆门店ID，锦帆收银才会启用！")
                                                     : tr("收银接口已变更，请按需设置锦帆门店ID！"));
    } else {
        emit messageTip(address.strValue.isEmpty() ? tr("必须设置收银系统IP，收银系统才会启用！")
                                                   : tr("收银接口已变更，请按需设置收银系统IP！"));
    }
}
