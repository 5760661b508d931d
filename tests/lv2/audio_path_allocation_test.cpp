// The LV2 plug-in takes port changes and the editor's record on the audio
// thread, in run(), and in real time hands them to a writer: none of it may
// allocate there. Every operator new of the test's thread (the plug-in's
// included) is counted while a run is under way; the writer's thread builds
// tables and may allocate.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "lv2_uris.h"
#include "lv2_test_host.h"

namespace {

thread_local bool counting = false;
std::atomic<int> allocations{0};

void* allocate(size_t size) {
    if (counting) allocations.fetch_add(1);
    return std::malloc(size ? size : 1);
}

}  // namespace

void* operator new(size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

TEST(Lv2AudioPath, PortChangesAndTheEditorsRecordAllocateNothing) {
    Lv2World world;
    ASSERT_NE(world.plugin, nullptr);
    Lv2Instance lv2(world);
    counting = true;
    ASSERT_TRUE(lv2.create(48000.0, 256));
    counting = false;
    EXPECT_GT(allocations.load(), 0) << "the count does not see the plug-in's allocations";

    const std::vector<uint8_t> record = lv2.savedPatch();
    ASSERT_EQ(record.size(), size_t(kRecordSize));
    const std::vector<MidiAt> notes = {{0, 0x90, 60, 100}, {100, 0x90, 64, 90}, {200, 0xB0, 1, 64}};
    lv2.freeWheeling = 0.0f;
    lv2.run(256, notes);   // the host's own first-time work
    struct Change {
        const char* symbol;
        float value;
    };
    // Every kind of follow-up work: forms and volumes rebuild the wave, the
    // mode the modulation table, the cut-offs the filters, and the chorus,
    // off by default, is switched on.
    const Change changes[] = {{"chorus_depth", 60},  {"chorus_rate", 3}, {"form", 40},    {"vol_c", -20},
                              {"mod_mode", 2},       {"hpf", 200},       {"lpf", 4000},   {"alias", 30},
                              {"amp_attack", 300},   {"range", 80}};
    std::vector<uint32_t> ports;
    for (const Change& c : changes) ports.push_back(lv2.portIndex(c.symbol));
    lv2.queuePatchSet(KOR_LV2_PATCH_URI, "http://lv2plug.in/ns/ext/atom#Chunk", record.data(), kRecordSize);
    const std::vector<uint8_t> message = lv2.pendingAtoms.back();

    allocations = 0;
    for (size_t i = 0; i < ports.size(); ++i) {
        lv2.controls[ports[i]] = changes[i].value;
        const int before = allocations.load();
        counting = true;
        lv2.run(256, notes);
        counting = false;
        EXPECT_EQ(allocations.load(), before) << changes[i].symbol;
    }
    lv2.pendingAtoms.push_back(message);
    counting = true;
    lv2.run(256, {});
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
