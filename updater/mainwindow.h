#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "cbackupfiles.h"
#include "crunwatchdog.h"
#include "updateconfig.h"
#include "updateinfo.h"

#include <QGuiApplication>
#include <QPointer>

class CUdpThread;
class FileReplacer;
class QNetworkAccessManager;
class QNetworkReply;

// The Updater's application object. Its constructor reads the update configuration and
// sends the update check; the answer and everything after it arrive through the event loop.
// The only user interface is the progress window of an interactive download.
class MainWindow : public QGuiApplication
{
    Q_OBJECT
    Q_PROPERTY(qlonglong progress READ progress WRITE setProgress NOTIFY progressChanged)

public:
    static constexpr int kWatchdogMs = 480000; // a run ends at the latest this long after start
    static constexpr int kStallMs = 60000;     // ...unless a download received data this recently
    static constexpr const char* kMainProgram = "Zentrovia"; // answers on the update channel
    // The program whose files are replaced in the run that unpacked them.
    static constexpr const char* kSameRunProgram = "Vostrel";

    MainWindow(int& argc, char** argv, int nWatchdogMs = kWatchdogMs, int nStallMs = kStallMs);
    ~MainWindow() override;

    qlonglong progress() const { return m_nProgress; }
    void setProgress(qlonglong nProgress);

    // Reads the configuration into m_config and sends the update-check request.
    void loadConfigAndCheck();
    // Appends text to the log, stamped with the current time.
    void writeLog(const QString& text);
    void startDownload();
    // Hands the verified archive "update.zip" of the Updater folder to the unpacking.
    void unpackUpdate();
    // Ends the run, first starting again (at most once per process) what ended for the
    // update: the main program when it agreed and quit, the updated program when the
    // replacement ended it. Nothing else is started, whatever restart asks for.
    void finishUpdate(bool restart);
    // Replaces the waiting files after max(startTime, 200) ms, then ends the run.
    void scheduleReplace();

signals:
    void progressChanged();
    void showProgressbarChanged(bool isOpen);

public slots:
    void onReplyFinished(QNetworkReply* reply);
    void onDownloadFinished(QNetworkReply* reply);
    void updateProgressBar(qlonglong bytesReceived, qlonglong bytesTotal);
    // The unpacking has ended.
    void onCloseUpdateChanged(bool bSuccess);

private:
    QString archivePath() const;
    // Records the offered version as installed in "Update.conf".
    void recordNewVersion();
    void onDownloadAgreed();
    // Ends the updated program, then schedules the replacement of its files.
    void stopAndReplace();
    // Whether the offered update is to be downloaded now; not when its archive failed to
    // unpack before (logged).
    bool takeUpOffer();

    CUdpThread* m_pUdpThread = nullptr;
    FileReplacer* m_pFileReplacer = nullptr;
    QString* m_pConfDir = nullptr; // the folder whose "Update.conf" is read and written
    QNetworkAccessManager* m_pCheckManager = nullptr;
    QNetworkAccessManager* m_pDownloadManager = nullptr;
    QPointer<QNetworkReply> m_pDownloadReply;
    UpdateConfig m_config;
    UpdateInfo m_update;
    qlonglong m_nProgress = 0; // download progress in percent
    QString m_strAppDir;       // the Updater folder
    QString m_strParentDir;    // the installation folder
    CBackupFiles m_log;

    CRunWatchdog m_watchdog;
    int m_nDownloadFailures = 0; // never reset: one run downloads at most once, with retries
    bool m_bAppAgreed = false;   // the main program agreed and quit: it must run again
    bool m_bRestartPending = true;
    bool m_bProgramEnded = false; // the replacement ended the updated program
};

#endif
