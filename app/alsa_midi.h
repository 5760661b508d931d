#pragma once
// MIDI from the ALSA sequencer, where the machine has one (/dev/snd/seq):
// a port "kor041:midi_in" that any sequencer client may send to. Its own
// thread reads the events and hands them to the audio thread through the
// instance's ring, so they are heard at the start of the next block.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "audio_system.h"

struct _snd_seq;

class AlsaMidiInput {
public:
    ~AlsaMidiInput() { close(); }
    // False where there is no sequencer; nothing else depends on it.
    bool open(AppInstance& app);
    void close();
    bool isOpen() const { return seq != nullptr; }
    // Every client's readable port but our own and the system's.
    std::vector<DeviceChoice> sources();
    bool toggle(const std::string& name);
    void connectAll();

private:
    void read();
    _snd_seq* seq = nullptr;
    int port = -1;
    AppInstance* app = nullptr;
    std::atomic<bool> stopping{false};
    std::thread reader;
};
