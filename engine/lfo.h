#pragma once

// The shared LFO steps through the sine table by kLfoStep table samples a
// frame; the tables hold a tenth of a second, so it runs at about 2 Hz. It
// scales every voice's modulation depth by 1 + kLfoDepth * sine, at most
// kLfoPeak. Constants only: the instruction-set files see this header too.
constexpr float kLfoStep = 0.2f;
constexpr float kLfoDepth = 0.1f;
constexpr float kLfoPeak = 1.0f + kLfoDepth;
static_assert(kLfoPeak == 1.1f, "the largest LFO factor is 1.1 exactly as a float");
