#pragma once

#include "controls/MessageBox.h"

#include <functional>

class QWidget;

namespace veltora {

class tDialogHost;

// The close check of an editor: before changes that were not handed back are dropped it asks
// its Yes/No question (Yes: leave). The end of the session drops them without asking, also
// while the question is open. A close that arrives while the question is open waits for its
// answer; No keeps the editor open and gives up a close of the program that was waiting.
class tCloseCheck {
public:
    enum class Verdict {
        Close,   // the dialog closes now
        Stay,    // the user stays in the dialog
        Pending, // nothing now: the question is still open, or the dialog has closed already
    };

    tCloseCheck(QWidget& dialog, tDialogHost& host, MessageRequest question);

    // changed is asked only when the answer matters.
    Verdict Check(const std::function<bool()>& changed);

private:
    QWidget& dialog_;
    tDialogHost& host_;
    MessageRequest question_;
    bool asking_ = false;
    bool closed_ = false;
};

} // namespace veltora
