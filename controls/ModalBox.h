#pragma once

class QDialog;

namespace veltora {

// What a close of the program does with a box that is open.
enum class BoxOnClose {
    End,  // it ends with its end answer, which changes nothing
    Wait, // the close's own question (an editor's): the close waits for the user's answer
};

// Runs a box (a message box, a file chooser) modally and answers its result. A box over a
// dialog blocks that dialog and the windows below it only, so that the tray icon's window, whose
// menu then offers "Exit", stays reachable; any other box keeps the whole program's input. Once
// the session is ending no box is shown: the answer is endAnswer at once.
int RunModalBox(QDialog& box, int endAnswer, BoxOnClose onClose = BoxOnClose::End);

// The program is closing: the open boxes end with their end answers, each as soon as its loop
// runs again. A session end ends every one; another close those that do not wait. A session end
// also ends the other loops Qt runs for the user, which would hold the close under them: every
// open popup (a menu, a combo box's list) closes and a drag is cancelled.
void EndModalBoxes(bool sessionEnd);

// The session is ending: nobody is there to answer a box.
bool BoxesSuppressed();

} // namespace veltora
