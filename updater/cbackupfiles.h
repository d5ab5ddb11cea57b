#ifndef CBACKUPFILES_H
#define CBACKUPFILES_H

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <vector>

// One log entry: calendar time in whole seconds and its text.
struct LogEntry
{
    qint64 time = 0;
    QString text;
};

// Writes the Updater's log "Updatalog.txt" on a thread of its own, so that no file access
// happens in the event handlers; Quillane adds its entries to the same log. Entries are queued
// from any thread; each one is written as a header line with its local time followed by its
// text. A write that fails is reported on the debug output together with the entries it lost.
class CBackupFiles : public QThread
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxLogSize = 10485760; // 10 MiB
    static constexpr int kStopWaitMs = 1000;

    CBackupFiles();
    // Stops the writer as stop() does. A writer that is still stuck then (a file system that
    // does not answer) is cancelled, since a running thread cannot be destroyed.
    ~CBackupFiles() override;

    // Sets the log to dir + "/Updatalog.txt" and trims it. Call before start().
    void setLogPath(const QString& dir);
    // Sets the log as setLogPath does, without trimming it: for Quillane, which adds its
    // entries to the log that the Updater keeps (and trims at each of its starts).
    void shareLogOf(const QString& dir);
    QString logPath() const { return m_strLogPath; }

    // Queues one entry; returns at once. Addresses in the text lose their user-info and
    // password or token values.
    void appendLog(qint64 time, const QString& text);
    // Queues, at the current time, an entry of strWhat followed by the names of the files a
    // run removed; nothing when it removed none.
    void appendRemoved(const QString& strWhat, const QStringList& removed);

    // Ends the writer once it has written what is queued, waiting at most nWaitMs for it: a
    // file system that hangs must not keep the process (and its instance lock) alive. True
    // when the writer has ended. Without a started writer, the queue is written here.
    bool stop(int nWaitMs = kStopWaitMs);

    // "\n======= [2024-3-5 7:8:7] =======\n" for the local time of time.
    static QByteArray header(qint64 time);
    // The position of the first complete entry header at or after nFrom in data, or -1.
    static qint64 findHeader(const QByteArray& data, qint64 nFrom);
    // Cuts an oversized log at the first entry header at or after its last 10 MiB. The new
    // content replaces the old only when written completely. True when the file was cut.
    static bool trimLog(const QString& strPath);

protected:
    void run() override;

private:
    bool takeBatch();
    void writeBatch();

    std::atomic<bool> m_bStop{false};
    std::vector<LogEntry> m_vecPending;
    std::vector<LogEntry> m_vecWriting;
    QMutex m_mutex;            // guards m_vecPending and the exchange of the two vectors
    QWaitCondition m_wakeUp;   // cuts the writer's pause short when it is to stop
    QString m_strLogPath;
};

#endif
