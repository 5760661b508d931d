#include "waveform.h"
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include "engine_state.h"
#include "numeric.h"
#include "table_read.h"
#include "wave_generators.h"
#include "wave_finish.h"
#include "single_math.h"

void clearWave(int32_t n, float* buffer) {
    if (buffer == nullptr) return;
    for (int32_t i = 0; i < n; ++i) buffer[i] = 0.0f;
}

// Draws every segment of the component into a scratch array of n samples
// first, so that a component whose drawing or sum would not be finite (any
// byte pattern can arrive from a form file or a patch) adds nothing at all.
void addComponent(const FormComponent& component, int32_t n, float* buffer, float* scratch) {
    if (n <= 0 || buffer == nullptr) return;
    if (component.kind < 1 || component.kind > 5) return;
    int32_t repeats = component.repeat < 0 ? -static_cast<int32_t>(component.repeat)
                                           : component.repeat;
    if (repeats == 0) repeats = 1;
    if (repeats > 3) repeats = 3;
    const int32_t segment = n / repeats;

    // The engine hands in memory of its own: a rebuild on the audio thread
    // (an LV2 port) allocates nothing.
    float* owned = nullptr;
    if (scratch == nullptr) {
        owned = new (std::nothrow) float[n];
        if (owned == nullptr) return;
        scratch = owned;
    }

    bool drawn = true;
    int32_t pos = 0;
    for (int32_t s = 0; s < repeats && drawn; ++s) {
        const int32_t len = (s == repeats - 1) ? n - segment * (repeats - 1) : segment;
        if (len == 0) continue;
        drawn = drawSegment(component, len, scratch + pos);
        pos += len;
    }
    // Kind 5 adds its stepped sine at full size whatever the volume says.
    const bool scaled = component.kind != 5;
    const float volume = component.volume;
    if (drawn) {
        for (int32_t i = 0; i < pos && drawn; ++i) {
            const float add = scaled ? scratch[i] * volume : scratch[i];
            scratch[i] = add;
            drawn = std::isfinite(buffer[i] + add);
        }
    }
    if (drawn)
        for (int32_t i = 0; i < pos; ++i) buffer[i] += scratch[i];
    delete[] owned;
}

void normaliseWave(int32_t n, float* buffer) {
    if (n <= 0 || buffer == nullptr) return;
    float peak = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float a = std::fabs(buffer[i]);
        if (a > peak || std::isnan(a)) peak = a;
        if (std::isnan(peak)) break;
    }
    if (peak == 0.0f || !std::isfinite(peak)) return;
    const float scale = 0.95f / peak;
    for (int32_t i = 0; i < n; ++i) buffer[i] *= scale;
}

float tableRead(const float* table, int32_t length, float x) {
    if (table == nullptr || length <= 0) return 0.0f;
    return readTable(table, length, x);
}

namespace {

// Fades both ends of the table along a raised cosine over alias percent of
// its half length, so the cycle's wrap has no step.
void taperEnds(float* wave, int32_t length, int8_t alias) {
    const int32_t c = static_cast<int32_t>(static_cast<float>(length * alias) * 0.005f);
    if (c <= 0) return;
    const float step = angularStep(kPi, c);
    for (int32_t i = 0; i < c; ++i) {
        const float t = (1.0f - cosSingle(static_cast<float>(i) * step)) * 0.5f;
        wave[i] *= t;
        wave[length - 1 - i] *= t;
    }
}

}  // namespace

void shapeWave(float* build, int32_t length, int8_t alias) {
    taperEnds(build, length, alias);
    normaliseWave(length, build);
}

bool PreparedWave::matches(const FormComponent* forComponents, int8_t forAlias, int32_t forLength) const {
    return ready != 0 && length == forLength && alias == forAlias &&
           std::memcmp(components, forComponents, sizeof components) == 0;
}

void EngineState::drawComponent(const FormComponent& component, int32_t length) {
    if (drawWatch) drawWatch->componentDrawn(drawWatch->context);
    addComponent(component, length, waveTable, componentScratch);
}

void drawWave(float* build, float* scratch, int32_t length, const FormComponent* components, int8_t alias,
              const WaveDrawWatch* watch) {
    clearWave(length, build);
    for (int32_t c = 0; c < 4; ++c) {
        if (watch) watch->componentDrawn(watch->context);
        addComponent(components[c], length, build, scratch);
    }
    shapeWave(build, length, alias);
}

// A wave built for exactly these components takes the playing table's
// place; the old table is retired to whoever applies the change. Nothing is
// drawn, allocated or freed then.
void EngineState::rebuildWaveform() {
    settleVoices();
    const int32_t length = tableLength;
    if (length <= 0 || waveTable == nullptr || componentScratch == nullptr) return;
    const bool prepared = incomingWave != nullptr && preparedWave.matches(editBuffer.components, editBuffer.alias, length);
    preparedWave.ready = 0;
    if (prepared) {
        retiredWave = waveTable;
        waveTable = incomingWave;
        incomingWave = nullptr;
        return;
    }
    clearWave(length, waveTable);
    for (const FormComponent& component : editBuffer.components) drawComponent(component, length);
    shapeWave(waveTable, length, editBuffer.alias);
}
