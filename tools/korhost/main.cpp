// korhost: a command-line host for VST 2.4, CLAP and VST3 modules (a module
// whose name ends in .clap is taken as CLAP, a bundle <name>.vst3 as VST3).
//   korhost info <module>
//   korhost render <module> <file.mid> <out.wav> [options]
//   korhost bench <module> [options]
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench.h"
#include "clap_info.h"
#include "clap_render.h"
#include "midi_file.h"
#include "platform.h"
#include "plugin_info.h"
#include "render.h"
#include "vst3_info.h"
#include "vst3_render.h"
#include "wav_writer.h"

namespace {

// Half of one 24-bit step: full scale is 2^23 steps, so this is 2^-24, about -144.5 dBFS.
constexpr float kSilenceThreshold = 1.0f / 16777216.0f;

// The defaults quoted here are only text; the values used are set elsewhere, such as
// Options::tail, so change both together.
const char kUsage[] =
    "usage:\n"
    "  korhost info <module> [--rate HZ] [--block N]\n"
    "  korhost render <module> <file.mid> <out.wav> [--rate HZ] [--block N] [--program N]\n"
    "                 [--chunk FILE] [--param I=V ...] [--tail SECONDS] [--pcm24] [--quiet]\n"
    "    render plays the song, then --tail seconds more (default 3); --chunk takes a saved\n"
    "    chunk or patch file, which the module must accept. A CLAP module (<name>.clap) takes\n"
    "    the chunk as its state and --param values in each parameter's own units; a VST3\n"
    "    bundle (<name>.vst3) takes the chunk as its state.\n"
    "  korhost bench <module> [--rate HZ] [--block N] [--seconds S] [--min-cpu S] [--repeat N]\n"
    "                [--param I=V ...] [--chorus-param I] [--chorus-off V] [--chorus-on V]\n"
    "    bench measures held chords of 0, 1, 8 and 16 notes with parameter I (default 26,\n"
    "    the chorus amount of kor041) at the off and on values; --chorus-param -1 skips it.\n"
    "    Each case plays at least S seconds of audio (default 10) and goes on until the\n"
    "    thread has used --min-cpu seconds (default 0.25); the fastest of N runs (default 3) counts.\n";

// Returns exit code 2 for a wrong command line, while failures during the work return 1. A null
// problem prints the usage text alone.
int usage(const char* problem) {
    if (problem) std::fprintf(stderr, "korhost: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

// Accepts the text only if all of it is a number: "48000x" leaves a rest and "" moves nothing, so
// both fail. The last test refuses "inf" and "nan", which strtod itself accepts.
bool toNumber(const char* text, double& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text, &end);
    return end != text && *end == 0 && errno == 0 && std::isfinite(out);
}

// Base 10 throughout, so "010" is 10 and "0x10" fails at the x. A value too large for long sets
// errno and is refused.
bool toInteger(const char* text, long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text, &end, 10);
    return end != text && *end == 0 && errno == 0;
}

// Options that take a value; the flags (--pcm24, --quiet) and --param are
// handled on their own.
const char* const kValueOptions[] = {"--rate",    "--block",   "--program",      "--chunk",
                                     "--tail",    "--seconds", "--min-cpu",      "--repeat",
                                     "--chorus-param", "--chorus-off", "--chorus-on"};

bool takesValue(const std::string& option) {
    for (const char* known : kValueOptions)
        if (option == known) return true;
    return false;
}

// Options shared by the verbs; each verb rejects the ones it does not take.
struct Options {
    // Meaning comes from position alone: the module first, then for render the MIDI file and the
    // WAV file.
    std::vector<std::string> positional;
    SessionSettings session;
    double tail = 3.0;
    bool pcm24 = false, quiet = false;
    BenchSettings bench;
    // Kept so that onlyAllowed can tell an option that was typed from one left at its default.
    std::vector<std::string> given;   // option names seen

    // Expects the arguments after the verb. It stops at the first problem with error set; a
    // repeated option overwrites the earlier value, except --param, which adds to the list.
    bool parse(int argc, char** argv, std::string& error) {
        for (int i = 0; i < argc; ++i) {
            std::string a = argv[i];
            // An argument with a single dash, such as -1, counts as positional here.
            if (a.size() < 2 || a.compare(0, 2, "--") != 0) {
                positional.push_back(a);
                continue;
            }
            given.push_back(a);
            // Moves i past the value, so the loop does not see it again. The next argument is
            // taken whatever it looks like, which lets "--chorus-param -1" work.
            auto value = [&](const char*& out) {
                if (i + 1 >= argc) {
                    error = a + " needs a value";
                    return false;
                }
                out = argv[++i];
                return true;
            };
            const char* v = nullptr;
            double d = 0;
            long n = 0;
            if (a == "--pcm24") {
                pcm24 = true;
            } else if (a == "--quiet") {
                quiet = true;
            } else if (a == "--param") {
                // One or more I=V after it.
                int taken = 0;
                std::pair<int32_t, float> p;
                // Stops at the first argument that is not an assignment and leaves it for the main
                // loop: with "--param 3=0.5 4=1 --quiet", two pairs are taken and --quiet is
                // parsed as usual.
                while (i + 1 < argc && parseParameterAssignment(argv[i + 1], p)) {
                    session.params.push_back(p);
                    ++i;
                    ++taken;
                }
                if (taken == 0) {
                    error = "--param needs INDEX=VALUE";
                    return false;
                }
            } else if (!takesValue(a)) {
                // Named before its value is looked for, so an unknown option
                // is reported as such wherever it stands.
                error = "unknown option " + a;
                return false;
            } else if (!value(v)) {
                // The lambda has already set error.
                return false;
            } else if (a == "--rate") {
                // The comma expression sets the error and then yields false; the range checks
                // below use the same form.
                if (!toNumber(v, d)) return (error = "bad --rate " + std::string(v)), false;
                session.sampleRate = float(d);
            } else if (a == "--block") {
                if (!toInteger(v, n) || n < 1 || n > 65536) return (error = "bad --block " + std::string(v)), false;
                session.blockSize = int32_t(n);
            } else if (a == "--program") {
                // The upper bound matters where long has 64 bits: it keeps the cast to int32_t
                // from changing the number.
                if (!toInteger(v, n) || n < 0 || n > 0x7FFFFFFF) return (error = "bad --program " + std::string(v)), false;
                session.program = int32_t(n);
            } else if (a == "--chunk") {
                session.chunkPath = v;
            } else if (a == "--tail") {
                if (!toNumber(v, d) || d < 0 || d > kMaxTailSeconds) return (error = "bad --tail " + std::string(v)), false;
                tail = d;
            } else if (a == "--seconds") {
                if (!toNumber(v, d) || d <= 0 || d > 600) return (error = "bad --seconds " + std::string(v)), false;
                bench.seconds = d;
            } else if (a == "--min-cpu") {
                if (!toNumber(v, d) || d < 0 || d > 60) return (error = "bad --min-cpu " + std::string(v)), false;
                // Seconds to nanoseconds: 0.25 becomes 250000000. The limit of 60 gives 6e10,
                // which needs the 64-bit type.
                bench.minimumCpuNanoseconds = int64_t(d * 1e9);
            } else if (a == "--repeat") {
                if (!toInteger(v, n) || n < 1 || n > 100) return (error = "bad --repeat " + std::string(v)), false;
                bench.repeats = int32_t(n);
            } else if (a == "--chorus-param") {
                if (!toInteger(v, n) || n < -1 || n > 0x7FFFFFFF) return (error = "bad --chorus-param " + std::string(v)), false;
                bench.switchParam = int32_t(n);
            } else if (a == "--chorus-off" || a == "--chorus-on") {
                if (!toNumber(v, d) || d < 0 || d > 1) return (error = "bad " + a + " " + std::string(v)), false;
                (a == "--chorus-off" ? bench.switchOff : bench.switchOn) = float(d);
            }
        }
        return true;
    }

    // Reports the first typed option that is not in the verb's list, so "info x.clap --quiet"
    // fails instead of ignoring --quiet. The comparison is by text, as g is a std::string.
    bool onlyAllowed(std::initializer_list<const char*> allowed, std::string& error) const {
        for (const std::string& g : given) {
            bool ok = false;
            for (const char* a : allowed) ok = ok || g == a;
            if (!ok) {
                error = g + " does not apply here";
                return false;
            }
        }
        return true;
    }
};

// A peak that rounds to zero even in 24-bit audio is silence: a filter's last
// residue would otherwise read as a peak of -700 dBFS.
std::string describePeak(float peak) {
    // Written as a negated >= so that a NaN peak, for which every comparison is false, also reads
    // as silent.
    if (!(peak >= kSilenceThreshold)) return "silent";
    char text[40];
    // Full scale 1.0 gives 0.0 dBFS and 0.5 gives -6.0. The logarithm never sees zero because of
    // the test above.
    std::snprintf(text, sizeof text, "peak %.1f dBFS", 20 * std::log10(double(peak)));
    return text;
}

// Used for the VST 2.4 path only. create runs only if open succeeded, and the message is printed
// here, so callers just return 1.
bool openModule(PluginModule& module, PluginInstance& instance, const std::string& path) {
    std::string error;
    if (!module.open(path, error) || !instance.create(module, error)) {
        std::fprintf(stderr, "korhost: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Chooses the format by the module's path: CLAP, then VST3, with anything else taken as VST 2.4.
// --rate and --block are accepted for all three, but only the last branch uses them.
int runInfo(Options& o) {
    std::string error;
    if (o.positional.size() != 1) return usage("info takes one module");
    if (!o.onlyAllowed({"--rate", "--block"}, error)) return usage(error.c_str());
    if (isClapModulePath(o.positional[0])) {
        ClapModule module;
        ClapInstance instance;
        if (!module.open(o.positional[0], error) || !instance.create(module, error)) {
            std::fprintf(stderr, "korhost: %s\n", error.c_str());
            return 1;
        }
        std::printf("module:         %s\n", module.path.c_str());
        printClapInfo(module, instance, stdout);
        // Destroyed by hand because close unloads the library that holds the plug-in's code; the
        // destructor at the end of the scope would come too late.
        instance.destroy();
        module.close();
        return 0;
    }
    if (isVst3ModulePath(o.positional[0])) {
        Vst3Module module;
        int result = 1;
        {
            // The inner scope ends the instance's life before module.close() below, on success and
            // failure alike.
            Vst3Instance instance;
            if (module.open(o.positional[0], error) && instance.create(module, error)) {
                std::printf("module:         %s\n", module.path.c_str());
                printVst3Info(module, instance, stdout);
                result = 0;
            } else {
                std::fprintf(stderr, "korhost: %s\n", error.c_str());
            }
        }
        module.close();
        return result;
    }
    PluginModule module;
    PluginInstance instance;
    if (!openModule(module, instance, o.positional[0])) return 1;
    std::printf("module:         %s\n", module.path.c_str());
    instance.openAt(o.session.sampleRate, o.session.blockSize);
    PluginInfo info;
    info.gather(instance);
    info.print(stdout);
    instance.destroy();
    module.close();
    return 0;
}

// Returns null when no progress should be shown: with --quiet, or when descriptor 2 (stderr) is
// not a terminal, so that a redirected log does not fill with redraws.
ProgressFn progressFor(const Options& o) {
    if (o.quiet || !isTerminal(2)) return nullptr;
    return [](double done, double total) {
        // The carriage return redraws the same line. A total of zero shows 100% instead of
        // dividing by it.
        std::fprintf(stderr, "\rrendering %6.1f / %.1f s (%3.0f%%)", done, total, total > 0 ? 100 * done / total : 100);
        std::fflush(stderr);
    };
}

// A song through a CLAP or VST3 instance that is ready to play.
int renderWithPlayer(Options& o, const MidiSong& song, SongPlayer& player, bool ready, std::string& error) {
    WavWriter wav;
    RenderReport report;
    // If ready is false, the output file is not opened and error still holds the reason from the
    // preparation. The WAV header takes a whole rate, so 44100.4 is written as 44100.
    bool ok = ready && wav.open(o.positional[2], int32_t(std::lround(o.session.sampleRate)), 2, o.pcm24, error);
    if (ok) {
        const ProgressFn progress = progressFor(o);
        ok = renderSong(player, song, o.session, o.tail,
                        [&](float* const* channels, int32_t, int32_t frames) { return wav.write(channels, frames); },
                        report, error, progress);
        // Ends the line that the progress output kept redrawing, so later messages start on a
        // fresh one.
        if (progress) std::fputc('\n', stderr);
        // close is called even after a failed render, but its own failure is reported only if
        // nothing failed before, which keeps the first error.
        if (!wav.close() && ok) {
            ok = false;
            error = "could not finish " + o.positional[2];
        }
    }
    if (!ok) {
        std::fprintf(stderr, "korhost: %s\n", error.c_str());
        return 1;
    }
    if (report.programsSkipped)
        std::fprintf(stderr, "korhost: %d program changes asked for programs the module does not have; "
                             "they were ignored\n", report.programsSkipped);
    // The length comes from the frames rendered: 441000 frames at 44100 Hz print as 10.00 s.
    if (!o.quiet)
        std::printf("%s: %.2f s, %d channels, %.0f Hz, %s, %d program changes\n", o.positional[2].c_str(),
                    double(report.frames) / o.session.sampleRate, int(wav.channels), double(o.session.sampleRate),
                    describePeak(report.peak).c_str(), report.programChanges);
    return 0;
}

int renderThroughClap(Options& o, const MidiSong& song) {
    std::string error;
    ClapModule module;
    ClapInstance instance;
    // Each step runs only if the one before succeeded, and the one that fails leaves its message
    // in error.
    const bool ready = module.open(o.positional[0], error) && instance.create(module, error) &&
                       prepareClapInstance(instance, o.session, error);
    // Built even when ready is false, as it only holds a reference; renderWithPlayer then reports
    // the error without starting it.
    ClapPlayer player(instance);
    const int result = renderWithPlayer(o, song, player, ready, error);
    // The instance goes before the module, whose library holds its code.
    instance.destroy();
    module.close();
    return result;
}

int renderThroughVst3(Options& o, const MidiSong& song) {
    std::string error;
    Vst3Module module;
    int result = 1;
    {
        // Instance and player live in this scope so that both are gone when module.close() runs.
        Vst3Instance instance;
        const bool ready = module.open(o.positional[0], error) && instance.create(module, error) &&
                           prepareVst3Instance(instance, o.session, error);
        Vst3Player player(instance);
        result = renderWithPlayer(o, song, player, ready, error);
    }
    module.close();
    return result;
}

int runRender(Options& o) {
    std::string error;
    if (o.positional.size() != 3) return usage("render takes a module, a MIDI file and a WAV file");
    if (!o.onlyAllowed({"--rate", "--block", "--program", "--chunk", "--param", "--tail", "--pcm24", "--quiet"}, error))
        return usage(error.c_str());
    // The song is read before any module is loaded, so a bad MIDI file fails without running
    // plug-in code.
    MidiSong song;
    if (!song.load(o.positional[1], error)) {
        std::fprintf(stderr, "korhost: %s: %s\n", o.positional[1].c_str(), error.c_str());
        return 1;
    }
    // CLAP and VST3 go through the shared SongPlayer path; the rest of this function handles VST
    // 2.4 alone.
    if (isClapModulePath(o.positional[0])) return renderThroughClap(o, song);
    if (isVst3ModulePath(o.positional[0])) return renderThroughVst3(o, song);
    PluginModule module;
    PluginInstance instance;
    if (!openModule(module, instance, o.positional[0])) return 1;
    if (!prepareInstance(instance, o.session, error)) {
        std::fprintf(stderr, "korhost: %s\n", error.c_str());
        return 1;
    }
    WavWriter wav;
    // The channel count follows the effect's outputs here, where renderWithPlayer always writes
    // two.
    if (!wav.open(o.positional[2], int32_t(std::lround(o.session.sampleRate)), instance.effect->numOutputs,
                  o.pcm24, error)) {
        std::fprintf(stderr, "korhost: %s\n", error.c_str());
        return 1;
    }
    const ProgressFn progress = progressFor(o);
    const bool showProgress = progress != nullptr;
    RenderReport report;
    bool ok = renderSong(instance, song, o.session, o.tail,
                         [&](float* const* channels, int32_t, int32_t frames) { return wav.write(channels, frames); },
                         report, error, progress);
    if (showProgress) std::fputc('\n', stderr);
    // Read now for the message below, since the effect record is not to be used once the instance
    // is destroyed.
    const int32_t programs = instance.effect->numPrograms;
    instance.destroy();
    module.close();
    // Closed whether or not the render succeeded; an earlier error is not replaced.
    if (!wav.close() && ok) {
        ok = false;
        error = "could not finish " + o.positional[2];
    }
    if (!ok) {
        std::fprintf(stderr, "korhost: %s\n", error.c_str());
        return 1;
    }
    if (report.programsSkipped)
        std::fprintf(stderr, "korhost: %d program changes asked for programs the module does not have "
                             "(it has %d); they were ignored\n", report.programsSkipped, programs);
    if (report.nonFiniteSamples)
        std::fprintf(stderr, "korhost: warning: the module produced %lld non-finite samples (written as 0)\n",
                     (long long)report.nonFiniteSamples);
    if (!o.quiet) {
        std::printf("%s: %.2f s, %d channels, %.0f Hz, %s, %d program changes\n", o.positional[2].c_str(),
                    double(report.frames) / o.session.sampleRate, int(wav.channels),
                    double(o.session.sampleRate), describePeak(report.peak).c_str(), report.programChanges);
    }
    return 0;
}

// Checks the command line completely before it loads the module, so a misplaced option or a CLAP
// or VST3 path ends with exit code 2.
int runBenchVerb(Options& o) {
    std::string error;
    if (o.positional.size() != 1) return usage("bench takes one module");
    if (isClapModulePath(o.positional[0]) || isVst3ModulePath(o.positional[0])) return usage("bench drives VST modules only");
    if (!o.onlyAllowed({"--rate", "--block", "--seconds", "--min-cpu", "--repeat", "--param", "--chorus-param", "--chorus-off", "--chorus-on"}, error))
        return usage(error.c_str());
    // The whole session is copied because --rate, --block and --param are parsed into it, not into
    // the bench settings. The program is then overwritten, whatever the session held.
    o.bench.session = o.session;
    o.bench.session.program = -1;
    PluginModule module;
    if (!module.open(o.positional[0], error)) {
        std::fprintf(stderr, "korhost: %s\n", error.c_str());
        return 1;
    }
    std::vector<BenchResult> results;
    if (!runBench(module, o.bench, results, error)) {
        std::fprintf(stderr, "korhost: %s\n", error.c_str());
        return 1;
    }
    std::printf("module: %s\n", module.path.c_str());
    printBench(o.bench, results, stdout);
    module.close();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Without a verb the usage goes to stderr with code 2; when help is asked for, it goes to
    // stdout with code 0.
    if (argc < 2) return usage(nullptr);
    std::string verb = argv[1];
    if (verb == "-h" || verb == "--help" || verb == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Options options;
    std::string error;
    // Skips the program name and the verb. Options are parsed before the verb is checked, so with
    // both wrong the option is the one reported.
    if (!options.parse(argc - 2, argv + 2, error)) return usage(error.c_str());
    if (verb == "info") return runInfo(options);
    if (verb == "render") return runRender(options);
    if (verb == "bench") return runBenchVerb(options);
    // The temporary string lives until the call returns, so the pointer from c_str stays valid
    // inside usage.
    return usage(("unknown verb " + verb).c_str());
}
