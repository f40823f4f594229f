#pragma once

#include "radiocard/CardModels.h"
#include "tunerdata/TunerTypes.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace veltora {

// Kind codes of the script actions, as the files and the clock know them.
constexpr std::uint8_t kActionMuteOn = 1;
constexpr std::uint8_t kActionMuteOff = 2;
constexpr std::uint8_t kActionBeep = 3;
constexpr std::uint8_t kActionVolume = 4;
constexpr std::uint8_t kActionJumpTo = 5;
constexpr std::uint8_t kActionPreset = 6;
constexpr std::uint8_t kActionOff = 7;

// What the radio card holds when an action is created: the defaults of "Jump to" and "Preset".
struct tCardStation {
    tBand Band = bFM;
    bool Stereo = false;
};

// A timed action of a script; only the hour and minute of Time count.
class zAction {
public:
    virtual ~zAction() = default;

    virtual std::unique_ptr<zAction> Clone() const = 0;
    // Same kind, same time value and same parameters.
    bool SameAs(const zAction& other) const;

    std::uint8_t Kind = 0;
    tDateTime Time = 0;

protected:
    explicit zAction(tDateTime time)
        : Time(time) {}
    zAction(const zAction&) = default;
    zAction& operator=(const zAction&) = default;

    // Called only with an action of the same kind.
    virtual bool SameParameters(const zAction&) const { return true; }
};

// Gives each action class its copy.
template <class Derived> class zActionOf : public zAction {
public:
    std::unique_ptr<zAction> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }

protected:
    zActionOf(tDateTime time, std::uint8_t kind)
        : zAction(time) {
        Kind = kind;
    }
};

class zMuteOn : public zActionOf<zMuteOn> {
public:
    explicit zMuteOn(tDateTime time)
        : zActionOf(time, kActionMuteOn) {}
};

class zMuteOff : public zActionOf<zMuteOff> {
public:
    explicit zMuteOff(tDateTime time)
        : zActionOf(time, kActionMuteOff) {}
};

class zBeep : public zActionOf<zBeep> {
public:
    explicit zBeep(tDateTime time)
        : zActionOf(time, kActionBeep) {}

    std::uint8_t Count = 1; // beeps, one per second
    int Frequency = 5000;   // Hz
    int Duration = 300;     // ms per beep

protected:
    bool SameParameters(const zAction& other) const override;
};

class zVolume : public zActionOf<zVolume> {
public:
    explicit zVolume(tDateTime time)
        : zActionOf(time, kActionVolume) {}

    std::uint8_t Volume = 0; // level 0..20

protected:
    bool SameParameters(const zAction& other) const override;
};

class zJumpTo : public zActionOf<zJumpTo> {
public:
    zJumpTo(tDateTime time, const tCardStation& card);

    double Frequency; // MHz
    tBand Band;
    bool Stereo;

protected:
    bool SameParameters(const zAction& other) const override;
};

class zPreset : public zActionOf<zPreset> {
public:
    zPreset(tDateTime time, const tCardStation& card)
        : zActionOf(time, kActionPreset)
        , Stereo(card.Stereo) {}

    std::uint8_t Preset = 0; // 1..100 once set
    bool Stereo;

protected:
    bool SameParameters(const zAction& other) const override;
};

class zOff : public zActionOf<zOff> {
public:
    explicit zOff(tDateTime time)
        : zActionOf(time, kActionOff) {}
};

// An action of the kind with the kind's defaults; null for a kind outside 1..7.
std::unique_ptr<zAction> CreateAction(std::uint8_t kind, tDateTime time,
                                      const tCardStation& card = {});

// The script: a title and its actions, which it owns; the editor keeps them in rising time.
class tScript {
public:
    int Count() const { return static_cast<int>(Actions.size()); }
    zAction* Item(int i) const { return Actions.at(static_cast<std::size_t>(i)).get(); }
    void Add(std::unique_ptr<zAction> action) { Actions.push_back(std::move(action)); }
    void Clear() { Actions.clear(); }
    // Replaces title and actions by copies of other's.
    void CopyFrom(const tScript& other);

    QString Title;
    std::vector<std::unique_ptr<zAction>> Actions;
};

// The keyword of a kind ("Mute on", ... "Off"); empty outside 1..7.
QString ActionKeyword(std::uint8_t kind);
// The kind of a keyword in any letter case; 0 for any other text.
std::uint8_t ScriptActionOf(const QString& text);
// The first four characters are digits HHMM of a time of day.
bool IsTimeHHMM(const QString& text);
bool IsBandText(const QString& text);
bool IsStereoText(const QString& text);
// "HHMM" of the time of day in t.
QString TimeKey(tDateTime t);

} // namespace veltora
