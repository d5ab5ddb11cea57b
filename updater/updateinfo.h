#ifndef UPDATEINFO_H
#define UPDATEINFO_H

#include <QJsonObject>
#include <QString>

class QUrl;

// The update server's answer to the update check.
struct UpdateInfo
{
    quint32 version = 0; // the offered version number
    quint32 hash = 0;    // the archive's announced checksum
    QString name;        // file name of the updated program in the installation folder
    QString comment;
    QString device;
    QString url;         // address of the update archive
    bool hasHash = false; // the answer carried a usable "hash"

    static UpdateInfo fromJson(const QJsonObject& obj);
    // The answer's body: the text up to its first NUL, read as UTF-8, must be a JSON object;
    // false, and pInfo left as it was, when it is not.
    static bool fromAnswer(QByteArray body, UpdateInfo* pInfo);

    // The server's name chooses a program of the installation folder that is ended and
    // started, so it must be one plain file name: no folder part, no "..", no NUL or other
    // control character.
    static bool isPlainFileName(const QString& strName);
    // The archive is fetched only over HTTP or HTTPS.
    static bool isDownloadAddress(const QString& strUrl);
    // An answer that came over HTTPS names an archive over HTTPS too: the checksum cannot
    // tell an archive swapped on the way, so the archive may not be fetched over a plain
    // connection when the check itself was not.
    static bool keepsTransportSecurity(const QString& strArchiveUrl, const QUrl& checkUrl);
};

#endif
