/*
 * Reads and writes script files made of a ";" title line followed by one action per line, each
 * written as keyword, ".", an HHMM time and dot-separated parameters. ScriptFileLines turns a
 * script into these lines. ParseScriptLines turns lines back into a script, and it is the single
 * parser used by ValidateScriptLines, SaveScriptFile and LoadScriptFile. Saving therefore parses
 * its own output before writing, so lines that would fail to load are never stored. After parsing,
 * a loaded script's actions are put in rising minutes with one action per minute.
 */
#include "tunerdata/ScriptFile.h"

#include "radiocard/FrequencyText.h"

#include <algorithm>

namespace veltora {

namespace {

// The time sits directly after the keyword's dot, so the parameters start kTimeWidth + 1
// characters into the rest of the line.
constexpr int kTimeWidth = 4; // HHMM

QString StereoText(bool stereo) {
    return stereo ? QStringLiteral("ST") : QStringLiteral("MN");
}

// n is used as the index with no shift. A number outside 1..kPresetCount counts as not AM, so that
// preset's own stereo flag is written.
bool PresetIsAM(int n, const tFavorites& presets) {
    return n >= 1 && n <= kPresetCount && presets[static_cast<std::size_t>(n)].Band == bAM;
}

// Each type is tried in turn, and every result starts with "." so it can follow the time directly.
// Any other action gives an empty string, so its line ends at the time. For example, a beep with
// count 3, 880 Hz and 200 ms gives ".3.880.200".
QString ParametersText(const zAction& action, const tFavorites& presets) {
    if (const auto* beep = dynamic_cast<const zBeep*>(&action)) {
        return QStringLiteral(".%1.%2.%3")
            .arg(beep->Count)
            .arg(beep->Frequency)
            .arg(beep->Duration);
    }
    if (const auto* volume = dynamic_cast<const zVolume*>(&action)) {
        return QStringLiteral(".%1").arg(volume->Volume);
    }
    if (const auto* jump = dynamic_cast<const zJumpTo*>(&action)) {
        // An AM jump is always written as mono, whatever its Stereo flag holds; only FM writes the
        // flag.
        return QChar('.') + FrequencyText(jump->Frequency) +
               (jump->Band == bAM ? QStringLiteral(".AM.MN")
                                  : QStringLiteral(".FM.") + StereoText(jump->Stereo));
    }
    if (const auto* preset = dynamic_cast<const zPreset*>(&action)) {
        // A preset stored on AM is written as "MN" even when its Stereo flag is set, so preset 5
        // on AM gives ".5.MN".
        return QStringLiteral(".%1.").arg(preset->Preset) + (PresetIsAM(preset->Preset, presets)
                                                                 ? QStringLiteral("MN")
                                                                 : StereoText(preset->Stereo));
    }
    return QString();
}

// Parses a time HHMM and, when more follows, the "." in front of the parameters.
std::optional<tDateTime> TimeOfLine(const QString& rest, bool hasParameters) {
    // With parameters, the first dot must come right after four characters, so "0730.5" passes and
    // "730.5" fails. Without parameters, the rest must be exactly four characters long.
    if (hasParameters ? rest.indexOf(QChar('.')) != kTimeWidth : rest.size() != kTimeWidth) {
        return std::nullopt;
    }
    if (!IsTimeHHMM(rest)) {
        return std::nullopt;
    }
    // The hour comes from the first two characters and the minute from the next two; the second is
    // always zero.
    return TimeOfDay(rest.left(2).toInt(), rest.mid(2, 2).toInt());
}

// Splits text at its first n - 1 full stops into n fields; empty when there are fewer.
std::optional<QStringList> LeadingFields(const QString& text, int n) {
    QStringList fields;
    qsizetype start = 0;
    for (int i = 0; i < n - 1; ++i) {
        const qsizetype dot = text.indexOf(QChar('.'), start);
        if (dot < 0) {
            return std::nullopt;
        }
        fields.append(text.mid(start, dot - start));
        start = dot + 1;
    }
    fields.append(text.mid(start));
    return fields;
}

// No trimming is done here, so " 5" or "5 " fails: the text must be an optional sign and digits
// only, with a value in lo..hi.
std::optional<int> NumberField(const QString& text, int lo, int hi) {
    if (!IsNumberInRange(text, lo, hi)) {
        return std::nullopt;
    }
    return text.toInt();
}

// Read as the checker reads them: trimmed and in any letter case.
bool IsStereoField(const QString& text) {
    return TrimText(text).toUpper() == QLatin1String("ST");
}

// The action of one trimmed, non-blank line; null when the line is invalid.
std::unique_ptr<zAction> ParseActionLine(const QString& line) {
    // The first dot separates the keyword from the time, so a line without a dot cannot hold an
    // action.
    const qsizetype dot = line.indexOf(QChar('.'));
    if (dot < 0) {
        return nullptr;
    }
    // A kind of 0 is taken as an unknown keyword.
    const std::uint8_t kind = ScriptActionOf(line.left(dot));
    if (kind == 0) {
        return nullptr;
    }
    const QString rest = line.mid(dot + 1);
    // Only these four kinds take parameters; a line of any other kind must end right after its
    // time.
    const bool hasParameters = kind == kActionBeep || kind == kActionVolume ||
                               kind == kActionJumpTo || kind == kActionPreset;
    const std::optional<tDateTime> time = TimeOfLine(rest, hasParameters);
    if (!time) {
        return nullptr;
    }
    // For a kind without parameters the rest is four characters long, so this gives an empty
    // string.
    const QString parameters = rest.mid(kTimeWidth + 1);
    // The type-specific fields below are filled in only for the types tested. An action of any
    // other type is returned with only its kind and time set.
    std::unique_ptr<zAction> action = CreateAction(kind, *time);

    if (auto* beep = dynamic_cast<zBeep*>(action.get())) {
        const auto fields = LeadingFields(parameters, 3);
        if (!fields) {
            return nullptr;
        }
        // Any one value outside its limits rejects the whole line: count 1..50, frequency 1..20000
        // Hz, duration 1..1000 ms.
        const auto count = NumberField(fields->at(0), 1, 50);
        const auto hertz = NumberField(fields->at(1), 1, 20000);
        const auto ms = NumberField(fields->at(2), 1, 1000);
        if (!count || !hertz || !ms) {
            return nullptr;
        }
        // The count is at most 50 here, so it fits the 8-bit field.
        beep->Count = static_cast<std::uint8_t>(*count);
        beep->Frequency = *hertz;
        beep->Duration = *ms;
    } else if (auto* volume = dynamic_cast<zVolume*>(action.get())) {
        // The volume must be a whole number from 0 to 20.
        const auto level = NumberField(parameters, 0, 20);
        if (!level) {
            return nullptr;
        }
        volume->Volume = static_cast<std::uint8_t>(*level);
    } else if (auto* jump = dynamic_cast<zJumpTo*>(action.get())) {
        // Band and stereo are the last two fields, so the frequency may hold a decimal point.
        const qsizetype stereoDot = parameters.lastIndexOf(QChar('.'));
        // For example, "101.5.FM.ST" gives stereoDot 8 and bandDot 5, which splits it into
        // "101.5", "FM" and "ST". A last dot at index 0 or no dot at all leaves no band field.
        const qsizetype bandDot =
            stereoDot > 0 ? parameters.lastIndexOf(QChar('.'), stereoDot - 1) : -1;
        if (bandDot < 0) {
            return nullptr;
        }
        const auto frequency = ParseFrequencyText(parameters.left(bandDot));
        const QString band = parameters.mid(bandDot + 1, stereoDot - bandDot - 1);
        const QString stereo = parameters.mid(stereoDot + 1);
        if (!frequency || !IsBandText(band) || !IsStereoText(stereo)) {
            return nullptr;
        }
        jump->Frequency = *frequency;
        // Any band text that passed IsBandText and does not read as FM once trimmed and
        // upper-cased is taken as AM.
        jump->Band = TrimText(band).toUpper() == QLatin1String("FM") ? bFM : bAM;
        jump->Stereo = IsStereoField(stereo);
    } else if (auto* preset = dynamic_cast<zPreset*>(action.get())) {
        const auto fields = LeadingFields(parameters, 2);
        if (!fields) {
            return nullptr;
        }
        // The preset number must lie in 1..kPresetCount. Its stereo field is checked for form only
        // here and read with IsStereoField below.
        const auto number = NumberField(fields->at(0), 1, kPresetCount);
        if (!number || !IsStereoText(fields->at(1))) {
            return nullptr;
        }
        preset->Preset = static_cast<std::uint8_t>(*number);
        preset->Stereo = IsStereoField(fields->at(1));
    }
    return action;
}

// The clock finds the due action by a binary search over rising times and runs one action a
// minute: a hand-written file's actions are put in time order, the file's order kept within a
// minute, and of several actions in one minute the first in the file is kept.
void InRisingMinutes(tScript& script) {
    auto& actions = script.Actions;
    const auto minuteOf = [](const std::unique_ptr<zAction>& a) {
        return MinuteNumberOfTime(a->Time);
    };
    // The stable sort keeps file order within a minute, and std::unique relies on it to keep the
    // first action of each run. For example, minutes 5, 3, 5 become 3, 5, 5, and the 5 that came
    // first in the file survives.
    std::stable_sort(actions.begin(), actions.end(),
                     [&](const auto& a, const auto& b) { return minuteOf(a) < minuteOf(b); });
    // std::unique only moves the kept actions to the front, so the tail after its result is erased
    // to drop the rest.
    actions.erase(
        std::unique(actions.begin(), actions.end(),
                    [&](const auto& a, const auto& b) { return minuteOf(a) == minuteOf(b); }),
        actions.end());
}

// The script of the lines, or null when they do not form a valid script file.
std::unique_ptr<tScript> ParseScriptLines(const QStringList& lines) {
    // An empty list has no title line and is refused.
    if (lines.isEmpty()) {
        return nullptr;
    }
    // Only the whole line is trimmed, so the title keeps any blanks after the ";": the line ";
    // Morning " gives "  Morning".
    const QString first = TrimText(lines.first());
    if (!first.startsWith(QChar(';'))) {
        return nullptr;
    }
    auto script = std::make_unique<tScript>();
    script->Title = first.mid(1);
    // The file must end on an action line: a title alone, or a blank line after the last action,
    // makes it invalid.
    bool lastWasAction = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = TrimText(lines.at(i));
        if (line.isEmpty()) {
            lastWasAction = false;
            continue;
        }
        std::unique_ptr<zAction> action = ParseActionLine(line);
        // One bad line rejects the whole file.
        if (!action) {
            return nullptr;
        }
        script->Add(std::move(action));
        lastWasAction = true;
    }
    if (!lastWasAction) {
        return nullptr;
    }
    // Order is fixed only after every line has parsed, so the actions in the file may appear in
    // any time order.
    InRisingMinutes(*script);
    return script;
}

} // namespace

// Actions are written in list order with no sorting. A script with two actions in one minute
// passes validation on save, but loading the file keeps only the first of them.
QStringList ScriptFileLines(const tScript& script, const tFavorites& presets) {
    QStringList lines;
    lines.append(QChar(';') + TrimText(script.Title));
    for (const auto& action : script.Actions) {
        lines.append(ActionKeyword(action->Kind) + QChar('.') + TimeKey(action->Time) +
                     ParametersText(*action, presets));
    }
    return lines;
}

bool SaveScriptFile(const QString& fileName, const tScript& script, const tFavorites& presets,
                    QString* errorMessage) {
    const QStringList lines = ScriptFileLines(script, presets);
    // The message starts as the one for a script that does not parse, and it is replaced only when
    // the lines parsed but the write failed.
    QString error = kScriptUnreadableMessage;
    if (ValidateScriptLines(lines)) {
        if (WriteTextLines(fileName, lines)) {
            return true;
        }
        error = kScriptWriteErrorMessage;
    }
    // With a null errorMessage, the false result alone reports the failure.
    if (errorMessage) {
        *errorMessage = error;
    }
    return false;
}

bool ValidateScriptLines(const QStringList& lines) {
    // The script is fully parsed and then discarded; only whether it parsed is kept.
    return ParseScriptLines(lines) != nullptr;
}

std::uint8_t LoadScriptFile(const QString& fileName, std::unique_ptr<tScript>& script) {
    // Reset first, so any failed load leaves script null even if it held a script before.
    script.reset();
    QStringList lines;
    if (!ReadTextLines(fileName, lines)) {
        return kFileUnreadable;
    }
    script = ParseScriptLines(lines);
    // A file that was read but did not parse gives kFileInvalid, as distinct from kFileUnreadable.
    return script ? kFileRead : kFileInvalid;
}

} // namespace veltora
