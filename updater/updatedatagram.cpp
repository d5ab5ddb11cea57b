#include "updatedatagram.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUdpSocket>

namespace {

// A JSON string literal, quotes included, escaped by Qt's writer.
QByteArray jsonString(const QString& str)
{
    const QByteArray array = QJsonDocument(QJsonArray{str}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The members in the order given: the peer reads the datagram as the query followed by the
// token (a JSON object would sort them). Values are escaped, since the main program echoes
// whatever token it received.
QByteArray twoMembers(const char* first, const QString& strFirst, const char* second,
                      const QString& strSecond)
{
    return "{\"" + QByteArray(first) + "\":" + jsonString(strFirst) + ",\"" + QByteArray(second)
        + "\":" + jsonString(strSecond) + '}';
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
    // and read the channel, and a port that is already taken must show as a failed bind.
    const bool bBound = socket.bind(QHostAddress(QHostAddress::LocalHost), nPort,
                                    QAbstractSocket::DontShareAddress);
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
