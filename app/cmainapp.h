#ifndef CMAINAPP_H
#define CMAINAPP_H

#include <QGuiApplication>
#include <QTranslator>

struct AppSettings;
class CAutoUpdate;
class CModuleManager;

// Path of "Zentrovia.conf" in the per-user data folder, fixed at its first call.
QString configFilePath();
// Folder of the running executable.
QString appDirPath();
// The program runs on the operator's PC, never on a set-top box.
constexpr bool isRunningOnStb()
{
    return false;
}
void setAppFont();
// Installs ":/language/zentro_<strLanguage>.qm" into translator; "" and "ZH" mean the
// built-in Chinese texts. The translator is removed from the application first.
bool loadTranslation(QTranslator& translator, const QString& strLanguage);

// The main program's application object: owns the settings record and the module manager
// for the whole run.
class CMainApp : public QGuiApplication
{
public:
    CMainApp(int& argc, char** argv);
    ~CMainApp() override;

    CModuleManager* moduleManager() const { return m_pModuleManager; }
    AppSettings* settings() const { return m_pSettings; }
    CAutoUpdate* autoUpdate() const { return m_pAutoUpdate; }

    void loadConfig();
    void saveConfig();
    void clearConfig();
    bool loadLanguage(const QString& strLanguage);

private:
    CModuleManager* m_pModuleManager = nullptr;
    AppSettings* m_pSettings = nullptr;
    CAutoUpdate* m_pAutoUpdate = nullptr;
    QTranslator m_translator;
};

#endif
