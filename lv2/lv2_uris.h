#pragma once
// The project's own URIs for the LV2 bundle, and the bundle's file names.
#define KOR_LV2_URI "urn:kor:kor041"
#define KOR_LV2_UI_URI KOR_LV2_URI "#ui"
// State key of the 436-byte patch record.
#define KOR_LV2_PATCH_URI KOR_LV2_URI "#patch"
// The program name, set from the editor's name field through a patch:Set on
// the MIDI input (the patch record comes the same way from the editor's Load).
#define KOR_LV2_PROGRAM_NAME_URI KOR_LV2_URI "#programName"
#define KOR_LV2_PRESET_URI_PREFIX KOR_LV2_URI "#program"
// MIDI learning between the UI and the plug-in (learn_messages.h), each a
// patch:Set: the UI arms learning for a parameter or forgets its controller
// (an atom:Int parameter index, on the MIDI input); the plug-in tells the
// learned map and each value a learned controller gave (atom:Chunk records,
// on the notification output).
#define KOR_LV2_LEARN_URI KOR_LV2_URI "#learn"
#define KOR_LV2_FORGET_URI KOR_LV2_URI "#forget"
#define KOR_LV2_LEARNED_URI KOR_LV2_URI "#learned"
#define KOR_LV2_LEARNED_MOVE_URI KOR_LV2_URI "#learnedMove"

#include <cstdint>
#include "synth_core.h"

// Port indices: control port i is parameter i, then the MIDI input, the
// two audio outputs, the host's free-wheeling flag and the notification
// output that carries the sound to the UI (added last, so the ports before
// them keep their numbers).
constexpr uint32_t kMidiInputPort = kParams;
constexpr uint32_t kLeftOutputPort = kParams + 1;
constexpr uint32_t kRightOutputPort = kParams + 2;
constexpr uint32_t kFreeWheelPort = kParams + 3;
constexpr uint32_t kNotifyOutputPort = kParams + 4;
constexpr uint32_t kPortCount = kParams + 5;
// The buffer the notification output asks of a host: the sequence with one
// patch:Set of the whole record (520 bytes), the learned map (208) and a
// learned value of every parameter (64 each) and room to spare. Whatever
// does not fit goes in a later run.
constexpr uint32_t kNotifyMinimumSize = 4096;

constexpr const char* kPluginBinary = "kor041.so";
constexpr const char* kUiBinary = "kor041_ui.so";
