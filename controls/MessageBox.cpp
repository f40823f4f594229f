/*
 * Shows a message request as a modal QMessageBox, or answers it without one. ShowMessage takes the
 * first route that applies: the log when boxes are suppressed, the test handler when one is set,
 * else a real box. kButtons pairs each MsgButton with its Qt button, and its order fixes the order
 * the buttons are added in and which one is the default. CloseBoxAnswer gives the answer for the
 * close box, for Escape, and for any result that maps back to no button.
 */
#include "controls/MessageBox.h"

#include "controls/ModalBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace veltora {

namespace {

MessageHandler& Handler() {
    static MessageHandler handler;
    return handler;
}

struct ButtonText {
    int button;
    QMessageBox::StandardButton standard;
};

// Table order decides: with Yes and No offered and no default set, Yes comes first and becomes the
// default.
constexpr ButtonText kButtons[] = {
    {mbOK, QMessageBox::Ok},         {mbCancel, QMessageBox::Cancel}, {mbYes, QMessageBox::Yes},
    {mbNo, QMessageBox::No},         {mbAbort, QMessageBox::Abort},   {mbRetry, QMessageBox::Retry},
    {mbIgnore, QMessageBox::Ignore},
};

QMessageBox::Icon ToQt(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton StandardOf(int button) {
    for (const ButtonText& b : kButtons) {
        if (b.button == button) {
            return b.standard;
        }
    }
    return QMessageBox::NoButton;
}

// The button of the request that comes first in the table.
int FirstButton(const MessageRequest& request) {
    for (const ButtonText& b : kButtons) {
        if (request.buttons & b.button) {
            return b.button;
        }
    }
    return mbNone;
}

int PreferredButton(const MessageRequest& request) {
    return request.defaultButton != mbNone ? request.defaultButton : FirstButton(request);
}

// What the box's close box answers: Cancel or No where it offers them, which change nothing;
// else its default button.
int CloseBoxAnswer(const MessageRequest& request) {
    if (request.buttons & mbCancel) {
        return mbCancel;
    }
    if (request.buttons & mbNo) {
        return mbNo;
    }
    // Example: OK alone answers mbOK; Yes with No answers mbNo.
    return PreferredButton(request);
}

} // namespace

int ShowMessage(QWidget* parent, const MessageRequest& request) {
    // The beep comes before the suppression check, so it sounds even when no box is shown.
    if (request.beep) {
        QApplication::beep();
    }
    if (BoxesSuppressed()) {
        // Nobody is there to read it: it goes to the session's log.
        QString text = request.text;
        // Carriage returns become spaces; newlines are kept.
        text.replace(QChar('\r'), QChar(' '));
        std::fprintf(stderr, "veltora: %s: %s\n", qUtf8Printable(request.caption),
                     qUtf8Printable(text));
        std::fflush(stderr);
        return CloseBoxAnswer(request);
    }
    // Checked after suppression, so a test handler is not called while boxes are suppressed.
    if (Handler()) {
        return Handler()(request);
    }
    QMessageBox box(ToQt(request.icon), request.caption, request.text, QMessageBox::NoButton,
                    parent);
    for (const ButtonText& b : kButtons) {
        if (request.buttons & b.button) {
            box.addButton(b.standard);
        }
    }
    box.setDefaultButton(StandardOf(PreferredButton(request)));
    if (request.buttons & (mbCancel | mbNo)) {
        box.setEscapeButton(StandardOf(CloseBoxAnswer(request)));
    }
    // The close answer is passed on as a Qt button. A close question asks RunModalBox to wait
    // rather than end.
    const int answer = RunModalBox(box, StandardOf(CloseBoxAnswer(request)),
                                   request.closeQuestion ? BoxOnClose::Wait : BoxOnClose::End);
    // The Qt result is mapped back through the table; a result that matches no entry falls back to
    // the close answer.
    for (const ButtonText& b : kButtons) {
        if (answer == b.standard) {
            return b.button;
        }
    }
    return CloseBoxAnswer(request);
}

void SetMessageHandlerForTesting(MessageHandler handler) {
    Handler() = std::move(handler);
}

void ShowWarning(QWidget* parent, const QString& text, MsgIcon icon, bool beep) {
    MessageRequest request;
    request.caption = QStringLiteral("Warning");
    request.text = text;
    request.icon = icon;
    request.beep = beep;
    // The request keeps its default OK button, and the answer is dropped.
    ShowMessage(parent, request);
}

bool Confirm(QWidget* parent, const QString& caption, const QString& text, MsgIcon icon,
             bool beep) {
    MessageRequest request;
    request.caption = caption;
    request.text = text;
    request.icon = icon;
    request.buttons = mbYes | mbNo;
    request.beep = beep;
    // Closing the box answers No, so only an explicit Yes returns true.
    return ShowMessage(parent, request) == mbYes;
}

} // namespace veltora
