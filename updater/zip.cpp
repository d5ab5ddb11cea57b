#include "zip.h"

#include "carchivechecksum.h"
#include "zipresponse.h"

#include <private/qzipreader_p.h>
#include <private/qzipwriter_p.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <QTextCodec>
#include <QThreadPool>
#include <QtEndian>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

const char* const kNotZip = "not a ZIP archive, or a truncated one";

constexpr quint32 kLocalHeaderSignature = 0x04034b50;
constexpr quint32 kCentralHeaderSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr int kLocalHeaderSize = 30;
constexpr int kCentralHeaderSize = 46;
constexpr int kEndSize = 22;
constexpr int kMaxCommentSize = 0xFFFF;
constexpr quint16 kUtf8Names = 0x0800;

quint16 u16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 u32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

// One entry of the central directory, as stored.
struct RawEntry
{
    QByteArray name;
    bool bUtf8 = false;
};

// Reads the names of the central directory as they are stored, which Qt's reader does not
// show (it hides leading "/" and "." characters), and checks that the archive is whole:
// its end record, its central directory and every entry's data lie inside the file. An
// archive without entries is a file holding only the end record.
bool readCatalogue(QFile& file, std::vector<RawEntry>& entries)
{
    const qint64 nSize = file.size();
    if (nSize < kEndSize)
        return false;
    const qint64 nTail = qMin<qint64>(nSize, kEndSize + kMaxCommentSize);
    if (!file.seek(nSize - nTail))
        return false;
    const QByteArray tail = file.read(nTail);
    if (tail.size() != nTail)
        return false;

    // The end record is the last signature whose comment reaches exactly to the end.
    int nEnd = -1;
    for (int i = int(nTail) - kEndSize; i >= 0; --i) {
        const char* p = tail.constData() + i;
        if (u32(p) == kEndSignature && i + kEndSize + u16(p + 20) == nTail) {
            nEnd = i;
            break;
        }
    }
    if (nEnd < 0)
        return false;
    const char* end = tail.constData() + nEnd;
    const qint64 nEndAt = nSize - nTail + nEnd;
    const quint16 nCount = u16(end + 10);
    const quint32 nDirSize = u32(end + 12);
    const quint32 nDirAt = u32(end + 16);
    // One disk only, and no ZIP64 records (Qt's reader reads neither).
    if (u16(end + 4) != 0 || u16(end + 6) != 0 || u16(end + 8) != nCount || nCount == 0xFFFF
        || nDirAt == 0xFFFFFFFFu || qint64(nDirAt) + nDirSize > nEndAt)
        return false;
    if (nCount == 0)
        return nDirSize == 0;

    if (!file.seek(0) || file.read(4) != QByteArray("PK\x03\x04", 4) || !file.seek(nDirAt))
        return false;
    const QByteArray dir = file.read(nDirSize);
    if (dir.size() != int(nDirSize))
        return false;
    int nAt = 0;
    entries.reserve(nCount);
    for (int i = 0; i < nCount; ++i) {
        if (nAt + kCentralHeaderSize > dir.size())
            return false;
        const char* h = dir.constData() + nAt;
        if (u32(h) != kCentralHeaderSignature)
            return false;
        const int nNameSize = u16(h + 28);
        const int nRecordSize = kCentralHeaderSize + nNameSize + u16(h + 30) + u16(h + 32);
        if (nAt + nRecordSize > dir.size())
            return false;
        const quint32 nCompressed = u32(h + 20);
        const quint32 nLocalAt = u32(h + 42);

        char local[kLocalHeaderSize];
        if (!file.seek(nLocalAt) || file.read(local, kLocalHeaderSize) != kLocalHeaderSize
            || u32(local) != kLocalHeaderSignature)
            return false;
        const qint64 nDataEnd = qint64(nLocalAt) + kLocalHeaderSize + u16(local + 26)
            + u16(local + 28) + nCompressed;
        if (nDataEnd > nDirAt)
            return false;

        RawEntry entry;
        entry.name = QByteArray(h + kCentralHeaderSize, nNameSize);
        entry.bUtf8 = (u16(h + 8) & kUtf8Names) != 0;
        entries.push_back(entry);
        nAt += nRecordSize;
    }
    return true;
}

// The name as Qt's reader decodes it while the local 8-bit codec is UTF-8; empty when the
// bytes are not UTF-8.
QString decodeName(const QByteArray& name)
{
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(name.constData(), name.size(), &state);
    return state.invalidChars == 0 ? text : QString();
}

// The process's file creation mask, read without changing it (changing it, even for a
// moment, would affect files that other threads create meanwhile).
mode_t creationMask()
{
    static const mode_t s_mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("Umask:")) {
                    bool bOk = false;
                    const uint nMask = line.mid(6).trimmed().toUInt(&bOk, 8);
                    if (bOk)
                        return mode_t(nMask & 0777);
                }
            }
        }
        return mode_t(022);
    }();
    return s_mask;
}

struct PermissionBit
{
    QFile::Permission permission;
    mode_t mode;
};

const PermissionBit kPermissionBits[] = {
    {QFile::ReadOwner, S_IRUSR},  {QFile::WriteOwner, S_IWUSR}, {QFile::ExeOwner, S_IXUSR},
    {QFile::ReadGroup, S_IRGRP},  {QFile::WriteGroup, S_IWGRP}, {QFile::ExeGroup, S_IXGRP},
    {QFile::ReadOther, S_IROTH},  {QFile::WriteOther, S_IWOTH}, {QFile::ExeOther, S_IXOTH},
};

// The entry's permission bits as any new file gets them (through the creation mask); the
// owner can always read and write it, so it can be replaced and backed up later.
mode_t modeFor(QFile::Permissions permissions)
{
    mode_t mode = 0;
    for (const PermissionBit& bit : kPermissionBits) {
        if (permissions & bit.permission)
            mode |= bit.mode;
    }
    return (mode & ~creationMask()) | S_IRUSR | S_IWUSR;
}

// Files written so far, under temporary names, and where each one goes.
class PendingFiles
{
public:
    ~PendingFiles()
    {
        for (const auto& file : m_files)
            QFile::remove(file.first);
    }

    bool add(const QString& strTarget, const QByteArray& data, mode_t mode)
    {
        const int nSlash = strTarget.lastIndexOf(QLatin1Char('/'));
        QTemporaryFile file(strTarget.left(nSlash) + QStringLiteral("/.") + strTarget.mid(nSlash + 1)
                            + QStringLiteral(".XXXXXX"));
        if (!file.open())
            return false;
        // On disk before it is renamed: a "-new" file that exists is complete, also after a
        // power failure.
        if (file.write(data) != data.size() || !file.flush() || ::fchmod(file.handle(), mode) != 0
            || ::fdatasync(file.handle()) != 0)
            return false;
        file.setAutoRemove(false);
        m_files.emplace_back(file.fileName(), strTarget);
        return true;
    }

    // Gives every file its final name; a name that exists (a link too) is replaced, never
    // written through.
    bool commit()
    {
        for (std::size_t i = 0; i < m_files.size(); ++i) {
            if (::rename(QFile::encodeName(m_files[i].first).constData(),
                         QFile::encodeName(m_files[i].second).constData()) != 0) {
                for (std::size_t k = 0; k < i; ++k)
                    QFile::remove(m_files[k].second);
                return false;
            }
        }
        m_files.clear();
        return true;
    }

private:
    std::vector<std::pair<QString, QString>> m_files;
};

// Hands task to the global pool once the caller's event loop runs again, so the caller has
// connected to the response before the task can report: a quick failure is never missed.
template<typename Task>
void startLater(ZipResponse* pResponse, Task task)
{
    QMetaObject::invokeMethod(
        pResponse, [task] { QThreadPool::globalInstance()->start(task); }, Qt::QueuedConnection);
}

} // namespace

bool Zip::isSafeEntryName(const QByteArray& name, bool bFolder)
{
    if (name.isEmpty() || name.contains('\0') || name.contains('\\') || name.startsWith('/'))
        return false;
    QList<QByteArray> elements = name.split('/');
    if (bFolder && elements.size() > 1 && elements.last().isEmpty())
        elements.removeLast();
    for (const QByteArray& element : qAsConst(elements)) {
        if (element.isEmpty() || element == "." || element == "..")
            return false;
    }
    // Qt's reader cannot find an entry whose name begins with "." again.
    return !name.startsWith('.');
}

QString Zip::decompress(const QString& zip, const QString& dir, ZipResponse* pResponse)
{
    QFile file(zip);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot open the archive");
    std::vector<RawEntry> raw;
    if (!readCatalogue(file, raw))
        return QLatin1String(kNotZip);
    if (raw.empty())
        return QString();

    file.seek(0);
    QZipReader reader(&file);
    const QVector<QZipReader::FileInfo> infos = reader.fileInfoList();
    const int nTotal = infos.size();
    if (nTotal != int(raw.size()))
        return QLatin1String(kNotZip);

    // Every name is checked before anything is written.
    QSet<QString> names;
    std::vector<bool> write(std::size_t(nTotal), false);
    for (int i = 0; i < nTotal; ++i) {
        const QZipReader::FileInfo& info = infos.at(i);
        const QByteArray& name = raw[std::size_t(i)].name;
        // A name ending in "/" is a folder, whatever its attributes say.
        const bool bFolder = info.isDir || name.endsWith('/');
        const QString strName = decodeName(name);
        QString strStored = strName;
        if (bFolder && strStored.endsWith(QLatin1Char('/')))
            strStored.chop(1);
        if (!isSafeEntryName(name, bFolder) || strName.isEmpty() || strStored != info.filePath)
            return QStringLiteral("unsafe entry name: ") + QString::fromUtf8(name.toPercentEncoding("/"));
        if (!info.isValid())
            return QStringLiteral("unsupported entry: ") + strName;
        if (bFolder || !info.isFile)
            continue;
        if (strName.contains(QLatin1Char('/')))
            return QStringLiteral("entry inside a folder: ") + strName;
        if (names.contains(strName))
            return QStringLiteral("entry stored twice: ") + strName;
        names.insert(strName);
        write[std::size_t(i)] = true;
    }

    const QDir target(dir);
    PendingFiles pending;
    for (int i = 0; i < nTotal; ++i) {
        const QZipReader::FileInfo& info = infos.at(i);
        if (write[std::size_t(i)]) {
            const QString strTarget = target.absoluteFilePath(info.filePath) + QStringLiteral("-new");
            qDebug().noquote() << "====22" << strTarget;
            // Qt's reader neither checks the checksum nor reports damaged compressed data.
            const QByteArray data = reader.fileData(info.filePath);
            if (data.size() != info.size
                || ~CArchiveChecksum::update(CArchiveChecksum::kInitial, data.constData(), data.size()) != info.crc)
                return QStringLiteral("damaged entry: ") + info.filePath;
            if (!pending.add(strTarget, data, modeFor(info.permissions)))
                return QStringLiteral("cannot write ") + strTarget;
        }
        if (pResponse)
            emit pResponse->progress(i + 1, nTotal);
    }
    if (!pending.commit())
        return QStringLiteral("cannot write the files into ") + dir;
    return QString();
}

ZipResponse* Zip::decompressionAsync(const QString& zip, const QString& dir)
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    auto* pResponse = new ZipResponse;
    startLater(pResponse, [zip, dir, pResponse] {
        const QString strError = decompress(zip, dir, pResponse);
        QFile::remove(zip);
        pResponse->setErrorString(strError);
        emit pResponse->finished(strError.isEmpty());
    });
    return pResponse;
}

ZipResponse* Zip::compressAsync(const QString& dir, const QStringList& files, const QString& zip)
{
    auto* pResponse = new ZipResponse;
    startLater(pResponse, [dir, files, zip, pResponse] {
        QZipWriter writer(zip);
        const QDir base(dir);
        QString strError;
        for (int i = 0; i < files.size(); ++i) {
            const QString strPath = base.absoluteFilePath(files.at(i));
            QFile file(strPath);
            if (file.exists()) {
                if (!file.open(QIODevice::ReadOnly)) {
                    strError = QStringLiteral("cannot read ") + strPath;
                    break;
                }
                writer.setCreationPermissions(file.permissions());
                writer.addFile(base.relativeFilePath(strPath), file.readAll());
            }
            emit pResponse->progress(i + 1, files.size());
        }
        writer.close();
        if (strError.isEmpty() && writer.status() != QZipWriter::NoError)
            strError = QStringLiteral("cannot write ") + zip;
        pResponse->setErrorString(strError);
        emit pResponse->finished(strError.isEmpty());
    });
    return pResponse;
}

ZipResponse* Zip::compressAsync(const QString& dir, const QString& zip)
{
    return compressAsync(dir, QStringList(), zip);
}
