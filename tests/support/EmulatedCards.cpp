/*
 * Emulates three radio cards at the port level. EmulatedPorts hands each write or read to a card
 * with its offset in the card's block and the emulated time. The card decodes the protocol's bit
 * framing into a tuning word, turns it into tunedMHz and counts complete frames, and it adds one
 * to errors for every access it cannot accept instead of failing. Status reads answer from
 * Receiving(). A frame cut short by a write outside the framing is dropped and also counts as an
 * error.
 */
#include "support/EmulatedCards.h"

#include <algorithm>
#include <cmath>

namespace veltora::test {

const Station* EmulatedTuner::Receiving() const {
    for (const Station& s : stations) {
        // The half-kHz tolerance absorbs rounding in the word-to-MHz conversion. Requiring a frame
        // keeps a station listed at 0 MHz from matching before any tuning. The first match wins.
        if (frames > 0 && std::abs(s.mhz - tunedMHz) < 0.0005) {
            return &s;
        }
    }
    return nullptr;
}

// ---- RadioTrack

void EmulatedRadioTrack::Write(std::uint16_t offset, std::uint8_t value, int now) {
    if (offset != 0) {
        ++errors;
        return;
    }
    // Each bit is four writes: 01 01 03 03 is a 0 and 05 05 07 07 is a 1.
    if (value == 0x01 || value == 0x03 || value == 0x05 || value == 0x07) {
        group_.push_back(value);
        if (group_.size() < 4) {
            return;
        }
        const bool zero = group_ == std::vector<std::uint8_t>{0x01, 0x01, 0x03, 0x03};
        const bool one = group_ == std::vector<std::uint8_t>{0x05, 0x05, 0x07, 0x07};
        group_.clear();
        if (!zero && !one) {
            ++errors;
            return;
        }
        // Each bit goes in at the position counted so far, so the first bit sent is the least
        // significant.
        pendingWord_ |= static_cast<std::uint32_t>(one) << pendingBits_;
        if (++pendingBits_ == 24) {
            word = pendingWord_;
            pendingWord_ = 0;
            pendingBits_ = 0;
            // The top byte must be 0xA0. For example, word 0xA0114C gives 0x114C = 4428, and 4428
            // * 0.025 - 10.7 = 100.0 MHz.
            if ((word >> 16) != 0xA0) {
                ++errors;
                return;
            }
            tunedMHz = (word - 0xA00000) * 0.025 - 10.7;
            ++frames;
        }
        return;
    }
    // Any other byte while a bit group or word is partly received ends it.
    if (!group_.empty() || pendingBits_ != 0) {
        ++errors; // a word cut short
        group_.clear();
        pendingBits_ = 0;
        pendingWord_ = 0;
    }
    switch (value) {
    case 0x00:
        break;
    case 0xD0:
        muted = true;
        break;
    case 0xD8:
        muted = false;
        ++unmuteCommands;
        break;
    case 0x88:
    case 0x48:
        if (pulsing_) {
            ++errors;
        }
        pulsing_ = true;
        // 0x88 starts an upward pulse and 0x48 a downward one. A start during a pulse counts an
        // error but restarts the timing.
        pulseUp_ = value == 0x88;
        pulseStart_ = now;
        break;
    case 0xC8: {
        if (!pulsing_) {
            ++errors;
            break;
        }
        pulsing_ = false;
        const int ms = now - pulseStart_;
        pulses.push_back({pulseUp_, ms});
        // The step count is truncated: a 400 ms up pulse moves 3 steps, and one under 125 ms moves
        // none but is still kept in pulses. The result stays within 0..16.
        const int steps = ms / 125;
        volumeSteps = std::clamp(volumeSteps + (pulseUp_ ? steps : -steps), 0, 16);
        break;
    }
    // A read is accepted only between 0xF8 and 0xE8; an 0xE8 without a pending request is an
    // error.
    case 0xF8:
        statusAsked_ = true;
        statusAt_ = now;
        break;
    case 0xE8:
        if (!statusAsked_) {
            ++errors;
        }
        statusAsked_ = false;
        break;
    default:
        ++errors;
    }
}

std::uint8_t EmulatedRadioTrack::Read(std::uint16_t offset, int now) {
    // A read at another offset or outside a status request counts an error and answers 0xFF. A
    // stereo station answers 0xFD and a mono one 0xFB.
    if (offset != 0 || !statusAsked_) {
        ++errors;
        return 0xFF;
    }
    statusSettleMs = now - statusAt_;
    const Station* s = Receiving();
    if (!s) {
        return 0xFF;
    }
    return s->stereo ? 0xFD : 0xFB;
}

// ---- Aztech

void EmulatedAztech::Write(std::uint16_t offset, std::uint8_t value, int) {
    if (offset != 0) {
        ++errors;
        return;
    }
    // In a frame, each bit is two writes: one without the 0x40 strobe, then the same byte with it
    // set. The data bit is 0x80.
    if (value & 0x02) { // a frame write
        const bool strobe = value & 0x40;
        if (!strobe) {
            if (halfPending_ >= 0) {
                ++errors;
            }
            halfPending_ = value;
            return;
        }
        if (halfPending_ < 0 || (halfPending_ | 0x40) != value) {
            ++errors;
            halfPending_ = -1;
            return;
        }
        halfPending_ = -1;
        // The volume bits that the frame writes carry are kept separately from code.
        frameCode = value & 0x05;
        bits_.push_back(value & 0x80);
        if (bits_.size() == 24) {
            Decode();
        }
        return;
    }
    if (halfPending_ >= 0 || !bits_.empty()) {
        ++errors; // a frame cut short
        halfPending_ = -1;
        bits_.clear();
    }
    // Outside a frame, only bits 0x01, 0x04, 0x40 and 0x80 may be set; code 0 means muted.
    if (value & ~0xC5) {
        ++errors;
        return;
    }
    code = value & 0x05;
    muted = code == 0;
}

// Bits 0..13 form the word, least significant first. Bits 14..16 must be clear, bit 17 asks for
// stereo, and bits 18..23 must match tail. For example, a word of 4428 gives 4428 * 0.025 - 10.7 =
// 100.0 MHz.
void EmulatedAztech::Decode() {
    unsigned n = 0;
    for (int i = 0; i < 14; ++i) {
        n |= static_cast<unsigned>(bits_[i]) << i;
    }
    static const bool tail[] = {1, 0, 0, 1, 0, 1};
    bool ok = !bits_[14] && !bits_[15] && !bits_[16];
    for (int i = 0; i < 6; ++i) {
        ok = ok && bits_[18 + i] == tail[i];
    }
    const bool stereo = bits_[17];
    bits_.clear();
    if (!ok) {
        ++errors;
        return;
    }
    wordValue = n;
    stereoWanted = stereo;
    tunedMHz = n * 0.025 - 10.7;
    ++frames;
}

std::uint8_t EmulatedAztech::Read(std::uint16_t offset, int) {
    // All eight ports answer; a read beyond them counts an error but is still answered.
    if (offset > 7) {
        ++errors;
    }
    // The read count goes up on every read, so exactly one read, the one whose zero-based index
    // equals glitchAtRead, answers 0xFE.
    if (reads++ == glitchAtRead) {
        return 0xFE;
    }
    const Station* s = Receiving();
    if (!s) {
        return notTunedByte;
    }
    // Stereo shows only when both the station and the last frame ask for it.
    return (s->stereo && stereoWanted) ? 0xFC : 0xFD;
}

// ---- Zoltrix

void EmulatedZoltrix::Write(std::uint16_t offset, std::uint8_t value, int) {
    if (offset != 0) {
        ++errors;
        return;
    }
    pending_.push_back(value);
    TryFrame();
}

// Runs after every write and returns quietly until the buffer holds 0x40 0xC0, whole triplets, and
// an ending of 0x80 0xC0 0x40. The loop stops before that final triplet. 80 00 80 is a 1 and C0 40
// C0 is a 0. Bits fill the value from bit 63 down.
void EmulatedZoltrix::TryFrame() {
    const std::size_t n = pending_.size();
    if (n < 5 || pending_[0] != 0x40 || pending_[1] != 0xC0 || (n - 2) % 3 != 0 ||
        pending_[n - 3] != 0x80 || pending_[n - 2] != 0xC0 || pending_[n - 1] != 0x40) {
        return;
    }
    std::uint64_t value = 0;
    int count = 0;
    for (std::size_t i = 2; i + 3 < n; i += 3) {
        const std::uint8_t a = pending_[i], b = pending_[i + 1], c = pending_[i + 2];
        int bit = -1;
        if (a == 0x80 && b == 0x00 && c == 0x80) {
            bit = 1;
        } else if (a == 0xC0 && b == 0x40 && c == 0xC0) {
            bit = 0;
        }
        if (bit < 0 || count >= 64) {
            ++errors;
            pending_.clear();
            return;
        }
        value |= static_cast<std::uint64_t>(bit) << (63 - count);
        ++count;
    }
    pending_.clear();
    constexpr std::uint64_t kFixed = 0xC480402C10080000ull;
    constexpr std::uint64_t kFields = (0xFFull << 47) | (0xFFull << 38) | (1ull << 31);
    constexpr std::uint64_t kTop45 = ~0ull << 19;
    // Exactly 45 bits must come, and outside the two word bytes (at bits 47 and 38) and the stereo
    // bit (31), they must equal kFixed's top 45 bits.
    if (count != 45 || (value & kTop45 & ~kFields) != (kFixed & kTop45 & ~kFields)) {
        ++errors;
        return;
    }
    const unsigned low = (value >> 47) & 0xFF;
    const unsigned high = (value >> 38) & 0xFF;
    wordValue = (high << 8) | low;
    stereoWanted = (value >> 31) & 1;
    // For example, word 19740 tunes 88.05 MHz and word 20130 tunes 88.05 + 390 / 200 = 90.0 MHz.
    tunedMHz = (static_cast<int>(wordValue) - 19740) / 200.0 + 88.05;
    ++frames;
}

void EmulatedZoltrix::SetLevel(std::uint8_t value) {
    // Levels above 15 are rejected and leave level unchanged.
    if (value > 15) {
        ++errors;
        return;
    }
    level = value;
}

std::uint8_t EmulatedZoltrix::Read(std::uint16_t offset, int) {
    // A read completes a command made of the writes since the last read, and those writes are used
    // up in every case. The clear is needed because a moved-from vector is only valid, not
    // promised empty.
    const std::vector<std::uint8_t> w = std::move(pending_);
    pending_.clear();
    const bool afterStatus = statusRead_;
    statusRead_ = false;
    switch (offset) {
    // Only exactly 00 00 mutes; anything else counts an error.
    case 3: // 0x00 0x00: silent
        if (w == std::vector<std::uint8_t>{0x00, 0x00}) {
            muted = true;
        } else {
            ++errors;
        }
        return 0xFF;
    case 2: // 0x00 [level] or [level]: playing
        if (w.size() == 1 && w[0] == 0x00) {
            muted = false;
        } else if (w.size() == 2 && w[0] == 0x00) {
            SetLevel(w[1]);
            muted = false;
        } else if (w.size() == 1) {
            SetLevel(w[0]);
            muted = false;
        } else if (!w.empty()) {
            ++errors;
        }
        return 0xFF;
    case 0: {
        if (w.size() == 1) { // a level write
            SetLevel(w[0]);
            muted = false;
            return 0xFF;
        }
        // A query is 00 00, or a read with no writes right after a status read. The answer reports
        // the frame's stereo bit (0xEF) rather than the station's, or 0xFF when nothing is
        // received.
        const bool query = (w.size() == 2 && w[0] == 0x00) || (w.empty() && afterStatus);
        if (!query) {
            ++errors;
            return 0xFF;
        }
        statusRead_ = true;
        if (!Receiving()) {
            return 0xFF;
        }
        return stereoWanted ? 0xEF : 0xDF;
    }
    default:
        ++errors;
        return 0xFF;
    }
}

} // namespace veltora::test
