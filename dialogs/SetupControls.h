#pragma once

// Small makers of the settings dialog's controls, shared by the files of its pages.
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QString>

namespace veltora::setup {

// The dialog's text: 11 pixels, the size the form was laid out for.
inline QFont DialogFont(int pixels = 11, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

template <typename W> W* Named(W* widget, const char* name, QRect geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

inline QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    return Named(new QLabel(text, parent), name, geometry);
}

inline QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& title,
                            QRect geometry) {
    return Named(new QGroupBox(title, parent), name, geometry);
}

inline QRadioButton* MakeRadio(QWidget* parent, const char* name, const QString& text,
                               QRect geometry) {
    return Named(new QRadioButton(text, parent), name, geometry);
}

// White bold text on a coloured ground, as the dialog's notices are.
inline void PaintNotice(QLabel* label, const QColor& ground) {
    label->setFont(DialogFont(11, true));
    label->setAutoFillBackground(true);
    label->setAlignment(Qt::AlignCenter);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, ground);
    p.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(p);
}

inline void SetTextColor(QWidget* widget, const QColor& color) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

} // namespace veltora::setup
