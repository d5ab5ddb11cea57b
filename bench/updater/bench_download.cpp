// The Updater's whole check, download and verification of a 200 MB archive, against curl
// fetching the same answer and archive plus zlib's CRC-32 over the stored file, on the same
// local HTTPS server, in the same run. Reports the wall time and the peak resident memory of
// each. Runs inside private namespaces (run_bench_updater_download), since it starts the
// Updater and lets it trust a test CA.
//   bench_updater_download [--size MB] [--runs N]
#include "childmeasure.h"
#include "testca.h"
#include "testenvironment.h"
#include "testhttpserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using Measure = ChildMeasure;

QByteArray readFile(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const auto option = [&](const QString& strName, int nDefault) {
        const int i = arguments.indexOf(strName);
        return i >= 0 && i + 1 < arguments.size() ? arguments[i + 1].toInt() : nDefault;
    };
    const qint64 nSize = qint64(option(QStringLiteral("--size"), 200)) * 1000 * 1000;
    const int nRuns = qMax(1, option(QStringLiteral("--runs"), 5));
    if (!TestEnvironment::inPrivateNetwork()) {
        std::fprintf(stderr, "run me inside tests/support/netns-run (target run_bench_updater_download)\n");
        return 2;
    }

    // The Updater trusts the system's certificates: in this mount namespace, those plus the
    // test CA.
    TestCa ca;
    QTemporaryDir trust;
    if (!ca.isValid() || !ca.writeTrustFolder(trust.path())
        || QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), trust.path(), QStringLiteral("/etc/ssl/certs")}) != 0) {
        std::fprintf(stderr, "cannot set up the test CA: %s\n", qPrintable(ca.errorString()));
        return 2;
    }

    // Everything the runs write lives in memory: the disk's write-back would time them, not
    // the programs.
    QTemporaryDir work;
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("tmpfs"), work.path()}) != 0)
        return 2;
    const QString strArchive = work.filePath(QStringLiteral("archive.bin"));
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

    TestHttpServer server(&ca);
    if (!bOk || !server.listen())
        return 2;
    // A hash that does not match: the Updater stops right after its verification and
    // reports the checksum it computed, which must be the archive's.
    const QByteArray answer = "{\"name\":\"Zentrovia\",\"comment\":\"bench\",\"device\":\"\",\"version\":4,\"hash\":"
        + QByteArray::number(nJamcrc ^ 1u) + ",\"url\":\"" + server.url(QStringLiteral("/update.zip")).toString().toUtf8() + "\"}";
    server.setHandler([strArchive, nSize, answer](const HttpRequest& request) {
        if (request.path() == "/check")
            return HttpResponse::json(answer);
        HttpResponse response = HttpResponse::text(200, QByteArray(), "application/zip");
        response.header("Content-Length", QByteArray::number(nSize));
        response.contentLength = false;
        auto file = std::make_shared<QFile>(strArchive);
        response.stream = [file] {
            if (!file->isOpen() && !file->open(QIODevice::ReadOnly))
                return QByteArray();
            return file->read(1 << 20);
        };
        return response;
    });

    // The installation: the Updater in its folder, silent, checking at the test server.
    QDir(work.path()).mkpath(QStringLiteral("Updater"));
    const QString strUpdaterDir = work.filePath(QStringLiteral("Updater"));
    QFile::copy(QStringLiteral(UPDATER_BINARY), strUpdaterDir + QStringLiteral("/Updater"));
    const QByteArray conf = "{\"version\":3,\"name\":\"Zentrovia\",\"url\":\""
        + server.url(QStringLiteral("/check")).toString().toUtf8() + "\",\"silent\":1,\"startTime\":0,\"device\":\"\"}";
    QStringList env;
    for (const QString& var : QProcessEnvironment::systemEnvironment().toStringList()) {
        if (!var.contains(QStringLiteral("proxy="), Qt::CaseInsensitive))
            env << var;
    }
    env << QStringLiteral("QT_QPA_PLATFORM=offscreen") << QStringLiteral("QT_QUICK_BACKEND=software");

    std::printf("archive %lld bytes, %d runs, nproc %d\n", nSize, nRuns, QThread::idealThreadCount());
    const QRegularExpression computed(QStringLiteral("hash error:(\\d+) \\| "));
    const QString strUpdaterOut = work.filePath(QStringLiteral("updater.out"));
    const QString strCurlOut = work.filePath(QStringLiteral("curl.out"));
    const auto runUpdater = [&](Measure* pMeasure) {
        QFile::remove(strUpdaterDir + QStringLiteral("/update.zip"));
        QFile::remove(strUpdaterDir + QStringLiteral("/Updatalog.txt"));
        QFile confFile(strUpdaterDir + QStringLiteral("/Update.conf"));
        if (!confFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        confFile.write(conf);
        confFile.close();
        *pMeasure = ChildMeasure::run({strUpdaterDir + QStringLiteral("/Updater")}, work.path(), env, strUpdaterOut, false);
        const auto match = computed.match(QString::fromUtf8(readFile(strUpdaterOut)));
        return pMeasure->ok && match.hasMatch() && match.captured(1).toUInt() == nJamcrc;
    };
    // curl fetches the answer and the archive; zlib's CRC-32 then reads the stored file.
    const auto runCurl = [&](Measure* pMeasure) {
        QFile::remove(work.filePath(QStringLiteral("curl.zip")));
        QElapsedTimer clock;
        clock.start();
        const QStringList curl{QStringLiteral("/usr/bin/curl"), QStringLiteral("-sS"), QStringLiteral("--cacert"), ca.caCertPath(), QStringLiteral("-o")};
        const Measure check = ChildMeasure::run(curl + QStringList{work.filePath(QStringLiteral("check.json")), server.url(QStringLiteral("/check")).toString()},
                                    work.path(), env, strCurlOut, false);
        const Measure fetch = ChildMeasure::run(curl + QStringList{work.filePath(QStringLiteral("curl.zip")), server.url(QStringLiteral("/update.zip")).toString()},
                                    work.path(), env, strCurlOut, false);
        bool bRead = false;
        const quint32 nSum = ~zlibCrcOfFile(work.filePath(QStringLiteral("curl.zip")), &bRead);
        pMeasure->seconds = double(clock.nsecsElapsed()) / 1e9;
        pMeasure->cpuSeconds = check.cpuSeconds + fetch.cpuSeconds;
        pMeasure->peakKb = std::max(check.peakKb, fetch.peakKb);
        pMeasure->ok = check.ok && fetch.ok && bRead && nSum == nJamcrc;
        return pMeasure->ok;
    };

    // One run of each first, untimed: the first transfers of a fresh network namespace are
    // slow whoever makes them.
    Measure updater, curl;
    if (!runCurl(&curl) || !runUpdater(&updater)) {
        std::fprintf(stderr, "warm-up failed:\n%s\n%s\n", readFile(strUpdaterOut).constData(), readFile(strCurlOut).constData());
        return 1;
    }
    std::vector<double> updaterTimes, curlTimes, updaterCpu, curlCpu;
    long nUpdaterPeak = 0, nCurlPeak = 0;
    for (int nRun = 0; nRun < nRuns; ++nRun) {
        // Who goes first alternates.
        const bool bUpdaterFirst = nRun % 2 == 0;
        const bool bOk = bUpdaterFirst ? runUpdater(&updater) && runCurl(&curl) : runCurl(&curl) && runUpdater(&updater);
        if (!bOk) {
            std::fprintf(stderr, "a run failed (the Updater must verify the archive as curl + zlib do):\n%s\n%s\n",
                         readFile(strUpdaterOut).constData(), readFile(strCurlOut).constData());
            return 1;
        }
        updaterTimes.push_back(updater.seconds);
        curlTimes.push_back(curl.seconds);
        updaterCpu.push_back(updater.cpuSeconds);
        curlCpu.push_back(curl.cpuSeconds);
        nUpdaterPeak = std::max(nUpdaterPeak, updater.peakKb);
        nCurlPeak = std::max(nCurlPeak, curl.peakKb);
        std::printf("run %d: Updater %.3f s (cpu %.3f s), %ld kB peak | curl + zlib %.3f s (curl cpu %.3f s), %ld kB peak\n",
                    nRun + 1, updater.seconds, updater.cpuSeconds, updater.peakKb, curl.seconds,
                    curl.cpuSeconds, curl.peakKb);
        std::fflush(stdout);
    }
    const double dUpdater = median(updaterTimes);
    const double dCurl = median(curlTimes);
    std::printf("median: Updater %.3f s (%.0f MB/s), curl + zlib %.3f s (%.0f MB/s), ratio %.2f\n",
                dUpdater, double(nSize) / 1e6 / dUpdater, dCurl, double(nSize) / 1e6 / dCurl, dUpdater / dCurl);
    std::printf("median processor time: Updater %.3f s, curl %.3f s (zlib's pass not counted)\n",
                median(updaterCpu), median(curlCpu));
    std::printf("peak resident memory: Updater %.1f MB, curl %.1f MB\n", double(nUpdaterPeak) / 1024, double(nCurlPeak) / 1024);
    QProcess::execute(QStringLiteral("umount"), {work.path()});
    QProcess::execute(QStringLiteral("umount"), {QStringLiteral("/etc/ssl/certs")});
    return 0;
}
