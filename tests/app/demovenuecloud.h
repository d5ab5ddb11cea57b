#ifndef DEMOVENUECLOUD_H
#define DEMOVENUECLOUD_H

#include "cloudsimulator.h"
#include "testca.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// The cloud stand-in serving a copy of the demo venue over TLS on localhost:11443 (WeChat
// off), with its test CA trusted by this process. Uploads change the copy; reload() puts
// the venue back as delivered.
class DemoVenueCloud
{
public:
    bool start()
    {
        if (!m_ca.isValid()) {
            m_strError = m_ca.errorString();
            return false;
        }
        m_ca.trustInProcess();
        if (!reload())
            return false;
        CloudPorts ports;
        ports.nWechat = -1;
        if (!m_cloud.start(m_ca, ports)) {
            m_strError = m_cloud.errorString();
            return false;
        }
        return true;
    }

    bool reload()
    {
        const QDir demo(QStringLiteral(ZENTRO_CLOUDSIM_DEMO_DIR) + QStringLiteral("/venue"));
        for (const QFileInfo& file : demo.entryInfoList(QDir::Files)) {
            const QString strTarget = m_venue.filePath(file.fileName());
            QFile::remove(strTarget);
            if (!QFile::copy(file.absoluteFilePath(), strTarget)) {
                m_strError = QStringLiteral("cannot copy ") + file.fileName();
                return false;
            }
            QFile::setPermissions(strTarget, QFile::ReadOwner | QFile::WriteOwner);
        }
        if (!m_cloud.load(m_venue.path())) {
            m_strError = m_cloud.errorString();
            return false;
        }
        return true;
    }

    CloudSimulator& cloud() { return m_cloud; }
    QString errorString() const { return m_strError; }

    static constexpr int kClubId = 20871;

private:
    TestCa m_ca;
    QTemporaryDir m_venue;
    CloudSimulator m_cloud;
    QString m_strError;
};

#endif
