#include "radiocard/CardProtocol.h"
#include "radiocard/RadioCard.h"

namespace veltora {

// serial radios land with the serial layer
namespace {

void Nothing(TRadioCard&) {}
void NothingWith(TRadioCard&, int) {}
double SameFrequency(TRadioCard&, bool, tBand, double f) {
    return f;
}
std::uint8_t NotTuned(TRadioCard&) {
    return 0;
}

} // namespace

const CardProtocol& SerialRadioProtocol() {
    static constexpr CardProtocol table{false,   Nothing,       Nothing, Nothing,
                                        Nothing, NothingWith,   Nothing, Nothing,
                                        Nothing, SameFrequency, NotTuned};
    return table;
}

} // namespace veltora
