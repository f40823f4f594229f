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
};

// Shows a modal message box and returns the button pressed (mbCancel or mbNo when the box is
// closed by its close box, whichever it offers, else the default button).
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
