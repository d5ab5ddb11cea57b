/*
 * Loads a venue's JSON files into memory, answers login, template and box queries from there, and
 * applies uploaded template changes. load() fills and checks a fresh object and then replaces the
 * current one; until it has succeeded, the module queries find nothing. Lookups by id go through
 * findTemplate(), while wholeNumber() turns ids from files, logins and uploads into numbers.
 * storeUpload() edits a copy of one module, writes it with saveModule() and then puts the copy
 * into m_modules, the state the query methods share. The password, settings and model code
 * functions are static and need no loaded venue.
 */
#include "cloudvenue.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>

#include <cmath>

namespace {

// The one module whose uploads edit the named entries in place instead of replacing the list;
// logins and the box queries look accounts up in it.
const QString kSetTopBox = QStringLiteral("setTopBox");
// A box whose comment starts with this text counts as offline, any other known box as online.
const QString kOffline = QStringLiteral("离线");

// Template references as the program uploads them (ids) and as the pages read them (names).
struct Reference
{
    const char* idKey;
    const char* nameKey;
    // Module the id points into. It need not resemble the keys: lightTemplateId points into
    // spotlight.
    const char* module;
};
// templateParam() walks this table, so a further reference of this kind is resolved by adding a
// row. serialTempId is handled apart because it yields a second text as well.
const Reference kBoxReferences[] = {
    {"touchTemplateId", "touchTemplate", "touchScreen"},
    {"controllerTemplateId", "controllerTemplate", "controller"},
    {"effectorTemplateId", "effectorTemplate", "effector"},
    {"lightTemplateId", "lightTemplate", "spotlight"},
};

// On failure *pObject stays untouched and *pError names the path with the cause, so callers can
// pass the text on unchanged.
bool readJsonObject(const QString& strPath, QJsonObject* pObject, QString* pError)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *pError = QStringLiteral("%1: %2").arg(strPath, file.errorString());
        return false;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        *pError = QStringLiteral("%1: %2 at offset %3").arg(strPath, error.errorString(), QString::number(error.offset));
        return false;
    }
    if (!doc.isObject()) {
        *pError = QStringLiteral("%1: not a JSON object").arg(strPath);
        return false;
    }
    *pObject = doc.object();
    return true;
}

// A whole number of at most 2^53 that is not negative, from a JSON number or, as the
// upload sends template ids, from a decimal text; -1 for anything else.
qint64 wholeNumber(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Doubles hold whole numbers exactly up to 2^53; beyond it two ids could round to the same
        // value. 7.0 gives 7, while 7.5 gives -1.
        if (d >= 0 && d <= 9007199254740992.0 && std::floor(d) == d)
            return qint64(d);
        return -1;
    }
    if (value.isString()) {
        const QString strText = value.toString();
        // toLongLong() alone would also take signs and surrounding blanks, so "+5" and " 5" are
        // turned away here.
        for (const QChar c : strText) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
        }
        bool bOk = false;
        const qint64 n = strText.toLongLong(&bOk);
        return bOk ? n : -1;
    }
    return -1;
}

// One entry of a settings string: its key, or a null key for an entry that readers drop
// (kept as it stands so that merging never loses text).
struct SettingsEntry
{
    QString strKey;
    // Text that goes back into the joined string: the trimmed key=value, or the source text as it
    // came for an entry without a key.
    QString strRaw;
};

QList<SettingsEntry> splitSettings(const QString& strSettings)
{
    QList<SettingsEntry> entries;
    const QStringList parts = strSettings.split(QLatin1Char('^'), Qt::SkipEmptyParts);
    for (const QString& strPart : parts) {
        const QStringList pair = strPart.split(QLatin1Char('='));
        SettingsEntry entry;
        // Two parts mean exactly one '='. " a = 1 " becomes "a=1", while "flag" and "a=b=c" give
        // one and three parts and keep a null key.
        if (pair.size() == 2) {
            entry.strKey = pair[0].trimmed();
            entry.strRaw = entry.strKey + QLatin1Char('=') + pair[1].trimmed();
        } else {
            entry.strRaw = strPart;
        }
        entries.append(entry);
    }
    return entries;
}

// Gathers the differences of all bytes before deciding, so the running time does not tell how many
// leading bytes matched, as stopping at the first difference would. A difference in length is
// answered at once.
bool constantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

const QStringList& CloudVenue::moduleIds()
{
    static const QStringList ids{QStringLiteral("controller"), QStringLiteral("serialPort"),
                                 QStringLiteral("touchScreen"), kSetTopBox,
                                 QStringLiteral("spotlight"), QStringLiteral("effector")};
    return ids;
}

// Returns false so that a caller can record the cause and give up in one statement.
bool CloudVenue::fail(const QString& strError)
{
    m_strError = strError;
    return false;
}

// Works on a local venue and assigns it over this one at the very end. A failure halfway leaves
// the data loaded earlier in use and changes nothing but the error text.
bool CloudVenue::load(const QString& strFolder)
{
    CloudVenue venue;
    // Made absolute so that later saves still reach this folder after a change of the working
    // directory.
    venue.m_strFolder = QDir(strFolder).absolutePath();
    QJsonObject root;
    QString strError;
    if (!readJsonObject(QDir(strFolder).filePath(QStringLiteral("venue.json")), &root, &strError))
        return fail(strError);
    const qint64 nClubId = wholeNumber(root.value(QStringLiteral("clubInfoId")));
    // wholeNumber() takes decimal text too, so isDouble() is what refuses a quoted "12". The upper
    // bound is the largest value the int member holds.
    if (!root.value(QStringLiteral("clubInfoId")).isDouble() || nClubId < 1 || nClubId > 0x7fffffff)
        return fail(QStringLiteral("venue.json: \"clubInfoId\" must be a whole number from 1"));
    venue.m_nClubId = int(nClubId);
    venue.m_strClubName = root.value(QStringLiteral("clubName")).toString();
    venue.m_strLanguage = root.value(QStringLiteral("language")).toString();
    venue.m_lightList = root.value(QStringLiteral("lightList")).toArray();
    for (const QJsonValue& user : root.value(QStringLiteral("users")).toArray()) {
        if (!user.isObject() || !user.toObject().value(QStringLiteral("user")).isString())
            return fail(QStringLiteral("venue.json: every user needs a \"user\" name"));
        venue.m_users.append(user.toObject());
    }
    for (const QString& strModule : moduleIds()) {
        // loadModule() records the cause in the local venue, which is dropped on return, so the
        // text is copied over.
        if (!venue.loadModule(strModule))
            return fail(venue.m_strError);
    }
    *this = venue;
    return true;
}

// Registers the module even when its file is absent, so hasModule() knows each id of moduleIds()
// after a load and the first upload can create the file.
bool CloudVenue::loadModule(const QString& strModule)
{
    Module module;
    const QString strPath = QDir(m_strFolder).filePath(strModule + QStringLiteral(".json"));
    if (QFile::exists(strPath)) {
        QJsonObject root;
        QString strError;
        if (!readJsonObject(strPath, &root, &strError))
            return fail(strError);
        QSet<qint64> ids;
        qint64 nMaxId = 0;
        for (const QJsonValue& value : root.value(QStringLiteral("templates")).toArray()) {
            const QJsonObject tmpl = value.toObject();
            // The file must hold ids as JSON numbers, although uploads may send text. An array
            // element that is no object turns into an empty one and fails the check below as well.
            const qint64 nId = tmpl.value(QStringLiteral("id")).isDouble()
                ? wholeNumber(tmpl.value(QStringLiteral("id"))) : -1;
            if (nId < 1 || !tmpl.value(QStringLiteral("name")).isString())
                return fail(QStringLiteral("%1: every template needs an \"id\" from 1 and a \"name\"")
                                .arg(strPath));
            // findTemplate() stops at the first match, so a second template with the same id could
            // not be reached.
            if (ids.contains(nId))
                return fail(QStringLiteral("%1: template id %2 is used twice").arg(strPath, QString::number(nId)));
            ids.insert(nId);
            nMaxId = qMax(nMaxId, nId);
            module.templates.append(tmpl);
        }
        // The stored counter keeps ids of removed templates from being given out again, and the
        // largest id in use corrects a counter that is too low. With ids 1, 2 and 5, a nextId of 9
        // gives 9; without one wholeNumber() returns -1 and the result is 6.
        module.nNextId = qMax(nMaxId + 1, wholeNumber(root.value(QStringLiteral("nextId"))));
    }
    m_modules.insert(strModule, module);
    return true;
}

// Writes the module it is given, not the one in m_modules, so that storeUpload() can save its
// edited copy before adopting it.
bool CloudVenue::saveModule(const QString& strModule, const Module& module, QString* pError) const
{
    QJsonArray templates;
    for (const QJsonObject& tmpl : module.templates)
        templates.append(tmpl);
    QJsonObject root;
    root.insert(QStringLiteral("nextId"), double(module.nNextId));
    root.insert(QStringLiteral("templates"), templates);

    QSaveFile file(QDir(m_strFolder).filePath(strModule + QStringLiteral(".json")));
    // QSaveFile writes to a temporary file that commit() renames over the old one. If a step
    // fails, the previous module file stays as it was.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) < 0 || !file.commit()) {
        *pError = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    return true;
}

int CloudVenue::templateCount(const QString& strModule) const
{
    // value() yields an empty Module for an unknown name, so the count is then 0.
    return m_modules.value(strModule).templates.size();
}

qint64 CloudVenue::templateId(const QJsonObject& tmpl)
{
    return wholeNumber(tmpl.value(QStringLiteral("id")));
}

// The pointer leads into m_modules and must not be kept across load() or storeUpload(), which
// replace the lists it points into. Null means an unknown module, an id below 1 or an id without a
// template.
const QJsonObject* CloudVenue::findTemplate(const QString& strModule, qint64 nId) const
{
    const auto it = m_modules.constFind(strModule);
    if (it == m_modules.constEnd() || nId < 1)
        return nullptr;
    for (const QJsonObject& tmpl : it->templates) {
        if (templateId(tmpl) == nId)
            return &tmpl;
    }
    return nullptr;
}

QString CloudVenue::templateName(const QString& strModule, qint64 nId) const
{
    const QJsonObject* pTemplate = findTemplate(strModule, nId);
    return pTemplate ? pTemplate->value(QStringLiteral("name")).toString() : QString();
}

QString CloudVenue::serialHint(qint64 nSerialId) const
{
    const QJsonObject* pTemplate = findTemplate(QStringLiteral("serialPort"), nSerialId);
    if (!pTemplate)
        return QString();
    const QJsonObject params = pTemplate->value(QStringLiteral("params")).toObject();
    const int nParity = params.value(QStringLiteral("parity")).toInt();
    // Parity is kept as a character code, 78 being 'N'. A value outside 1 to 255 leaves the letter
    // out.
    const QString strParity = nParity > 0 && nParity < 256 ? QString(QChar(nParity)) : QString();
    // Speed 9600, data 8, parity 78 and stop 1 give "9600 8N1".
    return QStringLiteral("%1 %2%3%4")
        .arg(QString::number(params.value(QStringLiteral("speed")).toInt()),
             QString::number(params.value(QStringLiteral("data")).toInt()), strParity,
             QString::number(params.value(QStringLiteral("stop")).toInt()));
}

QJsonObject CloudVenue::listEntry(const QJsonObject& tmpl)
{
    QString strType = tmpl.value(QStringLiteral("type")).toString();
    // The test is on presence, so a type of the template itself wins even if it is empty. Without
    // one, the model in the parameters is used, the member restoreFactoryCount() reads too.
    if (!tmpl.contains(QStringLiteral("type")))
        strType = tmpl.value(QStringLiteral("params")).toObject().value(QStringLiteral("stbType")).toString();
    QJsonObject entry;
    entry.insert(QStringLiteral("id"), double(templateId(tmpl)));
    entry.insert(QStringLiteral("name"), tmpl.value(QStringLiteral("name")).toString());
    entry.insert(QStringLiteral("comment"), tmpl.value(QStringLiteral("comment")).toString());
    entry.insert(QStringLiteral("readonly"), tmpl.value(QStringLiteral("readonly")).toInt());
    entry.insert(QStringLiteral("type"), strType);
    return entry;
}

QStringList CloudVenue::userNames() const
{
    QStringList names;
    for (const QJsonObject& user : m_users)
        names << user.value(QStringLiteral("user")).toString();
    return names;
}

bool CloudVenue::hasUser(const QString& strUser) const
{
    for (const QJsonObject& user : m_users) {
        if (user.value(QStringLiteral("user")).toString() == strUser)
            return true;
    }
    return false;
}

// The password is checked before the account, so UnknownAccount is told only to a caller who gave
// a valid password. pRealName may be null and is written on Ok alone.
CloudVenue::LoginResult CloudVenue::checkLogin(const QString& strUser, const QString& strPassword,
                                               const QString& strAccount, QString* pRealName) const
{
    const QJsonObject* pUser = nullptr;
    for (const QJsonObject& user : m_users) {
        if (user.value(QStringLiteral("user")).toString() == strUser) {
            pUser = &user;
            break;
        }
    }
    // An unknown user costs the same work as a wrong password and gets the same answer.
    static const QString strDummy = hashPassword(QStringLiteral("x"), 20000);
    const QString strRecord = pUser ? pUser->value(QStringLiteral("password")).toString() : strDummy;
    // verifyPassword() comes first so that the key derivation runs for an unknown name too; with
    // !pUser in front it would be skipped. The second test is still needed, since the password "x"
    // matches the dummy record.
    if (!verifyPassword(strPassword, strRecord) || !pUser)
        return LoginResult::BadCredentials;

    const QString strTrimmed = strAccount.trimmed();
    // A blank account or "0" means a login without a box. Other text must be the id of a known
    // box; even "00" is looked at as an id and ends as UnknownAccount.
    if (!strTrimmed.isEmpty() && strTrimmed != QLatin1String("0")) {
        const qint64 nAccount = wholeNumber(strTrimmed);
        if (nAccount < 1 || !findTemplate(kSetTopBox, nAccount))
            return LoginResult::UnknownAccount;
    }
    if (pRealName)
        *pRealName = pUser->value(QStringLiteral("realName")).toString();
    return LoginResult::Ok;
}

QJsonObject CloudVenue::deviceTemplates(const QString* pRealName) const
{
    QJsonObject reply;
    reply.insert(QStringLiteral("query"), QStringLiteral("deviceTemplates"));
    for (const QString& strModule : moduleIds()) {
        QJsonArray list;
        for (const QJsonObject& tmpl : m_modules.value(strModule).templates)
            list.append(listEntry(tmpl));
        reply.insert(strModule, list);
    }
    reply.insert(QStringLiteral("clubName"), m_strClubName);
    reply.insert(QStringLiteral("lightList"), m_lightList);
    if (!m_strLanguage.isEmpty())
        reply.insert(QStringLiteral("language"), m_strLanguage);
    // The null pointer, not an empty name, tells a plain query from a login: a user without a real
    // name still gets both members.
    if (pRealName) {
        reply.insert(QStringLiteral("userRealName"), *pRealName);
        reply.insert(QStringLiteral("clubInfoId"), m_nClubId);
    }
    return reply;
}

QJsonObject CloudVenue::templateParam(const QString& strModule, qint64 nId) const
{
    const QJsonObject* pTemplate = findTemplate(strModule, nId);
    if (!pTemplate)
        return QJsonObject();
    // The parameters are copied first and the fixed members inserted afterwards, so a stored
    // parameter called query, id or name gives way to them.
    QJsonObject reply = pTemplate->value(QStringLiteral("params")).toObject();
    reply.insert(QStringLiteral("query"), QStringLiteral("templateParam"));
    reply.insert(QStringLiteral("id"), double(nId));
    reply.insert(QStringLiteral("name"), pTemplate->value(QStringLiteral("name")).toString());
    // A reference to a template that does not exist gives two empty texts, not an error.
    if (reply.contains(QStringLiteral("serialTempId"))) {
        const qint64 nSerialId = wholeNumber(reply.value(QStringLiteral("serialTempId")));
        reply.insert(QStringLiteral("serialPort"), templateName(QStringLiteral("serialPort"), nSerialId));
        reply.insert(QStringLiteral("serial"), serialHint(nSerialId));
    }
    for (const Reference& ref : kBoxReferences) {
        const QString strIdKey = QLatin1String(ref.idKey);
        if (reply.contains(strIdKey))
            reply.insert(QLatin1String(ref.nameKey),
                         templateName(QLatin1String(ref.module), wholeNumber(reply.value(strIdKey))));
    }
    return reply;
}

// Checks the whole request, edits a copy of the module, then saves and adopts that copy. A refusal
// at any stage leaves the venue in memory as it was.
CloudVenue::UploadResult CloudVenue::storeUpload(const QString& strModule, const QJsonObject& upload)
{
    UploadResult result;
    auto refuse = [&result](int nStatus, const QString& strError) {
        result.nStatus = nStatus;
        result.strError = strError;
        return result;
    };
    // The name becomes part of a file name in saveModule(), so it has to be that of a loaded
    // module.
    if (!hasModule(strModule))
        return refuse(404, QStringLiteral("unknown module"));
    if (upload.value(QStringLiteral("query")).toString() != QLatin1String("setTemplate"))
        return refuse(400, QStringLiteral("not a setTemplate object"));
    if (upload.value(QStringLiteral("module")).toString() != strModule)
        return refuse(400, QStringLiteral("\"module\" differs from the request's module"));
    if (!upload.value(QStringLiteral("data")).isArray())
        return refuse(400, QStringLiteral("no \"data\" array"));

    struct Entry
    {
        qint64 nId;
        QJsonObject object;
    };
    QList<Entry> entries;
    // The list is checked to its end before the first change, so one bad entry refuses the upload
    // as a whole. Id 0 passes and, in a device module, asks for a new template.
    for (const QJsonValue& value : upload.value(QStringLiteral("data")).toArray()) {
        const QJsonObject object = value.toObject();
        const qint64 nId = wholeNumber(object.value(QStringLiteral("id")));
        if (!value.isObject() || nId < 0 || !object.value(QStringLiteral("name")).isString())
            return refuse(400, QStringLiteral("every entry needs an \"id\" and a \"name\""));
        entries.append({nId, object});
    }

    // Entry keys that the stand-in stores in a form of its own.
    auto apply = [](QJsonObject& tmpl, const QJsonObject& entry) {
        // Entries are laid over the stored parameters, so a key the upload omits keeps its value.
        QJsonObject params = tmpl.value(QStringLiteral("params")).toObject();
        tmpl.insert(QStringLiteral("name"), entry.value(QStringLiteral("name")).toString());
        for (auto it = entry.constBegin(); it != entry.constEnd(); ++it) {
            if (it.key() == QLatin1String("id") || it.key() == QLatin1String("name"))
                continue;
            // Settings are merged because a plain insert would lose stored entries that the upload
            // does not mention.
            if (it.key() == QLatin1String("settings"))
                params.insert(it.key(), mergeSettings(params.value(it.key()).toString(),
                                                      it.value().toString()));
            else if (it.key() == QLatin1String("upgradeLevel") && it.value().isDouble())
                params.insert(it.key(), QString::number(qint64(it.value().toDouble())));
            else
                params.insert(it.key(), it.value());
        }
        tmpl.insert(QStringLiteral("params"), params);
    };

    Module module = m_modules.value(strModule);
    if (strModule == kSetTopBox) {
        // Boxes register themselves with the cloud; an upload only changes the ones it names.
        for (const Entry& entry : entries) {
            int nIndex = -1;
            for (int i = 0; i < module.templates.size() && nIndex < 0; ++i) {
                if (entry.nId > 0 && templateId(module.templates[i]) == entry.nId)
                    nIndex = i;
            }
            // Id 0 matches nothing either, so such an entry is skipped and does not add a box.
            if (nIndex < 0) {
                ++result.nSkipped;
                continue;
            }
            apply(module.templates[nIndex], entry.object);
            ++result.nStored;
        }
    } else {
        // A device module sends its whole edited list: what it leaves out was removed.
        QList<QJsonObject> templates;
        // Ids claimed by earlier entries. If id 5 comes twice, the first entry updates template 5
        // and the second becomes a new template, which keeps ids unique.
        QSet<qint64> taken;
        for (const Entry& entry : entries) {
            int nIndex = -1;
            for (int i = 0; i < module.templates.size() && nIndex < 0; ++i) {
                if (entry.nId > 0 && !taken.contains(entry.nId)
                    && templateId(module.templates[i]) == entry.nId)
                    nIndex = i;
            }
            if (nIndex >= 0) {
                QJsonObject tmpl = module.templates[nIndex];
                // Read-only templates belong to the maker; uploads do not change them.
                if (tmpl.value(QStringLiteral("readonly")).toInt() <= 0)
                    apply(tmpl, entry.object);
                // Claimed even when read-only, or the pass below would insert the template a
                // second time.
                taken.insert(entry.nId);
                templates.append(tmpl);
            } else {
                QJsonObject tmpl;
                // The id that was sent is not used, be it 0 or a number the module does not know.
                // The counter belongs to the copy, so a failed save does not use the number up.
                const qint64 nNewId = module.nNextId++;
                tmpl.insert(QStringLiteral("id"), double(nNewId));
                tmpl.insert(QStringLiteral("comment"), QString());
                tmpl.insert(QStringLiteral("readonly"), 0);
                apply(tmpl, entry.object);
                templates.append(tmpl);
                QJsonObject created;
                created.insert(QStringLiteral("id"), double(nNewId));
                created.insert(QStringLiteral("name"), tmpl.value(QStringLiteral("name")).toString());
                result.newTemplates.append(created);
            }
            ++result.nStored;
        }
        for (int i = 0; i < module.templates.size(); ++i) {
            const QJsonObject& tmpl = module.templates[i];
            if (taken.contains(templateId(tmpl)))
                continue;
            // Read-only templates are put back near their old index, with qMin() keeping it inside
            // the shorter list. Old ids 1, 2 (read-only) and 3 with an upload of 3 alone: the list
            // starts as [3], 1 counts as removed, and 2 goes in at index 1, giving [3, 2].
            if (tmpl.value(QStringLiteral("readonly")).toInt() > 0)
                templates.insert(qMin(i, templates.size()), tmpl);
            else
                ++result.nRemoved;
        }
        module.templates = templates;
    }

    QString strError;
    // Saving comes before the change to m_modules; the other way round, a full disk would leave
    // queries showing templates that a restart loses.
    if (!saveModule(strModule, module, &strError))
        return refuse(500, strError);
    m_modules.insert(strModule, module);
    return result;
}

CloudVenue::BoxState CloudVenue::boxState(qint64 nAccount) const
{
    const QJsonObject* pBox = findTemplate(kSetTopBox, nAccount);
    if (!pBox)
        return BoxState::Unknown;
    return pBox->value(QStringLiteral("comment")).toString().startsWith(kOffline) ? BoxState::Offline
                                                                                 : BoxState::Online;
}

int CloudVenue::onlineBoxCount() const
{
    int nCount = 0;
    // The same prefix test as in boxState(); the two must stay in step.
    for (const QJsonObject& box : m_modules.value(kSetTopBox).templates) {
        if (!box.value(QStringLiteral("comment")).toString().startsWith(kOffline))
            ++nCount;
    }
    return nCount;
}

int CloudVenue::restoreFactoryCount(const QString& strModelCode, const QList<qint64>& accounts) const
{
    // Accounts already counted: a list of 7, 7 and 8 with both boxes matching gives 2.
    QSet<qint64> counted;
    for (const qint64 nAccount : accounts) {
        const QJsonObject* pBox = findTemplate(kSetTopBox, nAccount);
        if (!pBox || counted.contains(nAccount) || boxState(nAccount) != BoxState::Online)
            continue;
        const QString strType =
            pBox->value(QStringLiteral("params")).toObject().value(QStringLiteral("stbType")).toString();
        if (factoryModelCode(strType) == strModelCode)
            counted.insert(nAccount);
    }
    return counted.size();
}

QString CloudVenue::factoryModelCode(const QString& strStbType)
{
    // The codes cannot be derived from the type text: MF6-Q9 gives q9, but MG7-Q9 gives rg.
    // Matching is exact, and an unlisted type gives an empty code.
    static const QMap<QString, QString> codes{
        {QStringLiteral("MA-A1-Q9"), QStringLiteral("ra")}, {QStringLiteral("ME-E5-Q9"), QStringLiteral("e500")},
        {QStringLiteral("MC-C3-Q9"), QStringLiteral("rc")}, {QStringLiteral("MB-B2-Q9"), QStringLiteral("rb")},
        {QStringLiteral("MD-D4-Q9"), QStringLiteral("rd")}, {QStringLiteral("MF6-Q9"), QStringLiteral("q9")},
        {QStringLiteral("MG-G7-Q9"), QStringLiteral("q8")}, {QStringLiteral("MG7-Q9"), QStringLiteral("rg")},
    };
    return codes.value(strStbType);
}

QString CloudVenue::mergeSettings(const QString& strStored, const QString& strChanges)
{
    // Stored "a=1^b=2^a=3" with changes "a=9^c=4": the first a takes 9, the later a goes and c is
    // appended, giving "a=9^b=2^c=4".
    QList<SettingsEntry> entries = splitSettings(strStored);
    for (const SettingsEntry& change : splitSettings(strChanges)) {
        // An entry without a key cannot say what it replaces, so it is ignored among the changes,
        // while one in the stored string stays.
        if (change.strKey.isNull())
            continue;
        bool bReplaced = false;
        // The index moves on only when nothing was removed, since removeAt() shifts the next entry
        // into the same place.
        for (int i = 0; i < entries.size();) {
            if (entries[i].strKey.isNull() || entries[i].strKey != change.strKey) {
                ++i;
            } else if (!bReplaced) {
                entries[i].strRaw = change.strRaw;
                bReplaced = true;
                ++i;
            } else {
                entries.removeAt(i); // a later entry of the key would win over the change
            }
        }
        if (!bReplaced)
            entries.append(change);
    }
    QStringList parts;
    for (const SettingsEntry& entry : entries)
        parts.append(entry.strRaw);
    return parts.join(QLatin1Char('^'));
}

QString CloudVenue::hashPassword(const QString& strPassword, int nIterations)
{
    QByteArray salt(16, '\0');
    // The 16 bytes are filled as four 32-bit words. Another salt length must stay a multiple of 4,
    // or the last bytes would remain zero.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                                              strPassword.toUtf8(), salt,
                                                              nIterations, 32);
    // Base64 has no '$', so verifyPassword() can split the record at that sign. The count travels
    // along, so records made with another count still verify.
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(nIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool CloudVenue::verifyPassword(const QString& strPassword, const QString& strRecord)
{
    const QStringList parts = strRecord.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool bOk = false;
    const int nIterations = parts[1].toInt(&bOk);
    // A bound on the work one login may cost the stand-in.
    if (!bOk || nIterations < 1 || nIterations > 1000000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // An empty expected key would ask for a derived key of length 0, which would then compare
    // equal for any password.
    if (salt.isEmpty() || expected.isEmpty())
        return false;
    // The key length follows the record, because constantTimeEqual() refuses arrays of different
    // size.
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                                              strPassword.toUtf8(), salt,
                                                              nIterations, quint64(expected.size()));
    return constantTimeEqual(key, expected);
}
