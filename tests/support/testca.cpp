/*
 * Runs the openssl command line in a temporary folder to make a CA and a server certificate, then
 * loads the results into Qt types. The constructor works in order and stops at the first failure,
 * leaving its text in m_strError, which decides isValid(). The trust methods then pass ca.pem on
 * in three ways: into the default TLS configuration of this process, by path in an environment
 * variable to a child process, or as a folder mounted over the system's certificates. The path
 * given to a child points into m_dir, so this object has to outlive the child's reading of it.
 */
#include "testca.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>

namespace {

const QString kChildCaVariable = QStringLiteral("ZENTRO_TEST_CA");

// Changes the default for the whole process, which configurations made afterwards start from. The
// list is rebuilt from the system's certificates, so a second call replaces what the first one
// added.
void trustBesidesTheSystem(const QList<QSslCertificate>& certificates)
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setCaCertificates(QSslConfiguration::systemCaCertificates() + certificates);
    QSslConfiguration::setDefaultConfiguration(conf);
}

} // namespace

TestCa::TestCa(const QStringList& extraNames)
{
    if (!m_dir.isValid()) {
        m_strError = QStringLiteral("no temporary folder");
        return;
    }
    QStringList alt{QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")};
    for (const QString& name : extraNames)
        alt << (name.startsWith(QLatin1String("IP:")) ? name : QStringLiteral("DNS:") + name);
    QFile ext(m_dir.filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly)) {
        m_strError = QStringLiteral("cannot write server.ext");
        return;
    }
    ext.write("basicConstraints=CA:FALSE\n"
              "keyUsage=critical,digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\n"
              "subjectAltName=" + alt.join(QLatin1Char(',')).toLatin1() + "\n");
    // Closing flushes the buffered text to disk, where the last openssl command reads it through
    // -extfile.
    ext.close();

    const QString ec = QStringLiteral("ec");
    const QString curve = QStringLiteral("ec_paramgen_curve:prime256v1");
    // The order matters: the third command signs server.csr from the second with ca.pem and ca.key
    // from the first. The chain stops at the first failure, so m_strError describes that command.
    const bool bOk =
        run({"req", "-x509", "-newkey", ec, "-pkeyopt", curve, "-nodes", "-keyout", "ca.key",
             "-out", "ca.pem", "-days", "3", "-subj", "/CN=Zentrovia Test CA", "-addext",
             "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"})
        && run({"req", "-newkey", ec, "-pkeyopt", curve, "-nodes", "-keyout", "server.key", "-out",
                "server.csr", "-subj", "/CN=localhost"})
        && run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-out", "server.pem", "-days", "3", "-extfile", "server.ext"});
    if (!bOk)
        return;

    const auto cas = QSslCertificate::fromPath(caCertPath());
    const auto certs = QSslCertificate::fromPath(serverCertPath());
    QFile key(serverKeyPath());
    if (cas.isEmpty() || certs.isEmpty() || !key.open(QIODevice::ReadOnly)) {
        m_strError = QStringLiteral("openssl output unreadable");
        return;
    }
    m_ca = cas.first();
    m_serverCert = certs.first();
    // The algorithm has to match the "-newkey ec" above; a key of another kind would load as null.
    m_serverKey = QSslKey(&key, QSsl::Ec);
    if (m_serverKey.isNull())
        m_strError = QStringLiteral("server key unreadable");
}

bool TestCa::run(const QStringList& args)
{
    QProcess openssl;
    openssl.setWorkingDirectory(m_dir.path());
    // Puts what openssl writes to stderr into readAll(), so the error text below includes it.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), args);
    // A program that could not be started also makes waitForFinished() return false, so a missing
    // openssl is reported here too.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        m_strError = QStringLiteral("openssl %1 failed: %2")
                         .arg(args.value(0), QString::fromLocal8Bit(openssl.readAll()));
        return false;
    }
    return true;
}

void TestCa::trustInProcess() const
{
    trustBesidesTheSystem({m_ca});
}

QProcessEnvironment TestCa::environmentForChild() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildCaVariable, caCertPath());
    return env;
}

void TestCa::trustInChild()
{
    trustBesidesTheSystem(QSslCertificate::fromPath(qEnvironmentVariable(qPrintable(kChildCaVariable))));
}

bool TestCa::writeTrustFolder(const QString& strFolder) const
{
    QDir dir(strFolder);
    if (!dir.mkpath(QStringLiteral(".")))
        return false;
    const QDir system(QStringLiteral("/etc/ssl/certs"));
    for (const QFileInfo& info : system.entryInfoList({QStringLiteral("*.pem")}, QDir::Files)) {
        const QString strTarget = dir.filePath(info.fileName());
        // Files already there are kept, so the same folder can be filled again; QFile::copy()
        // never overwrites.
        if (!QFile::exists(strTarget) && !QFile::copy(info.absoluteFilePath(), strTarget))
            return false;
    }
    const QString strCa = dir.filePath(QStringLiteral("zentrovia-test-ca.pem"));
    // A folder filled earlier may hold another TestCa's certificate, and the copy below would fail
    // on the existing file.
    QFile::remove(strCa);
    if (!QFile::copy(caCertPath(), strCa))
        return false;
    QProcess rehash;
    // OpenSSL looks certificates up in a folder by names made from subject hashes, which rehash
    // creates as links.
    rehash.start(QStringLiteral("openssl"), {QStringLiteral("rehash"), dir.absolutePath()});
    return rehash.waitForFinished(60000) && rehash.exitCode() == 0;
}

bool TestCa::trustForStartedPrograms(const QString& strFolder) const
{
    // The variable is tested first, so without it no folder is written and nothing is mounted over
    // the machine's certificates.
    if (qgetenv("ZENTRO_NETNS") != "1" || !writeTrustFolder(strFolder))
        return false;
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("--bind"), strFolder, QStringLiteral("/etc/ssl/certs")});
    return mount.waitForFinished(10000) && mount.exitCode() == 0;
}
