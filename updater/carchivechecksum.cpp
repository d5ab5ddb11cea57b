#include "carchivechecksum.h"

#include <QFile>

#include <zlib.h>

#include <limits>
#include <vector>

quint32 CArchiveChecksum::update(quint32 nCrc, const char* pData, qint64 nSize)
{
    // zlib keeps the register inverted on entry and exit; JAMCRC's register is the plain one.
    uLong nZlib = ~nCrc;
    const auto* p = reinterpret_cast<const Bytef*>(pData);
    while (nSize > 0) {
        const uInt nPart = uInt(qMin<qint64>(nSize, std::numeric_limits<uInt>::max()));
        nZlib = crc32(nZlib, p, nPart);
        p += nPart;
        nSize -= nPart;
    }
    return ~quint32(nZlib);
}

quint32 CArchiveChecksum::ofData(const QByteArray& data)
{
    return update(kInitial, data.constData(), data.size());
}

bool CArchiveChecksum::ofFile(const QString& strPath, quint32* pSum)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    quint32 nCrc = kInitial;
    std::vector<char> block(1 << 20);
    for (;;) {
        const qint64 nRead = file.read(block.data(), qint64(block.size()));
        if (nRead < 0)
            return false;
        if (nRead == 0)
            break;
        nCrc = update(nCrc, block.data(), nRead);
    }
    *pSum = nCrc;
    return true;
}
