// Audio and MIDI through a JACK server (or PipeWire's JACK): a client
// "kor041" with outputs out_l and out_r and a MIDI input midi_in, rendered
// in the server's process callback; MIDI from the ALSA sequencer as well.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "alsa_midi.h"
#include "audio_system.h"

namespace {

// Marks JACK ports in the menu's list, so that toggleMidiSource can tell them from the ALSA ones.
constexpr const char* kJackPrefix = "JACK: ";

// The library's own messages would bury the one line that says what to do.
void quiet(const char*) {}

// The order is open, start, close: open makes the client and its ports, start activates it, close
// undoes both. close is also the way out of a failed open, and skips the JACK part once client is
// null.
class JackAudio final : public AudioSystem {
public:
    ~JackAudio() override { close(); }

    bool open(const std::string&, std::string& error) override {
        jack_set_error_function(quiet);
        jack_set_info_function(quiet);
        jack_status_t status{};
        // JackNoStartServer makes the call fail when no server runs, instead of launching one; the
        // message below then tells the user how.
        client = jack_client_open("kor041", JackNoStartServer, &status);
        if (!client) {
            error = (status & JackServerFailed) || (status & JackServerError)
                        ? "no JACK server is running: start one first, for example \"jackd -d alsa\" "
                          "(\"jackd -d dummy\" without a sound card), or PipeWire's JACK (pipewire-jack)"
                        : "the JACK server refused the client kor041";
            return false;
        }
        outLeft = jack_port_register(client, "out_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        outRight = jack_port_register(client, "out_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        midiIn = jack_port_register(client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (!outLeft || !outRight || !midiIn) {
            error = "the JACK server would not make the ports out_l, out_r and midi_in";
            close();
            return false;
        }
        // JACK wants its callbacks set while the client is inactive, so this comes before the
        // jack_activate in start. Each gets `this` back as its context.
        jack_set_process_callback(client, process, this);
        jack_set_xrun_callback(client, xrun, this);
        jack_set_sample_rate_callback(client, rateChanged, this);
        jack_on_shutdown(client, shutDown, this);
        return true;
    }

    // Zero without a client, so the rate means something only between open and close.
    float sampleRate() const override { return client ? float(jack_get_sample_rate(client)) : 0.0f; }

    bool start(AppInstance& owner, const Options& options, std::string& error) override {
        // Named ports are looked up first: a mistyped one stops the start
        // before anything plays.
        for (const std::string& name : options.audioTo)
            if (!findPort(name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, error)) return false;
        for (const std::string& name : options.midiFrom)
            if (!findPort(name, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, error)) return false;
        // The process callback may run as soon as jack_activate is called, so the instance is in
        // place and resumed first.
        app = &owner;
        app->resume();
        if (jack_activate(client) != 0) {
            error = "the JACK server would not start the client";
            app = nullptr;
            return false;
        }
        active = true;
        if (options.connect) connectToSystem();
        // With one --to port, the second pass takes min(1, 0) = 0 and both outputs go to that
        // port; with two, out_r goes to the second.
        for (size_t i = 0; i < 2 && !options.audioTo.empty(); ++i) {
            const std::string& to = options.audioTo[std::min(i, options.audioTo.size() - 1)];
            jack_connect(client, jack_port_name(i == 0 ? outLeft : outRight), to.c_str());
        }
        // A source may already be joined by connectToSystem when --connect is given too; JACK then
        // keeps the one connection, and the result is not looked at.
        for (const std::string& from : options.midiFrom) jack_connect(client, from.c_str(), jack_port_name(midiIn));
        // A failed ALSA open does not fail the start: the JACK input works without it.
        if (alsa.open(owner) && options.connect) alsa.connectAll();
        return true;
    }

    void close() override {
        // The ALSA input was opened on the same instance, so it is shut before that instance is
        // suspended.
        alsa.close();
        if (!client) return;
        // Once jack_deactivate returns, the process callback is no longer called, so suspending
        // the instance and clearing `app` cannot meet a render in progress.
        if (active) jack_deactivate(client);
        active = false;
        if (app) app->suspend();
        app = nullptr;
        jack_client_close(client);
        client = nullptr;
    }

    // Set from JACK's shutdown callback and polled by the main loop, hence the atomic.
    bool lost() const override { return serverGone.load(); }

    std::vector<DeviceChoice> audioDevices() override { return {{"JACK", true}}; }
    bool chooseAudioDevice(const std::string& name) override { return name == "JACK"; }
    std::string audioDeviceName() override { return "JACK"; }

    std::vector<int32_t> bufferSizes() override { return {32, 64, 128, 256, 512, 1024, 2048, 4096}; }
    int32_t bufferSize() override { return client ? int32_t(jack_get_buffer_size(client)) : 0; }
    bool chooseBufferSize(int32_t frames) override {
        // The sign is tested before the cast, since jack_nframes_t is unsigned and a negative
        // count would become a huge one.
        return client && frames > 0 && jack_set_buffer_size(client, jack_nframes_t(frames)) == 0;
    }

    bool ownsBufferSize() const override { return false; }

    // Lists JACK's MIDI outputs first, each marked chosen if it is connected to midi_in at this
    // moment, then the ALSA sources. Nothing is cached, so connections made by other programs show
    // as well.
    std::vector<DeviceChoice> midiSources() override {
        std::vector<DeviceChoice> out;
        if (client) {
            for (const std::string& name : ports(JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput))
                out.push_back({kJackPrefix + name, jack_port_connected_to(midiIn, name.c_str()) != 0});
        }
        for (DeviceChoice& c : alsa.sources()) out.push_back(c);
        return out;
    }
    // Connects an unconnected source and disconnects a connected one. "JACK:
    // system:midi_capture_1" loses its prefix and becomes the port system:midi_capture_1; a name
    // without the prefix goes to the ALSA input unchanged.
    bool toggleMidiSource(const std::string& name) override {
        if (name.compare(0, std::strlen(kJackPrefix), kJackPrefix) != 0) return alsa.toggle(name);
        if (!client) return false;
        const std::string port = name.substr(std::strlen(kJackPrefix));
        if (jack_port_connected_to(midiIn, port.c_str()))
            return jack_disconnect(client, port.c_str(), jack_port_name(midiIn)) == 0;
        return jack_connect(client, port.c_str(), jack_port_name(midiIn)) == 0;
    }

private:
    // The server's thread: nothing here waits, locks, allocates or calls the system.
    static int process(jack_nframes_t frames, void* context) {
        auto& self = *static_cast<JackAudio*>(context);
        auto* left = static_cast<float*>(jack_port_get_buffer(self.outLeft, frames));
        auto* right = static_cast<float*>(jack_port_get_buffer(self.outRight, frames));
        void* midi = jack_port_get_buffer(self.midiIn, frames);
        AppInstance* app = self.app;
        // JACK does not clear output buffers for the client, so silence has to be written.
        if (!app) {
            std::memset(left, 0, sizeof(float) * frames);
            std::memset(right, 0, sizeof(float) * frames);
            return 0;
        }
        app->takeIncoming();
        const uint32_t count = jack_midi_get_event_count(midi);
        for (uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            // An empty event is skipped because its first byte is read below.
            if (jack_midi_event_get(&event, midi, i) != 0 || event.size == 0) continue;
            // event.time is the frame offset within this period. Data bytes the message lacks are
            // queued as 0: a program change C0 05 goes in as C0, 05, 00.
            app->queueMidi(int32_t(event.time), event.buffer[0], event.size > 1 ? event.buffer[1] : 0,
                           event.size > 2 ? event.buffer[2] : 0);
        }
        // Rendering comes last, when the events of this same period are already queued.
        app->render(left, right, int32_t(frames));
        return 0;
    }
    static int xrun(void* context) {
        auto& self = *static_cast<JackAudio*>(context);
        // Relaxed order is enough, as the count guards no other data.
        if (self.app) self.app->xruns.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    static int rateChanged(jack_nframes_t rate, void* context) {
        auto& self = *static_cast<JackAudio*>(context);
        // A report of the rate already in use is ignored, so the instance is changed only for a
        // real difference.
        if (self.app && float(rate) != self.app->core.sampleRate) self.app->changeRate(float(rate));
        return 0;
    }
    // JACK asks that this handler do no more than a signal handler could, so it sets the flag
    // only; the main thread sees it through lost() and does the closing.
    static void shutDown(void* context) {
        auto& self = *static_cast<JackAudio*>(context);
        self.serverGone.store(true);
    }

    std::vector<std::string> ports(const char* type, unsigned long flags) {
        std::vector<std::string> out;
        // The result is null when nothing matches, otherwise a null-terminated array the caller
        // frees. The names are copied into strings before that.
        if (const char** names = jack_get_ports(client, nullptr, type, flags)) {
            for (const char** n = names; *n; ++n)
                if (!jack_port_is_mine(client, jack_port_by_name(client, *n))) out.push_back(*n);
            jack_free(names);
        }
        return out;
    }
    // Checks that a port exists, has the given type and has the given direction. `flags` is one of
    // the two values start passes, and the message below tells just those two apart.
    bool findPort(const std::string& name, const char* type, unsigned long flags, std::string& error) {
        jack_port_t* port = jack_port_by_name(client, name.c_str());
        if (!port) {
            error = "no JACK port is named \"" + name + "\" (jack_lsp lists them)";
            return false;
        }
        if (std::strcmp(jack_port_type(port), type) != 0 || !(jack_port_flags(port) & int(flags))) {
            error = "the JACK port \"" + name + "\" is not " +
                    (flags == JackPortIsInput ? "an audio input" : "a MIDI output");
            return false;
        }
        return true;
    }
    void connectToSystem() {
        // JACK returns ports that have all the given flags, so this finds the sound card's inputs
        // and not those of other programs.
        const std::vector<std::string> playback = ports(JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
        if (!playback.empty()) {
            jack_connect(client, jack_port_name(outLeft), playback[0].c_str());
            // With a single playback port both outputs go to it.
            jack_connect(client, jack_port_name(outRight), playback[playback.size() > 1 ? 1 : 0].c_str());
        }
        // Not limited to physical ports: MIDI outputs of other programs are connected too.
        for (const std::string& source : ports(JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput))
            jack_connect(client, source.c_str(), jack_port_name(midiIn));
    }

    jack_client_t* client = nullptr;
    jack_port_t* outLeft = nullptr;
    jack_port_t* outRight = nullptr;
    jack_port_t* midiIn = nullptr;
    // Set before activation and cleared after deactivation, so the process
    // callback reads it without a lock.
    AppInstance* app = nullptr;
    bool active = false;
    std::atomic<bool> serverGone{false};
    AlsaMidiInput alsa;
};

}  // namespace

std::unique_ptr<AudioSystem> createAudioSystem() { return std::make_unique<JackAudio>(); }
