#pragma once

// What every journey on a desktop of its own does around its steps: a folder for its logs and
// pictures, and, on a failure, a picture of the screen and where to look.
#include "Desktop.h"
#include "Tuner.h"

#include <QString>
#include <optional>

namespace veltora::test {
class PtyRadio;
}

namespace veltora::e2e {

// The journey's own folder under the end-to-end folder, named prefix-testname, made anew.
// Empty when it cannot be made.
QString JourneyFolder(const QString& prefix);

// Why a journey under a window manager cannot run here (a missing program); empty: it can.
QString MissingForWindowManager();

// At the end of a journey that failed while the tuner still runs: the failure's account.
void ReportFailureAtEnd(const Desktop& desktop, Tuner& tuner);

// Adds the failure's account to the test: the screen saved as failure.png, and the tuner's report.
void ReportFailure(const Desktop& desktop, const Tuner& tuner);

// The program ended by its display going away (the X server or the compositor ended) as by a
// session end: with the exit status 0, the station saved, the radio switched off (its port
// closed and the port's lock gone) and tuned no more, and the toolkit's account of the end (the
// start of its warning) in the program's output.
void ExpectTheDisplaysEndEndedTheSession(const std::optional<int>& status,
                                         const TunerFolder& folder, const test::PtyRadio& radio,
                                         const QString& station, const char* toolkitSays);

} // namespace veltora::e2e
