#ifndef ROLLBACK_MAINWINDOW_H
#define ROLLBACK_MAINWINDOW_H

#include "cbackupfiles.h"
#include "cinstallationlock.h"

#include <QGuiApplication>
#include <QStringList>
#include <QTimer>

class FileReplacer;

// Quillane's application object: puts the "-old" files that the last update left beside it
// back into the installation folder, when the operator confirms in its dialog. The files it
// removes on the way are named in the Updater's log, "Updatalog.txt" beside it.
class MainWindow : public QGuiApplication
{
    Q_OBJECT
    // The files that could not be put back by the last rollback.
    Q_PROPERTY(QStringList failedFiles READ failedFiles NOTIFY failedFilesChanged)
    // The Updater is replacing files: the tool changes nothing until it has ended.
    Q_PROPERTY(bool installationBusy READ installationBusy NOTIFY installationBusyChanged)

public:
    // How often a busy installation is tried again.
    static constexpr int kRetryMs = 500;

    // strAppDir: the folder holding the "-old" files; empty for the program's own folder.
    // pReplacer: the object that carries out the file operations (owned); null for a plain
    // FileReplacer.
    MainWindow(int& argc, char** argv, const QString& strAppDir = QString(), FileReplacer* pReplacer = nullptr);
    ~MainWindow() override;

    QStringList failedFiles() const { return m_failedFiles; }
    bool installationBusy() const { return !m_installation.isLocked(); }

    // Takes the installation's files for this run of the tool (a hold from before is given
    // up and taken anew) and keeps them while the tool is open, so that an Updater run leaves
    // them alone. While the Updater holds them, installationBusy is true and they are tried
    // again every kRetryMs.
    void openInstallation();

    // Carries out the rollback: replaceSuccessChanged when every file was put back,
    // failedFilesChanged naming those that were not. Does nothing while the installation is
    // busy.
    Q_INVOKABLE void startFallback();

signals:
    void replaceSuccessChanged();
    void failedFilesChanged();
    void installationBusyChanged();

private:
    void retryInstallation();

    FileReplacer* m_pFileReplacer = nullptr;
    QString m_strAppDir;    // the tool's folder, which holds the "-old" files
    QString m_strParentDir; // the installation folder
    QStringList m_failedFiles;
    CInstallationLock m_installation;
    QTimer m_retryTimer;
    CBackupFiles m_log; // the Updater's log, which the tool's removals are added to
};

#endif
