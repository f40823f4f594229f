#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <array>
#include <cstdint>

class QPainter;

namespace veltora {

enum TDigitStyle : std::uint8_t { ds7Seg = 0, ds16Seg = 1, ds5x7Dot = 2, ds5x7Bulb = 3 };

// One character drawn as a 7-segment digit, a 16-segment character or a 5x7 dot matrix.
// Unlit segments and dots are drawn too. The outermost one-pixel ring is left to the parent.
class TDisplay : public QWidget {
    Q_OBJECT
public:
    explicit TDisplay(QWidget* parent = nullptr);

    char Digit() const { return static_cast<char>(FDigit); }
    void SetDigit(char digit);
    QColor OnColor() const { return FOnColor; }
    void SetOnColor(const QColor& color);
    QColor OffColor() const { return FOffColor; }
    void SetOffColor(const QColor& color);
    QColor BackColor() const { return FBackColor; }
    void SetBackColor(const QColor& color);
    QColor PenOnColor() const { return FPenOnColor; }
    void SetPenOnColor(const QColor& color);
    QColor PenOffColor() const { return FPenOffColor; }
    void SetPenOffColor(const QColor& color);
    int SegWidth() const { return FSegWidth; }
    void SetSegWidth(int width);
    int Margin() const { return FMargin; }
    void SetMargin(int margin);
    TDigitStyle DigitStyle() const { return FDigitStyle; }
    void SetDigitStyle(TDigitStyle style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ComputeGeometry();
    void DrawGlyph(QPainter& painter) const;
    void SetColor(QColor& field, const QColor& color);
    void SetShapeValue(int& field, int value);
    void UsePens(QPainter& painter, bool lit) const;
    void DrawHexSegment(QPainter& painter, bool lit, QPoint anchor, int w, int v) const;
    void DrawTrapezoid(QPainter& painter, bool lit, const std::array<QPoint, 4>& points) const;
    void DrawDiagonal(QPainter& painter, bool lit, const std::array<QPoint, 6>& points) const;
    void Draw7Seg(QPainter& painter, std::uint16_t code) const;
    void Draw16Seg(QPainter& painter, std::uint16_t code) const;
    void DrawDots(QPainter& painter, bool round) const;

    std::uint8_t FDigit = 0;
    QColor FOnColor{255, 0, 0};
    QColor FOffColor{128, 128, 128};
    QColor FBackColor{0, 0, 0};
    int FSegWidth = 15;
    int FMargin = 10;
    TDigitStyle FDigitStyle = ds7Seg;
    QColor FPenOnColor{0, 0, 0};
    QColor FPenOffColor{0, 0, 0};

    // Geometry for the size last drawn; 16 segment anchors plus the far ends of the four
    // diagonals, or the 35 dots.
    std::array<QPoint, 35> FAnchors{};
    int FHorzLength = 0;
    int FVertLength = 0;
    int FHalfSeg = 0;
    int FLastWidth = 0;
    int FLastHeight = 0;
    QImage FBuffer;

    struct DotSpriteKey {
        int Size = 0;
        bool Round = false;
        QRgb On = 0, Off = 0, PenOn = 0, PenOff = 0;
        bool operator==(const DotSpriteKey&) const = default;
    };
    mutable DotSpriteKey FDotSpriteKey;
    mutable std::array<QImage, 2> FDotSprites; // unlit, lit
};

} // namespace veltora
