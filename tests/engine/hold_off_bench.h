#pragma once
#include <cstdint>

// Prints how long Form changes hold rendering off at 44.1 and 192 kHz.
void printFormChangeHoldOff(int32_t changes);
