#pragma once
#include <cstdint>

// Prints what Form changes cost the audio thread (blocks it was kept from
// rendering, its median and worst render call) and the writer (its whole
// change), at 44.1 and 192 kHz, on one core and on two, each with and
// without a busy thread on the writer's core.
void printFormChangeHoldOff(int32_t changes);
