#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>

namespace veltora::test {

// The names of the Windows systems, drivers and steps the tuner once spoke of; on Linux a text
// naming one of them tells the user something false.
inline bool NamesWindows(const QString& text) {
    static const QRegularExpression windows(QStringLiteral(
        R"(Windows|Win ?NT|Win ?95|\bNT\b|NT4|GIVEIO|Giveio|GiveIO|\.sys\b|[Rr]eboot|Veltora group)"));
    return windows.match(text).hasMatch();
}

// Every text the window shows: captions, labels, buttons, group titles, tabs, actions, hints.
inline QStringList ShownTexts(const QWidget& window) {
    QStringList texts;
    QList<const QWidget*> widgets{&window};
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        widgets << w;
    }
    for (const QWidget* w : widgets) {
        texts << w->windowTitle() << w->toolTip();
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            texts << label->text();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            texts << button->text();
        } else if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
            texts << group->title();
        } else if (const auto* tabs = qobject_cast<const QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                texts << tabs->tabText(i);
            }
        }
    }
    for (const QAction* action : window.findChildren<QAction*>()) {
        texts << action->text() << action->toolTip();
    }
    texts.removeAll(QString());
    return texts;
}

// The texts of the window that name a Windows system, driver or step.
inline QStringList WindowsTexts(const QWidget& window) {
    QStringList found;
    for (const QString& text : ShownTexts(window)) {
        if (NamesWindows(text)) {
            found << text;
        }
    }
    return found;
}

} // namespace veltora::test
