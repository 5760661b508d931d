/*
 * Reduces a dropped URI list to one local path. singleLocalFile cuts the list into trimmed lines
 * and hands the URI it finds to fileUriPath, which checks scheme and host and decodes straight
 * into the caller's buffer. That buffer can therefore hold a path before the list is known to be
 * acceptable, so refusals after the argument check empty it again.
 */
#include "dropped_uri.h"

#include <cstring>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool startsWithNoCase(const char* text, size_t length, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (length < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool sameText(const char* a, size_t length, const char* b) {
    return b && std::strlen(b) == length && std::strncmp(a, b, length) == 0;
}

bool fileUriPath(const char* uri, size_t length, const char* hostName, char* path, size_t capacity) {
    if (!startsWithNoCase(uri, length, "file:")) return false;
    const char* p = uri + 5;
    const char* end = uri + length;
    if (end - p >= 2 && p[0] == '/' && p[1] == '/') {
        // An authority: empty, localhost or this machine's name.
        p += 2;
        const char* slash = p;
        while (slash < end && *slash != '/') ++slash;
        const size_t hostLength = static_cast<size_t>(slash - p);
        // A null hostName matches nothing, which leaves the empty host and localhost.
        if (hostLength != 0 && !sameText(p, hostLength, "localhost") && !sameText(p, hostLength, hostName))
            return false;
        p = slash;
    }
    if (p >= end || *p != '/') return false;
    size_t n = 0;
    for (; p < end; ++p) {
        char c = *p;
        if (c == '?' || c == '#') return false;
        if (c == '%') {
            // The escape takes three characters including the percent sign, so a trailing "%4" is
            // refused before p[2] is read. "%41" gives 4 * 16 + 1 = 65, the letter A. Zero is
            // refused because it would end the path early.
            if (end - p < 3) return false;
            const int high = hexDigit(p[1]), low = hexDigit(p[2]);
            if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
            c = static_cast<char>(high * 16 + low);
            p += 2;
        }
        if (n + 1 >= capacity) return false;   // a cut path would name another file
        path[n++] = c;
    }
    path[n] = 0;
    return true;
}

}  // namespace

bool singleLocalFile(const char* list, size_t length, const char* hostName, char* path, size_t capacity) {
    if (!list || !path || capacity == 0) return false;
    path[0] = 0;
    int uris = 0;
    const char* end = list + length;
    // Offers are often NUL-terminated inside their length.
    const char* nul = static_cast<const char*>(std::memchr(list, 0, length));
    if (nul) end = nul;
    for (const char* line = list; line < end;) {
        const char* lineEnd = line;
        while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
        const char* last = lineEnd;
        while (last > line && (last[-1] == '\r' || last[-1] == ' ' || last[-1] == '\t')) --last;
        if (last > line && *line != '#') {
            // A second URI stops the scan with uris at 2, so the check after the loop refuses the
            // list and clears the path the first one left.
            if (++uris > 1) break;
            if (!fileUriPath(line, static_cast<size_t>(last - line), hostName, path, capacity)) {
                path[0] = 0;
                return false;
            }
        }
        line = lineEnd + 1;
    }
    if (uris != 1) {
        path[0] = 0;
        return false;
    }
    return true;
}
