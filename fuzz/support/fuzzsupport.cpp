/*
 * Gives the fuzz targets their process-wide setup and small input helpers. A target's initialiser
 * silences Qt and creates the folder; its per-input function then wraps the raw bytes, often
 * writes them to a file for the parser to load, and calls fail() when a property breaks. That ends
 * in abort(), which skips the exit handlers.
 */
#include "fuzzsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace FuzzSupport
{

namespace
{

void dropMessage(QtMsgType type, const QMessageLogContext&, const QString& strMessage)
{
    // Fatal messages are the exception: their text still reaches stderr, and the abort counts as a
    // crash.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", qPrintable(strMessage));
        std::abort();
    }
}

} // namespace

void quietQt()
{
    if (qEnvironmentVariable("ZENTRO_FUZZ_VERBOSE") != QLatin1String("1"))
        qInstallMessageHandler(dropMessage);
}

QString workspace()
{
    // The initialiser runs once, on the first call; later calls return the same path and leave the
    // environment alone.
    static QTemporaryDir* s_pDir = [] {
        auto* pDir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/zentro-fuzz-XXXXXX"));
        if (!pDir->isValid())
            fail("cannot make the workspace folder", QDir::tempPath());
        const QString strData = pDir->filePath(QStringLiteral("data"));
        const QString strConfig = pDir->filePath(QStringLiteral("config"));
        QDir().mkpath(strData + QStringLiteral("/Zentrovia"));
        QDir().mkpath(strConfig);
        qputenv("XDG_DATA_HOME", QFile::encodeName(strData));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(strConfig));
        // Removed by the destructor at exit; a crash leaves it for the caller's temporary folder.
        std::atexit([] { delete s_pDir; });
        return pDir;
    }();
    return s_pDir->path();
}

void requirePrivateNetwork(const char* pszTarget)
{
    if (qEnvironmentVariable("ZENTRO_NETNS") == QLatin1String("1"))
        return;
    std::fprintf(stderr,
                 "%s binds the programs' ports and may send discovery datagrams: run it inside "
                 "tests/support/netns-run (tools/run-fuzz does)\n",
                 pszTarget);
    std::exit(2);
}

bool writeFile(const QString& strPath, const QByteArray& data)
{
    QFile file(strPath);
    // A short write counts as a failure, while empty data succeeds and leaves an empty file.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QByteArray bytes(const std::uint8_t* pData, std::size_t nSize)
{
    return QByteArray(reinterpret_cast<const char*>(pData), int(nSize));
}

QList<QByteArray> split(const QByteArray& input, const QByteArray& separator)
{
    QList<QByteArray> parts;
    int nFrom = 0;
    // Adjacent separators give an empty part: "a~~~~b" cut at "~~" matches at 1 and 3 and yields
    // "a", "" and "b". Empty input yields one empty part. The separator must not be empty, or
    // nFrom would never advance.
    for (int nAt = input.indexOf(separator); nAt >= 0; nAt = input.indexOf(separator, nFrom)) {
        parts << input.mid(nFrom, nAt - nFrom);
        nFrom = nAt + separator.size();
    }
    parts << input.mid(nFrom);
    return parts;
}

void fail(const char* pszWhat, const QString& strDetail)
{
    std::fprintf(stderr, "==== fuzz check failed: %s\n", pszWhat);
    if (!strDetail.isEmpty())
        std::fprintf(stderr, "%s\n", strDetail.toUtf8().constData());
    std::abort();
}

} // namespace FuzzSupport
