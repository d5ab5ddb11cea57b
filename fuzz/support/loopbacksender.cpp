/*
 * Sends a batch through one UDP socket and uses a second, bound to its own port, to learn that the
 * batch was delivered.
 */
#include "loopbacksender.h"

#include "fuzzsupport.h"

#include <QHostAddress>

namespace {

// The largest payload of a UDP datagram over IPv4.
constexpr int kMaxDatagram = 65507;

} // namespace

LoopbackSender::LoopbackSender()
{
    // Port 0 lets the system pick a free port.
    if (!m_sender.bind(QHostAddress(QHostAddress::LocalHost), 0)
        || !m_marker.bind(QHostAddress(QHostAddress::LocalHost), 0))
        FuzzSupport::fail("cannot bind the loopback sockets");
}

void LoopbackSender::send(const QList<QByteArray>& datagrams, quint16 nPort)
{
    const QHostAddress loopback(QHostAddress::LocalHost);
    for (const QByteArray& datagram : datagrams) {
        if (datagram.size() <= kMaxDatagram)
            m_sender.writeDatagram(datagram, loopback, nPort);
    }
    m_sender.writeDatagram(QByteArray("marker"), loopback, m_marker.localPort());
    if (!m_marker.hasPendingDatagrams() && !m_marker.waitForReadyRead(5000))
        FuzzSupport::fail("the loopback marker did not arrive");
    // Emptied so that the next call cannot take an old marker for its own; reading one byte
    // discards the datagram's rest.
    while (m_marker.hasPendingDatagrams()) {
        char cByte;
        m_marker.readDatagram(&cByte, 1);
    }
}
