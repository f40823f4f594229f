#pragma once

#include "tunerdata/KeyCommands.h"

#include <QSize>
#include <array>
#include <span>

namespace veltora {

// A control's place in a layout template, in design pixels; a width or height of -1 is not
// copied.
struct TemplatePlace {
    const char* control; // the control's name in the main window
    int left;
    int top;
    int width = -1;
    int height = -1;
};

// One display mode of the main window: the layout template it copies and how it is chosen.
struct DisplayTemplate {
    const char* name;     // the template's name
    const char* caption;  // in both menus
    const char* mainItem; // the main menu's item
    const char* trayItem; // the tray menu's item
    TKeyCommand key;
    QSize client; // the template's client size
    bool tuner;   // groups shown
    bool presets;
    bool volume;
    bool functionButtons;
    // The function buttons' block: MTE ALM SLP PRG from (left, top), CLR MEM STR OFF a row
    // below; left -1: the template does not place them.
    int buttonsLeft;
    int buttonsTop;
    std::span<const TemplatePlace> places; // everything else it places
};

constexpr int kFunctionButtonPitch = 45; // from one button's left to the next
constexpr int kFunctionRowPitch = 21;    // from the upper row's top to the lower's

// Indexed by the display mode 0..5.
extern const std::array<DisplayTemplate, 6> kDisplayTemplates;

} // namespace veltora
