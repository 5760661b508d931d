// The two text formats read line by line: a line whose first character is
// '!' is a comment wherever it stands, and a value is read from the start of
// its line (after blanks); whatever follows it on the line is ignored.
#include "tuning.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int64_t kLargestTerm = 2147483647;   // numerator and denominator at most 2^31 - 1

// Formats like printf into the fixed 160-byte text of the message. vsnprintf cuts a longer result
// and still ends it with a zero. The arguments must match the format's specifiers, which is why
// callers cast 64-bit values to long long for %lld.
void say(TuningMessage& message, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message.text, sizeof message.text, format, args);
    va_end(args);
}

// The file's lines that are no comments, one at a time, with their numbers.
struct LineReader {
    // The text needs no terminating zero, since every read is bounded by length. The pointers that
    // next() hands out point into this buffer, so they hold only as long as it does.
    const char* text;
    size_t length;
    size_t at = 0;
    int32_t number = 0;

    // The next line that is no comment, without its line break; false at the end.
    bool next(const char*& begin, const char*& end) {
        while (at < length) {
            const char* start = text + at;
            size_t stop = at;
            while (stop < length && text[stop] != '\n' && text[stop] != '\r') ++stop;
            size_t following = stop;
            // A break is CR, LF or CR LF. After a CR the LF that follows belongs to the same
            // break; without that, a CR LF file would show an empty line after each real one.
            if (following < length && text[following] == '\r') ++following;
            if (following < length && text[following] == '\n' && (following == stop || text[stop] == '\r')) ++following;
            at = following;
            // Comment lines are counted too, so the number in a message is the one a text editor
            // shows.
            ++number;
            // The length test comes first because an empty line has no first character to look at,
            // and at the end of the text there may be nothing to read. An empty line is no comment
            // and is returned with begin equal to end.
            if (stop > static_cast<size_t>(start - text) && *start == '!') continue;
            begin = start;
            end = text + stop;
            return true;
        }
        return false;
    }
};

const char* skipBlanks(const char* p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    return p;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A whole number at the start of the line (a sign allowed), the rest ignored.
bool readInteger(const char* p, const char* end, int64_t& value) {
    p = skipBlanks(p, end);
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    // Fails on an empty line, on a lone sign and on text, leaving value untouched.
    if (p == end || !isDigit(*p)) return false;
    int64_t v = 0;
    while (p < end && isDigit(*p)) {
        v = v * 10 + (*p++ - '0');
        // Checked after each digit, so v is at most 2^31 - 1 before the next multiplication and
        // the 64-bit sum cannot overflow, however many digits the line has.
        if (v > kLargestTerm) return false;
    }
    value = negative ? -v : v;
    return true;
}

// A decimal number (sign, digits, an optional period and digits), read
// without the C library so the host's locale cannot change the period.
bool readDecimal(const char* p, const char* end, double& value) {
    p = skipBlanks(p, end);
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    double whole = 0.0, fraction = 0.0, scale = 1.0;
    bool digits = false;
    while (p < end && isDigit(*p)) {
        whole = whole * 10.0 + (*p++ - '0');
        digits = true;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && isDigit(*p)) {
            // Each further digit weighs a tenth of the one before: for ".25" the fraction grows by
            // 2 * 0.1 and then by 5 * 0.01.
            scale *= 0.1;
            fraction += (*p++ - '0') * scale;
            digits = true;
        }
    }
    // Digits on one side of the period are enough, so "5." and ".5" are numbers, while "." alone
    // is not.
    if (!digits) return false;
    value = negative ? -(whole + fraction) : whole + fraction;
    // A very long run of digits can grow to infinity, which is refused here. The value has been
    // written by then, so a caller must not use it after false.
    return std::isfinite(value);
}

// One pitch line: cents when the value has a period, otherwise a ratio
// ("3/2") or a whole number ("2", the ratio 2/1).
bool readPitch(const char* p, const char* end, double& cents, TuningMessage& message, int32_t line) {
    p = skipBlanks(p, end);
    // Looks ahead past sign and digits without consuming them: only a period directly after them
    // makes the value cents. "701.955" is cents, "3/2" and "2" are ratios, and "2 notes." is the
    // ratio 2, as the scan stops at the blank.
    const char* q = p;
    if (q < end && (*q == '-' || *q == '+')) ++q;
    while (q < end && isDigit(*q)) ++q;
    if (q < end && *q == '.') {
        if (!readDecimal(p, end, cents)) {
            say(message, "line %d: the cents value is no number", line);
            return false;
        }
        return true;
    }
    // Only ratios refuse a sign; a cents value such as "-5.0" has already returned above.
    if (p < end && (*p == '-' || *p == '+')) {
        say(message, "line %d: a ratio cannot have a sign", line);
        return false;
    }
    int64_t numerator = 0, denominator = 1;
    const char* digitsEnd = p;
    while (digitsEnd < end && isDigit(*digitsEnd)) ++digitsEnd;
    // With at least one digit present and no sign, readInteger can fail only because the number is
    // too large, so the two messages cover both causes.
    if (digitsEnd == p || !readInteger(p, digitsEnd, numerator)) {
        say(message, digitsEnd == p ? "line %d: no pitch value (cents or a ratio)"
                                    : "line %d: a ratio's terms may be at most 2147483647",
            line);
        return false;
    }
    p = digitsEnd;
    // The slash must touch the numerator. In "3 /2" the blank ends the value, which is then read
    // as 3/1.
    if (p < end && *p == '/') {
        ++p;
        const char* denominatorEnd = p;
        while (denominatorEnd < end && isDigit(*denominatorEnd)) ++denominatorEnd;
        if (denominatorEnd == p || !readInteger(p, denominatorEnd, denominator)) {
            say(message, denominatorEnd == p ? "line %d: the ratio has no denominator"
                                             : "line %d: a ratio's terms may be at most 2147483647",
                line);
            return false;
        }
        if (denominatorEnd < end && *denominatorEnd == '/') {
            say(message, "line %d: a ratio has at most one slash", line);
            return false;
        }
    }
    // Must precede the logarithm: a zero denominator would divide by zero and a zero numerator
    // would give minus infinity.
    if (numerator == 0 || denominator == 0) {
        say(message, "line %d: a ratio must be above 0", line);
        return false;
    }
    // An octave, the ratio 2, is 1200 cents; 3/2 gives about 701.955. A ratio below 1 gives
    // negative cents.
    cents = 1200.0 * std::log2(static_cast<double>(numerator) / static_cast<double>(denominator));
    return true;
}

// Latin-1 to UTF-8, cut at a whole character.
void copyDescription(const char* begin, const char* end, char* out, size_t capacity) {
    size_t n = 0;
    for (const char* p = begin; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            // Keeps one byte free for the closing zero; the two-byte case below likewise needs
            // room for both bytes and the zero, so a character is never split.
            if (n + 1 >= capacity) break;
            out[n++] = static_cast<char>(c);
        } else {
            if (n + 2 >= capacity) break;
            // The top two bits go into the lead byte and the low six into the second: 0xE9 becomes
            // 0xC3 0xA9.
            out[n++] = static_cast<char>(0xC0 | (c >> 6));
            out[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out[n] = 0;
}

// Division rounded down, where C++ rounds toward zero: -1 by 12 gives -1, not 0. The remainder a -
// q * b then lies in 0..b-1 for a positive b, which makes it usable as an array index for keys
// below the middle note.
int64_t floorDivide(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Cents of a key through the map, false for a silent key.
bool keyCents(const Scale& scale, const KeyboardMap& map, int32_t key, double& cents) {
    if (key < map.first || key > map.last) return false;
    const int64_t offset = key - map.middle;
    // Without a map the distance from the middle key is the degree itself. This also keeps a size
    // of 0 away from the division below.
    if (map.size == 0) {
        cents = scale.centsOf(offset);
        return true;
    }
    // With size 12 and middle 60, key 59 has offset -1, so repetition -1 and map position 11. If
    // that position holds degree 11 at 1100 cents and the period is 1200, the key lies at -1200 +
    // 1100 = -100 cents.
    const int64_t repetition = floorDivide(offset, map.size);
    const int32_t degree = map.degree[offset - repetition * map.size];
    if (degree < 0) return false;
    // Passing scale.count to centsOf gives exactly one period.
    const int64_t octave = map.octaveDegree == 0 ? scale.count : map.octaveDegree;
    cents = static_cast<double>(repetition) * scale.centsOf(octave) + scale.centsOf(degree);
    return true;
}

}  // namespace

// The unison is not stored, so degree n within a period is cents[n - 1] and degree 0 adds nothing.
// With 12 notes, degree 14 is one period plus cents[1]. The count must be at least 1, which
// parseScale ensures.
double Scale::centsOf(int64_t degree) const {
    const int64_t period = floorDivide(degree, count);
    const int64_t within = degree - period * count;
    return static_cast<double>(period) * cents[count - 1] + (within == 0 ? 0.0 : cents[within - 1]);
}

bool parseScale(const char* text, size_t length, Scale& out, TuningMessage& message) {
    message.text[0] = 0;
    // Parsed into a scratch object on the heap and copied to out only at the end, so a failure at
    // any line leaves the caller's scale as it was.
    std::unique_ptr<Scale> scale(new Scale());
    LineReader lines{text, length};
    const char *begin, *end;
    // The first line that is no comment is the description, even when it is empty; skipping empty
    // lines would take the note count for it.
    if (!lines.next(begin, end)) {
        say(message, "the file has no description line");
        return false;
    }
    copyDescription(begin, end, scale->description, sizeof scale->description);
    int64_t count = 0;
    if (!lines.next(begin, end)) {
        say(message, "the file ends before the number of notes");
        return false;
    }
    if (!readInteger(begin, end, count)) {
        say(message, "line %d: the number of notes is no whole number", lines.number);
        return false;
    }
    // A count of 0 would make centsOf divide by zero, and one above the limit would write past the
    // cents array.
    if (count < 1 || count > kMaxScaleNotes) {
        say(message, "line %d: a scale has 1 to %d notes, not %lld", lines.number, kMaxScaleNotes,
            static_cast<long long>(count));
        return false;
    }
    scale->count = static_cast<int32_t>(count);
    for (int32_t i = 0; i < scale->count; ++i) {
        if (!lines.next(begin, end)) {
            say(message, "the file ends after %d of its %d notes", i, scale->count);
            return false;
        }
        if (!readPitch(begin, end, scale->cents[i], message, lines.number)) return false;
    }
    // Only the last note is checked. The others may be negative or out of order, but with a period
    // of 0 or less the repetitions would not rise.
    if (!(scale->cents[scale->count - 1] > 0.0)) {
        say(message, "the last note, the period, must lie above the unison");
        return false;
    }
    out = *scale;
    return true;
}

void KeyboardMap::standard(KeyboardMap& map) {
    map.size = 0;
    map.first = 0;
    map.last = 127;
    map.middle = 60;
    map.reference = 69;
    map.frequency = 440.0;
    map.octaveDegree = 0;
    // Every position starts out silent, and parseKeyboardMap relies on this for entries marked x
    // and for those the file leaves out.
    for (int32_t& d : map.degree) d = -1;
}

bool parseKeyboardMap(const char* text, size_t length, KeyboardMap& out, TuningMessage& message) {
    message.text[0] = 0;
    std::unique_ptr<KeyboardMap> map(new KeyboardMap());
    KeyboardMap::standard(*map);
    LineReader lines{text, length};
    const char *begin, *end;
    struct Field {
        const char* name;
        int32_t* target;
        int64_t low, high;
    };
    // The order of this table is the order of the lines in the file. Each row points into the
    // scratch map, and the range check keeps keys in 0..127 and the size within the degree array.
    const Field head[] = {
        {"the map size", &map->size, 0, kMaxMapSize},
        {"the first note", &map->first, 0, 127},
        {"the last note", &map->last, 0, 127},
        {"the middle note", &map->middle, 0, 127},
        {"the reference note", &map->reference, 0, 127},
    };
    for (const Field& field : head) {
        int64_t value = 0;
        if (!lines.next(begin, end)) {
            say(message, "the file ends before %s", field.name);
            return false;
        }
        if (!readInteger(begin, end, value) || value < field.low || value > field.high) {
            say(message, "line %d: %s must be a whole number from %lld to %lld", lines.number, field.name,
                static_cast<long long>(field.low), static_cast<long long>(field.high));
            return false;
        }
        *field.target = static_cast<int32_t>(value);
    }
    if (map->first > map->last) {
        say(message, "the first note lies above the last");
        return false;
    }
    if (!lines.next(begin, end)) {
        say(message, "the file ends before the reference frequency");
        return false;
    }
    // The negated comparison refuses 0 and negative values; tuneNotes scales every note from this
    // frequency.
    if (!readDecimal(begin, end, map->frequency) || !(map->frequency > 0.0)) {
        say(message, "line %d: the reference frequency must be a number above 0", lines.number);
        return false;
    }
    int64_t octave = 0;
    if (!lines.next(begin, end)) {
        say(message, "the file ends before the octave degree");
        return false;
    }
    if (!readInteger(begin, end, octave) || octave < 0 || octave > kMaxScaleNotes * 64) {
        say(message, "line %d: the octave degree must be a whole number of 0 or more", lines.number);
        return false;
    }
    map->octaveDegree = static_cast<int32_t>(octave);
    // Keys the file leaves out at the end of the map are silent.
    for (int32_t i = 0; i < map->size && lines.next(begin, end); ++i) {
        const char* p = skipBlanks(begin, end);
        // An x leaves the -1 set by standard() and still uses up its position, so later entries
        // stay aligned with their keys.
        if (p < end && (*p == 'x' || *p == 'X')) continue;
        int64_t degree = 0;
        if (!readInteger(p, end, degree) || degree < 0 || degree > kMaxScaleNotes * 64) {
            say(message, "line %d: a map entry is a scale degree of 0 or more, or x", lines.number);
            return false;
        }
        map->degree[i] = static_cast<int32_t>(degree);
    }
    out = *map;
    return true;
}

bool tuneNotes(const Scale& scale, const KeyboardMap& map, NoteTuning& out, TuningMessage& message) {
    message.text[0] = 0;
    double referenceCents = 0.0;
    // The reference key anchors all the others, so it must lie within first..last and have a
    // degree, or there is no pitch to measure from.
    if (!keyCents(scale, map, map.reference, referenceCents)) {
        say(message, "the reference note %d is not mapped to the scale", map.reference);
        return false;
    }
    // Zeroed, so silent keys hold the frequency 0 in the result.
    NoteTuning tuning{};
    for (int32_t key = 0; key < kNotes; ++key) {
        double cents = 0.0;
        tuning.silent[key] = keyCents(scale, map, key, cents) ? 0 : 1;
        // Leaves before the pitch is computed, as keyCents sets no cents for a silent key.
        if (tuning.silent[key]) continue;
        // A note far beyond hearing either way plays nothing.
        const double hz = map.frequency * std::exp2((cents - referenceCents) / 1200.0);
        // Written as a negated range so that infinity or a NaN from extreme cents also ends up
        // silent.
        if (!(hz >= 1e-3 && hz <= 1e6)) {
            tuning.silent[key] = 1;
            continue;
        }
        tuning.frequency[key] = hz;
    }
    out = tuning;
    return true;
}

void equalTemperament(NoteTuning& out) {
    for (int32_t key = 0; key < kNotes; ++key) {
        // Dividing by 12.0 keeps the fraction of an octave: key 60 is -9/12 of an octave from 69,
        // about 261.63 Hz, and key 81 is 880 Hz.
        out.frequency[key] = 440.0 * std::exp2((key - 69) / 12.0);
        out.silent[key] = 0;
    }
}
