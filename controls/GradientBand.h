#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace veltora {

enum TFillDirection : std::uint8_t { fdLeftToRight = 0, fdRightToLeft = 1 };

// A horizontal colour gradient of NumberOfColors vertical bands with a caption written over
// it. The caption is drawn in the palette's window-text colour.
class TGradientBand : public QWidget {
    Q_OBJECT
public:
    explicit TGradientBand(QWidget* parent = nullptr);

    TFillDirection FillDirection() const { return FFillDirection; }
    void SetFillDirection(TFillDirection direction);
    QColor BeginColor() const { return FBeginColor; }
    void SetBeginColor(const QColor& color);
    QColor EndColor() const { return FEndColor; }
    void SetEndColor(const QColor& color);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool autoSize);
    // 1..255; other values are brought into that range.
    int NumberOfColors() const { return FNumberOfColors; }
    void SetNumberOfColors(int count);
    QFont Font() const { return FFont; }
    void SetFont(const QFont& font);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);
    int TextTop() const { return FTextTop; }
    void SetTextTop(int top);
    int TextLeft() const { return FTextLeft; }
    void SetTextLeft(int left);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // These properties paint at once.
    template <typename T> void StoreAndPaint(T& field, const T& value) {
        field = value;
        repaint();
    }

    TFillDirection FFillDirection = fdLeftToRight;
    QColor FBeginColor{128, 128, 128};
    QColor FEndColor;
    bool FAutoSize = false;
    int FNumberOfColors = 255;
    QFont FFont;
    QString FCaption = QStringLiteral("TGradientBand");
    int FTextTop = 5;
    int FTextLeft = 12;
};

} // namespace veltora
