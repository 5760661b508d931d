#pragma once
#include <cstdint>

using Colour = uint32_t;   // 0x00BBGGRR

struct WaveView {
    float minValue;
    float maxValue;
};

enum ControlKind : int8_t {
    kindButton = 2,
    kindVSlider = 4,
    kindKnob = 7,
    kindLabel = 8,
    kindTextField = 9,
    kindWaveView = 11,
};
constexpr uint8_t hiddenBit = 0x80;
constexpr uint32_t styleCommand = 1u;

struct ScaledRect {
    int32_t left, top, width, height;
    int8_t fontHeight;
};

// One control of the editor: a plain record in a singly linked list that the
// painter and the hit test walk in order.
struct ControlNode {
    int8_t kind;
    int8_t fontHeight;
    uint8_t dirty;
    char* text;
    uint32_t style;
    int32_t x, y, width, height;
    Colour faceColour;
    Colour inkColour;
    int32_t index;
    int32_t span;
    int32_t textCapacity;
    float value;
    const float* stepValues;
    WaveView* waveView;
    ControlNode* next;

    bool hidden() const { return kind < 0; }
    ScaledRect scaledRect(float scale) const;
};

constexpr int kPanelNodes = 18;
