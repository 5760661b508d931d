// The form file: "[PRESET],<name>" starts the next preset, and
// "[FORM],<c>,<kind>,<repeat>,<volume>,<s0>,...,<s6>" sets component c of
// the current one. Any other line is ignored.
#include "form_file.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "file_access.h"

namespace {

// A line longer than this is taken in pieces of at most this many
// characters, each read as a line of its own.
constexpr int kLineBuffer = 260;

constexpr char kPresetTag[] = "[PRESET],";
constexpr char kFormTag[] = "[FORM],";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

const char* skipBlanks(const char* p) {
    while (isBlank(*p)) ++p;
    return p;
}

// An integer as a "%d" conversion reads it: blanks, a sign, at least one
// digit. Digits beyond the int range wrap, which keeps the low byte the
// file wrote.
const char* readInteger(const char* p, int32_t& value) {
    p = skipBlanks(p);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return nullptr;
    uint64_t magnitude = 0;
    while (*p >= '0' && *p <= '9') magnitude = magnitude * 10u + static_cast<uint64_t>(*p++ - '0');
    if (negative) magnitude = 0u - magnitude;
    value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    return p;
}

// A decimal number as "%f" reads it, independent of the process locale so
// that a host's locale cannot change how presets read. A number too large
// or too small for a float reads as 0.
const char* readDecimal(const char* p, const char* end, float& value) {
    p = skipBlanks(p);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
        if (*p == '+' || *p == '-') return nullptr;
    }
    float v = 0.0f;
    const std::from_chars_result r = std::from_chars(p, end, v, std::chars_format::general);
    if (r.ptr == p) return nullptr;
    if (r.ec == std::errc::result_out_of_range) v = 0.0f;
    value = negative ? -v : v;
    return r.ptr;
}

// "[PRESET]," and the first word after it; an empty word gives an empty name.
bool readPresetLine(const char* line, char (&name)[kNameCapacity]) {
    if (std::strncmp(line, kPresetTag, sizeof kPresetTag - 1) != 0) return false;
    std::memset(name, 0, sizeof name);
    const char* p = skipBlanks(line + sizeof kPresetTag - 1);
    int n = 0;
    for (; *p && !isBlank(*p); ++p)
        if (n < kNameCapacity - 1) name[n++] = *p;
    name[n] = 0;
    return true;
}

struct ComponentLine {
    int32_t number, kind, repeat;
    float values[8];   // volume, shape[0..6]
};

// All eleven numbers must be there, each directly followed by the comma
// before the next; a line that stops early is ignored as a whole, so no
// component is ever half replaced.
bool readComponentLine(const char* line, const char* end, ComponentLine& out) {
    if (std::strncmp(line, kFormTag, sizeof kFormTag - 1) != 0) return false;
    const char* p = line + sizeof kFormTag - 1;
    int32_t* integers[3] = {&out.number, &out.kind, &out.repeat};
    for (int32_t* target : integers) {
        p = readInteger(p, *target);
        if (!p || *p++ != ',') return false;
    }
    for (int i = 0; i < 8; ++i) {
        p = readDecimal(p, end, out.values[i]);
        if (!p) return false;
        if (i < 7 && *p++ != ',') return false;
    }
    return true;
}

}  // namespace

void readFormText(FormBank& bank, const char* text, size_t length) {
    if (!text) return;
    char line[kLineBuffer];
    int current = -1;   // no preset yet
    size_t at = 0;
    while (at < length) {
        // A line ends after its newline, or where the buffer is full.
        size_t n = 0;
        while (n < sizeof line - 1 && at < length) {
            const char c = text[at++];
            line[n++] = c;
            if (c == '\n') break;
        }
        line[n] = 0;
        // A NUL read from the file ends the text of this piece.
        const char* end = line + std::strlen(line);
        char name[kNameCapacity];
        if (readPresetLine(line, name)) {
            if (current == kFormPresets - 1) break;   // the bank is full: the rest is ignored
            ++current;
            std::memcpy(bank.formNames[current], name, sizeof name);
            continue;
        }
        ComponentLine c;
        if (!readComponentLine(line, end, c)) continue;
        if (current < 0 || c.number < 0 || c.number > 3) continue;
        FormComponent& target = bank.forms[current].components[c.number];
        target.kind = static_cast<int8_t>(static_cast<uint8_t>(c.kind & 0xFF));
        target.repeat = static_cast<int8_t>(static_cast<uint8_t>(c.repeat & 0xFF));
        target.volume = c.values[0];
        for (int i = 0; i < 7; ++i) target.shape[i] = c.values[1 + i];
    }
}

void FormBank::readFormFile(const char* path) {
    if (!path) return;
    std::vector<uint8_t> bytes;
    if (!readRegularFile(path, kMaxFormFileBytes, bytes)) return;
    readFormText(*this, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
