#pragma once
#include <string>

// The path the core takes as its module's, so that it finds the factory
// presets in preset/ beside it: the program itself where preset/ lies beside
// it (the build tree, the release archives), otherwise <prefix>/share/kor041
// for a program installed into <prefix>/bin.
std::string applicationDataPath();
