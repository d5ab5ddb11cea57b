#ifndef UPDATEBENCH_H
#define UPDATEBENCH_H

#include "childmeasure.h"
#include "testca.h"
#include "testhttpserver.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// The stage both update benchmarks play on, inside the private namespaces of netns-run: the
// system's certificates plus a test CA bound over /etc/ssl/certs (the Updater trusts the
// system's store), a tmpfs to work in (the disk's write-back would time the disk, not the
// programs; the page cache is not part of a process's resident memory), a local HTTPS server
// that answers "/check" with an offer and "/update.zip" with the archive, and the Updater
// installed silent in its folder. Then the Updater and the other side run in turns.
class UpdateBench
{
public:
    // One side of the comparison: runs once, fills in its measure, true when it did the work.
    struct Side
    {
        QString label;
        std::function<bool(ChildMeasure*)> run;
    };
    struct Result
    {
        double updaterSeconds = 0; // medians
        double otherSeconds = 0;
        double updaterCpuSeconds = 0;
        double otherCpuSeconds = 0;
        long updaterPeakKb = 0; // the highest of all timed runs
        long otherPeakKb = 0;
    };

    UpdateBench();
    ~UpdateBench();

    // Mounts the trust folder and the tmpfs; false, with the reason on standard error, outside
    // the private namespaces (strTarget: the build target that runs the benchmark inside them)
    // or when a mount fails.
    bool setUp(const char* pszTarget);
    // A path in the tmpfs.
    QString path(const QString& strName) const;
    // Serves strArchive with an offer of version 4 carrying nHash, and installs the Updater.
    bool serve(const QString& strArchive, quint32 nHash);
    QString updaterDir() const { return path(QStringLiteral("Updater")); }
    QString caCertPath() const { return m_ca.caCertPath(); }

    // Leaves the Updater alone in its folder with settings of version 3 that check at the
    // server, then runs it; its output goes to strOutput.
    ChildMeasure runUpdater(const QString& strOutput) const;
    // curl fetches the offer into "check.json" and the archive into strTarget, in two runs
    // whose outputs go to strOutput; the measure counts both.
    ChildMeasure fetchWithCurl(const QString& strTarget, const QString& strOutput) const;
    // Runs an untimed round of each (the first transfers of a fresh network namespace are slow
    // whoever makes them), then nRuns rounds, who goes first alternating, printing each
    // round. False, with both outputs on standard error, when a run failed.
    bool compare(int nRuns, const Side& updater, const Side& other, Result* pResult,
                 const QStringList& outputs) const;

    // Runs a child in the tmpfs with the environment every run gets (ours without proxies, no
    // display); its output goes to strOutput, appended to or truncated.
    ChildMeasure run(const QStringList& command, const QString& strOutput, bool bAppend) const;

    static QByteArray readFile(const QString& strPath);
    // The number after strName among the arguments ("--runs 5"), nDefault without one.
    static int option(const QStringList& arguments, const QString& strName, int nDefault);

private:

    TestCa m_ca;
    QTemporaryDir m_trust;
    QTemporaryDir m_work;
    std::unique_ptr<TestHttpServer> m_pServer;
    QStringList m_environment;
    QByteArray m_conf; // the Updater's settings before each run
    bool m_bTrustMounted = false;
    bool m_bWorkMounted = false;
};

#endif
