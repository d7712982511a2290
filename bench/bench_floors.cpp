/*
 * Measures two floors against the ledger folder with bare POSIX calls. Both use the folder that
 * the function stored by registerFloorBenchmarks returns, and they call it only when they run, so
 * that function must be stored before the benchmarks run. The read floor loads zc.ini and sz.ini
 * whole with readRaw and sums their amounts with sumAmounts. The write floor rewrites a copy of
 * sz.ini through a temporary file, a rename and two fsyncs.
 */
#include "bench_floors.h"

#include "bench_data.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

std::function<QString()>& ledgerDirSource()
{
    static std::function<QString()> source;
    return source;
}

// The whole file in a buffer of its size that is not zero-filled first.
struct RawFile
{
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
};

RawFile readRaw(const QString& path)
{
    RawFile file;
    // Every failure here aborts instead of returning, so a benchmark never times a partial read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        std::abort();
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        std::abort();
    file.size = size_t(st.st_size);
    file.bytes.reset(new char[file.size]);
    size_t done = 0;
    // read may return fewer bytes than asked, hence the loop; 0 before the end means the file
    // shrank and aborts.
    while (done < file.size) {
        const ssize_t n = ::read(fd, file.bytes.get() + done, file.size - done);
        if (n <= 0)
            std::abort();
        done += size_t(n);
    }
    ::close(fd);
    return file;
}

// The sum of the amounts of a record file: every fourth line from the second, as a
// signed whole number; CRs before the LF are no part of the line.
std::int64_t sumAmounts(const char* data, size_t size)
{
    std::int64_t sum = 0;
    size_t pos = 0;
    std::uint64_t line = 0;
    while (pos < size) {
        const void* lf = std::memchr(data + pos, '\n', size - pos);
        // A last line without LF ends at size, and the pos = end + 1 below then ends the loop.
        const size_t end = lf ? size_t(static_cast<const char*>(lf) - data) : size;
        if (line % 4 == 1) {
            size_t e = end;
            while (e > pos && data[e - 1] == '\r')
                --e;
            size_t p = pos;
            const bool negative = p < e && data[p] == '-';
            if (p < e && (data[p] == '-' || data[p] == '+'))
                ++p;
            std::int64_t value = 0;
            // Parsing stops at the first non-digit, so "12x" adds 12 and an empty line adds 0.
            for (; p < e && data[p] >= '0' && data[p] <= '9'; ++p)
                value = value * 10 + (data[p] - '0');
            sum += negative ? -value : value;
        }
        ++line;
        pos = end + 1;
    }
    return sum;
}

// cold:1 reads into memory faulted in afresh, as a new process does; cold:0 into memory
// this process used before.
void BM_FloorReadSplitAmounts(benchmark::State& state)
{
    const QDir dir(ledgerDirSource()());
    const QString paths[] = {dir.filePath(u"zc.ini"_s), dir.filePath(u"sz.ini"_s)};
    const bool cold = state.range(0) != 0;
    for (auto _ : state) {
        if (cold) {
            // Trimming the heap is kept out of the timed part; only the reads that follow it are
            // timed.
            state.PauseTiming();
            handMemoryBack();
            state.ResumeTiming();
        }
        std::int64_t sum = 0;
        for (const QString& path : paths) {
            const RawFile file = readRaw(path);
            sum += sumAmounts(file.bytes.get(), file.size);
        }
        benchmark::DoNotOptimize(sum);
    }
}

void writeAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += size_t(n);
    }
}

void BM_FloorDurableWrite(benchmark::State& state)
{
    const RawFile income = readRaw(QDir(ledgerDirSource()()).filePath(u"sz.ini"_s));
    // A folder of its own on the same file system as the ledger.
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray temporary = folder + "/sz.ini.floor";
    const QByteArray target = folder + "/sz.ini";
    for (auto _ : state) {
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            std::abort();
        writeAll(fd, income.bytes.get(), income.size);
        // The data is flushed before the rename, so the target name never points at bytes that are
        // not on disk.
        if (::fsync(fd) != 0 || ::close(fd) != 0)
            std::abort();
        if (::rename(temporary.constData(), target.constData()) != 0)
            std::abort();
        const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Flushing the folder makes the rename itself survive a crash.
        if (dirFd < 0 || ::fsync(dirFd) != 0 || ::close(dirFd) != 0)
            std::abort();
    }
    state.counters["bytes"] = double(income.size);
}

} // namespace

void registerFloorBenchmarks(std::function<QString()> ledgerDir)
{
    // The source is stored first because the benchmarks read it when they run, not when they are
    // registered.
    ledgerDirSource() = std::move(ledgerDir);
    benchmark::RegisterBenchmark("BM_FloorReadSplitAmounts", BM_FloorReadSplitAmounts)
        ->ArgName("cold")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(5)
        ->ReportAggregatesOnly();
    benchmark::RegisterBenchmark("BM_FloorDurableWrite", BM_FloorDurableWrite)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(5)
        ->ReportAggregatesOnly();
}
