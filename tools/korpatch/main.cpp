// korpatch: patch files as readable text and back, a plain check of why the
// instrument would refuse one, and pictures of forms and factory programs.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "form_bank.h"
#include "file_bytes.h"
#include "patch_text.h"
#include "record_report.h"
#ifdef KOR_HAVE_CAIRO
#include "pictures.h"
#endif

namespace {

// The drawing lines are compiled in under the same switch as their verbs in main, so the text
// lists just what this build can do.
const char kUsage[] =
    "usage:\n"
    "  korpatch dump <patch.bin>                          the record (a patch file or a saved chunk) as text\n"
    "  korpatch build <patch.txt> <out.bin> [--forms <form.txt>]\n"
    "                                                     a patch file from text; --forms resolves 'form' lines\n"
    "  korpatch check <patch.bin>...                      whether the instrument accepts each file, and why not\n"
#ifdef KOR_HAVE_CAIRO
    "  korpatch draw-forms <form.txt> <out.png>           the 64 form presets as a grid of wave tables\n"
    "  korpatch draw-patches <out.png> <patch.bin>...     wave table and spectrum of each patch\n"
#endif
    ;

// The problem first, on a line of its own, then the usage.
int usage(const std::string& problem) {
    if (!problem.empty()) std::fprintf(stderr, "korpatch: %s\n", problem.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

// Reads the record from the start of the file and ignores bytes after it, so a longer file still
// dumps. Returns 2 when the file cannot be read and 1 when it is too short.
int dump(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!readFileBytes(path, bytes)) {
        std::fprintf(stderr, "korpatch: cannot read %s\n", path.c_str());
        return 2;
    }
    if (bytes.size() < sizeof(PatchRecord)) {
        std::fprintf(stderr, "korpatch: %s has %zu bytes; a record has 436\n", path.c_str(), bytes.size());
        return 1;
    }
    PatchRecord r;
    std::memcpy(&r, bytes.data(), sizeof r);
    std::printf("# %s, %zu bytes\n%s", path.c_str(), bytes.size(), formatPatchText(r).c_str());
    return 0;
}

// Starts from the default sound, lays the text over it and writes the record only when the whole
// text parses. A bad text gives 1, a file that cannot be read or written 2.
int build(const std::string& in, const std::string& out, const std::string& formFile) {
    std::vector<uint8_t> text;
    if (!readFileBytes(in, text)) {
        std::fprintf(stderr, "korpatch: cannot read %s\n", in.c_str());
        return 2;
    }
    // Stays null without --forms; the text then parses as long as it has no 'form' line.
    std::unique_ptr<FormBank> forms;
    if (!formFile.empty()) {
        // Tried here first because no result of readFormFile is checked below, and an unreadable
        // file has to end the command.
        if (std::FILE* probe = std::fopen(formFile.c_str(), "r")) {
            std::fclose(probe);
        } else {
            std::fprintf(stderr, "korpatch: cannot read %s\n", formFile.c_str());
            return 2;
        }
        forms.reset(new FormBank());
        forms->readFormFile(formFile.c_str());
    }
    PatchRecord r = defaultPatchRecord();
    std::string error;
    if (!parsePatchText(std::string(text.begin(), text.end()), forms.get(), r, error)) {
        std::fprintf(stderr, "%s: %s\n", in.c_str(), error.c_str());
        return 1;
    }
    const RecordReport report = reportRecord(reinterpret_cast<const uint8_t*>(&r), sizeof r);
    // Warnings go to stderr and do not stop the write.
    for (const std::string& w : report.warnings) std::fprintf(stderr, "%s: warning: %s\n", in.c_str(), w.c_str());
    if (!writeFileBytes(out, &r, sizeof r)) {
        std::fprintf(stderr, "korpatch: cannot write %s\n", out.c_str());
        return 2;
    }
    return 0;
}

// Goes through all the files even after a failure and returns the worst result: 0 if both ways of
// loading accept each file, 1 if some file is refused by either, 2 if one cannot be read.
int check(const std::vector<std::string>& paths) {
    int status = 0;
    for (const std::string& path : paths) {
        std::vector<uint8_t> bytes;
        if (!readFileBytes(path, bytes)) {
            std::printf("%s: cannot read the file\n", path.c_str());
            status = 2;
            continue;
        }
        const RecordReport report = reportRecord(bytes.data(), static_cast<int64_t>(bytes.size()));
        // The two verdicts are independent, hence four outcomes.
        if (report.loadable && report.bankable)
            std::printf("%s: ok\n", path.c_str());
        else if (report.bankable)
            std::printf("%s: taken by the preset folder scan, but refused as a chunk or by Load\n", path.c_str());
        else if (report.loadable)
            std::printf("%s: accepted as a chunk or by Load, but not taken by the preset folder scan\n", path.c_str());
        else
            std::printf("%s: rejected\n", path.c_str());
        for (const std::string& reason : report.reasons) std::printf("  %s\n", reason.c_str());
        for (const std::string& w : report.warnings) std::printf("  warning: %s\n", w.c_str());
        // Raises 0 to 1 but leaves a 2 alone: a rejected file, an unreadable one and another
        // rejected one give 1, 2, 2.
        if (!(report.loadable && report.bankable) && status == 0) status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage("");
    const std::string verb = argv[1];
    if (verb == "-h" || verb == "--help" || verb == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    if (verb == "dump" && args.size() == 1) return dump(args[0]);
    // Three arguments match neither form and fall through to the usage message, so args[3] is read
    // only when it exists.
    if (verb == "build" && (args.size() == 2 || (args.size() == 4 && args[2] == "--forms")))
        return build(args[0], args[1], args.size() == 4 ? args[3] : "");
    if (verb == "check" && !args.empty()) return check(args);
#ifdef KOR_HAVE_CAIRO
    std::string error;
    if (verb == "draw-forms" && args.size() == 2) {
        if (drawForms(args[0], args[1], error)) return 0;
        std::fprintf(stderr, "korpatch: %s\n", error.c_str());
        return 1;
    }
    if (verb == "draw-patches" && args.size() >= 2) {
        // The picture comes first on the command line because the list of patches is open-ended;
        // drawPatches takes the two the other way round.
        if (drawPatches(std::vector<std::string>(args.begin() + 1, args.end()), args[0], error)) return 0;
        std::fprintf(stderr, "korpatch: %s\n", error.c_str());
        return 1;
    }
#endif
    // Known verbs get here only with arguments that did not fit, since the calls above return.
    if (verb == "dump" || verb == "build" || verb == "check") return usage("wrong arguments for " + verb);
#ifdef KOR_HAVE_CAIRO
    if (verb == "draw-forms" || verb == "draw-patches") return usage("wrong arguments for " + verb);
#endif
    return usage("unknown verb " + verb);
}
