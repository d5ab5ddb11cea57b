#include "cleftovers.h"

#include "cfailedoffer.h"
#include "filereplacer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <unistd.h>

namespace {

// A temporary file's name: the template's text, "." and six letters or digits.
const QRegularExpression& hiddenTemporary()
{
    static const QRegularExpression s_pattern(QStringLiteral("^\\.(.+)\\.[A-Za-z0-9]{6}$"));
    return s_pattern;
}

const QRegularExpression& rewriteTemporary()
{
    static const QRegularExpression s_pattern(
        QStringLiteral("^(Update\\.conf|unpackFailed\\.conf|lastUpdate\\.conf|Updatalog\\.txt)\\.[A-Za-z0-9]{6}$"));
    return s_pattern;
}

} // namespace

bool CLeftovers::isLeftover(const QString& dir, const QString& strName)
{
    return isLeftover(dir, strName, CFailedOffer::namedFiles(dir));
}

bool CLeftovers::isLeftover(const QString& dir, const QString& strName, const QStringList& named)
{
    if (strName == QLatin1String("update.zip") || rewriteTemporary().match(strName).hasMatch())
        return true;
    if (strName.endsWith(QLatin1String(FileReplacer::kNewSuffix)) && named.contains(strName))
        return true;
    const QRegularExpressionMatch match = hiddenTemporary().match(strName);
    if (!match.hasMatch())
        return false;
    const QString strBase = match.captured(1);
    const QLatin1String newSuffix(FileReplacer::kNewSuffix);
    if (strBase.endsWith(newSuffix) && strBase.size() > newSuffix.size())
        return true;
    return strBase != QLatin1String(FileReplacer::kUpdaterImage)
        && QFileInfo(dir + QLatin1Char('/') + strBase + newSuffix).isFile();
}

QStringList CLeftovers::removeIn(const QString& dir)
{
    QStringList removed;
    const QStringList named = CFailedOffer::namedFiles(dir);
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& strName : names) {
        const QString strPath = dir + QLatin1Char('/') + strName;
        if (QFileInfo(strPath).isSymLink() || !isLeftover(dir, strName, named))
            continue;
        if (::unlink(QFile::encodeName(strPath).constData()) == 0 || errno == ENOENT)
            removed << strName;
    }
    return removed;
}
