#ifndef CRECORDFILE_H
#define CRECORDFILE_H

#include <QJsonObject>
#include <QString>

// The small JSON records the Updater and Quillane keep beside the files they change (the
// record of the last update, the offer whose unpacking did not complete). A record is acted
// on before the files it speaks of change, so it is written whole or not at all and is on
// the disk before the next step.
class CRecordFile
{
public:
    // The object of the record strPath; empty when it is missing, unreadable or damaged. At
    // most nMaxSize bytes are read.
    static QJsonObject read(const QString& strPath, qint64 nMaxSize);
    // Writes obj as the record strPath of the folder dir, replacing the one before in one
    // step, and syncs dir; false when it could not be written (the one before is unchanged).
    static bool write(const QString& dir, const QString& strPath, const QJsonObject& obj);
    // Replaces the file strPath of the folder dir by data in one step: data is written whole
    // and flushed to the disk under a rewrite's temporary name (CTemporaryName) beside it,
    // then renamed over it, and dir is synced. The file keeps its permission bits (a new one
    // gets 0644); a link is written through. False when anything failed, or when the file is
    // not writable: the file is then unchanged and no temporary file is left.
    static bool writeWhole(const QString& dir, const QString& strPath, const QByteArray& data);
    // Makes the names created, renamed or removed in folder durable.
    static void syncFolder(const QString& folder);
};

#endif
