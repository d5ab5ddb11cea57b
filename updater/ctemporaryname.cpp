/*
 * Builds and recognises temporary names from one marker. The two directions must change together:
 * the suffix has six placeholders, and the pattern expects six letters or digits. A leading dot
 * tells a copy from a rewrite.
 */
#include "ctemporaryname.h"

#include <QRegularExpression>

namespace {

QString suffix()
{
    return QLatin1Char('.') + QLatin1String(CTemporaryName::kMarker) + QStringLiteral(".XXXXXX");
}

// The name before the marker when strFile ends in the marker and the six letters or digits
// of a temporary file's name; empty otherwise.
QString stemBeforeMarker(const QString& strFile)
{
    static const QRegularExpression s_pattern(QStringLiteral("^(.+)\\.") + QRegularExpression::escape(QLatin1String(CTemporaryName::kMarker))
                                              + QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const QRegularExpressionMatch match = s_pattern.match(strFile);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

QString CTemporaryName::copyTemplate(const QString& folder, const QString& strBase)
{
    return folder + QStringLiteral("/.") + strBase + suffix();
}

QString CTemporaryName::rewriteTemplate(const QString& strPath)
{
    return strPath + suffix();
}

QString CTemporaryName::copyOf(const QString& strFile)
{
    const QString strStem = stemBeforeMarker(strFile);
    // The name ".X.zentrovia-temp.a1B2c3" has the stem ".X" and gives "X"; a stem of a lone dot
    // names no file.
    if (strStem.size() < 2 || !strStem.startsWith(QLatin1Char('.')))
        return QString();
    return strStem.mid(1);
}

QString CTemporaryName::rewriteOf(const QString& strFile)
{
    const QString strStem = stemBeforeMarker(strFile);
    // A stem with a leading dot belongs to a copy, so no name counts as both kinds.
    return strStem.startsWith(QLatin1Char('.')) ? QString() : strStem;
}
