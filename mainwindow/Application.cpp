/*
 * Wraps Qt's event delivery so that an exception thrown by any handler ends here. It is passed to
 * OnException, as the exception or as null for one not derived from std::exception; without a
 * handler, the default beep sounds.
 */
#include "mainwindow/Application.h"

#include <exception>

namespace veltora {

VeltoraApplication::VeltoraApplication(int& argc, char** argv)
    : QApplication(argc, argv) {}

bool VeltoraApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (OnException) {
            OnException(&e);
        } else {
            beep();
        }
    } catch (...) {
        if (OnException) {
            OnException(nullptr);
        } else {
            beep();
        }
    }
    // Reached only after a caught exception: the event counts as not handled.
    return false;
}

} // namespace veltora
