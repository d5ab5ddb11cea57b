#ifndef CLOUDVENUE_H
#define CLOUDVENUE_H

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One venue as the stand-in of the maker's cloud keeps it: a data folder of JSON files.
//
//   venue.json       {"clubInfoId", "clubName", "language" (optional), "lightList", "users"}
//   <module>.json    {"nextId", "templates": [{"id", "name", "comment", "readonly", "type",
//                     "params": {...}}]} for each of the six device modules
//
// A template's "params" are the members of its parameter reply. References to other
// templates are kept as ids ("serialTempId", "touchTemplateId", ...), the form in which the
// program uploads them, and turned into the template names the pages show when a reply is
// built, so renaming a template never breaks a reference. A module file that is missing
// stands for a module without templates. Uploads are written back to the module's file
// atomically; the file and the venue in memory change only together.
//
// Not thread-safe: the owner serialises access.
class CloudVenue
{
public:
    enum class LoginResult { Ok, BadCredentials, UnknownAccount };
    enum class BoxState { Unknown, Offline, Online };

    // What a stored upload changed, for the reply and the log.
    struct UploadResult
    {
        int nStatus = 200;      // HTTP status of the reply
        QString strError;       // why the upload was refused (nStatus != 200)
        int nStored = 0;        // entries applied
        int nSkipped = 0;       // entries of boxes the venue does not have
        int nRemoved = 0;       // templates the upload left out (device modules)
        QJsonArray newTemplates; // [{"id", "name"}] of the templates created
    };

    // Module ids in the order the venue data reply lists them.
    static const QStringList& moduleIds();

    bool load(const QString& strFolder);
    QString errorString() const { return m_strError; }
    QString folder() const { return m_strFolder; }

    int clubId() const { return m_nClubId; }
    QString clubName() const { return m_strClubName; }
    bool hasModule(const QString& strModule) const { return m_modules.contains(strModule); }
    int templateCount(const QString& strModule) const;

    QStringList userNames() const;
    bool hasUser(const QString& strUser) const;
    LoginResult checkLogin(const QString& strUser, const QString& strPassword,
                           const QString& strAccount, QString* pRealName) const;

    // The "deviceTemplates" reply; with a display name it answers a login.
    QJsonObject deviceTemplates(const QString* pRealName = nullptr) const;
    // The "templateParam" reply of one template; an empty object when there is none.
    QJsonObject templateParam(const QString& strModule, qint64 nId) const;
    // Applies a "setTemplate" object to the module and writes its file.
    UploadResult storeUpload(const QString& strModule, const QJsonObject& upload);

    BoxState boxState(qint64 nAccount) const;
    int onlineBoxCount() const;
    // The number of listed boxes of the venue that are online and of the model whose
    // factory-reset code is strModelCode; each box counts once.
    int restoreFactoryCount(const QString& strModelCode, const QList<qint64>& accounts) const;
    static QString factoryModelCode(const QString& strStbType);

    // Settings strings ("key=value^key=value"): the stored one with the changed entries
    // replacing or following its own.
    static QString mergeSettings(const QString& strStored, const QString& strChanges);

    // Password records of venue.json: "pbkdf2-sha256$iterations$salt$key" (base64).
    static QString hashPassword(const QString& strPassword, int nIterations = 20000);
    static bool verifyPassword(const QString& strPassword, const QString& strRecord);

private:
    struct Module
    {
        qint64 nNextId = 1;
        QList<QJsonObject> templates;
    };

    bool loadModule(const QString& strModule);
    bool saveModule(const QString& strModule, const Module& module, QString* pError) const;
    const QJsonObject* findTemplate(const QString& strModule, qint64 nId) const;
    QString templateName(const QString& strModule, qint64 nId) const;
    QString serialHint(qint64 nSerialId) const;
    static qint64 templateId(const QJsonObject& tmpl);
    static QJsonObject listEntry(const QJsonObject& tmpl);
    bool fail(const QString& strError);

    QString m_strFolder;
    QString m_strError;
    int m_nClubId = 0;
    QString m_strClubName;
    QString m_strLanguage;
    QJsonArray m_lightList;
    QList<QJsonObject> m_users;
    QMap<QString, Module> m_modules;
};

#endif
