#pragma once
#include <cstdio>
#include "vst3_host.h"

// What a VST3 host learns of the class: the factory's class information,
// the buses, the parameters it shows and the factory programs by number.
void printVst3Info(const Vst3Module& module, Vst3Instance& instance, FILE* out);
