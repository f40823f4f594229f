#pragma once

#include <cstdint>

namespace veltora {

class TRadioCard;

// What the station dialogs and the editors need of the running main window while they are open;
// the main window implements it. Everything else a dialog reads comes through its constructor.
class tDialogHost {
public:
    // The program's one radio card, which the dialog plays.
    virtual TRadioCard& RadioCard() = 0;
    // The window's stop request: its stop command, a close and a lost device set it; a dialog's
    // scan ends at its next step. A dialog's scan clears it as it starts (a stop left from an
    // earlier scan is not meant for it); a pending close is asked for apart (ClosePending).
    virtual bool StopRequest() const = 0;
    virtual void SetStopRequest(bool on) = 0;
    // A close or a session end waits for the dialog to unwind: its loop ends, it closes.
    virtual bool ClosePending() const = 0;
    // The session is ending: the dialog closes without asking.
    virtual bool SessionEnding() const = 0;
    // The user chose to stay in the dialog when its close asked: a close of the program that
    // was waiting for the dialog is given up, and the program goes on as before it.
    virtual void CancelPendingClose() = 0;
    // The window's current preset (0 = none), which the organiser's drops change at once.
    virtual std::uint8_t& CurrentPreset() = 0;
    // The window's mute state as it is now: the card's mixer line may change it while a dialog
    // is open, and the script editor leaves the card muted or not as it says at the close.
    virtual bool Muted() const = 0;

protected:
    ~tDialogHost() = default;
};

} // namespace veltora
