#pragma once

#include <QComboBox>
#include <QImage>
#include <QPixmap>

class QPainter;

namespace veltora {

// The "COMPORT" picture: 15 by 15 in the sixteen standard colours; its bottom-left pixel
// holds the background colour, which is drawn transparent.
QImage ComPortPicture();

// A drop-down list of serial ports with the port picture in front of every item.
class TComPortCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TComPortCombo(QWidget* parent = nullptr);

    const QImage& PortGlyph() const { return FPortGlyph; }

    // Draws item index into rect: the background of its state, the picture at the top left
    // with its background taking the item's, and the text 5 pixels right of the picture.
    void DrawItem(QPainter& painter, int index, const QRect& rect, bool selected) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FPortGlyph;
    QPixmap FMaskedGlyph; // the picture without its background
};

} // namespace veltora
