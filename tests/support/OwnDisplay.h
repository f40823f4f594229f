#pragma once

// For what only a real window system shows (a drag between windows, the tray's own clicks): the
// test program runs one of its own tests again on an X display of its own (Xvfb, the xcb
// platform, no desktop bus), where xdotool gives it real input.
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

namespace veltora::test {

struct OwnDisplayRun {
    QString missing;       // the tools the run needs and did not find; empty: it ran
    QString failure;       // why the display or its tray host could not be had
    bool finished = false; // the child ended within its time
    bool passed = false;   // and passed its one test
    QString output;        // everything the child wrote
};

// Runs the test `filter` (Suite.Name) of this program with the environment variable `variable`
// set, on a display of its own; with a tray host beside it when asked.
OwnDisplayRun RunOnOwnDisplay(const QString& filter, const char* variable, bool trayHost = false,
                              int timeoutMs = 90000);

// Runs xdotool with the arguments and waits for its end; true when it succeeded.
bool RunXdotool(const QStringList& arguments);

// A window's place on the screen, from what xwininfo tells of it.
QRect AreaFromXwininfo(const QString& text);

// Whether a window of this program that another program holds (a tray icon in its host) is
// mapped on the display where the point is, in the X server's own view, which may lag behind
// the toolkit's.
bool EmbeddedAt(QPoint point);

// Processes events until done() holds or ms have passed; false on time-out.
bool WaitUntil(const std::function<bool()>& done, int ms);

} // namespace veltora::test
