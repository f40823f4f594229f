#pragma once

// The running window as a dialog sees it, over a card of the test's own: a dialog that takes a
// host is built and driven without a main window.
#include "dialogs/DialogHost.h"
#include "radiocard/RadioCard.h"

#include <cstdint>

namespace veltora::test {

class FakeDialogHost final : public tDialogHost {
public:
    explicit FakeDialogHost(TRadioCard& card)
        : card_(card) {}

    TRadioCard& RadioCard() override { return card_; }
    bool StopRequest() const override { return stopRequest; }
    void SetStopRequest(bool on) override { stopRequest = on; }
    bool ClosePending() const override { return closePending; }
    bool SessionEnding() const override { return sessionEnding; }
    void CancelPendingClose() override { closePending = false; }
    std::uint8_t& CurrentPreset() override { return currentPreset; }
    bool Muted() const override { return muted; }

    bool stopRequest = false;
    bool closePending = false;
    bool sessionEnding = false;
    std::uint8_t currentPreset = 0;
    bool muted = false;

private:
    TRadioCard& card_;
};

} // namespace veltora::test
