// One note through the built module, as a host plays it: a form preset of a
// single plain sine from the test's own preset folder gives a sine whose
// period is the note's rounded period, shaped by the amplitude envelope in
// the same milliseconds at every sample rate.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vst2_abi.h"

namespace fs = std::filesystem;

namespace {

VstIntPtr host(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

using Entry = AEffect* (*)(AudioMasterCallback);

// A copy of the module beside a preset folder holding only the test's form file.
struct ModuleWithForm {
    fs::path folder;
    void* handle = nullptr;
    AEffect* effect = nullptr;

    ModuleWithForm(const std::string& tag, const std::string& formFile) {
        folder = fs::temp_directory_path() / ("kor041-engine-" + tag + "-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "preset");
        fs::copy_file(KOR_MODULE_PATH, folder / "kor041_x64.so");
        std::ofstream(folder / "preset" / "form.txt") << formFile;
        handle = dlopen((folder / "kor041_x64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return;
        auto entry = reinterpret_cast<Entry>(dlsym(handle, "VSTPluginMain"));
        if (entry != nullptr) effect = entry(host);
    }
    ~ModuleWithForm() {
        if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
        if (handle) dlclose(handle);
        fs::remove_all(folder);
    }

    void midi(uint8_t status, uint8_t d1, uint8_t d2) {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.midiData[0] = static_cast<char>(status);
        event.midiData[1] = static_cast<char>(d1);
        event.midiData[2] = static_cast<char>(d2);
        VstEvents events{};
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<VstEvent*>(&event);
        effect->dispatcher(effect, effProcessEvents, 0, 0, &events, 0);
    }

    void render(std::vector<float>& out, int32_t frames) {
        std::vector<float> right(512);
        for (int32_t done = 0; done < frames; done += 512) {
            const int32_t n = std::min(512, frames - done);
            out.resize(out.size() + n);
            float* outs[2] = {out.data() + out.size() - n, right.data()};
            effect->processReplacing(effect, nullptr, outs, n);
        }
    }
};

// The output shaper's curve, undone: the level that went into it.
double unshaped(float y) { return std::tan(y * std::atan(2.5)) / 0.375; }

// Amplitude and phase of the sine of period P fitted over one period
// centred at frame c.
struct Fit { double amplitude, phase; };
Fit fitSine(const std::vector<double>& x, int32_t c, int32_t P) {
    double s = 0, k = 0;
    for (int32_t i = c - P / 2; i < c - P / 2 + P; ++i) {
        s += x[i] * std::sin(2 * M_PI * i / P);
        k += x[i] * std::cos(2 * M_PI * i / P);
    }
    return {2.0 / P * std::hypot(s, k), std::atan2(k, s)};
}

TEST(EngineThroughTheModule, SineNoteKeepsPeriodAndEnvelopeTimesAtEveryRate) {
    struct Case { float rate; int32_t period; };
    for (Case c : {Case{44100, 100}, Case{48000, 109}, Case{96000, 218}}) {
        ModuleWithForm m("sine" + std::to_string(int(c.rate)), "[PRESET],TestSine\n[FORM],0,1,1,1.0,0,0,0,0,0,0,0\n");
        ASSERT_NE(m.effect, nullptr);
        AEffect* e = m.effect;
        e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0);
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, c.rate);
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
        e->setParameter(e, 27, 0.0f);   // Alias 0: no taper, the plain sine

        auto frame = [&](double ms) { return static_cast<int32_t>(std::lround(ms * 0.001 * c.rate)); };
        std::vector<float> out;
        m.midi(0x90, 69, 100);
        m.render(out, frame(600));
        m.midi(0x80, 69, 0);
        m.render(out, frame(300));
        std::vector<double> x(out.size());
        for (size_t i = 0; i < out.size(); ++i) x[i] = unshaped(out[i]);

        // Held at 30 %: a sine of exactly the rounded period, peak 0.95 * 0.3.
        const int32_t P = c.period;
        const int32_t steady = frame(570);
        const Fit held = fitSine(x, steady, P);
        EXPECT_NEAR(held.amplitude, 0.95 * 0.3, 0.003) << c.rate;
        double worst = 0, shifted = 0;
        for (int32_t i = steady - P; i < steady + P; ++i) {
            worst = std::max(worst, std::fabs(x[i] - held.amplitude * std::sin(2 * M_PI * i / P + held.phase)));
            shifted = std::max(shifted, std::fabs(x[i] - x[i + P + 1]));
        }
        EXPECT_LT(worst, 0.002) << c.rate;
        EXPECT_GT(shifted, 0.005) << c.rate;   // not periodic one sample longer

        // Envelope in milliseconds: 0 -> 1 over 20, 1 until 30, 0.5 at 40,
        // 0.4 at 290; from the note-off at 600, 0.3 -> 0 over 100 ms.
        struct Point { double ms, level; };
        for (Point p : {Point{10, 0.5}, Point{25, 1.0}, Point{35, 0.75}, Point{290, 0.4},
                        Point{650, 0.15}, Point{690, 0.03}})
            EXPECT_NEAR(fitSine(x, frame(p.ms), P).amplitude, 0.95 * p.level, 0.012)
                << c.rate << " Hz at " << p.ms << " ms";
        EXPECT_LT(fitSine(x, frame(720), P).amplitude, 1e-3) << c.rate;
    }
}

}  // namespace
