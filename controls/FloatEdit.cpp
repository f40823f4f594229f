/*
 * Provides a numeric line edit and the text conversions it relies on. TextToFloat parses text with
 * a given separator and FloatToFixed formats a number with a given count of decimals. TFloatEdit
 * keeps its value only as text: SetValue clamps a number to Min..Max and renders it, and Value
 * parses the text back and clamps it. Each setter ends with SetValue(Value()) so that the shown
 * text follows the new limits or decimals. Focus-in saves the value, and focus-out checks the
 * typed text, restoring the saved value and taking focus back on failure. The key filter rejects
 * keystrokes that would break the number's form.
 */
#include "controls/FloatEdit.h"

#include "controls/MessageBox.h"
#include "platform/Locale.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace veltora {

namespace {

constexpr int kMaxDigits = 18;
// to_chars takes the digits after the point, so precision 17 in scientific form gives 18
// significant digits.
constexpr int kSignificantDigits = 18;

bool IsAsciiDigit(QChar c) {
    return c >= QChar('0') && c <= QChar('9');
}

// Focus moves between windows or into a popup are no entry into or exit from the field.
bool LeavesWindow(const QFocusEvent* event) {
    return event->reason() == Qt::ActiveWindowFocusReason ||
           event->reason() == Qt::PopupFocusReason;
}

} // namespace

const QString TFloatEdit::kNoText = QStringLiteral("[No Text]");

bool TextToFloat(const QString& text, QChar separator, long double& value) {
    // Checked by hand first: the conversion below would also take "inf", "nan" and hex.
    const std::optional<std::string> ascii =
        DecimalTextToAscii(text.trimmed(), {separator}, true, true);
    // On every failure `value` is left untouched.
    if (!ascii) {
        return false;
    }
    long double parsed = 0;
    const char* end = ascii->data() + ascii->size();
    const auto [ptr, ec] = std::from_chars(ascii->data(), end, parsed);
    // The whole string must be consumed and the result must be finite, so trailing characters or
    // an overflowing exponent give false.
    if (ec != std::errc() || ptr != end || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

QString FloatToFixed(long double value, int decimals, QChar separator) {
    char buffer[128];
    // Round to 18 significant digits first, as the extended type carries a few more.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                std::chars_format::scientific, kSignificantDigits - 1);
    // If re-reading fails, the unrounded value is kept.
    long double rounded = value;
    std::from_chars(buffer, result.ptr, rounded);
    // For example, 1.5e20 comes back as "1.50000000000000000e+20", with the point swapped for the
    // separator.
    if (std::fabs(rounded) >= 1e18L) { // no fixed form with 18 digits
        return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer))
            .replace(QChar('.'), separator);
    }
    result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed,
                           std::clamp(decimals, 0, kMaxDigits));
    QString text = QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
    const auto nonZero = [](QChar c) { return c >= QChar('1') && c <= QChar('9'); };
    // For example, -0.0004 with 3 decimals renders as "-0.000" and is shown as "0.000".
    if (text.startsWith(QChar('-')) && std::none_of(text.begin(), text.end(), nonZero)) {
        text.remove(0, 1); // no "-0.000"
    }
    return text.replace(QChar('.'), separator);
}

TFloatEdit::TFloatEdit(QWidget* parent)
    : QLineEdit(parent)
    , FDecimalChar(DecimalSeparator()) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With the defaults Min 0 and Digits 1, the field starts showing 0, the separator and 0.
    SetValue(0);
}

QString TFloatEdit::Render(long double value) const {
    return FloatToFixed(value, FDigits, DecimalSeparator());
}

void TFloatEdit::ShowError(const QString& message) {
    // FErrorMessage starts as kNoText, so range errors stay silent until a message is set.
    if (message == kNoText) {
        return;
    }
    MessageRequest request;
    request.caption = QGuiApplication::applicationDisplayName();
    request.text = message;
    request.icon = MsgIcon::None;
    ShowMessage(this, request);
}

void TFloatEdit::SetValue(long double value) {
    // NaN falls to Min without a message.
    if (std::isnan(value)) {
        value = FMin;
    }
    if (value > FMax) {
        ShowError(FErrorMessage);
        value = FMax;
    }
    if (value < FMin) {
        ShowError(FErrorMessage);
        value = FMin;
    }
    setText(Render(value));
}

long double TFloatEdit::Value() const {
    const QString t = text();
    long double value = 0;
    // An empty field, a lone "-" or a lone separator reads as 0 and is then clamped, so with Min 5
    // it gives 5. Text that does not parse gives Min.
    if (!(t.isEmpty() || t == QStringLiteral("-") || t == QString(FDecimalChar)) &&
        !TextToFloat(t, DecimalSeparator(), value)) {
        value = FMin;
    }
    value = std::max(value, FMin);
    return std::min(value, FMax);
}

void TFloatEdit::SetDigits(int digits) {
    if (digits == FDigits) {
        return;
    }
    // The current text is read with the old decimals and re-rendered with the new ones, so Digits
    // 2 turns "3.1" into "3.10".
    FDigits = std::clamp(digits, 0, kMaxDigits);
    SetValue(Value());
}

void TFloatEdit::SetMin(long double value) {
    if (value == FMin) {
        return;
    }
    // The fixed messages here are not kNoText, so they always show, whatever ErrorMessage holds.
    if (value > FMax) {
        ShowError(QStringLiteral("Min-Value has to be less than or equal to Max-Value !"));
        value = FMax;
    }
    FMin = value;
    SetValue(Value());
}

void TFloatEdit::SetMax(long double value) {
    if (value == FMax) {
        return;
    }
    if (value < FMin) {
        ShowError(QStringLiteral("Max-Value has to be greater than or equal to Min-Value !"));
        value = FMin;
    }
    FMax = value;
    SetValue(Value());
}

void TFloatEdit::SetAlignment(TAlignment alignment) {
    if (alignment == FAlignment) {
        return;
    }
    FAlignment = alignment;
    const Qt::Alignment horizontal = alignment == taLeftJustify    ? Qt::AlignLeft
                                     : alignment == taRightJustify ? Qt::AlignRight
                                                                   : Qt::AlignHCenter;
    setAlignment(horizontal | Qt::AlignVCenter);
}

void TFloatEdit::focusInEvent(QFocusEvent* event) {
    // FEntered keeps the value saved on the first entry when focus returns from another window or
    // a popup, because those exits do not clear it.
    if (!FEntered) {
        FEntered = true;
        FSavedValue = Value();
    }
    QLineEdit::focusInEvent(event);
}

void TFloatEdit::focusOutEvent(QFocusEvent* event) {
    // Switching windows or opening a popup leaves the entry open: no check is made and nothing is
    // restored.
    if (LeavesWindow(event)) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    FEntered = false;
    // The text is read before the base handler runs.
    const QString typed = text();
    QLineEdit::focusOutEvent(event);
    long double value = 0;
    // On unreadable or out-of-range text, the message shows, the saved value returns, all of it is
    // selected and focus is taken back.
    if (!TextToFloat(typed, DecimalSeparator(), value) || value < FMin || value > FMax) {
        ShowError(FErrorMessage);
        SetValue(FSavedValue);
        selectAll();
        setFocus(Qt::OtherFocusReason);
        return;
    }
    // Rendering and then re-reading makes the value equal what is shown; typed "5" with Digits 2
    // becomes "5.00".
    setText(Render(value));
    TextToFloat(text(), DecimalSeparator(), value);
    SetValue(value);
}

void TFloatEdit::SplitAtSelection(QString& before, QString& after) const {
    const QString all = text();
    // A selection is replaced by the key. Without one, the text splits at the cursor.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    before = all.left(start);
    after = all.mid(start + length);
}

bool TFloatEdit::Accepts(QChar key, const QString& before, const QString& after) const {
    const QChar sep = FDecimalChar;
    const QString rest = before + after;
    const QChar minus('-');
    if (!IsAsciiDigit(key) && key != sep && key != minus) {
        return false;
    }
    // Each of these rejects the key: a second separator, a second minus, a minus when Min is not
    // negative, and a separator when no decimals are allowed.
    if ((key == sep && rest.contains(sep)) || (key == minus && rest.contains(minus)) ||
        (key == minus && FMin >= 0) || (key == sep && FDigits == 0)) {
        return false;
    }
    const QString typed = before + key + after;
    const auto point = typed.indexOf(sep);
    // For example, with Digits 2, typing '5' at the end of "3.14" gives three decimals, so the key
    // is refused.
    if (point >= 0 && typed.size() - point - 1 > FDigits) {
        return false;
    }
    // A minus counts only at the start: "12" with the cursor at 0 takes it, but the cursor
    // anywhere else does not.
    return key != minus || typed.startsWith(minus);
}

void TFloatEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QChar key(0);
        // The handler gets key 0.
        if (OnEnterPress) {
            OnEnterPress(*this, key);
        }
        // Not inserted, but the window's default button still sees it.
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Esc restores the value saved on entry and still reaches the base handler.
        SetValue(FSavedValue);
        selectAll();
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString keyText = event->text();
    // Control characters and DEL go straight to the base handler.
    if (keyText.isEmpty() || keyText.at(0) < QChar(' ') || keyText.at(0) == QChar(0x7F)) {
        QLineEdit::keyPressEvent(event); // editing, moving and the clipboard keys
        return;
    }
    const QChar key = keyText.at(0);
    QString before;
    QString after;
    SplitAtSelection(before, after);
    // Text of more than one character, such as some input-method results, is swallowed.
    if (keyText.size() != 1 || !Accepts(key, before, after)) {
        event->accept();
        return;
    }
    const QString typed = before + key + after;
    if (typed == QStringLiteral("-")) {
        // A lone minus becomes "-0" with the 0 selected, so the next digit replaces it.
        setText(QStringLiteral("-0"));
        setSelection(1, 1);
    } else if (typed == QString(FDecimalChar)) {
        // A lone separator becomes 0, the separator and 0, with the last 0 selected.
        setText(QStringLiteral("0") + FDecimalChar + QStringLiteral("0"));
        setSelection(2, 1);
    } else {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace veltora
