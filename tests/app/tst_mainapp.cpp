/*
 * Drives the application object through its paths, its settings file and its language switch,
 * checking both the state in memory and what a fresh read of the file gives. Qt Test runs the
 * private slots in the order they are declared, and they share one application and one settings
 * file. That order matters: the first-start case needs the file to be absent, and the clearing
 * case needs the user stored just before it.
 */
#include "appsettings.h"
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "csettingsfile.h"
#include "testenvironment.h"

#include <QFont>
#include <QSignalSpy>
#include <QtTest>

// The application object itself, constructed as the program does, in a private environment.
class TestMainApp : public QObject
{
    Q_OBJECT

    CMainApp* app() const { return static_cast<CMainApp*>(QCoreApplication::instance()); }

private slots:
    void buildConstantsAndPaths()
    {
        QVERIFY(!isRunningOnStb());
        QCOMPARE(configFilePath(), qEnvironmentVariable("XDG_DATA_HOME") + "/Zentrovia/Zentrovia.conf");
        // The directory is there before any save has been made, although the next test finds no
        // file in it yet.
        QVERIFY(QFileInfo(configFilePath()).dir().exists());
        QCOMPARE(appDirPath(), QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
        QCOMPARE(QGuiApplication::font().family(), QStringLiteral("幼圆"));
    }

    void firstStartWritesNothingUntilChanged()
    {
        QVERIFY(app()->settings());
        QCOMPARE(app()->settings()->userName, QString());
        QVERIFY(!app()->settings()->record);
        app()->saveConfig();
        QVERIFY(!QFile::exists(configFilePath()));

        // The fields are assigned directly, so the test raises modified itself; the save then
        // writes the file and lowers the flag.
        app()->settings()->userName = QStringLiteral("op");
        app()->settings()->password = QStringLiteral("pw-123456");
        app()->settings()->record = true;
        app()->settings()->modified = true;
        app()->saveConfig();
        QVERIFY(QFile::exists(configFilePath()));
        QVERIFY(!app()->settings()->modified);

        // This name is never saved, so getting "op" back shows that loadConfig replaces the values
        // in memory with those of the file.
        app()->settings()->userName = QStringLiteral("changed in memory");
        app()->loadConfig();
        QCOMPARE(app()->settings()->userName, QStringLiteral("op"));
        QCOMPARE(app()->settings()->password, QStringLiteral("pw-123456"));
    }

    void clearConfigLeavesMemoryAlone()
    {
        // EN is set in memory only. Finding it in the file afterwards shows that clearConfig
        // writes the current language out while it drops the stored login.
        app()->settings()->language = QStringLiteral("EN");
        app()->clearConfig();
        QCOMPARE(app()->settings()->userName, QStringLiteral("op"));
        // A separate object is filled from the file, because the live settings still hold the user
        // "op".
        AppSettings s;
        CSettingsFile::load(configFilePath(), s);
        QCOMPARE(s.userName, QString());
        QCOMPARE(s.language, QStringLiteral("EN"));
        QVERIFY(!s.record);
    }

    void loadLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << true << QStringLiteral("模板");
        QTest::newRow("ZH") << QStringLiteral("ZH") << true << QStringLiteral("模板");
        // Codes are case-sensitive, so "zh" fails where "ZH" succeeds. The Chinese text is still
        // expected, which means a failed load also takes away the XX translation installed before
        // it.
        QTest::newRow("lower-case zh") << QStringLiteral("zh") << false << QStringLiteral("模板");
        QTest::newRow("test language") << QStringLiteral("XX") << true << QStringLiteral("Template");
        QTest::newRow("missing") << QStringLiteral("FR") << false << QStringLiteral("模板");
    }

    void loadLanguage()
    {
        QFETCH(QString, language);
        QFETCH(bool, ok);
        QFETCH(QString, shown);
        QVERIFY(app()->loadLanguage(QStringLiteral("XX"))); // start from an installed one
        QCOMPARE(app()->loadLanguage(language), ok);
        // The Chinese text is itself the lookup key, so translate returns it unchanged when no
        // installed translation has an entry.
        QCOMPARE(QCoreApplication::translate("CModule", "模板"), shown);
    }

    // The language page's "EN": the translation is installed, the pages are told and the
    // choice is saved; the same choice again reloads it and tells nobody.
    void switchToEnglish()
    {
        CModuleManager* pManager = app()->moduleManager();
        // Earlier tests leave another language behind. Starting from ZH, with the spy made
        // afterwards, keeps this first switch out of the count.
        pManager->switchLanguage(QStringLiteral("ZH"));
        QCOMPARE(app()->settings()->language, QStringLiteral("ZH"));
        QSignalSpy changed(pManager, &CModuleManager::languageChanged);

        pManager->switchLanguage(QStringLiteral("EN"));
        QCOMPARE(QCoreApplication::translate("CModule", "模板"), QStringLiteral("Template (EN)"));
        QCOMPARE(pManager->language(), QStringLiteral("EN"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!app()->settings()->modified);
        AppSettings stored;
        QVERIFY(CSettingsFile::load(configFilePath(), stored));
        QCOMPARE(stored.language, QStringLiteral("EN"));

        pManager->switchLanguage(QStringLiteral("EN"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(QCoreApplication::translate("CModule", "模板"), QStringLiteral("Template (EN)"));
    }

    // The cloud's choice of language in a venue data reply takes the same path.
    void englishFromTheCloud()
    {
        CModuleManager* pManager = app()->moduleManager();
        pManager->switchLanguage(QStringLiteral("ZH"));
        pManager->setRecord(false);
        QCOMPARE(QCoreApplication::translate("CModule", "模板"), QStringLiteral("模板"));
        QSignalSpy changed(pManager, &CModuleManager::languageChanged);

        // The reply is handed to the handler directly, so no server is needed; its language field
        // alone must lead to the switch, the signal and the save.
        pManager->onCloudDataReply(true, R"({"query":"deviceTemplates","clubName":"店","language":"EN"})");
        QCOMPARE(QCoreApplication::translate("CModule", "模板"), QStringLiteral("Template (EN)"));
        QCOMPARE(changed.count(), 1);
        AppSettings stored;
        QVERIFY(CSettingsFile::load(configFilePath(), stored));
        QCOMPARE(stored.language, QStringLiteral("EN"));
    }
};

// The environment object comes first, so it is in place when the application is constructed and
// outlives it, locals being destroyed in reverse order. The platform variable must also be set by
// then, because Qt reads it while constructing the GUI application; a value given by the caller is
// kept. The exit code is the result of qExec, zero when no test failed.
int main(int argc, char** argv)
{
    TestEnvironment environment;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Q_INIT_RESOURCE(testlanguage);
    CMainApp app(argc, argv);
    TestMainApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainapp.moc"
