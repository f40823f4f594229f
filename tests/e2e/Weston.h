#pragma once

// A Wayland session of a journey's own: a headless weston, and the program put on it through Qt's
// Wayland platform, with the protocol traced into the program's log.
#include "Desktop.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <chrono>

namespace veltora::e2e {

class Tuner;

class Weston {
public:
    // Why a Wayland session cannot run here (weston or Qt's Wayland platform missing); empty: it
    // can.
    static QString Unavailable();

    // Starts the compositor, its log in the folder; false, saying why, when it did not start.
    bool Start(const QString& logFolder, QString& error);
    // The variables that put the program on the compositor at its next start.
    void PutOn(Tuner& tuner) const;
    // Whether the program's log shows its window on the screen: the compositor's first configure
    // answered and a picture committed after it.
    static bool WindowShown(const QString& programLog);
    // The compositor ends, as a Wayland session does: every program on it loses its connection.
    // False when it did not end in time.
    bool End(std::chrono::milliseconds timeout);
    bool Running() { return weston_.Running(); }

private:
    QString Socket() const;

    // The socket in a short folder of its own: a socket's path is limited to 108 bytes, which
    // the journey's folder may exceed. The program finds it by its full path.
    QTemporaryDir runtime_{QDir::tempPath() + QStringLiteral("/veltora-wl-XXXXXX")};
    ChildProcess weston_;
};

} // namespace veltora::e2e
