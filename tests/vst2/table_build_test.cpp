// Changes that build tables (form, volumes, alias, programs, chunks) draw
// their wave on the writer's thread while the audio thread may still
// render: the engine takes the finished tables and swaps them in. Building
// them with the engine held once cost the audio up to two milliseconds per
// change.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "shell_test_support.h"

namespace {

const SynthCore* observed = nullptr;
int drawn = 0;
int drawnWhileHeld = 0;
int drawnWithoutWritersLock = 0;

// Each component drawn: whether a writer held the whole engine meanwhile
// and whether the drawing writer held the writers' lock.
void componentDrawn(void*) {
    if (!observed) return;
    ++drawn;
    if (observed->handOver->owner.load() != engineFree) ++drawnWhileHeld;
    auto& writers = const_cast<TurnLock&>(observed->handshake->writers);
    if (writers.try_lock()) {
        ++drawnWithoutWritersLock;
        writers.unlock();
    }
}
const WaveDrawWatch kDrawWatch = {nullptr, componentDrawn};

// A record whose four components all draw something.
PatchRecord drawingSound(korVst* fx) {
    void* data = nullptr;
    fx->getAeffect()->dispatcher(fx->getAeffect(), effGetChunk, 0, 0, &data, 0.0f);
    PatchRecord record;
    std::memcpy(&record, data, sizeof record);
    for (int c = 0; c < 4; ++c) {
        FormComponent& k = record.components[c];
        k = FormComponent{};
        k.kind = static_cast<int8_t>(1 + c);
        k.repeat = 1;
        k.volume = 0.5f;
        for (int s = 0; s < 7; ++s) k.shape[s] = 0.1f * static_cast<float>(s + c);
    }
    record.alias = 10;
    return record;
}

TEST(TableBuilds, ChangesDrawTheirWaveWhileRenderingGoesOn) {
    korVst* fx = makeInstance();
    AEffect* e = fx->getAeffect();
    PatchRecord record = drawingSound(fx);
    PatchRecord other = record;
    other.components[2].kind = 0;
    other.modMode = 3;
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"chunk", [&] { e->dispatcher(e, effSetChunk, 0, sizeof record, &record, 0.0f); }},
        {"Vol.A", [&] { e->setParameter(e, 1, 0.8f); }},
        {"Vol.D", [&] { e->setParameter(e, 4, 0.1f); }},
        {"Alias", [&] { e->setParameter(e, 27, 0.6f); }},
        {"mode", [&] { e->setParameter(e, 5, 1.0f); }},
        {"program", [&] { e->dispatcher(e, effSetProgram, 0, 0, nullptr, 0.0f); }},
        {"another chunk", [&] { e->dispatcher(e, effSetChunk, 0, sizeof other, &other, 0.0f); }},
    };
    fx->synthCore().engine->drawWatch = &kDrawWatch;
    observed = &fx->synthCore();
    for (const auto& [what, change] : changes) {
        drawn = drawnWhileHeld = drawnWithoutWritersLock = 0;
        change();
        if (std::strcmp(what, "mode") != 0) {
            EXPECT_GT(drawn, 0) << what;
        }
        EXPECT_EQ(drawnWhileHeld, 0) << what;
        EXPECT_EQ(drawnWithoutWritersLock, 0) << what;
    }
    observed = nullptr;
    delete fx;
}

// The tables swapped in are the ones an in-place build gives, bit for bit.
TEST(TableBuilds, PreparedTablesEqualTablesBuiltInPlace) {
    korVst* prepared = makeInstance();
    korVst* inPlace = makeInstance();
    PatchRecord record = drawingSound(prepared);
    for (korVst* fx : {prepared, inPlace}) {
        fx->getAeffect()->dispatcher(fx->getAeffect(), effSetChunk, 0, sizeof record, &record, 0.0f);
        StereoBuffer out(1);
        out.render(fx, 1);
    }
    const std::pair<int32_t, float> steps[] = {{1, 0.7f}, {27, 0.3f}, {5, 0.5f}, {3, 0.2f}, {5, 1.0f}};
    for (auto [index, value] : steps) {
        prepared->getAeffect()->setParameter(prepared->getAeffect(), index, value);
        SynthCore& core = inPlace->synthCore();
        {
            WriterLock scope(inPlace->synthCore().handshake);
            core.applyParameter(index, value);
        }
        // The engine takes a change handed over before its next slice.
        StereoBuffer out(1);
        out.render(prepared, 1);
        out.render(inPlace, 1);
        const EngineState& a = *prepared->synthCore().engine;
        const EngineState& b = *core.engine;
        ASSERT_EQ(a.tableLength, b.tableLength);
        const size_t bytes = sizeof(float) * size_t(a.tableLength);
        EXPECT_EQ(std::memcmp(a.waveTable, b.waveTable, bytes), 0) << index;
        EXPECT_EQ(std::memcmp(a.modTable, b.modTable, bytes), 0) << index;
    }
    delete prepared;
    delete inPlace;
}

}  // namespace
