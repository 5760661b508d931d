#pragma once
// The mouse actions both editor pictures are taken after: the Linux headless
// reference and the Windows editor under Wine perform exactly these.
#include <cstdint>

struct EditorAction {
    enum Kind { click, drag } kind;
    int32_t x, y, toX, toY;
};

// Range knob dragged 40 pixels up (+0.2 of its range); the modulation-mode
// button stepped once; component slider A pressed at the top of its travel
// (value 1); amplifier attack slider pressed at its bottom (value 0).
constexpr EditorAction kEditorScript[] = {
    {EditorAction::drag, 92, 110, 92, 70},
    {EditorAction::click, 34, 110, 0, 0},
    {EditorAction::click, 142, 32, 0, 0},
    {EditorAction::click, 82, 400, 0, 0},
};
