#ifndef CINSTALLATIONLINKS_H
#define CINSTALLATIONLINKS_H

#include <QObject>
#include <QString>
#include <QUrl>

// Web pages of the maker's services that the window opens in the system browser; the
// installation sets their addresses in group [links] of config/installation.conf. The
// scene sees this object as "links".
class CInstallationLinks : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl passwordChangeUrl READ passwordChangeUrl CONSTANT)

public:
    // Reads config/installation.conf in the working folder.
    explicit CInstallationLinks(QObject* parent = nullptr);
    CInstallationLinks(const QString& strSettingsFile, QObject* parent);

    // The cloud console's page on which an operator changes the password.
    QUrl passwordChangeUrl() const { return m_passwordChangeUrl; }
    // The delivered address: the password page of the console service in
    // config/cloudServers.conf.
    static QUrl deliveredPasswordChangeUrl();

    // Opens the password page in the system browser; false when no browser took it.
    Q_INVOKABLE bool openPasswordChange() const;

private:
    QUrl m_passwordChangeUrl;
};

#endif
