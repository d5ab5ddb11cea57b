#ifndef TESTCA_H
#define TESTCA_H

#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away certificate authority and a server certificate it signed, made with openssl
// when constructed. Certificate verification stays on everywhere: tests trust this CA.
class TestCa
{
public:
    // The server certificate names localhost and 127.0.0.1, plus extraNames (host names, or
    // "IP:a.b.c.d" for addresses).
    explicit TestCa(const QStringList& extraNames = {});

    bool isValid() const { return m_strError.isEmpty(); }
    QString errorString() const { return m_strError; }

    QString caCertPath() const { return m_dir.filePath(QStringLiteral("ca.pem")); }
    QString serverCertPath() const { return m_dir.filePath(QStringLiteral("server.pem")); }
    QString serverKeyPath() const { return m_dir.filePath(QStringLiteral("server.key")); }

    QSslCertificate caCertificate() const { return m_ca; }
    QSslCertificate serverCertificate() const { return m_serverCert; }
    QSslKey serverKey() const { return m_serverKey; }

    // Makes this process's TLS trust the CA (besides the system's).
    void trustInProcess() const;
    // For a test that runs scenarios in copies of its own program: the system environment
    // naming the CA for a copy, and, in the copy, trusting the CA its parent named.
    QProcessEnvironment environmentForChild() const;
    static void trustInChild();
    // Fills folder with the system's certificates plus this CA, hashed for OpenSSL, ready to
    // be bind-mounted over /etc/ssl/certs in a private mount namespace.
    bool writeTrustFolder(const QString& strFolder) const;
    // Inside the private mount namespace of netns-run: bind-mounts such a folder over
    // /etc/ssl/certs, so programs this test starts trust the CA too.
    bool trustForStartedPrograms(const QString& strFolder) const;

private:
    bool run(const QStringList& args);

    QTemporaryDir m_dir;
    QString m_strError;
    QSslCertificate m_ca;
    QSslCertificate m_serverCert;
    QSslKey m_serverKey;
};

#endif
