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
    int silent = 0;        // non-zero: update without asking and without a window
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

// A number, a string of decimal digits or a boolean as an unsigned 32-bit value; anything
// else (or a value out of range) gives 0 and *pOk false.
quint32 jsonToUInt32(const QJsonValue& value, bool* pOk = nullptr);

// The configuration object of dir: "Update.conf", or "qrvconfiginfo.conf" when the text
// of "Update.conf" is empty. A text that is not a JSON object gives an empty object.
QJsonObject readUpdateConf(const QString& dir);
// Writes obj as the new "Update.conf" of dir; a failed write leaves the previous file.
bool writeUpdateConf(const QString& dir, const QJsonObject& obj);

#endif
