// Allocation failures in the engine's builders: every one keeps what was
// there before, or switches the part off, and never leaves a dangling table.
// The test binary's allocation functions are replaced so a test can make
// large requests fail.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>
#include "waveform.h"
#include "engine_fixture.h"

namespace {
// Requests of at least this many bytes fail while it is not 0.
size_t failFrom = 0;

void* allocate(size_t size) {
    if (failFrom != 0 && size >= failFrom) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

// Arms the failure for the life of a scope.
struct FailLargeAllocations {
    explicit FailLargeAllocations(size_t bytes) { failFrom = bytes; }
    ~FailLargeAllocations() { failFrom = 0; }
};
}  // namespace

void* operator new(size_t size) {
    void* p = allocate(size);
    if (p == nullptr) std::abort();   // only the engine's nothrow requests may fail
    return p;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

TEST(AllocationFailure, NewRateKeepsThePreviousTables) {
    TestEngine e(44100);
    const float* wave = e->waveTable;
    const float* sine = e->sineTable;
    const float step = e->noteIncrement[60];
    {
        FailLargeAllocations fail(48000 / 10 * sizeof(float));
        e->prepareSampleRate(96000);
    }
    EXPECT_EQ(e->tableLength, 4410);
    EXPECT_EQ(e->waveTable, wave);
    EXPECT_EQ(e->sineTable, sine);
    EXPECT_EQ(e->noteIncrement[60], step);
    e->noteEvent(0x90, 60, 100);
    std::vector<float> l(512), r(512);
    e.render(l.data(), r.data(), 512);
    for (float v : l) EXPECT_TRUE(std::isfinite(v));
}

TEST(AllocationFailure, ChorusKeepsItsMemoryOrStaysOff) {
    Chorus c{};
    c.activeRate = 1.0f;
    c.chorusShape = 2;
    c.chorusRate = 6.9f;
    c.baseDelay = 0.01f;
    c.chorusDepth = 2.0f;
    c.chorusMix = 0.5f;
    {
        FailLargeAllocations fail(64);
        c.setUpChorus(44100);   // no memory at all: off
    }
    EXPECT_EQ(c.activeRate, 0.0f);
    EXPECT_EQ(c.delayLine, nullptr);

    c.setUpChorus(44100);
    float* line = c.delayLine;
    ASSERT_NE(line, nullptr);
    {
        FailLargeAllocations fail(64);
        c.setUpChorus(96000);   // keeps the 44.1 kHz memory, its ring held to it
    }
    EXPECT_EQ(c.delayLine, line);
    EXPECT_EQ(c.activeRate, 96000.0f);
    EXPECT_LE(c.ringLength, c.delayCapacity);
    std::vector<float> b(4000, 0.5f);
    c.runChorus(b.data(), 4000);
    for (float v : b) ASSERT_TRUE(std::isfinite(v));
    c.releaseDelayLine();
}

TEST(AllocationFailure, ComponentWithoutScratchAddsNothing) {
    std::vector<float> w(4410, 0.25f);
    {
        FailLargeAllocations fail(1024);
        addComponent(TestEngine::linearWave(1, 1.0f), 4410, w.data());
    }
    for (float v : w) ASSERT_EQ(v, 0.25f);
}

TEST(AllocationFailure, ShaperKeepsItsTable) {
    OutputShaper s{};
    s.shaperGain = 1.0f;
    ASSERT_TRUE(s.createTable());
    const float* table = s.shaperTable;
    {
        FailLargeAllocations fail(1024);
        EXPECT_FALSE(s.createTable());
    }
    EXPECT_EQ(s.shaperTable, table);
    EXPECT_EQ(s.shaperSize, 512);
    s.releaseTable();
}

}  // namespace
