#include "crecordfile.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

QJsonObject CRecordFile::read(const QString& strPath, qint64 nMaxSize)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.read(nMaxSize)).object();
}

bool CRecordFile::write(const QString& dir, const QString& strPath, const QJsonObject& obj)
{
    QSaveFile file(strPath);
    // Unbuffered, so that a full disk fails the write instead of leaving a cut record.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray text = QJsonDocument(obj).toJson(QJsonDocument::Indented);
    if (file.write(text) != text.size() || !file.commit())
        return false;
    syncFolder(dir);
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
