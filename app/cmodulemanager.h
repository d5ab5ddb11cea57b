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
#include "templateinfo.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <vector>

struct AppSettings;
class CMainApp;
class QHttpClient;
class QUrl;

// The object the QML scene sees as "manager": owns the six device modules and the edited
// copy of the open module's templates, finds the venue on the LAN at start-up, logs in to
// the cloud and spreads the venue's data over the modules.
//
// The pages reach it only through its meta-object: the properties, signals, slots and
// invokables below, in this order. Declare nothing else as a signal, slot or invokable:
// the pages and the list models rely on the order.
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
    Q_PROPERTY(int curRoom READ curRoom WRITE setCurRoom NOTIFY curRoomChanged)
    Q_PROPERTY(QString switchSongProgress READ switchSongProgress NOTIFY switchSongProgressChanged)
    Q_PROPERTY(int hideRoomCount READ hideRoomCount NOTIFY hideRoomCountChanged)
    Q_PROPERTY(bool isDefaultSongList READ isDefaultSongList WRITE setIsDefaultSongList NOTIFY isDefaultSongListChanged)

public:
    // The set-top box module's id.
    static const QString kSetTopBox;

    // Request kinds, carried in the HTTP client's tag and dispatched by onQueryCompleted.
    enum RequestKind { KindCloudData = 0, KindCommand = 1, KindSongById = 2, KindSongSearch = 3 };
    // What addTemplate answers when it adds nothing (the new template's index otherwise): the
    // name is empty or another template's; the module has no template to copy; the current
    // template's page, which the copy is made from, is still on its way; or its request
    // failed, and only selecting the template again asks for it anew. The scene reads them
    // by name (the type "CModuleManager" of "vod.zoqua.CModel").
    enum AddTemplateRefusal { AddNameRefused = -1, AddNothingToCopy = -2, AddPageMissing = -3, AddPageFailed = -4 };
    Q_ENUM(AddTemplateRefusal)

    explicit CModuleManager(QObject* parent = nullptr);
    ~CModuleManager() override;

    // Screen size class from the physical size in millimetres: 0 small, 1 medium, 2 large.
    static int screenClassOf(double dWidthMm, double dHeightMm);
    // A design size scaled to a screen of w x h pixels of the given class.
    static int scaleUiSize(int nSize, int nScreenClass, int nWidth, int nHeight);
    // A dotted IPv4 address: four decimal numbers 0-255 and nothing else.
    static bool isDottedIpv4(const QString& strText);

    void requestClubData();
    // nRequest: the number of the login or venue-data request answered (1 for the first
    // sent in this run); 0 when unknown, and the answer is then taken as the newest.
    // nAskedClub: the venue a venue-data request asked for; 0 for a login, or when unknown.
    // An answer to a request sent before the latest login, or asked for another venue than
    // the current one, is dropped. So is venue data asked for before the lists held now,
    // and a login's answer older than them goes on with the work without its lists; a
    // request that fails after a later one was answered brings no login page, unless it is
    // the login the page waits for.
    void onCloudDataReply(bool bOk, const QByteArray& body, quint64 nRequest = 0, int nAskedClub = 0);
    // One answer to the LAN discovery, the text up to its first NUL, from the sender's
    // address; true when it ends the discovery (the media server on this PC answered).
    bool takeDiscoveryReply(const char* pszDatagram, const QString& strSender);

    // The cloud base "https://<host>:11443/zqcloud/" (the LAN cloud proxy when one answered)
    // followed by the printf-style request path; false, and buf left empty, when the URL
    // does not fit whole.
    bool formatCloudUrl(char* buf, int size, const char* format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(4, 5);
    // The same base followed by strPage and its query items, encoded, never cut.
    QUrl cloudUrl(const QString& strPage, const UrlQueryItems& items) const;

    // --- The edited copy, for the list models: all read m_cache. An index outside its
    // vector gives a shared empty record.
    int templateCount() const;
    const Template& templateAt(int nIndex) const;
    int groupCount() const;
    const ParamGroup& groupAt(int nIndex) const;
    int paramCount() const;
    const Param& paramAt(int nIndex) const;
    // The selected group's width scaled to the screen, and its label width unscaled.
    int groupWidth();
    int groupLabelWidth() const;
    bool isCurrentTemplateReadOnly() const;

    // --- Lookups for the modules.
    CModule* moduleById(const QString& strModuleId);
    // The id of the first template of that name in the module's stored list; 0 for the
    // "automatic" and "none" choices, an unknown module or an unknown name.
    int templateIdByName(const QString& strModuleId, const QString& strName);
    // Hands a template whose parameters have arrived to the edited copy: only to the same
    // module's copy and to the template with the same id; false when it was dropped.
    bool updateCacheTemplate(const QString& strModuleId, const Template& tpl);
    // What a template page is built for: the language and user grade (labels, option texts,
    // the rows shown and which of them are read-only follow them) and the visit of the
    // module (the values the cloud held when it was opened). A page built for another is
    // built again when it is next shown.
    QString pageContext() const;
    // The number of the current visit: it counts up when a module is opened and when a
    // login starts a new session. A page answer asked for in another visit is dropped.
    quint64 visit() const { return m_nVisit; }
    // The user and the cloud account of the login whose answer began this session, whether
    // it is remembered or not: the display name, the user grade and the name every upload
    // carries are this user's. "" and 0 until a login of this run has succeeded. The
    // venue of the session is clubId().
    const QString& sessionUser() const { return m_strSessionUser; }
    uint sessionCloudAccount() const { return m_nSessionAccount; }
    // A parameter request of the module for template nId has ended. When that template is
    // the one on screen and still has no page, the operator is told that it did not come; a
    // box page asked for by the copy of a cashier interface makes way for the next.
    void pageRequestEnded(const QString& strModuleId, int nId);
    // In the selected group, the first row tagged strTag is labelled strName.
    void renamePropertyByTag(const QString& strTag, const QString& strName);
    // Replaces the whole edited copy.
    void setCache(const ModuleData& data) { m_cache = data; }
    const ModuleData& cache() const { return m_cache; }
    // Replaces template n of a list by a copy of tpl; nothing when n is out of range.
    static void replaceTemplate(std::vector<Template>& templates, int n, const Template& tpl);

    // --- The end of a module's upload (the module calls these).
    // The cloud gave a template created in the program its id.
    void adoptTemplateId(const QString& strModuleId, const QString& strName, int nId);
    // The module's last upload was stored or failed. It went to the venue nClubId; when it
    // began in the session before the current one (bOfThisSession false), nothing of this
    // session takes it, but the venue's lists are asked for again when it was stored there.
    void onUploadFinished(CModule* pModule, bool bOk, int nClubId, bool bOfThisSession);

    // --- Option lists of the choice rows.
    int comboListCount(const QString& strTag);
    TemplateInfo comboListItem(const QString& strTag, int nIndex);
    // The entry of the list that stands for a row's value: 0 for an empty value and for the
    // none and automatic choices, else the first entry whose text, or whose untranslated
    // text in any of the texts the program shows it as, is the value; -1 when none is.
    int comboListIndexOf(const QString& strTag, const QString& strText);

    // --- Set-top box list.
    // The current box's address ("离线" when offline) while the set-top box module is open.
    QString currentStbIp() const;

    // --- Set-top box commands: the answers of the command page and of a factory reset,
    // shown as a tooltip.
    void onCommandReply(bool bOk, const QByteArray& body);
    void onRestoreFactoryReply(bool bOk, QHttpClient* pHttp);
    // The factory reset's answer as received (empty when the request failed).
    void onRestoreFactoryAnswer(bool bOk, const QByteArray& body);

    // --- Songs.
    // The shown song list (the edited default songs or the search results), for its model.
    int songCount() const { return int(m_vecShowSongs.size()); }
    const SongInfo& songAt(unsigned nIndex) const;
    void updateShowSongs();
    // A catalogue answer of the current query (kind 2 or 3): details of the default songs, or
    // the search results.
    void onSongReply(const QByteArray& body, int nKind);

    void initModelRanges();
    QString modelByAccount(unsigned nAccount) const;

    // Property accessors.
    bool isTemplateModified() const { return m_bTemplateModified; }
    // Every change that sets the flag counts as an edit not yet uploaded.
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
    bool isStbModule() const { return m_cache.moduleId == kSetTopBox; }
    bool isAdvancedUser() const;
    int curRoom() const { return m_nCurRoom; }
    void setCurRoom(int nCurRoom);
    QString switchSongProgress() const;
    int hideRoomCount() const { return m_nHideRoomCount; }
    bool isDefaultSongList() const { return m_bDefaultSongList; }
    void setIsDefaultSongList(bool bDefaultSongList);

    const QString& mediaServerIp() const { return m_strMediaServerIp; }
    const char* cloudProxy() const { return m_szCloudProxy; }
    const QStringList& lightList() const { return m_lightList; }

signals:
    void cacheTemplatesReady();
    void cacheParameterReady();
    void cacheParameterUpdate();
    void isTemplateModifiedChanged();
    void templateAppend(int nIndex);
    void templateRemove(int nIndex);
    void templateUpdate(int nIndex);
    void saveTemplatesSucceeded();
    void saveTemplatesFailed();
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
    void curRoomChanged();
    void hideRoomCountChanged();
    void isStbModuleChanged();
    void updateSongList();
    void isDefaultSongListChanged();
    void isAdvancedUserChanged();
    void switchSongProgressChanged();
    void strClubNameChanged();
    void drinkApiChanged();
    void textMac(QString mac);
    void textId(QString id);

public slots:
    void onQueryCompleted(bool bOk, QHttpClient* pHttpQuery);
    void onSwitchSongTest();

public:
    Q_INVOKABLE int calculateUiSize(int nSize);
    Q_INVOKABLE int open(QString strModuleId);
    Q_INVOKABLE void selectSubtype(int nIndex);
    Q_INVOKABLE void selectTemplate(int nIndex);
    Q_INVOKABLE int clubId() { return m_nClubId; }
    Q_INVOKABLE QString stbType();
    Q_INVOKABLE QString stbTypeEx();
    Q_INVOKABLE void setTemplateProperty(QString strName, QString strValue);
    Q_INVOKABLE void setTemplatePropertyName(QString strTag, QString strName);
    Q_INVOKABLE bool saveTemplates();
    Q_INVOKABLE void close();
    Q_INVOKABLE int addTemplate(QString strName);
    Q_INVOKABLE bool removeTemplate(int nIndex);
    Q_INVOKABLE bool findTemplate(QString strName);
    Q_INVOKABLE bool userLogin(QString strUser, QString strPassword, QString strCloudAccount);
    Q_INVOKABLE void cancellationLogin();
    Q_INVOKABLE void applyStbSettingToAll(int nIndex, bool bApplyAll);
    Q_INVOKABLE void applyStbPropertyToAll(int nIndex, bool bApplyAll);
    Q_INVOKABLE QString getPropertyName(int nIndex);
    Q_INVOKABLE QString getPropertyTag(int nIndex);
    Q_INVOKABLE void refreshData();
    Q_INVOKABLE void sendCommand(QString stbCmd, QString stbParam, bool isMulticast);
    Q_INVOKABLE void switchLanguage(QString strLanguage);
    Q_INVOKABLE void searchStb(QString param);
    Q_INVOKABLE void stopSwitchSongTest();
    Q_INVOKABLE void hideOfflineStb(bool bHide);
    Q_INVOKABLE void searchSong(QString param);
    Q_INVOKABLE void saveDefaultSong();
    Q_INVOKABLE void removeDefaultSong(int nIndex);
    Q_INVOKABLE void addDefaultSong(int nIndex);
    Q_INVOKABLE void clearDefaultSong();
    Q_INVOKABLE void resetDefaultSongList();
    Q_INVOKABLE void querySongBySongId(QString strParam);
    Q_INVOKABLE int defaultSongCount(QString strParam);
    Q_INVOKABLE int autoPoweroffStatus(QString strParam);
    Q_INVOKABLE bool restoreStbToFactory(int nIndex, bool toAllStb);

private:
    // The application's settings record; null when the application is no CMainApp.
    AppSettings* settings() const;
    // Measures pScreen (null: none) for the size class; the manager follows the primary screen.
    void followScreen(QScreen* pScreen);
    void discoverLan();
    void takeCloudProxy(const QString& strIp);
    // Runs the event loop until done() or nDeadlineMs on the tick clock has passed.
    template<typename Done> void pumpEventsUntil(Done done, quint64 nDeadlineMs);
    // Sends a login (nAskedClub 0) or venue-data request; its number.
    quint64 sendCloudDataRequest(const QUrl& url, int nAskedClub);
    // A login was answered: drops every list, page, selection and edited copy of the
    // session before, so that nothing of it is shown or uploaded in the venue nClubId; the
    // user of the latest login sent is the session's user.
    void startSession(int nClubId);
    // A venue-data or login answer has replaced the module's stored list (previous: the
    // stored templates before): the edited copy of the open module and a save waiting for
    // the list follow it, keeping what the operator did.
    void followCloudList(CModule* pModule, const std::vector<Template>& previous);
    // The answer to a venue-data or login request (nRequest, 0 when unknown) has arrived,
    // with the venue's lists (bOk) or without: a save waiting for the list is uploaded, or
    // ends as failed.
    void takeListAnswer(quint64 nRequest, bool bOk);
    // A save of the module strModuleId would upload two templates of one name (strName,
    // which the operator gave one of them): the cloud would keep both, and a row that names a
    // template would find the other. He is told which name is taken, and his template of
    // that name becomes the one on screen, for him to rename.
    void refuseTakenName(const QString& strModuleId, const QString& strName);
    // Uploads the edited set of pModule (a save's); false when the upload could not start.
    // With nothing to upload the save ends at once as succeeded.
    bool startUpload(CModule* pModule, const ModuleData& edited);

    // The current template and the selected group of the edited copy; null when outside.
    Template* currentTemplate();
    const Template* currentTemplate() const;
    ParamGroup* selectedGroup();
    const ParamGroup* selectedGroup() const;
    // Asks for the parameters of the current template when its stored template has none.
    bool requestCurrentParams();
    // Whether a template of the edited copy shows no page of the cloud: no rows, or only
    // rows made before its page came (settings copied to it, or sent by an upload). A page
    // of another language or grade, kept for the edits made on it, is a page.
    bool showsNoPage(const Template& shown) const;
    // The login page has gone: the page of the template on screen that did not come while it
    // was shown is asked for again.
    void askPageMissedAtLogin();
    // Asks for the page of box nId, after the boxes asked for before it, unless its page
    // has come by then (see m_boxPagesToAsk).
    void askBoxPage(int nId);
    void askNextBoxPage();
    // The address row of the current box has followed its new cashier interface: tells the
    // page, and the operator what the interface needs now.
    void reportCashierInterface(const QString& strInterface);
    // The cashier address row of a box (of the edited copy) whose cashier interface changed:
    // its label names what the interface takes, and its value is the address that a save of
    // the box sends. Another interface than the stored one clears an address left as stored
    // (the general interface, which takes any address, aside); the stored interface brings
    // the stored address back into an empty row. pStored: the box as the cloud holds it;
    // null: the open module's stored template of the box.
    void followCashierInterface(Template& box, const Template* pStored = nullptr);
    // Song requests carry the number of their query; an answer to an earlier one is stale.
    bool isCurrentSongQuery(const QHttpClient* pHttpQuery) const;
    void sendSongRequest(int nKind, const QUrl& url, quint64 nQuery);
    // Asks the catalogue for the songs of a row's value, as part of the current load.
    void askSongDetails(const QString& strParam);
    // The value of the default-songs row of the selected group; null when it has none.
    const QString* defaultSongsRowValue() const;
    // Sends a GET of the command page as a command request; refused with a tooltip when
    // the URL is longer than the service takes.
    bool sendCommandRequest(const QUrl& url);
    // Starts (or restarts) the switch-song test for the minutes that strMinutes begins with.
    void startSwitchSongTest(const QString& strMinutes);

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
    QString m_strDefaultSongsText; // the value the default list was loaded from, or last saved
    int m_nDefaultSongsBox = 0;     // the box (template id) whose row that value is
    quint64 m_nSongIdQuery = 0;     // the number of the last load of a default list
    quint64 m_nSongSearchQuery = 0; // the number of the last search
    QString m_strMediaServerIp;
    QString m_strClubName;
    int m_nSwitchSongAccount = 0;
    int m_nSwitchSongProgress = -1;
    QTimer m_switchSongTimer;
    bool m_bLoginAgain = true;
    int m_nPageMissedAtLogin = 0; // the template on screen whose page did not come under the login page
    int m_nPageFailed = 0;        // the template on screen whose page the operator was told did not come
    bool m_bRecord = false;

    // Edits count up with every change of the edited copy; a save remembers the count and
    // the module, so that its success clears the modified flag only when nothing was
    // edited while the upload ran.
    quint64 m_nEditCount = 0;
    quint64 m_nSavedEditCount = 0;
    QString m_strSavedModule;

    // Login and venue-data requests are numbered as they are sent. An answer shows the venue
    // as it was when its request arrived: a module whose upload ended after the request was
    // sent keeps its list, which the answer would take back to what it was before.
    quint64 m_nCloudDataRequests = 0;
    QHash<const CModule*, quint64> m_storedAfterRequest; // the requests sent before the upload ended
    // The number of the latest login sent: answers to requests sent before it belong to the
    // session before.
    quint64 m_nLoginRequest = 0;
    // On a slow link answers come in another order than they were asked for. The request
    // whose answer gave the lists held now, and the latest request answered at all (0 none):
    // an answer asked for before the lists held shows the venue as it was before them, and
    // the link has worked since a request that failed was sent when a later one was answered.
    quint64 m_nListRequest = 0;
    quint64 m_nLatestAnswer = 0;
    // The user and account of the latest login sent, and of the login that began the session.
    // The settings record cannot tell them: a login that is not remembered is taken out of it
    // once the login page has gone.
    QString m_strLoginUser;
    uint m_nLoginAccount = 0;
    QString m_strSessionUser;
    uint m_nSessionAccount = 0;
    quint64 m_nVisit = 0;
    // The venue-data request sent when the open module was opened; 0 once its answer, or a
    // later one, has arrived. Until then the module's list may be older than the visit.
    quint64 m_nVisitListRequest = 0;
    // A save asked for while the list of its visit was on its way: the module, the edited
    // copy as it was then and the request whose answer it waits for. A device module's
    // upload lists every template, so it must not go up with a list older than the visit.
    CModule* m_pPendingSaveModule = nullptr;
    ModuleData m_pendingSave;
    quint64 m_nPendingSaveRequest = 0;
    // Saves are numbered; the end signals tell the end of the latest one only, which is the
    // one the window waits for. The end of an earlier upload (of the session before, say)
    // must not pass for it. Each running upload keeps its save and its venue's name.
    struct SaveOfUpload
    {
        quint64 nSave = 0;
        QString strClubName;
    };
    QHash<const CModule*, SaveOfUpload> m_uploadSaves;
    quint64 m_nSaves = 0;

    // Boxes that took a copied cashier interface before their pages came. Whether the box
    // already uses that interface, and so keeps its address, is told by its page, asked for
    // one box after the other: a venue's hundreds of boxes never hold up the page on screen.
    // They belong to the visit m_nBoxPagesVisit; m_nBoxPageAsked is the box whose page is on
    // its way (0 none).
    QList<int> m_boxPagesToAsk;
    int m_nBoxPageAsked = 0;
    quint64 m_nBoxPagesVisit = 0;
};

#endif
