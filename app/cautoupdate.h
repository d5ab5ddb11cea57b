#ifndef CAUTOUPDATE_H
#define CAUTOUPDATE_H

#include <QObject>
#include <QString>
#include <QTimer>

class CMainApp;
class QUdpSocket;

// Whether a program of this user with the executable name strImage runs.
bool isProcessRunning(const QString& strImage);

// The main program's update client: starts the Updater at every start of the main program,
// replaces the Updater's executable from a waiting new copy once the Updater has ended (the
// Updater cannot replace its own file), and answers the Updater's question on the loopback
// update channel.
class CAutoUpdate : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCheckIntervalMs = 5000;

    // strAppDir: the installation folder; empty for the folder of the running executable.
    explicit CAutoUpdate(CMainApp* pApp, const QString& strAppDir = QString());
    ~CAutoUpdate() override;

    // Sets the paths, arms the check and starts the Updater when it is installed.
    void startUpdater();
    // Sends strQuery with the last token received, twice, to the Updater.
    void sendReply(const QString& strQuery);

    QString token() const { return m_strToken; }
    bool isBound() const { return m_bBound; }
    // The Updater's question was answered and the program is to quit once its event loop runs.
    bool isQuitPending() const { return m_bQuitPending; }

public slots:
    void onCheckTimer();
    void onReadyRead();

private:
    // Asks the application to quit as soon as its event loop runs: an answer that arrives
    // while the start-up still pumps events must not be lost.
    void requestQuit();
    void quitWhenRunning();
    bool hasUnsavedChanges() const;

    CMainApp* m_pApp = nullptr;
    QUdpSocket* m_pUdpSocket = nullptr;
    QString m_strToken;              // the last token received on the channel
    QString m_strDownloadedUpdater;  // a new Updater placed in the installation folder
    QString m_strNewUpdater;         // a new Updater unpacked by the Updater itself
    QString m_strUpdater;            // the installed Updater, the one that is started
    QTimer m_checkTimer;

    QString m_strAppDir;
    QTimer m_quitTimer;
    bool m_bBound = false;
    bool m_bQuitPending = false;
};

#endif
