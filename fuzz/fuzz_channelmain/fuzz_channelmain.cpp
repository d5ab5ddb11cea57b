// The questions on the loopback update channel as the main program's end reads them from
// its socket. Any local program can send to the main program's port, so any bytes may
// arrive.
//
// Input: up to eight datagrams separated by the line "~~", sent in order from 127.0.0.1 to
// the main program's port.
#include "cautoupdate.h"
#include "fuzzsupport.h"
#include "loopbacksender.h"
#include "updatedatagram.h"

#include <QCoreApplication>
#include <QDir>

namespace {

LoopbackSender* s_pSender = nullptr;
QString s_strAppDir;
constexpr int kMaxDatagrams = 8;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::requirePrivateNetwork("fuzz_channelmain");
    FuzzSupport::quietQt();
    // An installation folder without an Updater: nothing is started.
    s_strAppDir = FuzzSupport::workspace() + QStringLiteral("/installation");
    QDir().mkpath(s_strAppDir);
    static int s_argc = 1;
    static char s_arg0[] = "fuzz_channelmain";
    static char* s_argv[] = {s_arg0, nullptr};
    new QCoreApplication(s_argc, s_argv);
    s_pSender = new LoopbackSender;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CAutoUpdate end(nullptr, s_strAppDir);
    if (!end.isBound())
        FuzzSupport::fail("the main program's port is taken");
    const QList<QByteArray> datagrams = FuzzSupport::split(FuzzSupport::bytes(pData, nSize),
                                                           FuzzSupport::messageSeparator()).mid(0, kMaxDatagrams);
    s_pSender->send(datagrams, UpdateDatagram::kMainProgramPort);
    end.onReadyRead();
    return 0;
}
