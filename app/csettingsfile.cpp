#include "csettingsfile.h"

#include "appsettings.h"
#include "cpasswordvault.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

// Fixed texts that nothing reads; the file carries them in every write.
constexpr char kUserNameFiller[] = "0c6f1d2a9e4b47d3a58e21f7b9d04c6a1e3";
constexpr char kUserRealNameFiller[] = "7a2e9c41d6b84f03e95a1c7d2b680f4e9a5";
constexpr char kPasswordFiller[] = "e41b7d0c93a6425f8d1e6b2c7a905d3f1b8";
constexpr char kCloudAccountFiller[] = "5d93a0e7c1f64b28a7e3d9c05b1f8e2a6c4";
static_assert(sizeof kUserNameFiller == 36 && sizeof kUserRealNameFiller == 36
                  && sizeof kPasswordFiller == 36 && sizeof kCloudAccountFiller == 36,
              "filler texts are 35 characters");

// Far above any real settings file; a larger length prefix means the file is damaged and
// must not make qUncompress allocate it.
constexpr quint32 kMaxUncompressed = 16 * 1024 * 1024;

} // namespace

bool CSettingsFile::load(const QString& strPath, AppSettings& settings)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject object = decode(file.readAll());

    settings.userName = object.value(QStringLiteral("userName")).toString();
    settings.password = CPasswordVault::unprotect(object.value(QStringLiteral("password")).toString());
    settings.cloudAccount = object.value(QStringLiteral("cloudAccount")).toInt(0);
    settings.language = object.value(QStringLiteral("language")).toString();
    settings.record = object.value(QStringLiteral("record")).toBool(false);
    settings.modified = false;
    return true;
}

bool CSettingsFile::save(const QString& strPath, const AppSettings& settings)
{
    // The login is kept only when the operator asked for it; otherwise it stays in memory
    // for this run and the file holds it empty, the display name and the grade of the user
    // too: nothing of a login that is not remembered is left for the next start.
    const bool bKeepLogin = settings.record;
    QJsonObject object;
    object.insert(QStringLiteral("userName"), bKeepLogin ? settings.userName : QString());
    object.insert(QStringLiteral("userRealName"), bKeepLogin ? settings.userRealName : QString());
    object.insert(QStringLiteral("password"),
                  bKeepLogin ? CPasswordVault::protect(settings.password) : QString());
    object.insert(QStringLiteral("cloudAccount"), bKeepLogin ? settings.cloudAccount : 0);
    object.insert(QStringLiteral("language"), settings.language);
    object.insert(QStringLiteral("userGrade"), bKeepLogin && settings.userGrade);
    object.insert(QStringLiteral("record"), settings.record);
    addFillers(object);
    return writeAtomically(strPath, encode(object));
}

bool CSettingsFile::clear(const QString& strPath, const AppSettings& settings)
{
    QJsonObject object;
    object.insert(QStringLiteral("userName"), QString());
    object.insert(QStringLiteral("userRealName"), QString());
    object.insert(QStringLiteral("password"), QString());
    object.insert(QStringLiteral("cloudAccount"), 0);
    object.insert(QStringLiteral("language"), settings.language);
    object.insert(QStringLiteral("userGrade"), false);
    addFillers(object);
    return writeAtomically(strPath, encode(object));
}

QByteArray CSettingsFile::encode(const QJsonObject& object)
{
    return qCompress(QJsonDocument(object).toJson(QJsonDocument::Indented), 9);
}

QJsonObject CSettingsFile::decode(const QByteArray& data)
{
    if (data.size() < 4) {
        qDebug() << "settings file cut short, starting without settings";
        return QJsonObject();
    }
    const quint32 nLength = (quint32(uchar(data[0])) << 24) | (quint32(uchar(data[1])) << 16)
        | (quint32(uchar(data[2])) << 8) | quint32(uchar(data[3]));
    if (nLength > kMaxUncompressed) {
        qDebug() << "settings file is not compressed settings, starting without settings";
        return QJsonObject();
    }
    const QByteArray text = qUncompress(data);
    if (text.isEmpty()) {
        qDebug() << "settings file damaged, starting without settings";
        return QJsonObject();
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qDebug() << "settings file holds no JSON object, starting without settings";
        return QJsonObject();
    }
    return doc.object();
}

void CSettingsFile::addFillers(QJsonObject& object)
{
    object.insert(QStringLiteral("userNameDummy"), QLatin1String(kUserNameFiller));
    object.insert(QStringLiteral("userRealNameDummy"), QLatin1String(kUserRealNameFiller));
    object.insert(QStringLiteral("passwordDummy"), QLatin1String(kPasswordFiller));
    object.insert(QStringLiteral("cloudAccountDummy"), QLatin1String(kCloudAccountFiller));
}

bool CSettingsFile::writeAtomically(const QString& strPath, const QByteArray& data)
{
    // Unbuffered, so that a failed write (a full disk) is seen here: QSaveFile does not
    // notice when only the flush inside commit() fails, and would then put a cut file in
    // place of the old one.
    QSaveFile file(strPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
