/*
 * Turns a Session into bytes and back, and keeps those bytes in a file. The format is a magic
 * line, six setting lines in fixed order and then the raw sound, whose length the last setting
 * gives. encode and decode must therefore change together. Reading is bounded in size and tells a
 * missing file from a damaged one; writing goes through a temporary file.
 */
#include "session_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

constexpr const char* kMagic = "kor041-session 1";
constexpr size_t kMaxStateBytes = 1u << 20;
// The extra 4096 bytes leave room for the lines ahead of the sound.
constexpr size_t kMaxFileBytes = kMaxStateBytes + 4096;

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// Accepts a decimal number within low..high and leaves `out` alone otherwise. The callers' bounds
// all fit int32_t, which makes the cast exact.
bool wholeNumber(const std::string& text, long low, long high, int32_t& out) {
    if (text.empty() || text.size() > 10) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older error would look like one
    // here.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end || errno || v < low || v > high) return false;
    out = int32_t(v);
    return true;
}

// Makes every missing folder of path's parent.
void makeParentFolders(const std::string& path) {
    // The search starts at 1 to pass over a leading slash. "/home/u/.config/kor041/session" tries
    // /home, /home/u, /home/u/.config and /home/u/.config/kor041. Results are ignored, since most
    // folders exist already; a real failure shows when the file is opened.
    for (size_t at = path.find_first_of("/\\", 1); at != std::string::npos; at = path.find_first_of("/\\", at + 1)) {
        const std::string folder = path.substr(0, at);
        if (folder.size() == 2 && folder[1] == ':') continue;   // a drive
#ifdef _WIN32
        CreateDirectoryA(folder.c_str(), nullptr);
#else
        mkdir(folder.c_str(), 0755);
#endif
    }
}

}  // namespace

std::string Session::encode() const {
    std::string out = kMagic;
    out += "\nprogram " + std::to_string(program);
    out += "\nchannel " + std::to_string(midiChannel);
    out += "\naudio " + audioDevice;
    out += "\nmidi " + midiDevice;
    out += "\nbuffer " + std::to_string(bufferFrames);
    // The sound goes last with its length ahead of it, so it may hold any byte, line breaks
    // included. The device names may not: decode ends a value at the first one.
    out += "\nstate " + std::to_string(state.size()) + "\n";
    out.append(reinterpret_cast<const char*>(state.data()), state.size());
    return out;
}

// Fields are filled as they are read, so after false the session may hold some of the file's
// settings.
bool Session::decode(const std::string& bytes, std::string& problem) {
    *this = Session();
    size_t at = 0;
    const auto line = [&](std::string& text) {
        const size_t end = bytes.find('\n', at);
        if (end == std::string::npos) return false;
        text = bytes.substr(at, end - at);
        at = end + 1;
        return true;
    };
    // Each setting line "<key> <value>", in this order.
    const auto setting = [&](const char* key, std::string& value) {
        std::string text;
        const size_t n = std::strlen(key);
        // The blank after the key is required, the value is not: "audio " gives an empty device
        // name, while "audio" is refused.
        if (!line(text) || text.compare(0, n, key) != 0 || text.size() < n + 1 || text[n] != ' ') {
            problem = std::string("no \"") + key + "\" line where one belongs";
            return false;
        }
        value = text.substr(n + 1);
        return true;
    };
    std::string text;
    if (!line(text) || text != kMagic) {
        problem = "not a kor041 session";
        return false;
    }
    std::string programText, channelText, bufferText, stateText;
    if (!setting("program", programText) || !setting("channel", channelText) || !setting("audio", audioDevice) ||
        !setting("midi", midiDevice) || !setting("buffer", bufferText) || !setting("state", stateText))
        return false;
    int32_t stateBytes = 0;
    if (!wholeNumber(programText, 0, 1 << 20, program) || !wholeNumber(channelText, 0, 16, midiChannel) ||
        !wholeNumber(bufferText, 0, 1 << 16, bufferFrames) ||
        !wholeNumber(stateText, 1, long(kMaxStateBytes), stateBytes)) {
        problem = "a setting out of its range";
        return false;
    }
    // `at` now stands on the first byte of the sound. Both a shortened file and one with extra
    // bytes at the end are refused.
    if (bytes.size() - at != size_t(stateBytes)) {
        problem = "the sound is " + std::to_string(bytes.size() - at) + " bytes where " + stateText + " belong";
        return false;
    }
    state.assign(bytes.begin() + long(at), bytes.end());
    return true;
}

SessionRead readSessionFile(const std::string& path, Session& session, std::string& problem) {
    session = Session();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (errno == ENOENT) return SessionRead::missing;
        problem = std::strerror(errno);
        return SessionRead::damaged;
    }
    std::string bytes;
    char buffer[4096];
    size_t n;
    // Stops soon after the limit is passed, so a huge file is never read whole.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() <= kMaxFileBytes)
        bytes.append(buffer, n);
    std::fclose(file);
    if (bytes.size() > kMaxFileBytes) {
        problem = "far too large for a session";
        return SessionRead::damaged;
    }
    return session.decode(bytes, problem) ? SessionRead::loaded : SessionRead::damaged;
}

bool writeSessionFile(const std::string& path, const Session& session, std::string& error) {
    makeParentFolders(path);
    // The old session stays in place until the new one is complete, and a failed attempt removes
    // only the temporary file.
    const std::string temporary = path + ".new";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        error = temporary + ": " + std::strerror(errno);
        return false;
    }
    const std::string bytes = session.encode();
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only at fclose, so its result counts as much as that of
    // fwrite.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = temporary + ": could not be written";
        std::remove(temporary.c_str());
        return false;
    }
#ifdef _WIN32
    const bool renamed = MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    const bool renamed = std::rename(temporary.c_str(), path.c_str()) == 0;
#endif
    if (!renamed) {
        error = path + ": could not be replaced";
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// Empty when the environment names no folder; main then runs without a session file. With only
// HOME=/home/u set it is /home/u/.config/kor041/session.
std::string defaultSessionPath() {
    std::string folder;
#ifdef _WIN32
    if (const char* appData = std::getenv("APPDATA"); appData && *appData) folder = appData;
#else
    // A relative XDG_CONFIG_HOME is passed over in favour of HOME.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        folder = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::string(home) + "/.config";
#endif
    if (folder.empty()) return folder;
    return folder + kSeparator + "kor041" + kSeparator + "session";
}
