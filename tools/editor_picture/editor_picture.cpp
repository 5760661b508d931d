// Writes a picture of the editor, as a fresh instance shows it, to a PNG
// file: editor_picture [output.png] [--wave] [--zoom PERCENT] [--tab N]
// --wave shows the waveform view in place of the Chorus knobs; --zoom draws
// the panel at one of the editor's zoom steps (100, 125, 150, 200, 300);
// --tab presses Tab N times, so the focus ring is on the Nth control.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "headless/headless_editor.h"
#include "zoom.h"
#include "kor_vst.h"

namespace {

VstIntPtr pictureHost(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* output = "editor.png";
    bool wave = false;
    int32_t zoom = 100;
    int32_t tabs = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wave") == 0) {
            wave = true;
        } else if (std::strcmp(argv[i], "--tab") == 0 && i + 1 < argc) {
            tabs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--zoom") == 0 && i + 1 < argc) {
            zoom = std::atoi(argv[++i]);
            if (!isZoomStep(zoom)) {
                std::fprintf(stderr, "editor_picture: the zoom steps are 100, 125, 150, 200 and 300\n");
                return 2;
            }
        } else {
            output = argv[i];
        }
    }
    auto* plugin = new korVst(pictureHost);
    bool written = false;
    {
        plugin->synthCore().editorScale = zoomScale(zoom);
        HeadlessEditor editor(plugin->synthCore(), plugin->constructedFlag());
        editor.open();
        editor.settle();
        // The "View" button, wherever the zoom puts it.
        if (wave) editor.click(scaledLength(490, zoomScale(zoom)), scaledLength(78, zoomScale(zoom)));
        for (int32_t i = 0; i < tabs; ++i) editor.pressKey(EditorKey::tab);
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
