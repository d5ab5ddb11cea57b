#ifndef CSETTINGSFILE_H
#define CSETTINGSFILE_H

#include <QByteArray>
#include <QJsonObject>
#include <QString>

struct AppSettings;

// "Zentrovia.conf": one indented JSON object compressed by qCompress at level 9 (a 4-byte
// big-endian length of the text, then the zlib stream). Files are replaced atomically.
class CSettingsFile
{
public:
    // Fills the five fields the program reads back; a missing file leaves settings alone,
    // a damaged one reads as an empty object. Returns false only when the file is missing.
    static bool load(const QString& strPath, AppSettings& settings);
    // Writes every member, the login (user name, password, account, display name and
    // grade) only when record is set and empty otherwise; false when the file cannot be
    // written, which leaves the old file as it was.
    static bool save(const QString& strPath, const AppSettings& settings);
    // Writes the emptied login that a log-out leaves: the language stays, "record" is left out.
    static bool clear(const QString& strPath, const AppSettings& settings);

    static QByteArray encode(const QJsonObject& object);
    // An empty object, with a debug line, for anything but a compressed JSON object.
    static QJsonObject decode(const QByteArray& data);

private:
    static void addFillers(QJsonObject& object);
    static bool writeAtomically(const QString& strPath, const QByteArray& data);
};

#endif
