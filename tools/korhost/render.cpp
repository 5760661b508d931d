/*
 * Turns a timed event list into audio blocks and hands them to a sink. The settings are applied to
 * an instance first, then the song is sorted into output frames and played through the SongPlayer
 * interface, so the same loop serves every module type. Each pass applies due program changes,
 * collects the block's events, processes them, cleans and measures the samples and passes them on.
 * An instance must have gone through prepareInstance before it is rendered, with the same
 * settings, because block size and rate are read from them again here.
 */
#include "render.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "event_list.h"

namespace {

// 64 MiB, or 67108864 bytes; a file of exactly that size still passes.
constexpr size_t kMaxChunkBytes = 64u << 20;

}  // namespace

bool readChunkFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    // Cleared only once the file is open, so a failed open leaves the caller's bytes alone. A file
    // refused for its size leaves the part read so far in them.
    bytes.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
        // Tested after each read, so memory use exceeds the limit by at most one 64 KiB buffer
        // however large the file is.
        if (bytes.size() > kMaxChunkBytes) {
            std::fclose(file);
            error = path + " is too large for a chunk";
            return false;
        }
    }
    std::fclose(file);
    return true;
}

namespace {

// A song event at its output frame.
struct ScheduledEvent {
    int64_t frame;
    uint8_t status, data1, data2;
    bool isProgramChange() const { return (status & 0xF0) == 0xC0; }
};

// Rounds to the nearest frame, halves upwards: 1.0001 s at 44100 is 44104.41 and gives frame
// 44104.
int64_t frameAt(double seconds, float sampleRate) {
    return int64_t(std::floor(seconds * double(sampleRate) + 0.5));
}

}  // namespace

bool parseParameterAssignment(const std::string& text, std::pair<int32_t, float>& out) {
    size_t equals = text.find('=');
    // Refuses text with no sign, an empty index ("=1") or an empty value ("3="). "3=0.5" goes on
    // as index 3 and value 0.5.
    if (equals == std::string::npos || equals == 0 || equals + 1 >= text.size()) return false;
    std::string index = text.substr(0, equals), value = text.substr(equals + 1);
    char* end = nullptr;
    errno = 0;
    long i = std::strtol(index.c_str(), &end, 10);
    // The end pointer must reach the terminator, so "3x" fails. The upper bound matters where long
    // has 64 bits; where it has 32, an overflow shows up in errno instead.
    if (*end != 0 || errno != 0 || i < 0 || i > 0x7FFFFFFF) return false;
    errno = 0;
    float v = std::strtof(value.c_str(), &end);
    // strtof accepts "nan" and "inf" as numbers, hence the finite test.
    if (*end != 0 || errno != 0 || !std::isfinite(v)) return false;
    out = {int32_t(i), v};
    return true;
}

bool SessionSettings::checkAndReadChunk(std::vector<uint8_t>& chunk, std::string& error) const {
    // Written as a negated range so that NaN, for which every comparison is false, is refused as
    // well.
    if (!(sampleRate >= 8000.0f && sampleRate <= 384000.0f)) {
        error = "sample rate must lie between 8000 and 384000";
        return false;
    }
    if (blockSize < 1 || blockSize > 65536) {
        error = "block size must lie between 1 and 65536";
        return false;
    }
    return chunkPath.empty() || readChunkFile(chunkPath, chunk, error);
}

bool prepareInstance(PluginInstance& instance, const SessionSettings& settings, std::string& error) {
    if (!instance.effect) {
        error = "no instance";
        return false;
    }
    std::vector<uint8_t> chunk;
    // The chunk file, parameter indices and program number are checked before openAt, so a mistake
    // in any of them is reported with no request sent to the module from here.
    if (!settings.checkAndReadChunk(chunk, error)) return false;
    for (const auto& p : settings.params) {
        if (p.first >= instance.effect->numParams) {
            error = "parameter " + std::to_string(p.first) + " does not exist (the module has " +
                    std::to_string(instance.effect->numParams) + ")";
            return false;
        }
    }
    if (settings.program >= 0 && settings.program >= instance.effect->numPrograms) {
        error = "program " + std::to_string(settings.program) + " does not exist (the module has " +
                std::to_string(instance.effect->numPrograms) + ")";
        return false;
    }

    instance.openAt(settings.sampleRate, settings.blockSize);
    // Program 0 needs no call of its own because openAt already selects it; -1 sends nothing more
    // either.
    if (settings.program > 0) instance.selectProgram(settings.program);
    if (!settings.chunkPath.empty()) {
        // A module answers 0 to a chunk it refuses; rendering on would play
        // some other sound than the one asked for.
        if (chunk.empty() || instance.dispatch(effSetChunk, 0, VstIntPtr(chunk.size()), chunk.data()) == 0) {
            error = settings.chunkPath + " is not a chunk the module accepts (" + std::to_string(chunk.size()) +
                    " bytes; a kor041 patch record has 436)";
            return false;
        }
    }
    // Set after the program and the chunk, which would otherwise replace these values. If an index
    // is given twice, the later value stands.
    for (const auto& p : settings.params) {
        // Normalised values are the interface's range; anything else is cut.
        float v = p.second < 0.0f ? 0.0f : (p.second > 1.0f ? 1.0f : p.second);
        instance.effect->setParameter(instance.effect, p.first, v);
    }
    return true;
}

namespace {

// The VST instance: events through effProcessEvents before processReplacing,
// with zeroed inputs of its own (a module may read them even if it has no
// use for them, and none should alias the outputs).
struct VstPlayer : SongPlayer {
    PluginInstance& instance;
    std::vector<std::vector<float>> inputStore;
    std::vector<float*> inputPointers;

    // The pointers refer to the storage inside inputStore, so its buffers must not be resized
    // afterwards. One block of zeros per input is enough because renderSong never asks for more
    // than blockSize frames. The trailing null keeps the pointer array non-empty for a module
    // without inputs.
    VstPlayer(PluginInstance& i, int32_t block) : instance(i) {
        inputStore.assign(size_t(i.effect->numInputs), std::vector<float>(size_t(block), 0.0f));
        for (auto& b : inputStore) inputPointers.push_back(b.data());
        inputPointers.push_back(nullptr);
    }
    int32_t outputCount() const override { return instance.effect->numOutputs; }
    void start() override {
        instance.start();
        // Set after start and reset before stop, so level 4 covers just the program changes and
        // processing between them.
        instance.context.processLevel = 4;   // offline rendering
    }
    void stop() override {
        instance.context.processLevel = 1;
        instance.stop();
    }
    bool selectProgram(int32_t program) override { return instance.selectProgram(program); }
    void process(EventList& events, float* const* outputs, int32_t frames) override {
        instance.dispatch(effProcessEvents, 0, 0, events.list());
        instance.effect->processReplacing(instance.effect, inputPointers.data(), const_cast<float**>(outputs),
                                          frames);
    }
};

}  // namespace

bool renderSong(PluginInstance& instance, const MidiSong& song, const SessionSettings& settings,
                double tailSeconds, const BlockSink& sink, RenderReport& report, std::string& error,
                const ProgressFn& progress) {
    report = RenderReport();
    if (!instance.effect) {
        error = "no instance";
        return false;
    }
    // The player lives only for this call and refers to the instance, which stays the caller's.
    VstPlayer player(instance, settings.blockSize);
    return renderSong(player, song, settings, tailSeconds, sink, report, error, progress);
}

bool renderSong(SongPlayer& player, const MidiSong& song, const SessionSettings& settings,
                double tailSeconds, const BlockSink& sink, RenderReport& report, std::string& error,
                const ProgressFn& progress) {
    report = RenderReport();
    // The negated comparison also refuses a NaN length.
    if (!(song.lengthSeconds <= kMaxSongSeconds)) {
        error = "the song lasts longer than an hour";
        return false;
    }
    if (!(tailSeconds >= 0.0 && tailSeconds <= kMaxTailSeconds)) {
        error = "the tail must lie between 0 and 600 seconds";
        return false;
    }
    const float rate = settings.sampleRate;
    const int32_t block = settings.blockSize;

    std::vector<ScheduledEvent> schedule;
    schedule.reserve(song.events.size());
    for (const SongEvent& e : song.events)
        schedule.push_back({frameAt(e.seconds, rate), e.status, e.data1, e.data2});
    // Within one frame, program changes go first, whatever their order in the
    // file: they are applied between blocks, so nothing else can precede them.
    std::stable_sort(schedule.begin(), schedule.end(), [](const ScheduledEvent& a, const ScheduledEvent& b) {
        // The sort is stable, so other events on one frame keep their order in the song, such as a
        // note off before the next note on. Of several program changes on one frame, the last is
        // the one left in effect.
        if (a.frame != b.frame) return a.frame < b.frame;
        return a.isProgramChange() && !b.isProgramChange();
    });
    int64_t songFrames = frameAt(song.lengthSeconds, rate);
    // Frames run from 0 to songFrames - 1, so an event exactly at the end needs one more. With a
    // song of 1 s at 44100 and its last event at frame 44100, songFrames becomes 44101; without
    // this and with no tail, that event would never be sent.
    if (!schedule.empty() && schedule.back().frame >= songFrames) songFrames = schedule.back().frame + 1;
    const int64_t totalFrames = songFrames + frameAt(tailSeconds, rate);

    const int32_t outputs = player.outputCount();
    std::vector<std::vector<float>> outputStore(size_t(outputs), std::vector<float>(size_t(block), 0.0f));
    std::vector<float*> outputPointers;
    for (auto& b : outputStore) outputPointers.push_back(b.data());
    outputPointers.push_back(nullptr);

    EventList list;
    player.start();
    size_t next = 0;
    int64_t pos = 0;
    // The added 1 keeps the step positive for renders under 100 frames.
    const int64_t progressStep = totalFrames / 100 + 1;   // about a hundred updates
    int64_t progressMark = 0;
    bool ok = true;
    while (pos < totalFrames) {
        // Changes due at pos are at the front of the remaining schedule, thanks to the sort and to
        // the cut made below in the previous pass.
        while (next < schedule.size() && schedule[next].isProgramChange() && schedule[next].frame <= pos) {
            if (player.selectProgram(schedule[next].data1))
                ++report.programChanges;
            else
                ++report.programsSkipped;
            ++next;
        }
        int64_t end = pos + block < totalFrames ? pos + block : totalFrames;
        list.clear();
        // With pos 1024, a block of 512 and a program change at frame 1200, the events before the
        // change are collected at offsets 0 to 175 and the block shrinks to 176 frames. The change
        // stays at next for the following pass. A block cannot shrink to zero frames, since
        // changes at pos were consumed above and sort ahead of that frame's other events; the loop
        // relies on this to advance.
        for (size_t i = next; i < schedule.size() && schedule[i].frame < end; ++i) {
            if (schedule[i].isProgramChange()) {
                end = schedule[i].frame;   // the block stops where the program changes
                break;
            }
            list.addMidi(int32_t(schedule[i].frame - pos), schedule[i].status, schedule[i].data1,
                         schedule[i].data2);
            next = i + 1;
        }
        const int32_t frames = int32_t(end - pos);
        // The buffers are reused, so a channel the module leaves unwritten would otherwise repeat
        // the previous block.
        for (auto& b : outputStore) std::fill(b.begin(), b.begin() + frames, 0.0f);
        player.process(list, outputPointers.data(), frames);

        for (auto& b : outputStore) {
            for (int32_t i = 0; i < frames; ++i) {
                float s = b[size_t(i)];
                // Counted per channel and replaced before the sink sees it. Such samples do not
                // enter the peak, which is the largest absolute value over all channels and is not
                // limited to 1.
                if (!std::isfinite(s)) {
                    ++report.nonFiniteSamples;
                    b[size_t(i)] = 0.0f;
                } else if (std::fabs(s) > report.peak) {
                    report.peak = std::fabs(s);
                }
            }
        }
        // Without a sink the audio is only measured. When the sink fails, its block is left out of
        // report.frames, although peak and the sample count already include it.
        if (sink && !sink(outputPointers.data(), outputs, frames)) {
            error = "could not store the rendered audio";
            ok = false;
            break;
        }
        pos = end;
        report.frames = pos;
        // The mark starts at 0, so the first block reports at once; later calls come at least
        // progressStep frames apart.
        if (progress && pos >= progressMark) {
            progress(double(pos) / rate, double(totalFrames) / rate);
            progressMark = pos + progressStep;
        }
    }
    if (progress && ok) progress(double(pos) / rate, double(totalFrames) / rate);
    // Reached after a sink failure too, so every start is matched by a stop.
    player.stop();
    return ok;
}
