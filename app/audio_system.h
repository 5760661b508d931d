#pragma once
// What the application needs of the platform's audio and MIDI: JACK with the
// ALSA sequencer on Linux (jack_audio.cpp), WASAPI with winmm on Windows
// (wasapi_audio.cpp). One is made per run; every call but the audio
// system's own callbacks comes from the main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app_instance.h"
#include "options.h"

struct DeviceChoice {
    std::string name;
    bool chosen;
};

class AudioSystem {
public:
    virtual ~AudioSystem() = default;
    // Reaches the audio system and learns its rate; a refusal says what to
    // do about it in one line.
    virtual bool open(const std::string& audioDevice, std::string& error) = 0;
    virtual float sampleRate() const = 0;
    // Starts rendering `app` and makes the connections the options ask
    // for; the options' ports must exist.
    virtual bool start(AppInstance& app, const Options& options, std::string& error) = 0;
    virtual void close() = 0;
    // Set when the audio system stopped on its own (the server quit).
    virtual bool lost() const = 0;

    // The menu's choices. An audio device, a buffer size or a MIDI source
    // changes at once; false (with nothing changed) where it cannot.
    virtual std::vector<DeviceChoice> audioDevices() = 0;
    virtual bool chooseAudioDevice(const std::string& name) = 0;
    virtual std::string audioDeviceName() = 0;
    virtual std::vector<int32_t> bufferSizes() = 0;   // empty: the program cannot choose
    virtual int32_t bufferSize() = 0;
    virtual bool chooseBufferSize(int32_t frames) = 0;
    // Whether the buffer size is the program's own, kept with the session
    // (WASAPI), or the audio system's, shared with other programs (JACK).
    virtual bool ownsBufferSize() const = 0;
    virtual std::vector<DeviceChoice> midiSources() = 0;
    virtual bool toggleMidiSource(const std::string& name) = 0;
};

std::unique_ptr<AudioSystem> createAudioSystem();
