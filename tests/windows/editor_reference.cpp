// Writes the pictures the Windows editor is compared with: the Linux editor,
// drawn headless, for a fresh instance and after a fixed series of mouse
// actions (the same ones the Windows editor test performs).
//   kor_editor_reference <folder>   writes fresh.ppm and operated.ppm there
#include <cstdio>
#include <string>

#include "headless/headless_editor.h"
#include "kor_vst.h"
#include "editor_script.h"

namespace {

VstIntPtr referenceHost(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

bool writePpm(const HeadlessEditor& editor, int32_t width, int32_t height, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const Colour c = editor.pixel(x, y);   // 0x00BBGGRR
            const unsigned char rgb[3] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
            std::fwrite(rgb, 1, 3, file);
        }
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kor_editor_reference <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    auto* plugin = new korVst(referenceHost);
    bool ok = true;
    {
        HeadlessEditor editor(plugin->synthCore(), plugin->constructedFlag());
        const SynthCore& core = plugin->synthCore();
        editor.open();
        editor.settle();
        ok = writePpm(editor, core.editorWidth, core.editorHeight, folder + "/fresh.ppm") && ok;
        for (const EditorAction& a : kEditorScript) {
            if (a.kind == EditorAction::drag) editor.drag(a.x, a.y, a.toX, a.toY);
            else editor.click(a.x, a.y);
        }
        editor.settle();
        ok = writePpm(editor, core.editorWidth, core.editorHeight, folder + "/operated.ppm") && ok;
    }
    delete plugin;
    if (!ok) std::fprintf(stderr, "kor_editor_reference: cannot write the pictures into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
