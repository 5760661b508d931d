#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RecordReport {
    bool loadable;    // accepted by patch loading (host chunk, the editor's Load)
    bool bankable;    // taken by the preset folder scan
    std::vector<std::string> reasons;    // why it would be refused
    std::vector<std::string> warnings;   // fields outside what the parameters produce
};

// Says plainly what the instrument would make of a patch file's bytes.
RecordReport reportRecord(const uint8_t* bytes, int64_t length);
