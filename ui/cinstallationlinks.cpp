/*
 * Decides once, at construction, which password page to open: the delivered address is set first,
 * and a settings entry replaces it only if it passes the web page test.
 */
#include "cinstallationlinks.h"

#include "cloudservers.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QSettings>

namespace {

const char kSettingsFile[] = "config/installation.conf";
const char kPasswordChangePath[] = "/account/password.html";

// Only web pages: an address from a settings file must not start a program or open a file.
bool isWebPage(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

} // namespace

CInstallationLinks::CInstallationLinks(QObject* parent)
    : CInstallationLinks(QString::fromLatin1(kSettingsFile), parent)
{
}

CInstallationLinks::CInstallationLinks(const QString& strSettingsFile, QObject* parent)
    : QObject(parent)
    , m_passwordChangeUrl(deliveredPasswordChangeUrl())
{
    // A missing file or key is a normal installation, so both return silently with the delivered
    // address; only an unusable entry is logged.
    if (!QFileInfo(strSettingsFile).isFile())
        return;
    QSettings file(strSettingsFile, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("links"));
    if (!file.contains(QStringLiteral("passwordChange")))
        return;
    // Strict mode makes a malformed address invalid instead of letting QUrl repair it, so it fails
    // the test below.
    const QUrl url(file.value(QStringLiteral("passwordChange")).toString().trimmed(), QUrl::StrictMode);
    if (isWebPage(url))
        m_passwordChangeUrl = url;
    else
        qWarning() << "installation.conf: links/passwordChange is no http(s) address; using the delivered one";
}

QUrl CInstallationLinks::deliveredPasswordChangeUrl()
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromLatin1(consoleServerDomain()));
    url.setPath(QString::fromLatin1(kPasswordChangePath));
    return url;
}

bool CInstallationLinks::openPasswordChange() const
{
    return QDesktopServices::openUrl(m_passwordChangeUrl);
}
