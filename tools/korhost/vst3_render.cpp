/*
 * Turns session settings and MIDI events into VST3 input. prepareVst3Instance checks the settings,
 * activates the instance and leaves the program and parameter points in instance.changes;
 * Vst3Player::process adds a block's notes and controller points to the same instance and runs it.
 * A selected program also goes into that change list, so it waits for the next processed block.
 */
#include "vst3_render.h"

using namespace vst3;

namespace {

// The program parameter's value for bank slot `program`; the plug-in lists
// the factory programs, slot 1 first.
bool programValue(Vst3Instance& instance, int32_t program, double& value) {
    ParamID id = 0;
    int32_t steps = 0;
    if (!instance.programParameter(id, steps) || program < 1 || program > steps + 1) return false;
    // Slots spread evenly over 0..1: with 4 steps there are 5 slots, and slot 3 gives 2 / 4 = 0.5.
    // With 0 steps only slot 1 passes the check above, and the test avoids dividing by zero.
    value = steps > 0 ? double(program - 1) / steps : 0.0;
    return true;
}

bool queueProgram(Vst3Instance& instance, int32_t program) {
    ParamID id = 0;
    int32_t steps = 0;
    double value = 0.0;
    if (!programValue(instance, program, value) || !instance.programParameter(id, steps)) return false;
    instance.changes.add(id, 0, value);
    return true;
}

}  // namespace

bool prepareVst3Instance(Vst3Instance& instance, const SessionSettings& settings, std::string& error) {
    if (!instance.component) return error = "no instance", false;
    std::vector<uint8_t> chunk;
    // The chunk file and the parameter list are checked first, so an error in either is reported
    // before activate is called.
    if (!settings.checkAndReadChunk(chunk, error)) return false;
    const int32_t count = instance.controller->getParameterCount();
    for (const auto& p : settings.params) {
        ParameterInfo info{};
        if (p.first < 0 || p.first >= count || instance.controller->getParameterInfo(p.first, info) != kResultOk ||
            !(info.flags & kCanAutomate))
            return error = "parameter " + std::to_string(p.first) + " does not exist", false;
    }
    if (!instance.activate(settings.sampleRate, settings.blockSize))
        return error = "the module refused to process at " + std::to_string(settings.sampleRate) + " Hz", false;
    double value = 0.0;
    // A program of 0 or less means none was asked for. A bad number fails here, before loadState
    // touches the plug-in; the value itself is worked out again when the program is queued.
    if (settings.program > 0 && !programValue(instance, settings.program, value))
        return error = "program " + std::to_string(settings.program) + " does not exist", false;
    if (!settings.chunkPath.empty() && !instance.loadState(chunk))
        return error = settings.chunkPath + " is not a state the module accepts (" + std::to_string(chunk.size()) +
                       " bytes; a kor041 patch record has 436)",
               false;
    if (settings.program > 0) queueProgram(instance, settings.program);
    for (const auto& p : settings.params) instance.changes.add(ParamID(p.first), 0, p.second);
    return true;
}

bool Vst3Player::selectProgram(int32_t program) { return queueProgram(instance, program); }

void Vst3Player::process(EventList& list, float* const* outputs, int32_t frames) {
    for (const VstMidiEvent& e : list.events) {
        const uint8_t status = uint8_t(e.midiData[0]);
        const uint8_t d1 = uint8_t(e.midiData[1]) & 0x7F;
        const uint8_t d2 = uint8_t(e.midiData[2]) & 0x7F;
        const int16_t channel = int16_t(status & 0x0F);
        const int32_t kind = status & 0xF0;
        if (kind == 0x90 || kind == 0x80) {
            instance.events.events.push_back(
                vst3NoteEvent(kind == 0x90, e.deltaFrames, channel, int16_t(d1), float(d2) / 127.0f));
            continue;
        }
        // Other message kinds are dropped, as are controllers when the plug-in has no MIDI
        // mapping.
        if ((kind != 0xB0 && kind != 0xE0) || !instance.midi) continue;
        ParamID id = 0;
        const int16_t controller = kind == 0xE0 ? kPitchBend : int16_t(d1);
        if (instance.midi->getMidiControllerAssignment(0, channel, controller, id) != kResultOk) continue;
        // Pitch bend joins two 7-bit halves, high half in d2: the centre, d2 = 64 and d1 = 0,
        // gives 8192 / 16383, just over 0.5.
        const double value = kind == 0xE0 ? double((d2 << 7) | d1) / 16383.0 : double(d2) / 127.0;
        instance.changes.add(id, e.deltaFrames, value);
    }
    instance.process(outputs[0], outputs[1], frames);
}
