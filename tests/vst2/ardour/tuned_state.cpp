// Writes a host state with every extra set, as the instrument writes it:
//   kor_tuned_state <folder> <out.bin>
// A 19-tone scale and a keyboard map (written into the folder), exact
// pitch, and controllers 1 and 77 learned.
#include <cstdio>
#include <string>
#include <vector>

#include "synth_core.h"
#include "learned_binding.h"

namespace {

// The file is closed even when the write failed. The result of fclose counts too, because buffered
// text may reach the disk only then.
bool writeText(const std::string& path, const char* text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fputs(text, f) >= 0;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kor_tuned_state <folder> <out.bin>\n");
        return 1;
    }
    const std::string folder = argv[1];
    std::string nineteen = "Nineteen equal steps\n19\n";
    // The decimal point marks a value in cents: step 1 is 1200 / 19 = 63.157895. These 18 lines
    // and the closing 2/1 make the 19 notes announced above.
    for (int i = 1; i < 19; ++i) nineteen += std::to_string(1200.0 * i / 19) + "\n";
    nineteen += "2/1\n";
    // The map repeats every 12 keys from key 60, and x leaves a key unmapped: key 62 takes the
    // third entry, degree 3. Key 69 is tuned to 432 Hz.
    if (!writeText(folder + "/nineteen.scl", nineteen.c_str()) ||
        !writeText(folder + "/white.kbm", "12\n0\n127\n60\n69\n432.0\n19\n0\nx\n3\nx\n6\n8\nx\n11\nx\n14\nx\n17\n"))
        return 1;
    Handshake handshake;
    float values[kParams] = {};
    SynthCore core;
    const std::string module = folder + "/kor041_x64.so";
    core.prepareForSetUp(module.c_str(), &handshake, 48000.0f);
    core.setUp();
    // The core keeps a pointer to this array, so the array has to outlive its use.
    core.paramValues = values;
    TuningMessage message;
    if (!core.loadTuningFile(false, (folder + "/nineteen.scl").c_str(), message) ||
        !core.loadTuningFile(true, (folder + "/white.kbm").c_str(), message)) {
        std::fprintf(stderr, "kor_tuned_state: %s\n", message.text);
        return 1;
    }
    core.setExactPitch(true);
    bindController(core, 1, 5);
    bindController(core, 77, 0);
    // writeState is given no size, so the buffer starts at the maximum and is then cut to the
    // count returned.
    std::vector<uint8_t> state(static_cast<size_t>(kMaxHostStateBytes));
    state.resize(size_t(core.writeState(state.data())));
    core.tearDown();
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) return 1;
    const bool ok = std::fwrite(state.data(), 1, state.size(), out) == state.size();
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
