/*
 * Decides each close of a dialog: Close, Stay or Pending. The Yes/No question is shown only when
 * none is open, the session is not ending and changed() reports changes. A close that arrives
 * during the question waits unless the session is ending. closed_ makes every call after a Close
 * return Pending.
 */
#include "dialogs/CloseCheck.h"

#include "dialogs/DialogHost.h"

namespace veltora {

tCloseCheck::tCloseCheck(QWidget& dialog, tDialogHost& host, MessageRequest question)
    : dialog_(dialog)
    , host_(host)
    , question_(std::move(question)) {
    question_.buttons = mbYes | mbNo;
    question_.closeQuestion = true;
}

tCloseCheck::Verdict tCloseCheck::Check(const std::function<bool()>& changed) {
    if (closed_) {
        return Verdict::Pending;
    }
    if (asking_ && !host_.SessionEnding()) {
        return Verdict::Pending; // the open question decides
    }
    if (!asking_ && !host_.SessionEnding() && changed()) {
        asking_ = true;
        const bool leave = ShowMessage(&dialog_, question_) == mbYes;
        asking_ = false;
        if (closed_) {
            return Verdict::Pending; // the session ended meanwhile and closed the dialog
        }
        if (!leave) {
            host_.CancelPendingClose();
            return Verdict::Stay;
        }
    }
    closed_ = true;
    return Verdict::Close;
}

} // namespace veltora
