#include "zip.h"

#include "carchivechecksum.h"
#include "zipresponse.h"

#include <private/qzipreader_p.h>
#include <private/qzipwriter_p.h>

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QTemporaryFile>
#include <QTextCodec>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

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
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;
// Deflate never makes data smaller than about a thousandth: a larger size is a lie of the
// archive, which must not make us allocate it.
constexpr qint64 kMaxInflateRatio = 1032;
// An entry is held in memory whole, in one QByteArray, which cannot reach 2 GB.
constexpr qint64 kMaxEntrySize = 0x7FFF0000;

quint16 u16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 u32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

// An entry as the central directory records it.
struct CatalogueEntry
{
    QByteArray name;  // as stored
    quint16 nMethod = 0;
    quint32 nCompressed = 0;
    quint32 nSize = 0;
    qint64 nDataAt = 0; // where its stored data begins
};

// Whether the recorded size is one the stored data can hold, and one we can hold.
bool isPlausibleSize(const CatalogueEntry& entry)
{
    if (entry.nSize > kMaxEntrySize)
        return false;
    if (entry.nMethod == kStored)
        return entry.nSize == entry.nCompressed;
    return entry.nSize <= entry.nCompressed * kMaxInflateRatio;
}

// Reads the names of the central directory as they are stored, which Qt's reader does not
// show (it hides leading "/" and "." characters), and checks that the archive is whole:
// its end record, its central directory and every entry's data lie inside the file. An
// archive without entries is a file holding only the end record.
bool readCatalogue(QFile& file, std::vector<CatalogueEntry>& entries)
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
        const qint64 nDataAt = qint64(nLocalAt) + kLocalHeaderSize + u16(local + 26) + u16(local + 28);
        if (nDataAt + nCompressed > nDirAt)
            return false;

        CatalogueEntry entry;
        entry.name = QByteArray(h + kCentralHeaderSize, nNameSize);
        entry.nMethod = u16(h + 10);
        entry.nCompressed = nCompressed;
        entry.nSize = u32(h + 24);
        entry.nDataAt = nDataAt;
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

// One file entry to extract.
struct FileJob
{
    int nEntry = 0;    // its position in the archive
    QString strPath;   // its name, as Qt's reader knows it
    QString strTarget; // the "-new" file it becomes
    qint64 nSize = 0;
    quint32 nCrc = 0;
    mode_t mode = 0;
    quint16 nMethod = 0;
    quint32 nCompressed = 0;
    qint64 nDataAt = 0;
};

// The entry's data, exactly as large as the archive records it; false when its stored data
// cannot be read or does not inflate to exactly that size. Qt's reader is not used here: it
// allocates whatever size the archive claims, and doubles its buffer without bound while
// the data inflates to more.
bool readEntry(QFile& file, const FileJob& job, QByteArray& data)
{
    if (!file.seek(job.nDataAt))
        return false;
    const QByteArray stored = file.read(job.nCompressed);
    if (stored.size() != qint64(job.nCompressed))
        return false;
    if (job.nMethod == kStored) {
        data = stored;
        return data.size() == job.nSize;
    }
    if (job.nMethod != kDeflated)
        return false;
    data = QByteArray(int(job.nSize), Qt::Uninitialized);
    z_stream stream {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.constData()));
    stream.avail_in = uInt(stored.size());
    stream.next_out = reinterpret_cast<Bytef*>(data.data());
    stream.avail_out = uInt(data.size());
    const int nResult = inflate(&stream, Z_FINISH);
    const bool bWhole = nResult == Z_STREAM_END && stream.total_out == uLong(data.size());
    inflateEnd(&stream);
    return bWhole;
}

// Extracts the file entries into temporary files beside their targets, with a few threads
// that each read the archive through a file of their own, and gives them their final
// names only when every entry was extracted: a failed extraction leaves no "-new" file of
// its own behind. Progress is reported in the archive's order.
class Extraction
{
public:
    Extraction(const QString& zip, std::vector<FileJob> jobs, int nTotal, ZipResponse* pResponse)
        : m_zip(zip)
        , m_jobs(std::move(jobs))
        , m_vecTemporary(m_jobs.size())
        , m_vecEntryDone(std::size_t(nTotal), true)
        , m_nTotal(nTotal)
        , m_pResponse(pResponse)
    {
        for (const FileJob& job : m_jobs)
            m_vecEntryDone[std::size_t(job.nEntry)] = false;
    }

    ~Extraction()
    {
        for (const QString& strTemporary : m_vecTemporary) {
            if (!strTemporary.isEmpty())
                QFile::remove(strTemporary);
        }
    }

    QString run()
    {
        reportProgress(); // entries before the first file produce nothing
        const int nWorkers = qBound(1, QThread::idealThreadCount(), kMaxWorkers);
        QThreadPool workers;
        workers.setMaxThreadCount(nWorkers);
        for (int i = 0; i < qMin<int>(nWorkers, int(m_jobs.size())); ++i)
            workers.start([this] { work(); });
        workers.waitForDone();
        if (!m_strError.isEmpty())
            return m_strError;
        return commit() ? QString() : QStringLiteral("cannot give the files their names");
    }

private:
    static constexpr int kMaxWorkers = 4;

    void work()
    {
        QFile file(m_zip);
        if (!file.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("cannot open the archive"));
            return;
        }
        for (;;) {
            const int nJob = m_nNextJob.fetchAndAddRelaxed(1);
            if (nJob >= int(m_jobs.size()) || m_bFailed.loadAcquire())
                return;
            const FileJob& job = m_jobs[std::size_t(nJob)];
            QByteArray data;
            if (!readEntry(file, job, data)
                || ~CArchiveChecksum::update(CArchiveChecksum::kInitial, data.constData(), data.size()) != job.nCrc) {
                fail(QStringLiteral("damaged entry: ") + job.strPath);
                return;
            }
            const QString strTemporary = writeTemporary(job, data);
            if (strTemporary.isEmpty()) {
                fail(QStringLiteral("cannot write ") + job.strTarget);
                return;
            }
            QMutexLocker lock(&m_mutex);
            m_vecTemporary[std::size_t(nJob)] = strTemporary;
            m_vecEntryDone[std::size_t(job.nEntry)] = true;
            reportProgressLocked();
        }
    }

    // The entry's data in a new hidden file beside its target, on the disk before it gets
    // its name: a "-new" file that exists is complete, also after a power failure. The name
    // is created exclusively, so a link planted there is never written through.
    static QString writeTemporary(const FileJob& job, const QByteArray& data)
    {
        const int nSlash = job.strTarget.lastIndexOf(QLatin1Char('/'));
        QTemporaryFile file(job.strTarget.left(nSlash) + QStringLiteral("/.")
                            + job.strTarget.mid(nSlash + 1) + QStringLiteral(".XXXXXX"));
        if (!file.open())
            return QString();
        if (file.write(data) != data.size() || !file.flush() || ::fchmod(file.handle(), job.mode) != 0
            || ::fdatasync(file.handle()) != 0)
            return QString();
        file.setAutoRemove(false);
        return file.fileName();
    }

    void fail(const QString& strError)
    {
        QMutexLocker lock(&m_mutex);
        if (m_strError.isEmpty())
            m_strError = strError;
        m_bFailed.storeRelease(true);
    }

    void reportProgress()
    {
        QMutexLocker lock(&m_mutex);
        reportProgressLocked();
    }

    void reportProgressLocked()
    {
        while (m_nReported < m_nTotal && m_vecEntryDone[std::size_t(m_nReported)]) {
            ++m_nReported;
            if (m_pResponse && !m_bFailed.loadAcquire())
                emit m_pResponse->progress(m_nReported, m_nTotal);
        }
    }

    // Gives every file its final name; a name that exists (a link too) is replaced, never
    // written through. A failure takes back the names already given.
    bool commit()
    {
        for (std::size_t i = 0; i < m_jobs.size(); ++i) {
            if (::rename(QFile::encodeName(m_vecTemporary[i]).constData(),
                         QFile::encodeName(m_jobs[i].strTarget).constData()) != 0) {
                for (std::size_t k = 0; k < i; ++k)
                    QFile::remove(m_jobs[k].strTarget);
                return false;
            }
            m_vecTemporary[i].clear();
        }
        if (!m_jobs.empty()) {
            const QString strDir = m_jobs.front().strTarget.left(m_jobs.front().strTarget.lastIndexOf(QLatin1Char('/')));
            const int fd = ::open(QFile::encodeName(strDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0) {
                ::fsync(fd);
                ::close(fd);
            }
        }
        return true;
    }

    const QString m_zip;
    const std::vector<FileJob> m_jobs;
    QAtomicInt m_nNextJob = 0;
    QAtomicInteger<bool> m_bFailed = false;
    QMutex m_mutex; // guards what follows
    std::vector<QString> m_vecTemporary;
    std::vector<bool> m_vecEntryDone;
    int m_nReported = 0;
    const int m_nTotal;
    ZipResponse* const m_pResponse;
    QString m_strError;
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
    std::vector<CatalogueEntry> raw;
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
    const QDir target(dir);
    QSet<QString> names;
    std::vector<FileJob> jobs;
    for (int i = 0; i < nTotal; ++i) {
        const QZipReader::FileInfo& info = infos.at(i);
        const CatalogueEntry& entry = raw[std::size_t(i)];
        const QByteArray& name = entry.name;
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
        if (!isPlausibleSize(entry) || entry.nSize != info.size)
            return QStringLiteral("damaged entry: ") + strName;

        FileJob job;
        job.nEntry = i;
        job.strPath = info.filePath;
        job.strTarget = target.absoluteFilePath(info.filePath) + QStringLiteral("-new");
        job.nSize = info.size;
        job.nCrc = info.crc;
        job.mode = modeFor(info.permissions);
        job.nMethod = entry.nMethod;
        job.nCompressed = entry.nCompressed;
        job.nDataAt = entry.nDataAt;
        jobs.push_back(job);
    }
    reader.close();
    return Extraction(zip, std::move(jobs), nTotal, pResponse).run();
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
