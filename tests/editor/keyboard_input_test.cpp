// The editor worked from the keyboard on a headless window: Tab and
// Shift+Tab through every control that takes the focus, the ring drawn on
// the focused one alone, the arrows and the page keys stepping it as the
// wheel does, Home and End, Return on a button, and every other key left to
// the host.
#include <algorithm>
#include <set>

#include "editor_fixture.h"
#include "keyboard.h"
#include "overlays.h"
#include "parameter_table.h"
#include "tooltip.h"
#include "editor_zoom.h"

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

namespace {

class TooltipTest : public EditorTest {
protected:
    std::vector<Colour> picture() {
        std::vector<Colour> pixels;
        const int32_t w = editorPixelWidth(core()), h = editorPixelHeight(core());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) pixels.push_back(editor->pixel(x, y));
        return pixels;
    }
    // Pixels below the control's box that differ from the picture without
    // a tooltip.
    int32_t tooltipPixelsUnder(const ControlNode& node) {
        const ScaledRect r = node.scaledRect(core().editorScale);
        const int32_t w = editorPixelWidth(core());
        int32_t n = 0;
        const int32_t h = editorPixelHeight(core());
        for (int32_t y = r.top + r.height; y < r.top + r.height + 24 && y < h; ++y)
            for (int32_t x = std::max(r.left - 40, 0); x < r.left + r.width + 40 && x < w; ++x)
                n += editor->pixel(x, y) != withoutTooltip[size_t(y * w + x)];
        return n;
    }
    std::vector<Colour> withoutTooltip;
};

}  // namespace

TEST_F(TooltipTest, EveryControlNamesItselfAfterThePointerRests) {
    const ControlNode* button = nullptr;
    for (const ControlNode* node = core().controlList; node; node = node->next) {
        if (node->hidden() || !(node->kind == kindKnob || node->kind == kindVSlider || node->kind == kindButton))
            continue;
        if (hasReadout(core(), *node)) {
            // Named in full by the readout the moment the pointer is over it.
            char text[64];
            readoutText(core(), node->index, text, sizeof text);
            EXPECT_EQ(std::string(text).rfind(parameterTable[node->index].fullName, 0), 0u) << text;
            EXPECT_STREQ(tooltipText(core(), *node), "");
            continue;
        }
        const bool command = (node->style & styleCommand) != 0;
        EXPECT_STREQ(tooltipText(core(), *node), command ? node->text : parameterTable[node->index].fullName);
        EXPECT_NE(tooltipText(core(), *node)[0], 0);
        if (command && !button) button = node;
    }
    ASSERT_NE(button, nullptr);

    settleFully();
    const ControlNode& control = *button;
    const ScaledRect r = control.scaledRect(core().editorScale);
    editor->moveTo(2, 2);   // the panel's corner: no control
    withoutTooltip = picture();
    editor->moveTo(r.left + r.width / 2, r.top + r.height / 2);
    const uint64_t rested = tooltipClockMs();
    editor->idle(rested + 100);
    EXPECT_EQ(tooltipPixelsUnder(control), 0) << "not yet";
    editor->idle(rested + kTooltipDelayMs + 10);
    EXPECT_GT(tooltipPixelsUnder(control), 100);
    // Moving within the control keeps it; a press or leaving the control
    // takes it away, and the panel is as it was.
    editor->moveTo(r.left + r.width / 2 + 1, r.top + r.height / 2);
    editor->idle(rested + kTooltipDelayMs + 20);
    EXPECT_GT(tooltipPixelsUnder(control), 100);
    editor->moveTo(2, 2);
    editor->idle(rested + 5000);
    EXPECT_EQ(tooltipPixelsUnder(control), 0);
    EXPECT_TRUE(picture() == withoutTooltip);
    editor->moveTo(r.left + r.width / 2, r.top + r.height / 2);
    editor->idle(tooltipClockMs() + kTooltipDelayMs + 10);
    EXPECT_GT(tooltipPixelsUnder(control), 100);
}
