#pragma once

#include "dialogs/DialogHost.h"
#include "radiocard/RadioCard.h"

#include <cstdint>

namespace veltora::test {

// The running window as a dialog sees it, without a window: a card and the flags a test sets.
class FakeDialogHost final : public tDialogHost {
public:
    explicit FakeDialogHost(TRadioCard& card)
        : card_(card) {}

    TRadioCard& RadioCard() override { return card_; }
    bool StopRequest() const override { return stop; }
    void SetStopRequest(bool on) override { stop = on; }
    bool ClosePending() const override { return closing; }
    bool SessionEnding() const override { return ending; }
    std::uint8_t& CurrentPreset() override { return current; }

    bool stop = false;
    bool closing = false;
    bool ending = false;
    std::uint8_t current = 0;

private:
    TRadioCard& card_;
};

} // namespace veltora::test
