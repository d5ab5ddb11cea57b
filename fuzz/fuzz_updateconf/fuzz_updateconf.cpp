// The Updater's configuration "Update.conf" (with "qrvconfiginfo.conf" behind it when its
// text is empty) as an installer, an older version or a damaged disk leaves it: read as the
// Updater reads it, its check address built, and the configuration of an installed update
// written and read back, which must keep every value it carries through.
//
// Input: the bytes of "Update.conf"; what follows its first NUL byte is also written as
// "qrvconfiginfo.conf" (the Updater's text of "Update.conf" ends at that byte, so an input
// that starts with one reads the fallback).
#include "fuzzsupport.h"
#include "logscrubber.h"
#include "updateconfig.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QUrl>

namespace {

QString s_strDir;

bool carriesThrough(const UpdateConfig& before, const UpdateConfig& after)
{
    if (!before.name.isValidUtf16() || !before.url.isValidUtf16() || !before.device.isValidUtf16())
        return true; // text that is no valid UTF-16 cannot come back as it was
    return after.version == before.version + 1 && after.startTime == before.startTime
        && after.silent == before.silent && after.name == before.name && after.url == before.url
        && after.device == before.device && after.updateTime == QLatin1String("2024-05-17");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::quietQt();
    s_strDir = FuzzSupport::workspace() + QStringLiteral("/Updater");
    QDir().mkpath(s_strDir);
    static int s_argc = 1;
    static char s_arg0[] = "fuzz_updateconf";
    static char* s_argv[] = {s_arg0, nullptr};
    new QCoreApplication(s_argc, s_argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const QByteArray input = FuzzSupport::bytes(pData, nSize);
    const int nNul = input.indexOf('\0');
    if (!FuzzSupport::writeFile(s_strDir + QStringLiteral("/Update.conf"), input))
        FuzzSupport::fail("cannot write Update.conf");
    const QString strFallback = s_strDir + QStringLiteral("/qrvconfiginfo.conf");
    if (nNul >= 0)
        FuzzSupport::writeFile(strFallback, input.mid(nNul + 1));
    else
        QFile::remove(strFallback);

    const UpdateConfig config = UpdateConfig::fromJson(readUpdateConf(s_strDir));
    LogScrubber scrubber;
    scrubber.addSecretsOf(config.url);
    scrubber.line(config.checkAddress());
    const QUrl url(config.checkAddress(), QUrl::TolerantMode);
    scrubber.line(LogScrubber::loggableUrl(url));

    if (!writeUpdateConf(s_strDir, config.installedObject(config.version + 1, QDate(2024, 5, 17))))
        FuzzSupport::fail("cannot write the new Update.conf");
    const UpdateConfig written = UpdateConfig::fromJson(readUpdateConf(s_strDir));
    if (!carriesThrough(config, written))
        FuzzSupport::fail("the written configuration reads differently", written.name + QLatin1Char('|') + written.url);
    return 0;
}
