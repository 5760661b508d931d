// capturePatch and loadPatch: the engine's current sound to a record and back.
#include <cstring>

#include "editor_nodes.h"
#include "parameter_table.h"
#include "record_check.h"
#include "sound_settings.h"
#include "synth_core.h"

void SynthCore::capturePatch() {
    if (!engine) return;
    EngineState& e = *engine;
    PatchRecord& p = e.editBuffer;
    p.zeroWord = 0;
    p.recordSize = kRecordSize;
    p.recordSizeCheck = ~kRecordSize;
    std::memcpy(p.magic, kEffectName, sizeof p.magic);   // six characters and the NUL

    // The names, form, alias, mode, range and components live in the edit
    // buffer already; only what the engine keeps elsewhere is copied.
    captureSettings(p, e);
}

namespace {

// Checks a record and gives its first 436 bytes with every setting in range;
// false when the record is refused.
bool acceptRecord(const uint8_t* record, int32_t length, PatchRecord& accepted) {
    if (recordProblems(record, length) != problemNone) return false;
    std::memcpy(&accepted, record, sizeof accepted);
    bringIntoRange(accepted);
    // A longer record keeps only these 436 bytes, and the copy must say so:
    // program selection loads a slot as 436 bytes, and would refuse one
    // whose size field still claimed the original length.
    accepted.recordSize = kRecordSize;
    accepted.recordSizeCheck = ~kRecordSize;
    return true;
}

}  // namespace

void SynthCore::prepareRecord(const PatchRecord& record) {
    engine->prepareWaveform(record.components, record.alias);
    engine->prepareModTable(record.modMode);
}

void SynthCore::preparePatch(const uint8_t* record, int32_t length) {
    PatchRecord incoming;
    if (engine && acceptRecord(record, length, incoming)) prepareRecord(incoming);
}

void SynthCore::prepareProgram(int32_t slot) {
    PatchRecord incoming;
    if (engine && slot >= 0 && slot < kProgramSlots &&
        acceptRecord(reinterpret_cast<const uint8_t*>(&programBank.slots[slot]), kRecordSize, incoming))
        prepareRecord(incoming);
}

int32_t SynthCore::loadPatch(const uint8_t* record, int32_t length) {
    PatchRecord incoming;
    if (!engine || !acceptRecord(record, length, incoming)) return 0;
    programBank.slots[0] = incoming;
    installPatch(incoming);
    return length;
}

int32_t SynthCore::loadProgram(int32_t slot) {
    if (!engine || slot < 0 || slot >= kProgramSlots) return 0;
    PatchRecord incoming;
    if (!acceptRecord(reinterpret_cast<const uint8_t*>(&programBank.slots[slot]), kRecordSize, incoming))
        return 0;
    installPatch(incoming);
    return kRecordSize;
}

void SynthCore::installPatch(const PatchRecord& record) {
    EngineState& e = *engine;
    e.editBuffer = record;
    PatchRecord& p = e.editBuffer;

    loadSettings(e, p);

    // The loaded components become form preset 0, so Form reads 0 and a
    // later sample-rate preparation rebuilds this patch's own wave; slot 0
    // keeps the record's own form number.
    p.form = 0;
    std::memcpy(e.formBank.forms[0].components, p.components, sizeof p.components);
    e.rebuildWaveform();

    e.buildModTable(e.tableLength, p.modMode);
    parameterControls[paramModMode].text = const_cast<char*>(lawOf(convModMode).nameOf(p.modMode));

    e.hpf.designFilter(sampleRate);
    e.lpf.designFilter(sampleRate);
    e.chorus.setUpChorus(sampleRate);
    ++redrawCounter;
}
