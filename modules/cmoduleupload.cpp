// The upload of a module's edited templates: "setTemplate" objects posted one after the
// other, each tried up to four times, and the commit log.
#include "ccommitlog.h"
#include "cmodule.h"
#include "cmodulemanager.h"
#include "qhttpclient.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUrl>

namespace {

// The set-top box module uploads only the boxes that changed, this many to an object.
constexpr int kBoxesPerBatch = 260;
constexpr int kFirstTimeoutMs = 12000;
constexpr int kRetryTimeoutMs = 6000;
constexpr int kLastRetryTag = 3; // the first attempt has tag 0, the retries 1 to 3
constexpr int kBatchPauseMs = 200;
const char kFirstContentType[] = "application/json; charset=utf-8";
const char kRetryContentType[] = "text/html; charset=utf-8";

const QString kSettings = QStringLiteral("settings");
const QString kSystemPassword = QStringLiteral("systemPassword");

QJsonObject newBatch(const QString& strModuleId)
{
    QJsonObject batch;
    batch.insert(QStringLiteral("query"), QStringLiteral("setTemplate"));
    batch.insert(QStringLiteral("module"), strModuleId);
    return batch;
}

// The box's system password as the page holds it; null when the template has no such row.
QString systemPasswordOf(const Template& tmpl)
{
    for (const ParamGroup& group : tmpl.groups) {
        for (const Param& param : group.params) {
            if (param.strTag == kSystemPassword)
                return param.strValue;
        }
    }
    return QString();
}

} // namespace

QString CModule::maskSystemPassword(const QString& strSettings, const QString& strPassword)
{
    const QString strKey = kSystemPassword + QLatin1Char('=');
    QString strMasked = strSettings;
    int nEntry = 0;
    while (nEntry <= strMasked.size()) {
        int nNext = strMasked.indexOf(QLatin1Char('^'), nEntry);
        if (nNext < 0)
            nNext = strMasked.size();
        if (strMasked.midRef(nEntry).startsWith(strKey)) {
            const int nValue = nEntry + strKey.size();
            int nLength = nNext - nValue;
            // A password that holds "^" runs over the separator: the value as uploaded says
            // where it really ends.
            const int nEnd = nValue + strPassword.size();
            if (!strPassword.isNull() && strMasked.midRef(nValue, strPassword.size()) == strPassword
                && (nEnd == strMasked.size() || strMasked.at(nEnd) == QLatin1Char('^')))
                nLength = strPassword.size();
            strMasked.replace(nValue, nLength, QString(nLength, QLatin1Char('*')));
            nNext = nValue + nLength;
        }
        nEntry = nNext + 1;
    }
    return strMasked;
}

QJsonObject CModule::loggedCopy(const QJsonObject& batch) const
{
    // Masked on the data, before the text is made: JSON escapes and a password holding "^"
    // cannot spoil it. The box's row says where its password ends.
    QJsonArray entries;
    for (const QJsonValue& value : batch.value(QStringLiteral("data")).toArray()) {
        QJsonObject entry = value.toObject();
        if (entry.value(kSettings).isString()) {
            const int nId = int(entry.value(QStringLiteral("id")).toString().toUInt());
            QString strPassword;
            for (const Template& tmpl : m_uploadSet.templates) {
                if (tmpl.nId == nId) {
                    strPassword = systemPasswordOf(tmpl);
                    break;
                }
            }
            entry.insert(kSettings, maskSystemPassword(entry.value(kSettings).toString(), strPassword));
        }
        entries.append(entry);
    }
    QJsonObject copy = batch;
    copy.insert(QStringLiteral("data"), entries);
    return copy;
}

bool CModule::saveTemplates(const ModuleData& edited)
{
    if (edited.moduleId != m_data.moduleId || m_bUploading || !m_pModuleManager)
        return false;

    const bool bBoxModule = m_data.moduleId == QLatin1String("setTopBox");
    QList<QJsonObject> batches;
    QJsonArray entries;
    auto closeBatch = [&]() {
        QJsonObject batch = newBatch(edited.moduleId);
        batch.insert(QStringLiteral("data"), entries);
        batches.append(batch);
        entries = QJsonArray();
    };

    bool bAnyChange = false;
    QSet<int> changedIds;
    QSet<int> beforePage;
    for (const Template& tmpl : edited.templates) {
        QJsonObject entry;
        entry.insert(QStringLiteral("id"), QString::number(uint(tmpl.nId)));
        entry.insert(QStringLiteral("name"), tmpl.strName);

        const Template& stored = findTemplateById(tmpl.nId);
        bool bChanged = tmpl.strName != stored.strName;
        if (!tmpl.groups.empty()) {
            const bool bExtended = stored.strComment.split(QLatin1Char('|')).size() > 2;
            if (writeParams(entry, tmpl.groups, stored.groups, stored.strType, bExtended))
                bChanged = true;
        }
        if (!bBoxModule || bChanged) {
            entries.append(entry);
            if (bBoxModule && entries.size() == kBoxesPerBatch)
                closeBatch();
        }
        if (bChanged && tmpl.nId != 0) {
            changedIds.insert(tmpl.nId);
            // Rows the program made for a template whose page had not come (a setting copied
            // to a box never opened) are what the upload sends, not the template's page.
            if (!tmpl.groups.empty() && (stored.groups.empty() || stored.bSentBeforePage))
                beforePage.insert(tmpl.nId);
        }
        bAnyChange = bAnyChange || bChanged;
    }
    if (!entries.isEmpty())
        closeBatch();

    // A device module's list is the cloud's list: a template missing from it is removed,
    // also when another one came in at the same time.
    bool bListChanged = false;
    if (!bBoxModule) {
        QSet<int> editedIds;
        for (const Template& tmpl : edited.templates)
            editedIds.insert(tmpl.nId);
        for (const Template& stored : m_data.templates)
            bListChanged = bListChanged || !editedIds.contains(stored.nId);
        bListChanged = bListChanged || edited.templates.size() != m_data.templates.size();
    }
    if (bListChanged) {
        bAnyChange = true;
        // Every template was removed: the cloud learns it from a list without entries.
        if (batches.isEmpty())
            closeBatch();
    }

    if (!bAnyChange) {
        emit m_pModuleManager->messageTip(QStringLiteral("参数无修改"));
        m_bSaveOk = true;
        // Rows sent before their template's page came still wait for the page.
        QHash<int, Template> sentBeforePage;
        for (const Template& stored : m_data.templates) {
            if (stored.bSentBeforePage)
                sentBeforePage.insert(stored.nId, stored);
        }
        m_data = edited;
        for (Template& tmpl : m_data.templates) {
            const auto sent = tmpl.nId != 0 ? sentBeforePage.constFind(tmpl.nId) : sentBeforePage.constEnd();
            if (sent != sentBeforePage.constEnd()) {
                tmpl.groups = sent->groups;
                tmpl.strPageContext = sent->strPageContext;
                tmpl.bSentBeforePage = true;
            }
        }
        discardUnstoredSet();
        return true;
    }

    m_pendingBatches = batches;
    m_uploadSet = edited;
    m_uploadChangedIds = changedIds;
    m_uploadBeforePage = beforePage;
    // Every batch goes to the venue the edited set was loaded from, whatever happens meanwhile.
    m_nUploadClub = m_pModuleManager->clubId();
    m_bUploadDetached = false;
    m_bUploading = true;
    m_bUploadFailed = false;
    m_bSaveOk = true;
    postNextBatch(edited.moduleId.toUtf8());
    return true;
}

void CModule::postNextBatch(const QByteArray& moduleId)
{
    if (m_pendingBatches.isEmpty() || !m_pModuleManager)
        return;
    const QJsonObject batch = m_pendingBatches.takeFirst();
    const QByteArray body = QJsonDocument(batch).toJson(QJsonDocument::Indented);

    char szUrl[256];
    m_pModuleManager->formatCloudUrl(szUrl, sizeof szUrl,
                                     "deviceconfig.html?method=set_param&module=%s&clubid=%d",
                                     moduleId.constData(), m_nUploadClub);

    // The module deletes its clients once it has read their report: a queued report must
    // never meet a client that already deleted itself.
    QHttpClient* pClient = new QHttpClient(this, 0);
    qRegisterMetaType<QHttpClient*>("QHttpClient*");
    connect(pClient, &QHttpClient::downloadCompleted, this, &CModule::onSendCompleted,
            Qt::QueuedConnection);
    pClient->post(QUrl::fromEncoded(QByteArray(szUrl)), body.constData(), body.size(),
                  kFirstContentType, kFirstTimeoutMs);

    CCommitLog log;
    log.append(CCommitLog::formatEntry(QDateTime::currentDateTime(), m_nUploadClub,
                                       QJsonDocument(loggedCopy(batch)).toJson(QJsonDocument::Indented)));
}

void CModule::onSendCompleted(bool bOk, QHttpClient* pHttpQuery)
{
    pHttpQuery->deleteLater();
    if (!m_bUploading)
        return;

    if (!bOk) {
        if (pHttpQuery->tag() >= kLastRetryTag) {
            m_bSaveOk = false;
            finishUpload(false);
            return;
        }
        m_bSaveOk = true;
        QHttpClient* pRetry = new QHttpClient(this, pHttpQuery->tag() + 1);
        connect(pRetry, &QHttpClient::downloadCompleted, this, &CModule::onSendCompleted);
        const QByteArray body = pHttpQuery->postData();
        pRetry->post(pHttpQuery->url(), body.constData(), body.size(), kRetryContentType,
                     kRetryTimeoutMs);
        return;
    }

    QByteArray body;
    onUploadAnswer(pHttpQuery->readAll(body));
}

void CModule::onUploadAnswer(const QByteArray& body)
{
    if (!m_bUploading)
        return;
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    for (const QJsonValue& value : reply.value(QStringLiteral("newTemplate")).toArray()) {
        const QJsonObject created = value.toObject();
        const int nId = created.value(QStringLiteral("id")).toInt(0);
        const QString strName = created.value(QStringLiteral("name")).toString();
        // Only a template the cloud did not know yet takes a new id, so that a second save
        // sends its id instead of creating it again. An upload of the session before leaves
        // this session's templates alone.
        for (Template& tmpl : m_uploadSet.templates) {
            if (tmpl.nId == 0 && tmpl.strName == strName) {
                tmpl.nId = nId;
                if (m_pModuleManager && !m_bUploadDetached)
                    m_pModuleManager->adoptTemplateId(m_data.moduleId, strName, nId);
                break;
            }
        }
    }

    if (m_pendingBatches.isEmpty()) {
        finishUpload(true);
        return;
    }
    const QByteArray moduleId = m_data.moduleId.toUtf8();
    QTimer::singleShot(kBatchPauseMs, this, [this, moduleId] { postNextBatch(moduleId); });
}

void CModule::finishUpload(bool bOk)
{
    m_bUploading = false;
    m_pendingBatches.clear();
    const bool bOfThisSession = !m_bUploadDetached;
    m_bUploadDetached = false;
    if (!bOfThisSession) {
        // The stored set is another session's now: the upload's set neither replaces it nor
        // comes back as edits.
        m_uploadSet = ModuleData();
        m_bUploadFailed = false;
    } else if (bOk) {
        // What the cloud now holds becomes the stored set; until now the stored set stayed
        // what the cloud had before, so that a failed upload is sent again in full. A page
        // that a later visit loaded meanwhile for a template the upload did not change (or
        // carried without a page) stays: it shows the cloud's values as they are now, where
        // the upload's copy shows them as they were when its page was loaded.
        for (Template& uploaded : m_uploadSet.templates) {
            if (uploaded.nId == 0)
                continue;
            const Template& stored = findTemplateById(uploaded.nId);
            if (m_uploadBeforePage.contains(uploaded.nId)) {
                // Rows sent without the template's page: the page that came meanwhile takes
                // them over its own values; without one they wait for it, and the page is
                // asked for when the template is next shown.
                if (hasCurrentPage(stored)) {
                    Template page = stored;
                    laySentRowsOver(page, uploaded);
                    uploaded.groups.swap(page.groups);
                    uploaded.strPageContext = stored.strPageContext;
                } else {
                    uploaded.bSentBeforePage = true;
                }
            } else if (uploaded.groups.empty() || !holdsUnstoredEdits(uploaded)) {
                if (hasCurrentPage(stored) || stored.bSentBeforePage) {
                    uploaded.groups = stored.groups;
                    uploaded.strPageContext = stored.strPageContext;
                    uploaded.bSentBeforePage = stored.bSentBeforePage;
                }
            }
        }
        m_data = m_uploadSet;
        m_uploadSet = ModuleData();
        m_bUploadFailed = false;
    } else {
        m_bUploadFailed = true;
    }
    m_uploadBeforePage.clear();
    if (m_pModuleManager)
        m_pModuleManager->onUploadFinished(this, bOk, m_nUploadClub, bOfThisSession);
}

const Template* CModule::sendingBeforePage(int nId) const
{
    if (!m_bUploading || m_bUploadDetached || nId == 0 || !m_uploadBeforePage.contains(nId))
        return nullptr;
    for (const Template& tmpl : m_uploadSet.templates) {
        if (tmpl.nId == nId)
            return &tmpl;
    }
    return nullptr;
}

const ModuleData* CModule::unstoredSet() const
{
    return (m_bUploading && !m_bUploadDetached) || m_bUploadFailed ? &m_uploadSet : nullptr;
}

void CModule::discardUnstoredSet()
{
    if (m_bUploading)
        return;
    m_uploadSet = ModuleData();
    m_bUploadFailed = false;
}
