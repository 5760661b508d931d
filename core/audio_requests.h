#pragma once
// Changes a host makes on its audio thread while it plays in real time (a
// host's automation calls setParameter there; an LV2 host writes the ports
// and delivers the editor's messages to run()). The audio thread may not
// wait for the writers' lock nor build tables, so it only records the
// request here; a writer thread performs it: the host's own worker where it
// offers one, otherwise the module's request worker, which looks at every
// processing instance every millisecond while requests come and every ten
// milliseconds after a quiet second. Offline the audio thread performs its
// requests itself, at once (serveNow), so an export is what it always was.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "counts.h"
#include "patch_record.h"
#include "spsc_ring.h"

enum class RequestKind : uint8_t {
    parameter,     // number = index, value = normalised value
    program,       // number = program
    chunk,         // number = byte count; the first 436 bytes wait in `bytes`
    portValue,     // number = port, value in the port's units
    programName,   // the name's bytes wait in `bytes`
};

struct AudioRequest {
    RequestKind kind;
    int32_t number;
    float value;
    uint32_t follows = 0;   // a parameter change the audio thread made itself (SoundCommand::follows)
};

struct RequestBytes {
    uint8_t bytes[kRecordSize];
};

struct AudioRequests {
    static_assert(kParams <= 32, "a bit of `overflowing` per parameter");
    SpscRing<AudioRequest, 128> requests;
    SpscRing<RequestBytes, 4> bytes;   // for chunk and programName requests, in their order
    // One performer at a time: the worker, a host's worker thread, or the
    // audio thread offline.
    std::mutex serving;
    // Parameter requests that found the ring full: the latest value and
    // mark of each (bit i of overflowing set when parameter i has one; the
    // two packed in one word, read together), performed after the ring.
    // Until then the parameter's later requests take the same way, so none
    // in the ring comes after them. The audio thread cannot wait, and a
    // host's automation must end on the value it last sent.
    std::atomic<uint64_t> overflowLatest[32] = {};
    std::atomic<uint32_t> overflowing{0};
    // The kind of each one: a shell may make both (an LV2 port in its
    // units, a learned controller's normalised value), and a late request
    // is performed as what it was.
    std::atomic<RequestKind> overflowKind[32] = {};
    // A program request that found the ring full, the latest (-1 none),
    // performed before the parameters that overflowed.
    std::atomic<int32_t> overflowProgram{-1};
    // Chunk and name requests that found the rings full and were lost.
    std::atomic<uint32_t> dropped{0};
    // Set from the audio thread when it pushes, cleared by the performer:
    // the worker looks more often while requests come.
    std::atomic<uint8_t> waiting{0};

    // Audio thread. `data` holds up to 436 bytes for chunk and programName
    // requests (more are not read: a longer chunk keeps its first 436).
    bool push(const AudioRequest& request, const void* data = nullptr, int32_t size = 0);

    // A performer: each waiting request in order, perform(context, request,
    // bytes) with the bytes of a chunk or name (else null). Takes `serving`.
    using Perform = void (*)(void* context, const AudioRequest& request, const uint8_t* bytes);
    bool serve(Perform perform, void* context);
};

// The module's request worker: one thread for every instance, started with
// the first and stopped with the last. serve(context) performs an
// instance's waiting requests; processing tells whether it renders (only
// then is it looked at).
struct RequestClient {
    void* context;
    bool (*serve)(void* context);
    AudioRequests* requests;
    std::atomic<uint8_t> processing{0};
};
void attachRequestClient(RequestClient* client);
void detachRequestClient(RequestClient* client);
// A client started processing: the worker looks at it from now on.
void wakeRequestWorker();
