// What the host hears of the plug-in as output parameter changes, against
// korhost's list of them.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "output_changes.h"
#include "vst3_host.h"

namespace {

using Points = std::vector<std::pair<int32_t, double>>;

Points pointsOf(HostParameterChanges& out, vst3::ParamID id) {
    for (int32_t q = 0; q < out.used; ++q)
        if (out.queues[q].id == id) return out.queues[q].points;
    return {};
}

TEST(OutputChanges, EachChangeReachesTheHostOnceInTheOrderOfItsFrames) {
    OutputChanges changes;
    HostParameterChanges out;

    // A program's values, kept off the audio thread: at the next block's last frame, once.
    for (int32_t i = 0; i < kParams; ++i) changes.keep(i, 0.25);
    changes.flush(&out, 511);
    EXPECT_EQ(out.used, kParams);
    EXPECT_EQ(pointsOf(out, 3), (Points{{511, 0.25}}));
    out.clear();
    changes.flush(&out, 511);
    EXPECT_EQ(out.used, 0);

    // Moved on the audio thread: at their frames. A value kept before a move
    // of the same setting is stale; one kept after it is the newer.
    changes.keep(5, 0.9);
    changes.keep(6, 0.9);
    changes.add(10, 5, 0.1);
    changes.add(10, 6, 0.1);
    changes.add(300, 5, 0.2);
    changes.add(512, 6, 0.3);   // at the block's end, after its last frame
    changes.keep(6, 0.4);
    changes.add(20, kParams, 0.5);   // no setting
    changes.flush(&out, 511);
    EXPECT_EQ(pointsOf(out, 5), (Points{{10, 0.1}, {300, 0.2}}));
    EXPECT_EQ(pointsOf(out, 6), (Points{{10, 0.1}, {511, 0.3}, {511, 0.4}}));
    EXPECT_EQ(out.used, 2);
    out.clear();

    // A block that moves more than the room for its points still ends with
    // each setting's last value.
    for (int32_t i = 0; i < OutputChanges::kCapacity + 10; ++i) changes.add(i, i % 2, double(i) / 1000.0);
    changes.flush(&out, 511);
    const Points even = pointsOf(out, 0), odd = pointsOf(out, 1);
    ASSERT_FALSE(even.empty() || odd.empty());
    EXPECT_EQ(even.back(), (std::pair<int32_t, double>{511, (OutputChanges::kCapacity + 8) / 1000.0}));
    EXPECT_EQ(odd.back(), (std::pair<int32_t, double>{511, (OutputChanges::kCapacity + 9) / 1000.0}));
    out.clear();

    // Without the host's list a block's moves are gone, the kept values wait.
    changes.add(10, 2, 0.3);
    changes.keep(4, 0.6);
    changes.flush(nullptr, 63);
    changes.flush(&out, 63);
    EXPECT_EQ(pointsOf(out, 2), Points{});
    EXPECT_EQ(pointsOf(out, 4), (Points{{63, 0.6}}));
}

}  // namespace
