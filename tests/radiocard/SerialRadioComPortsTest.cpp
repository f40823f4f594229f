/*
 * Checks the COM-number helpers against a pseudo-terminal mapped to COM2. ComPortNumber clamps any
 * number onto pnCOM1 to pnCOM16, and ComPortAvailable is true only for a mapped device that nobody
 * holds, releasing it after the probe.
 */
#include "radiocard/ComPorts.h"

#include "support/PtyRadio.h"

#include <gtest/gtest.h>

namespace veltora::test {
namespace {

TEST(SerialRadioComPortsTest, ComPortNumberMapsComNumbersOntoIdentifiers) {
    const struct {
        int com;
        TComPortNumber id;
    } cases[] = {{1, pnCOM1}, {2, pnCOM2}, {8, pnCOM8}, {16, pnCOM16}, {0, pnCOM1}, {17, pnCOM16}};
    for (const auto& c : cases) {
        EXPECT_EQ(ComPortNumber(c.com), c.id) << "COM" << c.com;
    }
}

TEST(SerialRadioComPortsTest, ComPortAvailableOnlyForAFreeExistingPort) {
    PtyRadio radio;
    ASSERT_TRUE(radio.Ok());
    ScopedComPortMap map{{{2, radio.SlavePath()}}};

    EXPECT_TRUE(ComPortAvailable(2));
    EXPECT_TRUE(ComPortAvailable(2)) << "the probe let the port go";
    EXPECT_FALSE(radio.SlaveHeld());
    EXPECT_FALSE(ComPortAvailable(3)) << "missing device";
    // Outside 1 to 16 the port is unavailable, not clamped as ComPortNumber would do.
    EXPECT_FALSE(ComPortAvailable(0));
    EXPECT_FALSE(ComPortAvailable(17));

    auto held = MakeSystemCommPortDriver();
    held->SetComPort(ComPortNumber(2));
    ASSERT_TRUE(held->Connect());
    EXPECT_FALSE(ComPortAvailable(2)) << "held by this program";
    held->Disconnect();
    EXPECT_TRUE(ComPortAvailable(2));
}

} // namespace
} // namespace veltora::test
