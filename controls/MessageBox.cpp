#include "controls/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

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

} // namespace

int ShowMessage(QWidget* parent, const MessageRequest& request) {
    if (request.beep) {
        QApplication::beep();
    }
    if (Handler()) {
        return Handler()(request);
    }
    QMessageBox box(ToQt(request.icon), request.caption, request.text, QMessageBox::NoButton,
                    parent);
    int first = mbNone;
    for (const ButtonText& b : kButtons) {
        if (request.buttons & b.button) {
            box.addButton(b.standard);
            if (first == mbNone) {
                first = b.button;
            }
        }
    }
    const int preferred = request.defaultButton != mbNone ? request.defaultButton : first;
    for (const ButtonText& b : kButtons) {
        if (b.button == preferred) {
            box.setDefaultButton(b.standard);
        }
    }
    if (request.buttons & mbCancel) {
        box.setEscapeButton(QMessageBox::Cancel);
    } else if (request.buttons & mbNo) {
        box.setEscapeButton(QMessageBox::No);
    }
    const int answer = box.exec();
    for (const ButtonText& b : kButtons) {
        if (answer == b.standard) {
            return b.button;
        }
    }
    if (request.buttons & mbCancel) {
        return mbCancel;
    }
    if (request.buttons & mbNo) {
        return mbNo;
    }
    return preferred;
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
    return ShowMessage(parent, request) == mbYes;
}

} // namespace veltora
