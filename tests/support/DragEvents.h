#pragma once

// A drag of some data arriving over a widget, as the window system delivers it: enter, move,
// and the drop when the widget took the drag. The offscreen platform runs no drag of its own.
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace veltora::test {

struct DragResult {
    bool accepted = false; // the widget took the drag while it moved over it
    bool dropped = false;  // and took the drop
};

// With drop false the drag stops over the widget (the user moves on or gives up).
inline DragResult DragOver(QWidget* target, QPoint pos, const QMimeData* data, bool drop = true) {
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    DragResult result;
    QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        return result;
    }
    QDragMoveEvent move(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    result.accepted = move.isAccepted();
    if (result.accepted && drop) {
        QDropEvent dropEvent(QPointF(pos), actions, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropEvent);
        result.dropped = dropEvent.isAccepted();
    } else {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target, &leave);
    }
    return result;
}

} // namespace veltora::test
