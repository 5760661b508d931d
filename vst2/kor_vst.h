#pragma once
#include <cstdint>
#include "audio_requests.h"
#include "synth_core.h"
#include "audio_effect.h"
#include "chunk_copies.h"
#include "handshake.h"

// MIDI events captured for the next block, in arrival order. The array is
// allocated once, at its full size, because processEvents runs on the audio
// thread, where nothing may be allocated. When it is full, note-offs and
// all-notes-off still get in by displacing the newest other events, so a
// flood cannot leave notes hanging.
struct EventQueue {
    // One event for every other frame of an 8192-frame block, the largest
    // block hosts render with (offline, at the highest latency settings),
    // and for every frame of the 4096-frame blocks of ordinary high
    // latencies: at 44.1 kHz that is 22 050 events a second even in the
    // largest block, some twenty times what a MIDI cable carries and far
    // more than a sequencer's densest controller stream. A host can only
    // pass it by piling events on the same frames, and then only ordinary
    // events are lost. 32 KiB, an eighth of the heap an instance may take.
    static constexpr int32_t kCapacity = 4096;

    QueuedEvent* events;
    int32_t count;
    int32_t capacity;
    int32_t otherCount;   // queued events that are not releases

    bool create(int32_t fullCapacity);
    void release();
    void push(const QueuedEvent& event);
    void clear() {
        count = 0;
        otherCount = 0;
    }

private:
    void dropNewestOthers();
};


// The plug-in instance the host gets from each call of the entry point.
class korVst : public AudioEffectX {
public:
    explicit korVst(AudioMasterCallback audioMaster);
    ~korVst() override;

    // Identity and capabilities.
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override;
    int32_t canDo(const char* text) override;

    void setSampleRate(float rate) override;
    void suspend() override;
    void resume() override;

    // Parameters, programs and chunks.
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void getParameterDisplay(int32_t index, char* text) override;
    bool canParameterBeAutomated(int32_t index) override;
    // Asks the host to read the parameters and the program names again.
    void updateHostDisplay();
    void getParameterName(int32_t index, char* text) override;
    void getParameterLabel(int32_t index, char* text) override;
    bool getParameterProperties(int32_t index, VstParameterProperties* properties) override;
    void setProgram(int32_t program) override;
    int32_t getProgram() override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    int32_t getChunk(void** data, bool isPreset) override;
    int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override;

    // Audio path.
    int32_t processEvents(VstEvents* events) override;
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;

    SynthCore& synthCore() { return core; }
    AudioRequests& audioRequests() { return requests; }
    // Edits made by learned controllers, told to the host as automation:
    // from the editor's idle while it is open, from the request worker
    // otherwise, never from the audio thread.
    void reportLearnedEdits();
    std::atomic<uint8_t> editorIdles{0};
    // Set once the constructor has finished; the editor waits for it.
    const uint8_t* constructedFlag() const { return &constructed; }

private:
    EventQueue eventQueue;
    int32_t displayCacheIndex;
    float displayCacheValue;
    char displayText[44];
    SynthCore core;
    ChunkCopies chunkCopies;   // what getChunk handed out, one per asking thread
    float paramStorage[kParams];   // what core.paramValues points at
    uint8_t constructed;
    std::atomic<uint8_t> suspended;
    Handshake handshake;     // the writers' lock
    // Changes the host makes on its audio thread (setParameter from its
    // automation, setProgram, setChunk), which that thread only records.
    AudioRequests requests;
    RequestClient requestClient;

    enum class Caller : uint8_t { hostThread, audioRealTime, audioOffline };
    Caller callerOfChange();
    // A change on the audio thread: in real time recorded for the worker;
    // offline made at once, after the ones recorded before it.
    void requestFromAudioThread(const AudioRequest& request, bool offline, const void* bytes = nullptr,
                                int32_t size = 0);
    void performRequest(const AudioRequest& request, const uint8_t* bytes, ChangeBy by);
    static void performRealTime(void* context, const AudioRequest& request, const uint8_t* bytes);
    static void performOffline(void* context, const AudioRequest& request, const uint8_t* bytes);
};

// Full path of the module file, read from the loader once per process.
const char* modulePathOfThisModule();
