/*
 * Exchanges questions and answers with the main program over a loopback UDP socket and reports the
 * outcome as signals. sendQuery sends the run's token with each question, and onReadyRead acts
 * only on answers that bring it back. Flags shared by the two decide whether an answer still
 * counts.
 */
#include "cudpthread.h"

#include "logscrubber.h"
#include "updatedatagram.h"

#include <QDateTime>
#include <QDebug>
#include <QUdpSocket>

CUdpThread::CUdpThread(QObject* parent)
    : QObject(parent)
    , m_pUdpSocket(new QUdpSocket)
    , m_strToken(QString::number(QDateTime::currentSecsSinceEpoch()))
{
    m_bBound = UpdateDatagram::bindLoopback(*m_pUdpSocket, UpdateDatagram::kUpdaterPort);
    // Kept at once, as a later socket error would replace the text.
    if (!m_bBound)
        m_strBindError = m_pUdpSocket->errorString();
    connect(m_pUdpSocket, &QUdpSocket::readyRead, this, &CUdpThread::onReadyRead);
}

CUdpThread::~CUdpThread()
{
    // Created without a parent, so Qt's object tree does not delete it.
    delete m_pUdpSocket;
}

void CUdpThread::sendQuery(const QString& strQuery)
{
    if (strQuery == QLatin1String(UpdateDatagram::kIsUpdated))
        m_bAsked = true;
    UpdateDatagram::sendTwice(*m_pUdpSocket, UpdateDatagram::question(strQuery, m_strToken),
                              UpdateDatagram::kMainProgramPort);
}

void CUdpThread::onReadyRead()
{
    while (m_pUdpSocket->hasPendingDatagrams()) {
        QByteArray data;
        // Reading comes before the m_bFinished test: a datagram left queued would keep this loop
        // running forever.
        if (!UpdateDatagram::readNext(*m_pUdpSocket, data) || m_bFinished)
            continue;
        const QJsonObject obj = UpdateDatagram::parse(data);
        const QString strQuery = obj.value(QLatin1String("query")).toString();
        const QString strCheck = obj.value(QLatin1String("check")).toString();

        // A missing or non-text "check" reads as empty, which never equals the token's digits.
        if (strCheck != m_strToken) {
            // Whatever arrived is shown on one line: a datagram must not forge lines of its own.
            qDebug().noquote() << "==== 校验错误" << m_strToken << LogScrubber::printable(strCheck);
            m_bFinished = true;
            emit finishRequested();
            return; // what is still pending is not looked at
        }
        if (strQuery == QLatin1String(UpdateDatagram::kIsUpdated)) {
            if (m_bAsked && !m_bDownloadStarted) {
                m_bDownloadStarted = true;
                emit downloadAgreed();
            }
        } else if (strQuery == QLatin1String(UpdateDatagram::kNoUpdated)) {
            // Unlike an agreement, this counts even if nothing was asked.
            m_bFinished = true;
            emit finishRequested();
        }
    }
}
