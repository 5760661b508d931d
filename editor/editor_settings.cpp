/*
 * Turns the editor's settings into "key=value" text and back, and passes that text through the
 * platform's settings file. Parsing starts from the defaults and replaces a field only when its
 * line is understood, so a bad line does no more than leave the value as it was. Both directions
 * refuse a zoom that is not one of the zoom steps.
 */
#include "editor_settings.h"

#include <cstdio>
#include <cstring>

#include "platform/user_settings_file.h"
#include "zoom.h"

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A small decimal number, with nothing but blanks around it.
bool parseNumber(const char* begin, const char* end, int32_t& value) {
    while (begin < end && isSpace(*begin)) ++begin;
    while (end > begin && isSpace(end[-1])) --end;
    // Six digits at most keep the result within 999999, so the sum below cannot overflow. A sign
    // counts as a non-digit and is refused.
    if (begin == end || end - begin > 6) return false;
    int32_t v = 0;
    for (const char* p = begin; p < end; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
    }
    value = v;
    return true;
}

bool keyIs(const char* begin, const char* end, const char* key) {
    while (begin < end && isSpace(*begin)) ++begin;
    while (end > begin && isSpace(end[-1])) --end;
    // The key must match to its end: "zoo" stops with an "m" left over, and "zoomx" runs past the
    // NUL, so neither is "zoom".
    for (; begin < end; ++begin, ++key)
        if (*key == 0 || *begin != *key) return false;
    return *key == 0;
}

}  // namespace

// The text need not end in a NUL; reading stops at the length or at the first NUL, whichever comes
// first. When a key is repeated, the last line with a usable value wins.
EditorSettings parseEditorSettings(const char* text, int32_t length) {
    EditorSettings settings;
    if (!text || length <= 0) return settings;
    const char* end = text;
    while (end < text + length && *end) ++end;
    for (const char* line = text; line < end;) {
        const char* lineEnd = line;
        while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
        const char* equals = line;
        while (equals < lineEnd && *equals != '=') ++equals;
        int32_t value = 0;
        if (equals < lineEnd && line[0] != '#' && keyIs(line, equals, "zoom") &&
            parseNumber(equals + 1, lineEnd, value) && isZoomStep(value))
            settings.zoomPercent = value;
        // A folder is taken as written, blanks and all, but for the line end
        // of a file edited on Windows.
        if (equals < lineEnd && line[0] != '#' && keyIs(line, equals, "folder")) {
            const char* folderEnd = lineEnd > equals + 1 && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
            const size_t folderLength = static_cast<size_t>(folderEnd - (equals + 1));
            // A folder too long for the field is skipped whole, because a shortened path would
            // name a different folder.
            if (folderLength < sizeof settings.patchFolder) {
                std::memcpy(settings.patchFolder, equals + 1, folderLength);
                settings.patchFolder[folderLength] = 0;
            }
        }
        line = lineEnd + 1;
    }
    return settings;
}

int32_t formatEditorSettings(const EditorSettings& settings, char* text, int32_t capacity) {
    if (!text || capacity <= 0) return 0;
    // snprintf returns the length it wanted, which can exceed the room. Each later write therefore
    // tests n first, and the end clamps it: with a capacity of 10 this 16-character line gives n =
    // 16, the other lines are skipped and 9 is returned.
    int n = std::snprintf(text, static_cast<size_t>(capacity), "# kor041 editor\n");
    if (n >= 0 && n < capacity && isZoomStep(settings.zoomPercent))
        n += std::snprintf(text + n, static_cast<size_t>(capacity - n), "zoom=%d\n",
                           static_cast<int>(settings.zoomPercent));
    // A folder whose name holds a line end cannot be written as one line.
    const size_t folder = strnlen(settings.patchFolder, sizeof settings.patchFolder - 1);
    if (n >= 0 && n < capacity && folder > 0 && !std::memchr(settings.patchFolder, '\n', folder) &&
        !std::memchr(settings.patchFolder, '\r', folder))
        n += std::snprintf(text + n, static_cast<size_t>(capacity - n), "folder=%.*s\n", static_cast<int>(folder),
                           settings.patchFolder);
    if (n < 0) n = 0;
    if (n >= capacity) n = capacity - 1;
    return n;
}

EditorSettings readEditorSettings() {
    char text[kSettingsFileLimit + 1];
    int32_t length = 0;
    if (!loadSettingsFile(text, sizeof text, length)) return EditorSettings{};
    return parseEditorSettings(text, length);
}

// The text carries both settings, so a caller that changes one should start from
// readEditorSettings, as chooseZoom does, or the other is lost.
bool writeEditorSettings(const EditorSettings& settings) {
    char text[kSettingsFileLimit];
    const int32_t length = formatEditorSettings(settings, text, sizeof text);
    return storeSettingsFile(text, length);
}
