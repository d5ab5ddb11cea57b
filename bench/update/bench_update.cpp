// The Updater's whole update of an archive of 100 MiB entries, some stored and some deflated
// (about 380 MB), against curl fetching the same answer and archive plus Info-ZIP's
// unzip -o -q unpacking it, on the same local HTTPS server, in the same run. Reports the wall
// time and the peak resident memory of each. Runs inside private namespaces
// (run_bench_update), since it starts the Updater and lets it trust a test CA.
//   bench_update [--entry MiB] [--stored N] [--deflated N] [--runs N]
#include "testenvironment.h"
#include "updatebench.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The update server's checksum: CRC-32/JAMCRC, bit by bit (once per run of the benchmark).
quint32 jamcrcOfFile(const QString& strPath)
{
    static const std::vector<quint32> table = [] {
        std::vector<quint32> t(256);
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    QFile file(strPath);
    quint32 crc = 0xFFFFFFFFu;
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    std::vector<char> block(1 << 20);
    qint64 nRead;
    while ((nRead = file.read(block.data(), qint64(block.size()))) > 0) {
        for (qint64 i = 0; i < nRead; ++i)
            crc = table[(crc ^ quint8(block[std::size_t(i)])) & 0xFF] ^ (crc >> 8);
    }
    return crc;
}

// Writes nSize bytes to strPath: noise that no compressor shrinks, or text of a small
// vocabulary mixed with noise that deflates to about half.
bool writeContent(const QString& strPath, qint64 nSize, bool bText, quint64 nSeed)
{
    QFile file(strPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QRandomGenerator random{quint32(nSeed)};
    quint64 n = 0x9E3779B97F4A7C15ull ^ nSeed;
    std::vector<QByteArray> words;
    for (int i = 0; i < 2048; ++i) {
        QByteArray word;
        const int nLength = 3 + int(random.bounded(9));
        for (int k = 0; k < nLength; ++k)
            word += char('a' + random.bounded(26));
        words.push_back(word + ' ');
    }
    QByteArray block;
    for (qint64 nDone = 0; nDone < nSize; nDone += block.size()) {
        block.clear();
        while (block.size() < (1 << 20)) {
            if (!bText || random.bounded(4) == 0) {
                for (int k = 0; k < 8; ++k) {
                    n ^= n << 13;
                    n ^= n >> 7;
                    n ^= n << 17;
                    block += char(n);
                }
            } else {
                block += words[random.bounded(quint32(words.size()))];
            }
        }
        block.truncate(int(qMin<qint64>(block.size(), nSize - nDone)));
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

bool sameFiles(const QString& strFirst, const QString& strSecond)
{
    QFile a(strFirst), b(strSecond);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    for (;;) {
        const QByteArray blockA = a.read(1 << 20);
        if (blockA != b.read(1 << 20))
            return false;
        if (blockA.isEmpty())
            return true;
    }
}

} // namespace

int main(int argc, char** argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    const auto option = [&app](const char* pszName, int nDefault) {
        return UpdateBench::option(app.arguments(), QLatin1String(pszName), nDefault);
    };
    const qint64 nEntry = qint64(option("--entry", 100)) * 1024 * 1024;
    const int nStored = option("--stored", 3);
    const int nDeflated = option("--deflated", 2);
    const int nRuns = qMax(1, option("--runs", 3));
    UpdateBench bench;
    if (!bench.setUp("run_bench_update"))
        return 2;

    std::printf("making the archive ...\n");
    std::fflush(stdout);
    const QString strFiles = bench.path(QStringLiteral("files"));
    QDir().mkpath(strFiles);
    QStringList names;
    for (int i = 0; i < nStored + nDeflated; ++i) {
        const bool bStored = i < nStored;
        const QString strName = QStringLiteral("%1%2.%3").arg(bStored ? "stored" : "deflated").arg(i).arg(bStored ? "bin" : "dat");
        const QString strPath = strFiles + QLatin1Char('/') + strName;
        if (!writeContent(strPath, nEntry, !bStored, quint64(i + 1)))
            return 2;
        // The first entry is executable: the permission bits are compared too.
        if (i == 0)
            QFile::setPermissions(strPath, QFile::permissions(strPath) | QFile::ExeOwner);
        names << strName;
    }
    const QString strArchive = bench.path(QStringLiteral("archive.zip"));
    // ".bin" entries stored, the others deflated at zip's default level.
    if (QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd '%1' && zip -q -n .bin '%2' %3")
                                                                           .arg(strFiles, strArchive, names.join(' '))})
        != 0)
        return 2;
    QDir(strFiles).removeRecursively();
    const qint64 nArchive = QFileInfo(strArchive).size();
    if (!bench.serve(strArchive, jamcrcOfFile(strArchive)))
        return 2;

    std::printf("archive %.1f MB: %d stored and %d deflated entries of %lld MiB; %d runs, nproc %d\n",
                double(nArchive) / 1e6, nStored, nDeflated, nEntry / 1048576, nRuns, QThread::idealThreadCount());
    const QString strUpdaterDir = bench.updaterDir();
    const QString strUpdaterOut = bench.path(QStringLiteral("updater.out"));
    const QString strCurlOut = bench.path(QStringLiteral("curl.out"));
    const QString strUnzipDir = bench.path(QStringLiteral("unzip"));
    const auto runUpdater = [&](ChildMeasure* pMeasure) {
        *pMeasure = bench.runUpdater(strUpdaterOut);
        // Done means: verified, every entry unpacked and the new version recorded.
        pMeasure->ok = pMeasure->ok && UpdateBench::readFile(strUpdaterDir + QStringLiteral("/Update.conf")).contains("\"version\": \"4\"");
        for (const QString& strName : names)
            pMeasure->ok = pMeasure->ok && QFileInfo(strUpdaterDir + QLatin1Char('/') + strName + QStringLiteral("-new")).size() == nEntry;
        return pMeasure->ok;
    };
    // curl fetches the answer and the archive; unzip then unpacks the stored file (and checks
    // every entry's CRC-32 as it does).
    const auto runCurl = [&](ChildMeasure* pMeasure) {
        QDir(strUnzipDir).removeRecursively();
        QElapsedTimer clock;
        clock.start();
        const QString strFetched = bench.path(QStringLiteral("curl.zip"));
        const ChildMeasure fetch = bench.fetchWithCurl(strFetched, strCurlOut);
        const ChildMeasure unzip = bench.run({QStringLiteral("/usr/bin/unzip"), QStringLiteral("-o"), QStringLiteral("-q"), strFetched,
                                              QStringLiteral("-d"), strUnzipDir},
                                             strCurlOut, true);
        pMeasure->seconds = double(clock.nsecsElapsed()) / 1e9;
        pMeasure->cpuSeconds = fetch.cpuSeconds + unzip.cpuSeconds;
        pMeasure->peakKb = std::max(fetch.peakKb, unzip.peakKb);
        pMeasure->ok = fetch.ok && unzip.ok;
        return pMeasure->ok;
    };

    UpdateBench::Result result;
    if (!bench.compare(nRuns, {QStringLiteral("Updater"), runUpdater}, {QStringLiteral("curl + unzip"), runCurl}, &result,
                       {strUpdaterOut, strCurlOut}))
        return 1;
    // Both made the same files, with the same permission bits.
    for (const QString& strName : names) {
        const QString strOwn = strUpdaterDir + QLatin1Char('/') + strName + QStringLiteral("-new");
        const QString strUnzip = strUnzipDir + QLatin1Char('/') + strName;
        if (!sameFiles(strOwn, strUnzip) || QFile::permissions(strOwn) != QFile::permissions(strUnzip)) {
            std::fprintf(stderr, "%s differs from unzip's\n", qPrintable(strName));
            return 1;
        }
    }
    std::printf("median: Updater %.3f s, curl + unzip -o -q %.3f s, ratio %.2f\n",
                result.updaterSeconds, result.otherSeconds, result.updaterSeconds / result.otherSeconds);
    std::printf("median processor time: Updater %.3f s, curl + unzip %.3f s\n", result.updaterCpuSeconds, result.otherCpuSeconds);
    std::printf("peak resident memory: Updater %.1f MB, curl / unzip %.1f MB\n",
                double(result.updaterPeakKb) / 1024, double(result.otherPeakKb) / 1024);
    return 0;
}
