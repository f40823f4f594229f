#pragma once

// Small helpers that the presets editor's files share: its entries, its band limits and its
// questions.
#include "controls/MessageBox.h"
#include "radiocard/CardModels.h"
#include "tunerdata/TunerTypes.h"

#include <QString>
#include <cstddef>

class QWidget;

namespace veltora::editfavorites {

// This editor's FM scale and lower end, whatever the card's band.
constexpr double kEditorFMLow = kJapaneseFMLowerLimit;
constexpr double kEditorFMHigh = kFMUpperLimit;

inline int Thousandths(double f) {
    return static_cast<int>(RoundHalfEven(f * 1000));
}

// lo <= f <= hi, on the kHz the program shows, so that a sum of steps a hair beyond a limit
// still counts as the limit.
inline bool InLimits(double f, double lo, double hi) {
    return Thousandths(f) >= Thousandths(lo) && Thousandths(f) <= Thousandths(hi);
}

inline tFavorite& Entry(tFavorites& table, int n) {
    return table[static_cast<std::size_t>(n)];
}
inline const tFavorite& Entry(const tFavorites& table, int n) {
    return table[static_cast<std::size_t>(n)];
}

} // namespace veltora::editfavorites
