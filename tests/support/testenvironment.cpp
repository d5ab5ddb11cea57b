/*
 * Gives a test program, and the programs it starts, folders and settings of their own through
 * environment variables and the working folder. The constructor changes the environment of the
 * whole process, so code that reads these variables earlier still gets the old values. Everything
 * is kept below m_dir, which has to live as long as the paths are in use.
 */
#include "testenvironment.h"

#include <QDir>
#include <QFile>

TestEnvironment::TestEnvironment()
{
    QDir().mkpath(dataHome());
    QDir().mkpath(configHome());
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
    // Qt warns without a runtime folder, and GUI tests fail on warnings; the temporary
    // folder has the mode (0700) it asks for.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
}

bool TestEnvironment::inPrivateNetwork()
{
    return qgetenv("ZENTRO_NETNS") == "1";
}

QProcessEnvironment TestEnvironment::programEnvironment(const QString& strTmpDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), strTmpDir);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), strTmpDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    // Both spellings are removed because programs differ in which one they read.
    for (const char* pszProxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.remove(QLatin1String(pszProxy));
    return env;
}

bool TestEnvironment::pointCloudAt(const QString& strHost)
{
    QDir work(m_dir.filePath(QStringLiteral("work")));
    if (!work.mkpath(QStringLiteral("config")))
        return false;
    QFile conf(work.filePath(QStringLiteral("config/cloudServers.conf")));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    // arg() replaces both places marked %1, so the two services get the same host.
    conf.write(QStringLiteral("{\"cloudServer\":{\"domain\":\"%1\",\"intraIp\":\"127.0.0.1\"},"
                              "\"wechatServer\":{\"domain\":\"%1\"}}")
                   .arg(strHost)
                   .toUtf8());
    conf.close();
    // The working folder belongs to the whole process, so relative paths used after this resolve
    // below work.
    return QDir::setCurrent(work.path());
}
