#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

class QDialog;
class QLabel;
class QWidget;

namespace veltora {

// The small picture of a radio set that the tuner's dialogs show at their top left.
QPixmap RadioPicture(int size = 48);

// A dialog of fixed size with a title bar and a close box, under its form name and caption.
void SetUpDialog(QDialog& dialog, const char* formName, const QString& caption);

// The label "Image1" with the radio picture, on the dialog.
QLabel* AddPicture(QDialog& dialog, int size);

// Fixes the dialog's size: its design client size, or its laid-out size when none is given.
void FixDialogSize(QWidget& dialog, QSize clientSize = {});

// Gives the window the size it will show with and puts it in the middle of the free area of
// its owner's screen. Qt would centre a dialog over its owner, which may be hidden or at a corner.
void CentreOnScreen(QWidget& window);

// A window that the window manager minimised (or that lies under others) back on the screen,
// on top and active.
void BringToFront(QWidget& window);

} // namespace veltora
