#include "updatedatagram.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QUdpSocket>

namespace {

QByteArray twoMembers(const char* first, const QString& strFirst, const char* second,
                      const QString& strSecond)
{
    QJsonObject obj;
    obj.insert(QLatin1String(first), strFirst);
    obj.insert(QLatin1String(second), strSecond);
    return QJsonDocument(obj).toJson(QJsonDocument::Compact);
}

} // namespace

QByteArray UpdateDatagram::question(const QString& strQuery, const QString& strToken)
{
    return twoMembers("query", strQuery, "time", strToken);
}

QByteArray UpdateDatagram::answer(const QString& strQuery, const QString& strCheck)
{
    return twoMembers("query", strQuery, "check", strCheck);
}

QJsonObject UpdateDatagram::parse(const QByteArray& data)
{
    return QJsonDocument::fromJson(data).object();
}

bool UpdateDatagram::isFromLoopback(const QHostAddress& sender)
{
    return sender.isEqual(QHostAddress(QHostAddress::LocalHost),
                          QHostAddress::ConvertV4MappedToIPv4);
}

bool UpdateDatagram::bindLoopback(QUdpSocket& socket, quint16 nPort)
{
    // No address sharing: another local program must not be able to bind the same port
    // and read the channel.
    const bool bBound = socket.bind(QHostAddress(QHostAddress::LocalHost), nPort);
    socket.setSocketOption(QAbstractSocket::MulticastTtlOption, 10);
    socket.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 0);
    return bBound;
}

bool UpdateDatagram::readNext(QUdpSocket& socket, QByteArray& data)
{
    const qint64 nSize = socket.pendingDatagramSize();
    data.resize(int(qMax<qint64>(nSize, 0)));
    QHostAddress sender;
    const qint64 nRead = socket.readDatagram(data.data(), data.size(), &sender);
    return nSize >= 0 && nRead == nSize && isFromLoopback(sender);
}

void UpdateDatagram::sendTwice(QUdpSocket& socket, const QByteArray& datagram, quint16 nPort)
{
    const QHostAddress loopback(QHostAddress::LocalHost);
    socket.writeDatagram(datagram, loopback, nPort);
    socket.writeDatagram(datagram, loopback, nPort);
}
