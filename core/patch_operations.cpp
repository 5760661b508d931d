// capturePatch and loadPatch: the current sound to a record and back. A load
// has two halves: the writers' copy (storeRecord) and the engine (engineRecord).
#include <cstring>

#include "editor_nodes.h"
#include "parameter_table.h"
#include "record_check.h"
#include "sound_settings.h"
#include "synth_core.h"

// The writers' copy of the sound is complete but for the header, which a
// record the instrument writes always has.
void SynthCore::capturePatch() {
    if (!engine) return;
    PatchRecord& p = sound;
    p.zeroWord = 0;
    p.recordSize = kRecordSize;
    p.recordSizeCheck = ~kRecordSize;
    std::memcpy(p.magic, kEffectName, sizeof p.magic);   // six characters and the NUL
}

bool SynthCore::acceptRecord(const uint8_t* record, int32_t length, PatchRecord& accepted) {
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

bool SynthCore::acceptProgram(int32_t slot, PatchRecord& accepted) const {
    return slot >= 0 && slot < kProgramSlots &&
           acceptRecord(reinterpret_cast<const uint8_t*>(&programSlot(slot)), kRecordSize, accepted);
}

int32_t SynthCore::loadPatch(const uint8_t* record, int32_t length) {
    PatchRecord incoming;
    if (!engine || !acceptRecord(record, length, incoming)) return 0;
    userProgram = incoming;
    storeRecord(incoming);
    engineRecord(incoming);
    shownWave = engine->waveTable;
    return length;
}

int32_t SynthCore::loadProgram(int32_t slot) {
    PatchRecord incoming;
    if (!engine || !acceptProgram(slot, incoming)) return 0;
    storeRecord(incoming);
    engineRecord(incoming);
    shownWave = engine->waveTable;
    return kRecordSize;
}

void SynthCore::storeRecord(const PatchRecord& record) {
    sound = record;
    // The loaded form becomes form preset 0, name and components, so Form
    // reads 0, turning Form away and back brings this patch's own wave under
    // its own name, and a later sample-rate preparation rebuilds it; slot 0
    // keeps the record's own form number.
    sound.form = 0;
    std::memcpy(engine->formBank.forms[0].components, record.components, sizeof record.components);
    std::memcpy(engine->formBank.formNames[0], record.formName, kNameCapacity);
    parameterControls[paramModMode].text = const_cast<char*>(lawOf(convModMode).nameOf(record.modMode));
    ++redrawCounter;
}

void SynthCore::engineRecord(const PatchRecord& record) {
    EngineState& e = *engine;
    e.editBuffer = record;
    PatchRecord& p = e.editBuffer;
    loadSettings(e, p);
    p.form = 0;
    e.rebuildWaveform();
    e.buildModTable(e.tableLength, p.modMode);
    e.hpf.designFilter(sampleRate);
    e.lpf.designFilter(sampleRate);
    e.chorus.setUpChorus(sampleRate);
}
