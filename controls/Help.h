#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace veltora {

// The topics of the help file, one anchor each; every window's Help button opens its own.
namespace HelpTopic {
inline constexpr QLatin1String Welcome{"Welcome"};                                 // main window
inline constexpr QLatin1String TuningTheConfiguration{"Tuning_the_configuration"}; // settings
inline constexpr QLatin1String TuningRadioFrequency{"Tuning_radio_frequency"};     // jump to
inline constexpr QLatin1String SetSignalStrenght{"Set_Signal_Strenght"};           // threshold
inline constexpr QLatin1String TheOrganizer{"The_organizer"};
inline constexpr QLatin1String TheScanner{"The_scanner"};
inline constexpr QLatin1String VolumeControls{"Volume_controls"}; // mixer
inline constexpr QLatin1String Scripting{"Scripting"};            // script editor
inline constexpr QLatin1String EditPresets{"Edit_presets"};       // presets editor
inline constexpr QLatin1String SleepFunction{"Sleep_function"};
inline constexpr QLatin1String TheAlarmFunction{"The_Alarm_function"};
} // namespace HelpTopic

// Every topic above, in the order the help file lists them.
QStringList HelpTopics();

// The name of the help file beside the program.
inline constexpr QLatin1String kHelpFileName{"Veltora.html"};

// The program's help file, set once at start (the program folder's Veltora.html).
void SetHelpFile(const QString& path);
QString HelpFile();

// Shows the help file at the topic's anchor in the help window; a missing file is reported.
// The window belongs to the parent's window while that is a dialog, so that it can be read and
// closed while the dialog is open, and stays open after the dialog has gone. It first opens over
// the parent's window, frame and all on that window's screen; Escape closes it.
void ShowHelpTopic(QWidget* parent, const QString& topic);

// The help window while it is open, else null.
QWidget* HelpWindow();

// Tests record the topics themselves; an empty function restores the real help window.
using HelpHandler = std::function<void(const QString& topic)>;
void SetHelpHandlerForTesting(HelpHandler handler);

} // namespace veltora
