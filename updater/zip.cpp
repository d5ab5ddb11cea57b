#include "zip.h"

#include "crecordfile.h"
#include "ctemporaryname.h"
#include "zipresponse.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QTemporaryFile>
#include <QTextCodec>
#include <QThread>
#include <QThreadPool>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
// libzip's zip.h, which the Updater's own zip.h hides on the include path.
#include ZENTRO_LIBZIP_HEADER

#include <limits>
#include <memory>
#include <vector>

namespace {

const char* const kNotZip = "not a ZIP archive, or a truncated one";
const char* const kInconsistent = "damaged archive: its directory and its entries' headers disagree";

// Deflate never makes data smaller than about a thousandth: a larger size is a lie of the
// archive, which must not make us write it.
constexpr zip_uint64_t kMaxInflateRatio = 1032;
// What one entry's data passes through memory in: the extraction's memory stays the same
// whatever the entries' sizes.
constexpr zip_uint64_t kPieceSize = 256 * 1024;

// The host systems of ZIP's "version made by" whose attributes we read: Unix keeps its mode
// in the upper half, the DOS family its attribute bits in the lower byte.
constexpr zip_uint8_t kDosHosts[] = {ZIP_OPSYS_DOS, ZIP_OPSYS_OS_2, ZIP_OPSYS_WINDOWS_NTFS, ZIP_OPSYS_VFAT};
constexpr zip_uint32_t kDosFolder = 0x10;
constexpr zip_uint32_t kDosReadOnly = 0x01;

struct ArchiveCloser
{
    void operator()(zip_t* pArchive) const { zip_discard(pArchive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser
{
    void operator()(zip_file_t* pEntry) const { zip_fclose(pEntry); }
};
using EntryReader = std::unique_ptr<zip_file_t, EntryCloser>;

// Opens the archive for reading. bCheck makes libzip compare every local header with the
// central directory and the directory's place with the end record: an archive that is
// truncated, padded or patched is refused before anything is written.
Archive openArchive(const QString& strPath, bool bCheck, int* pError)
{
    int nError = ZIP_ER_OK;
    zip_t* pArchive = zip_open(QFile::encodeName(strPath).constData(), ZIP_RDONLY | (bCheck ? ZIP_CHECKCONS : 0), &nError);
    if (pError)
        *pError = nError;
    return Archive(pArchive);
}

// The name as stored decoded as UTF-8 (as the local 8-bit codec that the unpacking sets
// reads it); empty when the bytes are not UTF-8.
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

// The entry's permission bits as any new file gets them (through the creation mask); the
// owner can always read and write it, so it can be replaced and backed up later.
mode_t modeFor(mode_t stored)
{
    return (stored & 0777 & ~creationMask()) | S_IRUSR | S_IWUSR;
}

// What an entry is, from its attributes and its name.
struct EntryKind
{
    bool bKnown = false; // a host system whose attributes we can read
    bool bFolder = false;
    bool bLink = false;
    mode_t mode = 0;     // permission bits as stored
};

EntryKind kindOf(zip_t* pArchive, zip_uint64_t nIndex, const QByteArray& name)
{
    EntryKind kind;
    zip_uint8_t nHost = 0;
    zip_uint32_t nAttributes = 0;
    if (zip_file_get_external_attributes(pArchive, nIndex, 0, &nHost, &nAttributes) != 0)
        return kind;
    if (nHost == ZIP_OPSYS_UNIX) {
        const mode_t mode = mode_t(nAttributes >> 16);
        kind.bKnown = true;
        kind.bFolder = S_ISDIR(mode);
        kind.bLink = S_ISLNK(mode);
        kind.mode = mode & 0777;
    } else {
        for (const zip_uint8_t nDos : kDosHosts)
            kind.bKnown = kind.bKnown || nHost == nDos;
        kind.bFolder = (nAttributes & kDosFolder) != 0;
        kind.mode = S_IRUSR | S_IRGRP | S_IROTH;
        if (!(nAttributes & kDosReadOnly))
            kind.mode |= S_IWUSR | S_IWGRP | S_IWOTH;
    }
    // A name ending in "/" is a folder, whatever its attributes say.
    kind.bFolder = kind.bFolder || name.endsWith('/');
    return kind;
}

// One file entry to extract.
struct FileJob
{
    zip_uint64_t nIndex = 0; // its position in the archive
    QString strPath;         // its name
    QString strTarget;       // the "-new" file it becomes
    zip_uint64_t nSize = 0;
    mode_t mode = 0;
};

// Whether the recorded size is one the stored data can hold.
bool isPlausibleSize(const zip_stat_t& stat)
{
    if (stat.comp_method == ZIP_CM_STORE)
        return stat.size == stat.comp_size;
    return stat.size / kMaxInflateRatio <= stat.comp_size;
}

// Extracts the file entries into temporary files beside their targets, with a few threads
// that each read the archive through an archive handle of their own, piece by piece, and
// gives them their final names only when every entry was extracted: a failed extraction
// leaves no "-new" file of its own behind. Progress is reported in the archive's order.
class Extraction
{
public:
    Extraction(const QString& zip, std::vector<FileJob> jobs, int nTotal, ZipResponse* pResponse,
               const Zip::NamingHook& beforeNaming)
        : m_zip(zip)
        , m_jobs(std::move(jobs))
        , m_vecTemporary(m_jobs.size())
        , m_vecEntryDone(std::size_t(nTotal), true)
        , m_nTotal(nTotal)
        , m_pResponse(pResponse)
        , m_beforeNaming(beforeNaming)
    {
        for (const FileJob& job : m_jobs)
            m_vecEntryDone[std::size_t(job.nIndex)] = false;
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
        if (m_beforeNaming && !m_jobs.empty()) {
            QStringList names;
            for (const FileJob& job : m_jobs)
                names << job.strTarget.mid(job.strTarget.lastIndexOf(QLatin1Char('/')) + 1);
            if (!m_beforeNaming(names))
                return QStringLiteral("cannot record the files before giving them their names");
        }
        return commit() ? QString() : QStringLiteral("cannot give the files their names");
    }

private:
    static constexpr int kMaxWorkers = 4;

    void work()
    {
        // libzip's handles are not shared between threads; each worker has its own.
        const Archive archive = openArchive(m_zip, false, nullptr);
        if (!archive) {
            fail(QStringLiteral("cannot open the archive"));
            return;
        }
        std::vector<char> piece(kPieceSize);
        for (;;) {
            const int nJob = m_nNextJob.fetchAndAddRelaxed(1);
            if (nJob >= int(m_jobs.size()) || m_bFailed.loadAcquire())
                return;
            const FileJob& job = m_jobs[std::size_t(nJob)];
            QString strError;
            const QString strTemporary = extract(archive.get(), job, piece, &strError);
            if (strTemporary.isEmpty()) {
                fail(strError);
                return;
            }
            QMutexLocker lock(&m_mutex);
            m_vecTemporary[std::size_t(nJob)] = strTemporary;
            m_vecEntryDone[std::size_t(job.nIndex)] = true;
            reportProgressLocked();
        }
    }

    // Streams the entry into a new hidden file beside its target, which is on the disk
    // before it gets its name: a "-new" file that exists is complete, also after a power
    // failure. The name is created exclusively, so a link planted there is never written
    // through. libzip checks the entry's CRC-32 when its last piece is read; the entry must
    // also inflate to exactly its recorded size. Returns the file's path, or an empty text
    // with the reason in pError (nothing is then left behind).
    QString extract(zip_t* pArchive, const FileJob& job, std::vector<char>& piece, QString* pError)
    {
        const QString strDamaged = QStringLiteral("damaged entry: ") + job.strPath;
        const EntryReader entry(zip_fopen_index(pArchive, job.nIndex, 0));
        if (!entry) {
            *pError = strDamaged;
            return QString();
        }
        const int nSlash = job.strTarget.lastIndexOf(QLatin1Char('/'));
        QTemporaryFile file(CTemporaryName::copyTemplate(job.strTarget.left(nSlash), job.strTarget.mid(nSlash + 1)));
        if (!file.open()) {
            *pError = QStringLiteral("cannot write ") + job.strTarget;
            return QString();
        }
        const int fd = file.handle();
        zip_uint64_t nDone = 0;
        for (;;) {
            const zip_int64_t nRead = zip_fread(entry.get(), piece.data(), piece.size());
            if (nRead < 0 || zip_uint64_t(nRead) > job.nSize - nDone) {
                *pError = strDamaged;
                return QString();
            }
            if (nRead == 0)
                break;
            if (m_bFailed.loadAcquire()) {
                // Another entry failed first; its reason is the one reported.
                *pError = strDamaged;
                return QString();
            }
            if (!writeAll(fd, piece.data(), std::size_t(nRead))) {
                *pError = QStringLiteral("cannot write ") + job.strTarget;
                return QString();
            }
            nDone += zip_uint64_t(nRead);
        }
        if (nDone != job.nSize) {
            *pError = strDamaged;
            return QString();
        }
        if (::fchmod(fd, job.mode) != 0 || ::fdatasync(fd) != 0) {
            *pError = QStringLiteral("cannot write ") + job.strTarget;
            return QString();
        }
        file.setAutoRemove(false);
        return file.fileName();
    }

    static bool writeAll(int fd, const char* pData, std::size_t nSize)
    {
        while (nSize > 0) {
            const ssize_t nWritten = ::write(fd, pData, nSize);
            if (nWritten < 0 && errno == EINTR)
                continue;
            if (nWritten <= 0)
                return false;
            pData += nWritten;
            nSize -= std::size_t(nWritten);
        }
        return true;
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
            CRecordFile::syncFolder(strDir);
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
    const Zip::NamingHook m_beforeNaming;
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

// The 22 bytes of an archive without entries (its end record alone): libzip 1.7 writes no
// file for an archive without entries.
const char kEmptyArchive[22] = {'P', 'K', 5, 6};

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
    // A hidden name is the extraction's own temporary file (CTemporaryName).
    return !name.startsWith('.');
}

QString Zip::decompress(const QString& zip, const QString& dir, ZipResponse* pResponse, const NamingHook& beforeNaming)
{
    {
        QFile file(zip);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot open the archive");
    }
    int nOpenError = ZIP_ER_OK;
    Archive archive = openArchive(zip, true, &nOpenError);
    // An archive that fails the check is opened once more without it, so that an entry that
    // explains the failure (a name stored twice or not UTF-8, an impossible size) is named.
    const bool bConsistent = bool(archive);
    if (!archive && nOpenError != ZIP_ER_OPEN && nOpenError != ZIP_ER_NOENT && nOpenError != ZIP_ER_NOZIP)
        archive = openArchive(zip, false, &nOpenError);
    if (!archive) {
        if (nOpenError == ZIP_ER_OPEN || nOpenError == ZIP_ER_NOENT)
            return QStringLiteral("cannot open the archive");
        return nOpenError == ZIP_ER_NOZIP ? QLatin1String(kNotZip) : QLatin1String(kInconsistent);
    }
    const zip_int64_t nEntries = zip_get_num_entries(archive.get(), 0);
    if (nEntries < 0 || nEntries > std::numeric_limits<int>::max())
        return QLatin1String(kNotZip);
    const int nTotal = int(nEntries);

    // Every name is checked before anything is written.
    const QDir target(dir);
    QSet<QString> names;
    std::vector<FileJob> jobs;
    for (int i = 0; i < nTotal; ++i) {
        const auto nIndex = zip_uint64_t(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), nIndex, ZIP_FL_ENC_RAW, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            return QLatin1String(kNotZip);
        // The name exactly as stored (libzip turns a NUL inside it into a blank, so it never
        // cuts a name short).
        const QByteArray name(stat.name);
        const EntryKind kind = kindOf(archive.get(), nIndex, name);
        const QString strName = decodeName(name);
        if (!isSafeEntryName(name, kind.bFolder) || strName.isEmpty())
            return QStringLiteral("unsafe entry name: ") + QString::fromUtf8(name.toPercentEncoding("/"));
        if (!kind.bKnown)
            return QStringLiteral("unsupported entry: ") + strName;
        if (kind.bFolder || kind.bLink)
            continue;
        if (strName.contains(QLatin1Char('/')))
            return QStringLiteral("entry inside a folder: ") + strName;
        if (names.contains(strName))
            return QStringLiteral("entry stored twice: ") + strName;
        names.insert(strName);
        const zip_uint64_t nNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        // Stored and deflated data only: they inflate in a fixed amount of memory.
        if ((stat.valid & nNeeded) != nNeeded || (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE)
            || stat.encryption_method != ZIP_EM_NONE || !isPlausibleSize(stat))
            return QStringLiteral("damaged entry: ") + strName;

        FileJob job;
        job.nIndex = nIndex;
        job.strPath = strName;
        job.strTarget = target.absoluteFilePath(strName) + QStringLiteral("-new");
        job.nSize = stat.size;
        job.mode = modeFor(kind.mode);
        jobs.push_back(job);
    }
    if (!bConsistent)
        return QLatin1String(kInconsistent);
    return Extraction(zip, std::move(jobs), nTotal, pResponse, beforeNaming).run();
}

ZipResponse* Zip::decompressionAsync(const QString& zip, const QString& dir, const NamingHook& beforeNaming)
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    auto* pResponse = new ZipResponse;
    startLater(pResponse, [zip, dir, pResponse, beforeNaming] {
        const QString strError = decompress(zip, dir, pResponse, beforeNaming);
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
        const QDir base(dir);
        QString strError;
        int nError = ZIP_ER_OK;
        Archive archive(zip_open(QFile::encodeName(zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &nError));
        if (!archive)
            strError = QStringLiteral("cannot write ") + zip;
        int nAdded = 0;
        for (int i = 0; i < files.size() && strError.isEmpty(); ++i) {
            const QString strPath = base.absoluteFilePath(files.at(i));
            QFile file(strPath);
            if (file.exists()) {
                // libzip reads the file only when the archive is written: a file that
                // cannot be read is found now.
                if (!file.open(QIODevice::ReadOnly)) {
                    strError = QStringLiteral("cannot read ") + strPath;
                    break;
                }
                struct stat st;
                zip_source_t* pSource = zip_source_file(archive.get(), QFile::encodeName(strPath).constData(), 0, -1);
                const zip_int64_t nIndex = pSource
                    ? zip_file_add(archive.get(), base.relativeFilePath(strPath).toUtf8().constData(), pSource,
                                   ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)
                    : -1;
                if (nIndex < 0) {
                    zip_source_free(pSource);
                    strError = QStringLiteral("cannot read ") + strPath;
                    break;
                }
                if (::fstat(file.handle(), &st) == 0)
                    zip_file_set_external_attributes(archive.get(), zip_uint64_t(nIndex), 0, ZIP_OPSYS_UNIX,
                                                     zip_uint32_t(S_IFREG | (st.st_mode & 0777)) << 16);
                ++nAdded;
            }
            emit pResponse->progress(i + 1, files.size());
        }
        if (archive && strError.isEmpty() && nAdded == 0) {
            zip_discard(archive.release());
            QFile file(zip);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || file.write(kEmptyArchive, sizeof kEmptyArchive) != qint64(sizeof kEmptyArchive) || !file.flush())
                strError = QStringLiteral("cannot write ") + zip;
        } else if (archive && strError.isEmpty()) {
            if (zip_close(archive.get()) != 0)
                strError = QStringLiteral("cannot write ") + zip;
            else
                archive.release();
        }
        pResponse->setErrorString(strError);
        emit pResponse->finished(strError.isEmpty());
    });
    return pResponse;
}

ZipResponse* Zip::compressAsync(const QString& dir, const QString& zip)
{
    return compressAsync(dir, QStringList(), zip);
}
