// The organiser opens by reading its whole archive and saves by writing it whole: one key per
// node in one section, so the cost of a key must not grow with the section.
#include "OrganizerRows.h"
#include "tunerdata/OrganizerArchive.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace veltora;
using veltora::bench::OrganizerRows;
using veltora::bench::tTreeShape;

// Every archive benchmark uses the nested shape. For 5000 stations that gives 250 leaf folders of
// twenty, 50 middle folders and 10 top folders, so 5310 rows in all.
std::vector<tArchiveRow> Tree(std::int64_t stations) {
    return OrganizerRows(static_cast<int>(stations), tTreeShape::Nested);
}

// The rows are built once, before the loop, so only the write is timed. Every iteration overwrites
// the same file in a temporary folder, which goes when the function returns.
void BM_WriteOrganizerArchive(benchmark::State& state) {
    const std::vector<tArchiveRow> rows = Tree(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(kArchiveFileName);
    for (auto _ : state) {
        // SkipWithError alone would let the current iteration run on; the break leaves the loop at
        // once.
        if (!WriteOrganizerArchive(path, rows)) {
            state.SkipWithError("the archive was not written");
            break;
        }
    }
    // The station count, not the row count, is the N that the linear fit is checked against.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteOrganizerArchive)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The file is written once, untimed, before the loop. If that write fails, the benchmark returns
// before any read is timed.
void BM_ReadOrganizerArchive(benchmark::State& state) {
    const std::vector<tArchiveRow> rows = Tree(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(kArchiveFileName);
    if (!WriteOrganizerArchive(path, rows)) {
        state.SkipWithError("the archive was not written");
        return;
    }
    for (auto _ : state) {
        const tArchive archive = ReadOrganizerArchive(path);
        // Only the row count is compared. For 5000 stations, anything but 5310 rows skips the run.
        if (archive.Rows.size() != rows.size()) {
            state.SkipWithError("the archive did not read back whole");
            break;
        }
        benchmark::DoNotOptimize(archive.Rows.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadOrganizerArchive)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
