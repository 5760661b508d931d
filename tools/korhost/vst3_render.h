#pragma once
// Songs through a VST3 plug-in: the same schedule renderSong plays into a VST
// instance. Notes go as note events, pitch bend and controllers through the
// plug-in's MIDI mapping as parameter points, each at its frame; a program
// as the program-change parameter at the start of the next block.
#include <string>
#include "render.h"
#include "vst3_host.h"

// Sets up processing offline at the session's rate and block size and
// activates; the chunk file is loaded as the plug-in's state (which it must
// accept); the program and the parameters (normalised values, as the VST
// module takes them) wait for the first block.
bool prepareVst3Instance(Vst3Instance& instance, const SessionSettings& settings, std::string& error);

struct Vst3Player : SongPlayer {
    Vst3Instance& instance;
    explicit Vst3Player(Vst3Instance& i) : instance(i) {}
    int32_t outputCount() const override { return 2; }
    void start() override { instance.startProcessing(); }
    void stop() override {
        instance.stopProcessing();
        instance.deactivate();
    }
    bool selectProgram(int32_t program) override;
    void process(EventList& list, float* const* outputs, int32_t frames) override;
};
