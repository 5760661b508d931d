// The test's own JACK client: plays a MIDI file into kor041:midi_in at the
// frames korhost would play it, records kor041:out_l and out_r, and compares
// the recording with korhost's render of the same file, sample for sample
// from the first sound of each on.
//   jack_player <song.mid> <reference.wav> [--tail SECONDS]
// Exit 0 when the recording equals the reference.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "midi_file.h"

namespace {

// One MIDI message, with its frame counted from the start of the song at the JACK server's rate.
struct Scheduled {
    int64_t frame;
    uint8_t status, data1, data2;
    bool isProgram() const { return (status & 0xF0) == 0xC0; }
};

// Shared by main and the process callback. Main fills the schedule, ports and buffers before
// activation; from then on `next`, `position` and the recorded samples belong to the callback
// until main deactivates the client. Only the two atomics are used from both sides in between.
struct Player {
    jack_client_t* client = nullptr;
    jack_port_t* midiOut = nullptr;
    jack_port_t* in[2] = {};
    std::vector<Scheduled> schedule;
    size_t next = 0;
    std::atomic<bool> playing{false};
    int64_t position = 0;           // frames since the song began
    std::vector<float> recorded[2];
    // Stored after the samples are copied, so once main reads a count, that many frames are in
    // both buffers.
    std::atomic<int64_t> recordedFrames{0};
};

int process(jack_nframes_t frames, void* context) {
    Player& p = *static_cast<Player*>(context);
    void* midi = jack_port_get_buffer(p.midiOut, frames);
    // JACK wants the MIDI buffer cleared in each cycle before events are written, so this comes
    // ahead of the early return for a song not yet playing.
    jack_midi_clear_buffer(midi);
    if (!p.playing.load()) return 0;
    const int64_t end = p.position + frames;
    // Takes the events in [position, end). With position 1024 and 256 frames, an event at frame
    // 1100 goes out in this cycle at offset 76. The schedule must be sorted by frame, as the loop
    // stops at the first later event.
    for (; p.next < p.schedule.size() && p.schedule[p.next].frame < end; ++p.next) {
        const Scheduled& e = p.schedule[p.next];
        const uint8_t bytes[3] = {e.status, e.data1, e.data2};
        // A program change is two bytes long; the other messages are sent with three.
        jack_midi_event_write(midi, jack_nframes_t(e.frame - p.position), bytes, e.isProgram() ? 2 : 3);
    }
    const int64_t at = p.recordedFrames.load();
    // Near the end only what still fits is copied: with room for 100 frames, a cycle of 256 adds
    // 100. After that n is 0 and the buffers stay as they are.
    const int64_t room = int64_t(p.recorded[0].size()) - at;
    const int64_t n = std::min<int64_t>(room, frames);
    for (int c = 0; c < 2 && n > 0; ++c) {
        const auto* samples = static_cast<const float*>(jack_port_get_buffer(p.in[c], frames));
        std::memcpy(p.recorded[c].data() + at, samples, sizeof(float) * size_t(n));
    }
    if (n > 0) p.recordedFrames.store(at + n);
    p.position = end;
    return 0;
}

int64_t firstSound(const std::vector<float>& l, const std::vector<float>& r, int64_t frames) {
    for (int64_t i = 0; i < frames; ++i)
        if (l[size_t(i)] != 0.0f || r[size_t(i)] != 0.0f) return i;
    return -1;
}

}  // namespace

// Returns 2 when the arguments, files or JACK setup fail, and 1 when the recording is silent,
// differs or gives too little to compare.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: jack_player <song.mid> <reference.wav> [--tail SECONDS]\n");
        return 2;
    }
    // The option is recognised only as the third argument; otherwise the tail is 2 seconds.
    const double tail = argc >= 5 && std::string(argv[3]) == "--tail" ? std::atof(argv[4]) : 2.0;
    MidiSong song;
    std::string error;
    if (!song.load(argv[1], error)) {
        std::fprintf(stderr, "jack_player: %s\n", error.c_str());
        return 2;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(argv[2], SFM_READ, &info);
    if (!file || info.channels != 2) {
        std::fprintf(stderr, "jack_player: %s is no stereo sound file\n", argv[2]);
        return 2;
    }
    std::vector<float> interleaved(size_t(info.frames) * 2);
    sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    std::vector<float> reference[2];
    for (int c = 0; c < 2; ++c) {
        reference[c].resize(size_t(info.frames));
        for (sf_count_t i = 0; i < info.frames; ++i) reference[c][size_t(i)] = interleaved[size_t(i * 2 + c)];
    }

    static Player p;
    // With JackNoStartServer the open fails when no server is running, instead of launching one.
    p.client = jack_client_open("kor041_test_player", JackNoStartServer, nullptr);
    if (!p.client) {
        std::fprintf(stderr, "jack_player: no JACK server\n");
        return 2;
    }
    const float rate = float(jack_get_sample_rate(p.client));
    for (const SongEvent& e : song.events)
        p.schedule.push_back({int64_t(std::floor(e.seconds * double(rate) + 0.5)), e.status, e.data1, e.data2});
    // Within a frame korhost applies program changes first.
    std::stable_sort(p.schedule.begin(), p.schedule.end(), [](const Scheduled& a, const Scheduled& b) {
        // Events of the same kind in one frame compare equal, and the stable sort keeps those in
        // song order.
        return a.frame != b.frame ? a.frame < b.frame : a.isProgram() && !b.isProgram();
    });
    // The tail leaves room for a recording whose sound starts later than the reference's. At 48000
    // Hz, a reference of 48000 frames and a tail of 2 seconds give 144000 frames.
    const int64_t total = int64_t(info.frames) + int64_t(tail * rate);
    for (auto& channel : p.recorded) channel.assign(size_t(total), 0.0f);
    p.midiOut = jack_port_register(p.client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    p.in[0] = jack_port_register(p.client, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    p.in[1] = jack_port_register(p.client, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(p.client, process, &p);
    // The order matters: JACK connects the ports of active clients only, and || stops at the first
    // step that fails.
    if (jack_activate(p.client) != 0 ||
        jack_connect(p.client, "kor041_test_player:midi_out", "kor041:midi_in") != 0 ||
        jack_connect(p.client, "kor041:out_l", "kor041_test_player:in_l") != 0 ||
        jack_connect(p.client, "kor041:out_r", "kor041_test_player:in_r") != 0) {
        std::fprintf(stderr, "jack_player: could not connect to kor041\n");
        return 2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Frame 0 of the song is the start of the first cycle that sees this flag.
    p.playing.store(true);
    while (p.recordedFrames.load() < total) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    jack_deactivate(p.client);
    jack_client_close(p.client);

    const int64_t got = firstSound(p.recorded[0], p.recorded[1], total);
    const int64_t want = firstSound(reference[0], reference[1], int64_t(info.frames));
    if (got < 0 || want < 0) {
        std::fprintf(stderr, "jack_player: silence (recording starts at %lld, reference at %lld)\n", (long long)got,
                     (long long)want);
        return 1;
    }
    // Both sides are counted from their first sound, which cancels the delay between them. With
    // 48000 reference frames, want 100, got 612 and total 144000, this is min(47900, 143388) =
    // 47900.
    const int64_t length = std::min(int64_t(info.frames) - want, total - got);
    // Counts samples and not frames, so a frame that differs in both channels adds two. The
    // comparison is bit for bit: 0.0 and -0.0 count as different.
    int64_t differing = 0, firstDifference = -1;
    for (int64_t i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            if (std::memcmp(&p.recorded[c][size_t(got + i)], &reference[c][size_t(want + i)], sizeof(float)) != 0) {
                if (firstDifference < 0) firstDifference = i;
                ++differing;
            }
    std::printf("jack_player: %lld frames compared from the first sound on (at %lld recorded, %lld rendered), "
                "%lld samples differ\n",
                (long long)length, (long long)got, (long long)want, (long long)differing);
    if (differing) {
        std::printf("jack_player: the first difference at frame %lld (%.3f s): %.9g against %.9g\n",
                    (long long)firstDifference, double(firstDifference) / rate,
                    double(p.recorded[0][size_t(got + firstDifference)]),
                    double(reference[0][size_t(want + firstDifference)]));
        return 1;
    }
    // A match passes only if more than one second was compared: at 48000 Hz, 48000 frames still
    // fail and 48001 pass.
    return length > int64_t(rate) ? 0 : 1;
}
