#ifndef CLOUDSIMULATOR_H
#define CLOUDSIMULATOR_H

#include "cloudvenue.h"
#include "songcatalogue.h"
#include "testhttpserver.h"

#include <QMutex>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QWaitCondition>

#include <functional>
#include <memory>

class TestCa;

// One request the stand-in answered: the port it reached and the status it was given.
struct CloudRequest
{
    quint16 nPort = 0;
    HttpRequest request;
    int nStatus = 0;
};

// A command the stand-in passed on to boxes, as the boxes would read it.
struct SentCommand
{
    bool bVenue = false;  // to every box of the venue
    qint64 nAccount = 0;  // the box, when not the venue
    QString strCommand;
    QString strParam;     // decoded
    QByteArray base;      // "/zqcloud/" or "/kiosk/"
    int nBoxes = 0;       // online boxes the command reached
};

// A factory reset the stand-in carried out.
struct FactoryReset
{
    QString strModel;       // the model code of the request
    QList<qint64> accounts; // as listed, the chosen box first
    int nCount = 0;         // boxes reset
};

// The listeners' ports: 0 takes any free port, -1 leaves the listener off.
struct CloudPorts
{
    static constexpr int kCloud = 11443;
    static constexpr int kWechat = 443;
    static constexpr int kMedia = 12080;

    int nCloud = kCloud;
    int nWechat = kWechat;
    int nMedia = -1;
};

// Local stand-in of the maker's cloud service for tests and the demo. It serves the venues
// of a data folder (CloudVenue: the folder's own venue, then each sub-folder that holds a
// "venue.json") and the song catalogue (SongCatalogue) over HTTPS on 127.0.0.1:
//   cloud port (11443):  /zqcloud/deviceconfig.html  init, login, get_param, set_param,
//                                                    restore_factory_settings
//                        /zqcloud/remote_command.html commands to the venue or one box
//                        /kiosk/remote_command.html   commands to one box
//   WeChat port (443):   /wechat/query.html, /wechat/code2info.html,
//                        /wechat/speech_recognize.html
//   media port (plain HTTP, off unless asked for): the same song pages under /stb/, as the
//                        venue's media server serves them
// Each listener runs on a thread of its own; every request is logged in one line, with
// password values masked.
class CloudSimulator
{
public:
    using Ports = CloudPorts;

    CloudSimulator();
    ~CloudSimulator();

    CloudSimulator(const CloudSimulator&) = delete;
    CloudSimulator& operator=(const CloudSimulator&) = delete;

    // Reads the venues and the song catalogue of a data folder. Club ids and user names are
    // unique across the venues: a login finds its venue by the user.
    bool load(const QString& strDataFolder);
    // Listens with the test CA's server certificate, or with a certificate and key given.
    bool start(const TestCa& ca, const Ports& ports = Ports());
    bool start(const QSslCertificate& cert, const QSslKey& key, const Ports& ports = Ports());
    void stop();
    QString errorString() const { return m_strError; }

    quint16 cloudPort() const;
    quint16 wechatPort() const;
    quint16 mediaPort() const;
    // The URL bases as the program builds them, with "localhost" as the host.
    QString cloudBase() const;
    QString kioskBase() const;
    QString wechatBase() const;
    QString mediaBase() const;

    // A copy of the data folder's own venue as it is now (uploads included).
    CloudVenue venue() const;
    // The same of the venue with that club id; an empty venue (club 0) when none has it.
    CloudVenue venue(int nClubId) const;
    // Copies of every venue served, the data folder's own first.
    QList<CloudVenue> venues() const;

    // Each log line is also handed to the sink (on the listener's thread, one at a time).
    void setLogSink(const std::function<void(const QString&)>& sink);
    QStringList logLines() const;

    QList<CloudRequest> requests() const;
    // What the boxes were told: the commands passed on and the factory resets carried out,
    // in order. Refused requests leave nothing here.
    QList<SentCommand> commands() const;
    QList<FactoryReset> factoryResets() const;
    // Forgets the requests, the commands and the factory resets.
    void clearRequests();
    // Waits until at least n requests were answered, processing the caller's events meanwhile.
    bool waitForRequests(int n, int nTimeoutMs = 5000) const;

    // The next nCount uploads (set_param) are refused with nStatus and store nothing, as a
    // cloud that is down or overloaded answers; a negative count refuses every upload. With
    // nClubId, only the uploads to that venue.
    void failUploads(int nCount, int nStatus = 503, int nClubId = 0);

    // Each song answer waits the time delay gives for its request (in ms) before it is sent,
    // so that tests can make answers arrive late or out of order; none by default. The
    // function runs on the listener's thread.
    void setSongAnswerDelay(const std::function<int(const HttpRequest&)>& delay);
    // Song information lists its songs in the catalogue's order instead of the order asked
    // for, as a database lookup answers.
    void answerSongsInCatalogueOrder(bool bCatalogueOrder);
    // The same for the cloud port's pages (venue data, logins, parameters, uploads,
    // commands): each answer is made when its request arrives and sent after the delay, as
    // an answer that crossed a slow network.
    void setCloudAnswerDelay(const std::function<int(const HttpRequest&)>& delay);
    // Each request of the cloud port for which refusal gives a status (not 0) is refused
    // with that status and changes nothing, as an overloaded service or LAN proxy answers;
    // the others are answered as usual. With an answer delay the refusal comes after it. The
    // function runs on the listener's thread.
    void setCloudRefusal(const std::function<int(const HttpRequest&)>& refusal);

    // The request target as it may be logged: every value of a query item whose name
    // contains "password" becomes "***".
    static QByteArray maskedTarget(const QByteArray& target);

private:
    enum class Listener { Cloud, Wechat, Media };
    struct Answer
    {
        HttpResponse response;
        QString strSummary;
    };

    bool listen(std::unique_ptr<TestHttpServer>& pServer, Listener listener, int nPort);
    HttpResponse answer(Listener listener, quint16 nPort, const HttpRequest& request);
    Answer route(Listener listener, const HttpRequest& request);
    Answer deviceConfig(const HttpRequest& request);
    Answer remoteCommand(const HttpRequest& request, bool bKiosk);
    void recordCommand(const SentCommand& command); // with m_mutex held
    Answer songPage(const HttpRequest& request, const QByteArray& page);
    Answer songAnswer(const HttpRequest& request, const QByteArray& page) const; // m_mutex held
    void record(const CloudRequest& request, const QString& strLine);
    // The venue of a club id, of a user or holding a box; null when none. m_mutex held.
    CloudVenue* venueOfClub(qint64 nClubId);
    const CloudVenue* venueOfUser(const QString& strUser) const;
    const CloudVenue* venueOfBox(qint64 nAccount) const;

    mutable QMutex m_mutex; // the venues, the catalogue and what the boxes were told
    QList<CloudVenue> m_venues; // the data folder's own venue first
    SongCatalogue m_songs;
    QList<SentCommand> m_commands;
    QList<FactoryReset> m_factoryResets;
    int m_nFailUploads = 0;
    int m_nFailStatus = 503;
    int m_nFailClubId = 0;
    std::function<int(const HttpRequest&)> m_songDelay;
    std::function<int(const HttpRequest&)> m_cloudDelay;
    std::function<int(const HttpRequest&)> m_cloudRefusal;
    bool m_bSongsInCatalogueOrder = false;

    mutable QMutex m_logMutex; // the log, the request record and the sink
    mutable QWaitCondition m_answered;
    QStringList m_logLines;
    QList<CloudRequest> m_requests;
    std::function<void(const QString&)> m_sink;

    QSslCertificate m_cert;
    QSslKey m_key;
    QString m_strError;
    std::unique_ptr<TestHttpServer> m_pCloud;
    std::unique_ptr<TestHttpServer> m_pWechat;
    std::unique_ptr<TestHttpServer> m_pMedia;
};

#endif
