#include "mainwindow/Startup.h"

#include "controls/DialogLook.h"
#include "mainwindow/StartupNotices.h"
#include "platform/PortIo.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>

namespace veltora {

const QString ProductIdentifier = QStringLiteral("Veltora-Tuner-5C1E9A07-Instance");

bool EnsureSingleInstance() {
    static SingleInstanceLock lock;
    if (!lock.Acquire(ProductIdentifier)) {
        return false;
    }
    if (!lock.Held()) {
        // Nothing keeps a second copy out. It happens to a start without a login session (no
        // runtime folder) on a home it cannot write, from a terminal that shows this.
        QStringList places{SingleInstanceLock::LockPath(ProductIdentifier)};
        if (!SingleInstanceLock::UserPlaces().cacheFolder.isEmpty()) {
            places << SingleInstanceLock::OwnLockPath(ProductIdentifier);
        }
        std::fprintf(stderr,
                     "Veltora: no lock can be held at %s: this copy runs, and a second one "
                     "started now would not be kept out.\n",
                     qPrintable(places.join(QStringLiteral(" or "))));
    }
    return true;
}

bool ConfigureSwitchGiven(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        // A shell takes the backslash of an unquoted \CONFIGURE away: the word that reaches the
        // program is the same request.
        const QString word = argument.toUpper();
        if (word == QLatin1String("\\CONFIGURE") || word == QLatin1String("CONFIGURE")) {
            return true;
        }
    }
    return false;
}

namespace {

void ShowAndForget(const StartupHooks& hooks, QDialog& notice) {
    CentreOnScreen(notice);
    if (hooks.showNotice) {
        hooks.showNotice(notice);
    } else {
        notice.exec();
    }
}

} // namespace

StartupOutcome RunStartup(const StartupHooks& hooks) {
    if (!hooks.ensureSingleInstance()) {
        return StartupOutcome::AlreadyRunning;
    }

    IsWinNT = hooks.isWindowsNT();
    IsWin95 = hooks.isWindows95();
    GiveIOPresent = false;

    // Only the name: a display name of its own would be appended to every window caption.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::setApplicationName(QStringLiteral("Veltora"));
    }

    if (!IsWinNT && !IsWin95) {
        tdCannotStart notice;
        ShowAndForget(hooks, notice);
        return StartupOutcome::CannotStart;
    }

    if (IsWinNT) {
        GiveIOPresent = hooks.openGiveIO();
        if (!GiveIOPresent && hooks.configuredCardNeedsPortIO()) {
            tdGiveIO notice;
            ShowAndForget(hooks, notice);
            // Asked for the settings, the user may choose a card there that needs no port
            // access; the main window's creation opens them and ends the start on Cancel.
            if (!hooks.configureSwitchGiven || !hooks.configureSwitchGiven()) {
                return StartupOutcome::NoPortAccess;
            }
        }
    }

    std::unique_ptr<QWidget> mainWindow;
    try {
        mainWindow = hooks.createMainWindow();
        hooks.runEventLoop();
    } catch (const EPrivilege&) {
        mainWindow.reset();
        tdGiveIO notice;
        ShowAndForget(hooks, notice);
        return StartupOutcome::NoPortAccess;
    } catch (const EEndProgram&) {
        return StartupOutcome::Ended;
    }
    return StartupOutcome::Finished;
}

} // namespace veltora
