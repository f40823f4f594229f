#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace veltora {

enum class MsgIcon { None, Information, Warning, Error, Question };

// Buttons of a message box; the result of ShowMessage is the one pressed.
enum MsgButton : int {
    mbNone = 0,
    mbOK = 1,
    mbCancel = 2,
    mbYes = 4,
    mbNo = 8,
    mbAbort = 16,
    mbRetry = 32,
    mbIgnore = 64,
};

struct MessageRequest {
    QString caption;
    QString text;
    MsgIcon icon = MsgIcon::Warning;
    int buttons = mbOK;
    int defaultButton = mbNone; // mbNone: the first of the buttons
    bool beep = false;          // sound the default beep first
    // Asked by a window's close before it drops what was not saved: a close of the program
    // waits for the answer (a session end does not).
    bool closeQuestion = false;
};

// Shows a modal message box and returns the button pressed (mbCancel or mbNo when the box is
// closed by its close box, whichever it offers, else the default button). A close of the program
// ends an open box with that same answer; during a session end no box is shown: the text goes
// to standard error and that answer comes back at once.
int ShowMessage(QWidget* parent, const MessageRequest& request);

// A box captioned "Warning" with the OK button alone.
void ShowWarning(QWidget* parent, const QString& text, MsgIcon icon, bool beep);

// The default beep (unless beep is false), then a Yes/No question; true for Yes.
bool Confirm(QWidget* parent, const QString& caption, const QString& text, MsgIcon icon,
             bool beep = true);

// Tests answer message boxes themselves; an empty function restores the real boxes.
using MessageHandler = std::function<int(const MessageRequest&)>;
void SetMessageHandlerForTesting(MessageHandler handler);

} // namespace veltora
