// The organiser opens by reading its whole archive and saves by writing it whole: one key per
// node in one section, so the cost of a key must not grow with the section.
#include "tunerdata/OrganizerArchive.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace veltora;

// Folders of twenty stations each, below the root, every row with a name of some length.
std::vector<tArchiveRow> Tree(int count) {
    std::vector<tArchiveRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    int folder = 0;
    for (int id = 1; id <= count; ++id) {
        tArchiveRow row;
        if ((id - 1) % 21 == 0) {
            row.Kind = tFolder::kKindFolder;
            row.ParentId = 0;
            folder = id;
        } else {
            row.Kind = tFolder::kKindStation;
            row.ParentId = folder;
            row.Band = id % 2 == 0 ? bFM : bAM;
            row.Frequency = id % 2 == 0 ? 87.5 + (id % 800) * 0.025 : 0.531 + (id % 121) * 0.009;
        }
        row.Id = id;
        row.Name = QStringLiteral("Station number %1 of the long list").arg(id);
        rows.push_back(row);
    }
    return rows;
}

void BM_WriteOrganizerArchive(benchmark::State& state) {
    const std::vector<tArchiveRow> rows = Tree(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(kArchiveFileName);
    for (auto _ : state) {
        if (!WriteOrganizerArchive(path, rows)) {
            state.SkipWithError("the archive was not written");
            break;
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteOrganizerArchive)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_ReadOrganizerArchive(benchmark::State& state) {
    const std::vector<tArchiveRow> rows = Tree(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(kArchiveFileName);
    if (!WriteOrganizerArchive(path, rows)) {
        state.SkipWithError("the archive was not written");
        return;
    }
    for (auto _ : state) {
        const tArchive archive = ReadOrganizerArchive(path);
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
