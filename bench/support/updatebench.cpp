/*
 * Prepares an isolated stage for timing the Updater against another program, then runs both in
 * turns and condenses the measures. The order of calls is setUp() for the mounts, serve() for the
 * server and the installed Updater, then the runs, which use the server's URLs and the settings
 * that serve() stores. Each child goes through run(), so both sides share one folder and one
 * environment. The destructor takes the mounts down again.
 */
#include "updatebench.h"

#include "testenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Sorts its own copy, so the caller's order stays. Five values give index 2, the middle one; four
// also give index 2, the upper of the middle two.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

UpdateBench::UpdateBench()
{
    // Matches http_proxy=, HTTPS_PROXY= and no_proxy= alike, so that the children reach the local
    // server directly.
    for (const QString& var : QProcessEnvironment::systemEnvironment().toStringList()) {
        if (!var.contains(QStringLiteral("proxy="), Qt::CaseInsensitive))
            m_environment << var;
    }
    m_environment << QStringLiteral("QT_QPA_PLATFORM=offscreen") << QStringLiteral("QT_QUICK_BACKEND=software");
}

UpdateBench::~UpdateBench()
{
    // The server goes before the unmounting, because an archive it still holds open in the tmpfs
    // would keep that mount busy. The temporary folders are removed only after this body, when
    // nothing is mounted on them.
    m_pServer.reset();
    if (m_bWorkMounted)
        QProcess::execute(QStringLiteral("umount"), {m_work.path()});
    if (m_bTrustMounted)
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("/etc/ssl/certs")});
}

bool UpdateBench::setUp(const char* pszTarget)
{
    if (!TestEnvironment::inPrivateNetwork()) {
        std::fprintf(stderr, "run me inside tests/support/netns-run (target %s)\n", pszTarget);
        return false;
    }
    if (!m_ca.isValid() || !m_ca.writeTrustFolder(m_trust.path())
        || QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), m_trust.path(), QStringLiteral("/etc/ssl/certs")}) != 0) {
        std::fprintf(stderr, "cannot set up the test CA: %s\n", qPrintable(m_ca.errorString()));
        return false;
    }
    // Set at once, so that the destructor undoes this mount even when the tmpfs below fails.
    m_bTrustMounted = true;
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("tmpfs"), m_work.path()}) != 0) {
        std::fprintf(stderr, "cannot mount a tmpfs on %s\n", qPrintable(m_work.path()));
        return false;
    }
    m_bWorkMounted = true;
    return true;
}

QString UpdateBench::path(const QString& strName) const
{
    return m_work.filePath(strName);
}

bool UpdateBench::serve(const QString& strArchive, quint32 nHash)
{
    m_pServer = std::make_unique<TestHttpServer>(&m_ca);
    if (!m_pServer->listen())
        return false;
    const qint64 nArchive = QFileInfo(strArchive).size();
    const QByteArray answer = "{\"name\":\"Zentrovia\",\"comment\":\"bench\",\"device\":\"\",\"version\":4,\"hash\":"
        + QByteArray::number(nHash) + ",\"url\":\"" + m_pServer->url(QStringLiteral("/update.zip")).toString().toUtf8() + "\"}";
    // The lambda outlives this call, so it holds copies of its values. Any path other than
    // "/check" gets the archive.
    m_pServer->setHandler([strArchive, nArchive, answer](const HttpRequest& request) {
        if (request.path() == "/check")
            return HttpResponse::json(answer);
        // Streamed in pieces, as a real server sends a large file.
        HttpResponse response = HttpResponse::text(200, QByteArray(), "application/zip");
        response.header("Content-Length", QByteArray::number(nArchive));
        response.contentLength = false;
        // Each request gets a file of its own and so reads from the start. The shared pointer is
        // needed because a QFile cannot be copied along with the lambda.
        auto file = std::make_shared<QFile>(strArchive);
        response.stream = [file] {
            if (!file->isOpen() && !file->open(QIODevice::ReadOnly))
                return QByteArray();
            // Pieces of at most 1 MiB: an archive of 2.5 MiB comes as 1, 1 and 0.5 MiB, then an
            // empty array.
            return file->read(1 << 20);
        };
        return response;
    });

    m_conf = "{\"version\":3,\"name\":\"Zentrovia\",\"url\":\"" + m_pServer->url(QStringLiteral("/check")).toString().toUtf8()
        + "\",\"silent\":1,\"startTime\":0,\"device\":\"\"}";
    // QFile::copy does not overwrite, so a second serve() on the same object returns false.
    return QDir(m_work.path()).mkpath(QStringLiteral("Updater"))
        && QFile::copy(QStringLiteral(UPDATER_BINARY), updaterDir() + QStringLiteral("/Updater"));
}

ChildMeasure UpdateBench::runUpdater(const QString& strOutput) const
{
    const QString strDir = updaterDir();
    QDir dir(strDir);
    // Clears what the previous run left, so that each run starts from the same state; subfolders
    // are not listed and stay.
    for (const QString& strName : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (strName != QLatin1String("Updater"))
            dir.remove(strName);
    }
    QFile conf(strDir + QStringLiteral("/Update.conf"));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate) || conf.write(m_conf) != m_conf.size())
        return ChildMeasure();
    // Closing flushes the buffered settings to the file before the Updater starts and reads them.
    conf.close();
    return run({strDir + QStringLiteral("/Updater")}, strOutput, false);
}

ChildMeasure UpdateBench::fetchWithCurl(const QString& strTarget, const QString& strOutput) const
{
    QFile::remove(strTarget);
    const QStringList curl{QStringLiteral("/usr/bin/curl"), QStringLiteral("-sS"), QStringLiteral("--cacert"), m_ca.caCertPath(), QStringLiteral("-o")};
    const ChildMeasure check = run(curl + QStringList{path(QStringLiteral("check.json")), m_pServer->url(QStringLiteral("/check")).toString()},
                                     strOutput, false);
    const ChildMeasure fetch = run(curl + QStringList{strTarget, m_pServer->url(QStringLiteral("/update.zip")).toString()},
                                     strOutput, true);
    // The two runs follow each other, so times add up but peaks do not: 0.1 s and 1.5 s make 1.6
    // s, while 9000 kB and 11000 kB make 11000 kB.
    ChildMeasure both;
    both.ok = check.ok && fetch.ok;
    both.seconds = check.seconds + fetch.seconds;
    both.cpuSeconds = check.cpuSeconds + fetch.cpuSeconds;
    both.peakKb = std::max(check.peakKb, fetch.peakKb);
    return both;
}

bool UpdateBench::compare(int nRuns, const Side& updater, const Side& other, Result* pResult,
                          const QStringList& outputs) const
{
    const auto failed = [&outputs](const char* pszWhat) {
        std::fprintf(stderr, "%s:\n", pszWhat);
        for (const QString& strOutput : outputs)
            std::fprintf(stderr, "%s\n", readFile(strOutput).constData());
        return false;
    };
    ChildMeasure own, theirs;
    // The measures of this round are overwritten by the first timed one and never counted.
    if (!other.run(&theirs) || !updater.run(&own))
        return failed("warm-up failed");

    std::vector<double> ownTimes, theirTimes, ownCpu, theirCpu;
    *pResult = Result();
    for (int nRun = 0; nRun < nRuns; ++nRun) {
        // Even rounds start with the Updater, odd ones with the other side, so neither always
        // profits from going second. The && skips the second program when the first fails.
        const bool bOk = nRun % 2 == 0 ? updater.run(&own) && other.run(&theirs) : other.run(&theirs) && updater.run(&own);
        if (!bOk)
            return failed("a run failed");
        ownTimes.push_back(own.seconds);
        theirTimes.push_back(theirs.seconds);
        ownCpu.push_back(own.cpuSeconds);
        theirCpu.push_back(theirs.cpuSeconds);
        pResult->updaterPeakKb = std::max(pResult->updaterPeakKb, own.peakKb);
        pResult->otherPeakKb = std::max(pResult->otherPeakKb, theirs.peakKb);
        std::printf("run %d: %s %.3f s (cpu %.3f s), %ld kB peak | %s %.3f s (cpu %.3f s), %ld kB peak\n", nRun + 1,
                    qPrintable(updater.label), own.seconds, own.cpuSeconds, own.peakKb,
                    qPrintable(other.label), theirs.seconds, theirs.cpuSeconds, theirs.peakKb);
        std::fflush(stdout);
    }
    // Reached only when all rounds succeeded; after a failed run the times in the result stay 0,
    // though the peaks may already be set.
    pResult->updaterSeconds = median(ownTimes);
    pResult->otherSeconds = median(theirTimes);
    pResult->updaterCpuSeconds = median(ownCpu);
    pResult->otherCpuSeconds = median(theirCpu);
    return true;
}

QByteArray UpdateBench::readFile(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int UpdateBench::option(const QStringList& arguments, const QString& strName, int nDefault)
{
    // A name without a following argument gives nDefault, but a following word that is no number
    // gives 0.
    const int i = arguments.indexOf(strName);
    return i >= 0 && i + 1 < arguments.size() ? arguments[i + 1].toInt() : nDefault;
}

ChildMeasure UpdateBench::run(const QStringList& command, const QString& strOutput, bool bAppend) const
{
    // The child starts in the tmpfs, so relative paths in command resolve there, whereas strOutput
    // is opened before the change of folder.
    return ChildMeasure::run(command, m_work.path(), m_environment, strOutput, bAppend);
}
