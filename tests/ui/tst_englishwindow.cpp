#include "cmainapp.h"
#include "cmodulemanager.h"
#include "mainwindowtest.h"
#include "testenvironment.h"

#include <QtTest>

// The real window in English: the language is switched before the scene loads, as the stored
// language is at a start, so every page is built in English from the first frame.
class TestEnglishWindow : public MainWindowTest
{
    Q_OBJECT

    QString text(const QString& strPath, const char* pszProperty = "text") const
    {
        return driver().property(strPath, pszProperty).toString();
    }

    // The labels of a group of the open template.
    QStringList labels(int nGroup) const
    {
        QStringList list;
        for (const Param& row : manager()->groupAt(nGroup).params)
            list << row.strLabel;
        return list;
    }

    QStringList values(int nGroup) const
    {
        QStringList list;
        for (const Param& row : manager()->groupAt(nGroup).params)
            list << row.strValue;
        return list;
    }

private slots:
    void initTestCase()
    {
        manager()->switchLanguage(QStringLiteral("EN"));
        QCOMPARE(manager()->language(), QStringLiteral("EN"));
        QVERIFY2(startUp(), qPrintable(errorString()));
    }

    void cleanup() { QVERIFY2(tidyUp(), qPrintable(errorString())); }

    void cleanupTestCase() { shutDown(); }

    // Before anybody logs in: the title, the login page and the home page behind it.
    void loginAndHomePage()
    {
        QCOMPARE(window()->title(), QStringLiteral("Zentrovia V2.1.87"));
        QVERIFY(isShown(QStringLiteral("inputDialog")));
        QCOMPARE(text(QStringLiteral("inputDialog/userInput"), "tipText"), QStringLiteral("Please input user name"));
        QCOMPARE(text(QStringLiteral("inputDialog/passwordInput"), "tipText"), QStringLiteral("Please input password"));
        QCOMPARE(text(QStringLiteral("inputDialog/accountInput"), "tipText"), QStringLiteral("Please input account or MAC"));
        // The captions beside the inputs have no English form.
        QCOMPARE(text(QStringLiteral("inputDialog/userInput"), "textTemp"), QStringLiteral("用户名  "));
        QVERIFY(!driver().screenshot(QStringLiteral("english login")).isEmpty());

        QCOMPARE(text(QStringLiteral("pageHome/homeTitle")), QStringLiteral("Zentrovia"));
        QCOMPARE(text(QStringLiteral("pageHome/loginName")), QStringLiteral("Login"));
        QCOMPARE(text(QStringLiteral("pageHome/languageSelector"), "caption"), QStringLiteral("English"));
        const QStringList tiles{"setTopBox", "controller", "spotlight", "touchScreen", "effector", "serialPort"};
        QStringList captions;
        for (const QString& strModule : tiles)
            captions << text(QStringLiteral("pageHome/tile_") + strModule, "caption");
        QCOMPARE(captions, (QStringList{"SetTopBox", "Controller", "Spotlight", "TouchScreen", "Effector", "SerialPort"}));
    }

    // The host group of the controller page names the sound effector's volume rows as the
    // music volume rows of the wall panel do; each edit still reaches its own row only.
    void controllerHostGroup()
    {
        // Remembered, so that the manager takes the venue.
        QVERIFY(driver().click(QStringLiteral("inputDialog/rememberBox")));
        QVERIFY(loginAsAdmin());
        QCOMPARE(manager()->clubId(), 20871);
        QVERIFY(waitForHomePage());
        QVERIFY(!driver().screenshot(QStringLiteral("english home")).isEmpty());
        QVERIFY(openModule(QStringLiteral("controller")));
        QCOMPARE(manager()->groupAt(4).strTitle, QStringLiteral("Host Sending:"));
        manager()->selectSubtype(4);
        settle(300);
        QVERIFY(!driver().screenshot(QStringLiteral("english controller host group")).isEmpty());

        const QStringList host = labels(4);
        QCOMPARE(host.count(QStringLiteral("MusicVolume+:")), 1);
        QCOMPARE(host.count(QStringLiteral("MusicVolume-:")), 1);
        QCOMPARE(host.indexOf(QStringLiteral("MusicVolume+:")), 11);
        QCOMPARE(host.indexOf(QStringLiteral("MusicVolume-:")), 12);
        QCOMPARE(labels(3).indexOf(QStringLiteral("MusicVolume+:")), 0);

        const QStringList wallBefore = values(3);
        QStringList expected = values(4);
        manager()->setTemplateProperty(QStringLiteral("MusicVolume+:"), QStringLiteral("FA 21 0B AF"));
        manager()->setTemplateProperty(QStringLiteral("MusicVolume-:"), QStringLiteral("FA 21 0C AF"));
        expected[11] = QStringLiteral("FA 21 0B AF");
        expected[12] = QStringLiteral("FA 21 0C AF");
        QCOMPARE(values(4), expected);
        QCOMPARE(values(3), wallBefore);
        QVERIFY(manager()->isTemplateModified());
        manager()->selectSubtype(0);
    }

    // Back to Chinese: the translator goes and the re-translated texts follow at once.
    void backToChinese()
    {
        manager()->switchLanguage(QStringLiteral("ZH"));
        QCOMPARE(manager()->language(), QStringLiteral("ZH"));
        QCOMPARE(text(QStringLiteral("pageHome/homeTitle")), QStringLiteral("朗梧管理系统"));
        QCOMPARE(text(QStringLiteral("pageHome/tile_effector"), "caption"), QStringLiteral("音效器模板"));
        QCOMPARE(text(QStringLiteral("inputDialog/userInput"), "tipText"), QStringLiteral("请输入用户名"));
        QCOMPARE(window()->title(), QStringLiteral("Zentrovia V2.1.87"));
        // A module page is built in the language in use when the module opens.
        QVERIFY(openModule(QStringLiteral("controller")));
        QCOMPARE(manager()->groupAt(4).strTitle, QStringLiteral("主机发送"));
        QVERIFY(labels(4).contains(QStringLiteral("音效器音量+:")));
    }
};

ZENTRO_TEST_MAIN_LOCAL_CLOUD(CMainApp, TestEnglishWindow)
#include "tst_englishwindow.moc"
