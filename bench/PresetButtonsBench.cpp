// A station dialog's hundred preset buttons made, shown, painted and dropped, as every open of
// the organiser or the scanner does. Besides the time, the counters say what an open leaves
// behind: the growth of the toolkit's pixmap cache, a unit a small picture (0 once the glyph
// table's pictures have been painted) and of the resident memory (a coarse view, noisy at the level
// of a page).
#include "controls/Glyphs.h"
#include "controls/PresetButtons.h"
#include "support/PixmapCacheUse.h"

#include <QImage>
#include <QPixmapCache>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

namespace {

using namespace veltora;
using veltora::test::PixmapCacheCost;

long ResidentKilobytes() {
    long size = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

void BM_OpenPresetButtons(benchmark::State& state) {
    tFavorites table = EmptyFavorites();
    for (int n : {3, 7, 50}) {
        tFavorite& preset = table[static_cast<std::size_t>(n)];
        preset.Used = true;
        preset.Band = n == 7 ? bAM : bFM;
        preset.Frequency = n == 7 ? 0.999 : 87.5 + n / 10.0;
    }
    std::uint8_t current = 3;
    QImage target(TPresetButtons::kButtonWidth * 10, TPresetButtons::kButtonHeight * 10,
                  QImage::Format_ARGB32);
    const auto open = [&] {
        TPresetButtons buttons(table, current, GlyphIcon);
        buttons.ShowAll();
        buttons.Store(3, table[3]);
        buttons.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    };
    open(); // the first open paints the pictures there are
    const int cacheBefore = PixmapCacheCost();
    const long residentBefore = ResidentKilobytes();
    for (auto _ : state) {
        open();
    }
    const auto opens = static_cast<double>(state.iterations());
    state.counters["pixmap_cache_units_per_open"] = (PixmapCacheCost() - cacheBefore) / opens;
    state.counters["resident_kB_per_open"] =
        static_cast<double>(ResidentKilobytes() - residentBefore) / opens;
}
BENCHMARK(BM_OpenPresetButtons)->Unit(benchmark::kMillisecond);

} // namespace
