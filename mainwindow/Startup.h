#pragma once

#include "tunerdata/StartupFlags.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace veltora {

// Names the single-instance lock; the same in every copy of the program.
extern const QString ProductIdentifier;

// Thrown to end the program from inside the main window's creation (first start cancelled):
// no window is left and nothing is saved.
class EEndProgram : public std::exception {
public:
    const char* what() const noexcept override { return "end of program"; }
};

// What the start-up sequence needs of the system; the program fills these with the real
// answers, tests with their own.
struct StartupHooks {
    std::function<bool()> ensureSingleInstance;
    std::function<bool()> isWindowsNT;
    std::function<bool()> isWindows95;
    std::function<bool()> openGiveIO;                // asks for the port-access grant
    std::function<bool()> configuredCardNeedsPortIO; // reads only "Hardware" of Veltora.ini
    std::function<bool()> configureSwitchGiven;      // "\CONFIGURE" is on the command line
    std::function<void(QDialog&)> showNotice;        // shows a notice modally
    std::function<std::unique_ptr<QWidget>()> createMainWindow;
    std::function<int()> runEventLoop;
};

enum class StartupOutcome {
    AlreadyRunning, // another copy runs: ended silently
    CannotStart,    // unsupported system: the cannot-start notice was shown
    NoPortAccess,   // port-driven card without the grant: the port-access notice was shown
    Ended,          // the main window's creation ended the program
    Finished,       // the message loop returned
};

StartupOutcome RunStartup(const StartupHooks& hooks);

// Whether one of the arguments (the program's own path not among them), in any letter case, is
// "\CONFIGURE", or "CONFIGURE" as a shell passes an unquoted \CONFIGURE on: the settings open
// before the card is set up.
bool ConfigureSwitchGiven(const QStringList& arguments);

// The lock file of the real single-instance check, held for the life of the process. Where no
// place can hold one the start goes on, saying so on standard error.
bool EnsureSingleInstance();

} // namespace veltora
