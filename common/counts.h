#pragma once

// The fixed sizes every layer agrees on.
constexpr int kParams = 29;     // automatable parameters
constexpr int kVoices = 16;     // voices in the engine's pool
constexpr int kNotes = 128;     // MIDI notes
constexpr int kChannels = 16;   // MIDI channels
