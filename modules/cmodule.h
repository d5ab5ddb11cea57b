#ifndef CMODULE_H
#define CMODULE_H

#include "moduledata.h"
#include "paramgroup.h"
#include "template.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>

#include <vector>

class CMainApp;
class QJsonArray;
class CModuleManager;
class QHttpClient;

// The base of the six device modules. A module holds its stored set (the templates last
// loaded from the cloud or handed to an upload), builds a template's page from the cloud's
// parameter reply and writes a page's changed values back as JSON.
class CModule : public QObject
{
    Q_OBJECT

public:
    // No Qt parent: the manager owns its modules as members.
    explicit CModule(CModuleManager* pModuleManager);
    ~CModule() override;

    // Asks the cloud for one template's parameters; always 1. Every call sends a request
    // of its own.
    virtual int loadTemplateParam(int nId);
    // Fills tmpl.groups from a "templateParam" reply.
    virtual void buildParamGroups(Template& tmpl, const QJsonObject& reply) = 0;
    // Writes into out the keys of one template whose values in edited differ from stored;
    // true when at least one key was written. bExtended: the stored template's comment has
    // more than two "|"-separated parts.
    virtual bool writeParams(QJsonObject& out, const std::vector<ParamGroup>& edited,
                             const std::vector<ParamGroup>& stored, const QString& strStoredType,
                             bool bExtended) = 0;

    // Whether the template has a page built for the language, the user grade and the visit
    // in use (a page from elsewhere, without a context, counts as one). Rows an upload sent
    // before the template's page came are no page: the page is still to come.
    bool hasCurrentPage(const Template& tmpl) const;
    // Drops the stored pages of earlier visits, so that the visit that begins builds them
    // from the cloud's answers. The pages of a running upload stay, and so do those on
    // which the edits of a failed upload were made: they are what the edits are told from.
    void dropPagesOfEarlierVisits();
    // Whether a template of the unstored set (see unstoredSet) holds edits that the cloud
    // does not have: those the upload changes (made anew, renamed or with changed values).
    bool holdsUnstoredEdits(const Template& edited) const;
    // Makes an edited copy of this module follow the stored set's list, which has just been
    // read from the cloud (previous: the stored set before): templates somebody else added
    // come in, renamed ones take the new name, removed ones go, each in the cloud's order;
    // what the operator added, renamed or removed in the copy stays so, and a template he
    // changed stays though somebody else removed it (it will be made anew). True when the
    // copy's rows changed.
    bool followList(ModuleData& edited, const std::vector<Template>& previous) const;
    // The name of the first template that the operator made or renamed in an edited set and
    // that another template of the set bears as well, "" when there is none: a list that came
    // after he chose the name brought it. Templates of one name that the cloud holds and he
    // did not name are left alone.
    static QString takenOwnName(const ModuleData& edited);
    // Whether the operator made or renamed the template in his edited copy.
    static bool isNamedByOperator(const Template& edited)
    {
        return edited.nId == 0 || edited.strName != edited.strListName;
    }
    // A login began a new session: the stored set is emptied, the edits of a failed upload
    // are dropped, and a running upload goes on to its venue without belonging to the new
    // session (its end changes nothing of it).
    void leaveSession();

    // The first stored template with the id, else a process-wide empty template. Id 0 marks
    // a template the cloud does not know yet, so it never matches a stored one.
    const Template& findTemplateById(int nId) const;
    // True when a row from index 1 on has another value in b than in a, or is missing from
    // b. Row 0 (the template name) is never compared; fewer than two rows in a give false.
    static bool paramsDiffer(const std::vector<Param>& a, const std::vector<Param>& b);

    // ---- Common group: the first group of the touch-screen, controller and effector pages,
    // with the template's name and the serial-port template that the device uses.
    // Makes the group exactly the two common rows, read from a "templateParam" reply.
    static void buildCommonGroup(ParamGroup& group, const QJsonObject& reply);

protected:
    // Writes "serialTempId" when the serial-port row of the edited common group differs from
    // the stored one or the stored page has none: the id of the stored serial-port template
    // of that name, 0 for the none and automatic choices and unknown names. True when
    // written. The name row is never written: the upload sends the template's name itself.
    bool writeCommonGroup(QJsonObject& out, const std::vector<ParamGroup>& edited,
                          const std::vector<ParamGroup>& stored) const;
    // The none or the automatic choice, in any language the page or its drop-down showed it
    // in; the pages write it as nothing.
    static bool isNoneChoice(const QString& strValue);
    // The rows of group nGroup, or an empty list when there is no such group (the stored
    // template of a template made in the program has no groups).
    static const std::vector<Param>& groupRows(const std::vector<ParamGroup>& groups, size_t nGroup);
    // ---- End of the common group.

public:
    // Replaces the stored set's templates with a venue data reply's list. A template whose
    // id the old list had keeps the page loaded for it, when that page was built for the
    // language, user grade and visit in use or when edits of this module's edited copy or of
    // its unstored upload were made on it, and the rows an upload sent before its page came.
    void loadTemplateList(const QJsonArray& list);
    // The "get_param" request for one template of this module.
    QString formatGetParamUrl(const QByteArray& moduleId, int nId) const;
    // Builds a stored template's page from a "templateParam" reply and hands it to the
    // manager's edited copy. The template is the one with the id asked for (nRequestedId),
    // else the one with the reply's "id", else, for a reply without any id, the first one
    // with the reply's "name". Rows an upload sent before the page came are laid over it, so
    // that the stored page is what the cloud holds since that upload, and the edited copy
    // takes it with the rows of the upload that runs laid over as well.
    void onTemplateParam(const QJsonObject& reply, int nRequestedId = 0);
    // The body of a parameter request's answer: a "templateParam" reply goes to
    // onTemplateParam, anything else is dropped.
    void onParamReply(const QByteArray& body, int nRequestedId = 0);

    // Uploads what changed in an edited set of this module: a device module sends every
    // template in one "setTemplate" object, the set-top box module only the changed boxes,
    // at most 260 to an object, the objects 200 ms apart. True when nothing needed uploading
    // (the stored set is then the edited set) or when the upload started; its end reaches
    // the manager through CModuleManager::onUploadFinished. False when the set belongs to
    // another module or the previous upload is still running (nothing is dropped then).
    bool saveTemplates(const ModuleData& edited);
    // Posts the first pending object and appends it to the commit log.
    void postNextBatch(const QByteArray& moduleId);
    // The body of an accepted upload object: takes the ids of "newTemplate", then posts the
    // next object or ends the upload. Nothing while no upload runs.
    void onUploadAnswer(const QByteArray& body);
    bool isUploading() const { return m_bUploading; }
    // The edited set of an upload that is running or has failed: the operator's edits that
    // the cloud does not hold yet. Null when there is none.
    const ModuleData* unstoredSet() const;
    // Forgets the edits of a failed upload (the operator dropped them).
    void discardUnstoredSet();
    // The settings string of a commit-log entry with the box's system password as stars.
    // strPassword, when known, is the password as uploaded (it may hold "^").
    static QString maskSystemPassword(const QString& strSettings, const QString& strPassword);

public slots:
    void onSendCompleted(bool bOk, QHttpClient* pHttpQuery);
    void onQueryCompleted(bool bOk, QHttpClient* pHttp);

protected:
    CMainApp* m_pApp;                 // null when the running application is no CMainApp
    CModuleManager* m_pModuleManager; // club id, cloud address, lookups and signals

public:
    ModuleData m_data; // the stored set; the manager reads and replaces it directly

protected:
    bool m_bSaveOk;                      // false after an upload failed, until the next one
    QList<QJsonObject> m_pendingBatches; // "setTemplate" objects not yet posted, next first

private:
    // Whether the manager's edited copy of this module or the unstored upload holds the
    // template with a page built for the same language and grade as its page.
    bool pageHasEdits(const Template& stored) const;
    // The stored template a parameter reply is for (see onTemplateParam); null when none.
    Template* answeredTemplate(const QJsonObject& reply, int nRequestedId);
    // The running upload's copy of the template when it sends rows made before the
    // template's page came; null otherwise.
    const Template* sendingBeforePage(int nId) const;
    void finishUpload(bool bOk);
    // A pending object as the commit log shows it: every box's system password as stars.
    QJsonObject loggedCopy(const QJsonObject& batch) const;

    ModuleData m_uploadSet;       // the edited set being uploaded, or whose upload failed
    QSet<int> m_uploadChangedIds; // the templates of the cloud whose name or values it changes
    bool m_bUploading = false;    // a batch is in flight or waits for its turn
    bool m_bUploadFailed = false; // m_uploadSet holds the edits of a failed upload
    int m_nUploadClub = 0;        // the venue whose data the upload carries: every batch goes there
    bool m_bUploadDetached = false; // the running upload began in the session before
    // The templates of the cloud whose rows the upload sends without their page: the stored
    // template had none when the save was made.
    QSet<int> m_uploadBeforePage;
};

// Merges a freshly built template into the edited one, group by group: the fresh rows
// replace the edited ones, except that a row whose value the operator changed keeps the
// operator's row. Tagged rows are matched by tag ("mac" always takes the fresh value),
// untagged rows by their position in the group. A group the fresh template lacks stays as
// it was.
void mergeTemplateGroups(Template& edited, const Template& fresh);
// Gives the rows of a page the values of an upload's rows that were made before the page
// came (all of them were sent, but for rows without a label): matched as
// mergeTemplateGroups matches them; rows the page lacks are left out.
void laySentRowsOver(Template& page, const Template& sent);

#endif
