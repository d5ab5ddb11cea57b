#include "mainwindow.h"

#include "cleftovers.h"
#include "cprocesslist.h"
#include "filereplacer.h"

#include <QDebug>

MainWindow::MainWindow(int& argc, char** argv, const QString& strAppDir, FileReplacer* pReplacer)
    : QGuiApplication(argc, argv)
    , m_pFileReplacer(pReplacer ? pReplacer : new FileReplacer)
    , m_strAppDir(strAppDir.isEmpty() ? applicationDirPath() : strAppDir)
{
    m_strParentDir = m_strAppDir.left(m_strAppDir.lastIndexOf(QLatin1Char('/')));
    m_log.shareLogOf(m_strAppDir);
    m_retryTimer.setInterval(kRetryMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &MainWindow::retryInstallation);
}

MainWindow::~MainWindow()
{
    delete m_pFileReplacer;
}

void MainWindow::openInstallation()
{
    const bool bWasBusy = installationBusy();
    m_installation.unlock();
    m_retryTimer.stop();
    if (!m_installation.tryLock(m_strAppDir)) {
        qDebug().noquote() << "the Updater is replacing files: waiting until it has ended";
        m_retryTimer.start();
    }
    if (installationBusy() != bWasBusy)
        emit installationBusyChanged();
}

void MainWindow::retryInstallation()
{
    if (!m_installation.tryLock(m_strAppDir))
        return;
    m_retryTimer.stop();
    emit installationBusyChanged();
}

void MainWindow::startFallback()
{
    // Files that the Updater is replacing (its pending backups among them) are not touched.
    if (installationBusy())
        return;
    // What a killed Updater left of its own files goes too, but only while no Updater runs:
    // a running one may be writing them, and removes them itself at its next start. (The
    // copies of the installation's files go with the rollback, under the installation's lock.)
    const QString strUpdater = m_strAppDir + QLatin1Char('/') + QLatin1String(FileReplacer::kUpdaterImage);
    if (CProcessList::findByExecutable(strUpdater).isEmpty()) {
        m_log.appendRemoved(QStringLiteral("Quillane removed what an ended Updater left: "), CLeftovers::removeUpdaterFiles(m_strAppDir));
    }
    QStringList failed;
    m_pFileReplacer->rollbackOldFiles(m_strAppDir, &failed);
    m_log.appendRemoved(QStringLiteral("Quillane's rollback removed: "), m_pFileReplacer->takeRemoved(m_strAppDir));
    // No writer thread runs in the tool: the entries are written here, before it quits.
    m_log.stop();
    if (failed != m_failedFiles) {
        m_failedFiles = failed;
        emit failedFilesChanged();
    }
    if (failed.isEmpty()) {
        emit replaceSuccessChanged();
        return;
    }
    qDebug().noquote() << "not rolled back:" << failed.join(QStringLiteral(", "));
}
