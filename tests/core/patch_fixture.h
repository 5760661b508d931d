#pragma once
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sound_settings.h"
#include "synth_core.h"

// A folder of its own under the system's temporary directory, removed again
// at the end: holds a fake module path and the preset folder beside it.
struct TempFolder {
    std::filesystem::path root;

    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kor-patch-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        if (mkdtemp(buffer.data())) root = buffer.data();
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path presetFolder() const { return root / "preset"; }
    std::string modulePath() const { return (root / "kor041_x64.so").string(); }

    void write(const std::filesystem::path& relative, const void* data, size_t size) const {
        const std::filesystem::path path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::FILE* f = std::fopen(path.string().c_str(), "wb");
        if (!f) return;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    void writeText(const std::filesystem::path& relative, const std::string& text) const {
        write(relative, text.data(), text.size());
    }
};

// A record the instrument would write: valid header, the default sound.
inline PatchRecord validRecord(const char* programName = "Test") {
    PatchRecord r = kDefaultSound;
    std::snprintf(r.programName, sizeof r.programName, "%s", programName);
    r.components[0].kind = 1;
    r.components[0].repeat = 1;
    r.components[0].volume = 1.0f;
    return r;
}

inline const uint8_t* bytesOf(const PatchRecord& r) { return reinterpret_cast<const uint8_t*>(&r); }

// A core set up as the plug-in constructor sets it up, with its module path
// inside `folder` (no preset folder unless the test writes one).
struct CoreFixture {
    SynthCore core;
    float params[kParams] = {};
    std::string modulePath;
    Handshake handshake;

    explicit CoreFixture(const std::string& path, float sampleRate = 44100.0f) : modulePath(path) {
        core.prepareForSetUp(modulePath.c_str(), &handshake, sampleRate);
        core.setUp();
        core.paramValues = params;
    }
    ~CoreFixture() { core.tearDown(); }

    EngineState& engine() { return *core.engine; }

    // Peak magnitude of `frames` rendered frames after a note-on; false if a
    // sample is not finite.
    bool renderNote(int note, int frames, float& peak) {
        core.noteEvent(0x90, note, 100);
        std::vector<float> left(256), right(256);
        float* outputs[2] = {left.data(), right.data()};
        peak = 0.0f;
        for (int done = 0; done < frames; done += 256) {
            core.renderBlock(outputs, 256);
            for (float s : left) {
                if (!std::isfinite(s)) return false;
                peak = std::fmax(peak, std::fabs(s));
            }
        }
        return true;
    }
};
