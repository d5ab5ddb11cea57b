// The Updater's whole check, download and verification of a 200 MB archive, against curl
// fetching the same answer and archive plus zlib's CRC-32 over the stored file, on the same
// local HTTPS server, in the same run. Reports the wall time and the peak resident memory of
// each. Runs inside private namespaces (run_bench_updater_download), since it starts the
// Updater and lets it trust a test CA.
//   bench_updater_download [--size MB] [--runs N]
#include "testenvironment.h"
#include "updatebench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace {

// zlib's CRC-32 of a file, read as it would be after a download.
quint32 zlibCrcOfFile(const QString& strPath, bool* pOk)
{
    QFile file(strPath);
    *pOk = file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    std::vector<char> block(1 << 20);
    uLong nCrc = crc32(0, nullptr, 0);
    qint64 nRead;
    while (*pOk && (nRead = file.read(block.data(), qint64(block.size()))) > 0)
        nCrc = crc32(nCrc, reinterpret_cast<const Bytef*>(block.data()), uInt(nRead));
    return quint32(nCrc);
}

} // namespace

int main(int argc, char** argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    const auto option = [&app](const char* pszName, int nDefault) {
        return UpdateBench::option(app.arguments(), QLatin1String(pszName), nDefault);
    };
    const qint64 nSize = qint64(option("--size", 200)) * 1000 * 1000;
    const int nRuns = qMax(1, option("--runs", 5));
    UpdateBench bench;
    if (!bench.setUp("run_bench_updater_download"))
        return 2;

    const QString strArchive = bench.path(QStringLiteral("archive.bin"));
    {
        QFile file(strArchive);
        if (!file.open(QIODevice::WriteOnly))
            return 2;
        std::vector<char> block(1 << 20);
        quint64 n = 0x9E3779B97F4A7C15ull;
        for (qint64 nDone = 0; nDone < nSize; nDone += qint64(block.size())) {
            for (char& c : block) {
                n ^= n << 13;
                n ^= n >> 7;
                n ^= n << 17;
                c = char(n);
            }
            file.write(block.data(), qMin(qint64(block.size()), nSize - nDone));
        }
    }
    bool bOk = false;
    const quint32 nJamcrc = ~zlibCrcOfFile(strArchive, &bOk);
    // A hash that does not match: the Updater stops right after its verification and
    // reports the checksum it computed, which must be the archive's.
    if (!bOk || !bench.serve(strArchive, nJamcrc ^ 1u))
        return 2;

    std::printf("archive %lld bytes, %d runs, nproc %d\n", nSize, nRuns, QThread::idealThreadCount());
    const QRegularExpression computed(QStringLiteral("hash error:(\\d+) \\| "));
    const QString strUpdaterOut = bench.path(QStringLiteral("updater.out"));
    const QString strCurlOut = bench.path(QStringLiteral("curl.out"));
    const auto runUpdater = [&](ChildMeasure* pMeasure) {
        *pMeasure = bench.runUpdater(strUpdaterOut);
        const auto match = computed.match(QString::fromUtf8(UpdateBench::readFile(strUpdaterOut)));
        return pMeasure->ok && match.hasMatch() && match.captured(1).toUInt() == nJamcrc;
    };
    // curl fetches the answer and the archive; zlib's CRC-32 then reads the stored file.
    const auto runCurl = [&](ChildMeasure* pMeasure) {
        QElapsedTimer clock;
        clock.start();
        const QString strFetched = bench.path(QStringLiteral("curl.zip"));
        const ChildMeasure fetch = bench.fetchWithCurl(strFetched, strCurlOut);
        bool bRead = false;
        const quint32 nSum = ~zlibCrcOfFile(strFetched, &bRead);
        pMeasure->seconds = double(clock.nsecsElapsed()) / 1e9;
        pMeasure->cpuSeconds = fetch.cpuSeconds;
        pMeasure->peakKb = fetch.peakKb;
        pMeasure->ok = fetch.ok && bRead && nSum == nJamcrc;
        return pMeasure->ok;
    };

    // The Updater must verify the archive as curl + zlib do.
    UpdateBench::Result result;
    if (!bench.compare(nRuns, {QStringLiteral("Updater"), runUpdater}, {QStringLiteral("curl + zlib"), runCurl}, &result,
                       {strUpdaterOut, strCurlOut}))
        return 1;
    std::printf("median: Updater %.3f s (%.0f MB/s), curl + zlib %.3f s (%.0f MB/s), ratio %.2f\n",
                result.updaterSeconds, double(nSize) / 1e6 / result.updaterSeconds, result.otherSeconds,
                double(nSize) / 1e6 / result.otherSeconds, result.updaterSeconds / result.otherSeconds);
    std::printf("median processor time: Updater %.3f s, curl %.3f s (zlib's pass not counted)\n",
                result.updaterCpuSeconds, result.otherCpuSeconds);
    std::printf("peak resident memory: Updater %.1f MB, curl %.1f MB\n",
                double(result.updaterPeakKb) / 1024, double(result.otherPeakKb) / 1024);
    return 0;
}
