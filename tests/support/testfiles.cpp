/*
 * Reads and writes whole files and computes a checksum for comparing them.
 */
#include "testfiles.h"

#include <QFile>

namespace TestFiles {

QByteArray read(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool write(const QString& strPath, const QByteArray& data)
{
    QFile file(strPath);
    // A short write counts as failure, not just a failed open.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

quint32 jamcrc(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    // Returned without a final inversion, so empty data gives 0xFFFFFFFF.
    return crc;
}

} // namespace TestFiles
