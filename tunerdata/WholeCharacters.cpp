/*
 * Keeps text within a limit of UTF-16 units without splitting a grapheme, using Qt's grapheme
 * boundaries. FitInsertion finds the inserted span by comparing old and new text from both ends,
 * widens that span to whole characters, and keeps only as much of it as fits beside the unchanged
 * parts.
 */
#include "tunerdata/WholeCharacters.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace veltora {

qsizetype CharacterStartAtOrBefore(const QString& text, qsizetype pos) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(pos);
    if (finder.isAtBoundary()) {
        return pos;
    }
    // toPreviousBoundary returns -1 when there is no earlier boundary, so the result is clamped to
    // 0.
    return std::max<qsizetype>(finder.toPreviousBoundary(), 0);
}

qsizetype CharacterStartAtOrAfter(const QString& text, qsizetype pos) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(pos);
    if (finder.isAtBoundary()) {
        return pos;
    }
    const qsizetype next = finder.toNextBoundary();
    // toNextBoundary returns -1 past the end; the text length is then the last boundary.
    return next < 0 ? text.size() : next;
}

QString LeftWholeCharacters(const QString& text, int max) {
    if (text.size() <= max) {
        return text;
    }
    return text.left(CharacterStartAtOrBefore(text, std::max(max, 0)));
}

QString FitInsertion(const QString& previous, const QString& text, int max, int& cursor) {
    if (text.size() <= max) {
        cursor = static_cast<int>(text.size());
        return text;
    }
    // What differs from the text before is what was typed or pasted.
    const qsizetype common = std::min(text.size(), previous.size());
    qsizetype prefix = 0;
    while (prefix < common && text.at(prefix) == previous.at(prefix)) {
        ++prefix;
    }
    qsizetype suffix = 0;
    // The suffix is limited to common - prefix so it never overlaps the prefix; for example "aa"
    // to "aaa" gives prefix 2, suffix 0 and inserted "a".
    while (suffix < common - prefix &&
           text.at(text.size() - 1 - suffix) == previous.at(previous.size() - 1 - suffix)) {
        ++suffix;
    }
    prefix = CharacterStartAtOrBefore(text, prefix);
    const qsizetype tail = CharacterStartAtOrAfter(text, text.size() - suffix);
    suffix = text.size() - tail;
    const QString inserted = text.mid(prefix, tail - prefix);
    const int room = static_cast<int>(std::max<qsizetype>(max - prefix - suffix, 0));
    const QString fitted = LeftWholeCharacters(inserted, room);
    QString result = text.left(prefix) + fitted + text.right(suffix);
    // The text kept around the insertion may itself be too long only if it was so before.
    result = LeftWholeCharacters(result, max);
    cursor = static_cast<int>(std::min(prefix + fitted.size(), result.size()));
    return result;
}

} // namespace veltora
