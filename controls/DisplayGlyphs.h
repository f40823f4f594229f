#pragma once

#include <array>
#include <cstdint>

namespace veltora {

// Which segments or dots of the display control are lit for each character code 0..127.
constexpr int kGlyphCount = 128;

// Seven-segment words: bit 0 top, 1 middle, 2 bottom, 3 upper left, 4 upper right,
// 5 lower left, 6 lower right.
extern const std::array<std::uint16_t, kGlyphCount> SevenSegmentCodes;

// Sixteen-segment words: bit 0 top left, 1 top right, 2 left upper, 3 upper-left diagonal,
// 4 centre upper, 5 upper-right diagonal, 6 right upper, 7 middle left, 8 middle right,
// 9 left lower, 10 lower-left diagonal, 11 centre lower, 12 lower-right diagonal,
// 13 right lower, 14 bottom left, 15 bottom right.
extern const std::array<std::uint16_t, kGlyphCount> SixteenSegmentCodes;

// 5x7 font: one byte per row from the top; bit 4 is the leftmost dot, bit 0 the rightmost.
using tDotRows = std::array<std::uint8_t, 7>;
extern const std::array<tDotRows, kGlyphCount> DotMatrixFont;

// Lookups for every 8-bit code. The tables stop at 127; codes above it show the minus sign,
// which is the "no shape of its own" mark of the segment styles.
std::uint16_t SevenSegmentGlyph(unsigned char code);
std::uint16_t SixteenSegmentGlyph(unsigned char code);
const tDotRows& DotMatrixGlyph(unsigned char code);

} // namespace veltora
