/*
 * Brings a CLAP instance from session settings to a playable state and passes it MIDI blocks.
 * prepareClapInstance reads the chunk and checks the parameter indices before it activates
 * anything, so bad settings fail early. ClapPlayer::process then converts each block's events and
 * hands them on.
 */
#include "clap_render.h"

bool prepareClapInstance(ClapInstance& instance, const SessionSettings& settings, std::string& error) {
    if (!instance.plugin) {
        error = "no instance";
        return false;
    }
    std::vector<uint8_t> chunk;
    if (!settings.checkAndReadChunk(chunk, error)) return false;
    // Without the params extension the count is 0, so the loop below refuses any parameter; later
    // code can then use instance.params unchecked.
    const uint32_t paramCount = instance.params ? instance.params->count(instance.plugin) : 0;
    for (const auto& p : settings.params) {
        // The cast also catches negative indices: -1 becomes 4294967295.
        if (uint32_t(p.first) >= paramCount) {
            error = "parameter " + std::to_string(p.first) + " does not exist (the module has " +
                    std::to_string(paramCount) + ")";
            return false;
        }
    }
    if (!instance.activate(settings.sampleRate, uint32_t(settings.blockSize))) {
        error = "the module refused to activate at " + std::to_string(settings.sampleRate) + " Hz";
        return false;
    }
    // Program 0 or below loads nothing and leaves the instance as it was activated.
    if (settings.program > 0 && !instance.loadProgram(settings.program)) {
        error = "program " + std::to_string(settings.program) + " does not exist";
        return false;
    }
    if (!settings.chunkPath.empty() && !instance.loadState(chunk)) {
        error = settings.chunkPath + " is not a state the module accepts (" + std::to_string(chunk.size()) +
                " bytes; a kor041 patch record has 436)";
        return false;
    }
    std::vector<ClapEventStore> values;
    for (const auto& p : settings.params) {
        clap_param_info info{};
        // Settings name a parameter by index, but events address it by id, so the index is looked
        // up first.
        instance.params->get_info(instance.plugin, uint32_t(p.first), &info);
        values.push_back(clapParamEvent(CLAP_EVENT_PARAM_VALUE, 0, info.id, p.second));
    }
    if (!values.empty()) instance.flush(values);
    return true;
}

void ClapPlayer::process(EventList& list, float* const* outputs, int32_t frames) {
    events.clear();
    // Events keep the list's order, which must already be by time. The casts restore bytes held as
    // char, so -112 becomes 0x90 again where char is signed.
    for (const VstMidiEvent& e : list.events)
        events.push_back(clapMidiEvent(uint32_t(e.deltaFrames), uint8_t(e.midiData[0]), uint8_t(e.midiData[1]),
                                       uint8_t(e.midiData[2])));
    instance.process(events, outputs[0], outputs[1], uint32_t(frames));
}
