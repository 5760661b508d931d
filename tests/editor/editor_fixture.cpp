/*
 * Builds a plug-in instance with an open headless editor for each test and records what the
 * instance reports to its host. The plug-in calls the host callback, which appends edit reports to
 * one list shared by the whole program; tests take that list and turn it into text to compare.
 * Setup replaces the screen-size source before the editor is created, and teardown puts it back
 * last. The parameter helpers go through the plug-in's own effect interface, as a host would.
 */
#include "editor_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

// Held for every access to the list, since the callback runs on whichever thread the plug-in calls
// from.
std::mutex reportsHeld;
std::vector<HostReport> reports;

}  // namespace

// Edits and display updates are recorded with the calling thread, so that a test can check where
// they came from. The version query gets a real answer, and every other opcode gets 0.
VstIntPtr editorTestHost(AEffect*, int32_t opcode, int32_t index, VstIntPtr, void*, float opt) {
    if (opcode == audioMasterBeginEdit || opcode == audioMasterAutomate || opcode == audioMasterEndEdit ||
        opcode == audioMasterUpdateDisplay) {
        std::lock_guard<std::mutex> hold(reportsHeld);
        reports.push_back({opcode, index, opt, std::this_thread::get_id()});
        return opcode == audioMasterUpdateDisplay ? 1 : 0;
    }
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// The swap leaves the shared list empty, so each report is handed out once and the next call
// returns only what came later.
std::vector<HostReport> takeHostReports() {
    std::lock_guard<std::mutex> hold(reportsHeld);
    std::vector<HostReport> taken;
    taken.swap(reports);
    return taken;
}

// Values are rounded to four decimals, so 0.50004 reads "set 9 0.5000"; an empty list gives an
// empty string.
std::string describeReports(const std::vector<HostReport>& list) {
    std::string text;
    char item[48];
    for (const HostReport& r : list) {
        switch (r.opcode) {
        case audioMasterBeginEdit: std::snprintf(item, sizeof item, "begin %d", r.index); break;
        case audioMasterAutomate: std::snprintf(item, sizeof item, "set %d %.4f", r.index, double(r.value)); break;
        case audioMasterEndEdit: std::snprintf(item, sizeof item, "end %d", r.index); break;
        default: std::snprintf(item, sizeof item, "display"); break;
        }
        text += (text.empty() ? "" : ", ") + std::string(item);
    }
    return text;
}

bool EditorTest::largeScreen(int32_t& width, int32_t& height) {
    width = 4096;
    height = 4096;
    return true;
}

void EditorTest::SetUp() {
    // Whatever screen the test runs on, every zoom step fits unless a test
    // says otherwise.
    savedWorkArea = workAreaSource;
    workAreaSource = largeScreen;
    plugin = new korVst(editorTestHost);
    plugin->getAeffect()->dispatcher(plugin->getAeffect(), effMainsChanged, 0, 1, nullptr, 0.0f);
    editor = new HeadlessEditor(plugin->synthCore(), plugin->constructedFlag());
    editor->open();
    settleFully();
    // Drops whatever was reported while the plug-in and editor were starting, so a test sees its
    // own edits alone.
    takeHostReports();
}

void EditorTest::TearDown() {
    // The editor goes first because it was built on the plug-in's core.
    delete editor;
    delete plugin;
    workAreaSource = savedWorkArea;
}

float EditorTest::hostValue(int32_t index) {
    AEffect* e = plugin->getAeffect();
    // Two reads in a row: the second one empties the shell's display cache.
    e->getParameter(e, index);
    return e->getParameter(e, index);
}

void EditorTest::hostSetValue(int32_t index, float value) {
    AEffect* e = plugin->getAeffect();
    e->setParameter(e, index, value);
}

VstIntPtr EditorTest::dispatch(int32_t opcode, int32_t index, VstIntPtr value, void* ptr) {
    AEffect* e = plugin->getAeffect();
    return e->dispatcher(e, opcode, index, value, ptr, 0.0f);
}

void EditorTest::settleFully() {
    // Paints go on until the redraw counter reaches zero, so pixels read afterwards do not come
    // from a half-finished opening.
    editor->settle();
    while (core().redrawCounter > 0) editor->paint();
}

ScratchFolder::ScratchFolder() {
    // A writable array, because mkdtemp replaces the six X's in place.
    char pattern[] = "/tmp/kor-editor-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    path = made ? made : "/tmp";
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// Pads to six hex digits, so 0x0000A0FF becomes "0x00A0FF".
std::string colourText(Colour c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", c);
    return text;
}
