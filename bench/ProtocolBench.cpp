// Each model's tune and status routine through the card, against in-memory ports and lines with
// the waits skipped: the cost of the software around the bus.
#include "platform/PortIo.h"
#include "platform/Sleeper.h"
#include "radiocard/RadioCard.h"
#include "support/EmulatedSerialLine.h"

#include <benchmark/benchmark.h>

namespace {

using namespace veltora;

// Every port reads the same byte: 0xFC keeps the Aztech status sampling all 81 920 reads.
class FixedPorts final : public PortIo {
public:
    // The port number is ignored, so every model's status routine sees the same byte on any port.
    std::uint8_t In(std::uint16_t) override { return answer; }
    // Writes are summed into a volatile member, so the compiler must still perform each one.
    void Out(std::uint16_t, std::uint8_t value) override { sink = sink + value; }
    std::uint8_t answer = 0xFC;
    volatile unsigned sink = 0;
};

// Sleep returns at once, so the figures leave out every delay the card routines ask for.
class NoWaits final : public Sleeper {
public:
    void Sleep(int) override {}
};

// The card is declared after the ports and the sleeper it points at. It is therefore destroyed
// first, while they still exist.
struct BenchCard {
    explicit BenchCard(tModel model) {
        RadioCardEnv env;
        env.ports = &ports;
        env.sleeper = &sleeper;
        // Each call builds a fresh emulated line with recording off and a fixed four-byte request
        // and reply.
        env.makeSerialPort = [] {
            auto line = std::make_unique<test::EmulatedSerialLine>();
            line->record = false;
            line->request = QByteArray("\x1D\x23\x08\x23", 4); // status: "tuned"
            line->reply = QByteArray("\x1D\x23\x04\x23", 4);
            return line;
        };
        // The model, port and volume line are set before Open; the band and volume are set after
        // it, as this sequence expects.
        card = std::make_unique<TRadioCard>(nullptr, env);
        card->SetModel(model);
        card->SetPort(1);
        card->SetVolumeLine(vlNative);
        card->Open();
        card->SetBand(bFM);
        card->SetVolume(128);
    }
    FixedPorts ports;
    NoWaits sleeper;
    std::unique_ptr<TRadioCard> card;
};

void Label(benchmark::State& state, tModel model) {
    state.SetLabel(DefaultDevCaps()[model].Name.toStdString());
}

// The frequency climbs in steps of 0.1 MHz from 88.0 and wraps back to 88.0 once it reaches 107.0,
// so two consecutive tunes never ask for the same frequency.
void BM_Tune(benchmark::State& state) {
    const auto model = static_cast<tModel>(state.range(0));
    BenchCard rig(model);
    double f = 88.0;
    for (auto _ : state) {
        rig.card->Tune(true, bFM, f);
        f = f < 107.0 ? f + 0.1 : 88.0;
        benchmark::DoNotOptimize(rig.card->Frequency());
    }
    Label(state, model);
}

void BM_TuneStatus(benchmark::State& state) {
    const auto model = static_cast<tModel>(state.range(0));
    BenchCard rig(model);
    // Tuned once, untimed, so the loop measures only the status query.
    rig.card->Tune(true, bFM, 98.5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.card->TuneStatus(0));
    }
    Label(state, model);
}

// DenseRange runs every model value from mRadioTrack to mAztech inclusive, and Label names each
// run after the model's entry in DefaultDevCaps.
BENCHMARK(BM_Tune)->DenseRange(mRadioTrack, mAztech);
BENCHMARK(BM_TuneStatus)->DenseRange(mRadioTrack, mAztech)->Unit(benchmark::kMicrosecond);

} // namespace
