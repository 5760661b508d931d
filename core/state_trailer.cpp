// The trailer after the record in a host's state. Little-endian throughout:
//   "KORX"  magic
//   u16     version (1)
//   u16     section count
//   u32     trailer length, magic to check inclusive
//   u32     reserved, 0
//   sections: u32 kind, u32 length, the bytes
//   u32     CRC-32 of every byte before it
// A reader of version 1 skips kinds it does not know, so later versions may
// add sections; a trailer of a higher version is left alone as a whole.
#include <cstring>
#include <memory>

#include "instance_extras.h"
#include "counts.h"
#include "tuning.h"

namespace {

// Turns an instance's extra settings into tagged sections sealed by a checksum, and back. Writing
// appends through a small cursor, leaves the section count and total length as zeros, fills them
// in once the sections are out and adds the checksum last. Reading checks the head, length and
// checksum first, then steps through the sections, holding each to the bytes left, and finally
// parses the tuning texts it took. No state is kept between calls: everything lives in the
// caller's buffer and extras.
constexpr uint8_t kMagic[4] = {'K', 'O', 'R', 'X'};
constexpr uint16_t kVersion = 1;
constexpr int32_t kHeadBytes = 16;

enum SectionKind : uint32_t {
    sectionScale = 1,
    sectionKeyboardMap = 2,
    sectionExactPitch = 3,
    sectionRetunes = 4,
    sectionLearned = 5,
};

// Works bit by bit without a table, starting from all ones and inverting at the end, as the usual
// reflected CRC-32 does.
uint32_t crc32(const uint8_t* bytes, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= bytes[i];
        // The negated low bit is a mask: 1 gives 0xFFFFFFFF and folds the polynomial in, 0 gives 0
        // and leaves a plain shift.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Appends at out + at with no bounds check, so the caller's buffer must already be large enough
// for everything written.
struct Writer {
    uint8_t* out;
    int32_t at = 0;
    void u8(uint8_t v) { out[at++] = v; }
    void u16(uint16_t v) {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void bytes(const void* data, int32_t n) {
        std::memcpy(out + at, data, size_t(n));
        at += n;
    }
    void f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
};

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would not fit
// when shifted by 24.
uint32_t readU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
float readF32(const uint8_t* p) {
    const uint32_t bits = readU32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// A tuning text section: u32 name length, the name, the file's bytes.
void writeText(Writer& w, uint32_t kind, const TuningText& text) {
    // Stops one short of the field's size, so the length always passes the limit readText sets.
    const int32_t nameLength = int32_t(strnlen(text.name, sizeof text.name - 1));
    w.u32(kind);
    // The size counts the name's length field too: a 9-byte name with 100 bytes of text gives 4 +
    // 9 + 100 = 113.
    w.u32(uint32_t(4 + nameLength + text.length));
    w.u32(uint32_t(nameLength));
    w.bytes(text.name, nameLength);
    w.bytes(text.bytes, text.length);
}

bool readText(const uint8_t* p, uint32_t length, TuningText& text) {
    if (length < 4) return false;
    const uint32_t nameLength = readU32(p);
    // Refusing a name as long as the field keeps room for the terminator, and the second test
    // keeps the subtraction below from wrapping.
    if (nameLength >= sizeof text.name || nameLength > length - 4) return false;
    const uint32_t textLength = length - 4 - nameLength;
    if (textLength > uint32_t(kTuningTextCapacity)) return false;
    std::memcpy(text.name, p + 4, nameLength);
    text.name[nameLength] = 0;
    std::memcpy(text.bytes, p + 4 + nameLength, textLength);
    text.length = int32_t(textLength);
    return true;
}

}  // namespace

// Returns the bytes written, or 0 with the buffer untouched when nothing is set. With exact pitch
// alone, the head takes 16 bytes, the section 8 + 1 and the checksum 4, so 29 are returned.
int32_t writeStateTrailer(const InstanceExtras& extras, uint8_t* out) {
    if (!extras.anySet()) return 0;
    Writer w{out};
    w.bytes(kMagic, 4);
    w.u16(kVersion);
    const int32_t countAt = w.at;
    w.u16(0);
    const int32_t lengthAt = w.at;
    w.u32(0);
    w.u32(0);
    uint16_t sections = 0;
    if (extras.files && extras.files->scale.length > 0) {
        writeText(w, sectionScale, extras.files->scale);
        ++sections;
    }
    if (extras.files && extras.files->keyboardMap.length > 0) {
        writeText(w, sectionKeyboardMap, extras.files->keyboardMap);
        ++sections;
    }
    if (extras.exactPitch) {
        w.u32(sectionExactPitch);
        w.u32(1);
        w.u8(1);
        ++sections;
    }
    if (extras.retunes.any()) {
        w.u32(sectionRetunes);
        // One flag byte per note comes first, then four bytes of frequency per note.
        w.u32(kNotes * 5);
        w.bytes(extras.retunes.retuned, kNotes);
        for (float f : extras.retunes.frequency) w.f32(f);
        ++sections;
    }
    if (extras.learned.any()) {
        w.u32(sectionLearned);
        w.u32(128);
        w.bytes(extras.learned.parameterOf, 128);
        ++sections;
    }
    const int32_t total = w.at + 4;
    Writer count{out + countAt};
    count.u16(sections);
    Writer length{out + lengthAt};
    length.u32(uint32_t(total));
    // Must come after the count and length are filled in, because the checksum covers them.
    w.u32(crc32(out, size_t(w.at)));
    return w.at;
}

// Accepts a trailer only when length is its exact size. Once the extras are cleared, a false
// return leaves them partly filled, so a caller that must keep its old settings has to pass a
// separate copy.
bool readStateTrailer(const uint8_t* bytes, int32_t length, InstanceExtras& extras) {
    if (length < kHeadBytes + 4 || std::memcmp(bytes, kMagic, 4) != 0) return false;
    if (readU16(bytes + 4) != kVersion) return false;
    const uint32_t total = readU32(bytes + 8);
    if (total != uint32_t(length) || total > uint32_t(kMaxTrailerBytes) + 1024u) return false;
    if (readU32(bytes + total - 4) != crc32(bytes, total - 4)) return false;

    if (!extras.files) return false;
    extras.clear();
    TuningFiles& files = *extras.files;
    // An absent section leaves its text empty, which also skips its parse at the end.
    files.scale.length = 0;
    files.scale.name[0] = 0;
    files.keyboardMap.length = 0;
    files.keyboardMap.name[0] = 0;
    const uint16_t sections = readU16(bytes + 6);
    uint32_t seen = 0;
    uint32_t at = kHeadBytes;
    const uint32_t end = total - 4;
    for (uint16_t s = 0; s < sections; ++s) {
        // The offset never passes end, so this unsigned difference cannot wrap; the same holds for
        // the size test below.
        if (end - at < 8) return false;
        const uint32_t kind = readU32(bytes + at);
        const uint32_t size = readU32(bytes + at + 4);
        at += 8;
        if (size > end - at) return false;
        const uint8_t* p = bytes + at;
        // Unknown kinds below 32 may not repeat either; higher ones have no bit here and may.
        if (kind < 32) {
            if (seen & (1u << kind)) return false;   // one of each
            seen |= 1u << kind;
        }
        switch (kind) {
        case sectionScale:
        case sectionKeyboardMap: {
            TuningText& text = kind == sectionScale ? files.scale : files.keyboardMap;
            if (!readText(p, size, text)) return false;
            break;
        }
        case sectionExactPitch:
            if (size != 1 || p[0] > 1) return false;
            extras.exactPitch = p[0];
            break;
        case sectionRetunes:
            if (size != kNotes * 5) return false;
            for (int32_t n = 0; n < kNotes; ++n) {
                const float f = readF32(p + kNotes + 4 * n);
                extras.retunes.retuned[n] = p[n] != 0;
                extras.retunes.frequency[n] = p[n] != 0 ? f : 0.0f;
                // Written as a negated range so that a NaN, which fails both comparisons, is
                // refused too. Notes not retuned skip the test, and their frequency is stored as
                // 0.
                if (p[n] != 0 && !(f > 0.0f && f < 1e7f)) return false;
            }
            break;
        case sectionLearned:
            if (size != 128) return false;
            // An entry must be the unbound mark or a valid parameter index, so the whole map can
            // then be copied as it is.
            for (int32_t c = 0; c < 128; ++c)
                if (p[c] != LearnedControllers::none && p[c] >= kParams) return false;
            std::memcpy(extras.learned.parameterOf, p, 128);
            break;
        default: break;   // a later version's
        }
        at += size;
    }
    // Bytes left over after the counted sections refuse the trailer, even though the checksum
    // matched.
    if (at != end) return false;
    // The tuning files must read as they did when they were kept.
    TuningMessage message;
    // Only the parser's verdict matters here: the parsed scale is dropped and the text stays in
    // the extras.
    if (files.scale.length > 0) {
        std::unique_ptr<Scale> scale(new Scale());
        if (!parseScale(files.scale.bytes, size_t(files.scale.length), *scale, message)) return false;
    }
    if (files.keyboardMap.length > 0) {
        std::unique_ptr<KeyboardMap> map(new KeyboardMap());
        if (!parseKeyboardMap(files.keyboardMap.bytes, size_t(files.keyboardMap.length), *map, message))
            return false;
    }
    return true;
}
