#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "carchivewriter.h"
#include "cbackupfiles.h"
#include "cinstallationlock.h"
#include "crunwatchdog.h"
#include "logscrubber.h"
#include "updateconfig.h"
#include "updateinfo.h"

#include <QGuiApplication>
#include <QPointer>

#include <vector>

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

    // The update server's answer is a small JSON object; a larger one is a failed check.
    static constexpr qint64 kMaxAnswerSize = 1048576;
    // What the network layer may hold of the archive before it is written to disk: memory
    // stays bounded whatever the archive's size or the disk's speed. Much smaller costs
    // throughput, since Qt hands every read back to its network thread.
    static constexpr qint64 kArchiveBufferSize = 4194304;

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

    // Ends the log writer, waiting at most CBackupFiles::kStopWaitMs. False when it is
    // stuck (a file system that does not answer): the process must then end without it.
    bool stopLog() { return m_log.stop(); }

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
    // Ends the updated program, then schedules the replacement of its files; neither while
    // Quillane is open.
    void stopAndReplace();
    // Completes a replacement that a killed run cut short after its last file was in place.
    void finishCutShort();
    // Takes the installation's files; false (logged, with strLeft saying what is left undone)
    // while Quillane has them or has left a rollback unfinished.
    bool takeInstallation(const QString& strLeft);
    // Whether the offered update is to be downloaded now; not when its archive failed to
    // unpack before, nor while an update or a rollback is unfinished (logged).
    bool takeUpOffer();

    // Refuses an answer whose announced or received size passes kMaxAnswerSize.
    void limitAnswer(QNetworkReply* reply);
    // Moves what the download reply holds into the archive file.
    void onArchiveData(QNetworkReply* reply);
    void onArchiveHeaders(QNetworkReply* reply);
    // The archive could not be stored (disk full, write error, too large): no retry.
    void failDownload();
    // Ends a download still in progress when the run ends early; the partial archive goes.
    void abandonDownload();
    void logError(const QString& text);
    // Ends the network managers' threads and waits until they have left the process, so
    // that their exit handlers are done well before the process ends.
    void endNetwork();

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
    CArchiveWriter m_archive;    // "update.zip" as it arrives, with its checksum
    std::vector<char> m_vecChunk; // one read from the download reply
    bool m_bAbandoned = false;   // the run ended while the download was still running
    LogScrubber m_scrubber;      // keeps the configured addresses' secrets out of every line
    bool m_bAppAgreed = false;   // the main program agreed and quit: it must run again
    bool m_bRestartPending = true;
    bool m_bProgramEnded = false; // the replacement ended the updated program
    // Held while the archive is unpacked, and from before the updated program is ended until
    // its files are replaced; while Quillane holds it, the waiting files stay as they are.
    CInstallationLock m_installation;
};

#endif
