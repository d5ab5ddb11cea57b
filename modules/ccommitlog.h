#ifndef CCOMMITLOG_H
#define CCOMMITLOG_H

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The journal of template uploads, "commit.log" in the user's data folder: one entry per
// posted batch, the body as posted (a box's system password masked by the caller). It is
// best effort: nothing here ever stops an upload.
//
// Entries are only ever appended, each in one write; when the file has grown beyond 1 MiB,
// it is first cut back to the entries after its first 256 KiB, and that cut replaces the file
// atomically. So a crash at any moment leaves every earlier entry in place (at worst the
// entry being appended is left incomplete at the end).
class CCommitLog
{
public:
    static constexpr qint64 kTrimAbove = 1048576; // a larger file is cut before the next entry
    static constexpr qint64 kKeepFrom = 262144;   // the cut keeps entries starting after this

    explicit CCommitLog(const QString& strPath = defaultPath());

    // "commit.log" in the application's data folder (the folder of the settings file).
    static QString defaultPath();
    // One entry: the dated header, the club, the body and an empty line, with CR LF breaks.
    static QByteArray formatEntry(const QDateTime& when, int nClubId, const QByteArray& body);

    QString path() const { return m_strPath; }
    // Cuts the file when it is too large, then appends the entry; false when the entry could
    // not be written.
    bool append(const QByteArray& entry);

private:
    void trim();

    QString m_strPath;
};

#endif
