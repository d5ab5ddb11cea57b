/*
 * Brings the program up and down in a fixed order around one settings record. The constructor sets
 * the names that decide the data folder, then creates the update client, loads the settings and
 * builds the module manager, which reads them. Other code changes the record through settings()
 * and marks it modified; saveConfig() writes it only then.
 */
#include "cmainapp.h"

#include "appsettings.h"
#include "cautoupdate.h"
#include "cmodulemanager.h"
#include "csettingsfile.h"
#include "qhttpclient.h"

#include <QDir>
#include <QFont>
#include <QStandardPaths>

QString configFilePath()
{
    // The first call must come after the constructor has set the application name, which is part
    // of this folder.
    static const QString s_strPath = [] {
        const QString strDir = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
        QDir().mkpath(strDir);
        return strDir + QStringLiteral("/Zentrovia.conf");
    }();
    return s_strPath;
}

QString appDirPath()
{
    const QString strFile = QCoreApplication::applicationFilePath();
    const int nSlash = strFile.lastIndexOf(QLatin1Char('/'));
    return nSlash < 0 ? strFile : strFile.left(nSlash);
}

void setAppFont()
{
    QGuiApplication::setFont(QFont(QStringLiteral("幼圆"), -1, -1, false));
}

bool loadTranslation(QTranslator& translator, const QString& strLanguage)
{
    // Removed first, so Chinese or a failed load leaves the built-in texts showing.
    QCoreApplication::removeTranslator(&translator);
    if (strLanguage.isEmpty() || strLanguage == QLatin1String("ZH"))
        return true;
    if (!translator.load(QStringLiteral("zentro_") + strLanguage, QStringLiteral(":/language/")))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

CMainApp::CMainApp(int& argc, char** argv)
    : QGuiApplication(argc, argv)
{
    // The data folder is ~/.local/share/Zentrovia whatever the executable is called.
    setApplicationName(QStringLiteral("Zentrovia"));
    setOrganizationName(QString());

    // First: the Updater starts at every start of the program.
    m_pAutoUpdate = new CAutoUpdate(this);
    setAppFont();
    // The manager reads the stored login while it is being constructed. Until then moduleManager()
    // is null, which CAutoUpdate takes as start-up still running.
    loadConfig();
    // Last: the manager's constructor finds the venue and may log in with the stored user.
    m_pModuleManager = new CModuleManager(nullptr);
}

CMainApp::~CMainApp()
{
    saveConfig();
    delete m_pModuleManager;
    m_pModuleManager = nullptr;
    delete m_pSettings;
    m_pSettings = nullptr;
    delete m_pAutoUpdate;
    m_pAutoUpdate = nullptr;
    QHttpClient::clearNetworkManagers();
}

void CMainApp::loadConfig()
{
    // A repeated load refills the same record, so pointers from settings() stay valid.
    if (!m_pSettings)
        m_pSettings = new AppSettings;
    CSettingsFile::load(configFilePath(), *m_pSettings);
}

void CMainApp::saveConfig()
{
    if (!m_pSettings || !m_pSettings->modified)
        return;
    // A failed write keeps the flag, so the next save, at the latest the destructor's, tries
    // again.
    if (CSettingsFile::save(configFilePath(), *m_pSettings))
        m_pSettings->modified = false;
}

void CMainApp::clearConfig()
{
    // Does not depend on modified: cancellationLogin() empties the login without setting it.
    if (!m_pSettings)
        return;
    if (CSettingsFile::clear(configFilePath(), *m_pSettings))
        m_pSettings->modified = false;
}

bool CMainApp::loadLanguage(const QString& strLanguage)
{
    return loadTranslation(m_translator, strLanguage);
}
