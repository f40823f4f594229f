/*
 * Holds the layout data of the six display modes. Each entry names its menu items and key command,
 * gives the client size and which groups are shown, and places the function buttons by their
 * block's corner. It also points at a small array that moves the groups and volume controls; a
 * width or height left at -1 is not changed.
 */
#include "mainwindow/DisplayTemplates.h"

namespace veltora {

namespace {

// Only the volume group and its slider are given a size here; the presets and tuner groups are
// only moved.
constexpr TemplatePlace kComplete[] = {
    {"gpVolume", 301, 73, 133, 47}, {"sVolume", 3, 15, 85}, {"btMixer", 90, 19},
    {"gpPresets", 0, 73},           {"gpTuner", 301, -2},
};
constexpr TemplatePlace kTuner[] = {{"gpTuner", 301, -2}};
constexpr TemplatePlace kPresets[] = {{"gpPresets", 0, 73}};
// A narrower volume group (119 wide), a shorter slider (75) and the mixer button at 80 fit the
// 301-wide modes.
constexpr TemplatePlace kVolumeButtons[] = {
    {"gpVolume", 0, 73, 119, 47}, {"sVolume", 3, 15, 75}, {"btMixer", 80, 19}};
// The presets group stays where every template places it, at (0, 73).
constexpr TemplatePlace kVolumeButtonsPresets[] = {
    {"gpVolume", 0, 121, 119, 47}, {"sVolume", 3, 15, 75}, {"btMixer", 80, 19}};

} // namespace

// Ordered by the display-mode index, not by the TStyle number: mode 1 is TStyle5, which shows only
// the display, places nothing and has -1 for the buttons. For example, mode 4's buttons start at
// (121, 78), its second button is at 121 + 45 = 166, and its lower row is at 78 + 21 = 99.
const std::array<DisplayTemplate, 6> kDisplayTemplates = {{
    {"TStyle0",
     "Complete",
     "msComplete",
     "tsmComplete",
     cmComplete,
     {615, 121},
     true,
     true,
     true,
     true,
     436,
     78,
     kComplete},
    {"TStyle5",
     "Display",
     "msMinimal",
     "tsmMinimal",
     cmMinimal,
     {301, 74},
     false,
     false,
     false,
     false,
     -1,
     -1,
     {}},
    {"TStyle1",
     "Display + tuner",
     "msMinTuner",
     "tsmMinTuner",
     cmMinimalTuner,
     {615, 73},
     true,
     false,
     false,
     false,
     -1,
     -1,
     kTuner},
    {"TStyle2",
     "Display + presets",
     "msMinPresets",
     "tsmMinPresets",
     cmMinimalFavs,
     {300, 121},
     false,
     true,
     false,
     false,
     -1,
     -1,
     kPresets},
    {"TStyle3",
     "Display + volume + buttons",
     "msMinVolBtn",
     "tsmMinVolBtn",
     cmMinimalVolBtn,
     {301, 121},
     false,
     false,
     true,
     true,
     121,
     78,
     kVolumeButtons},
    {"TStyle4",
     "Display + volume + buttons + presets",
     "msMinVolBtnPre",
     "tsmMinVolBtnPre",
     cmMinimalVolBtnPre,
     {301, 169},
     false,
     true,
     true,
     true,
     121,
     126,
     kVolumeButtonsPresets},
}};

} // namespace veltora
