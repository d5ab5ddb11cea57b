#include "cautoupdate.h"

#include "cmainapp.h"
#include "cmodulemanager.h"
#include "cprocesslist.h"
#include "filereplacer.h"
#include "updatedatagram.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QUdpSocket>

namespace {

constexpr int kQuitPollMs = 100;

} // namespace

bool isProcessRunning(const QString& strImage)
{
    return CProcessList::isRunning(strImage);
}

CAutoUpdate::CAutoUpdate(CMainApp* pApp, const QString& strAppDir)
    : m_pApp(pApp)
    , m_strAppDir(strAppDir.isEmpty() ? appDirPath() : strAppDir)
{
    m_pUdpSocket = new QUdpSocket;
    connect(m_pUdpSocket, &QUdpSocket::readyRead, this, &CAutoUpdate::onReadyRead);
    m_bBound = UpdateDatagram::bindLoopback(*m_pUdpSocket, UpdateDatagram::kMainProgramPort);

    m_checkTimer.setInterval(kCheckIntervalMs);
    m_checkTimer.setSingleShot(true);
    connect(&m_checkTimer, &QTimer::timeout, this, &CAutoUpdate::onCheckTimer);

    m_quitTimer.setInterval(kQuitPollMs);
    connect(&m_quitTimer, &QTimer::timeout, this, &CAutoUpdate::quitWhenRunning);

    startUpdater();
}

CAutoUpdate::~CAutoUpdate()
{
    delete m_pUdpSocket;
}

void CAutoUpdate::startUpdater()
{
    const QString strImage = QLatin1String(FileReplacer::kUpdaterImage);
    m_strDownloadedUpdater = m_strAppDir + QLatin1Char('/') + strImage;
    m_strNewUpdater = m_strAppDir + QLatin1Char('/') + strImage + QLatin1Char('/') + strImage
        + QLatin1String(FileReplacer::kNewSuffix);
    m_strUpdater = m_strAppDir + QLatin1Char('/') + strImage + QLatin1Char('/') + strImage;

    m_checkTimer.start();
    if (QFileInfo(m_strUpdater).isFile())
        QProcess::startDetached(m_strUpdater, QStringList());
}

void CAutoUpdate::onCheckTimer()
{
    if (isProcessRunning(QLatin1String(FileReplacer::kUpdaterImage))) {
        m_checkTimer.start();
        return;
    }
    m_checkTimer.stop();

    // The Updater has ended: its executable may be replaced. Each source is copied over it in
    // one step and deleted only then; a source that could not be applied stays for the next
    // start. The Updater's own folder comes last and wins.
    for (const QString& strSource : {m_strDownloadedUpdater, m_strNewUpdater}) {
        if (!QFileInfo(strSource).isFile())
            continue; // in this layout the first source's name is the Updater's folder
        if (FileReplacer::installFile(strSource, m_strUpdater))
            QFile::remove(strSource);
        else
            qDebug().noquote() << "the Updater could not be replaced from" << strSource;
    }
}

void CAutoUpdate::onReadyRead()
{
    while (m_pUdpSocket->hasPendingDatagrams()) {
        QByteArray data;
        if (!UpdateDatagram::readNext(*m_pUdpSocket, data))
            continue;
        const QJsonObject obj = UpdateDatagram::parse(data);
        m_strToken = obj.value(QLatin1String("time")).toString();
        if (obj.value(QLatin1String("query")).toString() != QLatin1String(UpdateDatagram::kIsUpdated))
            continue;
        // Quitting now would throw the operator's template edits away. Without an answer
        // the Updater leaves the update for its run at the next start.
        if (hasUnsavedChanges()) {
            qDebug() << "update postponed: template changes are not saved";
            continue;
        }
        sendReply(QLatin1String(UpdateDatagram::kIsUpdated));
        requestQuit();
    }
}

void CAutoUpdate::sendReply(const QString& strQuery)
{
    UpdateDatagram::sendTwice(*m_pUdpSocket, UpdateDatagram::answer(strQuery, m_strToken),
                              UpdateDatagram::kUpdaterPort);
}

bool CAutoUpdate::hasUnsavedChanges() const
{
    const CModuleManager* pManager = m_pApp ? m_pApp->moduleManager() : nullptr;
    return pManager && pManager->isTemplateModified();
}

void CAutoUpdate::requestQuit()
{
    m_bQuitPending = true;
    quitWhenRunning();
}

void CAutoUpdate::quitWhenRunning()
{
    // The start-up pumps events before the event loop runs (the manager's constructor);
    // a quit asked for then would be forgotten, so it waits for the loop.
    const bool bStarted = !m_pApp || m_pApp->moduleManager();
    if (bStarted && QThread::currentThread()->loopLevel() > 0) {
        m_quitTimer.stop();
        QCoreApplication::quit();
    } else if (!m_quitTimer.isActive()) {
        m_quitTimer.start();
    }
}
