#pragma once
// A plug-in instance with its editor open on a headless window, worked as a
// user works it: presses, drags and typing at window pixels, and what the
// window shows read back pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "editor_zoom.h"
#include "headless/headless_editor.h"
#include "kor_vst.h"

VstIntPtr editorTestHost(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float);

// What the instance told the host about the editor's edits (begin-edit,
// automate, end-edit, update-display), in order, with the calling thread.
struct HostReport {
    int32_t opcode;
    int32_t index;
    float value;
    std::thread::id thread;
};
std::vector<HostReport> takeHostReports();
// "begin 6, set 6 0.7000, end 6, display": the reports as one line.
std::string describeReports(const std::vector<HostReport>& reports);

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    SynthCore& core() { return plugin->synthCore(); }
    EngineState& engine() { return *plugin->synthCore().engine; }
    // The value the host reads back.
    float hostValue(int32_t index);
    void hostSetValue(int32_t index, float value);
    VstIntPtr dispatch(int32_t opcode, int32_t index, VstIntPtr value, void* ptr);
    // Paints until no full paint is pending, as the first paints after
    // opening do.
    void settleFully();

    // A screen on which every zoom step fits.
    static bool largeScreen(int32_t& width, int32_t& height);

    korVst* plugin = nullptr;
    HeadlessEditor* editor = nullptr;
    WorkAreaFn savedWorkArea = nullptr;
};

// A folder of the test's own, removed with everything in it at the end.
struct ScratchFolder {
    ScratchFolder();
    ~ScratchFolder();
    std::string file(const char* name) const { return path + "/" + name; }
    std::string path;
};

// Pixel colours are 0x00BBGGRR.
std::string colourText(Colour c);
