/*
 * Copies the demo venue into a temporary folder and has the simulated cloud serve that copy.
 * start() goes through certificate, copy and server in that order, and a step that fails leaves
 * its message in m_strError and ends the sequence. Uploads are plain HTTP posts marked by their
 * query, which uploads() filters by and uploadAsAnotherInstaller() writes.
 */
#include "demovenuecloud.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

bool DemoVenueCloud::start(bool bSongService)
{
    if (!m_ca.isValid()) {
        m_strError = m_ca.errorString();
        return false;
    }
    // Comes before the server starts, so this process's own clients accept its certificate from
    // the first connection.
    m_ca.trustInProcess();
    if (!reload())
        return false;
    CloudPorts ports;
    if (!bSongService)
        ports.nWechat = -1;
    if (!m_cloud.start(m_ca, ports)) {
        m_strError = m_cloud.errorString();
        return false;
    }
    return true;
}

bool DemoVenueCloud::reload()
{
    // The demo's own venue and the venues of its sub-folders, each copied file by file.
    const QDir demo(QStringLiteral(ZENTRO_CLOUDSIM_DEMO_DIR) + QStringLiteral("/venue"));
    // The empty name stands for the venue folder itself. Only direct sub-folders are added, so
    // anything nested deeper is not copied.
    QStringList folders{QString()};
    for (const QString& strSub : demo.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders << strSub;
    for (const QString& strFolder : folders) {
        const QDir from(demo.filePath(strFolder));
        const QDir to(m_venue.filePath(strFolder));
        if (!QDir().mkpath(to.path())) {
            m_strError = QStringLiteral("cannot make ") + to.path();
            return false;
        }
        for (const QFileInfo& file : from.entryInfoList(QDir::Files)) {
            const QString strTarget = to.filePath(file.fileName());
            // QFile::copy() refuses to overwrite, so on a second reload() the old copy has to go
            // first; on the first there is nothing to remove and the result does not matter.
            QFile::remove(strTarget);
            if (!QFile::copy(file.absoluteFilePath(), strTarget)) {
                m_strError = QStringLiteral("cannot copy ") + file.fileName();
                return false;
            }
            // The copies are changed by uploads and by tests.
            QFile::setPermissions(strTarget, QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    if (!m_cloud.load(m_venue.path())) {
        m_strError = m_cloud.errorString();
        return false;
    }
    return true;
}

QList<HttpRequest> DemoVenueCloud::uploads() const
{
    QList<HttpRequest> list;
    for (const CloudRequest& r : m_cloud.requests()) {
        if (r.request.query().queryItemValue(QStringLiteral("method")) == QLatin1String("set_param"))
            list << r.request;
    }
    return list;
}

bool DemoVenueCloud::uploadAsAnotherInstaller(const QString& strModule, const QJsonArray& entries, int nClub)
{
    const QJsonObject upload{{"query", "setTemplate"}, {"module", strModule}, {"data", entries}};
    // For club 20871 the query ends in "clubid=20871"; its "method=set_param" is what makes
    // uploads() count this post too.
    QNetworkRequest request(QUrl(m_cloud.cloudBase()
                                 + QStringLiteral("deviceconfig.html?method=set_param&module=%1&clubid=%2")
                                       .arg(strModule)
                                       .arg(nClub)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    QNetworkAccessManager client;
    QNetworkReply* pReply = client.post(request, QJsonDocument(upload).toJson(QJsonDocument::Indented));
    QEventLoop loop;
    QObject::connect(pReply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Bounds the wait at 15 seconds. With the loop as context, the timer is dropped if the reply
    // comes first and the loop is gone.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    // After a timeout error() can still be NoError, so isFinished() is what tells an unanswered
    // post from an accepted one.
    const bool bOk = pReply->isFinished() && pReply->error() == QNetworkReply::NoError;
    if (!bOk)
        m_strError = pReply->errorString();
    delete pReply;
    return bOk;
}
