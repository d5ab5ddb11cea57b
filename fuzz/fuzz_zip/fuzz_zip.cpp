// The Updater's unpacking of a downloaded archive, on a folder of its own. The archive's
// checksum only proves that it is the one the update server announced, not that it is whole
// or harmless, so any bytes may arrive here. Whatever the archive holds, nothing may be
// written outside the target folder, and the target folder may only receive plain "-new"
// files (no folders, links or left-over temporary files).
//
// Layout, checked after every run:
//   <root>/cwd/           the working folder: stays empty
//   <root>/work/update.zip the archive
//   <root>/work/out/      the target folder
#include "fuzzsupport.h"
#include "zip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextCodec>

namespace {

QString s_strRoot;
QString s_strWork;
QString s_strOut;
QString s_strZip;

QStringList entriesOf(const QString& strDir)
{
    return QDir(strDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

void expectOnly(const QString& strDir, const QStringList& expected)
{
    const QStringList found = entriesOf(strDir);
    if (found != expected)
        FuzzSupport::fail("something was written outside the target folder",
                          strDir + QStringLiteral(": ") + found.join(QLatin1Char(' ')));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::quietQt();
    s_strRoot = FuzzSupport::workspace() + QStringLiteral("/unpack");
    s_strWork = s_strRoot + QStringLiteral("/work");
    s_strOut = s_strWork + QStringLiteral("/out");
    s_strZip = s_strWork + QStringLiteral("/update.zip");
    QDir().mkpath(s_strOut);
    QDir().mkpath(s_strRoot + QStringLiteral("/cwd"));
    QDir::setCurrent(s_strRoot + QStringLiteral("/cwd"));
    static int s_argc = 1;
    static char s_arg0[] = "fuzz_zip";
    static char* s_argv[] = {s_arg0, nullptr};
    new QCoreApplication(s_argc, s_argv);
    // As the Updater's unpacking sets it before it starts.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (!FuzzSupport::writeFile(s_strZip, FuzzSupport::bytes(pData, nSize)))
        FuzzSupport::fail("cannot write the archive");
    const QString strError = Zip::decompress(s_strZip, s_strOut);

    expectOnly(s_strRoot, {QStringLiteral("cwd"), QStringLiteral("work")});
    expectOnly(s_strRoot + QStringLiteral("/cwd"), {});
    expectOnly(s_strWork, {QStringLiteral("out"), QStringLiteral("update.zip")});
    const QStringList written = entriesOf(s_strOut);
    for (const QString& strName : written) {
        const QFileInfo info(s_strOut + QLatin1Char('/') + strName);
        if (!strName.endsWith(QLatin1String("-new")) || !info.isFile() || info.isSymLink())
            FuzzSupport::fail("the target folder holds something other than a \"-new\" file", strName);
    }
    if (!strError.isEmpty() && !written.isEmpty())
        FuzzSupport::fail("a failed extraction left files behind", written.join(QLatin1Char(' ')));
    for (const QString& strName : written)
        QFile::remove(s_strOut + QLatin1Char('/') + strName);
    return 0;
}
