#include "mainwindow.h"

#include "carchivechecksum.h"
#include "cfailedoffer.h"
#include "cprocesslist.h"
#include "cudpthread.h"
#include "filereplacer.h"
#include "updatedatagram.h"
#include "zip.h"
#include "zipresponse.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <climits>

namespace {

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

MainWindow::MainWindow(int& argc, char** argv, int nWatchdogMs, int nStallMs)
    : QGuiApplication(argc, argv)
    , m_watchdog(nWatchdogMs, nStallMs)
{
    m_pCheckManager = new QNetworkAccessManager(this);
    connect(m_pCheckManager, &QNetworkAccessManager::finished, this, &MainWindow::onReplyFinished);
    m_pDownloadManager = new QNetworkAccessManager(this);
    connect(m_pDownloadManager, &QNetworkAccessManager::finished, this,
            &MainWindow::onDownloadFinished);

    m_strAppDir = applicationDirPath();
    m_strParentDir = m_strAppDir.left(m_strAppDir.lastIndexOf(QLatin1Char('/')));

    m_pUdpThread = new CUdpThread;
    connect(m_pUdpThread, &CUdpThread::downloadAgreed, this, &MainWindow::onDownloadAgreed);
    connect(m_pUdpThread, &CUdpThread::finishRequested, this, [this] { finishUpdate(false); });
    m_pFileReplacer = new FileReplacer;
    m_pConfDir = new QString(m_strAppDir);

    loadConfigAndCheck();

    m_log.setLogPath(m_strAppDir);
    m_log.start();

    connect(&m_watchdog, &CRunWatchdog::expired, this, [this] { finishUpdate(false); });
    m_watchdog.start();
}

MainWindow::~MainWindow()
{
    delete m_pUdpThread;
    delete m_pFileReplacer;
    delete m_pConfDir;
    delete m_pDownloadReply;
    // The last entries of the run are written before the process ends.
    m_log.stop();
}

void MainWindow::setProgress(qlonglong nProgress)
{
    if (nProgress == m_nProgress)
        return;
    m_nProgress = nProgress;
    emit progressChanged();
}

void MainWindow::loadConfigAndCheck()
{
    m_config = UpdateConfig::fromJson(readUpdateConf(*m_pConfDir));
    const QUrl url(m_config.checkAddress(), QUrl::TolerantMode);
    m_pCheckManager->get(QNetworkRequest(url));
}

void MainWindow::writeLog(const QString& text)
{
    m_log.appendLog(now(), text);
}

void MainWindow::onReplyFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "Error:" << reply->errorString();
        finishUpdate(false);
        return;
    }

    QByteArray body = reply->readAll();
    const int nNul = body.indexOf('\0');
    if (nNul >= 0)
        body.truncate(nNul);
    const QJsonDocument doc = QJsonDocument::fromJson(QString::fromUtf8(body).toUtf8());
    if (!doc.isObject())
        return; // nothing to act on: the watchdog ends the run

    m_update = UpdateInfo::fromJson(doc.object());
    qDebug().noquote() << "versionNumber:" << m_config.version << m_update.version
                       << m_update.hash;

    if (m_config.version < m_update.version) {
        // Checked before anything is asked or fetched: the name decides which program is
        // started again, and the archive comes only from a web server.
        if (!UpdateInfo::isPlainFileName(m_update.name)) {
            qDebug().noquote() << "Error: the program name is not a plain file name:"
                               << m_update.name;
            finishUpdate(false);
            return;
        }
        if (!UpdateInfo::isDownloadAddress(m_update.url)) {
            qDebug().noquote() << "Error: the archive address is not an HTTP address:"
                               << m_update.url;
            finishUpdate(false);
            return;
        }
        if (takeUpOffer()) {
            if (m_config.silent != 0)
                startDownload();
            else
                m_pUdpThread->sendQuery(QLatin1String(UpdateDatagram::kIsUpdated));
            return;
        }
    } else {
        qDebug() << "不需要更新关闭update";
    }

    // Files that an earlier run unpacked are swapped in now. The name chooses the program
    // that is ended and started again, so it must name a file of the installation folder.
    if (FileReplacer::hasPendingUpdate(m_strAppDir) && UpdateInfo::isPlainFileName(m_update.name)) {
        QTimer::singleShot(1000, this, &MainWindow::stopAndReplace);
        return;
    }
    finishUpdate(false);
}

bool MainWindow::takeUpOffer()
{
    if (!CFailedOffer::matches(m_strAppDir, m_update.version, m_update.hash))
        return true;
    const QString strWhy = QStringLiteral("version %1 (archive %2) is not downloaded again: its archive "
                                          "could not be unpacked (%3)")
                               .arg(m_update.version)
                               .arg(m_update.hash)
                               .arg(CFailedOffer::reason(m_strAppDir));
    m_log.appendLog(now(), strWhy);
    qDebug().noquote() << strWhy;
    return false;
}

void MainWindow::onDownloadAgreed()
{
    m_bAppAgreed = true;
    startDownload();
}

void MainWindow::startDownload()
{
    m_pDownloadReply = m_pDownloadManager->get(
        QNetworkRequest(QUrl(m_update.url, QUrl::TolerantMode)));
    connect(m_pDownloadReply, &QNetworkReply::downloadProgress, this,
            &MainWindow::updateProgressBar);
    m_watchdog.setTransferActive(true);
    if (m_config.silent == 0)
        emit showProgressbarChanged(true);
}

void MainWindow::updateProgressBar(qlonglong bytesReceived, qlonglong bytesTotal)
{
    if (bytesReceived > 0)
        m_watchdog.noteProgress();
    if (bytesTotal > 0)
        setProgress(bytesReceived * 100 / bytesTotal);
}

void MainWindow::onDownloadFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    m_watchdog.setTransferActive(false);
    m_log.appendLog(now(), QStringLiteral("===== 00000"));

    if (reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "Error:" << reply->errorString();
        if (m_nDownloadFailures > 5) {
            finishUpdate(false);
            return;
        }
        ++m_nDownloadFailures;
        startDownload();
        qDebug().noquote() << "下载6次失败后关闭:" << m_nDownloadFailures;
        return;
    }

    const QString strZip = archivePath();
    QFile file(strZip);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_log.appendLog(now(), QStringLiteral("===== 22222222"));
        file.write(reply->readAll());
        file.close();

        // Verified means: the archive reads back and its checksum is the announced one.
        quint32 nSum = 0;
        const bool bReadable = CArchiveChecksum::ofFile(strZip, &nSum);
        if (!bReadable || !m_update.hasHash || nSum != m_update.hash) {
            const QString strMessage = strZip + QStringLiteral("hash error:")
                + (bReadable ? QString::number(nSum) : QStringLiteral("unreadable"))
                + QStringLiteral(" | ")
                + (m_update.hasHash ? QString::number(m_update.hash) : QStringLiteral("none"));
            m_log.appendLog(now(), strMessage);
            qDebug().noquote() << strMessage;
            finishUpdate(false);
        } else {
            unpackUpdate();
        }
    } else {
        qDebug().noquote() << "cannot write" << strZip;
    }

    if (m_config.silent == 0)
        emit showProgressbarChanged(false);
}

void MainWindow::unpackUpdate()
{
    const QString strZip = archivePath();
    m_log.appendLog(now(), QStringLiteral("dir1:") + strZip + QStringLiteral("\ndir2:") + m_strAppDir);
    ZipResponse* pResponse = Zip::decompressionAsync(strZip, m_strAppDir);
    connect(pResponse, &ZipResponse::finished, this, [this, pResponse](bool bSuccess) {
        if (!bSuccess) {
            // The same archive would fail again: that offer is not taken up again.
            const QString strWhy = QStringLiteral("unpack failed: ") + pResponse->errorString();
            m_log.appendLog(now(), strWhy);
            qDebug().noquote() << strWhy;
            CFailedOffer::record(m_strAppDir, m_update.version, m_update.hash, pResponse->errorString());
        }
        pResponse->deleteLater();
        onCloseUpdateChanged(bSuccess);
    });
}

void MainWindow::onCloseUpdateChanged(bool bSuccess)
{
    // Only a complete extraction makes the new version the installed one.
    if (bSuccess) {
        recordNewVersion();
        CFailedOffer::clear(m_strAppDir);
    }
    m_log.appendLog(now(), QStringLiteral("================") + m_update.name);
    if (m_update.name == QLatin1String(kSameRunProgram) && FileReplacer::hasPendingUpdate(m_strAppDir)) {
        QTimer::singleShot(1000, this, &MainWindow::stopAndReplace);
        return;
    }
    finishUpdate(m_config.silent == 0);
}

void MainWindow::stopAndReplace()
{
    // Only the copy of the program that this installation runs is ended, politely first.
    m_bProgramEnded = true;
    CProcessList::endExecutable(m_strParentDir + QLatin1Char('/') + m_update.name);
    scheduleReplace();
}

void MainWindow::scheduleReplace()
{
    const quint32 nDelayMs = qBound<quint32>(200, m_config.startTime, INT_MAX);
    QTimer::singleShot(int(nDelayMs), this, [this] {
        QStringList failed;
        m_pFileReplacer->replaceNewFiles(m_strAppDir, &failed);
        if (!failed.isEmpty()) {
            const QString strWhy = QStringLiteral("not replaced, still waiting: ") + failed.join(QStringLiteral(", "));
            m_log.appendLog(now(), strWhy);
            qDebug().noquote() << strWhy;
        }
        finishUpdate(true);
    });
}

void MainWindow::recordNewVersion()
{
    writeUpdateConf(*m_pConfDir, m_config.installedObject(m_update.version, QDate::currentDate()));
}

void MainWindow::finishUpdate(bool restart)
{
    // Whichever way the run ends, what ended for the update runs again: the main program
    // when it agreed and quit, the updated program when the replacement ended it. A program
    // that did not end is not started a second time, whatever restart asks for.
    Q_UNUSED(restart)
    if (m_bRestartPending && (m_bAppAgreed || m_bProgramEnded)) {
        m_bRestartPending = false;
        QStringList programs;
        if (m_bAppAgreed)
            programs << QLatin1String(kMainProgram);
        if (m_bProgramEnded && UpdateInfo::isPlainFileName(m_update.name) && !programs.contains(m_update.name))
            programs << m_update.name;
        for (const QString& strProgram : qAsConst(programs))
            QProcess::startDetached(m_strParentDir + QLatin1Char('/') + strProgram, QStringList());
    }
    quit();
}

QString MainWindow::archivePath() const
{
    return m_strAppDir + QStringLiteral("/update.zip");
}
