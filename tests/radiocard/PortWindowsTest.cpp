// The ports the tuner asks the kernel for at start: each port-driven model's window at each of
// its addresses, exactly wide enough for what its protocol reads and writes there.
#include "radiocard/CardModels.h"
#include "radiocard/RadioCard.h"
#include "support/EmulatedRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace veltora;
using namespace veltora::test;

namespace veltora {
// Found by the test's messages through the argument's namespace.
[[maybe_unused]] static void PrintTo(const PortRange& r, std::ostream* os) {
    *os << std::hex << "0x" << r.first << "+" << std::dec << r.count;
}
} // namespace veltora

namespace {

// Everything a user can make the card do.
void EveryOperation(TRadioCard& card) {
    card.Open();
    card.Tune(true, bFM, 98.5);
    card.TuneStatus(0);
    VolumeAndMuteOperations(card);
    card.Tune(false, bFM, 98.5);
    card.TuneStatus(0);
    card.Close();
}

} // namespace

TEST(PortWindows, AreTheModelsAddressesAndNoOtherPort) {
    const std::vector<PortRange> expected = {{0x20C, 4}, {0x30C, 4}, {0x350, 16}};
    EXPECT_EQ(ModelPortWindows(), expected);
}

// A window too narrow would let a protocol hit a port the grant left shut (EPrivilege in the
// middle of a command); one too wide would open a port no card needs.
TEST(PortWindows, HoldEveryPortTheProtocolsUseAndNoMore) {
    const std::vector<PortRange> windows = ModelPortWindows();
    for (const tModel model : {mRadioTrack, mRA300, mZoltrix, mAztech}) {
        const tDevCap cap = DefaultDevCaps()[model];
        for (int index = 1; index <= cap.PortCount; ++index) {
            EmulatedRig rig(model, index);
            rig.Tuner().stations.push_back({98.5, true}); // the status reads the whole block
            auto card = rig.MakeCard();
            EveryOperation(*card);
            std::set<std::uint16_t> used;
            for (const PortOp& op : rig.ports.Trace()) {
                if (op.kind != PortOp::kWait) {
                    used.insert(op.port);
                }
            }
            const std::string what = cap.Name.toStdString() + " at " + std::to_string(index);
            ASSERT_FALSE(used.empty()) << what;
            const PortRange window{rig.address, cap.PortWindow};
            EXPECT_EQ(*used.begin(), window.first) << what;
            EXPECT_EQ(*used.rbegin(), window.first + window.count - 1) << what;
            for (const std::uint16_t port : used) {
                EXPECT_TRUE(std::any_of(windows.begin(), windows.end(),
                                        [port](const PortRange& w) { return w.Contains(port); }))
                    << what << ": port " << std::hex << port;
            }
        }
    }
}
