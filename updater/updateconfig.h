#ifndef UPDATECONFIG_H
#define UPDATECONFIG_H

#include <QJsonObject>
#include <QString>

class QDate;
class QJsonValue;

// The update configuration "Update.conf" of the Updater's folder.
struct UpdateConfig
{
    quint32 version = 0;   // the installed version number
    quint32 startTime = 0; // ms between ending the updated program and replacing its files
    // Non-zero: update without asking and without a window. Unsigned, so every value the
    // file can hold is written back as the same number.
    quint32 silent = 0;
    QString name;          // carried through unchanged
    QString device;        // identifies the installation in the update check
    QString updateTime;    // date of the last installed update
    QString url;           // the update-check address

    static UpdateConfig fromJson(const QJsonObject& obj);
    // The update-check address: url, with "&device=" and the device when one is set
    // (neither empty nor "0").
    QString checkAddress() const;
    // The configuration after newVersion was installed on date; every value is a string.
    QJsonObject installedObject(quint32 newVersion, const QDate& date) const;
};

// The value converted to a variant and then to an unsigned 32-bit integer (QVariant::toUInt):
// a number, a string of decimal digits or a boolean; *pOk false and 0 for anything else.
quint32 jsonToUInt32(const QJsonValue& value, bool* pOk = nullptr);

// The configuration object of dir: "Update.conf", or "qrvconfiginfo.conf" when the text
// of "Update.conf" is empty. A text that is not a JSON object gives an empty object.
QJsonObject readUpdateConf(const QString& dir);
// Writes obj as the new "Update.conf" of dir; a failed write leaves the previous file.
bool writeUpdateConf(const QString& dir, const QJsonObject& obj);

// The largest archive the Updater downloads when the installation sets none: 2 GiB.
constexpr qint64 kDefaultArchiveLimit = qint64(2) * 1024 * 1024 * 1024;
// The installation's limit on the archive's size in bytes ("maxArchiveSize" of the group
// "updater" in the INI file strSettingsPath); the default when the file, the key or a
// positive number is missing.
qint64 readArchiveLimit(const QString& strSettingsPath);

#endif
