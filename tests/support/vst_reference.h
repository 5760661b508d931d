#pragma once
// What every other standard's module is measured against: the VST module
// built from the same sources (KOR_MODULE_PATH), rendered through korhost the
// way a host plays a song into it, at the rates and block lengths the
// standards' tests compare.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plugin_host.h"
#include "render.h"

struct Take {
    std::vector<float> left, right;
    bool operator==(const Take& o) const { return left == o.left && right == o.right; }
};

inline BlockSink into(Take& take) {
    return [&take](float* const* channels, int32_t, int32_t frames) {
        take.left.insert(take.left.end(), channels[0], channels[0] + frames);
        take.right.insert(take.right.end(), channels[1], channels[1] + frames);
        return true;
    };
}

inline Take renderVst(const MidiSong& song, const SessionSettings& settings, double tail) {
    PluginModule module;
    PluginInstance instance;
    std::string error;
    Take take;
    RenderReport report;
    EXPECT_TRUE(module.open(KOR_MODULE_PATH, error) && instance.create(module, error)) << error;
    EXPECT_TRUE(prepareInstance(instance, settings, error)) << error;
    EXPECT_TRUE(renderSong(instance, song, settings, tail, into(take), report, error)) << error;
    return take;
}

using RenderThrough = std::function<Take(const MidiSong& song, const SessionSettings& settings, double tail)>;

constexpr float kComparedRates[] = {44100.0f, 48000.0f, 96000.0f};
constexpr int32_t kComparedBlocks[] = {1, 64, 1024};

// The bundled demo through `render` equals the VST module's take at every
// compared rate and block length.
inline void expectDemoAsVstModule(const RenderThrough& render) {
    MidiSong demo;
    std::string error;
    ASSERT_TRUE(demo.load(DEMO_MIDI_PATH, error)) << error;
    for (float rate : kComparedRates)
        for (int32_t block : kComparedBlocks) {
            SessionSettings s;
            s.sampleRate = rate;
            s.blockSize = block;
            const Take vst = renderVst(demo, s, 1.0);
            ASSERT_GT(vst.left.size(), size_t(rate));
            EXPECT_TRUE(render(demo, s, 1.0) == vst) << rate << " Hz, blocks of " << block;
        }
}

// `song` on every factory program through `render` equals the VST module's
// take of the same program at every compared rate and block length.
inline void expectEveryProgramAsVstModule(const MidiSong& song, const RenderThrough& render) {
    PluginModule module;
    PluginInstance instance;
    std::string error;
    ASSERT_TRUE(module.open(KOR_MODULE_PATH, error) && instance.create(module, error)) << error;
    const int32_t programs = instance.effect->numPrograms;
    ASSERT_GT(programs, 30);
    for (int32_t program = 1; program < programs; ++program)
        for (float rate : kComparedRates)
            for (int32_t block : kComparedBlocks) {
                SessionSettings s;
                s.sampleRate = rate;
                s.blockSize = block;
                s.program = program;
                EXPECT_TRUE(render(song, s, 0.2) == renderVst(song, s, 0.2))
                    << "program " << program << ", " << rate << " Hz, blocks of " << block;
            }
}
