#ifndef UPDATEDATAGRAM_H
#define UPDATEDATAGRAM_H

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class QHostAddress;
class QUdpSocket;

// The loopback channel on which the Updater asks the running main program for leave to
// update. Every datagram is one JSON object with two string members and no terminator.
// Nothing acknowledges a datagram, so each one is sent twice in a row. Both programs use
// this class, so the format lives in one place.
class UpdateDatagram
{
public:
    static constexpr quint16 kUpdaterPort = 19681;     // the Updater listens here
    static constexpr quint16 kMainProgramPort = 19682; // the main program listens here

    static constexpr const char* kIsUpdated = "IsUpdated";
    static constexpr const char* kNoUpdated = "NoUpdated";
    static constexpr const char* kCloseApp = "CloseApp";

    // Updater to main program: {"query":strQuery,"time":strToken}, in this member order.
    static QByteArray question(const QString& strQuery, const QString& strToken);
    // Main program to Updater: {"query":strQuery,"check":strCheck}, in this member order,
    // the token echoed.
    static QByteArray answer(const QString& strQuery, const QString& strCheck);
    // The datagram's object; text that is not a JSON object gives an empty object.
    static QJsonObject parse(const QByteArray& data);

    // Only the local programs may speak on the channel: the sender must be 127.0.0.1.
    static bool isFromLoopback(const QHostAddress& sender);
    // Binds to 127.0.0.1 only, so nothing from another host can reach the socket, and never
    // shares the port. A failed bind leaves a socket that receives nothing.
    static bool bindLoopback(QUdpSocket& socket, quint16 nPort);
    // Reads the next pending datagram into data; false when it is to be dropped (a short
    // read, or a sender other than 127.0.0.1).
    static bool readNext(QUdpSocket& socket, QByteArray& data);
    static void sendTwice(QUdpSocket& socket, const QByteArray& datagram, quint16 nPort);
};

#endif
