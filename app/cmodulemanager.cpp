#include "cmodulemanager.h"

#include "accountnumber.h"
#include "appsettings.h"
#include "cloudservers.h"
#include "cmainapp.h"
#include "cudpsocket.h"
#include "adapterinfo.h"
#include "qhttpclient.h"
#include "tickclock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

// LAN discovery: queries go to the multicast group and the subnet's broadcast address,
// answers come back to our own port.
const char kDiscoveryGroup[] = "224.0.0.8";
constexpr unsigned short kMediaServerPort = 19231;
constexpr unsigned short kCloudProxyPort = 19261;
constexpr unsigned short kReplyPort = 19232;
constexpr int kReceiveTimeoutMs = 820;
constexpr quint64 kCollectWindowMs = 799;
constexpr quint64 kLoginWaitMs = 6000;
constexpr quint64 kClubDataWaitMs = 2999;
constexpr int kCloudRequestTimeoutMs = 6000;

// The number of a login or venue-data request, carried by its client, and the venue a
// venue-data request asked for (0 for a login).
const char kRequestNumber[] = "zentroRequestNumber";
const char kRequestClub[] = "zentroRequestClub";

} // namespace

const QString CModuleManager::kSetTopBox = QStringLiteral("setTopBox");

CModuleManager::CModuleManager(QObject* parent)
    : QObject(parent)
    , m_pApp(dynamic_cast<CMainApp*>(QCoreApplication::instance()))
    , m_touchScreen(this)
    , m_controller(this)
    , m_serialPort(this)
    , m_setTopBox(this)
    , m_spotlight(this)
    , m_effector(this)
    , m_switchSongTimer(this)
{
    initModelRanges();

    // A screen can go at any time (a monitor unplugged): the manager follows the primary
    // screen and scales to the design size while there is none.
    followScreen(QGuiApplication::primaryScreen());
    if (auto* pGuiApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(pGuiApp, &QGuiApplication::primaryScreenChanged, this, &CModuleManager::followScreen);
        connect(pGuiApp, &QGuiApplication::screenAdded, this, [this] {
            if (!m_pScreen)
                followScreen(QGuiApplication::primaryScreen());
        });
        connect(pGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen* pScreen) {
            if (pScreen == m_pScreen) {
                QScreen* pPrimary = QGuiApplication::primaryScreen();
                followScreen(pPrimary == pScreen ? nullptr : pPrimary);
            }
        });
    }

    connect(this, &CModuleManager::loginAgainChanged, this, [this] {
        if (!m_bLoginAgain)
            askPageMissedAtLogin();
    });

    m_switchSongTimer.setInterval(1000);
    m_switchSongTimer.setSingleShot(false);
    connect(&m_switchSongTimer, &QTimer::timeout, this, &CModuleManager::onSwitchSongTest);

    const quint64 nDiscoveryStart = zqKtv::getTickMs();
    discoverLan();

    AppSettings* pSettings = settings();
    m_bRecord = pSettings && pSettings->record;

    // With nothing on the LAN the stored user logs in at once, so that the first page can
    // already show the venue.
    if (m_nClubId < 0 && !m_szCloudProxy[0] && pSettings && !pSettings->userName.isEmpty()) {
        userLogin(pSettings->userName, pSettings->password,
                  QString::number(uint(pSettings->cloudAccount)));
        pumpEventsUntil([this] { return m_nClubId >= 0; }, nDiscoveryStart + kLoginWaitMs);
    }

    if (m_nClubId > 0) {
        const quint64 nRequested = zqKtv::getTickMs();
        requestClubData();
        pumpEventsUntil([this] { return !m_setTopBox.m_data.templates.empty(); },
                        nRequested + kClubDataWaitMs + 1);
    }

    switchLanguage(pSettings ? pSettings->language : QString());

    // The login page shows at every start, also after an automatic login.
    if (!m_bLoginAgain) {
        m_bLoginAgain = true;
        emit loginAgainChanged();
    }
    qDebug().noquote() << QStringLiteral("venue found: club %1, media server \"%2\", cloud proxy \"%3\"")
                              .arg(m_nClubId)
                              .arg(m_strMediaServerIp, QString::fromLatin1(m_szCloudProxy));
}

CModuleManager::~CModuleManager() = default;

AppSettings* CModuleManager::settings() const
{
    return m_pApp ? m_pApp->settings() : nullptr;
}

void CModuleManager::followScreen(QScreen* pScreen)
{
    m_pScreen = pScreen;
    m_nScreenClass = 0;
    if (pScreen) {
        const QSizeF size = pScreen->physicalSize();
        m_nScreenClass = screenClassOf(size.width(), size.height());
    }
}

template<typename Done>
void CModuleManager::pumpEventsUntil(Done done, quint64 nDeadlineMs)
{
    // A timer wakes the loop at the deadline, so waiting for events never overruns it and
    // never spins. A coarse timer may fire 5 % late, which on these waits is a quarter of
    // a second past the bound.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    while (!done()) {
        const quint64 nNow = zqKtv::getTickMs();
        if (nNow >= nDeadlineMs)
            break;
        deadline.start(int(nDeadlineMs - nNow));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void CModuleManager::discoverLan()
{
    zqKtv::CUdpSocket socket;
    const bool bListening = socket.bind(kReplyPort);
    if (bListening)
        socket.setRecvTimeout(kReceiveTimeoutMs);
    else
        qDebug("LAN discovery: UDP port %d is not free, no venue can answer", int(kReplyPort));

    const unsigned nId = unsigned(std::time(nullptr));
    char szQuery[512];
    const char* pszBroadcast = zqKtv::getBroadcastAddress();

    std::snprintf(szQuery, sizeof szQuery,
                  "{\"query\":\"mediaServer\",\"id\":%u,\"port\":%d,\"type\":\"Zentro\"}", nId,
                  int(kReplyPort));
    socket.sendTo(szQuery, int(std::strlen(szQuery)), kDiscoveryGroup, kMediaServerPort);
    socket.sendTo(szQuery, int(std::strlen(szQuery)), pszBroadcast, kMediaServerPort);

    std::snprintf(szQuery, sizeof szQuery, "{\"query\":\"cloudProxy\",\"id\":%u}", nId);
    socket.sendTo(szQuery, int(std::strlen(szQuery)), kDiscoveryGroup, kCloudProxyPort);
    socket.sendTo(szQuery, int(std::strlen(szQuery)), pszBroadcast, kCloudProxyPort);

    const quint64 nStart = zqKtv::getTickMs();
    if (!bListening) {
        // Nothing can arrive; a receive would fail at once, so the loop would spin for the
        // whole window. The window is still waited out, as when nobody answers.
        std::this_thread::sleep_for(std::chrono::milliseconds(kCollectWindowMs + 1));
        return;
    }
    do {
        char szBuf[512] = {};
        char szIp[16] = {};
        if (socket.recvFrom(szBuf, sizeof szBuf - 1, szIp) <= 0)
            continue;
        if (takeDiscoveryReply(szBuf, QString::fromLatin1(szIp)))
            break;
    } while (zqKtv::getTickMs() - nStart <= kCollectWindowMs);
}

bool CModuleManager::takeDiscoveryReply(const char* pszDatagram, const QString& strSender)
{
    const QJsonObject reply = QJsonDocument::fromJson(QByteArray(pszDatagram)).object();
    const QString strQuery = reply.value(QStringLiteral("query")).toString();
    if (strQuery == QLatin1String("mediaServer")) {
        const int nClub = reply.value(QStringLiteral("clubInfoId")).toInt(0);
        const bool bThisPc = strSender == QLatin1String("127.0.0.1")
            || strSender == QLatin1String(zqKtv::getLocalIp());
        if (bThisPc && nClub >= 1) {
            // The media server on this PC is the venue: nothing else needs hearing.
            m_nClubId = nClub;
            m_strMediaServerIp = strSender;
            return true;
        }
        // A server that names no venue (an id below 1) never takes the place of one that
        // does: the run would neither log in nor load the venue.
        if (m_nClubId < 1 || (nClub >= 1 && m_nClubId > nClub)) {
            m_nClubId = nClub;
            m_strMediaServerIp = strSender;
        }
    } else if (strQuery == QLatin1String("cloudProxy")) {
        takeCloudProxy(reply.value(QStringLiteral("ip")).toString());
    }
    return false;
}

bool CModuleManager::isDottedIpv4(const QString& strText)
{
    const QStringList parts = strText.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

void CModuleManager::takeCloudProxy(const QString& strIp)
{
    // The address becomes the host of every cloud request of the run: nothing but an IPv4
    // address may pass.
    if (!isDottedIpv4(strIp))
        return;
    if (m_szCloudProxy[0]) {
        // Of several proxies the one with the lowest last number wins.
        const QString strCurrent = QString::fromLatin1(m_szCloudProxy);
        const int nCurrentLast = strCurrent.mid(strCurrent.lastIndexOf(QLatin1Char('.')) + 1).toInt();
        const int nNewLast = strIp.mid(strIp.lastIndexOf(QLatin1Char('.')) + 1).toInt();
        if (nNewLast >= nCurrentLast)
            return;
    }
    const QByteArray ip = strIp.toUtf8();
    std::memset(m_szCloudProxy, 0, sizeof m_szCloudProxy);
    std::strncpy(m_szCloudProxy, ip.constData(), sizeof m_szCloudProxy - 1);
    qDebug().noquote() << QStringLiteral("m_szCloudProxy:") + QString::fromLatin1(m_szCloudProxy);
}

int CModuleManager::screenClassOf(double dWidthMm, double dHeightMm)
{
    const long long nArea = static_cast<long long>(dWidthMm * dHeightMm);
    if (nArea <= 21999)
        return 0;
    if (nArea < 66736)
        return 1;
    return 2;
}

int CModuleManager::scaleUiSize(int nSize, int nScreenClass, int nWidth, int nHeight)
{
    switch (nScreenClass) {
    case 2:
        return nSize * qMin(nWidth, nHeight) / 1080;
    case 1:
        return nSize * qMax(nWidth, nHeight) / 1080;
    default:
        return nSize * (qMax(nWidth, nHeight) * 7 / 6) / 1080;
    }
}

int CModuleManager::calculateUiSize(int nSize)
{
    if (!m_pScreen)
        return nSize;
    const QSize size = m_pScreen->size();
    return scaleUiSize(nSize, m_nScreenClass, size.width(), size.height());
}

bool CModuleManager::formatCloudUrl(char* buf, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool bOk = formatCloudUrlOnHost(buf, size, m_szCloudProxy[0] ? m_szCloudProxy : cloudServerDomain(),
                                          format, args);
    va_end(args);
    return bOk;
}

QUrl CModuleManager::cloudUrl(const QString& strPage, const UrlQueryItems& items) const
{
    return cloudUrlOnHost(m_szCloudProxy[0] ? m_szCloudProxy : cloudServerDomain(), strPage, items);
}

quint64 CModuleManager::sendCloudDataRequest(const QUrl& url, int nAskedClub)
{
    QHttpClient* pClient = QHttpClient::create(KindCloudData, this);
    const quint64 nRequest = ++m_nCloudDataRequests;
    pClient->setProperty(kRequestNumber, nRequest);
    pClient->setProperty(kRequestClub, nAskedClub);
    connect(pClient, &QHttpClient::downloadCompleted, this, &CModuleManager::onQueryCompleted);
    pClient->get(url, 0, 0, kCloudRequestTimeoutMs);
    return nRequest;
}

bool CModuleManager::userLogin(QString strUser, QString strPassword, QString strCloudAccount)
{
    AppSettings* pSettings = settings();

    // The login page offers the stored password as stars of its length.
    QString strSentPassword = strPassword;
    if (pSettings && strPassword.size() == pSettings->password.size()
        && strPassword.count(QLatin1Char('*')) == strPassword.size())
        strSentPassword = pSettings->password;

    QString strAccount = strCloudAccount.trimmed();
    macToAccount(strAccount);

    m_nLoginRequest = sendCloudDataRequest(cloudServerUrl(QStringLiteral("deviceconfig.html"),
                                                          {{QStringLiteral("method"), QStringLiteral("login")},
                                                           {QStringLiteral("user"), strUser},
                                                           {QStringLiteral("password"), strSentPassword},
                                                           {QStringLiteral("account"), strAccount}}),
                                           0);

    bool bNumber = false;
    const uint nAccount = strAccount.toUInt(&bNumber);
    m_strLoginUser = strUser;
    m_nLoginAccount = bNumber ? nAccount : 0;
    if (pSettings) {
        pSettings->userName = strUser;
        pSettings->password = strSentPassword;
        pSettings->cloudAccount = int(m_nLoginAccount);
    }
    stopSwitchSongTest();
    return true;
}

void CModuleManager::cancellationLogin()
{
    if (AppSettings* pSettings = settings()) {
        pSettings->userName.clear();
        pSettings->password.clear();
        pSettings->cloudAccount = 0;
        m_pApp->clearConfig();
    }
    emit userNameChanged();
    emit userPasswordChanged();
    emit cloudAccountChanged();
}

void CModuleManager::requestClubData()
{
    if (m_nClubId < 1)
        return;
    sendCloudDataRequest(cloudUrl(QStringLiteral("deviceconfig.html"),
                                  {{QStringLiteral("method"), QStringLiteral("init")},
                                   {QStringLiteral("clubid"), QString::number(m_nClubId)}}),
                         m_nClubId);
}

void CModuleManager::refreshData()
{
    requestClubData();
}

void CModuleManager::onQueryCompleted(bool bOk, QHttpClient* pHttpQuery)
{
    QByteArray body;
    switch (pHttpQuery->tag()) {
    case KindCloudData:
        onCloudDataReply(bOk, pHttpQuery->readAll(body), pHttpQuery->property(kRequestNumber).toULongLong(),
                         pHttpQuery->property(kRequestClub).toInt());
        break;
    case KindSongById:
    case KindSongSearch:
        if (bOk && isCurrentSongQuery(pHttpQuery))
            onSongReply(pHttpQuery->readAll(body), pHttpQuery->tag());
        break;
    default:
        // Commands and song replies are handled by their own features; other kinds carry
        // nothing for the manager.
        break;
    }
}

void CModuleManager::onCloudDataReply(bool bOk, const QByteArray& body, quint64 nRequest, int nAskedClub)
{
    // What was asked for before the latest login belongs to the session before, and venue
    // data asked for another venue to that venue: either would show its lists here, and the
    // next save would upload them to this venue.
    if ((nRequest != 0 && nRequest < m_nLoginRequest) || (nAskedClub > 0 && nAskedClub != m_nClubId))
        return;
    // Leaving a module, opening one and a login each ask for the lists, and on a slow link
    // the answers come in any order. Lists asked for before those held now would take back
    // what another installer added, renamed or removed meanwhile, and the open module's copy
    // would follow them into the next save.
    const bool bOlderThanLists = nRequest != 0 && nRequest < m_nListRequest;
    const bool bOlderThanAnswer = nRequest != 0 && nRequest < m_nLatestAnswer;
    m_nLatestAnswer = std::max(m_nLatestAnswer, nRequest);
    QString strErrMsg;
    if (bOk) {
        const QJsonObject reply = QJsonDocument::fromJson(body).object();
        const QString strQuery = reply.value(QStringLiteral("query")).toString();
        if (strQuery == QLatin1String("deviceTemplates")) {
            // Only the answer to a login names the user.
            const bool bLoginAnswer = reply.contains(QStringLiteral("userRealName"));
            if (!bLoginAnswer && bOlderThanLists)
                return;
            const std::pair<const char*, CModule*> modules[] = {
                {"controller", &m_controller}, {"serialPort", &m_serialPort},
                {"touchScreen", &m_touchScreen}, {"setTopBox", &m_setTopBox},
                {"spotlight", &m_spotlight},   {"effector", &m_effector}};
            // The venue of a login serves this run whether or not the login is remembered:
            // without it every page request would name no venue. The remember box decides
            // only what the settings file keeps.
            bool bAskAgain = false;
            // A login as the session's user into the session's venue (the login page came
            // back after a failed request, or after "退出登录") goes on with the work: the
            // module, the edits and the uploads stay, and its answer is the venue data.
            bool bSameSession = false;
            if (bLoginAnswer) {
                const int nClubId = reply.value(QStringLiteral("clubInfoId")).toInt(0);
                bSameSession = nClubId == m_nClubId && !m_strSessionUser.isEmpty() && m_strLoginUser == m_strSessionUser;
                // An upload to the same venue that ended after the login was sent may be
                // missing from the lists of its answer: they are asked for again.
                for (const auto& module : modules) {
                    if (!bSameSession && nClubId == m_nClubId && nRequest != 0
                        && m_storedAfterRequest.value(module.second) >= nRequest)
                        bAskAgain = true;
                }
                // A new session in the venue drops the later lists held; its own are older.
                if (!bSameSession && nClubId == m_nClubId && bOlderThanLists)
                    bAskAgain = true;
                if (bSameSession)
                    m_nSessionAccount = m_nLoginAccount;
                else
                    startSession(nClubId);
            }
            // A login of the session that goes on, answered after later lists, keeps them.
            const bool bTakeLists = !(bSameSession && bOlderThanLists);
            if (bTakeLists) {
                // The open module's copy and a waiting save follow their module's new list.
                std::vector<std::pair<CModule*, std::vector<Template>>> followers;
                for (CModule* pModule : {m_pCurModule, m_pPendingSaveModule}) {
                    if (pModule && (followers.empty() || followers.front().first != pModule))
                        followers.emplace_back(pModule, pModule->m_data.templates);
                }
                for (const auto& module : modules) {
                    if ((!bLoginAnswer || bSameSession) && nRequest != 0
                        && nRequest <= m_storedAfterRequest.value(module.second))
                        continue;
                    module.second->loadTemplateList(reply.value(QLatin1String(module.first)).toArray());
                    for (const auto& follower : followers) {
                        if (follower.first == module.second)
                            followCloudList(follower.first, follower.second);
                    }
                }

                setStrClubName(reply.value(QStringLiteral("clubName")).toString());
                m_lightList.clear();
                for (const QJsonValue& light : reply.value(QStringLiteral("lightList")).toArray()) {
                    if (light.isObject())
                        m_lightList << light.toObject().value(QStringLiteral("name")).toString();
                }
                m_nListRequest = std::max(m_nListRequest, nRequest);
            }

            AppSettings* pSettings = settings();
            // Only a login closes the login page. The venue data asked for at the start or on
            // leaving a module may arrive at any time, also while the page is shown at the
            // start or after a log-out.
            if (bLoginAnswer && m_bLoginAgain) {
                m_bLoginAgain = false;
                emit loginAgainChanged();
            }
            // The name shown and the rights are those of the user who has just logged in,
            // remembered or not: a login that is not remembered must not go on with the name
            // and the grade of the one before. The settings file keeps them only for a
            // remembered login.
            if (bLoginAnswer && pSettings) {
                const QString strText = reply.value(QStringLiteral("userRealName")).toString();
                pSettings->userRealName = strText.section(QLatin1Char('\t'), 0, 0);
                pSettings->userGrade = strText.contains(QLatin1String("development"));
                emit userRealNameChanged();
                emit isAdvancedUserChanged();
            }
            if (bLoginAnswer && m_bRecord) {
                if (pSettings) {
                    pSettings->record = true;
                    pSettings->modified = true;
                    emit userNameChanged();
                    emit userPasswordChanged();
                }
                if (m_pApp)
                    m_pApp->saveConfig();
            } else if (bTakeLists && reply.contains(QStringLiteral("language")) && pSettings) {
                const QString strOld = pSettings->language;
                pSettings->language = reply.value(QStringLiteral("language")).toString();
                pSettings->modified = true;
                m_pApp->loadLanguage(pSettings->language);
                if (pSettings->language != strOld)
                    emit languageChanged();
                m_pApp->saveConfig();
            }
            if (bAskAgain)
                requestClubData();
            takeListAnswer(nRequest, true);
            return;
        }
        if (strQuery == QLatin1String("login"))
            strErrMsg = reply.value(QStringLiteral("errMsg")).toString();
    }

    if (m_nClubId < 0)
        m_nClubId = 0;
    // A request that failed after a later one was answered says nothing: the link works,
    // and the login page would cover work that goes on. The login page's own login, and
    // the cloud's refusal of a login, are always answered.
    if (!bOlderThanAnswer || !strErrMsg.isEmpty() || nRequest == m_nLoginRequest) {
        if (!m_bLoginAgain) {
            m_bLoginAgain = true;
            emit loginAgainChanged();
        }
        emit messageTip(strErrMsg.isEmpty() ? tr("连接云服务器失败！") : strErrMsg);
    }
    takeListAnswer(nRequest, false);
}

void CModuleManager::initModelRanges()
{
    ::initModelRanges(m_vecModelRange);
}

QString CModuleManager::modelByAccount(unsigned nAccount) const
{
    return ::modelByAccount(m_vecModelRange, nAccount);
}

QString CModuleManager::currentModule() const
{
    return m_pCurModule ? m_pCurModule->m_data.moduleId : QString();
}

QString CModuleManager::userName() const
{
    const AppSettings* pSettings = settings();
    return m_bRecord && pSettings ? pSettings->userName : QString();
}

QString CModuleManager::userPassword() const
{
    // The page only ever sees stars; the password itself stays here.
    const AppSettings* pSettings = settings();
    return m_bRecord && pSettings ? QString(pSettings->password.size(), QLatin1Char('*')) : QString();
}

void CModuleManager::setLoginAgain(bool bLoginAgain)
{
    if (bLoginAgain == m_bLoginAgain)
        return;
    m_bLoginAgain = bLoginAgain;
    emit loginAgainChanged();
}

void CModuleManager::setRecord(bool bRecord)
{
    if (bRecord == m_bRecord)
        return;
    m_bRecord = bRecord;
    // The stored flag follows the operator at once: without it the login leaves the file
    // with the next write, and the next start no longer offers it.
    if (AppSettings* pSettings = settings()) {
        pSettings->record = bRecord;
        pSettings->modified = true;
        m_pApp->saveConfig();
    }
    emit recordChanged();
}

QString CModuleManager::cloudAccount() const
{
    const AppSettings* pSettings = settings();
    if (!m_bRecord || !pSettings || pSettings->cloudAccount == 0)
        return QString();
    return QString::number(uint(pSettings->cloudAccount));
}

QString CModuleManager::userRealName() const
{
    const AppSettings* pSettings = settings();
    return pSettings ? pSettings->userRealName : QString();
}

void CModuleManager::setStrClubName(const QString& strClubName)
{
    if (strClubName == m_strClubName)
        return;
    m_strClubName = strClubName;
    emit strClubNameChanged();
}

bool CModuleManager::isStbApp() const
{
    return isRunningOnStb();
}

QString CModuleManager::language() const
{
    const AppSettings* pSettings = settings();
    return pSettings ? pSettings->language : QString();
}

void CModuleManager::setLanguage(const QString& strLanguage)
{
    AppSettings* pSettings = settings();
    if (!pSettings || strLanguage == pSettings->language)
        return;
    pSettings->language = strLanguage;
    pSettings->modified = true;
    m_pApp->saveConfig();
    emit languageChanged();
}

void CModuleManager::switchLanguage(QString strLanguage)
{
    if (m_pApp && m_pApp->loadLanguage(strLanguage))
        setLanguage(strLanguage);
}

QString CModuleManager::pageContext() const
{
    return language() + (isAdvancedUser() ? QStringLiteral("|advanced|") : QStringLiteral("|basic|"))
           + QString::number(m_nVisit);
}

void CModuleManager::startSession(int nClubId)
{
    CModule* const modules[] = {&m_touchScreen, &m_controller, &m_serialPort,
                                &m_setTopBox,   &m_spotlight,  &m_effector};
    // Work of the session before that is not in the cloud goes: never without a word. (The
    // edits of a running upload go on to the cloud; its end tells how it went.)
    const bool bEditsBesidesUpload = m_bTemplateModified
        && (!m_pCurModule || !m_pCurModule->isUploading() || m_nEditCount != m_nSavedEditCount);
    bool bDropsEdits = bEditsBesidesUpload || m_pPendingSaveModule;
    for (const CModule* pModule : modules)
        bDropsEdits = bDropsEdits || (pModule->unstoredSet() && !pModule->isUploading());
    const QString strDroppedClub = m_strClubName;

    if (nClubId != m_nClubId)
        m_storedAfterRequest.clear(); // uploads to another venue say nothing of this one's answers
    m_nClubId = nClubId;
    m_strSessionUser = m_strLoginUser;
    m_nSessionAccount = m_nLoginAccount;
    // Page answers still on their way were asked for in the session before.
    ++m_nVisit;
    for (CModule* pModule : modules)
        pModule->leaveSession();

    m_nVisitListRequest = 0;
    if (m_pPendingSaveModule) {
        // The save waited for this venue's list; nothing of it goes up in another session.
        m_pPendingSaveModule = nullptr;
        m_pendingSave = ModuleData();
        emit saveTemplatesFailed();
    }
    m_pCurModule = nullptr;
    m_cache = ModuleData();
    m_strSearchText.clear();
    m_bSearchFound = false;
    m_nSearchIndex = 0;
    setCurRoom(0);
    if (m_nHideRoomCount != 0) {
        m_nHideRoomCount = 0;
        emit hideRoomCountChanged();
    }
    m_vecDefaultSongs.clear();
    m_vecEditSongs.clear();
    m_vecSearchSongs.clear();
    m_strDefaultSongsText.clear();
    ++m_nSongIdQuery;
    ++m_nSongSearchQuery;
    updateShowSongs();
    setTemplateModified(false);
    emit cacheTemplatesReady();
    emit cacheParameterUpdate();
    emit cacheParameterReady();
    emit isStbModuleChanged();
    if (bDropsEdits)
        emit messageTip(tr("已切换登录，“%1”未保存的修改已放弃").arg(strDroppedClub));
}

bool CModuleManager::isAdvancedUser() const
{
    const AppSettings* pSettings = settings();
    return !isRunningOnStb() && pSettings && pSettings->userGrade;
}
