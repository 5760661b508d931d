#pragma once
// Renders a MIDI song through a plug-in instance, block by block, the way a
// host plays a sequencer track into the instrument.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "midi_file.h"
#include "event_list.h"
#include "plugin_host.h"

struct SessionSettings {
    float sampleRate = 44100.0f;
    int32_t blockSize = 512;
    int32_t program = -1;                            // -1: leave the module's choice
    std::string chunkPath;                           // empty: no chunk
    std::vector<std::pair<int32_t, float>> params;   // applied last, in order

    // The settings every module type checks alike: a rate and block size the
    // modules take, and the chunk file read into `chunk` (empty for none).
    // False with the reason otherwise.
    bool checkAndReadChunk(std::vector<uint8_t>& chunk, std::string& error) const;
};

// Songs longer than this are refused: a hostile tempo map could otherwise ask
// for days of audio.
constexpr double kMaxSongSeconds = 3600.0;
constexpr double kMaxTailSeconds = 600.0;

struct RenderReport {
    int64_t frames = 0;
    int64_t nonFiniteSamples = 0;    // written as 0
    float peak = 0.0f;
    int32_t programChanges = 0;      // applied through effSetProgram
    int32_t programsSkipped = 0;     // numbers the module does not have
};

// Receives each rendered run: numOutputs channel pointers and its frame count.
using BlockSink = std::function<bool(float* const* channels, int32_t channelCount, int32_t frames)>;
using ProgressFn = std::function<void(double doneSeconds, double totalSeconds)>;

// What renderSong plays into: an instance of a VST module or of a CLAP one.
// Each block's events come with its frame offsets, in order.
struct SongPlayer {
    virtual ~SongPlayer() = default;
    virtual int32_t outputCount() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // False (and nothing changed) for a program the module does not have.
    virtual bool selectProgram(int32_t program) = 0;
    virtual void process(EventList& events, float* const* outputs, int32_t frames) = 0;
};

// Checks the settings, then effOpen, rate, block size, program 0, the
// requested program, the chunk file and the parameters, in that order. A
// chunk the module refuses is an error.
bool prepareInstance(PluginInstance& instance, const SessionSettings& settings, std::string& error);

// Plays song into a prepared instance from effMainsChanged 1 to
// effMainsChanged 0, plus tailSeconds after the song's end. Events reach the
// module through effProcessEvents before the processReplacing of their block,
// at their exact frame offset. A program change is applied between blocks: the
// block is cut at its frame, and it takes effect before the other events of
// that frame.
bool renderSong(SongPlayer& player, const MidiSong& song, const SessionSettings& settings,
                double tailSeconds, const BlockSink& sink, RenderReport& report, std::string& error,
                const ProgressFn& progress = nullptr);
bool renderSong(PluginInstance& instance, const MidiSong& song, const SessionSettings& settings,
                double tailSeconds, const BlockSink& sink, RenderReport& report, std::string& error,
                const ProgressFn& progress = nullptr);

// A chunk or patch file, whole; false (with the reason) when it cannot be read
// or is too large for a chunk.
bool readChunkFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// "I=V" with an integer index and a number; false if either is malformed.
bool parseParameterAssignment(const std::string& text, std::pair<int32_t, float>& out);
