#include "platform/DisplayLoss.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace veltora {

namespace {

// How long a thread that saw the display go waits for the window thread to begin the response
// (the window thread may be busy, e.g. in a status read of the radio, or stuck for good).
constexpr std::chrono::seconds kWindowThreadWait{10};

std::function<void()>& Response() {
    static std::function<void()> response;
    return response;
}

std::thread::id windowThread;
QtMessageHandler previousHandler = nullptr;
QLoggingCategory::CategoryFilter previousFilter = nullptr;
// What the logging rules say of the warnings of Qt's default category, which the watch must
// see (the display's end is one of them) whether they are shown or not.
std::atomic<bool> defaultWarningsShown{true};

std::mutex responseMutex;
std::condition_variable responseChanged;
bool responding = false;
bool responded = false;

bool IsDefaultCategory(const char* category) {
    return category == nullptr || qstrcmp(category, "default") == 0;
}

void KeepDefaultWarnings(QLoggingCategory* category) {
    if (previousFilter != nullptr) {
        previousFilter(category);
    }
    if (IsDefaultCategory(category->categoryName())) {
        defaultWarningsShown = category->isWarningEnabled();
        category->setEnabled(QtWarningMsg, true);
    }
}

// On the window thread.
void RunResponse() {
    {
        const std::lock_guard lock(responseMutex);
        if (responding || responded) {
            return;
        }
        responding = true;
    }
    responseChanged.notify_all();
    try {
        if (Response()) {
            Response()();
        }
    } catch (...) {
        // Nothing may leave through the toolkit's frames: it ends the program itself now.
    }
    {
        const std::lock_guard lock(responseMutex);
        responding = false;
        responded = true;
    }
    responseChanged.notify_all();
}

// On another thread, which ends the process once this returns.
void HoldUntilResponded() {
    QCoreApplication* const app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(app, &RunResponse, Qt::QueuedConnection);
    std::unique_lock lock(responseMutex);
    if (responseChanged.wait_for(lock, kWindowThreadWait, [] { return responding || responded; })) {
        responseChanged.wait(lock, [] { return responded; });
    }
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool silenced =
        type == QtWarningMsg && IsDefaultCategory(context.category) && !defaultWarningsShown;
    if (!silenced && previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
    if (!TellsDisplayConnectionEnded(message)) {
        return;
    }
    if (std::this_thread::get_id() == windowThread) {
        RunResponse();
    } else {
        HoldUntilResponded();
    }
}

} // namespace

bool TellsDisplayConnectionEnded(const QString& message) {
    // Qt's X11 platform: "The X11 connection broke (error 1). Did the X11 server die?"; its
    // Wayland platform: "The Wayland connection broke. Did the Wayland compositor die?", or "The
    // Wayland connection experienced a fatal error: ..." when the compositor ended it.
    for (const char* start : {"The X11 connection broke", "The Wayland connection broke",
                              "The Wayland connection experienced a fatal error"}) {
        if (message.startsWith(QLatin1String(start))) {
            return true;
        }
    }
    return false;
}

void WatchDisplayConnection(std::function<void()> response) {
    static bool watching = false;
    if (watching) {
        return;
    }
    watching = true;
    Response() = std::move(response);
    windowThread = std::this_thread::get_id();
    previousFilter = QLoggingCategory::installFilter(KeepDefaultWarnings);
    previousHandler = qInstallMessageHandler(OnMessage);
}

void ResetDisplayWatchForTesting() {
    const std::lock_guard lock(responseMutex);
    responded = false;
}

} // namespace veltora
