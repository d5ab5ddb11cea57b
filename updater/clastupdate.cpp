/*
 * Turns the record of the last update into JSON and back, with one table of state names serving
 * both directions. Reading filters what it finds: an unknown state gives an empty record, and
 * names that could lead out of the folder are dropped. Writing hands the whole object to
 * CRecordFile, which replaces the file in one step.
 */
#include "clastupdate.h"

#include "crecordfile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <cerrno>
#include <unistd.h>

namespace {

constexpr qint64 kMaxRecordSize = 16 * 1024 * 1024;

struct StateName
{
    CLastUpdate::State state;
    const char* pszName;
};

// State::None has no entry, so a record written with it carries no state and is read back as None
// with empty lists.
const StateName kStateNames[] = {
    {CLastUpdate::State::Replacing, "replacing"},
    {CLastUpdate::State::Replaced, "replaced"},
    {CLastUpdate::State::RollingBack, "rollingBack"},
};

QString path(const QString& dir)
{
    return dir + QLatin1Char('/') + QLatin1String(CLastUpdate::kFileName);
}

// A name of a file of the installation folder: nothing that leads elsewhere.
bool isPlainName(const QString& strName)
{
    // For example, "app" passes, while "../app", "lib/app" and ".app" are refused. A zero
    // character would cut the name short in a system call.
    return !strName.isEmpty() && !strName.startsWith(QLatin1Char('.')) && !strName.contains(QLatin1Char('/'))
        && !strName.contains(QChar(0));
}

QStringList namesOf(const QJsonValue& value)
{
    QStringList names;
    for (const QJsonValue& item : value.toArray()) {
        const QString strName = item.toString();
        // An item that is not a string becomes an empty name and is dropped here; a repeated name
        // is kept once, at its first place.
        if (isPlainName(strName) && !names.contains(strName))
            names << strName;
    }
    return names;
}

} // namespace

CLastUpdate CLastUpdate::read(const QString& dir)
{
    CLastUpdate record;
    const QJsonObject obj = CRecordFile::read(path(dir), kMaxRecordSize);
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
    return CRecordFile::write(dir, path(dir), obj);
}

bool CLastUpdate::remove(const QString& dir)
{
    // A record that is already gone counts as removed; errno tells that case from a real failure.
    if (::unlink(QFile::encodeName(path(dir)).constData()) != 0)
        return errno == ENOENT;
    CRecordFile::syncFolder(dir);
    return true;
}
