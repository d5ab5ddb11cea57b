/*
 * Times Zip::decompress against the unzip program on one generated archive and reports the median
 * of each. Input files are produced from a fixed seed and handed to the zip program in batches
 * until the archive is large enough, then deleted. Each timed run extracts the archive into two
 * fresh folders, one per extractor. The folders of the last run are then compared file by file, so
 * the medians are printed only when both extractors agree on contents and permissions.
 */
#include "zip.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextCodec>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr qint64 kTargetArchiveBytes = 200LL * 1024 * 1024;

// Content that deflates to roughly half: words of a small vocabulary mixed with noise.
QByteArray content(QRandomGenerator& random, qint64 nSize)
{
    // Built once on the first call, from a generator of its own, so the vocabulary takes no
    // numbers from the caller's sequence.
    static const QList<QByteArray> words = [] {
        QRandomGenerator wordRandom(7);
        QList<QByteArray> list;
        for (int i = 0; i < 2048; ++i) {
            QByteArray word;
            const int nLength = 3 + int(wordRandom.bounded(9));
            for (int k = 0; k < nLength; ++k)
                word += char('a' + wordRandom.bounded(26));
            list << word;
        }
        return list;
    }();
    QByteArray data;
    // A step appends at most 12 bytes (an 11-letter word and its space), so the last one
    // overshoots nSize by at most 11 and the 64 spare bytes avoid a reallocation. The excess is
    // cut off below.
    data.reserve(int(nSize) + 64);
    while (data.size() < nSize) {
        if (random.bounded(4) == 0) {
            for (int k = 0; k < 8; ++k)
                data += char(random.bounded(256));
        } else {
            data += words.at(int(random.bounded(words.size())));
            data += ' ';
        }
    }
    data.truncate(int(nSize));
    return data;
}

// A few hundred files of mixed sizes: many small, some medium, a few large.
qint64 fileSize(QRandomGenerator& random, int nIndex)
{
    // Must be tested before the multiples of 5, which include every multiple of 40. Index 40 gives
    // 8 MiB up to just under 24 MiB, index 45 gives 256 KiB up to just under 1792 KiB, and index
    // 41 gives 1 KiB up to just under 97 KiB.
    if (nIndex % 40 == 0)
        return 8 * 1024 * 1024 + random.bounded(16 * 1024 * 1024);
    if (nIndex % 5 == 0)
        return 256 * 1024 + random.bounded(1536 * 1024);
    return 1024 + random.bounded(96 * 1024);
}

bool run(const QString& program, const QStringList& arguments, const QString& strDir)
{
    QProcess process;
    process.setWorkingDirectory(strDir);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    // Waits without a time limit. A program that cannot be started, crashes or returns a nonzero
    // code yields false.
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// Takes a copy, so sorting leaves the caller's run order alone. The list must not be empty; with
// five values the result is sorted index 2, with an even count the upper of the two middle ones.
qint64 median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The extraction writes one debug line per file.
    qSetMessagePattern(QString());
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    QDir work(QDir::currentPath() + QStringLiteral("/work"));
    // Deletes whatever an earlier run left in "work" under the current directory, so zip starts a
    // new archive instead of adding to an old one.
    work.removeRecursively();
    if (!work.mkpath(QStringLiteral("files")))
        return 1;
    const QString strArchive = work.filePath(QStringLiteral("update.zip"));

    std::printf("making the archive ...\n");
    std::fflush(stdout);
    QRandomGenerator random(20240305);
    QStringList names;
    qint64 nRaw = 0;
    // The size is 0 while the archive does not exist, so the first batch is always made. It is
    // checked only between batches, so the archive may end up larger than the target.
    for (int i = 0; QFileInfo(strArchive).size() < kTargetArchiveBytes; ++i) {
        // Files are added in batches, so the archive's size can be watched.
        QStringList batch;
        for (int k = 0; k < 20; ++k, ++i) {
            const QString strName = QStringLiteral("file%1.%2").arg(i, 4, 10, QLatin1Char('0')).arg(i % 3 ? "dat" : "bin");
            QFile file(work.filePath(QStringLiteral("files/") + strName));
            const QByteArray data = content(random, fileSize(random, i));
            if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
                return 1;
            // Gives the permission comparison at the end both executable and plain files.
            if (i % 7 == 0)
                file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
            file.close();
            nRaw += data.size();
            batch << strName;
        }
        // Undoes one step, because the outer loop increments too: a batch covering 0 to 19 leaves
        // i at 20, this makes it 19, and the next batch starts at 20 without a gap in the names.
        --i;
        if (!run(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-6"), strArchive} + batch,
                 work.filePath(QStringLiteral("files"))))
            return 1;
        names << batch;
    }
    work.rmpath(QStringLiteral("files"));
    // The sources can go, since the final check compares the two extractions with each other.
    QDir(work.filePath(QStringLiteral("files"))).removeRecursively();
    const qint64 nArchive = QFileInfo(strArchive).size();

    std::vector<qint64> unzipMs, ownMs;
    for (int nRun = 0; nRun < kRuns; ++nRun) {
        const QString strUnzipDir = work.filePath(QStringLiteral("unzip"));
        const QString strOwnDir = work.filePath(QStringLiteral("own"));
        // Both targets are emptied before the clock starts, so neither extractor spends time
        // replacing files of the previous run.
        QDir(strUnzipDir).removeRecursively();
        QDir(strOwnDir).removeRecursively();
        work.mkpath(QStringLiteral("unzip"));
        work.mkpath(QStringLiteral("own"));

        QElapsedTimer clock;
        clock.start();
        // This time includes starting the unzip process, while Zip::decompress below runs inside
        // this one.
        if (!run(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"), strArchive, QStringLiteral("-d"), strUnzipDir},
                 work.path()))
            return 1;
        unzipMs.push_back(clock.elapsed());

        clock.restart();
        const QString strError = Zip::decompress(strArchive, strOwnDir);
        ownMs.push_back(clock.elapsed());
        if (!strError.isEmpty()) {
            std::fprintf(stderr, "extraction failed: %s\n", qPrintable(strError));
            return 1;
        }
        std::printf("run %d: unzip %lld ms, Updater %lld ms\n", nRun + 1, static_cast<long long>(unzipMs.back()),
                    static_cast<long long>(ownMs.back()));
        std::fflush(stdout);
    }

    // Both produced the same files.
    for (const QString& strName : qAsConst(names)) {
        QFile a(work.filePath(QStringLiteral("unzip/") + strName));
        // Zip::decompress leaves each entry under its name plus "-new", so file0007.dat is
        // compared with file0007.dat-new.
        QFile b(work.filePath(QStringLiteral("own/") + strName + QStringLiteral("-new")));
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll()
            || a.permissions() != b.permissions()) {
            std::fprintf(stderr, "%s differs\n", qPrintable(strName));
            return 1;
        }
    }

    const qint64 nUnzip = median(unzipMs);
    const qint64 nOwn = median(ownMs);
    std::printf("archive: %.1f MB, %d files, %.1f MB unpacked; nproc %d\n", nArchive / 1048576.0,
                int(names.size()), nRaw / 1048576.0, QThread::idealThreadCount());
    std::printf("median of %d runs: unzip -o -q %lld ms, Updater extraction %lld ms, ratio %.2f\n", kRuns,
                static_cast<long long>(nUnzip), static_cast<long long>(nOwn), double(nOwn) / double(qMax<qint64>(nUnzip, 1)));
    work.removeRecursively();
    return 0;
}
