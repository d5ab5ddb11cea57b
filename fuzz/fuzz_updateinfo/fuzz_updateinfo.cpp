// The update server's answer to the update check, read as the Updater reads it and checked
// as it is checked before anything is asked or fetched: the program name, the archive's
// address and its transport; and the debug lines that show them.
#include "fuzzsupport.h"
#include "logscrubber.h"
#include "updateinfo.h"

#include <QCoreApplication>
#include <QUrl>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::quietQt();
    static int s_argc = 1;
    static char s_arg0[] = "fuzz_updateinfo";
    static char* s_argv[] = {s_arg0, nullptr};
    new QCoreApplication(s_argc, s_argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    UpdateInfo info;
    if (!UpdateInfo::fromAnswer(FuzzSupport::bytes(pData, nSize), &info))
        return 0;
    LogScrubber scrubber;
    scrubber.addSecretsOf(info.url);
    const QString strName = scrubber.line(info.name);
    const QString strUrl = scrubber.line(info.url);
    if (strName.contains(QLatin1Char('\n')) || strName.contains(QLatin1Char('\r')) || strUrl.contains(QLatin1Char('\n'))
        || strUrl.contains(QLatin1Char('\r')))
        FuzzSupport::fail("a debug line was split", strName);

    if (UpdateInfo::isPlainFileName(info.name)
        && (info.name.contains(QLatin1Char('/')) || info.name == QLatin1String("..")))
        FuzzSupport::fail("a path passed as a plain file name", info.name);
    if (UpdateInfo::isDownloadAddress(info.url)) {
        const QUrl url(info.url, QUrl::TolerantMode);
        const QString strScheme = url.scheme().toLower();
        if (strScheme != QLatin1String("http") && strScheme != QLatin1String("https"))
            FuzzSupport::fail("an address of another scheme passed", info.url);
    }
    UpdateInfo::keepsTransportSecurity(info.url, QUrl(QStringLiteral("https://update.zentrovia.example/check")));
    UpdateInfo::keepsTransportSecurity(info.url, QUrl(QStringLiteral("http://update.zentrovia.example/check")));
    return 0;
}
