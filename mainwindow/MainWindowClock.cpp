// The clock, the alarm, the sleep timer and the script of the programming mode.
#include "mainwindow/MainWindow.h"

#include "controls/MessageBox.h"
#include "dialogs/Alarm.h"
#include "dialogs/Snooze.h"
#include "platform/Tone.h"

#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace veltora {

namespace {

constexpr int kMillisecondsPerMinute = 60'000;
constexpr int kScriptVolumeMax = 20; // the script's volume levels 0..20, shown as 5 % each

// The locale's long time format without its time-zone name, which a panel clock does not show.
QString ClockFormat() {
    const QString format = QLocale().timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        }
        if (quoted || c != QLatin1Char('t')) {
            out += c;
        }
    }
    return out.simplified();
}

// The key "HHMM" of a time of day; keys compare as strings in the order of the day.
QString KeyOf(int hour, int minute) {
    return PresetNumberText(hour) + PresetNumberText(minute);
}

} // namespace

bool AnyPresetUsed(const tFavorites& presets) {
    return std::any_of(presets.begin() + 1, presets.end(),
                       [](const tFavorite& preset) { return preset.Used; });
}

void tdMain::ConnectClock() {
    btAlarm->setToolTip(QStringLiteral("Alarm on/off"));
    btSleep->setToolTip(QStringLiteral("Sleep on/off"));
    HHMMSS->setToolTip(QStringLiteral("Current time"));
    connect(btAlarm, &QToolButton::clicked, this, &tdMain::Actions_Alarm);
    connect(btSleep, &QToolButton::clicked, this, &tdMain::Actions_Sleep);
    connect(btProg, &QToolButton::clicked, this, &tdMain::Actions_Prog);
    const std::pair<const char*, void (tdMain::*)()> items[] = {
        {"msAlarm", &tdMain::Actions_Alarm},    {"tsmAlarm", &tdMain::Actions_Alarm},
        {"msSleep", &tdMain::Actions_Sleep},    {"tsmSleep", &tdMain::Actions_Sleep},
        {"msScripting", &tdMain::Actions_Prog}, {"tsmScripting", &tdMain::Actions_Prog},
    };
    for (QAction* item : findChildren<QAction*>()) {
        for (const auto& [name, handler] : items) {
            if (item->objectName() == QLatin1String(name)) {
                connect(item, &QAction::triggered, this, handler);
            }
        }
    }
    connect(Clock, &QTimer::timeout, this, &tdMain::ClockTimer);
    connect(TSleep, &QTimer::timeout, this, &tdMain::TSleepTimer);
    connect(Beeper, &QTimer::timeout, this, &tdMain::BeeperTimer);
    ShowClock(Now()); // the panel shows the time from the start, not from the first tick
    Clock->start();
}

QDateTime tdMain::Now() const {
    return env_.now ? env_.now() : QDateTime::currentDateTime();
}

void tdMain::ShowClock(const QDateTime& now) {
    HHMMSS->setText(QLocale().toString(now.time(), ClockFormat()));
}

void tdMain::RunTone(int frequency, int duration) {
    if (env_.tone) {
        env_.tone(frequency, duration);
    } else {
        PlayTone(frequency, duration); // without a sound device the beep is simply not heard
    }
}

int tdMain::FindScriptAction(int hour, int minute) const {
    const int count = Script.Count();
    if (count == 0) {
        return 0;
    }
    const QString key = KeyOf(hour, minute);
    if (key > TimeKey(Script.Item(count - 1)->Time)) {
        return count + 1;
    }
    // The script holds its actions in rising time, at most one a minute.
    int lo = 1;
    int hi = count;
    while (hi >= lo) {
        const int mid = (lo + hi) / 2;
        const QString midKey = TimeKey(Script.Item(mid - 1)->Time);
        if (midKey == key) {
            return mid;
        }
        if (key > midKey) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return 0;
}

void tdMain::BeginScriptRun(const QDate& day) {
    ScriptRunStarted_ = true;
    ScriptRunDay_ = day;
    LastActionKey.clear(); // so an action at the same minute as one of an earlier run runs
}

void tdMain::EndScriptMode() {
    ScriptOn = false;
    ScriptRunStarted_ = false;
}

void tdMain::ExecuteScriptAction(int i) {
    if (i < 1 || i > Script.Count()) {
        return;
    }
    const zAction& action = *Script.Item(i - 1);
    const QString key = TimeKey(action.Time);
    // Once each and in the order of the day: found at every tick of its minute, an action
    // runs at the first, and none earlier than the last one run comes again.
    if (key <= LastActionKey) {
        return;
    }
    LastActionKey = key;

    switch (action.Kind) {
    case kActionMuteOn:
        if (!MutesNowhere()) {
            Muted = true;
            RadioCard->Mute();
            ShowMuteState();
        }
        break;
    case kActionMuteOff:
        Muted = false;
        RadioCard->Unmute();
        ShowMuteState();
        break;
    case kActionBeep: {
        const auto& beep = static_cast<const zBeep&>(action);
        BeepCount = beep.Count;
        BeepFrequency = beep.Frequency;
        BeepDuration = beep.Duration;
        BeepIndex = 1;
        Beeper->start(); // the first tone one second from now
        break;
    }
    case kActionVolume: {
        // Level 20 is the slider's full range, as the editor's 5 % a level promises.
        const auto& volume = static_cast<const zVolume&>(action);
        const int level = qBound(0, int(volume.Volume), kScriptVolumeMax);
        const int span = sVolume->maximum() - sVolume->minimum();
        sVolume->setValue(sVolume->minimum() +
                          int(std::nearbyint(double(span) * level / kScriptVolumeMax)));
        break;
    }
    case kActionJumpTo: {
        const auto& jump = static_cast<const zJumpTo&>(action);
        TuneTo(jump.Band, false, jump.Frequency);
        StereoOn = !jump.Stereo;
        Actions_Stereo();
        break;
    }
    case kActionPreset: {
        const auto& preset = static_cast<const zPreset&>(action);
        if (preset.Preset >= 1 && preset.Preset <= kPresetCount && Favorites[preset.Preset].Used) {
            SelectPreset(preset.Preset, true);
            StereoOn = !preset.Stereo;
            Actions_Stereo();
        }
        break;
    }
    case kActionOff: {
        RadioCard->Mute();
        QPointer<tdMain> self(this);
        if (!close() && self) {
            // The user kept the program ("Not exit"): the indicators tell the radio as it is.
            Muted = RadioCard->Muted;
            ShowMuteState();
        }
        break;
    }
    default:
        break;
    }
}

void tdMain::StartSleepTimer() {
    TSleep->start();
    SleepEnd_ = Now().addMSecs(TSleep->interval());
}

void tdMain::EndSleepDueOnWallClock(const QDateTime& now) {
    if (!TSleep->isActive() || !SleepEnd_.isValid()) {
        return;
    }
    // A clock set back brings the end no later than the timer's own, so that a suspend after it
    // is not held back by the hours the clock went back.
    SleepEnd_ = std::min(SleepEnd_, now.addMSecs(TSleep->remainingTime()));
    if (now >= SleepEnd_) {
        StartSleepTimer(); // as after the timer's own tick: the next one a full sleep time on
        TSleepTimer();
    }
}

void tdMain::ClockTimer() {
    const QDateTime now = Now();
    ShowClock(now);
    EndSleepDueOnWallClock(now);
    const int hour = now.time().hour();
    const int minute = now.time().minute();
    if (ScriptOn) {
        if (!ScriptRunStarted_) {
            BeginScriptRun(now.date());
        }
        // The run ends after the minute of its last action, also when that was the day's
        // last minute or the clock missed it: a new day does not run the script again.
        const int i =
            now.date() != ScriptRunDay_ ? Script.Count() + 1 : FindScriptAction(hour, minute);
        if (i > Script.Count()) {
            EndScriptMode();
            RefreshScriptMode();
        } else if (i >= 1) {
            ExecuteScriptAction(i);
        }
        return;
    }
    ScriptRunStarted_ = false;
    // An armed alarm fires at the next tick of its minute, whenever it was armed, and then
    // disarms itself.
    if (AlarmOn && AlarmStation != 0 && hour == AlarmHour && minute == AlarmMinute) {
        SelectPreset(AlarmStation, true);
        AlarmOn = false;
        RefreshAlarm();
    }
}

void tdMain::TSleepTimer() {
    // The programming mode holds the sleep until a full sleep time after it has ended.
    if (ScriptOn) {
        SleepEnd_ = Now().addMSecs(TSleep->interval());
        return;
    }
    if (!MutesNowhere()) {
        Muted = true;
        RadioCard->Mute();
        ShowMuteState();
    }
    SleepOn = false;
    RefreshSleep();
    TSleep->stop();
}

void tdMain::BeeperTimer() {
    if (ScriptOn && BeepIndex <= BeepCount) {
        RunTone(BeepFrequency, BeepDuration);
        ++BeepIndex;
    } else {
        Beeper->stop();
    }
}

void tdMain::Actions_Alarm() {
    if (Refuses(Command::Alarm)) {
        return;
    }
    if (!AnyPresetUsed(Favorites)) {
        SuspendTimers();
        ShowWarning(this, QStringLiteral("Presets aren't defined"), MsgIcon::Error, true);
        ResumeTimers();
        return;
    }
    if (AlarmOn) {
        AlarmOn = false;
    } else {
        RunDialog(DialogKind::Plain, [this] {
            tdAlarm dAlarm(Favorites, CurrentPreset, *RadioCard, this);
            dAlarm.AlarmHour = AlarmHour;
            dAlarm.AlarmMinute = AlarmMinute;
            dAlarm.AlarmStation = AlarmStation;
            if (ExecDialog(dAlarm) != QDialog::Accepted) {
                return false;
            }
            AlarmHour = dAlarm.AlarmHour;
            AlarmMinute = dAlarm.AlarmMinute;
            AlarmStation = dAlarm.AlarmStation;
            AlarmOn = true;
            return true;
        });
    }
    RefreshAlarm();
}

void tdMain::Actions_Sleep() {
    if (Refuses(Command::Sleep)) {
        return;
    }
    if (SleepOn) {
        SleepOn = false;
        TSleep->stop();
    } else {
        int minutes = 0;
        const bool ok = RunDialog(DialogKind::Plain, [this, &minutes] {
            tdSnooze dSnooze(this);
            dSnooze.Minutes = SleepMinutes;
            if (ExecDialog(dSnooze) != QDialog::Accepted) {
                return false;
            }
            minutes = dSnooze.Minutes;
            return true;
        });
        if (ok) {
            // Started after the protocol has given the timers back, so the sleep time counts
            // from the dialog's closing.
            TSleep->setInterval(minutes * kMillisecondsPerMinute);
            StartSleepTimer();
            SleepOn = true;
            SleepMinutes = static_cast<std::uint8_t>(minutes);
        }
    }
    RefreshSleep();
}

void tdMain::Actions_Prog() {
    if (Refuses(Command::Scripting)) {
        return;
    }
    if (ScriptOn) {
        EndScriptMode(); // the script stays
    } else {
        OpenScriptEditor(); // on OK the mode goes on with the edited script
    }
    RefreshScriptMode();
}

} // namespace veltora
