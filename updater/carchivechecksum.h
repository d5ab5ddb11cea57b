#ifndef CARCHIVECHECKSUM_H
#define CARCHIVECHECKSUM_H

#include <QByteArray>
#include <QString>

// The checksum that the update server announces for its archives: CRC-32/JAMCRC, the
// reflected CRC-32 with zlib's polynomial and initial register 0xFFFFFFFF but without the
// final inversion (the bitwise complement of zlib's crc32). zlib computes it at memory speed.
class CArchiveChecksum
{
public:
    static constexpr quint32 kInitial = 0xFFFFFFFFu;

    // Continues the register nCrc (kInitial for a fresh one) over the bytes; the register
    // after the last byte is the checksum.
    static quint32 update(quint32 nCrc, const char* pData, qint64 nSize);
    static quint32 ofData(const QByteArray& data);
    // Reads the file back. False when it cannot be opened or read: an archive that cannot be
    // read never counts as verified.
    static bool ofFile(const QString& strPath, quint32* pSum);
};

#endif
