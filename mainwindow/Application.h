#pragma once

#include <QApplication>
#include <functional>

namespace veltora {

// The application object: an exception that escapes an event handler goes to the exception
// handler, which only sounds the default beep, and never unwinds through the event loop.
class VeltoraApplication : public QApplication {
    Q_OBJECT
public:
    VeltoraApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The main window replaces it with its own handler.
    std::function<void(const std::exception*)> OnException;
};

} // namespace veltora
