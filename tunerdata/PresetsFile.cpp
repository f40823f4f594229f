/*
 * Reads and writes presets files. Each used preset is one line of full-stop-separated fields: a
 * three-digit number, the seven-character frequency text, the band and the name padded to
 * kPresetNameMax. Saving builds the lines and parses them back through ParsePresetsLines into a
 * scratch table. Only if that succeeds does it write through WriteTextLines. Loading parses into a
 * local emptied table and copies it over the caller's table only when every line passes, so a
 * failed load leaves the caller's table unchanged.
 */
#include "tunerdata/PresetsFile.h"

#include "radiocard/FrequencyText.h"
#include "tunerdata/TextFile.h"

namespace veltora {

namespace {

constexpr int kNumberWidth = 3;
constexpr int kFrequencyWidth = 7; // "000.000"
constexpr int kBandWidth = 2;

// Reads one preset line into table; false at the first failed test.
bool ParsePresetLine(QString line, tFavorites& table) {
    // Number.
    if (line.indexOf(QChar('.')) != kNumberWidth) {
        return false;
    }
    // Example: in "007.099.500.FM.News" the first full stop is at index 3, so the number text is
    // "007" and n becomes 7; "7.099.500..." fails because its first stop is at index 1.
    const QString numberText = line.left(kNumberWidth);
    // Only numbers in 1..kPresetCount pass, so n can index table directly.
    if (!IsNumberInRange(numberText, 1, kPresetCount)) {
        return false;
    }
    const int n = numberText.toInt();
    line.remove(0, kNumberWidth + 1);

    // Frequency: taken by its width, so that a decimal point inside it is not a separator.
    if (line.size() <= kFrequencyWidth || line.at(kFrequencyWidth) != QChar('.')) {
        return false;
    }
    // The stop at index 7 is checked first, so the seven characters before it are the whole
    // frequency text, even though it holds its own point, as "099.500" in "099.500.FM.News".
    const std::optional<double> f = ParseFrequencyText(line.left(kFrequencyWidth));
    if (!f) {
        return false;
    }
    line.remove(0, kFrequencyWidth + 1);

    // Band.
    if (line.indexOf(QChar('.')) != kBandWidth) {
        return false;
    }
    // Only "FM" or "AM" in capitals are accepted; any other two characters reject the line.
    const QString bandText = line.left(kBandWidth);
    tBand band;
    if (bandText == QLatin1String("FM")) {
        band = bFM;
    } else if (bandText == QLatin1String("AM")) {
        band = bAM;
    } else {
        return false;
    }
    line.remove(0, kBandWidth + 1);

    // Name: everything else, full stops included.
    const QString name = TrimText(line);
    // A name longer than kPresetNameMax after trimming rejects the line rather than being cut.
    if (name.size() > kPresetNameMax) {
        return false;
    }
    // A number that an earlier line already filled is refused, and so is a frequency whose text
    // matches any other entry, used or empty. A preset at 000.000 therefore clashes with the empty
    // entries.
    if (table[static_cast<std::size_t>(n)].Used || PresetFrequencyUsed(n, *f, table)) {
        return false;
    }
    tFavorite& entry = table[static_cast<std::size_t>(n)];
    entry.Name = name;
    entry.Frequency = *f;
    entry.Band = band;
    // Loaded presets start inactive; Used marks the slot as filled, so a later line with the same
    // number fails.
    entry.Active = false;
    entry.Used = true;
    return true;
}

// The name cut or padded to exactly 40 characters, never splitting a surrogate pair.
QString PaddedName(const QString& name) {
    // Appending kPresetNameMax blanks guarantees enough characters before the cut, so "News"
    // becomes "News" followed by blanks up to the full width.
    QString padded = (name + RepeatChar(QChar(' '), kPresetNameMax)).left(kPresetNameMax);
    // A high surrogate in the last place means its low half was cut off; a blank replaces it, so
    // the width stays kPresetNameMax and no half pair is written.
    if (padded.at(kPresetNameMax - 1).isHighSurrogate()) {
        padded[kPresetNameMax - 1] = QChar(' ');
    }
    return padded;
}

} // namespace

QString PresetsFileLine(int n, const tFavorite& preset) {
    // Fields follow the order ParsePresetLine reads them: n = 7 gives "007.", then the frequency
    // text, ".AM." or ".FM." and the padded name. Any band other than bAM is written as FM.
    return IntToStrZero(n, kNumberWidth) + QChar('.') + FrequencyText(preset.Frequency) +
           QChar('.') + (preset.Band == bAM ? QStringLiteral("AM") : QStringLiteral("FM")) +
           QChar('.') + PaddedName(preset.Name);
}

namespace {

// Used presets in rising number; empty slots leave no line, since each line carries its own
// number.
QStringList PresetsFileLines(const tFavorites& table) {
    QStringList lines;
    for (int n = 1; n <= kPresetCount; ++n) {
        const tFavorite& preset = table[static_cast<std::size_t>(n)];
        if (preset.Used) {
            lines.append(PresetsFileLine(n, preset));
        }
    }
    return lines;
}

} // namespace

// Parsing the lines into a scratch table catches whatever the reader would reject, such as a
// repeated frequency text, before any file is touched.
QString PresetsFileRefusal(const tFavorites& table) {
    const QStringList lines = PresetsFileLines(table);
    if (lines.isEmpty()) {
        return kPresetsEmptyMessage;
    }
    tFavorites readBack = EmptyFavorites();
    return ParsePresetsLines(lines, readBack) ? QString() : kPresetsUnreadableMessage;
}

// A refused table and a failed write end in the same false result, with errorMessage filled only
// when it is given.
bool SavePresetsFile(const QString& fileName, const tFavorites& table, QString* errorMessage) {
    QString error = PresetsFileRefusal(table);
    if (error.isEmpty()) {
        if (WriteTextLines(fileName, PresetsFileLines(table))) {
            return true;
        }
        error = kPresetsWriteErrorMessage;
    }
    if (errorMessage) {
        *errorMessage = error;
    }
    return false;
}

// Parsing into a local table means a line that fails partway leaves the caller's table untouched.
std::uint8_t LoadPresetsFile(const QString& fileName, tFavorites& table) {
    QStringList lines;
    if (!ReadTextLines(fileName, lines)) {
        return kFileUnreadable;
    }
    tFavorites local = EmptyFavorites();
    if (!ParsePresetsLines(lines, local)) {
        return kFileInvalid;
    }
    table = local;
    return kFileRead;
}

bool ParsePresetsLines(const QStringList& lines, tFavorites& table) {
    if (lines.isEmpty()) {
        return false; // an empty file holds no preset line
    }
    // Only the first kPresetCount lines are read; any lines after them are ignored, not rejected.
    const qsizetype count = std::min<qsizetype>(lines.size(), kPresetCount);
    for (qsizetype i = 0; i < count; ++i) {
        if (!ParsePresetLine(lines.at(i), table)) {
            return false;
        }
    }
    return true;
}

bool PresetFrequencyWritable(double f) {
    // The frequency goes through its own text and back: a text ParseFrequencyText refuses, or one
    // equal to that of 0, would fail when the file is loaded.
    return ParseFrequencyText(FrequencyText(f)).has_value() && !SameFrequency(f, 0.0);
}

// Every entry other than n is compared, used or not, so an entry's own old frequency never counts
// against it.
bool PresetFrequencyUsed(int n, double f, const tFavorites& table) {
    for (int i = 1; i <= kPresetCount; ++i) {
        if (i != n && SameFrequency(table[static_cast<std::size_t>(i)].Frequency, f)) {
            return true;
        }
    }
    return false;
}

} // namespace veltora
