// Writes a picture of the editor, as a fresh instance shows it, to a PNG
// file: editor_picture [output.png] [--wave]
// --wave shows the waveform view in place of the Chorus knobs.
#include <cstdio>
#include <cstring>

#include "editor/headless/headless_editor.h"
#include "plugin/kor_vst.h"

namespace {

VstIntPtr pictureHost(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* output = "editor.png";
    bool wave = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wave") == 0) wave = true;
        else output = argv[i];
    }
    auto* plugin = new korVst(pictureHost);
    bool written = false;
    {
        HeadlessEditor editor(plugin->synthCore(), plugin);
        editor.open();
        editor.settle();
        if (wave) editor.click(490, 78);   // the "View" button
        editor.paint();
        written = editor.writePng(output);
    }
    delete plugin;
    if (!written) {
        std::fprintf(stderr, "editor_picture: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
