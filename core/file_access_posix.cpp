#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_access.h"

namespace {

// O_NONBLOCK makes opening a FIFO return at once instead of waiting for its
// other end; the descriptor is then seen to be no regular file and closed.
constexpr int kOpenFlags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

bool isRegular(int fd) {
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool readRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const int fd = open(path.c_str(), O_RDONLY | kOpenFlags);
    if (fd < 0) return false;
    bool ok = isRegular(fd);
    constexpr size_t kPiece = 64 * 1024;
    while (ok && bytes.size() < maxBytes) {
        const size_t at = bytes.size();
        const size_t want = maxBytes - at < kPiece ? maxBytes - at : kPiece;
        bytes.resize(at + want);
        const ssize_t got = read(fd, bytes.data() + at, want);
        if (got < 0 && errno == EINTR) {
            bytes.resize(at);
            continue;
        }
        if (got < 0) ok = false;
        bytes.resize(at + (got > 0 ? size_t(got) : 0));
        if (got <= 0) break;
    }
    close(fd);
    if (!ok) bytes.clear();
    return ok;
}

bool writeRegularFile(const std::string& path, const uint8_t* data, size_t size) {
    // A FIFO without a reader fails to open here (ENXIO) instead of blocking;
    // one with a reader is refused by the check that follows.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | kOpenFlags, 0666);
    if (fd < 0) return false;
    bool ok = isRegular(fd) && ftruncate(fd, 0) == 0;
    size_t done = 0;
    while (ok && done < size) {
        const ssize_t put = write(fd, data + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) ok = false;
        else done += size_t(put);
    }
    if (close(fd) != 0) ok = false;
    return ok;
}
