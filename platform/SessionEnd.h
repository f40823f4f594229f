#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace veltora {

// Tells the window thread that the desktop session (or the system) is ending: the session
// manager's commit-data request, SIGTERM and SIGHUP, and the end of the display's connection.
// Signals are written to a socket pair in the handler and read back by a socket notifier, so
// every listener runs on the window thread and never inside a signal handler.
class SessionEnd final : public QObject {
    Q_OBJECT

public:
    // The one instance; create it (and call Install) on the window thread.
    static SessionEnd& Instance();

    // Installs the SIGTERM/SIGHUP handlers, follows the application's commit-data request and
    // watches the display's connection (EndNow when it ends). Repeated calls do nothing more.
    // False when the socket pair or a handler could not be set up; the session manager's request
    // and the display are still followed then.
    bool Install();
    bool Installed() const { return installed_; }

    // Whether the session end has been announced; never cleared once set.
    bool IsEnding() const { return ending_; }

    // Runs the session-end path as if the session manager asked (also used by tests).
    void Notify();

    // The display's connection has ended, and the toolkit ends the program once this returns:
    // the session ends now. The listeners run at once (again, if the session was ending
    // already) and must complete the session end before they return, with nothing shown and no
    // event loop; then the program ends with code 0 (1 when a listener failed).
    void EndNow();
    // Whether the session end must complete inside the listener (EndNow).
    bool EndsNow() const { return endsNow_; }

    // Ends the program at once, skipping the normal close; tests replace it.
    static void Halt(int exitCode);
    using HaltHandler = std::function<void(int)>;
    static void SetHaltHandlerForTesting(HaltHandler handler);
    void ResetForTesting();

signals:
    // Emitted once, on the window thread, when the session is ending; once more when the
    // display's connection then ends (EndNow).
    void sessionEnding();

private:
    SessionEnd();
    ~SessionEnd() override;
    void ReadSignal();

    bool installed_ = false;
    bool ending_ = false;
    bool endsNow_ = false;
    bool commitHooked_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace veltora
