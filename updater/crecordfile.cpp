#include "crecordfile.h"

#include "ctemporaryname.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryFile>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links followed to the file they name, at most.
constexpr int kMaxLinkDepth = 128;

} // namespace

QJsonObject CRecordFile::read(const QString& strPath, qint64 nMaxSize)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.read(nMaxSize)).object();
}

bool CRecordFile::write(const QString& dir, const QString& strPath, const QJsonObject& obj)
{
    return writeWhole(dir, strPath, QJsonDocument(obj).toJson(QJsonDocument::Indented));
}

bool CRecordFile::writeWhole(const QString& dir, const QString& strPath, const QByteArray& data)
{
    // As a file saved in place would: a file the owner made read-only stays as it is, and a
    // link is written through to the file it names.
    QFileInfo existing(strPath);
    if (existing.exists() && !existing.isWritable())
        return false;
    for (int nDepth = 0; existing.isSymLink() && nDepth < kMaxLinkDepth; ++nDepth)
        existing.setFile(existing.symLinkTarget());
    const QString strTarget = existing.isSymLink() ? strPath : existing.filePath();
    const QString strFolder = strTarget == strPath ? dir : existing.absolutePath();
    // The temporary file carries the programs' own marker, so that the next run removes it
    // when this one is killed before the rename, and nothing a user named.
    QTemporaryFile file(CTemporaryName::rewriteTemplate(strTarget));
    if (!file.open())
        return false;
    struct stat st;
    const mode_t nMode = ::stat(QFile::encodeName(strTarget).constData(), &st) == 0 ? st.st_mode & 07777 : 0644;
    // A write that fails in the final flush (a full disk) must not put a cut file in place of
    // the whole one.
    if (file.write(data) != data.size() || !file.flush() || ::fchmod(file.handle(), nMode) != 0
        || ::fsync(file.handle()) != 0)
        return false;
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(strTarget).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    syncFolder(strFolder);
    return true;
}

void CRecordFile::syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
