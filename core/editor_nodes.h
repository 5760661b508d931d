#pragma once

// Positions in the engine's control storage that the parameter and patch
// operations touch directly (the editor lays the nodes out).
constexpr int kModeButton = 5;       // parameterControls: the modulation-mode button
constexpr int kFormNameNode = 14;    // panelNodes: the label showing the form preset's name
constexpr int kWaveViewNode = 17;    // panelNodes: the waveform view
