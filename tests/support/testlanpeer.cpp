#include "testlanpeer.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TestLanPeer::TestLanPeer(quint16 nListenPort, quint16 nReplyPort)
    : m_nListenPort(nListenPort)
    , m_nReplyPort(nReplyPort)
{
}

TestLanPeer::~TestLanPeer()
{
    stop();
}

bool TestLanPeer::start()
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    const int nOn = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof nOn);
    setsockopt(m_fd, IPPROTO_IP, IP_PKTINFO, &nOn, sizeof nOn);
    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_port = htons(m_nListenPort);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return false;
    ip_mreq group;
    group.imr_multiaddr.s_addr = inet_addr("224.0.0.8");
    group.imr_interface.s_addr = htonl(INADDR_ANY);
    if (setsockopt(m_fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) != 0)
        return false;
    m_bStop = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void TestLanPeer::stop()
{
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void TestLanPeer::addReply(const QString& strFromIp, const QByteArray& payload, int nDelayMs)
{
    QMutexLocker lock(&m_mutex);
    m_replies.append({strFromIp, payload, nDelayMs});
}

QList<TestLanPeer::Query> TestLanPeer::queries() const
{
    QMutexLocker lock(&m_mutex);
    return m_queries;
}

void TestLanPeer::run()
{
    while (!m_bStop) {
        pollfd pfd{m_fd, POLLIN, 0};
        if (::poll(&pfd, 1, 50) <= 0)
            continue;
        char buf[2048];
        char control[256];
        sockaddr_in from;
        iovec iov{buf, sizeof buf};
        msghdr msg;
        std::memset(&msg, 0, sizeof msg);
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(m_fd, &msg, 0);
        if (n < 0)
            continue;

        Query query;
        query.payload = QByteArray(buf, int(n));
        query.strFromIp = QString::fromLatin1(inet_ntoa(from.sin_addr));
        query.nFromPort = ntohs(from.sin_port);
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                const auto* pInfo = reinterpret_cast<const in_pktinfo*>(CMSG_DATA(c));
                query.strToIp = QString::fromLatin1(inet_ntoa(pInfo->ipi_addr));
            }
        }
        QList<Reply> replies;
        {
            QMutexLocker lock(&m_mutex);
            m_queries.append(query);
            replies = m_replies;
        }
        for (const Reply& reply : replies)
            sendReply(reply, query);
    }
}

void TestLanPeer::sendReply(const Reply& reply, const Query& query)
{
    if (reply.delayMs > 0)
        ::usleep(useconds_t(reply.delayMs) * 1000);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = inet_addr(reply.strFromIp.toLatin1().constData());
    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons(m_nReplyPort);
    to.sin_addr.s_addr = inet_addr(query.strFromIp.toLatin1().constData());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0)
        ::sendto(fd, reply.payload.constData(), size_t(reply.payload.size()), 0,
                 reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
}
