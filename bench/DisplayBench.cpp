// The frequency readout repaints on every step of a dragged slider: six digits of the main
// window's size (33 x 47, margin 2) in each style, with the main window's segment widths.
#include "controls/Display.h"

#include <QCoreApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace {

using namespace veltora;

struct Readout {
    explicit Readout(TDigitStyle style, int segWidth) {
        panel.resize(6 * 33, 47);
        for (int i = 0; i < 6; ++i) {
            auto* d = new TDisplay(&panel);
            d->setGeometry(i * 33, 0, 33, 47);
            d->SetMargin(2);
            d->SetSegWidth(segWidth);
            d->SetDigitStyle(style);
            d->SetOnColor(QColor(0, 255, 255));
            d->SetOffColor(QColor(0, 0, 128));
            d->SetPenOnColor(Qt::black);
            d->SetPenOffColor(Qt::black);
            digits[static_cast<size_t>(i)] = d;
        }
    }
    void Show(const char* text) {
        for (size_t i = 0; i < digits.size(); ++i) {
            digits[i]->SetDigit(text[i]);
        }
    }
    QWidget panel;
    std::array<TDisplay*, 6> digits{};
};

// The main window's styles and widths: 16 segments 3, bulbs 6, dots 6, 7 segments 4.
constexpr struct {
    TDigitStyle style;
    int segWidth;
} kStyles[] = {{ds7Seg, 4}, {ds16Seg, 3}, {ds5x7Dot, 6}, {ds5x7Bulb, 6}};

void BM_PaintReadout(benchmark::State& state) {
    const auto& s = kStyles[state.range(0)];
    Readout readout(s.style, s.segWidth);
    readout.Show(" 98500");
    QImage target(readout.panel.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        readout.panel.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(s.style == ds7Seg     ? "7 segments"
                   : s.style == ds16Seg  ? "16 segments"
                   : s.style == ds5x7Dot ? "5x7 dots"
                                         : "5x7 bulbs");
}
BENCHMARK(BM_PaintReadout)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// A slider step as the main window does it: six digit writes, each repainting the shown
// control at once.
void BM_SliderStep(benchmark::State& state) {
    const auto& s = kStyles[state.range(0)];
    Readout readout(s.style, s.segWidth);
    readout.panel.show();
    QCoreApplication::processEvents();
    const char* frames[2] = {"108000", " 87500"}; // every digit changes
    int frame = 0;
    for (auto _ : state) {
        readout.Show(frames[frame]);
        frame ^= 1;
    }
}
BENCHMARK(BM_SliderStep)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace
