#pragma once

// The core's storage for the editor's nodes (the editor lays them all out):
// parameterControls and parameterCaptions are indexed by the parameter
// (ParameterIndex, parameter_table.h), panelNodes by these slots, the ones
// that the parameter and patch operations and the editor's commands touch.
enum PanelSlot : int {
    kModulationTitle = 6,   // the "Modulation" title, where Show volumes writes
    kChorusTitle = 10,      // "Chorus" or "Wave form": the title over the shared rectangle
    kFormNameNode = 14,     // the label showing the form preset's name
    kWaveViewNode = 17,     // the waveform view
};
