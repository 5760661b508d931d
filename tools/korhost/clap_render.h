#pragma once
// Songs through a CLAP plug-in: the same schedule renderSong plays into a VST
// instance, with the CLAP module's own ways of taking a program, a saved
// state and parameter values.
#include <string>
#include "clap_host.h"
#include "render.h"

// Activates at the session's rate and block size, then the program (through
// preset-load), the chunk file (as the plug-in's state, which it must accept)
// and the parameters (through params.flush, each value in the parameter's
// own units), in that order.
bool prepareClapInstance(ClapInstance& instance, const SessionSettings& settings, std::string& error);

// The CLAP instance for renderSong: MIDI messages as MIDI events at their
// frames, programs through preset-load between blocks.
struct ClapPlayer : SongPlayer {
    ClapInstance& instance;
    std::vector<ClapEventStore> events;

    explicit ClapPlayer(ClapInstance& i) : instance(i) {}
    int32_t outputCount() const override { return 2; }
    void start() override { instance.startProcessing(); }
    void stop() override {
        instance.stopProcessing();
        instance.deactivate();
    }
    bool selectProgram(int32_t program) override { return instance.loadProgram(program); }
    void process(EventList& list, float* const* outputs, int32_t frames) override;
};
