#pragma once
#include <cstdint>

// Prints what Form changes cost the audio thread (its longest wait, its
// median and worst block) and how long they hold rendering off, at 44.1 and
// 192 kHz, on one core and on two, each with and without a busy thread on
// the writer's core.
void printFormChangeHoldOff(int32_t changes);
