/*
 * Reads the default box password and the list of reserved passwords from an INI file. Delivered
 * values are filled in first and replaced one by one, so a missing file or an unusable password
 * still leaves a complete result.
 */
#include "stbinstallation.h"

#include <QDebug>
#include <QFileInfo>
#include <QSettings>

namespace {

const char kDeliveredDefaultPassword[] = "58069715";
const char* const kDeliveredReservedPasswords[] = {
    "8", "1234567890", "12345678", "87654321", "88888888",
    "66666666", "11111111", "00000000", "99999999", "12345",
};

bool isEightDigits(const QString& strText)
{
    if (strText.size() != 8)
        return false;
    for (const QChar c : strText) {
        // Compares with ASCII digits because QChar::isDigit would also accept digits of other
        // scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

StbInstallation StbInstallation::read(const QString& strPath)
{
    StbInstallation installation;
    installation.strDefaultPassword = QString::fromLatin1(kDeliveredDefaultPassword);
    for (const char* pszPassword : kDeliveredReservedPasswords)
        installation.reservedPasswords << QString::fromLatin1(pszPassword);
    if (!QFileInfo(strPath).isFile())
        return installation;

    QSettings file(strPath, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("setTopBox"));
    const QString strPassword = file.value(QStringLiteral("defaultPassword")).toString().trimmed();
    // The password travels inside the settings string, where "^" and "=" would break it
    // apart; the boxes expect eight digits anyway.
    if (isEightDigits(strPassword))
        installation.strDefaultPassword = strPassword;
    else if (file.contains(QStringLiteral("defaultPassword")))
        qWarning() << "installation.conf: setTopBox/defaultPassword is not 8 digits; using the delivered one";

    if (file.contains(QStringLiteral("reservedPasswords"))) {
        // The configured list replaces the delivered one instead of extending it. A key that is
        // present but holds only blanks therefore yields an empty list, with no password reserved.
        QStringList reserved;
        const QStringList values = file.value(QStringLiteral("reservedPasswords")).toStringList();
        for (const QString& strValue : values) {
            if (!strValue.trimmed().isEmpty())
                reserved << strValue.trimmed();
        }
        installation.reservedPasswords = reserved;
    }
    return installation;
}

const StbInstallation& StbInstallation::current()
{
    // Read once, on the first call; later edits to the file need a restart. The path is relative
    // to the working directory.
    static const StbInstallation s_installation = read(QStringLiteral("config/installation.conf"));
    return s_installation;
}
