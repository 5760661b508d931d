// The editor worked from the keyboard on a headless window: Tab and
// Shift+Tab through every control that takes the focus, the ring drawn on
// the focused one alone, the arrows and the page keys stepping it as the
// wheel does, Home and End, Return on a button, and every other key left to
// the host.
#include <set>

#include "editor_fixture.h"
#include "keyboard.h"
#include "overlays.h"
#include "parameter_table.h"

namespace {

constexpr Colour kRing = 0x0000A0FF;

class KeyboardInputTest : public EditorTest {
protected:
    Colour cornerOf(const ControlNode& node) {
        const ScaledRect r = node.scaledRect(core().editorScale);
        return editor->pixel(r.left, r.top);
    }
    void focusOn(const ControlNode& wanted) {
        for (int i = 0; i < 100 && keyFocusOf(editor->session) != &wanted; ++i) editor->pressKey(EditorKey::tab);
        ASSERT_EQ(keyFocusOf(editor->session), &wanted);
    }
};

TEST_F(KeyboardInputTest, TabVisitsEveryControlOnceAndShiftTabGoesBack) {
    settleFully();
    std::vector<const ControlNode*> forwards;
    std::set<const ControlNode*> seen;
    for (;;) {
        ASSERT_TRUE(editor->pressKey(EditorKey::tab));
        const ControlNode* node = keyFocusOf(editor->session);
        if (!seen.insert(node).second) {
            EXPECT_EQ(node, forwards.front());   // round again from the first
            break;
        }
        forwards.push_back(node);
        // The ring is on the focused control and on no other.
        EXPECT_EQ(cornerOf(*node), kRing);
        if (forwards.size() > 1) {
            EXPECT_NE(cornerOf(*forwards[forwards.size() - 2]), kRing);
        }
    }
    // Every knob and slider of a parameter, and every button.
    size_t wanted = 0;
    for (const ControlNode* node = core().controlList; node; node = node->next)
        wanted += !node->hidden() && (node->kind == kindButton || hasReadout(core(), *node));
    EXPECT_EQ(forwards.size(), wanted);
    EXPECT_GT(wanted, size_t(kParams) / 2);

    for (size_t i = forwards.size(); i-- > 0;) {
        ASSERT_TRUE(editor->pressKey(EditorKey::backTab));
        EXPECT_EQ(keyFocusOf(editor->session), forwards[i]);
    }
}

TEST_F(KeyboardInputTest, KeysStepTheFocusedControlAsTheWheelDoesAndTheHostHearsEachStep) {
    settleFully();
    focusOn(core().parameterControls[paramLowPass]);
    hostSetValue(paramLowPass, 0.0f);
    const float bottom = hostValue(paramLowPass);   // where the filter's law starts
    hostSetValue(paramLowPass, 0.5f);
    takeHostReports();
    struct Row {
        EditorKey key;
        float value;
        const char* reports;
    } rows[] = {{EditorKey::up, 0.51f, "begin 24, set 24 0.5100, end 24"},
                {EditorKey::right, 0.52f, "begin 24, set 24 0.5200, end 24"},
                {EditorKey::down, 0.51f, "begin 24, set 24 0.5100, end 24"},
                {EditorKey::left, 0.50f, "begin 24, set 24 0.5000, end 24"},
                {EditorKey::pageUp, 0.60f, "begin 24, set 24 0.6000, end 24"},
                {EditorKey::pageDown, 0.50f, "begin 24, set 24 0.5000, end 24"},
                {EditorKey::end, 1.0f, "begin 24, set 24 1.0000, end 24"},
                {EditorKey::up, 1.0f, "begin 24, end 24"},   // at the end already: nothing moved
                {EditorKey::home, bottom, "begin 24, set 24 0.0000, end 24"}};
    for (const Row& row : rows) {
        EXPECT_TRUE(editor->pressKey(row.key));
        EXPECT_NEAR(hostValue(paramLowPass), row.value, 1e-5);
        EXPECT_EQ(describeReports(takeHostReports()), row.reports);
    }
    // The ring is still there after the control painted its new value.
    EXPECT_EQ(cornerOf(core().parameterControls[paramLowPass]), kRing);

    // A choice steps one choice at a time.
    focusOn(core().parameterControls[paramAlias]);
    hostSetValue(paramAlias, 0.0f);
    EXPECT_TRUE(editor->pressKey(EditorKey::up));
    EXPECT_FLOAT_EQ(hostValue(paramAlias), wheelValue(core(), paramAlias, 0.0f, 1, false));
}

TEST_F(KeyboardInputTest, ReturnAndSpacePressAButtonAndOtherKeysGoToTheHost) {
    settleFully();
    // Without a focus only Tab is the editor's.
    for (EditorKey key : {EditorKey::up, EditorKey::enter, EditorKey::space, EditorKey::home, EditorKey::other})
        EXPECT_FALSE(editor->pressKey(key));
    const ControlNode* mode = nullptr;
    for (const ControlNode* node = core().controlList; node; node = node->next)
        if (node->kind == kindButton && node->index == paramModMode) mode = node;
    ASSERT_NE(mode, nullptr);
    focusOn(*mode);
    hostSetValue(paramModMode, 0.0f);
    EXPECT_TRUE(editor->pressKey(EditorKey::enter));
    EXPECT_FLOAT_EQ(hostValue(paramModMode), 0.5f);
    EXPECT_TRUE(editor->pressKey(EditorKey::space));
    EXPECT_FLOAT_EQ(hostValue(paramModMode), 1.0f);
    // A button is not stepped; letters are never the editor's.
    for (EditorKey key : {EditorKey::up, EditorKey::pageDown, EditorKey::end, EditorKey::other})
        EXPECT_FALSE(editor->pressKey(key));
    EXPECT_FLOAT_EQ(hostValue(paramModMode), 1.0f);

    // Closing the editor takes the ring away: it opens without one.
    editor->close();
    editor->open();
    EXPECT_EQ(keyFocusOf(editor->session), nullptr);
}

}  // namespace
