// The Updater's whole update of an archive of 100 MiB entries, some stored and some deflated
// (about 380 MB), against curl fetching the same answer and archive plus Info-ZIP's
// unzip -o -q unpacking it, on the same local HTTPS server, in the same run. Reports the wall
// time and the peak resident memory of each. Runs inside private namespaces
// (run_bench_update), since it starts the Updater and lets it trust a test CA.
//   bench_update [--entry MiB] [--stored N] [--deflated N] [--runs N]
#include "childmeasure.h"
#include "testca.h"
#include "testenvironment.h"
#include "testhttpserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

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
    const qint64 nEntry = qint64(option(QStringLiteral("--entry"), 100)) * 1024 * 1024;
    const int nStored = option(QStringLiteral("--stored"), 3);
    const int nDeflated = option(QStringLiteral("--deflated"), 2);
    const int nRuns = qMax(1, option(QStringLiteral("--runs"), 3));
    if (!TestEnvironment::inPrivateNetwork()) {
        std::fprintf(stderr, "run me inside tests/support/netns-run (target run_bench_update)\n");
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
    // the programs. (The page cache is not part of a process's resident memory.)
    QTemporaryDir work;
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("tmpfs"), work.path()}) != 0)
        return 2;
    std::printf("making the archive ...\n");
    std::fflush(stdout);
    QDir(work.path()).mkpath(QStringLiteral("files"));
    QStringList names;
    for (int i = 0; i < nStored + nDeflated; ++i) {
        const bool bStored = i < nStored;
        const QString strName = QStringLiteral("%1%2.%3").arg(bStored ? "stored" : "deflated").arg(i).arg(bStored ? "bin" : "dat");
        if (!writeContent(work.filePath(QStringLiteral("files/") + strName), nEntry, !bStored, quint64(i + 1)))
            return 2;
        // The first entry is executable: the permission bits are compared too.
        if (i == 0)
            QFile::setPermissions(work.filePath(QStringLiteral("files/") + strName),
                                  QFile::permissions(work.filePath(QStringLiteral("files/") + strName)) | QFile::ExeOwner);
        names << strName;
    }
    const QString strArchive = work.filePath(QStringLiteral("archive.zip"));
    // ".bin" entries stored, the others deflated at zip's default level.
    if (QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd '%1' && zip -q -n .bin '%2' %3")
                                                                           .arg(work.filePath(QStringLiteral("files")), strArchive, names.join(' '))})
        != 0)
        return 2;
    QDir(work.filePath(QStringLiteral("files"))).removeRecursively();
    const qint64 nArchive = QFileInfo(strArchive).size();
    const quint32 nJamcrc = jamcrcOfFile(strArchive);

    TestHttpServer server(&ca);
    if (!server.listen())
        return 2;
    const QByteArray answer = "{\"name\":\"Zentrovia\",\"comment\":\"bench\",\"device\":\"\",\"version\":4,\"hash\":"
        + QByteArray::number(nJamcrc) + ",\"url\":\"" + server.url(QStringLiteral("/update.zip")).toString().toUtf8() + "\"}";
    server.setHandler([strArchive, nArchive, answer](const HttpRequest& request) {
        if (request.path() == "/check")
            return HttpResponse::json(answer);
        HttpResponse response = HttpResponse::text(200, QByteArray(), "application/zip");
        response.header("Content-Length", QByteArray::number(nArchive));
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

    std::printf("archive %.1f MB: %d stored and %d deflated entries of %lld MiB; %d runs, nproc %d\n",
                double(nArchive) / 1e6, nStored, nDeflated, nEntry / 1048576, nRuns, QThread::idealThreadCount());
    const QString strUpdaterOut = work.filePath(QStringLiteral("updater.out"));
    const QString strCurlOut = work.filePath(QStringLiteral("curl.out"));
    const QString strUnzipDir = work.filePath(QStringLiteral("unzip"));
    const auto runUpdater = [&](Measure* pMeasure) {
        QDir updaterDir(strUpdaterDir);
        for (const QString& strName : updaterDir.entryList(QDir::Files | QDir::Hidden)) {
            if (strName != QLatin1String("Updater"))
                updaterDir.remove(strName);
        }
        QFile confFile(strUpdaterDir + QStringLiteral("/Update.conf"));
        if (!confFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        confFile.write(conf);
        confFile.close();
        QFile::remove(strUpdaterOut);
        *pMeasure = ChildMeasure::run({strUpdaterDir + QStringLiteral("/Updater")}, work.path(), env, strUpdaterOut, true);
        // Done means: verified, every entry unpacked and the new version recorded.
        pMeasure->ok = pMeasure->ok && readFile(strUpdaterDir + QStringLiteral("/Update.conf")).contains("\"version\": \"4\"");
        for (const QString& strName : names)
            pMeasure->ok = pMeasure->ok && QFileInfo(strUpdaterDir + QLatin1Char('/') + strName + QStringLiteral("-new")).size() == nEntry;
        return pMeasure->ok;
    };
    // curl fetches the answer and the archive; unzip then unpacks the stored file (and checks
    // every entry's CRC-32 as it does).
    const auto runCurl = [&](Measure* pMeasure) {
        QFile::remove(work.filePath(QStringLiteral("curl.zip")));
        QDir(strUnzipDir).removeRecursively();
        QFile::remove(strCurlOut);
        QElapsedTimer clock;
        clock.start();
        const QStringList curl{QStringLiteral("/usr/bin/curl"), QStringLiteral("-sS"), QStringLiteral("--cacert"), ca.caCertPath(), QStringLiteral("-o")};
        const Measure check = ChildMeasure::run(curl + QStringList{work.filePath(QStringLiteral("check.json")), server.url(QStringLiteral("/check")).toString()},
                                    work.path(), env, strCurlOut, true);
        const Measure fetch = ChildMeasure::run(curl + QStringList{work.filePath(QStringLiteral("curl.zip")), server.url(QStringLiteral("/update.zip")).toString()},
                                    work.path(), env, strCurlOut, true);
        const Measure unzip = ChildMeasure::run({QStringLiteral("/usr/bin/unzip"), QStringLiteral("-o"), QStringLiteral("-q"), work.filePath(QStringLiteral("curl.zip")),
                                     QStringLiteral("-d"), strUnzipDir},
                                    work.path(), env, strCurlOut, true);
        pMeasure->seconds = double(clock.nsecsElapsed()) / 1e9;
        pMeasure->cpuSeconds = check.cpuSeconds + fetch.cpuSeconds + unzip.cpuSeconds;
        pMeasure->peakKb = std::max({check.peakKb, fetch.peakKb, unzip.peakKb});
        pMeasure->ok = check.ok && fetch.ok && unzip.ok;
        return pMeasure->ok;
    };

    // One run of each first, untimed: the first transfers of a fresh network namespace are
    // slow whoever makes them. Both must produce the same files.
    Measure updater, curl;
    if (!runCurl(&curl) || !runUpdater(&updater)) {
        std::fprintf(stderr, "warm-up failed:\n%s\n%s\n", readFile(strUpdaterOut).constData(), readFile(strCurlOut).constData());
        return 1;
    }
    for (const QString& strName : names) {
        const QString strOwn = strUpdaterDir + QLatin1Char('/') + strName + QStringLiteral("-new");
        const QString strUnzip = strUnzipDir + QLatin1Char('/') + strName;
        if (!sameFiles(strOwn, strUnzip) || QFile::permissions(strOwn) != QFile::permissions(strUnzip)) {
            std::fprintf(stderr, "%s differs from unzip's\n", qPrintable(strName));
            return 1;
        }
    }
    std::vector<double> updaterTimes, curlTimes, updaterCpu, curlCpu;
    long nUpdaterPeak = 0, nCurlPeak = 0;
    for (int nRun = 0; nRun < nRuns; ++nRun) {
        // Who goes first alternates.
        const bool bUpdaterFirst = nRun % 2 == 0;
        const bool bOk = bUpdaterFirst ? runUpdater(&updater) && runCurl(&curl) : runCurl(&curl) && runUpdater(&updater);
        if (!bOk) {
            std::fprintf(stderr, "a run failed:\n%s\n%s\n", readFile(strUpdaterOut).constData(), readFile(strCurlOut).constData());
            return 1;
        }
        updaterTimes.push_back(updater.seconds);
        curlTimes.push_back(curl.seconds);
        updaterCpu.push_back(updater.cpuSeconds);
        curlCpu.push_back(curl.cpuSeconds);
        nUpdaterPeak = std::max(nUpdaterPeak, updater.peakKb);
        nCurlPeak = std::max(nCurlPeak, curl.peakKb);
        std::printf("run %d: Updater %.3f s (cpu %.3f s), %ld kB peak | curl + unzip %.3f s (cpu %.3f s), %ld kB peak\n",
                    nRun + 1, updater.seconds, updater.cpuSeconds, updater.peakKb, curl.seconds, curl.cpuSeconds, curl.peakKb);
        std::fflush(stdout);
    }
    const double dUpdater = median(updaterTimes);
    const double dCurl = median(curlTimes);
    std::printf("median: Updater %.3f s, curl + unzip -o -q %.3f s, ratio %.2f\n", dUpdater, dCurl, dUpdater / dCurl);
    std::printf("median processor time: Updater %.3f s, curl + unzip %.3f s\n", median(updaterCpu), median(curlCpu));
    std::printf("peak resident memory: Updater %.1f MB, curl / unzip %.1f MB\n", double(nUpdaterPeak) / 1024, double(nCurlPeak) / 1024);
    QProcess::execute(QStringLiteral("umount"), {work.path()});
    QProcess::execute(QStringLiteral("umount"), {QStringLiteral("/etc/ssl/certs")});
    return 0;
}
