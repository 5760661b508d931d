/*
 * Reads a whole file into memory and writes a block of bytes out as a new file; each call opens
 * and closes its own stream.
 */
#include "file_bytes.h"

#include <cstdio>

bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    constexpr size_t kLimit = 16u << 20;
    bytes.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (bytes.size() > kLimit) break;
    }
    const bool ok = !std::ferror(f) && bytes.size() <= kLimit;
    std::fclose(f);
    return ok;
}

bool writeFileBytes(const std::string& path, const void* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // The stream is closed even after a short write, and buffered bytes may fail only at this
    // point.
    return std::fclose(f) == 0 && ok;
}
