// The LV2 plug-in takes port changes, the editor's record and learning on the audio
// thread, in run(), and in real time hands them to a writer: none of it may
// allocate there. Every operator new of the test's thread (the plug-in's
// included) is counted while a run is under way; the writer's thread builds
// tables and may allocate.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include <lv2/atom/atom.h>

#include "lv2_uris.h"
#include "lv2_test_host.h"
#include "parameter_table.h"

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

// One run of the instance on its own buffers, the atom (if any) and the
// controllers in its input; only the run itself is counted.
void runCounted(Lv2Instance& lv2, const std::vector<uint8_t>* atom, const std::vector<MidiAt>& midi) {
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(lv2.sequence);
    seq->atom = {sizeof(LV2_Atom_Sequence_Body), lv2.sequenceType};
    seq->body = {0, 0};
    const auto append = [&](int64_t frame, uint32_t type, uint32_t size, const void* body) {
        auto* ev = reinterpret_cast<LV2_Atom_Event*>(lv2.sequence + sizeof(LV2_Atom) + seq->atom.size);
        ev->time.frames = frame;
        ev->body = {size, type};
        std::memcpy(ev + 1, body, size);
        seq->atom.size += uint32_t(sizeof(LV2_Atom_Event) + ((size + 7u) & ~7u));
    };
    if (atom) {
        const auto* a = reinterpret_cast<const LV2_Atom*>(atom->data());
        append(0, a->type, a->size, a + 1);
    }
    for (const MidiAt& m : midi) {
        const uint8_t bytes[3] = {m.status, m.data1, m.data2};
        append(m.frame, lv2.midiType, 3, bytes);
    }
    auto* out = reinterpret_cast<LV2_Atom_Sequence*>(lv2.notifyBuffer);
    out->atom = {lv2.notifyRoom, 0};
    counting = true;
    lilv_instance_run(lv2.instance, 256);
    counting = false;
}

TEST(Lv2AudioPath, PortChangesTheEditorsRecordAndLearningAllocateNothing) {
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

    // Learning: the UI arms a parameter, a controller binds and moves it,
    // the plug-in reports the value, the UI's report comes back as the port,
    // and the UI forgets. The test host's own bookkeeping of the
    // notifications allocates, so only the plug-in's run is counted here.
    for (const char* symbol : {"lpf", "form"}) {
        SCOPED_TRACE(symbol);
        const int32_t parameter = int32_t(lv2.portIndex(symbol));
        const ConversionLaw& law = parameterTable[parameter].law();
        const float reported = law.unitsOf(law.whole ? float(law.wholeSettingFor(90.0f / 127.0f))
                                                     : law.settingFor(90.0f / 127.0f));
        lv2.queuePatchSet(KOR_LV2_LEARN_URI, "http://lv2plug.in/ns/ext/atom#Int", &parameter, sizeof parameter);
        const std::vector<uint8_t> learn = lv2.pendingAtoms.back();
        lv2.queuePatchSet(KOR_LV2_FORGET_URI, "http://lv2plug.in/ns/ext/atom#Int", &parameter, sizeof parameter);
        const std::vector<uint8_t> forget = lv2.pendingAtoms.back();
        lv2.pendingAtoms.clear();
        allocations = 0;
        runCounted(lv2, &learn, {{10, 0xB0, 21, 30}, {50, 0xB0, 21, 90}});
        lv2.controls[uint32_t(parameter)] = reported;
        runCounted(lv2, &forget, {{10, 0xB0, 21, 60}});
        runCounted(lv2, nullptr, {});
        EXPECT_EQ(allocations.load(), 0);
    }
}

}  // namespace
