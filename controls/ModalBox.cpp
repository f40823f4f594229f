#include "controls/ModalBox.h"

#include "platform/SessionEnd.h"

#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QList>
#include <QPointer>

#include <algorithm>

namespace veltora {

namespace {

struct OpenBox {
    QPointer<QDialog> box;
    int endAnswer;
    BoxOnClose onClose;
    bool ended = false; // ended already, its loop not yet returned
};

QList<OpenBox>& OpenBoxes() {
    static QList<OpenBox> boxes;
    return boxes;
}

// Popups close from the innermost out, each ending the loop of a menu that runs one; one that
// stays open (it refused its close) is hidden.
void ClosePopups() {
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup) {
            popup->hide();
        }
        if (QApplication::activePopupWidget() == popup) {
            return; // nothing more to be done with it
        }
    }
}

// A running drag's loop ends as an Escape would end it. While it runs its object lives under the
// widget it started from; with none, nothing is asked of the platform.
void CancelDrag() {
    const QWidgetList widgets = QApplication::allWidgets();
    if (std::any_of(widgets.begin(), widgets.end(), [](const QWidget* widget) {
            return widget->findChild<QDrag*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
        })) {
        QDrag::cancel();
    }
}

} // namespace

bool BoxesSuppressed() {
    return SessionEnd::Instance().IsEnding();
}

int RunModalBox(QDialog& box, int endAnswer, BoxOnClose onClose) {
    if (BoxesSuppressed()) {
        return endAnswer;
    }
    QWidget* owner = box.parentWidget() != nullptr ? box.parentWidget()->window() : nullptr;
    box.setWindowModality(qobject_cast<QDialog*>(owner) != nullptr ? Qt::WindowModal
                                                                   : Qt::ApplicationModal);
    OpenBoxes().append({&box, endAnswer, onClose});
    const int result = box.exec();
    OpenBoxes().removeIf([&box](const OpenBox& open) { return open.box == &box || !open.box; });
    return result;
}

void EndModalBoxes(bool sessionEnd) {
    if (sessionEnd) {
        CancelDrag();
        ClosePopups();
    }
    // Ending one box may run code that opens or ends another: the list is read afresh.
    for (qsizetype i = 0; i < OpenBoxes().size(); ++i) {
        OpenBox& open = OpenBoxes()[i];
        if (open.box && !open.ended && (sessionEnd || open.onClose == BoxOnClose::End)) {
            open.ended = true;
            QPointer<QDialog> box = open.box;
            box->done(open.endAnswer);
        }
    }
}

} // namespace veltora
