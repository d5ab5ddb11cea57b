#include "clastupdate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxRecordSize = 16 * 1024 * 1024;

struct StateName
{
    CLastUpdate::State state;
    const char* pszName;
};

const StateName kStateNames[] = {
    {CLastUpdate::State::Replacing, "replacing"},
    {CLastUpdate::State::Replaced, "replaced"},
    {CLastUpdate::State::RollingBack, "rollingBack"},
};

QString path(const QString& dir)
{
    return dir + QLatin1Char('/') + QLatin1String(CLastUpdate::kFileName);
}

// The record is acted on before the files it names are changed: it is on the disk first.
void syncFolder(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A name of a file of the installation folder: nothing that leads elsewhere.
bool isPlainName(const QString& strName)
{
    return !strName.isEmpty() && !strName.startsWith(QLatin1Char('.')) && !strName.contains(QLatin1Char('/'))
        && !strName.contains(QChar(0));
}

QStringList namesOf(const QJsonValue& value)
{
    QStringList names;
    for (const QJsonValue& item : value.toArray()) {
        const QString strName = item.toString();
        if (isPlainName(strName) && !names.contains(strName))
            names << strName;
    }
    return names;
}

} // namespace

CLastUpdate CLastUpdate::read(const QString& dir)
{
    CLastUpdate record;
    QFile file(path(dir));
    if (!file.open(QIODevice::ReadOnly))
        return record;
    const QJsonObject obj = QJsonDocument::fromJson(file.read(kMaxRecordSize)).object();
    const QString strState = obj.value(QLatin1String("state")).toString();
    for (const StateName& name : kStateNames) {
        if (strState == QLatin1String(name.pszName))
            record.state = name.state;
    }
    if (record.state == State::None)
        return record;
    record.files = namesOf(obj.value(QLatin1String("files")));
    record.discard = namesOf(obj.value(QLatin1String("discard")));
    record.failed = namesOf(obj.value(QLatin1String("failed")));
    return record;
}

bool CLastUpdate::write(const QString& dir) const
{
    QJsonObject obj;
    for (const StateName& name : kStateNames) {
        if (state == name.state)
            obj.insert(QLatin1String("state"), QLatin1String(name.pszName));
    }
    obj.insert(QLatin1String("files"), QJsonArray::fromStringList(files));
    if (!discard.isEmpty())
        obj.insert(QLatin1String("discard"), QJsonArray::fromStringList(discard));
    if (!failed.isEmpty())
        obj.insert(QLatin1String("failed"), QJsonArray::fromStringList(failed));
    QSaveFile file(path(dir));
    // Unbuffered, so that a full disk fails the write instead of leaving a cut record.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray text = QJsonDocument(obj).toJson(QJsonDocument::Indented);
    if (file.write(text) != text.size() || !file.commit())
        return false;
    syncFolder(dir);
    return true;
}

bool CLastUpdate::remove(const QString& dir)
{
    if (::unlink(QFile::encodeName(path(dir)).constData()) != 0)
        return errno == ENOENT;
    syncFolder(dir);
    return true;
}
