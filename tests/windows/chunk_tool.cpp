// Moves a patch record through a module's chunk interface, so the same record
// can be carried between the Windows and the Linux module:
//   kor_chunk_tool <module> <out.bin> [--in FILE] [--param I=V ...]
// Loads FILE with set-chunk (when given), applies the parameters, and writes
// what get-chunk returns to out.bin.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plugin_host.h"
#include "render.h"

namespace {

// Always returns 1, so main can print the reason and leave with a failing exit status in a single
// return statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "kor_chunk_tool: %s\n", message.c_str());
    return 1;
}

// Appends to bytes without clearing it, and returns false only if the file can't be opened. An
// empty file therefore gives true with no bytes, which main tests for separately.
bool readFile(const std::string& path, std::vector<char>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return fail("usage: kor_chunk_tool <module> <out.bin> [--in FILE] [--param I=V ...]");
    std::string inPath;
    std::vector<std::pair<int32_t, float>> params;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last, without its value, fails the bounds test and ends up as an unknown
        // argument.
        if (a == "--in" && i + 1 < argc) {
            inPath = argv[++i];
        } else if (a == "--param" && i + 1 < argc) {
            std::pair<int32_t, float> p;
            // The condition has already advanced i, so the message quotes the assignment and not
            // the option.
            if (!parseParameterAssignment(argv[++i], p)) return fail("bad --param " + std::string(argv[i]));
            params.push_back(p);
        } else {
            return fail("unknown argument " + a);
        }
    }
    std::string error;
    PluginModule module;
    PluginInstance instance;
    if (!module.open(argv[1], error) || !instance.create(module, error)) return fail(error);
    instance.openAt(44100.0f, 512);
    if (!inPath.empty()) {
        std::vector<char> bytes;
        if (!readFile(inPath, bytes) || bytes.empty()) return fail("cannot read " + inPath);
        if (instance.dispatch(effSetChunk, 0, VstIntPtr(bytes.size()), bytes.data()) == 0)
            return fail("the module rejected " + inPath);
    }
    // Applied after the chunk, which would otherwise overwrite these values; a repeated index
    // keeps its last value.
    for (const auto& p : params) instance.effect->setParameter(instance.effect, p.first, p.second);
    void* chunk = nullptr;
    // The plug-in owns the memory behind chunk, so it is written out before the instance is
    // destroyed.
    const VstIntPtr size = instance.dispatch(effGetChunk, 0, 0, &chunk);
    if (size <= 0 || !chunk) return fail("the module returned no chunk");
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) return fail(std::string("cannot write ") + argv[2]);
    const bool ok = std::fwrite(chunk, 1, size_t(size), out) == size_t(size);
    // fclose comes first in the test so that the file is closed even after a short write, and a
    // failed final flush is reported too.
    if (std::fclose(out) != 0 || !ok) return fail(std::string("cannot write ") + argv[2]);
    // The instance goes before the module, whose code its teardown runs.
    instance.destroy();
    module.close();
    return 0;
}
