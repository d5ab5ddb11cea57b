#ifndef LOOPBACKSENDER_H
#define LOOPBACKSENDER_H

#include <QByteArray>
#include <QList>
#include <QUdpSocket>

// Sends datagrams from 127.0.0.1 to a port of this host, as another local program would, and
// returns once they have arrived: a marker sent after them to a socket of its own is waited
// for, and loopback delivers in order.
class LoopbackSender
{
public:
    LoopbackSender();
    void send(const QList<QByteArray>& datagrams, quint16 nPort);

private:
    QUdpSocket m_sender;
    QUdpSocket m_marker;
};

#endif
