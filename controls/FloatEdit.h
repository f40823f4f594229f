#pragma once

#include <QChar>
#include <QLineEdit>
#include <QString>
#include <cstdint>
#include <functional>

namespace veltora {

enum TAlignment : std::uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// A one-line edit for a number between Min and Max shown with Digits decimals. Its key filter
// lets only a well-formed number be typed, Esc restores the value held on entry, Enter is
// reported through OnEnterPress, and leaving the field checks the text.
class TFloatEdit : public QLineEdit {
    Q_OBJECT
public:
    // The key is already cleared when the handler runs: Enter inserts nothing.
    using TEnterPressEvent = std::function<void(TFloatEdit& sender, QChar& key)>;

    // ErrorMessage holding this text shows no message.
    static const QString kNoText;

    explicit TFloatEdit(QWidget* parent = nullptr);

    TEnterPressEvent OnEnterPress;

    int Digits() const { return FDigits; }
    void SetDigits(int digits);
    long double Value() const;
    void SetValue(long double value);
    long double Min() const { return FMin; }
    void SetMin(long double value);
    long double Max() const { return FMax; }
    void SetMax(long double value);
    QString ErrorMessage() const { return FErrorMessage; }
    void SetErrorMessage(const QString& message) { FErrorMessage = message; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment alignment);
    // The separator the key filter accepts: the locale's when the field was created.
    QChar DecimalChar() const { return FDecimalChar; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString Render(long double value) const;
    void ShowError(const QString& message);
    void SplitAtSelection(QString& before, QString& after) const;
    bool Accepts(QChar key, const QString& before, const QString& after) const;

    int FDigits = 1;
    long double FMin = 0;
    long double FMax = 99999999.9L;
    QChar FDecimalChar;
    QString FErrorMessage = kNoText;
    long double FSavedValue = 0;
    TAlignment FAlignment = taRightJustify;
    bool FEntered = false;
};

// Text to number as the field reads it: optional sign, digits with at most one decimal
// separator, optional exponent; spaces around it are allowed. False for anything else.
bool TextToFloat(const QString& text, QChar separator, long double& value);

// Fixed-point text of a number with 18 significant digits and the given decimals.
QString FloatToFixed(long double value, int decimals, QChar separator);

} // namespace veltora
