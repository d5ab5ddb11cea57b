/*
 * Answers HTTP requests from venues and a song catalogue read from a data folder, on up to three
 * listeners. A request enters through the handler that listen() installs, passes answer(), which
 * applies the refusal and delay hooks, and reaches route(), which picks the page by listener and
 * path. Page functions read or change the venues and return a response with a one-line summary,
 * which record() logs before the response goes back to the server. m_mutex guards the venues,
 * catalogue, hooks and box records, m_logMutex the log, request record and sink; no function here
 * locks one while holding the other. load() has to succeed before there is data to serve, and
 * start() first stops what is running.
 */
#include "cloudsimulator.h"

#include "testca.h"
#include "testwait.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Oldest lines are dropped beyond this number, so logLines() shows the end of a long run, not its
// start.
const int kMaxLogLines = 2000;
// Applies separately to the requests, the commands and the factory resets. It also bounds
// waitForRequests(): a count above 10000 can't be reached.
const int kMaxRecordedRequests = 10000;

// The commands the boxes understand; anything else is refused, as the service would.
const QStringList& boxCommands()
{
    // A local static is built once, on first use, and its initialisation is thread-safe, which
    // matters because the listeners call this from different threads.
    static const QStringList commands{
        QStringLiteral("stb_upgrade"),      QStringLiteral("stb_reset"),
        QStringLiteral("clearTouchCalibrate"), QStringLiteral("hardwareRegister"),
        QStringLiteral("messageBox"),       QStringLiteral("tvScrollText"),
        QStringLiteral("systemDebugMode"),  QStringLiteral("roomControl"),
        QStringLiteral("fireAlarm"),        QStringLiteral("playerControl"),
        QStringLiteral("setFixedIp"),       QStringLiteral("switchSongTest"),
        QStringLiteral("setVgaDispMode"),   QStringLiteral("resetClubId"),
        QStringLiteral("resetRoomCode"),    QStringLiteral("removeDrinkImage"),
        QStringLiteral("scanMedia"),
    };
    return commands;
}

HttpResponse jsonResponse(const QJsonObject& object, int nStatus = 200)
{
    return HttpResponse::json(QJsonDocument(object).toJson(QJsonDocument::Compact), nStatus);
}

// Leaves a "+" as it is: "a+b" stays "a+b" here, while formValue() makes it "a b". A missing key
// gives an empty string, so callers that must tell missing from empty ask hasQueryItem() as well.
QString value(const QUrlQuery& query, const QString& strKey)
{
    return query.queryItemValue(strKey, QUrl::FullyDecoded);
}

// A query value as web servers read form fields: "+" is a space. A text sent with a bare
// "+" arrives changed, as it would at the song services.
QString formValue(const QUrlQuery& query, const QString& strKey)
{
    // The value is taken still encoded because "+" has to be replaced before the percent escapes
    // are decoded. "a%2Bb+c" becomes "a%2Bb c" and then "a+b c"; decoding first would turn the
    // escaped plus into a space too.
    QByteArray encoded = query.queryItemValue(strKey, QUrl::FullyEncoded).toLatin1();
    encoded.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
}

// A decimal number without sign or other characters; -1 otherwise.
qint64 decimal(const QString& strText, qint64 nMax)
{
    // Eighteen digits always fit a qint64, whose largest value has nineteen, so the conversion
    // below can't overflow.
    if (strText.isEmpty() || strText.size() > 18)
        return -1;
    // Compares with '0' to '9' itself because toLongLong() would also take a sign: "-1" and "+5"
    // both give -1 here, and so does " 5".
    for (const QChar c : strText) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    }
    const qint64 n = strText.toLongLong();
    // A number above nMax is not clamped: decimal("101", 100) is -1, the same as for a malformed
    // text.
    return n <= nMax ? n : -1;
}

} // namespace

CloudSimulator::CloudSimulator() = default;

CloudSimulator::~CloudSimulator()
{
    // The servers' handlers capture this object, so the servers go before the members those
    // handlers use.
    stop();
}

// Builds everything in local variables and takes it over only at the end. A load that fails sets
// the error text and leaves the venues and songs served so far untouched.
bool CloudSimulator::load(const QString& strDataFolder)
{
    // The folder's own venue first, then the venues of its sub-folders in name order.
    QStringList folders{strDataFolder};
    const QDir data(strDataFolder);
    for (const QString& strSub : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // A sub-folder without a "venue.json" is passed over, but the data folder itself is loaded
        // in any case, so a missing venue there fails the whole load.
        if (QFile::exists(data.filePath(strSub + QStringLiteral("/venue.json"))))
            folders << data.filePath(strSub);
    }
    QList<CloudVenue> venues;
    for (const QString& strFolder : folders) {
        CloudVenue venue;
        if (!venue.load(strFolder)) {
            m_strError = venue.errorString();
            return false;
        }
        // Each new venue is compared with those already accepted, which covers every pair once.
        // The lookups by club and by user return the first match, so a duplicate would hide the
        // later venue.
        for (const CloudVenue& other : venues) {
            if (other.clubId() == venue.clubId()) {
                m_strError = QStringLiteral("%1: club %2 is served twice").arg(strFolder).arg(venue.clubId());
                return false;
            }
            for (const QString& strUser : venue.userNames()) {
                if (other.hasUser(strUser)) {
                    m_strError = QStringLiteral("%1: user \"%2\" belongs to two venues").arg(strFolder, strUser);
                    return false;
                }
            }
        }
        venues.append(venue);
    }
    // There is one catalogue for all venues, read from the top folder only.
    SongCatalogue songs;
    if (!songs.load(data.filePath(QStringLiteral("songs.json")))) {
        m_strError = songs.errorString();
        return false;
    }
    // Both are replaced under one lock, so that a request sees either the old venues and songs or
    // the new ones, not a mixture.
    QMutexLocker lock(&m_mutex);
    m_venues = venues;
    m_songs = songs;
    return true;
}

bool CloudSimulator::start(const TestCa& ca, const Ports& ports)
{
    return start(ca.serverCertificate(), ca.serverKey(), ports);
}

bool CloudSimulator::start(const QSslCertificate& cert, const QSslKey& key, const Ports& ports)
{
    // Comes before the checks, so ports held by an earlier start are released first and a start
    // without a certificate leaves nothing running.
    stop();
    if (cert.isNull() || key.isNull()) {
        m_strError = QStringLiteral("no server certificate or key");
        return false;
    }
    m_cert = cert;
    m_key = key;
    // The first failure ends the chain, and stop() then closes the listeners already opened:
    // either all the wanted ones run or none does. stop() leaves m_strError alone, so the reason
    // set by listen() survives.
    if (!listen(m_pCloud, Listener::Cloud, ports.nCloud)
        || !listen(m_pWechat, Listener::Wechat, ports.nWechat)
        || !listen(m_pMedia, Listener::Media, ports.nMedia)) {
        stop();
        return false;
    }
    return true;
}

bool CloudSimulator::listen(std::unique_ptr<TestHttpServer>& pServer, Listener listener, int nPort)
{
    // A listener that is switched off counts as success; its pointer stays null and its port reads
    // as 0.
    if (nPort < 0)
        return true;
    // Only the media listener is created without certificate and key, which is why mediaBase()
    // begins with "http" and the other bases with "https".
    if (listener == Listener::Media)
        pServer.reset(new TestHttpServer(nullptr));
    else
        pServer.reset(new TestHttpServer(m_cert, m_key));
    // The handler gets the raw pointer, since pServer is a reference to a member that will be
    // reset. The handler belongs to the server, so the pointer is good for as long as the handler
    // is used.
    TestHttpServer* pRaw = pServer.get();
    // Installed before listening starts, so that the first request already finds it. The port is
    // asked for inside the handler because with nPort 0 it is not known until listen() has run.
    pRaw->setHandler([this, pRaw, listener](const HttpRequest& request) {
        // The stand-in keeps its own record; the server's would only grow.
        pRaw->clearLog();
        return answer(listener, pRaw->port(), request);
    });
    if (!pRaw->listen(quint16(nPort))) {
        m_strError = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(nPort);
        // Without this the port getters would go on asking a server that doesn't listen.
        pServer.reset();
        return false;
    }
    return true;
}

// Can be called repeatedly, as resetting a null pointer does nothing. The venues, the log and the
// recorded requests stay readable afterwards.
void CloudSimulator::stop()
{
    m_pCloud.reset();
    m_pWechat.reset();
    m_pMedia.reset();
}

quint16 CloudSimulator::cloudPort() const
{
    // 0 means the listener is off; the base URLs below have a usable port only while their
    // listener runs.
    return m_pCloud ? m_pCloud->port() : 0;
}

quint16 CloudSimulator::wechatPort() const
{
    return m_pWechat ? m_pWechat->port() : 0;
}

quint16 CloudSimulator::mediaPort() const
{
    return m_pMedia ? m_pMedia->port() : 0;
}

QString CloudSimulator::cloudBase() const
{
    // The paths in these bases have to match the ones route() compares with, including the slash
    // at the end.
    return QStringLiteral("https://localhost:%1/zqcloud/").arg(cloudPort());
}

QString CloudSimulator::kioskBase() const
{
    // The kiosk pages share the cloud listener and its port; only the path tells them apart.
    return QStringLiteral("https://localhost:%1/kiosk/").arg(cloudPort());
}

QString CloudSimulator::wechatBase() const
{
    // 443 is the default port of https, so it is left out of the URL.
    if (wechatPort() == 443)
        return QStringLiteral("https://localhost/wechat/");
    return QStringLiteral("https://localhost:%1/wechat/").arg(wechatPort());
}

QString CloudSimulator::mediaBase() const
{
    return QStringLiteral("http://127.0.0.1:%1/stb/").arg(mediaPort());
}

CloudVenue CloudSimulator::venue() const
{
    QMutexLocker lock(&m_mutex);
    // The first entry is the data folder's own venue because load() puts that folder first. Before
    // a successful load the result is an empty venue.
    return m_venues.isEmpty() ? CloudVenue() : m_venues.first();
}

CloudVenue CloudSimulator::venue(int nClubId) const
{
    QMutexLocker lock(&m_mutex);
    for (const CloudVenue& venue : m_venues) {
        if (venue.clubId() == nClubId)
            return venue;
    }
    return CloudVenue();
}

QList<CloudVenue> CloudSimulator::venues() const
{
    QMutexLocker lock(&m_mutex);
    return m_venues;
}

// The pointer leads into m_venues, which load() replaces, so it must not be kept after m_mutex is
// released. It is not const because storeUpload() changes the venue in place.
CloudVenue* CloudSimulator::venueOfClub(qint64 nClubId)
{
    for (CloudVenue& venue : m_venues) {
        if (venue.clubId() == nClubId)
            return &venue;
    }
    return nullptr;
}

const CloudVenue* CloudSimulator::venueOfUser(const QString& strUser) const
{
    for (const CloudVenue& venue : m_venues) {
        if (venue.hasUser(strUser))
            return &venue;
    }
    return nullptr;
}

const CloudVenue* CloudSimulator::venueOfBox(qint64 nAccount) const
{
    for (const CloudVenue& venue : m_venues) {
        // A venue answers Unknown for a box it doesn't hold; a box that is offline still finds its
        // venue.
        if (venue.boxState(nAccount) != CloudVenue::BoxState::Unknown)
            return &venue;
    }
    return nullptr;
}

void CloudSimulator::setLogSink(const std::function<void(const QString&)>& sink)
{
    // record() calls the sink under the same lock, so once this returns the former sink is neither
    // running nor called again.
    QMutexLocker lock(&m_logMutex);
    m_sink = sink;
}

QStringList CloudSimulator::logLines() const
{
    QMutexLocker lock(&m_logMutex);
    return m_logLines;
}

QList<CloudRequest> CloudSimulator::requests() const
{
    QMutexLocker lock(&m_logMutex);
    return m_requests;
}

// Each call replaces the former setting, and a count of 0 ends the refusals. deviceConfig() counts
// down.
void CloudSimulator::failUploads(int nCount, int nStatus, int nClubId)
{
    QMutexLocker lock(&m_mutex);
    m_nFailUploads = nCount;
    m_nFailStatus = nStatus;
    m_nFailClubId = nClubId;
}

// The function is called with m_mutex held, as are the other two hooks below. It must not call a
// method that locks m_mutex, such as commands() or venue(), because the mutex is not recursive and
// the thread would wait for itself. An empty function switches the hook off.
void CloudSimulator::setSongAnswerDelay(const std::function<int(const HttpRequest&)>& delay)
{
    QMutexLocker lock(&m_mutex);
    m_songDelay = delay;
}

void CloudSimulator::setCloudAnswerDelay(const std::function<int(const HttpRequest&)>& delay)
{
    QMutexLocker lock(&m_mutex);
    m_cloudDelay = delay;
}

void CloudSimulator::setCloudRefusal(const std::function<int(const HttpRequest&)>& refusal)
{
    QMutexLocker lock(&m_mutex);
    m_cloudRefusal = refusal;
}

void CloudSimulator::answerSongsInCatalogueOrder(bool bCatalogueOrder)
{
    QMutexLocker lock(&m_mutex);
    m_bSongsInCatalogueOrder = bCatalogueOrder;
}

QList<SentCommand> CloudSimulator::commands() const
{
    QMutexLocker lock(&m_mutex);
    return m_commands;
}

QList<FactoryReset> CloudSimulator::factoryResets() const
{
    QMutexLocker lock(&m_mutex);
    return m_factoryResets;
}

// The two locks are taken one after the other, not nested. The log lines are kept, while
// waitForRequests() counts from zero again.
void CloudSimulator::clearRequests()
{
    {
        QMutexLocker lock(&m_mutex);
        m_commands.clear();
        m_factoryResets.clear();
    }
    QMutexLocker lock(&m_logMutex);
    m_requests.clear();
}

bool CloudSimulator::waitForRequests(int n, int nTimeoutMs) const
{
    // Counts everything recorded since the last clearRequests(), including requests answered
    // before this call. The condition reads m_requests, hence m_logMutex goes along with it;
    // record() wakes the waiters.
    return waitProcessingEvents(m_logMutex, m_answered, [&] { return m_requests.size() >= n; },
                                nTimeoutMs);
}

// Works on the raw target, so all other items keep their exact spelling: "/p?user=a&password=x"
// becomes "/p?user=a&password=***".
QByteArray CloudSimulator::maskedTarget(const QByteArray& target)
{
    const int nQuery = target.indexOf('?');
    if (nQuery < 0)
        return target;
    QList<QByteArray> items = target.mid(nQuery + 1).split('&');
    for (QByteArray& item : items) {
        const int nEquals = item.indexOf('=');
        // The name is decoded for the test only, so "p%61ssword=x" is recognised too and comes out
        // as "p%61ssword=***". An item without "=" is taken as a name.
        const QByteArray name = QByteArray::fromPercentEncoding(nEquals < 0 ? item : item.left(nEquals));
        if (name.toLower().contains("password"))
            item = item.left(nEquals < 0 ? item.size() : nEquals) + "=***";
    }
    return target.left(nQuery + 1) + items.join('&');
}

void CloudSimulator::record(const CloudRequest& request, const QString& strLine)
{
    QMutexLocker lock(&m_logMutex);
    m_logLines.append(strLine);
    while (m_logLines.size() > kMaxLogLines)
        m_logLines.removeFirst();
    m_requests.append(request);
    while (m_requests.size() > kMaxRecordedRequests)
        m_requests.removeFirst();
    // Called with m_logMutex held, which keeps the lines in order and the calls one at a time. The
    // sink must not call logLines(), requests() or another method that takes this lock.
    if (m_sink)
        m_sink(strLine);
    // Comes last, so a waiter that sees the new request can rely on its log line having been
    // through the sink.
    m_answered.wakeAll();
}

HttpResponse CloudSimulator::answer(Listener listener, quint16 nPort, const HttpRequest& request)
{
    int nRefusal = 0;
    if (listener == Listener::Cloud) {
        // This lock has to end with the block: the page functions behind route() lock m_mutex
        // again, which would deadlock if it were still held.
        QMutexLocker lock(&m_mutex);
        if (m_cloudRefusal)
            nRefusal = m_cloudRefusal(request);
    }
    Answer answer;
    // A refusal bypasses route(), so no venue changes, no command is recorded and no refusal set
    // by failUploads() is used up.
    if (nRefusal != 0) {
        QJsonObject error;
        error.insert(QStringLiteral("result"), 1);
        error.insert(QStringLiteral("errMsg"), QStringLiteral("service unavailable"));
        answer = {jsonResponse(error, nRefusal), QStringLiteral("refused as the test asked")};
    } else {
        answer = route(listener, request);
    }
    // Runs after routing, so an upload is already stored when its answer starts to wait, and
    // refusals are delayed as well. The larger delay wins; a negative result from the hook changes
    // nothing.
    if (listener == Listener::Cloud) {
        QMutexLocker lock(&m_mutex);
        if (m_cloudDelay)
            answer.response.delayMs = qMax(answer.response.delayMs, m_cloudDelay(request));
    }
    // One arg() call: the target's percent escapes must not be taken for place markers.
    const QString strLine =
        QStringLiteral("%1 :%2 %3 %4 -> %5 %6")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
                 QString::number(nPort), QString::fromLatin1(request.method),
                 QString::fromUtf8(maskedTarget(request.target)),
                 QString::number(answer.response.status), answer.strSummary);
    CloudRequest done;
    done.nPort = nPort;
    done.request = request;
    done.nStatus = answer.response.status;
    // Recorded before the response is handed to the server. A test that returns from
    // waitForRequests() may therefore still have to wait for the client to receive the answer,
    // above all with a delay set.
    record(done, strLine);
    return answer.response;
}

CloudSimulator::Answer CloudSimulator::route(Listener listener, const HttpRequest& request)
{
    const QByteArray path = request.path();
    if (listener == Listener::Cloud) {
        if (path == "/zqcloud/deviceconfig.html")
            return deviceConfig(request);
        if (path == "/zqcloud/remote_command.html")
            return remoteCommand(request, false);
        if (path == "/kiosk/remote_command.html")
            return remoteCommand(request, true);
    } else {
        // Each of the two song listeners accepts its own prefix only: "/stb/query.html" on the
        // WeChat port is answered with 404.
        const QByteArray base = listener == Listener::Wechat ? "/wechat/" : "/stb/";
        if (path.startsWith(base)) {
            const QByteArray page = path.mid(base.size());
            // songAnswer() treats every page it doesn't compare by name as the spoken search, so a
            // page added here needs a branch there.
            if (page == "query.html" || page == "code2info.html" || page == "speech_recognize.html")
                return songPage(request, page);
        }
    }
    QJsonObject error;
    error.insert(QStringLiteral("result"), 1);
    error.insert(QStringLiteral("errMsg"), QStringLiteral("no such page"));
    return {jsonResponse(error, 404), QStringLiteral("no such page")};
}

CloudSimulator::Answer CloudSimulator::deviceConfig(const HttpRequest& request)
{
    const QUrlQuery query = request.query();
    const QString strMethod = value(query, QStringLiteral("method"));
    auto refuse = [&strMethod](int nStatus, const QString& strError) {
        QJsonObject error;
        error.insert(QStringLiteral("result"), 1);
        error.insert(QStringLiteral("errMsg"), strError);
        return Answer{jsonResponse(error, nStatus), strMethod + QStringLiteral(" refused: ") + strError};
    };
    // The method names are sorted by the HTTP method they need. A new name must be added to one of
    // the two groups, or it is refused as unknown before its branch is reached.
    const bool bPost = strMethod == QLatin1String("set_param")
        || strMethod == QLatin1String("restore_factory_settings");
    const bool bGet = strMethod == QLatin1String("init") || strMethod == QLatin1String("login")
        || strMethod == QLatin1String("get_param");
    if (!bPost && !bGet)
        return refuse(400, QStringLiteral("unknown method"));
    if (request.method != (bPost ? "POST" : "GET"))
        return refuse(405, QStringLiteral("wrong HTTP method"));

    QMutexLocker lock(&m_mutex);
    // Looked up for every method, though login and restore_factory_settings don't use it; a null
    // pVenue is therefore refused only in the branches that need a venue. The lock is held to the
    // end of the function because pVenue points into m_venues.
    const qint64 nClubId = decimal(value(query, QStringLiteral("clubid")), 0x7fffffff);
    CloudVenue* pVenue = venueOfClub(nClubId);

    if (strMethod == QLatin1String("init")) {
        if (!pVenue)
            return refuse(404, QStringLiteral("场所不存在"));
        return {jsonResponse(pVenue->deviceTemplates()), QStringLiteral("venue data of club %1").arg(nClubId)};
    }

    if (strMethod == QLatin1String("login")) {
        // Only missing items are refused here; an empty password goes on to checkLogin() like any
        // other.
        if (!query.hasQueryItem(QStringLiteral("user")) || !query.hasQueryItem(QStringLiteral("password")))
            return refuse(400, QStringLiteral("user or password missing"));
        const QString strUser = value(query, QStringLiteral("user"));
        // An unknown user is checked against the first venue: the same work, the same answer.
        const CloudVenue* pUserVenue = venueOfUser(strUser);
        if (!pUserVenue && !m_venues.isEmpty())
            pUserVenue = &m_venues.first();
        // Reached only when no venue is loaded at all.
        if (!pUserVenue)
            return refuse(404, QStringLiteral("场所不存在"));
        QString strRealName;
        const CloudVenue::LoginResult result =
            pUserVenue->checkLogin(strUser, value(query, QStringLiteral("password")),
                                   value(query, QStringLiteral("account")), &strRealName);
        if (result == CloudVenue::LoginResult::Ok)
            return {jsonResponse(pUserVenue->deviceTemplates(&strRealName)),
                    QStringLiteral("login of %1 accepted, club %2").arg(strUser, QString::number(pUserVenue->clubId()))};
        // A failed login is sent with status 200 and an "errMsg", unlike the refusals made by
        // refuse(), so a client has to read the body to notice it.
        QJsonObject refusal;
        refusal.insert(QStringLiteral("query"), QStringLiteral("login"));
        refusal.insert(QStringLiteral("errMsg"), result == CloudVenue::LoginResult::UnknownAccount
                                                     ? QStringLiteral("云账号不存在")
                                                     : QStringLiteral("用户名或密码错误"));
        return {jsonResponse(refusal), QStringLiteral("login of %1 refused: %2")
                                           .arg(strUser, refusal.value(QStringLiteral("errMsg")).toString())};
    }

    if (strMethod == QLatin1String("restore_factory_settings")) {
        if (!query.hasQueryItem(QStringLiteral("model")))
            return refuse(400, QStringLiteral("model missing"));
        // A body that can't be parsed gives an empty object, which the next check refuses.
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        if (body.value(QStringLiteral("query")).toString() != QLatin1String("restoreFactory")
            || !body.value(QStringLiteral("data")).isArray())
            return refuse(400, QStringLiteral("not a restoreFactory object"));
        QList<qint64> accounts;
        for (const QJsonValue& account : body.value(QStringLiteral("data")).toArray()) {
            const double d = account.toDouble(-1);
            // JSON numbers are doubles, so whole numbers are picked out by converting and
            // comparing: 12.5 becomes 12 and is refused. The range is tested before the
            // conversion, which is undefined for values a qint64 can't hold. One bad entry refuses
            // the whole list before any venue is asked.
            if (!account.isDouble() || d < 1 || d > 4294967295.0 || qint64(d) != d)
                return refuse(400, QStringLiteral("accounts must be whole numbers"));
            accounts.append(qint64(d));
        }
        const QString strModel = value(query, QStringLiteral("model"));
        // Each box belongs to one venue; the request names boxes, not a venue.
        int nCount = 0;
        for (const CloudVenue& venue : m_venues)
            nCount += venue.restoreFactoryCount(strModel, accounts);
        // Recorded even when nCount is 0, as with an empty list of accounts.
        m_factoryResets.append(FactoryReset{strModel, accounts, nCount});
        while (m_factoryResets.size() > kMaxRecordedRequests)
            m_factoryResets.removeFirst();
        QJsonObject reply;
        reply.insert(QStringLiteral("query"), QStringLiteral("restoreFactory"));
        reply.insert(QStringLiteral("count"), nCount);
        return {jsonResponse(reply), QStringLiteral("factory reset of %1 of %2 boxes, model %3")
                                         .arg(nCount).arg(accounts.size()).arg(strModel)};
    }

    // From here on the code serves get_param and set_param alike. The module is checked before the
    // venue, so a request wrong in both is told about the module.
    const QString strModule = value(query, QStringLiteral("module"));
    if (!CloudVenue::moduleIds().contains(strModule))
        return refuse(404, QStringLiteral("unknown module"));
    if (!pVenue)
        return refuse(404, QStringLiteral("场所不存在"));

    if (strMethod == QLatin1String("get_param")) {
        const qint64 nId = decimal(value(query, QStringLiteral("id")), 0xffffffffLL);
        const QJsonObject reply = pVenue->templateParam(strModule, nId);
        if (reply.isEmpty())
            return refuse(404, QStringLiteral("no such template"));
        return {jsonResponse(reply), QStringLiteral("%1 template %2 \"%3\"")
                                         .arg(strModule).arg(nId)
                                         .arg(reply.value(QStringLiteral("name")).toString())};
    }

    // set_param
    if (m_nFailUploads != 0
        && (m_nFailClubId == 0 || value(query, QStringLiteral("clubid")) == QString::number(m_nFailClubId))) {
        // With a count of 2, two uploads are refused and the third is stored; a negative count is
        // never changed and refuses them all. This happens before the body is read, so a malformed
        // upload uses up a refusal too, whereas one with an unknown module or club doesn't get
        // this far.
        if (m_nFailUploads > 0)
            --m_nFailUploads;
        return refuse(m_nFailStatus, QStringLiteral("service unavailable"));
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    // Both tests are needed: a JSON array parses without error but is not an object.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return refuse(400, QStringLiteral("body is not a JSON object"));
    // Changes the venue inside m_venues, so later requests and the copies given by venue() include
    // the upload.
    const CloudVenue::UploadResult result = pVenue->storeUpload(strModule, doc.object());
    if (result.nStatus != 200)
        return refuse(result.nStatus, result.strError);
    QJsonObject reply;
    reply.insert(QStringLiteral("query"), QStringLiteral("setTemplate"));
    reply.insert(QStringLiteral("result"), 0);
    reply.insert(QStringLiteral("count"), result.nStored);
    // The item is absent, not empty, when the upload created no template.
    if (!result.newTemplates.isEmpty())
        reply.insert(QStringLiteral("newTemplate"), result.newTemplates);
    return {jsonResponse(reply),
            QStringLiteral("%1 of club %2: stored %3, new %4, removed %5, unknown %6")
                .arg(strModule).arg(nClubId).arg(result.nStored).arg(result.newTemplates.size())
                .arg(result.nRemoved).arg(result.nSkipped)};
}

CloudSimulator::Answer CloudSimulator::remoteCommand(const HttpRequest& request, bool bKiosk)
{
    const QUrlQuery query = request.query();
    auto refuse = [](int nStatus, const QString& strError) {
        QJsonObject error;
        error.insert(QStringLiteral("result"), 1);
        error.insert(QStringLiteral("errMsg"), strError);
        return Answer{jsonResponse(error, nStatus), QStringLiteral("command refused: ") + strError};
    };
    if (request.method != "GET")
        return refuse(405, QStringLiteral("wrong HTTP method"));
    const QString strCommand = value(query, QStringLiteral("cmd"));
    // The item must be present but may be empty, so a command without an argument is sent with
    // "param=".
    if (!query.hasQueryItem(QStringLiteral("param")))
        return refuse(400, QStringLiteral("param missing"));
    if (!boxCommands().contains(strCommand))
        return refuse(400, QStringLiteral("unknown command"));
    const QString strParam = value(query, QStringLiteral("param"));

    QMutexLocker lock(&m_mutex);
    QJsonObject reply;
    reply.insert(QStringLiteral("result"), 0);
    // The whole venue is addressed through the cloud base only; the kiosk serves one box.
    if (!bKiosk && query.hasQueryItem(QStringLiteral("clubInfoId"))) {
        // A malformed id arrives as -1 and normally ends in the same 404 as an unknown club.
        const CloudVenue* pVenue = venueOfClub(decimal(value(query, QStringLiteral("clubInfoId")), 0x7fffffff));
        if (!pVenue)
            return refuse(404, QStringLiteral("场所不存在"));
        const int nCount = pVenue->onlineBoxCount();
        // Recorded and answered with success even when no box is online; nBoxes is then 0.
        recordCommand(SentCommand{true, 0, strCommand, strParam, QByteArray("/zqcloud/"), nCount});
        reply.insert(QStringLiteral("count"), nCount);
        return {jsonResponse(reply), QStringLiteral("%1(%2) to the venue's %3 online boxes")
                                         .arg(strCommand, strParam, QString::number(nCount))};
    }
    if (value(query, QStringLiteral("method")) != QLatin1String("set")
        || !query.hasQueryItem(QStringLiteral("account")))
        return refuse(400, QStringLiteral("neither a venue nor a box addressed"));
    const qint64 nAccount = decimal(value(query, QStringLiteral("account")), 0xffffffffLL);
    const CloudVenue* pBoxVenue = venueOfBox(nAccount);
    // A box in no venue has no pointer to ask, so it is mapped to Unknown and shares that refusal.
    switch (pBoxVenue ? pBoxVenue->boxState(nAccount) : CloudVenue::BoxState::Unknown) {
    case CloudVenue::BoxState::Unknown:
        return refuse(404, QStringLiteral("机顶盒不存在"));
    case CloudVenue::BoxState::Offline:
        return refuse(409, QStringLiteral("机顶盒已离线"));
    case CloudVenue::BoxState::Online:
        break;
    }
    // Reached only for a box that is online, so an offline or unknown box leaves no entry in
    // commands().
    recordCommand(SentCommand{false, nAccount, strCommand, strParam,
                              bKiosk ? QByteArray("/kiosk/") : QByteArray("/zqcloud/"), 1});
    return {jsonResponse(reply), QStringLiteral("%1(%2) to box %3").arg(strCommand, strParam, QString::number(nAccount))};
}

void CloudSimulator::recordCommand(const SentCommand& command)
{
    m_commands.append(command);
    while (m_commands.size() > kMaxRecordedRequests)
        m_commands.removeFirst();
}

CloudSimulator::Answer CloudSimulator::songPage(const HttpRequest& request, const QByteArray& page)
{
    if (request.method != "GET") {
        QJsonObject error;
        error.insert(QStringLiteral("result"), 1);
        error.insert(QStringLiteral("errMsg"), QStringLiteral("wrong HTTP method"));
        return {jsonResponse(error, 405), QStringLiteral("song page refused: wrong HTTP method")};
    }
    // One lock covers both the lookup, which songAnswer() expects to run under it, and the hook.
    // The delay is only noted in the response, so m_mutex is not held while the answer waits.
    QMutexLocker lock(&m_mutex);
    Answer answer = songAnswer(request, page);
    if (m_songDelay)
        answer.response.delayMs = qMax(0, m_songDelay(request));
    return answer;
}

CloudSimulator::Answer CloudSimulator::songAnswer(const HttpRequest& request, const QByteArray& page) const
{
    const QUrlQuery query = request.query();
    const QByteArray itemListType = "text/plain; charset=utf-8";
    if (page == "query.html") {
        const QString strText = formValue(query, QStringLiteral("fuzzy"));
        const QList<CatalogueSong> found = m_songs.search(strText);
        const qint64 nPage = decimal(value(query, QStringLiteral("page")), 100000);
        const qint64 nItems = decimal(value(query, QStringLiteral("pageItems")), 100);
        // Values that are missing, malformed, zero or too large fall back to the defaults:
        // "pageItems=101" gives 20 items, not 100, and "page=0" gives page 1.
        const QByteArray body = SongCatalogue::toSearchJson(found, nPage > 0 ? int(nPage) : 1,
                                                            nItems > 0 ? int(nItems) : 20);
        // The summary counts all songs found, not those on the page sent.
        return {HttpResponse::json(body),
                QStringLiteral("search \"%1\": %2 songs").arg(strText, QString::number(found.size()))};
    }
    if (page == "code2info.html") {
        const QList<CatalogueSong> found =
            m_songs.byIds(formValue(query, QStringLiteral("id")), m_bSongsInCatalogueOrder);
        return {HttpResponse::text(200, SongCatalogue::toItemList(found), itemListType),
                QStringLiteral("song information: %1 songs").arg(found.size())};
    }
    // A spoken request reads "点一首" (play a song) and then what to search for.
    QString strText = formValue(query, QStringLiteral("text"));
    const QString strAsk = QStringLiteral("点一首");
    // The phrase is removed once and only at the start; a text without it is searched as a whole.
    if (strText.startsWith(strAsk))
        strText = strText.mid(strAsk.size());
    const QList<CatalogueSong> found = m_songs.search(strText);
    return {HttpResponse::text(200, SongCatalogue::toItemList(found), itemListType),
            QStringLiteral("spoken search \"%1\": %2 songs").arg(strText, QString::number(found.size()))};
}
