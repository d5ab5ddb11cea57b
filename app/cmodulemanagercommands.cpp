// Commands to the set-top boxes, the switch-song test and the factory reset. The program
// never talks to a box itself: the cloud service (or the venue's LAN cloud proxy) passes
// every command on.
#include "cmodulemanager.h"

#include "cloudservers.h"
#include "qhttpclient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <climits>

namespace {

const QString kSwitchSongTest = QStringLiteral("switchSongTest");
const QString kSetVgaDispMode = QStringLiteral("setVgaDispMode");

constexpr int kCommandTimeoutMs = 6000;
constexpr int kFactoryResetTimeoutMs = 15000;
// The longest request the service takes for its command page.
constexpr int kMaxCommandUrl = 1023;
const char kJsonContentType[] = "application/json; charset=utf-8";

// The model code under which the service restores a box model's factory settings.
struct FactoryModel
{
    const char* pszType;
    const char* pszCode;
};

const FactoryModel kFactoryModels[] = {
    {"MA-A1-Q9", "ra"},
    {"ME-E5-Q9", "e500"},
    {"MC-C3-Q9", "rc"},
    {"MB-B2-Q9", "rb"},
    {"MD-D4-Q9", "rd"},
    {"MF6-Q9", "q9"},
    {"MG-G7-Q9", "q8"},
    {"MG7-Q9", "rg"},
};

QString factoryModelCode(const QString& strType)
{
    for (const FactoryModel& model : kFactoryModels) {
        if (strType == QLatin1String(model.pszType))
            return QLatin1String(model.pszCode);
    }
    return QString();
}

// A page of a URL base with its query, every value encoded whole (setUrlQuery).
QUrl pageUrl(const char* pszBase, const char* pszPage, const UrlQueryItems& items)
{
    QUrl url = QUrl::fromEncoded(QByteArray(pszBase) + pszPage);
    setUrlQuery(url, items);
    return url;
}

QUrl boxCommandUrl(const char* pszBase, int nAccount, const QString& strCommand, const QString& strParam)
{
    return pageUrl(pszBase, "remote_command.html",
                   {{QStringLiteral("method"), QStringLiteral("set")},
                    {QStringLiteral("account"), QString::number(uint(nAccount))},
                    {QStringLiteral("cmd"), strCommand}, {QStringLiteral("param"), strParam}});
}

QUrl venueCommandUrl(const char* pszBase, int nClubId, const QString& strCommand, const QString& strParam)
{
    return pageUrl(pszBase, "remote_command.html",
                   {{QStringLiteral("clubInfoId"), QString::number(nClubId)},
                    {QStringLiteral("cmd"), strCommand}, {QStringLiteral("param"), strParam}});
}

// The whole minutes that a text such as "20m" begins with; 0 when it begins with no digit.
int leadingMinutes(const QString& strText)
{
    int nMinutes = 0;
    for (const QChar c : strText.trimmed()) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        nMinutes = qMin(nMinutes * 10 + (c.unicode() - '0'), INT_MAX / 60);
    }
    return nMinutes;
}

} // namespace

QString CModuleManager::switchSongProgress() const
{
    if (m_nSwitchSongProgress < 0)
        return QString();
    return QString::asprintf("%.2d:%.2d", m_nSwitchSongProgress / 60, m_nSwitchSongProgress % 60);
}

void CModuleManager::sendCommand(QString stbCmd, QString stbParam, bool isMulticast)
{
    const Template* pBox = currentTemplate();
    if (m_cache.moduleId != kSetTopBox || stbCmd.isEmpty() || !pBox)
        return;

    QString strParam = stbParam;
    if (stbCmd == kSetVgaDispMode) {
        // The dialog numbers the modes 1 to 3; the boxes know them as 2, 0 and 1.
        const int nMode = stbParam.toInt();
        strParam = QString::number(nMode == 1 ? 2 : nMode == 2 ? 0 : 1);
    }

    char szBase[128];
    if (isMulticast && m_cache.templates.size() > 1) {
        if (stbCmd == kSwitchSongTest) {
            m_nSwitchSongAccount = 0;
            startSwitchSongTest(strParam);
            return;
        }
        formatCloudUrl(szBase, sizeof szBase, "%s", "");
        sendCommandRequest(venueCommandUrl(szBase, m_nClubId, stbCmd, strParam));
        return;
    }

    if (pBox->isOffline()) {
        emit messageTip(tr("无法控制已离线机顶盒"));
        return;
    }
    if (m_szCloudProxy[0]) {
        // The proxy passes every command on, the switch-song test included.
        formatCloudUrl(szBase, sizeof szBase, "%s", "");
    } else if (stbCmd == kSwitchSongTest) {
        m_nSwitchSongAccount = pBox->nId;
        startSwitchSongTest(strParam);
        return;
    } else {
        formatKioskUrl(szBase, sizeof szBase, "%s", "");
    }
    sendCommandRequest(boxCommandUrl(szBase, pBox->nId, stbCmd, strParam));
}

bool CModuleManager::sendCommandRequest(const QUrl& url)
{
    // A command cut short would reach the boxes as another command, or as half a text.
    if (url.toEncoded().size() > kMaxCommandUrl) {
        emit messageTip(tr("命令内容过长，未发送"));
        return false;
    }
    QHttpClient* pClient = QHttpClient::create(KindCommand, this);
    connect(pClient, &QHttpClient::downloadCompleted, this, [this](bool bOk, QHttpClient* pHttp) {
        QByteArray body;
        onCommandReply(bOk, pHttp->readAll(body));
    });
    pClient->get(url, 0, 0, kCommandTimeoutMs);
    return true;
}

void CModuleManager::onCommandReply(bool bOk, const QByteArray& body)
{
    Q_UNUSED(body) // the service says nothing a box needs
    emit messageTip(bOk ? tr("命令发送成功") : tr("命令发送失败！"));
}

void CModuleManager::startSwitchSongTest(const QString& strMinutes)
{
    // A text without minutes runs no test but still switches once.
    m_nSwitchSongProgress = leadingMinutes(strMinutes) * 60;
    onSwitchSongTest();
    // A test already running goes on with the new box and time.
    if (m_nSwitchSongProgress >= 0)
        m_switchSongTimer.start();
}

void CModuleManager::onSwitchSongTest()
{
    if (m_nSwitchSongProgress < 0) {
        m_switchSongTimer.stop();
        return;
    }
    // A switch every ten seconds, the last one when the time has run out.
    if (m_nSwitchSongProgress % 10 == 0) {
        const QString strCommand = QStringLiteral("playerControl");
        const QString strParam = QStringLiteral("switchSong");
        char szBase[128];
        if (m_nSwitchSongAccount != 0) {
            formatKioskUrl(szBase, sizeof szBase, "%s", "");
            sendCommandRequest(boxCommandUrl(szBase, m_nSwitchSongAccount, strCommand, strParam));
        } else {
            formatCloudUrl(szBase, sizeof szBase, "%s", "");
            sendCommandRequest(venueCommandUrl(szBase, m_nClubId, strCommand, strParam));
        }
    }
    if (--m_nSwitchSongProgress < 0)
        m_switchSongTimer.stop();
    emit switchSongProgressChanged();
}

void CModuleManager::stopSwitchSongTest()
{
    m_switchSongTimer.stop();
    m_nSwitchSongProgress = -1;
    emit switchSongProgressChanged();
}

bool CModuleManager::restoreStbToFactory(int nIndex, bool toAllStb)
{
    if (m_cache.moduleId != kSetTopBox || nIndex < 0 || size_t(nIndex) >= m_cache.templates.size())
        return false;
    const Template& chosen = m_cache.templates[size_t(nIndex)];
    // A model without a code of its own is sent with an empty one: the service decides
    // what that resets, and its answer says so.
    const QString strModelCode = factoryModelCode(chosen.strType);

    QJsonArray accounts;
    accounts.append(double(uint(chosen.nId)));
    if (toAllStb) {
        for (size_t i = 0; i < m_cache.templates.size(); ++i) {
            const Template& box = m_cache.templates[i];
            if (int(i) != nIndex && box.strType == chosen.strType)
                accounts.append(double(uint(box.nId)));
        }
    }
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("query"), QStringLiteral("restoreFactory")},
                                                      {QStringLiteral("data"), accounts}})
                                .toJson(QJsonDocument::Compact);

    char szBase[128];
    formatCloudUrl(szBase, sizeof szBase, "%s", "");
    const QUrl url = pageUrl(szBase, "deviceconfig.html",
                             {{QStringLiteral("method"), QStringLiteral("restore_factory_settings")},
                              {QStringLiteral("model"), strModelCode}});
    // The reply comes through a queued connection, and an event loop that deletes deferred
    // objects first (a nested wait) would free a self-deleting client before the reply handler
    // reads it; so this client is deleted by the handler.
    QHttpClient* pClient = new QHttpClient(this, KindCloudData);
    qRegisterMetaType<QHttpClient*>("QHttpClient*");
    connect(pClient, &QHttpClient::downloadCompleted, this, &CModuleManager::onRestoreFactoryReply,
            Qt::QueuedConnection);
    pClient->post(url, body.constData(), body.size(), kJsonContentType, kFactoryResetTimeoutMs);
    return true;
}

void CModuleManager::onRestoreFactoryReply(bool bOk, QHttpClient* pHttp)
{
    const QByteArray body = bOk ? pHttp->peekAll() : QByteArray();
    pHttp->deleteLater();
    onRestoreFactoryAnswer(bOk, body);
}

void CModuleManager::onRestoreFactoryAnswer(bool bOk, const QByteArray& body)
{
    if (!bOk) {
        emit messageTip(tr("恢复出厂失败，网络通讯错误！"));
        return;
    }
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    emit messageTip(tr("%1台设备已成功恢复出厂配置").arg(reply.value(QStringLiteral("count")).toInt(0)));
}
