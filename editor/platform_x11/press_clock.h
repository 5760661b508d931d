#pragma once
#include <cstdint>

// The time the double-click filter gives a press. The window system stamps
// each press with its own clock, which no one can move; a test that works
// the editor through a real X server sets a clock of its own here, so that
// clicks meant to stay apart need no wait of a double-click time between
// them. Read on the user-interface thread at each press.
struct PressClock {
    uint64_t (*nowMs)(void* context);
    void* context;
};

// Null but in tests; while it is null, the X server's time of the press counts.
extern const PressClock* pressClock;
