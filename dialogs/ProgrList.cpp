/*
 * Draws the action icons and toolbar glyphs, paints the rows of both action lists, and carries
 * rows between those lists by drag and drop. Each icon is painted on an olive ground, and the
 * olive is then made the pixmap's mask colour. TActionRowDelegate paints a row from the kind and
 * time stored in item roles. TProgList sends a drag as its own object name and the row number. On
 * enter, move and drop it decodes the drag, finds the source list by name, asks CanDrop, and on a
 * drop passes the source, the row and the target row to Dropped.
 */
#include "dialogs/ProgrList.h"

#include "tunerdata/Script.h"

#include <QApplication>
#include <QBitmap>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPolygon>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace veltora {

namespace {

constexpr int kIconSize = 16;
const QColor kOlive(0x80, 0x80, 0x00); // left transparent where an icon is drawn

// Icons are drawn pixel by pixel, without smoothing: a blend with the olive ground would
// leave a coloured fringe once the olive goes transparent.
QImage OliveImage() {
    // No alpha channel: transparency comes only from the mask, so the background must be exactly
    // kOlive.
    QImage image(kIconSize, kIconSize, QImage::Format_RGB32);
    image.fill(kOlive);
    return image;
}

void Speaker(QPainter& p) {
    // The speaker shape that both mute icons share.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(1, 6, 3, 4);
    p.drawPolygon(QPolygon({QPoint(4, 6), QPoint(8, 2), QPoint(8, 13), QPoint(4, 9)}));
}

void DrawMuteOn(QPainter& p) {
    Speaker(p);
    p.setPen(QPen(QColor(0xFF, 0x00, 0x00), 2));
    p.drawLine(10, 5, 14, 10);
    p.drawLine(10, 10, 14, 5);
}

void DrawMuteOff(QPainter& p) {
    Speaker(p);
    // Dark waves: the icon reads on the light list and on the selection alike.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 1));
    // Angles are in 1/16 degree: starting at -60° and spanning 120° gives an arc on the right
    // side, opening away from the speaker.
    p.drawArc(QRect(6, 5, 5, 6), -60 * 16, 120 * 16);
    p.drawArc(QRect(6, 2, 9, 12), -60 * 16, 120 * 16);
}

void DrawBeep(QPainter& p) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(0xFF, 0xFF, 0x00));
    p.drawPolygon(QPolygon({QPoint(7, 2), QPoint(9, 2), QPoint(11, 4), QPoint(11, 10),
                            QPoint(13, 12), QPoint(3, 12), QPoint(5, 10), QPoint(5, 4)}));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(7, 0, 2, 2);
    p.drawRect(7, 13, 2, 2);
}

void DrawVolume(QPainter& p) {
    p.setPen(Qt::NoPen);
    // Bar heights are 3, 5, 7, 9 and 11, at x = 1, 4, 7, 10 and 13. Each black bar is 3 px wide
    // with its bottom at y 13, and a 1 px green core is inset one pixel at top and bottom.
    for (int bar = 0; bar < 5; ++bar) {
        const int height = 3 + 2 * bar;
        p.setBrush(Qt::black);
        p.drawRect(1 + 3 * bar, 14 - height, 3, height);
        p.setBrush(QColor(0x00, 0xFF, 0x00));
        p.drawRect(2 + 3 * bar, 15 - height, 1, height - 2);
    }
}

void DrawJumpTo(QPainter& p) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(0xFF, 0x80, 0x00));
    p.drawPolygon(QPolygon({QPoint(0, 5), QPoint(6, 5), QPoint(6, 1), QPoint(12, 7), QPoint(12, 8),
                            QPoint(6, 14), QPoint(6, 10), QPoint(0, 10)}));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(14, 1, 2, 14);
}

void DrawPreset(QPainter& p) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    p.drawRect(1, 1, 13, 13);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // A "P", two pixels thick.
    p.drawRect(5, 4, 2, 8);
    p.drawRect(7, 4, 3, 2);
    p.drawRect(7, 8, 3, 2);
    p.drawRect(10, 5, 1, 4);
}

void DrawOff(QPainter& p) {
    const QColor red(0xFF, 0x00, 0x00);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(red, 2, Qt::SolidLine, Qt::FlatCap));
    // Starting at 120° and spanning 300° leaves a gap of 60° at the top, where the vertical bar is
    // drawn.
    p.drawArc(QRect(3, 3, 10, 10), 120 * 16, 300 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    p.drawRect(7, 1, 2, 7);
}

QPixmap WithOliveTransparent(const QImage& image) {
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(kOlive.rgb(), Qt::MaskInColor)));
    return pixmap;
}

QImage GlyphImage() {
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QImage ActionIcon(std::uint8_t kind) {
    using Draw = void (*)(QPainter&);
    // The table is indexed by the kind value itself, with slot 0 empty. The range check keeps kind
    // within kActionMuteOn..kActionOff before indexing.
    static constexpr Draw kDraw[] = {nullptr,    DrawMuteOn, DrawMuteOff, DrawBeep,
                                     DrawVolume, DrawJumpTo, DrawPreset,  DrawOff};
    if (kind < kActionMuteOn || kind > kActionOff) {
        return {};
    }
    QImage image = OliveImage();
    QPainter painter(&image);
    kDraw[kind](painter);
    return image;
}

QPixmap ActionIconPixmap(std::uint8_t kind) {
    const QImage image = ActionIcon(kind);
    // An unknown kind gives a null pixmap, so the row delegate draws no icon for it.
    return image.isNull() ? QPixmap() : WithOliveTransparent(image);
}

QPixmap NewGlyph() {
    // Each glyph is drawn once, on the first call, and the same pixmap is returned after that.
    static const QPixmap glyph = [] {
        QImage image = GlyphImage();
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawPolygon(
            QPolygon({QPoint(3, 1), QPoint(9, 1), QPoint(13, 5), QPoint(13, 14), QPoint(3, 14)}));
        p.drawPolyline(QPolygon({QPoint(9, 1), QPoint(9, 5), QPoint(13, 5)}));
        return QPixmap::fromImage(image);
    }();
    return glyph;
}

QPixmap LoadGlyph() {
    static const QPixmap glyph = [] {
        QImage image = GlyphImage();
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(0xC0, 0xA0, 0x00));
        p.drawPolygon(QPolygon({QPoint(1, 3), QPoint(5, 3), QPoint(6, 4), QPoint(12, 4),
                                QPoint(12, 13), QPoint(1, 13)}));
        p.setBrush(QColor(0xFF, 0xE0, 0x40));
        p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(12, 13), QPoint(1, 13)}));
        return QPixmap::fromImage(image);
    }();
    return glyph;
}

QPixmap SaveGlyph() {
    static const QPixmap glyph = [] {
        QImage image = GlyphImage();
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(0x00, 0x00, 0x80));
        p.drawRect(1, 1, 13, 13);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 7, 5); // the label
        p.setBrush(QColor(0xC0, 0xC0, 0xC0));
        p.drawRect(4, 9, 7, 5); // the shutter
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x00, 0x00, 0x80));
        p.drawRect(8, 10, 2, 3);
        return QPixmap::fromImage(image);
    }();
    return glyph;
}

TActionRowDelegate::TActionRowDelegate(bool scriptRows, QObject* parent)
    : QStyledItemDelegate(parent)
    , scriptRows_(scriptRows) {}

int TActionRowDelegate::TimeLeft(const QFontMetrics& metrics) {
    // The widest kind name: every row's time starts in the same column.
    return 25 + metrics.horizontalAdvance(QStringLiteral("Mute off")) + 7;
}

void TActionRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    const auto kind = static_cast<std::uint8_t>(index.data(kActionKindRole).toInt());
    painter->save();
    // The row is filled with the highlight or base colour first, so the icon's transparent parts
    // show the row's own colour.
    painter->fillRect(r, selected ? palette.highlight() : palette.base());
    painter->drawPixmap(r.left() + 5, r.top() + 2, ActionIconPixmap(kind));
    painter->setFont(option.font);
    painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
    const auto write = [&](int left, const QString& text) {
        painter->drawText(QRect(r.left() + left, r.top() + 3, r.width() - left, r.height() - 3),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    };
    write(TextLeft(), ActionKeyword(kind));
    if (scriptRows_) {
        // Only script rows show the time, taken from the text RefreshRow stored.
        write(TimeLeft(option.fontMetrics), index.data(kActionTimeRole).toString());
    }
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(option.widget);
        focus.rect = r;
        // The focus frame is told the colour behind it, so a style can draw it in a colour that
        // shows on the selection.
        focus.backgroundColor = selected ? palette.highlight().color() : palette.base().color();
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }
    painter->restore();
}

QSize TActionRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    // The row height is fixed; only the width is taken from the base delegate.
    return {QStyledItemDelegate::sizeHint(option, index).width(), kActionRowHeight};
}

const QString TProgList::kMimeType = QStringLiteral("application/x-veltora-script-row");

TProgList::TProgList(QWidget* parent)
    : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Qt's own drop indicator is hidden. The target row comes from DropRow in dropEvent, which is
    // not Qt's insert position.
    setDropIndicatorShown(false);
}

int TProgList::DropRow(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    // A point below the last row gives count(), which ProgDragDrop treats as append.
    return index.isValid() ? index.row() : count();
}

QMimeData* TProgList::DragData(int row) const {
    auto* data = new QMimeData;
    // The payload is the list's object name and the row, separated by a newline and encoded as
    // UTF-8: row 3 of the script list becomes "Script\n3".
    data->setData(kMimeType, (objectName() + QChar('\n') + QString::number(row)).toUtf8());
    return data;
}

void TProgList::startDrag(Qt::DropActions) {
    const int row = currentRow();
    if (row < 0) {
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(DragData(row));
    drag->setPixmap(
        ActionIconPixmap(static_cast<std::uint8_t>(item(row)->data(kActionKindRole).toInt())));
    // The drag always runs as a move of the current row. No row is removed here; the Dropped
    // handler changes the rows.
    drag->exec(Qt::MoveAction);
}

bool TProgList::Decode(const QDropEvent* event, QWidget*& source, int& row) const {
    if (!event->mimeData()->hasFormat(kMimeType)) {
        return false;
    }
    // The list the row comes from, by its name among the lists of this window.
    const QStringList parts =
        QString::fromUtf8(event->mimeData()->data(kMimeType)).split(QChar('\n'));
    if (parts.size() != 2) {
        return false;
    }
    auto* list = window()->findChild<TProgList*>(parts.at(0));
    // A drag that has a source widget must come from the named list itself. A drag with no source
    // passes this check if the name matches.
    if (list == nullptr || (event->source() != nullptr && event->source() != list)) {
        return false;
    }
    bool ok = false;
    // A row that is not a number makes ok false, so the drop is refused even though source is
    // already set.
    row = parts.at(1).toInt(&ok);
    source = list;
    return ok;
}

void TProgList::dragEnterEvent(QDragEnterEvent* event) {
    // Entering uses the same test as moving, so a drag is refused from the moment it arrives.
    dragMoveEvent(event);
}

void TProgList::dragMoveEvent(QDragMoveEvent* event) {
    QWidget* source = nullptr;
    int row = -1;
    if (Decode(event, source, row) && CanDrop && CanDrop(source, row)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TProgList::dropEvent(QDropEvent* event) {
    QWidget* source = nullptr;
    int row = -1;
    if (!Decode(event, source, row) || !CanDrop || !CanDrop(source, row)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    if (Dropped) {
        // The target row is found from the drop point, which is a row or count().
        Dropped(source, row, DropRow(event->position().toPoint()));
    }
}

} // namespace veltora
