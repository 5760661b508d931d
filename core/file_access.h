#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Whole-file reads and writes for the preset folder and the editor's patch
// files. Only regular files are used: a FIFO, a device or a folder under one
// of these names is refused, and opening one never waits for a writer or a
// reader. Each platform has its own implementation file.

// Replaces bytes with at most maxBytes bytes from the start of the file;
// false (bytes empty) when it is missing, not a regular file or unreadable.
// A caller that must know whether the file is longer asks for one byte more
// than it accepts.
bool readRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes);

// Creates or replaces the file with the bytes; false when the path names
// something other than a regular file or the write fails.
bool writeRegularFile(const std::string& path, const uint8_t* data, size_t size);
