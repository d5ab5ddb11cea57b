#ifndef CARCHIVEWRITER_H
#define CARCHIVEWRITER_H

#include <QFile>
#include <QString>

// Stores a downloaded archive as it arrives: each piece goes to disk at once and into the
// running checksum, so neither the archive nor a copy of it is ever held in memory and the
// verification needs no second pass over the file. Every write is checked; an archive that
// grows past its size limit is refused.
class CArchiveWriter
{
public:
    explicit CArchiveWriter(qint64 nLimit);
    ~CArchiveWriter();

    CArchiveWriter(const CArchiveWriter&) = delete;
    CArchiveWriter& operator=(const CArchiveWriter&) = delete;

    qint64 limit() const { return m_nLimit; }
    void setLimit(qint64 nLimit) { m_nLimit = nLimit; }

    // Creates or empties the file and starts a new checksum. False when it cannot be opened.
    bool open(const QString& strPath);
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }

    // Writes one piece. False when the file cannot take it whole or the archive would grow
    // past the limit; nothing further is written then.
    bool append(const char* pData, qint64 nSize);
    // The whole archive is announced as nSize bytes: false when that is past the limit.
    bool acceptsSize(qint64 nSize);
    // Completes the file. False when what was written did not reach the disk.
    bool commit();
    // Closes and deletes the file: a partial or refused archive is never left behind.
    void discard();

    qint64 size() const { return m_nSize; }
    // CRC-32/JAMCRC of everything appended since open.
    quint32 checksum() const { return m_nCrc; }
    bool hasFailed() const { return !m_strError.isEmpty(); }
    // "cannot write <path>: <reason>", or the size limit that was passed.
    QString errorString() const { return m_strError; }

private:
    void fail(const QString& strError);
    void failWrite();

    QFile m_file;
    qint64 m_nLimit;
    qint64 m_nSize = 0;
    quint32 m_nCrc = 0;
    QString m_strError;
};

#endif
