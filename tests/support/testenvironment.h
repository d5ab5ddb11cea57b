#ifndef TESTENVIRONMENT_H
#define TESTENVIRONMENT_H

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// Points XDG_DATA_HOME and XDG_CONFIG_HOME at a private temporary folder for the life of a
// test program, so no test reads or writes the real user's files. Construct it before the
// application object.
class TestEnvironment
{
public:
    TestEnvironment();

    QString root() const { return m_dir.path(); }
    QString dataHome() const { return m_dir.filePath(QStringLiteral("data")); }
    QString configHome() const { return m_dir.filePath(QStringLiteral("config")); }
    // Makes a working folder whose config/cloudServers.conf points the cloud and WeChat
    // services at strHost, and changes into it. Call before anything builds a cloud URL.
    bool pointCloudAt(const QString& strHost = QStringLiteral("localhost"));
    // True inside the private namespaces made by netns-run.
    static bool inPrivateNetwork();
    // For a program that a test starts (the Updater): off screen with the software
    // renderer, its temporary and runtime files in strTmpDir, and no proxy between it and
    // the test's local servers.
    static QProcessEnvironment programEnvironment(const QString& strTmpDir);

private:
    QTemporaryDir m_dir;
};

// Test entry points with a private environment; GUI tests render off screen unless the
// caller chose a platform (Xvfb). With bLocalCloud the working folder's endpoint file sends
// the cloud and WeChat requests to localhost, where the test's servers listen.
#define ZENTRO_TEST_MAIN_IMPL(AppClass, TestClass, bLocalCloud)                              \
    int main(int argc, char** argv)                                                          \
    {                                                                                        \
        TestEnvironment environment;                                                         \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                  \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                         \
        if ((bLocalCloud) && !environment.pointCloudAt())                                    \
            return 2;                                                                        \
        AppClass app(argc, argv);                                                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                             \
        TestClass test;                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                           \
        return QTest::qExec(&test, argc, argv);                                              \
    }

#define ZENTRO_TEST_MAIN_WITH(AppClass, TestClass) ZENTRO_TEST_MAIN_IMPL(AppClass, TestClass, false)
#define ZENTRO_TEST_MAIN_LOCAL_CLOUD(AppClass, TestClass) ZENTRO_TEST_MAIN_IMPL(AppClass, TestClass, true)
#define ZENTRO_TEST_MAIN(TestClass) ZENTRO_TEST_MAIN_WITH(QCoreApplication, TestClass)
#define ZENTRO_TEST_GUI_MAIN(TestClass) ZENTRO_TEST_MAIN_WITH(QGuiApplication, TestClass)

#endif
