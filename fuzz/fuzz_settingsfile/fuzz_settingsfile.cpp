// The settings file "Zentrovia.conf" as an older version, another program or a damaged disk
// may leave it: read as the program reads it at start-up, then written back and read again,
// which must give the same settings.
#include "appsettings.h"
#include "cpasswordvault.h"
#include "csettingsfile.h"
#include "fuzzsupport.h"

#include <QCoreApplication>

namespace {

QString s_strPath;
QString s_strCopyPath;

bool isValid(const AppSettings& settings)
{
    return settings.userName.isValidUtf16() && settings.password.isValidUtf16()
        && settings.language.isValidUtf16();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::quietQt();
    const QString strDir = FuzzSupport::workspace();
    static int s_argc = 1;
    static char s_arg0[] = "fuzz_settingsfile";
    static char* s_argv[] = {s_arg0, nullptr};
    new QCoreApplication(s_argc, s_argv);
    s_strPath = strDir + QStringLiteral("/Zentrovia.conf");
    s_strCopyPath = strDir + QStringLiteral("/Zentrovia-copy.conf");
    // A key exists from the start, as on any machine that stored a password before.
    CPasswordVault::protect(QStringLiteral("start"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (!FuzzSupport::writeFile(s_strPath, FuzzSupport::bytes(pData, nSize)))
        FuzzSupport::fail("cannot write the settings file");
    AppSettings settings;
    CSettingsFile::load(s_strPath, settings);

    // What was read survives the program's own write: the login only when it is remembered.
    if (!CSettingsFile::save(s_strCopyPath, settings))
        FuzzSupport::fail("cannot write the settings back");
    AppSettings again;
    if (!CSettingsFile::load(s_strCopyPath, again))
        FuzzSupport::fail("the written settings file cannot be read");
    if (!isValid(settings))
        return 0; // text that is no valid UTF-16 cannot come back as it was
    const bool bLogin = settings.record;
    if (again.record != settings.record || again.language != settings.language
        || again.userName != (bLogin ? settings.userName : QString())
        || again.password != (bLogin ? settings.password : QString())
        || again.cloudAccount != (bLogin ? settings.cloudAccount : 0))
        FuzzSupport::fail("settings written back read differently",
                          settings.userName + QLatin1Char('|') + again.userName);
    return 0;
}
