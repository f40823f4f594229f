#pragma once

#include "Desktop.h"

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace veltora::test {
class AlsaTestCard;
}

namespace veltora::e2e {

// The built program in a program folder of its own: the folder holds a copy of the program
// (the program finds Veltora.ini beside itself, and a symbolic link would lead it back to the
// build folder; a hard link, where one can be made, that goes with the folder), the files that ship
// beside it, an ALSA configuration whose first card's mixer is the test control plugin and whose
// default output discards the tones, and a runtime and home folder of its own, so no other copy of
// the program on the machine is in the way.
// Whether two names lead to one file.
bool SameFile(const QString& a, const QString& b);

class TunerFolder {
public:
    // folder: made anew, emptied first.
    explicit TunerFolder(const QString& folder);
    ~TunerFolder();
    TunerFolder(const TunerFolder&) = delete;
    TunerFolder& operator=(const TunerFolder&) = delete;

    bool Ok() const { return ok_; }
    QString Folder() const { return folder_; }
    QString Program() const;
    QString IniPath() const;
    QString Log() const;

    void WriteIni(const QString& text) const;
    bool IniExists() const;
    // Key = value of the written Veltora.ini, sections and keys in any letter case.
    std::map<QString, QString> IniSection(const QString& section) const;
    QString IniValue(const QString& section, const QString& key) const;

    // The environment the program runs in: the display, the serial radio on COM1, ALSA's test
    // configuration, the folders of its own.
    QProcessEnvironment Environment(const Desktop& desktop, const QString& com1) const;

    // The sound card's mixer elements now, by name.
    const test::AlsaTestCard& SoundCard() const { return *card_; }

private:
    bool PlaceFile(const QString& from, const QString& to);

    QString folder_;
    bool ok_ = false;
    std::vector<std::pair<QString, QString>> linked_; // built file, its name here
    std::unique_ptr<test::AlsaTestCard> card_;
};

// The program started on a desktop, and what a user sees of it.
class Tuner {
public:
    Tuner(Desktop& desktop, TunerFolder& folder)
        : desktop_(desktop)
        , folder_(folder) {}
    ~Tuner();
    Tuner(const Tuner&) = delete;
    Tuner& operator=(const Tuner&) = delete;

    // launcher: a command the program is started through (its arguments first), e.g. setpriv.
    bool Start(const QString& com1, const QStringList& arguments = {},
               const QStringList& launcher = {});
    // A variable of the program's environment on top of the folder's, for the next Start.
    void SetEnvironment(const QString& name, const QString& value) {
        extraEnvironment_.insert(name, value);
    }
    ChildProcess& Process() { return process_; }
    pid_t Pid() const { return process_.Pid(); }
    // Milliseconds from the start to the moment the first window of the program was seen.
    qint64 ElapsedMs() const { return clock_.elapsed(); }

    // The main window (named "Veltora" or "Veltora - ..."), once it is shown.
    std::optional<XWindow>
    MainWindow(std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
    // A window of the program that is not the main window, named exactly so.
    std::optional<XWindow>
    WaitForWindow(const QString& name,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitForWindowGone(const QString& name,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Waits until the main window's caption is exactly this.
    bool WaitForCaption(const QString& caption,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    QString Caption() const;
    QStringList WindowNames() const;
    // What a failed journey tells: the program's windows, its output, where the pictures are.
    std::string FailureReport() const;

    // A point of the main window's client area (the 615 x 121 design area under the menu bar)
    // on the screen; the origin is found from the readout panel in a picture of the window.
    QPoint ClientPoint(int x, int y);
    void ClickClient(int x, int y, int button = 1);
    // The readout's digits as the picture shows them, e.g. " 87.50"; '?' for an unknown glyph.
    QString ReadoutDigits(const QImage& window) const;
    QImage Shot(const QString& name);

    // Keys to the main window once it has the focus (e.g. "alt+s"), and the menu they open,
    // once it is mapped. Nothing when the window did not get the focus or no menu opened.
    std::optional<XWindow> OpenMenu(const QString& keys);

    // A click on the program's tray icon, once it is embedded in the tray host; false when it
    // is not there.
    bool ClickTrayIcon(int button = 1);
    // A right click on the tray icon, and the menu that opens beside it, once it is mapped: a
    // menu of the program other than the given windows, its picture saved under the name.
    // Nothing when no menu opens.
    std::optional<XWindow> OpenTrayMenu(const QStringList& otherWindowIds, const QString& name);

    // Waits for the end of the program; its exit status, nothing on time-out.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);

private:
    QStringList MenuIds() const; // of the menus open now
    // Removes the serial lock that a program killed by a test left behind.
    void RemoveLockOfEndedProgram();

    Desktop& desktop_;
    TunerFolder& folder_;
    ChildProcess process_;
    QElapsedTimer clock_;
    std::optional<QPoint> clientOrigin_; // in the window
    QProcessEnvironment extraEnvironment_;
    QString com1_; // the serial radio's device of the last start
};

} // namespace veltora::e2e
