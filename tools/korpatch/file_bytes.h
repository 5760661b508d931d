#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The whole file, up to 16 MiB; false if it cannot be read or is larger.
bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes);
bool writeFileBytes(const std::string& path, const void* data, size_t size);
