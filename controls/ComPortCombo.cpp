/*
 * Builds a 15 by 15 port picture from a character map and shows it, with its background made
 * transparent, in front of each item of a combo box. The constructor makes the picture, its masked
 * pixmap and a font that fits 15-pixel rows, then installs a delegate. The open list (through the
 * delegate) and the closed box (through paintEvent) both draw via DrawItem, so an item looks the
 * same in both places.
 */
#include "controls/ComPortCombo.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <iterator>

namespace veltora {

namespace {

// Row height of the open list, equal to the picture's height, so the picture fills each row.
constexpr int kItemHeight = 15;
constexpr int kTextGap = 5;

// A nine-pin plug seen from the front, with its cable; '~' is the background.
constexpr const char* kComPortRows[15] = {
    "~~~~~~~~~~~~~~~", //
    "~~~~~~~~~~~~~~~", //
    "KKKKKKKKKKKKKKK", //
    "KWWWWWWWWWWWWWK", //
    "KWKKKKKKKKKKKGK", //
    "KWKYNYNYNYNYKGK", //
    "KWKNNNNNNNNNKGK", //
    "KWSKYNYNYNYKSGK", //
    "KWSSKKKKKKKSSGK", //
    "KWSSSSSSSSSSSGK", //
    "KGGGGGGGGGGGGGK", //
    "KKKKKKKKKKKKKKK", //
    "~~~~~KKKKK~~~~~", //
    "~~~~~~KGK~~~~~~", //
    "~~~~~~KGK~~~~~~", //
};

// The sixteen standard colours, in their usual order.
constexpr QRgb kStandardColors[16] = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

int ColorIndexOf(char key) {
    switch (key) {
    case '~':
        return 6; // teal: the background
    case 'G':
        return 8; // gray
    case 'S':
        return 7; // silver
    case 'W':
        return 15; // white
    case 'Y':
        return 11; // yellow pins
    case 'N':
        return 4; // navy socket
    default:
        return 0; // black
    }
}

// Items of the open list are drawn by the combo box itself.
class PortItemDelegate : public QAbstractItemDelegate {
public:
    // The combo box is the delegate's QObject parent, so the delegate is destroyed together with
    // the box that FCombo points to.
    explicit PortItemDelegate(TComPortCombo* combo)
        : QAbstractItemDelegate(combo)
        , FCombo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        FCombo->DrawItem(*painter, index.row(), option.rect,
                         option.state.testFlag(QStyle::State_Selected));
    }

    QSize sizeHint(const QStyleOptionViewItem& option,
                   const QModelIndex& /*index*/) const override {
        // Every row is kItemHeight tall whatever the font, and as wide as the view offers.
        return {option.rect.width(), kItemHeight};
    }

private:
    TComPortCombo* FCombo;
};

} // namespace

QImage ComPortPicture() {
    // Each pixel stores an index into the sixteen-entry colour table, so the numbers from
    // ColorIndexOf pick table entries directly; a character that ColorIndexOf does not list comes
    // out as index 0.
    QImage picture(15, 15, QImage::Format_Indexed8);
    picture.setColorTable(QList<QRgb>(std::begin(kStandardColors), std::end(kStandardColors)));
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 15; ++x) {
            picture.setPixel(x, y, static_cast<uint>(ColorIndexOf(kComPortRows[y][x])));
        }
    }
    return picture;
}

TComPortCombo::TComPortCombo(QWidget* parent)
    : QComboBox(parent)
    , FPortGlyph(ComPortPicture()) {
    QImage masked = FPortGlyph.convertToFormat(QImage::Format_ARGB32);
    // The bottom-left pixel is taken as the background colour; every pixel equal to it, not only
    // the connected area, becomes fully transparent.
    const QRgb background = masked.pixel(0, masked.height() - 1);
    for (int y = 0; y < masked.height(); ++y) {
        for (int x = 0; x < masked.width(); ++x) {
            if (masked.pixel(x, y) == background) {
                masked.setPixel(x, y, qRgba(0, 0, 0, 0));
            }
        }
    }
    FMaskedGlyph = QPixmap::fromImage(masked);

    // The largest font whose line fits the 15-pixel item.
    QFont small = font();
    // Tries 15 pixels and then smaller sizes, keeping the first whose line height fits; if none
    // fits, the loop ends having set 7 pixels.
    for (int pixels = kItemHeight; pixels > 6; --pixels) {
        small.setPixelSize(pixels);
        if (QFontMetrics(small).height() <= kItemHeight) {
            break;
        }
    }
    setFont(small);
    view()->setFont(small);
    setItemDelegate(new PortItemDelegate(this));
}

void TComPortCombo::DrawItem(QPainter& painter, int index, const QRect& rect, bool selected) const {
    const QPalette& pal = palette();
    painter.fillRect(rect, pal.color(selected ? QPalette::Highlight : QPalette::Base));
    painter.drawPixmap(rect.topLeft(), FMaskedGlyph);
    painter.setFont(font());
    painter.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // The text starts right of the picture plus the gap, 20 pixels in from the item's left edge;
    // QRect::right() is the last pixel inside, hence the +1 in the width.
    const int textLeft = rect.left() + FPortGlyph.width() + kTextGap;
    painter.drawText(QRect(textLeft, rect.top(), rect.right() - textLeft + 1, rect.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, itemText(index));
}

void TComPortCombo::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Text and icon are cleared so the style draws only the frame and the arrow; DrawItem then
    // draws the item content into the edit field.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // With no current item (index -1), only the empty frame is shown.
    if (currentIndex() < 0) {
        return;
    }
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Drawn like the selected item while the box has the focus.
    DrawItem(painter, currentIndex(), field, hasFocus());
}

} // namespace veltora
