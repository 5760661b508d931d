/*
 * Copies the core's PatchRecord out as plain bytes and hands such bytes back to it.
 */
#include "host_state.h"

#include "editor_window.h"

std::vector<uint8_t> captureHostState(SynthCore& core) {
    PatchRecord record;
    core.captureRecord(record);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(bytes, bytes + sizeof record);
}

bool restoreHostState(SynthCore& core, const uint8_t* bytes, size_t length) {
    // The core takes an int32_t length, so larger ones stop before the cast.
    if (!bytes || length == 0 || length > size_t(INT32_MAX)) return false;
    const SoundChange change = core.changeSound(bytes, int32_t(length), ChangeBy::host);
    invalidateEditorWindow(change.editorWindow);
    return change.used != 0;
}
