#pragma once
#include <string>

// The full path of the module file this code was loaded from; empty when
// the loader does not say.
std::string pathOfThisModule();
