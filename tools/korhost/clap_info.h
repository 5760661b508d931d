#pragma once
// What korhost info shows of a CLAP module: the descriptor, the parameters
// and the presets its preset-discovery factory lists (by load key).
#include <cstdio>
#include "clap_host.h"

void printClapInfo(const ClapModule& module, ClapInstance& instance, FILE* out);
