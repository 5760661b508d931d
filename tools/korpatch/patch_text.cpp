/*
 * Turns patch text into a record and a record back into text. One table of keys, types and offsets
 * drives both directions for the scalar settings, so a row added there is read and written alike;
 * names and the four form components have code of their own. Reading goes line by line over a
 * record the caller has already filled. Errors travel up as a bare message, and the outermost
 * function puts the line number in front.
 */
#include "patch_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "record_check.h"
#include "sound_settings.h"

namespace {

// Levels and bytes are both one signed byte and are handled alike; a time is an int32_t.
enum FieldType { fieldLevel, fieldTime, fieldFloat, fieldByte };

struct Field {
    const char* key;
    FieldType type;
    size_t offset;   // within PatchRecord
};

// The member must have the size its type implies, since setField and formatPatchText copy that
// many bytes at the offset without looking at the member.
#define KOR_FIELD(key, type, member) {key, type, offsetof(PatchRecord, member)}

// The scalar settings, in record order.
const Field kFields[] = {
    KOR_FIELD("form.index", fieldByte, form),
    KOR_FIELD("alias", fieldByte, alias),
    KOR_FIELD("mode", fieldByte, modMode),
    KOR_FIELD("range", fieldFloat, range),
    KOR_FIELD("amp.sustain", fieldLevel, ampSustainLevel),
    KOR_FIELD("amp.hold", fieldLevel, ampHoldLevel),
    KOR_FIELD("amp.attack", fieldTime, ampAttackMs),
    KOR_FIELD("amp.peak", fieldTime, ampPeakMs),
    KOR_FIELD("amp.decay", fieldTime, ampDecayMs),
    KOR_FIELD("amp.sustain-time", fieldTime, ampSustainMs),
    KOR_FIELD("amp.release", fieldTime, ampReleaseMs),
    KOR_FIELD("mod.initial", fieldLevel, modInitialLevel),
    KOR_FIELD("mod.sustain", fieldLevel, modSustainLevel),
    KOR_FIELD("mod.hold", fieldLevel, modHoldLevel),
    KOR_FIELD("mod.end", fieldLevel, modEndLevel),
    KOR_FIELD("mod.attack", fieldTime, modAttackMs),
    KOR_FIELD("mod.peak", fieldTime, modPeakMs),
    KOR_FIELD("mod.decay", fieldTime, modDecayMs),
    KOR_FIELD("mod.sustain-time", fieldTime, modSustainMs),
    KOR_FIELD("mod.release", fieldTime, modReleaseMs),
    KOR_FIELD("hpf", fieldFloat, hpfCutoff),
    KOR_FIELD("lpf", fieldFloat, lpfCutoff),
    KOR_FIELD("chorus.rate", fieldFloat, chorusRate),
    KOR_FIELD("chorus.depth", fieldFloat, chorusDepth),
};

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// from_chars takes no leading plus, so one is stepped over. The whole string has to be used up:
// "+5" gives 5, while "5x", "5 " and an empty string fail.
bool toLong(const std::string& s, long& v) {
    const char* b = s.c_str();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    const auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e && b != e;
}

// Works like toLong. "inf" and "nan" also parse, and no range is checked here.
bool toFloat(const std::string& s, float& v) {
    const char* b = s.c_str();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    const auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e && b != e;
}

// Nine significant digits are enough to get the same float back: 0.1f is written as 0.100000001.
std::string formatFloat(float v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

bool setName(char (&field)[kNameCapacity], const std::string& value, std::string& error) {
    if (value.size() > kNameCapacity - 1) {
        error = "name longer than 31 characters";
        return false;
    }
    // Clears what a longer earlier name would leave behind the new one, and provides the closing
    // zero.
    std::memset(field, 0, sizeof field);
    std::memcpy(field, value.data(), value.size());
    return true;
}

int componentLetter(const std::string& s) {
    if (s.size() != 1) return -1;
    // Clearing bit 0x20 turns lower case into upper: 'b' (0x62) becomes 'B' (0x42) and gives 1.
    const char c = static_cast<char>(s[0] & ~0x20);
    return (c >= 'A' && c <= 'D') ? c - 'A' : -1;
}

bool setField(PatchRecord& r, const Field& f, const std::string& value, std::string& error) {
    uint8_t* at = reinterpret_cast<uint8_t*>(&r) + f.offset;
    if (f.type == fieldFloat) {
        float v;
        if (!toFloat(value, v)) return error = "not a number: " + value, false;
        std::memcpy(at, &v, sizeof v);
        return true;
    }
    long v;
    if (!toLong(value, v)) return error = "not a whole number: " + value, false;
    if (f.type == fieldTime) {
        // Matters where long has 64 bits; with 32 bits toLong has already refused the value.
        if (v < INT32_MIN || v > INT32_MAX) return error = "out of range: " + value, false;
        const int32_t t = static_cast<int32_t>(v);
        std::memcpy(at, &t, sizeof t);
        return true;
    }
    if (v < -128 || v > 127) return error = "out of range for a byte: " + value, false;
    *reinterpret_cast<int8_t*>(at) = static_cast<int8_t>(v);
    return true;
}

// Copies a preset's components, name and number into the record, replacing what earlier lines set
// there. A number is tried before a name, and names must match exactly, case included.
bool applyForm(PatchRecord& r, const FormBank* forms, const std::string& value, std::string& error) {
    if (!forms) return error = "a form preset was named, but no form file was given", false;
    long index = -1;
    if (!toLong(value, index)) {
        for (int i = 0; i < kFormPresets; ++i)
            if (value == std::string(forms->formNames[i], strnlen(forms->formNames[i], kNameCapacity))) index = i;
        if (index < 0) return error = "no form preset named " + value, false;
    }
    if (index < 0 || index >= kFormPresets) return error = "form number outside 0..63: " + value, false;
    std::memcpy(r.components, forms->forms[index].components, sizeof r.components);
    std::memcpy(r.formName, forms->formNames[index], kNameCapacity);
    r.formName[kNameCapacity - 1] = 0;
    r.form = static_cast<int8_t>(index);
    return true;
}

bool parseLine(PatchRecord& r, const FormBank* forms, const std::string& key, const std::string& rest,
               std::string& error) {
    std::istringstream words(rest);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);

    // Gets the unsplit rest because preset names may hold blanks.
    if (key == "form") return applyForm(r, forms, rest, error);
    if (key == "volume") {
        const int c = w.size() == 2 ? componentLetter(w[0]) : -1;
        if (c < 0) return error = "expected: volume <A-D> <value>", false;
        if (!toFloat(w[1], r.components[c].volume)) return error = "not a number: " + w[1], false;
        return true;
    }
    if (key == "component") {
        // Eleven words: the letter, kind, repeat, volume and seven shape values. The count is
        // checked before w[0] is touched.
        const int c = w.size() == 11 ? componentLetter(w[0]) : -1;
        if (c < 0) return error = "expected: component <A-D> kind repeat volume shape0..shape6", false;
        FormComponent& fc = r.components[c];
        long kind, repeat;
        if (!toLong(w[1], kind) || !toLong(w[2], repeat) || kind < -128 || kind > 127 || repeat < -128 ||
            repeat > 127)
            return error = "kind and repeat must be whole numbers -128..127", false;
        fc.kind = static_cast<int8_t>(kind);
        fc.repeat = static_cast<int8_t>(repeat);
        // Values are stored as they parse, so a line that fails here has already changed kind and
        // repeat; the record is not to be used after an error.
        if (!toFloat(w[3], fc.volume)) return error = "not a number: " + w[3], false;
        for (int i = 0; i < 7; ++i)
            if (!toFloat(w[4 + i], fc.shape[i])) return error = "not a number: " + w[4 + i], false;
        return true;
    }
    for (const Field& f : kFields)
        if (key == f.key) {
            if (w.size() != 1) return error = "expected one value", false;
            return setField(r, f, w[0], error);
        }
    return error = "unknown setting " + key, false;
}

}  // namespace

PatchRecord defaultPatchRecord() { return kDefaultSound; }

// Lines apply in order and later ones win. "form Tine" followed by "volume B 0.4" changes one
// volume of the preset; the other way round, the preset overwrites that volume. Stops at the first
// bad line.
bool parsePatchText(const std::string& text, const FormBank* forms, PatchRecord& record, std::string& error) {
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A name is the rest of the line after one blank, exactly as written:
        // no comment, so "#" and outer blanks survive a dump and rebuild.
        const size_t blank = line.find_first_of(" \t");
        // An indented name line gives an empty word here and ends as an unknown setting, so
        // "program" and "form.name" must start in the first column.
        const std::string first = line.substr(0, blank);
        if (first == "program" || first == "form.name") {
            std::string problem;
            // Drops one blank only: with two, the name begins with a blank.
            const std::string name = blank == std::string::npos ? "" : line.substr(blank + 1);
            if (!setName(first == "program" ? record.programName : record.formName, name, problem)) {
                error = "line " + std::to_string(number) + ": " + problem;
                return false;
            }
            continue;
        }
        const size_t hash = line.find('#');
        if (hash != std::string::npos && (hash == 0 || line[hash - 1] == ' ' || line[hash - 1] == '\t'))
            line.erase(hash);
        line = trim(line);
        if (line.empty()) continue;
        const size_t space = line.find_first_of(" \t");
        const std::string key = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : trim(line.substr(space));
        std::string problem;
        if (!parseLine(record, forms, key, rest, problem)) {
            error = "line " + std::to_string(number) + ": " + problem;
            return false;
        }
    }
    return true;
}

// Writes form.index, form.name and the components rather than a "form" line, so the text can be
// rebuilt without a form file.
std::string formatPatchText(const PatchRecord& r) {
    std::string out;
    const uint32_t problems = headerProblems(r);
    for (uint32_t bit = 1; bit <= problemMagic; bit <<= 1)
        if (problems & bit) out += std::string("# header: ") + describeProblem(static_cast<RecordProblem>(bit)) + "\n";
    if (r.recordSize != kRecordSize) out += "# header: recordSize is " + std::to_string(r.recordSize) + "\n";

    // strnlen keeps the read inside the field when a name taken from a file has no closing zero.
    out += "program " + std::string(r.programName, strnlen(r.programName, kNameCapacity)) + "\n";
    out += "form.name " + std::string(r.formName, strnlen(r.formName, kNameCapacity)) + "\n";
    for (const Field& f : kFields) {
        const uint8_t* at = reinterpret_cast<const uint8_t*>(&r) + f.offset;
        std::string value;
        if (f.type == fieldFloat) {
            float v;
            std::memcpy(&v, at, sizeof v);
            value = formatFloat(v);
        } else if (f.type == fieldTime) {
            int32_t v;
            std::memcpy(&v, at, sizeof v);
            value = std::to_string(v);
        } else {
            // Read as int8_t so that the byte 0xFF comes out as -1, a number setField takes.
            value = std::to_string(*reinterpret_cast<const int8_t*>(at));
        }
        out += std::string(f.key) + " " + value + "\n";
    }
    for (int c = 0; c < 4; ++c) {
        const FormComponent& fc = r.components[c];
        // The order of these words must match the eleven that parseLine expects.
        out += "component " + std::string(1, static_cast<char>('A' + c)) + " " + std::to_string(fc.kind) + " " +
               std::to_string(fc.repeat) + " " + formatFloat(fc.volume);
        for (float s : fc.shape) out += " " + formatFloat(s);
        out += "\n";
    }
    return out;
}
