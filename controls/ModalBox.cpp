#include "controls/ModalBox.h"

#include "platform/SessionEnd.h"

#include <QDialog>
#include <QList>
#include <QPointer>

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
