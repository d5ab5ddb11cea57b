// The archive checksum (CRC-32/JAMCRC) on a 200 MB archive: the Updater's own, zlib's crc32 it
// is measured against, and the byte-at-a-time table loop it replaced. Also the cost of storing
// an arriving archive with its checksum, against writing it alone.
#include "carchivechecksum.h"
#include "carchivewriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <vector>

namespace {

// Small enough for zlib's 32-bit uInt length, so ZlibCrc32InMemory can pass the whole archive in
// one call.
constexpr qint64 kArchiveSize = 200 * 1000 * 1000;
constexpr qint64 kPiece = 64 * 1024; // about what one read from a download reply gives

// The archive, made once: bytes that do not repeat in any short period.
const std::vector<char>& archive()
{
    static const std::vector<char> s_data = [] {
        std::vector<char> data(static_cast<size_t>(kArchiveSize));
        // The xorshift state must start nonzero: zero would map to itself and fill the archive
        // with zeros. The fixed start gives the same bytes in every process.
        quint64 n = 0x9E3779B97F4A7C15ull;
        for (char& c : data) {
            n ^= n << 13;
            n ^= n >> 7;
            n ^= n << 17;
            c = char(n);
        }
        return data;
    }();
    return s_data;
}

// The archive on disk (and so in the page cache) for the file benchmarks.
const QString& archiveFile()
{
    // Static, so the folder outlives all the file benchmarks and is removed when the process ends.
    // The file is written on the first call, which the benchmarks make before their timed loop.
    static QTemporaryDir s_dir;
    static const QString s_path = [] {
        const QString strPath = s_dir.filePath(QStringLiteral("update.zip"));
        QFile file(strPath);
        if (file.open(QIODevice::WriteOnly))
            file.write(archive().data(), qint64(archive().size()));
        return strPath;
    }();
    return s_path;
}

// Works on the raw CRC register and inverts nothing. The caller passes 0xFFFFFFFF to start and
// gets the JAMCRC value, which is the complement of what zlib's crc32 returns for the same bytes.
quint32 byteTable(quint32 nCrc, const char* pData, qint64 nSize)
{
    static const std::array<quint32, 256> s_table = [] {
        std::array<quint32, 256> table{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            // Eight shifts push one byte through the reflected polynomial. For n = 128, seven
            // plain shifts bring c to 1, and the eighth finds the low bit set and gives
            // 0xEDB88320.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        return table;
    }();
    // The register's low byte, combined with the next data byte, picks the table entry; the other
    // 24 bits move down to meet the following bytes.
    for (qint64 i = 0; i < nSize; ++i)
        nCrc = s_table[(nCrc ^ quint8(pData[i])) & 0xFF] ^ (nCrc >> 8);
    return nCrc;
}

void ArchiveChecksumInMemory(benchmark::State& state)
{
    // Fetched outside the loop, so generating the data is not part of the measured time.
    const std::vector<char>& data = archive();
    for (auto _ : state)
        benchmark::DoNotOptimize(CArchiveChecksum::update(CArchiveChecksum::kInitial, data.data(), kArchiveSize));
    // Lets the library report bytes per second, which makes the results comparable even though the
    // iteration counts differ.
    state.SetBytesProcessed(state.iterations() * kArchiveSize);
}

void ZlibCrc32InMemory(benchmark::State& state)
{
    const std::vector<char>& data = archive();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(kArchiveSize)));
    state.SetBytesProcessed(state.iterations() * kArchiveSize);
}

void ByteTableInMemory(benchmark::State& state)
{
    const std::vector<char>& data = archive();
    for (auto _ : state)
        benchmark::DoNotOptimize(byteTable(0xFFFFFFFFu, data.data(), kArchiveSize));
    state.SetBytesProcessed(state.iterations() * kArchiveSize);
}

void ArchiveChecksumOfFile(benchmark::State& state)
{
    const QString& strPath = archiveFile();
    for (auto _ : state) {
        quint32 nSum = 0;
        if (!CArchiveChecksum::ofFile(strPath, &nSum))
            state.SkipWithError("cannot read the archive");
        benchmark::DoNotOptimize(nSum);
    }
    state.SetBytesProcessed(state.iterations() * kArchiveSize);
}

void ZlibCrc32OfFile(benchmark::State& state)
{
    const QString& strPath = archiveFile();
    std::vector<char> block(1 << 20);
    for (auto _ : state) {
        QFile file(strPath);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            state.SkipWithError("cannot read the archive");
        // With a null buffer zlib returns its starting value, which each block's result then
        // replaces.
        uLong nCrc = crc32(0, nullptr, 0);
        qint64 nRead;
        // Carries the checksum from block to block. Both the end of the file (0) and a read error
        // (-1) end the loop.
        while ((nRead = file.read(block.data(), qint64(block.size()))) > 0)
            nCrc = crc32(nCrc, reinterpret_cast<const Bytef*>(block.data()), uInt(nRead));
        benchmark::DoNotOptimize(nCrc);
    }
    state.SetBytesProcessed(state.iterations() * kArchiveSize);
}

// Storing an arriving archive piece by piece, with its checksum as the Updater does...
void StoreWithChecksum(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::vector<char>& data = archive();
    for (auto _ : state) {
        CArchiveWriter writer(kArchiveSize);
        writer.open(dir.filePath(QStringLiteral("update.zip")));
        // 200,000,000 bytes make 3052 pieces: 3051 full ones of 65,536 bytes and a last one of
        // 49,664, which qMin keeps inside the data.
        for (qint64 i = 0; i < kArchiveSize; i += kPiece)
            writer.append(data.data() + i, qMin(kPiece, kArchiveSize - i));
        // The commit lies within the measured time, and the checksum is read only after it.
        if (!writer.commit())
            state.SkipWithError("cannot write the archive");
        benchmark::DoNotOptimize(writer.checksum());
    }
    state.SetBytesProcessed(state.iterations() * kArchiveSize);
}

// ...against writing the same pieces alone.
void StoreOnly(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::vector<char>& data = archive();
    for (auto _ : state) {
        QFile file(dir.filePath(QStringLiteral("update.zip")));
        // Unbuffered hands each piece straight to the system instead of collecting it in QFile's
        // own buffer; Truncate makes each iteration start from an empty file.
        file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        for (qint64 i = 0; i < kArchiveSize; i += kPiece)
            file.write(data.data() + i, qMin(kPiece, kArchiveSize - i));
        file.close();
    }
    state.SetBytesProcessed(state.iterations() * kArchiveSize);
}

} // namespace

BENCHMARK(ArchiveChecksumInMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ZlibCrc32InMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ByteTableInMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ArchiveChecksumOfFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ZlibCrc32OfFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Both storing benchmarks run the same fixed number of iterations, so each writes the archive five
// times.
BENCHMARK(StoreWithChecksum)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(StoreOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
