#ifndef TESTLANPEER_H
#define TESTLANPEER_H

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <thread>

// A venue device on the LAN as the discovery meets it: listens on a UDP port (joined to the
// multicast group 224.0.0.8), logs every query and answers each one with its scripted
// replies, sent from the given local addresses to the querying socket's address on the reply
// port. Runs on a thread of its own, so the code under test may block while it answers.
// Use inside the private network namespace only.
class TestLanPeer
{
public:
    struct Reply
    {
        QString strFromIp;  // a local address to send from, e.g. "127.0.0.1" or an adapter's
        QByteArray payload;
        int delayMs = 0;
    };

    struct Query
    {
        QByteArray payload;
        QString strFromIp;
        quint16 nFromPort = 0;
        QString strToIp; // the address the datagram was sent to (group, broadcast, unicast)
    };

    explicit TestLanPeer(quint16 nListenPort, quint16 nReplyPort = 19232);
    ~TestLanPeer();

    TestLanPeer(const TestLanPeer&) = delete;
    TestLanPeer& operator=(const TestLanPeer&) = delete;

    bool start();
    void stop();
    void addReply(const QString& strFromIp, const QByteArray& payload, int nDelayMs = 0);
    QList<Query> queries() const;

private:
    void run();
    void sendReply(const Reply& reply, const Query& query);

    quint16 m_nListenPort;
    quint16 m_nReplyPort;
    int m_fd = -1;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
    mutable QMutex m_mutex;
    QList<Reply> m_replies;
    QList<Query> m_queries;
};

#endif
