#include "cmodule.h"

#include "cmainapp.h"
#include "cmodulemanager.h"
#include "optiontext.h"
#include "qhttpclient.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>

namespace {

// The id of the template whose parameters a request asked for, carried by its client.
const char kRequestedTemplate[] = "zentroRequestedTemplate";
// The manager's visit and venue when the request was sent.
const char kRequestVisit[] = "zentroRequestVisit";
const char kRequestClub[] = "zentroRequestClub";

// The same groups and rows with the same values.
bool sameValues(const std::vector<ParamGroup>& a, const std::vector<ParamGroup>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t g = 0; g < a.size(); ++g) {
        const std::vector<Param>& rowsA = a[g].params;
        const std::vector<Param>& rowsB = b[g].params;
        if (rowsA.size() != rowsB.size())
            return false;
        for (size_t i = 0; i < rowsA.size(); ++i) {
            if (rowsA[i].strValue != rowsB[i].strValue)
                return false;
        }
    }
    return true;
}

// The row of rows that stands for row, which is row nPosition of the same group of another
// copy of the template: tagged rows are found by their tag, untagged ones by position.
Param* matchingRow(std::vector<Param>& rows, const Param& row, size_t nPosition)
{
    if (row.strTag.isEmpty())
        return nPosition < rows.size() && rows[nPosition].strTag.isEmpty() ? &rows[nPosition] : nullptr;
    for (Param& candidate : rows) {
        if (candidate.strTag == row.strTag)
            return &candidate;
    }
    return nullptr;
}

} // namespace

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
    if (!m_pModuleManager)
        return 1;
    QHttpClient* pClient = QHttpClient::create(0, this);
    pClient->setProperty(kRequestedTemplate, nId);
    pClient->setProperty(kRequestVisit, m_pModuleManager->visit());
    pClient->setProperty(kRequestClub, m_pModuleManager->clubId());
    connect(pClient, &QHttpClient::downloadCompleted, this, &CModule::onQueryCompleted);
    const QString strUrl = formatGetParamUrl(m_data.moduleId.toUtf8(), nId);
    pClient->get(QUrl::fromEncoded(strUrl.toUtf8()), 0, 0, 10000);
    return 1;
}

QString CModule::formatGetParamUrl(const QByteArray& moduleId, int nId) const
{
    const QUrl url = m_pModuleManager->cloudUrl(
        QStringLiteral("deviceconfig.html"),
        {{QStringLiteral("method"), QStringLiteral("get_param")},
         {QStringLiteral("module"), QString::fromUtf8(moduleId)},
         {QStringLiteral("clubid"), QString::number(m_pModuleManager->clubId())},
         {QStringLiteral("id"), QString::number(unsigned(nId))}});
    return url.toString(QUrl::FullyEncoded);
}

void CModule::loadTemplateList(const QJsonArray& list)
{
    // A page already loaded stays with its template while the list still has the template's
    // id: the operator's edits are told from the page they were made on, and a template
    // without its page would have every row of the edited copy count as changed.
    std::vector<Template> previous;
    previous.swap(m_data.templates);
    QHash<int, size_t> previousPage; // id -> index in previous, for templates with a page
    for (size_t i = 0; i < previous.size(); ++i) {
        if (previous[i].nId != 0 && !previous[i].groups.empty() && !previousPage.contains(previous[i].nId))
            previousPage.insert(previous[i].nId, i);
    }
    m_data.curSubtype = 0;
    for (const QJsonValue& value : list) {
        const QJsonObject item = value.toObject();
        Template tmpl;
        tmpl.nId = item.value(QStringLiteral("id")).toInt(0);
        tmpl.strName = item.value(QStringLiteral("name")).toString();
        tmpl.strComment = item.value(QStringLiteral("comment")).toString();
        tmpl.bReadOnly = item.value(QStringLiteral("readonly")).toInt(0) > 0;
        tmpl.strType = item.value(QStringLiteral("type")).toString();
        tmpl.strListName = tmpl.strName;
        const auto found = tmpl.nId != 0 ? previousPage.constFind(tmpl.nId) : previousPage.constEnd();
        if (found != previousPage.constEnd()) {
            Template& old = previous[*found];
            // A page of another language or grade is built again when it is next shown,
            // unless edits were made on it: it is what the upload tells them from. Rows sent
            // before the page came wait for the page.
            if (!old.groups.empty() && (hasCurrentPage(old) || pageHasEdits(old) || old.bSentBeforePage)) {
                tmpl.groups.swap(old.groups);
                tmpl.strPageContext = old.strPageContext;
                tmpl.bSentBeforePage = old.bSentBeforePage;
                // The first row of a page is the template's name, which the list may have
                // changed.
                if (!tmpl.groups.front().params.empty())
                    tmpl.groups.front().params.front().strValue = tmpl.strName;
            }
        }
        m_data.templates.push_back(tmpl);
    }
}

bool CModule::hasCurrentPage(const Template& tmpl) const
{
    return !tmpl.groups.empty() && !tmpl.bSentBeforePage
           && (tmpl.strPageContext.isEmpty() || !m_pModuleManager
               || tmpl.strPageContext == m_pModuleManager->pageContext());
}

void CModule::dropPagesOfEarlierVisits()
{
    const ModuleData* pUnstored = unstoredSet();
    for (Template& stored : m_data.templates) {
        if (stored.groups.empty() || hasCurrentPage(stored))
            continue;
        if (pUnstored && stored.nId != 0) {
            const auto edited = std::find_if(pUnstored->templates.begin(), pUnstored->templates.end(),
                                             [&stored](const Template& tmpl) { return tmpl.nId == stored.nId; });
            if (edited != pUnstored->templates.end() && !edited->groups.empty() && holdsUnstoredEdits(*edited))
                continue;
        }
        stored.dropPage();
    }
}

bool CModule::holdsUnstoredEdits(const Template& edited) const
{
    // Told from what the upload itself changed: the stored set may have taken pages of later
    // visits since, which say nothing of the operator's edits.
    return edited.nId == 0 || m_uploadChangedIds.contains(edited.nId);
}

bool CModule::followList(ModuleData& edited, const std::vector<Template>& previous) const
{
    const auto byId = [](const std::vector<Template>& templates, int nId) -> const Template* {
        if (nId == 0)
            return nullptr;
        for (const Template& tmpl : templates) {
            if (tmpl.nId == nId)
                return &tmpl;
        }
        return nullptr;
    };
    const auto removed = [&edited](int nId) {
        return std::find(edited.removedIds.begin(), edited.removedIds.end(), nId) != edited.removedIds.end();
    };

    // The cloud's order, without what the operator removed; a template of the list that the
    // copy lacks was added by somebody else.
    std::vector<Template> followed;
    followed.reserve(m_data.templates.size());
    std::vector<bool> taken(edited.templates.size(), false);
    int nCurrent = -1; // where the current template goes
    auto takeOwn = [&](size_t nOwn, Template own) {
        if (int(nOwn) == edited.curTemplate)
            nCurrent = int(followed.size());
        followed.push_back(std::move(own));
    };
    // A venue lists thousands of boxes: the copy's templates are found by id through a table.
    QHash<int, size_t> ownById;
    for (size_t i = 0; i < edited.templates.size(); ++i) {
        if (edited.templates[i].nId != 0 && !ownById.contains(edited.templates[i].nId))
            ownById.insert(edited.templates[i].nId, i);
    }
    for (const Template& listed : m_data.templates) {
        if (listed.nId != 0 && removed(listed.nId))
            continue;
        const auto found = listed.nId != 0 ? ownById.constFind(listed.nId) : ownById.constEnd();
        const size_t nOwn = found != ownById.constEnd() && !taken[*found] ? *found : edited.templates.size();
        if (nOwn == edited.templates.size()) {
            Template added = listed;
            if (!hasCurrentPage(added))
                added.dropPage();
            followed.push_back(added);
            continue;
        }
        taken[nOwn] = true;
        Template own = edited.templates[nOwn];
        own.strComment = listed.strComment;
        own.bReadOnly = listed.bReadOnly;
        own.strType = listed.strType;
        // A name the operator did not change follows the list, on the page's name row too.
        if (own.strName == own.strListName) {
            own.strName = listed.strName;
            if (!own.groups.empty() && !own.groups.front().params.empty())
                own.groups.front().params.front().strValue = listed.strName;
        }
        own.strListName = listed.strName;
        takeOwn(nOwn, std::move(own));
    }

    // What the list lacks: templates the operator made, and those somebody else removed. Of
    // the latter, one the operator changed stays as a template to be made anew, so that no
    // edit goes without a word; the others go.
    for (size_t i = 0; i < edited.templates.size(); ++i) {
        if (taken[i])
            continue;
        Template own = edited.templates[i];
        if (own.nId != 0) {
            const Template* pBefore = byId(previous, own.nId);
            const bool bEdited = own.strName != own.strListName
                || (!own.groups.empty() && (!pBefore || !sameValues(own.groups, pBefore->groups)));
            if (!bEdited)
                continue;
            own.nId = 0;
            own.strListName.clear();
        }
        takeOwn(i, std::move(own));
    }

    // Whether the rows (ids, names, comments) changed.
    bool bChanged = followed.size() != edited.templates.size();
    for (size_t i = 0; !bChanged && i < followed.size(); ++i) {
        const Template& a = followed[i];
        const Template& b = edited.templates[i];
        bChanged = a.nId != b.nId || a.strName != b.strName || a.strComment != b.strComment
                   || a.bReadOnly != b.bReadOnly || a.strType != b.strType;
    }
    // A current template that went leaves its place to the one that now stands there.
    if (nCurrent < 0)
        nCurrent = std::min(std::max(edited.curTemplate, 0), int(followed.size()) - 1);
    bChanged = bChanged || nCurrent != edited.curTemplate;
    edited.templates.swap(followed);
    edited.curTemplate = nCurrent;
    return bChanged;
}

QString CModule::takenOwnName(const ModuleData& edited)
{
    QHash<QString, int> bearers;
    for (const Template& tmpl : edited.templates)
        ++bearers[tmpl.strName];
    for (const Template& tmpl : edited.templates) {
        if (isNamedByOperator(tmpl) && bearers.value(tmpl.strName) > 1)
            return tmpl.strName;
    }
    return QString();
}

void CModule::leaveSession()
{
    if (m_bUploading)
        m_bUploadDetached = true;
    else
        m_uploadSet = ModuleData();
    m_bUploadFailed = false;
    m_data.templates.clear();
    m_data.curTemplate = 0;
    m_data.curSubtype = 0;
}

bool CModule::pageHasEdits(const Template& stored) const
{
    if (stored.groups.empty())
        return false;
    auto holds = [&stored](const ModuleData& edited) {
        for (const Template& tmpl : edited.templates) {
            if (tmpl.nId == stored.nId && !tmpl.groups.empty() && tmpl.strPageContext == stored.strPageContext)
                return true;
        }
        return false;
    };
    if (const ModuleData* pUnstored = unstoredSet()) {
        if (holds(*pUnstored))
            return true;
    }
    return m_pModuleManager && m_pModuleManager->cache().moduleId == m_data.moduleId
           && holds(m_pModuleManager->cache());
}

Template* CModule::answeredTemplate(const QJsonObject& reply, int nRequestedId)
{
    // Two templates may bear one name (two rooms called "102"): the answer belongs to the
    // template that asked for it, by id. Only an answer that comes with no id at all is
    // matched by its name.
    int nId = nRequestedId;
    if (nId == 0) {
        const QJsonValue id = reply.value(QStringLiteral("id"));
        if (id.isDouble() && id.toDouble() == double(id.toInt()))
            nId = id.toInt();
    }
    const QString strName = reply.value(QStringLiteral("name")).toString();
    for (Template& stored : m_data.templates) {
        if (nId != 0 ? stored.nId == nId : stored.strName == strName)
            return &stored;
    }
    return nullptr;
}

void CModule::onTemplateParam(const QJsonObject& reply, int nRequestedId)
{
    Template* pStored = answeredTemplate(reply, nRequestedId);
    // A reply that arrives twice is used once; a page of another language or grade is
    // built again.
    if (!pStored || hasCurrentPage(*pStored))
        return;
    Template& stored = *pStored;
    Template built = stored;
    built.dropPage();
    built.strPageContext = m_pModuleManager ? m_pModuleManager->pageContext() : QString();
    buildParamGroups(built, reply);
    // The cloud holds the rows sent before the page came since their upload ended; a page
    // asked for before that shows the values they replaced. As with any upload, the stored
    // page is what the cloud holds after it, so that a later save sends those rows only when
    // the operator changes them again.
    if (stored.bSentBeforePage)
        laySentRowsOver(built, stored);
    if (!m_pModuleManager) {
        stored = built;
        return;
    }
    // The edited copy tells the operator's edits from what the cloud holds once the running
    // upload has stored its rows: a cashier address follows only an interface he chose
    // after it.
    Template shown = built;
    if (const Template* pSending = sendingBeforePage(built.nId))
        laySentRowsOver(shown, *pSending);
    if (m_pModuleManager->updateCacheTemplate(m_data.moduleId, shown)) {
        stored = built;
        emit m_pModuleManager->cacheParameterReady();
        emit m_pModuleManager->cacheParameterUpdate();
    } else if (m_pModuleManager->cache().moduleId != m_data.moduleId && !pageHasEdits(stored)) {
        // Another module is open: this one's edited copy is made from the stored set
        // when it opens again, so the stored template may keep its page.
        stored = built;
    }
    // Otherwise the open edited copy refused the page: the stored template stays as it was
    // (without a page, so that the next selection asks for it again instead of leaving the
    // edited page empty for good, or with the page the edited copy's edits were made on).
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

void CModule::onQueryCompleted(bool bOk, QHttpClient* pHttp)
{
    // A failed request, or an answer of no use, leaves the template without groups;
    // selecting it asks again.
    const int nId = pHttp->property(kRequestedTemplate).toInt();
    // An answer asked for in an earlier visit, or for another venue, shows values the cloud
    // may no longer hold, or those of another venue's template with the same id.
    if (m_pModuleManager
        && (pHttp->property(kRequestVisit).toULongLong() != m_pModuleManager->visit()
            || pHttp->property(kRequestClub).toInt() != m_pModuleManager->clubId()))
        return;
    if (bOk) {
        QByteArray body;
        onParamReply(pHttp->readAll(body), nId);
    }
    if (m_pModuleManager)
        m_pModuleManager->pageRequestEnded(m_data.moduleId, nId);
}

void CModule::onParamReply(const QByteArray& body, int nRequestedId)
{
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    if (reply.value(QStringLiteral("query")).toString() == QLatin1String("templateParam"))
        onTemplateParam(reply, nRequestedId);
}

void mergeTemplateGroups(Template& edited, const Template& fresh)
{
    const size_t nGroups = std::min(edited.groups.size(), fresh.groups.size());
    for (size_t g = 0; g < nGroups; ++g) {
        std::vector<Param> rows = fresh.groups[g].params;
        const std::vector<Param>& editedRows = edited.groups[g].params;
        for (size_t i = 0; i < editedRows.size(); ++i) {
            const Param& e = editedRows[i];
            if (e.strTag == QLatin1String("mac"))
                continue;
            // The device pages build their rows without tags, always in the same order.
            Param* pMatch = matchingRow(rows, e, i);
            if (pMatch && pMatch->strValue != e.strValue)
                *pMatch = e;
        }
        edited.groups[g].params = rows;
    }
}

void laySentRowsOver(Template& page, const Template& sent)
{
    const size_t nGroups = std::min(page.groups.size(), sent.groups.size());
    for (size_t g = 0; g < nGroups; ++g) {
        const std::vector<Param>& sentRows = sent.groups[g].params;
        for (size_t i = 0; i < sentRows.size(); ++i) {
            // A row without a label is never uploaded.
            if (sentRows[i].strLabel.isEmpty())
                continue;
            // The page's own label and options stay: they are built for the language and the
            // user in use.
            if (Param* pRow = matchingRow(page.groups[g].params, sentRows[i], i))
                pRow->strValue = sentRows[i].strValue;
        }
    }
}

// ---- Common group.

void CModule::buildCommonGroup(ParamGroup& group, const QJsonObject& reply)
{
    group.nWidth = 380;
    group.nLabelWidth = 120;
    group.strTitle = tr("通用属性");
    group.params.resize(2);

    Param& name = group.params[0];
    name.strLabel = tr("模板名称:");
    name.strValue = reply.value(QStringLiteral("name")).toString();

    Param& serial = group.params[1];
    serial.strLabel = tr("串口模板:");
    serial.strValue = reply.value(QStringLiteral("serialPort")).toString();
    serial.nType = 1;
    serial.strComment = reply.value(QStringLiteral("serial")).toString();
    serial.strComboData = QStringLiteral("serialPort");
}

bool CModule::writeCommonGroup(QJsonObject& out, const std::vector<ParamGroup>& edited,
                               const std::vector<ParamGroup>& stored) const
{
    if (edited.empty() || edited[0].params.size() < 2)
        return false;
    const Param& serial = edited[0].params[1];
    if (serial.strLabel.isEmpty())
        return false;
    const std::vector<Param>& storedRows = groupRows(stored, 0);
    if (storedRows.size() >= 2 && storedRows[1].strValue == serial.strValue)
        return false;
    // The stored serial-port list, not the edited copy: a template the cloud does not have
    // yet has no id to refer to.
    out.insert(QStringLiteral("serialTempId"),
               m_pModuleManager ? m_pModuleManager->templateIdByName(QStringLiteral("serialPort"), serial.strValue)
                                : 0);
    return true;
}

const std::vector<Param>& CModule::groupRows(const std::vector<ParamGroup>& groups, size_t nGroup)
{
    static const std::vector<Param> s_noRows;
    return nGroup < groups.size() ? groups[nGroup].params : s_noRows;
}

bool CModule::isNoneChoice(const QString& strValue)
{
    return OptionText::isNoneOrAutomatic(strValue);
}
