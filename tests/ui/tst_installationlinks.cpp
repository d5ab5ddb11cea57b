#include "cinstallationlinks.h"
#include "testenvironment.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

// The web pages the window opens, as the installation sets them in group [links] of
// config/installation.conf.
namespace {

class BrowserStandIn : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void openUrl(const QUrl& url) { urls << url; }
};

} // namespace

class TestInstallationLinks : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void passwordChange_data()
    {
        QTest::addColumn<QByteArray>("file"); // "-" for no file at all
        QTest::addColumn<QString>("url");     // "" for the delivered page
        QTest::newRow("no file") << QByteArray("-") << "";
        QTest::newRow("empty file") << QByteArray("") << "";
        QTest::newRow("other groups only") << QByteArray("[setTopBox]\ndefaultPassword=12345678\n") << "";
        QTest::newRow("https page") << QByteArray("[links]\npasswordChange=https://console.example.net/pwd?x=1\n")
                                    << "https://console.example.net/pwd?x=1";
        QTest::newRow("http page") << QByteArray("[links]\npasswordChange=http://10.0.0.5:8080/password\n")
                                   << "http://10.0.0.5:8080/password";
        QTest::newRow("blanks around") << QByteArray("[links]\npasswordChange=\"  https://a.example/p  \"\n")
                                       << "https://a.example/p";
        QTest::newRow("a file is no page") << QByteArray("[links]\npasswordChange=file:///etc/passwd\n") << "";
        QTest::newRow("a program is no page") << QByteArray("[links]\npasswordChange=/usr/bin/xterm\n") << "";
        QTest::newRow("no host") << QByteArray("[links]\npasswordChange=https:///path\n") << "";
        QTest::newRow("empty value") << QByteArray("[links]\npasswordChange=\n") << "";
        QTest::newRow("damaged file") << QByteArray("\x01\x02[links\npasswordChange") << "";
    }

    void passwordChange()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, url);
        const QString strPath = m_dir.filePath(QStringLiteral("installation.conf"));
        QFile::remove(strPath);
        if (file != "-") {
            QFile conf(strPath);
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write(file);
        }
        // An address that is refused says so once, and the delivered page stays.
        const bool bRefused = url.isEmpty() && file.contains("passwordChange=") && !file.endsWith("passwordChange=\n");
        if (bRefused || file.endsWith("passwordChange=\n"))
            QTest::ignoreMessage(QtWarningMsg, "installation.conf: links/passwordChange is no http(s) address; using the delivered one");
        const CInstallationLinks links(strPath, nullptr);
        QCOMPARE(links.passwordChangeUrl(), url.isEmpty() ? CInstallationLinks::deliveredPasswordChangeUrl() : QUrl(url));

        // The page opens in the system browser.
        BrowserStandIn browser;
        QDesktopServices::setUrlHandler(links.passwordChangeUrl().scheme(), &browser, "openUrl");
        QVERIFY(links.openPasswordChange());
        QDesktopServices::unsetUrlHandler(links.passwordChangeUrl().scheme());
        QCOMPARE(browser.urls, QList<QUrl>{links.passwordChangeUrl()});
    }

    // The delivered page lies on the console service of config/cloudServers.conf.
    void deliveredPage()
    {
        QCOMPARE(CInstallationLinks::deliveredPasswordChangeUrl(),
                 QUrl(QStringLiteral("https://console.zentrovia.example/account/password.html")));
    }
};

ZENTRO_TEST_GUI_MAIN(TestInstallationLinks)

#include "tst_installationlinks.moc"
