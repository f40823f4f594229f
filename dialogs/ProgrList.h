#pragma once

#include <QImage>
#include <QListWidget>
#include <QMimeData>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>

namespace veltora {

// The pictures of the seven action kinds: 16 x 16 on olive (0x808000), the colour that is
// left transparent where they are drawn. A kind outside 1..7 gives a null image.
QImage ActionIcon(std::uint8_t kind);
// The same with its olive pixels transparent.
QPixmap ActionIconPixmap(std::uint8_t kind);

// Glyphs of the editor's file buttons, each made once and shared: the toolkit files every
// new pixmap a button paints in its pixmap cache, under a key that is never given back.
QPixmap NewGlyph();
QPixmap LoadGlyph();
QPixmap SaveGlyph();

// What a row of the editor's lists shows.
constexpr int kActionKindRole = Qt::UserRole;     // the kind code
constexpr int kActionTimeRole = Qt::UserRole + 1; // "HH:MM", script rows only
constexpr int kActionRowHeight = 20;

// Draws a row as the editor's lists show it: the row filled, the kind's icon at (5, 2) and its
// name at (textLeft, 3); a script row also shows its time, at one column for every row.
class TActionRowDelegate : public QStyledItemDelegate {
public:
    TActionRowDelegate(bool scriptRows, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the name and, on a script row, the time begin.
    int TextLeft() const { return scriptRows_ ? 25 : 27; }
    static int TimeLeft(const QFontMetrics& metrics);

private:
    bool scriptRows_;
};

// A list of the editor whose rows are dragged at once to the other list or within itself.
// The editor decides what a drop does; the rows themselves never move on their own.
class TProgList : public QListWidget {
    Q_OBJECT
public:
    explicit TProgList(QWidget* parent = nullptr);

    // Whether a row of source (this list or the other) may be dropped here.
    std::function<bool(QWidget* source, int sourceRow)> CanDrop;
    // A row of source dropped onto targetRow; count() when dropped below the last row.
    std::function<void(QWidget* source, int sourceRow, int targetRow)> Dropped;

    // The drop target of a point of the viewport: the row under it, else count().
    int DropRow(const QPoint& pos) const;

    // What a drag of row carries: the list's name and the row.
    QMimeData* DragData(int row) const;

    static const QString kMimeType;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The source and row of a drag of the editor's lists, or false for anything else.
    bool Decode(const QDropEvent* event, QWidget*& source, int& row) const;
};

} // namespace veltora
