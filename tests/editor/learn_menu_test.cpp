// MIDI learning as a control's menu offers it: the texts follow the state
// of learning, the binding the audio thread makes comes back to the editor
// and the host hears the instance changed.
#include <cstring>
#include <vector>

#include "editor_fixture.h"
#include "learn_menu.h"
#include "parameter_table.h"

namespace {

// Walks one parameter through learning a controller, stopping and forgetting, all from the menu's
// side. texts() reads the entries as the menu would show them, and playController() plays the
// host, which hands over a MIDI message and then asks for audio. The binding reaches the editor
// only through followLearnedBindings, so the test calls that after each message and before it
// looks at the texts or the host reports.
class LearnMenuTest : public EditorTest {
protected:
    std::vector<std::string> texts(int32_t parameter) {
        LearnMenuEntry entries[kLearnMenuEntries];
        std::vector<std::string> shown;
        const int32_t n = learnMenuEntries(core(), parameter, entries);
        for (int32_t i = 0; i < n; ++i) shown.push_back(std::string(entries[i].enabled ? "" : "(off) ") + entries[i].text);
        return shown;
    }
    // One controller message in a block the host renders.
    void playController(uint8_t controller, uint8_t value) {
        // 0xB0 is the status byte of a control change on the first MIDI channel; the controller's
        // number and its value follow it.
        VstMidiEvent midi{};
        midi.type = kVstMidiType;
        midi.byteSize = sizeof midi;
        midi.midiData[0] = char(0xB0);
        midi.midiData[1] = char(controller);
        midi.midiData[2] = char(value);
        // The buffer has room for one pointer more than VstEvents itself, and the event's pointer
        // goes in at the offset of its events array.
        std::vector<uint8_t> storage(sizeof(VstEvents) + sizeof(VstEvent*));
        auto* list = reinterpret_cast<VstEvents*>(storage.data());
        list->numEvents = 1;
        reinterpret_cast<VstEvent**>(storage.data() + offsetof(VstEvents, events))[0] = reinterpret_cast<VstEvent*>(&midi);
        dispatch(effProcessEvents, 0, 0, list);
        std::vector<float> left(64), right(64);
        float* outputs[2] = {left.data(), right.data()};
        plugin->getAeffect()->processReplacing(plugin->getAeffect(), nullptr, outputs, 64);
    }
};

TEST_F(LearnMenuTest, EntriesFollowLearningAndTheBindingReachesTheHost) {
    using Texts = std::vector<std::string>;
    EXPECT_EQ(texts(paramChorusRate), (Texts{"Learn MIDI controller", "(off) Forget MIDI controller"}));
    EXPECT_TRUE(texts(paramNames).empty()) << "nothing a controller could move";

    ASSERT_TRUE(chooseLearnEntry(editor->session, paramChorusRate, LearnAction::learn));
    EXPECT_EQ(texts(paramChorusRate)[0], "Waiting for a MIDI controller (choose to stop)");
    // Reports gathered so far are thrown away, so the "display" below can only come from the
    // binding.
    takeHostReports();
    playController(1, 127);
    EXPECT_TRUE(followLearnedBindings(editor->session));
    EXPECT_FALSE(followLearnedBindings(editor->session)) << "one binding, handed back once";
    EXPECT_EQ(describeReports(takeHostReports()), "display");
    EXPECT_EQ(texts(paramChorusRate),
              (Texts{"Learn MIDI controller", "Forget controller 1 (moves this in place of the modulation wheel)"}));

    // Learning another parameter's controller, then stopping before one came.
    ASSERT_TRUE(chooseLearnEntry(editor->session, paramAlias, LearnAction::learn));
    EXPECT_TRUE(chooseLearnEntry(editor->session, paramAlias, LearnAction::learn));
    // Choosing learn a second time has disarmed it, so controller 20 arrives with nothing waiting
    // and binds nothing.
    playController(20, 64);
    EXPECT_FALSE(followLearnedBindings(editor->session));
    EXPECT_EQ(texts(paramAlias)[1], "(off) Forget MIDI controller");

    EXPECT_TRUE(chooseLearnEntry(editor->session, paramChorusRate, LearnAction::forget));
    EXPECT_EQ(describeReports(takeHostReports()), "display");
    EXPECT_EQ(texts(paramChorusRate)[1], "(off) Forget MIDI controller");
}

}  // namespace
