#pragma once
#include <cstring>
#include <memory>
#include "engine_state.h"
#include "sound_settings.h"

// A zero-filled engine with the defaults the core set-up gives it (the
// default sound's settings among them), driven directly without the
// plug-in. Form preset 0 holds one component of kind 2
// (a seven-part linear wave, all parts equal) so the default sound is known.
struct TestEngine {
    std::unique_ptr<EngineState> engine{new EngineState()};
    EnvelopeDescriptor descriptors[kVoices][2] = {};
    float levels[kVoices][2] = {};
    float releaseLevels[kVoices][2] = {};

    explicit TestEngine(float sampleRate = 44100.0f, bool prepare = true) {
        EngineState& e = *engine;
        for (int v = 0; v < kVoices; ++v) {
            e.voices[v].envelopes = descriptors[v];
            e.voices[v].levels = levels[v];
            e.voices[v].releaseLevels = releaseLevels[v];
            e.voices[v].envelopeCount = 2;
        }
        e.shaper.shaperSize = 256;
        e.shaper.shaperGain = 1.0f;
        e.chorus.activeRate = 1.0f;
        e.editBuffer = kDefaultSound;
        e.vibratoDepth = 0.05f;
        e.vibratoRate = 0.7f;
        e.ampEnvelope.peakLevel = 100;
        e.modEnvelope.peakLevel = 100;
        fillNoteFrequencies();
        e.hpf = FilterSection{};
        e.fixOutputSections();
        loadSettings(e, kDefaultSound);
        e.shaper.createTable();
        e.formBank.forms[0].components[0] = linearWave(1, 1.0f);
        if (prepare) e.prepareSampleRate(sampleRate);
    }
    ~TestEngine() {
        engine->releaseTables();
        engine->shaper.releaseTable();
    }
    TestEngine(const TestEngine&) = delete;
    TestEngine& operator=(const TestEngine&) = delete;

    EngineState* operator->() { return engine.get(); }
    EngineState& operator*() { return *engine; }

    static FormComponent linearWave(int8_t repeat, float volume) {
        return component(2, repeat, volume, {1, 1, 1, 1, 1, 1, 1});
    }
    static FormComponent component(int8_t kind, int8_t repeat, float volume,
                                   std::initializer_list<float> shape) {
        FormComponent c{};
        c.kind = kind;
        c.repeat = repeat;
        c.volume = volume;
        int i = 0;
        for (float s : shape) c.shape[i++] = s;
        return c;
    }

    // Renders n frames into left and right, mono in both.
    void render(float* left, float* right, int32_t n, float bend = 1.0f, float wheel = 0.0f) {
        float* outs[2] = {left, right};
        engine->renderBlock(outs, n, bend, wheel);
    }

    // Makes the post chain transparent (chorus off, unit filters, no shaper
    // table), so the output is the voice sum itself.
    void bypassPostChain() {
        EngineState& e = *engine;
        e.chorus.activeRate = 0.0f;
        for (FilterSection* f : {&e.hpf, &e.lpf}) {
            f->b0 = 1.0f;
            f->b1 = f->b2 = f->a1 = f->a2 = 0.0f;
        }
        e.shaper.releaseTable();
    }

    int sounding() const {
        int count = 0;
        for (const Voice& v : engine->voices) count += v.state != voiceFree;
        return count;
    }
};
