// The answers of the cloud service (or the LAN cloud proxy standing in for it) and of the
// song catalogue, handed to the manager's reply dispatch and the modules' reply handlers as
// the HTTP client hands them a body. One input is a sequence of answers, so that an answer
// meets the state that earlier ones left: a venue's template lists, then a template's
// parameters, then the answer to the upload of an edit.
//
// Answers are separated by the line "~~"; each begins with its kind:
//   D<body>  venue data or login reply       CModuleManager::onCloudDataReply(true, body)
//   E<body>  a failed venue data request     CModuleManager::onCloudDataReply(false, body)
//   C<body>  answer to a box command         CModuleManager::onCommandReply(true, body)
//   F<body>  answer to a factory reset       CModuleManager::onRestoreFactoryAnswer(true, body)
//   I<ids>   a box's default-songs value     CModuleManager::querySongBySongId (requests dropped)
//   S<body>  song details (request kind 2)   CModuleManager::onSongReply(body, 2)
//   Q<body>  song search (request kind 3)    CModuleManager::onSongReply(body, 3)
//   O<m>     the operator opens module m (a digit, see kModules; its request is dropped)
//   T<n>     the operator selects template n of the open module (a digit)
//   P<m><body> template parameters for module m   CModule::onParamReply(body)
//   A        the operator adds a template to the open module
//   U<body>  the operator saves, the cloud accepts with body   CModule::onUploadAnswer(body)
// Every input starts from the same venue (kBaseline), so runs are repeatable.
#include "cmainapp.h"
#include "cmodulemanager.h"
#include "fuzzsupport.h"
#include "qhttpclient.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace {

const char* const kModules[] = {"controller", "serialPort", "touchScreen", "setTopBox", "spotlight", "effector"};

const QByteArray kBaseline = R"({"query":"deviceTemplates","clubName":"星光KTV",
"lightList":[{"name":"顶灯"}],
"controller":[{"id":201,"name":"T1","comment":"","readonly":0},{"id":202,"name":"T2"}],
"serialPort":[{"id":301,"name":"T1"},{"id":302,"name":"T2"}],
"touchScreen":[{"id":101,"name":"T1"},{"id":102,"name":"T2"}],
"setTopBox":[{"id":623045905,"name":"T1","comment":"192.168.10.101|V5.2.18|2T","type":"MA-A1-Q9"},
             {"id":623045906,"name":"T2","comment":"离线","type":"MB-B2-Q9"}],
"spotlight":[{"id":401,"name":"T1"},{"id":402,"name":"T2"}],
"effector":[{"id":501,"name":"T1"},{"id":502,"name":"T2"}]})";

CMainApp* s_pApp = nullptr;
int s_nAdded = 0;

CModuleManager& manager()
{
    return *s_pApp->moduleManager();
}

CModule* moduleOf(char cDigit)
{
    const int nIndex = (uchar(cDigit) - '0') % int(sizeof kModules / sizeof kModules[0]);
    return manager().moduleById(QLatin1String(kModules[nIndex < 0 ? -nIndex : nIndex]));
}

// No request leaves the process: the requests that handlers and operations make are dropped
// unanswered, as if they were still on their way.
void dropRequests()
{
    QList<QObject*> owners{&manager()};
    for (const char* pszModule : kModules)
        owners << manager().moduleById(QLatin1String(pszModule));
    for (QObject* pOwner : owners)
        qDeleteAll(pOwner->findChildren<QHttpClient*>(QString(), Qt::FindDirectChildrenOnly));
    // Their replies go as well, before they could report.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void upload(const QByteArray& body)
{
    CModule* pModule = manager().moduleById(manager().currentModule());
    if (!manager().saveTemplates() || !pModule || !pModule->isUploading())
        return;
    pModule->onUploadAnswer(body);
    // The further objects of a set-top box upload, each accepted with an empty answer; the
    // module's own 200 ms pause is not waited for.
    const QByteArray moduleId = pModule->m_data.moduleId.toUtf8();
    while (pModule->isUploading()) {
        dropRequests();
        pModule->postNextBatch(moduleId);
        pModule->onUploadAnswer(QByteArray("{}"));
    }
}

void handle(const QByteArray& message)
{
    if (message.isEmpty())
        return;
    const char cKind = message.at(0);
    const QByteArray body = message.mid(1);
    switch (cKind) {
    case 'D': manager().onCloudDataReply(true, body); break;
    case 'E': manager().onCloudDataReply(false, body); break;
    case 'C': manager().onCommandReply(true, body); break;
    case 'F': manager().onRestoreFactoryAnswer(true, body); break;
    case 'I': manager().querySongBySongId(QString::fromUtf8(body)); break;
    case 'S': manager().onSongReply(body, CModuleManager::KindSongById); break;
    case 'Q': manager().onSongReply(body, CModuleManager::KindSongSearch); break;
    case 'O':
        if (!body.isEmpty())
            manager().open(moduleOf(body.at(0))->m_data.moduleId);
        break;
    case 'T':
        if (!body.isEmpty())
            manager().selectTemplate(uchar(body.at(0)) - '0');
        break;
    case 'P':
        if (!body.isEmpty())
            moduleOf(body.at(0))->onParamReply(body.mid(1));
        break;
    case 'A': manager().addTemplate(QStringLiteral("新模板%1").arg(++s_nAdded)); break;
    case 'U': upload(body); break;
    default: break;
    }
    dropRequests();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::requirePrivateNetwork("fuzz_cloudreplies");
    FuzzSupport::quietQt();
    FuzzSupport::workspace();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int s_argc = 1;
    static char s_arg0[] = "fuzz_cloudreplies";
    static char* s_argv[] = {s_arg0, nullptr};
    // The application object as the program builds it: its manager runs the LAN discovery
    // (inside the private network nobody answers) and keeps the settings record.
    s_pApp = new CMainApp(s_argc, s_argv);
    manager().setRecord(true);
    // Requests are made but never sent: Qt answers each with an error of its own instead of
    // starting its network thread, whose work would race the process's end.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QHttpClient::networkManagerForThread()->setNetworkAccessible(QNetworkAccessManager::NotAccessible);
    QT_WARNING_POP
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    manager().open(QString());
    manager().close();
    manager().onCloudDataReply(true, kBaseline);
    manager().setIsDefaultSongList(true);
    s_nAdded = 0;
    dropRequests();

    for (const QByteArray& message : FuzzSupport::split(FuzzSupport::bytes(pData, nSize),
                                                        FuzzSupport::messageSeparator()))
        handle(message);

    // Whatever the handlers left for the event loop (deferred deletes, zero-time timers).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return 0;
}
