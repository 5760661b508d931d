// A hostile host: any sequence of the calls a host makes, with any values,
// through the module's entry point. Every sample the instrument renders must
// be a number, and no louder than the shaper makes the loudest steady chord
// that the instrument can play.
//
// The input is read front to back: one byte picks a call, the bytes after it
// give its arguments, little-endian; past the end every read gives 0. So a
// seed is easy to write by hand (scripts/fuzz.sh writes a few).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shaper.h"
#include "vst2_abi.h"

extern "C" AEffect* VSTPluginMain(AudioMasterCallback audioMaster);

namespace {

VstIntPtr host(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// Before the shaper, a steady chord is at most: 16 voices, each at the
// largest envelope level a record holds (-128 %, and the few percent by
// which rounded stage ends let a segment overrun its level), times 1.5 for
// the chorus (half the dry signal plus half of two weighted taps), times the
// largest sum of impulse-response magnitudes of the high-pass (2.62) and of
// the low-pass (2.55) over every design the accepted rates and settings give.
// A filter that rings past that, or grows, is no steady chord.
float outputBound() {
    const float steadyPeak = 16.0f * 1.28f * 1.05f * 1.5f * 2.62f * 2.55f;
    OutputShaper shaper{};
    shaper.shaperGain = 1.0f;
    if (!shaper.createTable()) std::abort();
    float x = steadyPeak;
    shaper.runShaper(&x, 1);
    shaper.releaseTable();
    return x;
}

const float kOutputBound = outputBound();

constexpr VstIntPtr kChunkBytes = 436;   // a chunk is one patch record

// Rates where the designs change character, and the module's two limits.
constexpr float kRates[] = {10.0f,     11.0f,     6271.0f,  6272.0f,   8000.0f,   22050.0f,
                            44100.0f,  48000.0f,  96000.0f, 192000.0f, 192001.0f, 257000.0f,
                            300000.0f, 705600.0f, 768000.0f, 1.0e6f,   1411200.0f, 1536000.0f};

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint32_t word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(byte()) << (8 * i);
        return v;
    }
    uint32_t below(uint32_t n) { return n <= 256 ? byte() % n : (byte() | uint32_t(byte()) << 8) % n; }
    bool flag() { return (byte() & 1) != 0; }
    // Half of the time a value in 0..1, else any bit pattern: NaN, infinity,
    // denormals and huge values included.
    float anyFloat() {
        if (flag()) return float(byte()) / 255.0f;
        const uint32_t bits = word();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

struct Session {
    AEffect* e;
    Input& in;
    std::vector<uint8_t> chunk;   // the last chunk the module handed out
    int64_t framesLeft = 1 << 17;
    int rateChangesLeft = 4;
    float rate = 44100.0f;   // as the module accepts it: 10 Hz to 1.536 MHz

    VstIntPtr dispatch(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }

    // A text into a buffer of exactly the host's documented size, so that
    // AddressSanitizer sees a byte written past it.
    void askText(int32_t opcode, int32_t index, size_t size) {
        std::vector<char> text(size);
        dispatch(opcode, index, 0, text.data(), 0.0f);
        if (std::memchr(text.data(), 0, size) == nullptr) std::abort();
    }

    void render(int32_t frames) {
        if (frames > framesLeft) frames = int32_t(framesLeft);
        framesLeft -= frames;
        std::vector<float> left(size_t(frames > 0 ? frames : 1), 7.0f), right(left);
        float* outputs[2] = {left.data(), right.data()};
        e->processReplacing(e, nullptr, outputs, frames);
        for (int32_t i = 0; i < frames; ++i) {
            if (!std::isfinite(left[i]) || std::fabs(left[i]) > kOutputBound) {
                fprintf(stderr, "sample %d of %d: %g (bound %g)\n", i, frames, double(left[i]), double(kOutputBound));
                std::abort();
            }
            if (std::memcmp(&left[i], &right[i], sizeof(float)) != 0) std::abort();
        }
    }

    void sendEvents() {
        const int n = int(in.below(49));
        std::vector<VstMidiEvent> midi(static_cast<size_t>(n));
        VstMidiSysexEvent sysex{};
        sysex.type = kVstSysExType;
        sysex.byteSize = sizeof sysex;
        std::vector<uint8_t> storage(sizeof(VstEvents) + sizeof(VstEvent*) * size_t(n));
        auto* list = reinterpret_cast<VstEvents*>(storage.data());
        list->numEvents = n;
        auto** slots = reinterpret_cast<VstEvent**>(storage.data() + offsetof(VstEvents, events));
        for (int i = 0; i < n; ++i) {
            VstMidiEvent& m = midi[size_t(i)];
            m.type = kVstMidiType;
            m.byteSize = sizeof m;
            m.deltaFrames = in.flag() ? int32_t(in.below(4097)) : int32_t(in.word());
            for (char& b : m.midiData) b = char(in.byte());
            switch (int(in.below(8))) {
            case 0: slots[i] = reinterpret_cast<VstEvent*>(&sysex); break;
            case 1: slots[i] = nullptr; break;
            default: slots[i] = reinterpret_cast<VstEvent*>(&m); break;
            }
        }
        dispatch(effProcessEvents, 0, 0, list, 0.0f);
    }

    // Sixteen notes at once: the loudest the instrument plays.
    void chord() {
        std::vector<VstMidiEvent> midi(16);
        std::vector<uint8_t> storage(sizeof(VstEvents) + sizeof(VstEvent*) * 16);
        auto* list = reinterpret_cast<VstEvents*>(storage.data());
        list->numEvents = 16;
        auto** slots = reinterpret_cast<VstEvent**>(storage.data() + offsetof(VstEvents, events));
        const int lowest = int(in.below(112));
        for (int i = 0; i < 16; ++i) {
            VstMidiEvent& m = midi[size_t(i)];
            m.type = kVstMidiType;
            m.byteSize = sizeof m;
            m.midiData[0] = char(0x90);
            m.midiData[1] = char(lowest + i);
            m.midiData[2] = 127;
            slots[i] = reinterpret_cast<VstEvent*>(&m);
        }
        dispatch(effProcessEvents, 0, 0, list, 0.0f);
    }

    void setChunk() {
        std::vector<uint8_t> bytes;
        if (!chunk.empty() && in.flag()) {
            // A record the module made, with a few bytes changed: it passes
            // the header checks and reaches every setting.
            bytes = chunk;
            for (int n = int(in.below(9)); n > 0; --n)
                bytes[in.below(uint32_t(bytes.size()))] = in.byte();
        } else {
            bytes.resize(in.below(601));
            for (uint8_t& b : bytes) b = in.byte();
        }
        const VstIntPtr claimed = in.flag() ? VstIntPtr(bytes.size()) : VstIntPtr(in.below(uint32_t(bytes.size()) + 1));
        dispatch(effSetChunk, 0, claimed, bytes.empty() ? nullptr : bytes.data(), 0.0f);
    }

    void getChunk() {
        void* data = nullptr;
        const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data, 0.0f);
        if (size != kChunkBytes || !data) std::abort();
        chunk.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        // What the module hands out it must take back.
        if (in.flag() && dispatch(effSetChunk, 0, size, chunk.data(), 0.0f) != size) std::abort();
    }

    // Requests a host makes now and then, each into a buffer of exactly the
    // size the interface gives it.
    void otherRequests() {
        const int32_t index = int32_t(in.below(34)) - 2;
        switch (int(in.below(7))) {
        case 0: {
            std::vector<VstParameterProperties> properties(1);
            if (dispatch(effGetParameterProperties, index, 0, properties.data(), 0.0f) == 1 &&
                (!std::memchr(properties[0].label, 0, sizeof properties[0].label) ||
                 !std::memchr(properties[0].shortLabel, 0, sizeof properties[0].shortLabel)))
                std::abort();
            break;
        }
        case 1:
        case 2: {
            std::vector<char> text(in.below(kVstMaxProgNameLen) + 1);
            for (size_t i = 0; i + 1 < text.size(); ++i) text[i] = char(in.byte());
            dispatch(in.flag() ? effCanDo : effSetProgramName, 0, 0, text.data(), 0.0f);
            break;
        }
        case 3: dispatch(effGetProgram, 0, 0, nullptr, 0.0f); break;
        case 4: {
            ERect* rect = nullptr;
            dispatch(effEditGetRect, 0, 0, &rect, 0.0f);
            break;
        }
        case 5: dispatch(effCanBeAutomated, index, 0, nullptr, 0.0f); break;
        default:
            dispatch(in.flag() ? effEditKeyDown : effEditKeyUp, index, VstIntPtr(in.byte()), nullptr, in.anyFloat());
            break;
        }
    }

    void step() {
        switch (int(in.below(14))) {
        case 0: e->setParameter(e, int32_t(in.below(34)) - 2, in.anyFloat()); break;
        case 1: {
            const int32_t index = int32_t(in.below(34)) - 2;
            const float v = e->getParameter(e, index);
            if (!(v >= 0.0f && v <= 1.0f)) std::abort();
            break;
        }
        case 2: {
            const int32_t opcodes[] = {effGetParamName, effGetParamLabel, effGetParamDisplay};
            askText(opcodes[int(in.below(3))], int32_t(in.below(34)) - 2,
                    kVstMaxParamStrLen);
            break;
        }
        case 3:
            switch (int(in.below(5))) {
            case 0: askText(effGetProgramName, 0, kVstMaxProgNameLen); break;
            case 1: askText(effGetProgramNameIndexed, int32_t(in.below(131)) - 1, kVstMaxProgNameLen); break;
            case 2: askText(effGetEffectName, 0, kVstMaxEffectNameLen); break;
            case 3: askText(effGetVendorString, 0, kVstMaxVendorStrLen); break;
            default: askText(effGetProductString, 0, kVstMaxProductStrLen); break;
            }
            break;
        case 4: dispatch(effSetProgram, 0, VstIntPtr(in.below(131)) - 1, nullptr, 0.0f); break;
        case 5: setChunk(); break;
        case 6: getChunk(); break;
        case 7:
            if (rateChangesLeft-- > 0) {
                const float wanted = in.flag() ? kRates[in.below(uint32_t(std::size(kRates)))]
                                                    : in.anyFloat();
                dispatch(effSetSampleRate, 0, 0, nullptr, wanted);
                if (wanted >= 10.0f && wanted <= 1536000.0f) rate = wanted;
            }
            break;
        case 8: sendEvents(); break;
        case 9: render(int32_t(in.below(4098)) - 1); break;
        case 10: dispatch(effMainsChanged, 0, in.flag() ? 1 : 0, nullptr, 0.0f); break;
        case 11: dispatch(effSetBlockSize, 0, int32_t(in.word()), nullptr, 0.0f); break;
        case 12: chord(); break;
        default: otherRequests(); break;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    AEffect* e = VSTPluginMain(host);
    if (!e) std::abort();
    Session session{e, in, {}};
    session.dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);
    for (int steps = 0; steps < 256 && in.more(); ++steps) session.step();
    // Whatever the calls left behind keeps playing within the bound, long
    // enough for an unstable filter to show (0.15 s).
    session.dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);
    session.framesLeft = int64_t(session.rate * 0.15f) + 1;
    while (session.framesLeft > 0) session.render(4096);
    session.dispatch(effClose, 0, 0, nullptr, 0.0f);
    return 0;
}
