#ifndef LOGSCRUBBER_H
#define LOGSCRUBBER_H

#include <QString>
#include <QStringList>

class QUrl;

// Keeps secrets and forged lines out of the Updater's log and debug output. A configured
// address may carry a user name and password or a "password"/"token" query value, and Qt's
// error texts repeat the whole address; a name from the update server may hold control
// characters that would start a line of their own.
class LogScrubber
{
public:
    // The address with its user-info removed and the value of every query item whose name
    // holds "password" or "token" emptied.
    static QString loggableUrl(const QUrl& url);
    // Does the same to every address that text holds, whatever its form.
    static QString scrubUrls(const QString& text);
    // Control characters written as visible escapes ("\n", "\x1b"), so the text stays one line.
    static QString printable(const QString& text);

    // Remembers the secrets that strUrl carries, so they are removed from any text that
    // holds them in a form no address pattern finds.
    void addSecretsOf(const QString& strUrl);
    // scrubUrls, then every remembered secret taken out.
    QString scrub(const QString& text) const;
    // A debug line: scrubbed and on one line.
    QString line(const QString& text) const { return printable(scrub(text)); }

private:
    QStringList m_secrets;
};

#endif
