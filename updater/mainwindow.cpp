#include "mainwindow.h"

#include "cfailedoffer.h"
#include "cleftovers.h"
#include "cprocesslist.h"
#include "cudpthread.h"
#include "filereplacer.h"
#include "networkthreads.h"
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
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <climits>

namespace {

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Marks a check reply that was cut off for passing the size limit.
const char* const kAnswerTooLarge = "answerTooLarge";
// The part of the check answer taken out of its reply so far.
const char* const kAnswerBody = "answerBody";
// What the network layer may hold of the check answer before it is taken out.
constexpr qint64 kAnswerBufferSize = 65536;

const char* const kUnpackUnfinished = "the unpacking did not complete";
const char* const kRollbackUnfinished = "a rollback by Quillane is unfinished";
const char* const kLeftWaiting = "not replaced, still waiting";

} // namespace

MainWindow::MainWindow(int& argc, char** argv, int nWatchdogMs, int nStallMs)
    : QGuiApplication(argc, argv)
    , m_watchdog(nWatchdogMs, nStallMs)
    , m_archive(readArchiveLimit(QStringLiteral("config/installation.conf")))
    , m_vecChunk(256 * 1024)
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
    connect(m_pUdpThread, &CUdpThread::finishRequested, this, [this] {
        abandonDownload();
        finishUpdate(false);
    });
    m_pFileReplacer = new FileReplacer;
    m_pConfDir = new QString(m_strAppDir);

    // A run killed while it downloaded, unpacked or replaced, or a Quillane killed while it
    // rolled back, left files that nothing else would ever remove (an archive, hidden copies
    // as large as the entries).
    m_log.appendRemoved(QStringLiteral("removed what an ended run left: "), CLeftovers::removeIn(m_strAppDir));
    finishCutShort();

    loadConfigAndCheck();

    m_log.setLogPath(m_strAppDir);
    m_log.start();

    connect(&m_watchdog, &CRunWatchdog::expired, this, [this] {
        abandonDownload();
        finishUpdate(false);
    });
    connect(&m_watchdog, &CRunWatchdog::ceilingReached, this, [this] {
        logError(QStringLiteral("run abandoned: still not done %1 ms after its start")
                     .arg(m_watchdog.ceilingMs()));
        abandonDownload();
        finishUpdate(false);
    });
    m_watchdog.start();
}

MainWindow::~MainWindow()
{
    // A run that never reached its end (no window) ends its network here.
    endNetwork();
    delete m_pUdpThread;
    delete m_pFileReplacer;
    delete m_pConfDir;
    delete m_pDownloadReply;
    // The last entries of the run are written before the process ends.
    m_log.stop();
    // An unpacking that the end of the run overtook still names its files: the installation
    // stays locked until it has ended (the application object would wait for it anyway).
    QThreadPool::globalInstance()->waitForDone();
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
    m_scrubber.addSecretsOf(m_config.url);
    const QUrl url(m_config.checkAddress(), QUrl::TolerantMode);
    limitAnswer(m_pCheckManager->get(QNetworkRequest(url)));
}

void MainWindow::limitAnswer(QNetworkReply* reply)
{
    // What arrives is taken out of the reply at once (the reply's own buffer is bounded and
    // would simply stop), so that a size past the limit shows and ends the transfer.
    reply->setReadBufferSize(kAnswerBufferSize);
    auto refuse = [reply](qint64 nSize) {
        if (nSize > kMaxAnswerSize && !reply->property(kAnswerTooLarge).toBool()) {
            reply->setProperty(kAnswerTooLarge, true);
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse] {
        refuse(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    connect(reply, &QIODevice::readyRead, reply, [reply, refuse] {
        if (reply->property(kAnswerTooLarge).toBool())
            return;
        QByteArray body = reply->property(kAnswerBody).toByteArray();
        reply->setProperty(kAnswerBody, QVariant()); // body alone holds it: no copy to grow it
        body += reply->read(kMaxAnswerSize + 1 - body.size());
        reply->setProperty(kAnswerBody, body);
        refuse(body.size() + reply->bytesAvailable());
    });
}

void MainWindow::writeLog(const QString& text)
{
    m_log.appendLog(now(), text);
}

void MainWindow::onReplyFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply->property(kAnswerTooLarge).toBool()) {
        logError(QStringLiteral("the update server's answer is larger than %1 bytes").arg(kMaxAnswerSize));
        finishUpdate(false);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "Error:" << m_scrubber.line(reply->errorString());
        finishUpdate(false);
        return;
    }

    QByteArray body = reply->property(kAnswerBody).toByteArray();
    body += reply->read(kMaxAnswerSize + 1 - body.size());
    if (body.size() > kMaxAnswerSize) {
        logError(QStringLiteral("the update server's answer is larger than %1 bytes").arg(kMaxAnswerSize));
        finishUpdate(false);
        return;
    }
    if (!UpdateInfo::fromAnswer(body, &m_update))
        return; // nothing to act on: the watchdog ends the run

    m_scrubber.addSecretsOf(m_update.url);
    qDebug().noquote() << "versionNumber:" << m_config.version << m_update.version
                       << m_update.hash;

    if (m_config.version < m_update.version) {
        // Checked before anything is asked or fetched: the name decides which program is
        // started again, and the archive comes only from a web server, over TLS whenever
        // the answer came over TLS.
        if (!UpdateInfo::isPlainFileName(m_update.name)) {
            qDebug().noquote() << "Error: the program name is not a plain file name:"
                               << m_scrubber.line(m_update.name);
            finishUpdate(false);
            return;
        }
        if (!UpdateInfo::isDownloadAddress(m_update.url)) {
            qDebug().noquote() << "Error: the archive address is not an HTTP address:"
                               << m_scrubber.line(m_update.url);
            finishUpdate(false);
            return;
        }
        if (!UpdateInfo::keepsTransportSecurity(m_update.url, reply->url())) {
            qDebug().noquote() << "Error: the update check was made over HTTPS, the archive "
                                  "address is not HTTPS:"
                               << m_scrubber.line(m_update.url);
            finishUpdate(false);
            return;
        }
        if (takeUpOffer()) {
            if (m_config.silent != 0) {
                startDownload();
            } else if (!m_pUdpThread->isBound()) {
                // The main program's answer could not be heard: it is not asked to quit,
                // and the update waits for a run that can ask.
                logError(QStringLiteral("the update channel cannot receive on UDP port %1 (%2): "
                                        "the update is not offered")
                             .arg(UpdateDatagram::kUpdaterPort)
                             .arg(m_pUdpThread->bindError()));
                finishUpdate(false);
            } else {
                m_pUdpThread->sendQuery(QLatin1String(UpdateDatagram::kIsUpdated));
            }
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
    // One update at a time: the files of an update cut short, or of one being rolled back,
    // are not mixed with those of the next.
    QString strBusy;
    if (FileReplacer::isRollbackUnfinished(m_strAppDir))
        strBusy = QLatin1String(kRollbackUnfinished);
    else if (FileReplacer::isUpdateUnfinished(m_strAppDir))
        strBusy = QStringLiteral("the update before is not completely installed");
    if (!strBusy.isEmpty()) {
        const QString strWhy = QStringLiteral("version %1 is not downloaded now: %2").arg(m_update.version).arg(strBusy);
        m_log.appendLog(now(), strWhy);
        qDebug().noquote() << strWhy;
        return false;
    }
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
    // The archive goes to disk as it arrives; it is never held whole in memory.
    if (!m_archive.open(archivePath())) {
        failDownload();
        return;
    }
    QNetworkReply* reply = m_pDownloadManager->get(
        QNetworkRequest(QUrl(m_update.url, QUrl::TolerantMode)));
    m_pDownloadReply = reply;
    // The network layer pauses the transfer rather than buffer more than this.
    reply->setReadBufferSize(kArchiveBufferSize);
    connect(reply, &QNetworkReply::downloadProgress, this, &MainWindow::updateProgressBar);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { onArchiveHeaders(reply); });
    connect(reply, &QIODevice::readyRead, this, [this, reply] { onArchiveData(reply); });
    m_watchdog.setTransferActive(true);
    if (m_config.silent == 0)
        emit showProgressbarChanged(true);
}

void MainWindow::updateProgressBar(qlonglong bytesReceived, qlonglong bytesTotal)
{
    if (bytesTotal > 0)
        setProgress(bytesReceived * 100 / bytesTotal);
}

void MainWindow::onArchiveHeaders(QNetworkReply* reply)
{
    if (reply != m_pDownloadReply || m_archive.hasFailed())
        return;
    // Only an archive's size counts: an error page goes the way of a failed attempt.
    const int nStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool bKnown = false;
    const qint64 nSize = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&bKnown);
    if (nStatus >= 200 && nStatus < 300 && bKnown && !m_archive.acceptsSize(nSize))
        reply->abort(); // reported by onDownloadFinished
}

void MainWindow::onArchiveData(QNetworkReply* reply)
{
    if (reply != m_pDownloadReply || m_archive.hasFailed() || !m_archive.isOpen())
        return;
    for (;;) {
        const qint64 nRead = reply->read(m_vecChunk.data(), qint64(m_vecChunk.size()));
        if (nRead <= 0)
            return;
        // Data arrived: the watchdog lets a download that keeps receiving go on (Qt holds
        // its progress signal back, so this is the place that sees every piece).
        m_watchdog.noteProgress();
        if (!m_archive.append(m_vecChunk.data(), nRead)) {
            reply->abort(); // reported by onDownloadFinished
            return;
        }
    }
}

void MainWindow::onDownloadFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != m_pDownloadReply)
        return;
    m_watchdog.setTransferActive(false);
    if (m_bAbandoned) {
        m_archive.discard();
        return;
    }
    m_log.appendLog(now(), QStringLiteral("===== 00000"));

    if (reply->error() == QNetworkReply::NoError)
        onArchiveData(reply); // whatever arrived with the end
    if (m_archive.hasFailed()) {
        failDownload();
        return;
    }

    if (reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "Error:" << m_scrubber.line(reply->errorString());
        if (m_nDownloadFailures > 5) {
            m_archive.discard();
            finishUpdate(false);
            return;
        }
        ++m_nDownloadFailures;
        startDownload();
        qDebug().noquote() << "下载6次失败后关闭:" << m_nDownloadFailures;
        return;
    }

    if (!m_archive.commit()) {
        failDownload();
        return;
    }
    const QString strZip = archivePath();
    m_log.appendLog(now(), QStringLiteral("===== 22222222"));

    // Verified means: every byte was stored and its checksum, computed as it arrived, is
    // the announced one.
    const quint32 nSum = m_archive.checksum();
    if (!m_update.hasHash || nSum != m_update.hash) {
        const QString strMessage = strZip + QStringLiteral("hash error:") + QString::number(nSum)
            + QStringLiteral(" | ")
            + (m_update.hasHash ? QString::number(m_update.hash) : QStringLiteral("none"));
        m_log.appendLog(now(), strMessage);
        qDebug().noquote() << strMessage;
        finishUpdate(false);
    } else {
        unpackUpdate();
    }

    if (m_config.silent == 0)
        emit showProgressbarChanged(false);
}

void MainWindow::failDownload()
{
    const QString strError = m_archive.errorString();
    if (m_pDownloadReply && !m_pDownloadReply->isFinished()) {
        m_bAbandoned = true;
        m_pDownloadReply->abort();
    }
    m_archive.discard();
    logError(strError);
    if (m_config.silent == 0)
        emit showProgressbarChanged(false);
    finishUpdate(false);
}

void MainWindow::abandonDownload()
{
    if (!m_pDownloadReply || m_pDownloadReply->isFinished())
        return;
    m_bAbandoned = true;
    m_pDownloadReply->abort();
    m_archive.discard();
}

void MainWindow::logError(const QString& text)
{
    const QString strLine = m_scrubber.line(text);
    qDebug().noquote() << "Error:" << strLine;
    m_log.appendLog(now(), strLine);
}

void MainWindow::endNetwork()
{
    // Each manager ends its thread and stays usable (a further request would start the
    // thread again). Nothing the run waits for is left on them: a download still running at
    // the end was abandoned first, and a check still unanswered is not waited for any more.
    m_pCheckManager->clearConnectionCache();
    m_pDownloadManager->clearConnectionCache();
    if (!NetworkThreads::waitUntilGone())
        qDebug() << "network threads still running at the end of the run";
}

void MainWindow::unpackUpdate()
{
    const QString strZip = archivePath();
    // Quillane neither rolls back while files are unpacked nor leaves a rollback half done
    // under new waiting files: the offer is taken up again by a later run.
    if (!takeInstallation(QStringLiteral("not unpacked, the offer is taken up again later"))) {
        QFile::remove(strZip);
        finishUpdate(m_config.silent == 0);
        return;
    }
    // An update whose run ended before it could record its completion is complete: the new
    // waiting files are not taken for its own.
    m_pFileReplacer->settleLastUpdate(m_strAppDir);
    m_log.appendLog(now(), QStringLiteral("dir1:") + strZip + QStringLiteral("\ndir2:") + m_strAppDir);
    // The offer counts as failed until the unpacking completes: a run that dies while it
    // unpacks (killed, out of memory, power lost) must not make every later start fetch the
    // same archive and die again. Before the files are named, the record says which: a run
    // that dies while naming them leaves a part of the set that the next run removes.
    if (!CFailedOffer::record(m_strAppDir, m_update.version, m_update.hash, QLatin1String(kUnpackUnfinished)))
        logError(QStringLiteral("cannot record the offer before unpacking it"));
    const QString strDir = m_strAppDir;
    const quint32 nVersion = m_update.version;
    const quint32 nHash = m_update.hash;
    ZipResponse* pResponse = Zip::decompressionAsync(strZip, m_strAppDir, [strDir, nVersion, nHash](const QStringList& names) {
        return CFailedOffer::record(strDir, nVersion, nHash, QLatin1String(kUnpackUnfinished), names);
    });
    connect(pResponse, &ZipResponse::finished, this, [this, pResponse](bool bSuccess) {
        m_installation.unlock();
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
    // Only a complete extraction makes the new version the installed one. The record of the
    // unpacking goes first: a run ended in between takes the offer up again, whereas the
    // record kept beside the new version would have the complete set removed.
    if (bSuccess) {
        CFailedOffer::clear(m_strAppDir);
        recordNewVersion();
    }
    m_log.appendLog(now(), QStringLiteral("================") + m_update.name);
    if (m_update.name == QLatin1String(kSameRunProgram) && FileReplacer::hasPendingUpdate(m_strAppDir)) {
        QTimer::singleShot(1000, this, &MainWindow::stopAndReplace);
        return;
    }
    finishUpdate(m_config.silent == 0);
}

void MainWindow::finishCutShort()
{
    // A replacement killed after the last of its files had left its waiting name leaves no
    // "-new" file that would call the replacement again: its backups would stay pending and
    // the update unfinished for ever, holding back every later one. Only names in the Updater
    // folder are left to give, so the program is not ended for it. While Quillane holds the
    // installation, a later run does it.
    if (!FileReplacer::isCutShort(m_strAppDir) || !m_installation.tryLock(m_strAppDir))
        return;
    if (m_pFileReplacer->finishCutShort(m_strAppDir))
        m_log.appendLog(now(), QStringLiteral("completed the replacement that an ended run cut short"));
    m_log.appendRemoved(QStringLiteral("the completion of the replacement cut short removed: "), m_pFileReplacer->takeRemoved(m_strAppDir));
    m_installation.unlock();
}

bool MainWindow::takeInstallation(const QString& strLeft)
{
    QString strWhy;
    if (!m_installation.tryLock(m_strAppDir)) {
        strWhy = QStringLiteral("the installation is in use by Quillane: ");
    } else if (FileReplacer::isRollbackUnfinished(m_strAppDir)) {
        // Its backups are still to be put back: the next Quillane run finishes it first.
        m_installation.unlock();
        strWhy = QLatin1String(kRollbackUnfinished) + QStringLiteral(": ");
    } else {
        return true;
    }
    strWhy += strLeft;
    m_log.appendLog(now(), strWhy);
    qDebug().noquote() << strWhy;
    return false;
}

void MainWindow::stopAndReplace()
{
    // A rollback may be under way: the program is not even ended then.
    if (!takeInstallation(QLatin1String(kLeftWaiting))) {
        finishUpdate(false);
        return;
    }
    // Only the copy of the program that this installation runs is ended, politely first.
    m_bProgramEnded = true;
    CProcessList::endExecutable(m_strParentDir + QLatin1Char('/') + m_update.name);
    scheduleReplace();
}

void MainWindow::scheduleReplace()
{
    const quint32 nDelayMs = qBound<quint32>(200, m_config.startTime, INT_MAX);
    QTimer::singleShot(int(nDelayMs), this, [this] {
        if (!takeInstallation(QLatin1String(kLeftWaiting))) {
            finishUpdate(true);
            return;
        }
        QStringList failed;
        m_pFileReplacer->replaceNewFiles(m_strAppDir, &failed);
        m_installation.unlock();
        m_log.appendRemoved(QStringLiteral("the replacement removed: "), m_pFileReplacer->takeRemoved(m_strAppDir));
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
    endNetwork();
    quit();
}

QString MainWindow::archivePath() const
{
    return m_strAppDir + QStringLiteral("/update.zip");
}
