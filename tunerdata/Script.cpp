/*
 * Implements the script actions: a polymorphic zAction hierarchy for kinds 1..7, creation by kind
 * code, comparison, deep copying of scripts, and text helpers for keywords and times. CreateAction
 * maps a kind code to its class with defaults, taking band and stereo from the card for Jump to
 * and Preset. SameAs checks the shared fields and the dynamic type before calling the virtual
 * SameParameters, which each parameterised class overrides. The keyword table is indexed by kind,
 * so ActionKeyword and ScriptActionOf convert in both directions.
 */
#include "tunerdata/Script.h"

#include <array>
#include <typeinfo>

namespace veltora {

namespace {

// Entry 0 is empty so that the index equals the kind code 1..7.
constexpr std::array<const char*, 8> kKeywords = {
    "", "Mute on", "Mute off", "Beep", "Volume", "Jump to", "Preset", "Off",
};

// An unchecked downcast; it holds only because SameAs has already confirmed that both dynamic
// types match.
template <class T> const T& Same(const zAction& other) {
    return static_cast<const T&>(other);
}

// Empty text counts as digits; IsTimeHHMM always passes exactly four characters.
bool IsDigits(const QString& text) {
    for (QChar c : text) {
        if (c < QChar('0') || c > QChar('9')) {
            return false;
        }
    }
    return true;
}

} // namespace

bool zAction::SameAs(const zAction& other) const {
    // The typeid test comes before SameParameters, so the cast in Same never meets another class.
    return Kind == other.Kind && Time == other.Time && typeid(*this) == typeid(other) &&
           SameParameters(other);
}

bool zBeep::SameParameters(const zAction& other) const {
    const auto& o = Same<zBeep>(other);
    return Count == o.Count && Frequency == o.Frequency && Duration == o.Duration;
}

bool zVolume::SameParameters(const zAction& other) const {
    return Volume == Same<zVolume>(other).Volume;
}

// A new jump starts at the band's lower limit: kAMLowerLimit for AM, otherwise
// kJapaneseFMLowerLimit.
zJumpTo::zJumpTo(tDateTime time, const tCardStation& card)
    : zActionOf(time, kActionJumpTo)
    , Frequency(card.Band == bAM ? kAMLowerLimit : kJapaneseFMLowerLimit)
    , Band(card.Band)
    , Stereo(card.Stereo) {}

bool zJumpTo::SameParameters(const zAction& other) const {
    const auto& o = Same<zJumpTo>(other);
    return SameFrequency(Frequency, o.Frequency) && Band == o.Band && Stereo == o.Stereo;
}

bool zPreset::SameParameters(const zAction& other) const {
    const auto& o = Same<zPreset>(other);
    return Preset == o.Preset && Stereo == o.Stereo;
}

// Any kind without a case, including 0, yields null, which callers must check.
std::unique_ptr<zAction> CreateAction(std::uint8_t kind, tDateTime time, const tCardStation& card) {
    switch (kind) {
    case kActionMuteOn:
        return std::make_unique<zMuteOn>(time);
    case kActionMuteOff:
        return std::make_unique<zMuteOff>(time);
    case kActionBeep:
        return std::make_unique<zBeep>(time);
    case kActionVolume:
        return std::make_unique<zVolume>(time);
    case kActionJumpTo:
        return std::make_unique<zJumpTo>(time, card);
    case kActionPreset:
        return std::make_unique<zPreset>(time, card);
    case kActionOff:
        return std::make_unique<zOff>(time);
    default:
        return nullptr;
    }
}

// The early return on self-copy is needed because clearing Actions would also destroy the source's
// actions.
void tScript::CopyFrom(const tScript& other) {
    if (&other == this) {
        return;
    }
    Title = other.Title;
    Actions.clear();
    for (const auto& action : other.Actions) {
        // Clone builds a copy of each action's own class, so the two scripts share no action.
        Actions.push_back(action->Clone());
    }
}

QString ActionKeyword(std::uint8_t kind) {
    // Kinds 8..255 give empty text, and kind 0 gives empty text through its blank entry.
    return kind < kKeywords.size() ? QString::fromLatin1(kKeywords[kind]) : QString();
}

std::uint8_t ScriptActionOf(const QString& text) {
    // Only kinds 1..7 are scanned, so empty text never matches entry 0 and yields 0.
    for (std::uint8_t kind = kActionMuteOn; kind <= kActionOff; ++kind) {
        if (text.compare(QLatin1String(kKeywords[kind]), Qt::CaseInsensitive) == 0) {
            return kind;
        }
    }
    return 0;
}

bool IsTimeHHMM(const QString& text) {
    // Only the first four characters count: "0730xyz" passes as 07:30, while "2400" fails on the
    // hour and "2360" on the minute.
    if (text.size() < 4 || !IsDigits(text.left(4))) {
        return false;
    }
    return text.left(2).toInt() <= 23 && text.mid(2, 2).toInt() <= 59;
}

bool IsBandText(const QString& text) {
    // The text goes through TrimText and is upper-cased, so letter case does not matter.
    const QString t = TrimText(text).toUpper();
    return t == QLatin1String("AM") || t == QLatin1String("FM");
}

bool IsStereoText(const QString& text) {
    const QString t = TrimText(text).toUpper();
    return t == QLatin1String("ST") || t == QLatin1String("MN");
}

QString TimeKey(tDateTime t) {
    // The hour followed by the minute gives the HHMM form that IsTimeHHMM accepts.
    return PresetNumberText(HourOfTime(t)) + PresetNumberText(MinuteOfTime(t));
}

} // namespace veltora
