#include "carchivechecksum.h"

#include <QFile>

#include <array>

namespace {

std::array<quint32, 256> makeTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

} // namespace

quint32 CArchiveChecksum::update(quint32 nCrc, const char* pData, qint64 nSize)
{
    static const std::array<quint32, 256> s_table = makeTable();
    for (qint64 i = 0; i < nSize; ++i)
        nCrc = s_table[(nCrc ^ quint8(pData[i])) & 0xFF] ^ (nCrc >> 8);
    return nCrc;
}

quint32 CArchiveChecksum::ofData(const QByteArray& data)
{
    return update(kInitial, data.constData(), data.size());
}

bool CArchiveChecksum::ofFile(const QString& strPath, quint32* pSum)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    quint32 nCrc = kInitial;
    char block[1024];
    for (;;) {
        const qint64 nRead = file.read(block, sizeof block);
        if (nRead < 0)
            return false;
        nCrc = update(nCrc, block, nRead);
        if (nRead < qint64(sizeof block))
            break;
    }
    *pSum = nCrc;
    return true;
}
