// The settings file on Linux: $XDG_CONFIG_HOME/kor041/settings, or
// ~/.config/kor041/settings where XDG_CONFIG_HOME is unset, empty or not an
// absolute path (as the base-directory convention asks).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file_access.h"
#include "platform/user_settings_file.h"

namespace {

bool settingsFolder(std::string& folder) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return false;
        folder = std::string(home) + "/.config";
    }
    folder += "/kor041";
    return true;
}

bool makeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
    if (errno != ENOENT) return false;
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return false;
    if (!makeFolder(path.substr(0, slash))) return false;
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const char* text, int32_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, text, static_cast<size_t>(length));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text += n;
        length -= static_cast<int32_t>(n);
    }
    return true;
}

}  // namespace

bool loadSettingsFile(char* buffer, int32_t capacity, int32_t& length) {
    length = 0;
    if (!buffer || capacity <= 0) return false;
    buffer[0] = 0;
    std::string folder;
    if (!settingsFolder(folder)) return false;
    // A FIFO or a device in the file's place is refused without waiting, and
    // a file longer than the limit is not taken at all.
    std::vector<uint8_t> bytes;
    if (!readRegularFile(folder + "/settings", static_cast<size_t>(kSettingsFileLimit) + 1, bytes) ||
        bytes.size() > static_cast<size_t>(kSettingsFileLimit))
        return false;
    const size_t limit = static_cast<size_t>(capacity - 1);
    length = static_cast<int32_t>(bytes.size() < limit ? bytes.size() : limit);
    std::memcpy(buffer, bytes.data(), static_cast<size_t>(length));
    buffer[length] = 0;
    return true;
}

bool userPatchFolder(char* folder, int32_t capacity) {
    if (!folder || capacity <= 0) return false;
    folder[0] = 0;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/' || std::strlen(home) >= static_cast<size_t>(capacity) || !isExistingFolder(home))
        return false;
    std::strcpy(folder, home);
    return true;
}

bool isExistingFolder(const char* path) {
    struct stat info;
    return path && path[0] && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool storeSettingsFile(const char* text, int32_t length) {
    std::string folder;
    if (!text || length < 0 || !settingsFolder(folder) || !makeFolder(folder)) return false;
    const std::string target = folder + "/settings";
    // A name of this process and this write alone: two instances, or two
    // processes, never write into each other's new file.
    static std::atomic<unsigned> writes{0};
    const std::string temporary = target + "." + std::to_string(static_cast<long>(getpid())) + "." +
                                  std::to_string(writes.fetch_add(1)) + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    const bool written = writeAll(fd, text, length);
    if (close(fd) != 0 || !written || rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
