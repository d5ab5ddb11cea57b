// The answers on the loopback update channel as the Updater's end reads them from its
// socket. Any local program can send to the Updater's port, so any bytes may arrive.
//
// Input: up to eight datagrams separated by the line "~~", sent in order from 127.0.0.1 to
// the Updater's port after it asked the main program for leave to update; "@TOKEN@" in them
// stands for the run's token, which a genuine answer echoes.
#include "cudpthread.h"
#include "fuzzsupport.h"
#include "loopbacksender.h"
#include "updatedatagram.h"

#include <QCoreApplication>

namespace {

LoopbackSender* s_pSender = nullptr;
constexpr int kMaxDatagrams = 8;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::requirePrivateNetwork("fuzz_channelupdater");
    FuzzSupport::quietQt();
    FuzzSupport::workspace();
    static int s_argc = 1;
    static char s_arg0[] = "fuzz_channelupdater";
    static char* s_argv[] = {s_arg0, nullptr};
    new QCoreApplication(s_argc, s_argv);
    s_pSender = new LoopbackSender;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CUdpThread end;
    if (!end.isBound())
        FuzzSupport::fail("the Updater's port is taken", end.bindError());
    end.sendQuery(QLatin1String(UpdateDatagram::kIsUpdated));

    QList<QByteArray> datagrams = FuzzSupport::split(FuzzSupport::bytes(pData, nSize),
                                                     FuzzSupport::messageSeparator()).mid(0, kMaxDatagrams);
    for (QByteArray& datagram : datagrams)
        datagram.replace("@TOKEN@", end.token().toUtf8());
    s_pSender->send(datagrams, UpdateDatagram::kUpdaterPort);
    end.onReadyRead();
    return 0;
}
