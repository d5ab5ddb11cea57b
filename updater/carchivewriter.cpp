#include "carchivewriter.h"

#include "carchivechecksum.h"

CArchiveWriter::CArchiveWriter(qint64 nLimit)
    : m_nLimit(nLimit)
{
}

CArchiveWriter::~CArchiveWriter()
{
    if (m_file.isOpen())
        m_file.close();
}

bool CArchiveWriter::open(const QString& strPath)
{
    if (m_file.isOpen())
        m_file.close();
    m_file.setFileName(strPath);
    m_nSize = 0;
    m_nCrc = CArchiveChecksum::kInitial;
    m_strError.clear();
    // Unbuffered: a full disk shows at the write that meets it, not at some later flush.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        failWrite();
        return false;
    }
    return true;
}

bool CArchiveWriter::append(const char* pData, qint64 nSize)
{
    if (hasFailed() || !m_file.isOpen())
        return false;
    if (nSize > m_nLimit - m_nSize) {
        fail(QStringLiteral("the archive is larger than %1 bytes").arg(m_nLimit));
        return false;
    }
    qint64 nDone = 0;
    while (nDone < nSize) {
        const qint64 nWritten = m_file.write(pData + nDone, nSize - nDone);
        if (nWritten <= 0) {
            failWrite();
            return false;
        }
        nDone += nWritten;
    }
    m_nCrc = CArchiveChecksum::update(m_nCrc, pData, nSize);
    m_nSize += nSize;
    return true;
}

bool CArchiveWriter::acceptsSize(qint64 nSize)
{
    if (nSize <= m_nLimit)
        return true;
    fail(QStringLiteral("the archive is larger than %1 bytes").arg(m_nLimit));
    return false;
}

bool CArchiveWriter::commit()
{
    if (hasFailed() || !m_file.isOpen())
        return false;
    if (!m_file.flush()) {
        failWrite();
        return false;
    }
    m_file.close();
    if (m_file.error() != QFileDevice::NoError) {
        failWrite();
        return false;
    }
    return true;
}

void CArchiveWriter::discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (!m_file.fileName().isEmpty())
        QFile::remove(m_file.fileName());
}

void CArchiveWriter::fail(const QString& strError)
{
    if (m_strError.isEmpty())
        m_strError = strError;
}

void CArchiveWriter::failWrite()
{
    fail(QStringLiteral("cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
}
