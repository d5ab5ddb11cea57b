#ifndef CMODULEMANAGER_H
#define CMODULEMANAGER_H

#include "cloudservers.h"
#include "cmodulecontroller.h"
#include "cmoduleeffector.h"
#include "cmoduleserialport.h"
#include "cmodulesettopbox.h"
#include "cmodulespotlight.h"
#include "cmoduletouchscreen.h"
#include "moduledata.h"
#include "modelrange.h"
#include "songinfo.h"

#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <vector>

struct AppSettings;
class CMainApp;
class QHttpClient;

// The object the QML scene sees as "manager": owns the six device modules and the edited
// copy of the open module's templates, finds the venue on the LAN at start-up, logs in to
// the cloud and spreads the venue's data over the modules.
class CModuleManager : public QObject
{
    Q_OBJECT

    Q_PROPERTY(bool isTemplateModified READ isTemplateModified NOTIFY isTemplateModifiedChanged)
    Q_PROPERTY(QString currentModule READ currentModule NOTIFY currentModuleChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY userNameChanged)
    Q_PROPERTY(QString userPassword READ userPassword NOTIFY userPasswordChanged)
    Q_PROPERTY(bool loginAgain READ loginAgain WRITE setLoginAgain NOTIFY loginAgainChanged)
    Q_PROPERTY(bool record READ record WRITE setRecord NOTIFY recordChanged)
    Q_PROPERTY(QString cloudAccount READ cloudAccount NOTIFY cloudAccountChanged)
    Q_PROPERTY(QString userRealName READ userRealName NOTIFY userRealNameChanged)
    Q_PROPERTY(QString strClubName READ strClubName WRITE setStrClubName NOTIFY strClubNameChanged)
    Q_PROPERTY(bool isStbApp READ isStbApp NOTIFY isStbAppChanged)
    Q_PROPERTY(QString emptyString READ emptyString NOTIFY languageChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(bool isStbModule READ isStbModule NOTIFY isStbModuleChanged)
    Q_PROPERTY(bool isAdvancedUser READ isAdvancedUser NOTIFY isAdvancedUserChanged)

public:
    // Request kinds, carried in the HTTP client's tag and dispatched by onQueryCompleted.
    enum RequestKind { KindCloudData = 0, KindCommand = 1, KindSongById = 2, KindSongSearch = 3 };

    explicit CModuleManager(QObject* parent = nullptr);
    ~CModuleManager() override;

    // Screen size class from the physical size in millimetres: 0 small, 1 medium, 2 large.
    static int screenClassOf(double dWidthMm, double dHeightMm);
    // A design size scaled to a screen of w x h pixels of the given class.
    static int scaleUiSize(int nSize, int nScreenClass, int nWidth, int nHeight);
    // A dotted IPv4 address: four decimal numbers 0-255 and nothing else.
    static bool isDottedIpv4(const QString& strText);

    Q_INVOKABLE int calculateUiSize(int nSize);
    Q_INVOKABLE int open(QString strModuleId);
    Q_INVOKABLE int clubId() { return m_nClubId; }
    Q_INVOKABLE bool userLogin(QString strUser, QString strPassword, QString strCloudAccount);
    Q_INVOKABLE void cancellationLogin();
    Q_INVOKABLE void refreshData();
    Q_INVOKABLE void switchLanguage(QString strLanguage);

    void requestClubData();
    void onCloudDataReply(bool bOk, const QByteArray& body);

    // The cloud base "https://<host>:11443/zqcloud/" (the LAN cloud proxy when one answered)
    // followed by the printf-style request path; false, and buf left empty, when the URL
    // does not fit whole.
    bool formatCloudUrl(char* buf, int size, const char* format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(4, 5);
    // The same base followed by strPage and its query items, encoded, never cut.
    QUrl cloudUrl(const QString& strPage, const UrlQueryItems& items) const;

    CModule* moduleById(const QString& strModuleId);
    // Hands a template whose parameters have arrived to the edited copy: only to the same
    // module's copy and to the template with the same id; false when it was dropped.
    bool updateCacheTemplate(const QString& strModuleId, const Template& tpl);
    // Replaces the whole edited copy.
    void setCache(const ModuleData& data) { m_cache = data; }
    const ModuleData& cache() const { return m_cache; }

    void initModelRanges();
    QString modelByAccount(unsigned nAccount) const;

    // Property accessors.
    bool isTemplateModified() const { return m_bTemplateModified; }
    void setTemplateModified(bool bModified);
    QString currentModule() const;
    QString userName() const;
    QString userPassword() const;
    bool loginAgain() const { return m_bLoginAgain; }
    void setLoginAgain(bool bLoginAgain);
    bool record() const { return m_bRecord; }
    void setRecord(bool bRecord);
    QString cloudAccount() const;
    QString userRealName() const;
    QString strClubName() const { return m_strClubName; }
    void setStrClubName(const QString& strClubName);
    bool isStbApp() const;
    QString emptyString() const { return QString(); }
    QString language() const;
    void setLanguage(const QString& strLanguage);
    bool isStbModule() const { return m_cache.moduleId == QLatin1String("setTopBox"); }
    bool isAdvancedUser() const;

    const QString& mediaServerIp() const { return m_strMediaServerIp; }
    const char* cloudProxy() const { return m_szCloudProxy; }
    const QStringList& lightList() const { return m_lightList; }

signals:
    void cacheTemplatesReady();
    void cacheParameterReady();
    void cacheParameterUpdate();
    void isTemplateModifiedChanged();
    void messageTip(QString strMsgText);
    void userRealNameChanged();
    void loginAgainChanged();
    void recordChanged();
    void userNameChanged();
    void userPasswordChanged();
    void cloudAccountChanged();
    void currentModuleChanged();
    void isStbAppChanged();
    void languageChanged();
    void isStbModuleChanged();
    void isAdvancedUserChanged();
    void strClubNameChanged();

public slots:
    void onQueryCompleted(bool bOk, QHttpClient* pHttpQuery);

private:
    // The application's settings record; null when the application is no CMainApp.
    AppSettings* settings() const;
    // Measures pScreen (null: none) for the size class; the manager follows the primary screen.
    void followScreen(QScreen* pScreen);
    void discoverLan();
    void takeCloudProxy(const QString& strIp);
    // Runs the event loop until done() or nDeadlineMs on the tick clock has passed.
    template<typename Done> void pumpEventsUntil(Done done, quint64 nDeadlineMs);
    void sendCloudDataRequest(const QUrl& url);

    CMainApp* m_pApp;
    int m_nScreenClass = 0;
    QPointer<QScreen> m_pScreen; // the primary screen; null when there is none
    ModuleData m_cache;
    std::vector<ModelRange> m_vecModelRange;
    CModule* m_pCurModule = nullptr;
    CModuleTouchScreen m_touchScreen;
    CModuleController m_controller;
    CModuleSerialPort m_serialPort;
    CModuleSetTopBox m_setTopBox;
    CModuleSpotlight m_spotlight;
    CModuleEffector m_effector;
    QStringList m_lightList;
    int m_nClubId = -1; // -1 not found yet, 0 none, positive a venue
    bool m_bTemplateModified = false;
    char m_szCloudProxy[16] = {}; // the LAN cloud proxy's address, "" when none
    int m_nCurRoom = 0;
    int m_nHideRoomCount = 0;
    int m_nSearchIndex = 0;
    QString m_strSearchText;
    bool m_bSearchFound = false;
    std::vector<SongInfo> m_vecDefaultSongs;
    std::vector<SongInfo> m_vecEditSongs;
    std::vector<SongInfo> m_vecSearchSongs;
    std::vector<SongInfo> m_vecShowSongs;
    bool m_bDefaultSongList = true;
    QString m_strMediaServerIp;
    QString m_strClubName;
    int m_nSwitchSongAccount = 0;
    int m_nSwitchSongProgress = -1;
    QTimer m_switchSongTimer;
    bool m_bLoginAgain = true;
    bool m_bRecord = false;
};

#endif
