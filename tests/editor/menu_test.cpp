// The editor's menu worked through the headless window: what it holds where
// it opens, the pointer and the keys in it, the sections others add, the
// zoom that fits the screen, the programs, and undo and redo as the host
// sees them.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "command_keys.h"
#include "editor_menu.h"
#include "editor_settings.h"
#include "editor_undo.h"
#include "editor_zoom.h"
#include "menu_view.h"
#include "parameter_table.h"
#include "zoom.h"
#include "editor_fixture.h"
#include "tooltip.h"
#include "editor_commands.h"

namespace {

// Opens the menu with a right press, works it by pointer or keys, and judges the outcome from core
// values, the reports the host received, pixels or the settings file. Helpers look an entry up by
// its exact text in the menu now open and aim at the middle of its box, so a test depends on
// labels and not on positions. A menu closes once an entry has run, so tests open it again to see
// new ticks and labels. Where reports matter, they are drained just before the action under test.
constexpr Colour kMenuInk = 0x553333;
constexpr Colour kDisabledInk = 0x888888;
constexpr Colour kLitFace = 0xDDDDDD;

// A file that cannot be opened reads as an empty string, so a search in it finds nothing instead
// of failing here.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A screen of 1600 by 1200 pixels: 300 % (1548 by 1368) does not fit.
bool smallScreen(int32_t& width, int32_t& height) {
    width = 1600;
    height = 1200;
    return true;
}

// Gives each test a settings folder of its own and an environment without a display scale, so
// neither the user's saved zoom nor the desktop's scale decides a result.
class MenuTest : public EditorTest {
protected:
    // The environment is changed before the base set-up, so whatever reads it there already sees
    // the scratch folder. The old value is copied because setenv may invalidate the pointer getenv
    // returned, and the flag tells an unset variable from an empty one.
    void SetUp() override {
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        if (previous) savedConfigHome = previous;
        hadConfigHome = previous != nullptr;
        setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
        unsetenv("GDK_SCALE");
        EditorTest::SetUp();
    }
    // The base goes down first, while the variable still names the scratch folder; only then does
    // the caller's own value come back.
    void TearDown() override {
        EditorTest::TearDown();
        if (hadConfigHome) setenv("XDG_CONFIG_HOME", savedConfigHome.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        unsetenv("GDK_SCALE");
    }

    const Menu& menu() { return *editor->session.menu.entries; }
    int32_t entry(const char* text) { return findMenuEntry(editor->session, text); }
    // A missing entry fails the test but yields entry 0, so the caller goes on with a valid
    // reference and the failure message names the text.
    const MenuEntry& entryNamed(const char* text) {
        const int32_t i = entry(text);
        EXPECT_GE(i, 0) << text;
        return menu().entries[i < 0 ? 0 : i];
    }
    // For labels whose end varies, such as the percentage after "Automatic (". rfind from position
    // 0 can match only at the start of the text; -1 means no entry has the prefix.
    int32_t entryStarting(const char* prefix) {
        for (int32_t i = 0; i < menu().count; ++i)
            if (std::string(menu().entries[i].text).rfind(prefix, 0) == 0) return i;
        return -1;
    }
    // The first entry's text, the control's heading when opened on one.
    std::string firstText() { return menu().count > 0 ? menu().entries[0].text : ""; }
    void pointAt(const MenuEntry& e) {
        editor->moveTo((e.box.left + e.box.right) / 2, (e.box.top + e.box.bottom) / 2);
    }
    // As a user picks an entry: over its submenu first, then a click on it.
    void choose(const char* text) {
        const int32_t i = entry(text);
        ASSERT_GE(i, 0) << text;
        const MenuEntry& e = menu().entries[i];
        // An entry of a submenu has an empty box until the pointer has been on its parent. Because
        // e refers to the menu's own storage, the box read below is the one laid out by this move.
        if (e.parent >= 0) pointAt(menu().entries[e.parent]);
        ASSERT_FALSE(e.box.empty()) << text << " is laid out";
        editor->click((e.box.left + e.box.right) / 2, (e.box.top + e.box.bottom) / 2);
    }
    // Whether a colour lies in the left part of an entry, where the tick goes.
    bool tickDrawn(const MenuEntry& e) {
        for (int32_t x = e.box.left; x < e.box.left + 20; ++x)
            for (int32_t y = e.box.top; y < e.box.bottom; ++y)
                if (editor->pixel(x, y) == kMenuInk) return true;
        return false;
    }
    // Skips the 20 columns that tickDrawn searches, so a tick does not pass for text. The colour
    // must match exactly, which leaves out blended pixels at the edges of letters.
    bool inkDrawn(const MenuEntry& e, Colour ink) {
        for (int32_t x = e.box.left + 20; x < e.box.right; ++x)
            for (int32_t y = e.box.top; y < e.box.bottom; ++y)
                if (editor->pixel(x, y) == ink) return true;
        return false;
    }
    std::string settingsText() { return readFile(config.path + "/kor041/settings"); }

    // As a member it exists before SetUp names its path and outlasts TearDown.
    ScratchFolder config;
    bool hadConfigHome = false;
    std::string savedConfigHome;
};

TEST_F(MenuTest, OpensOnAControlWithItsOwnEntriesFirstAndOnThePanelWithout) {
    hostSetValue(6, 0.5f);   // Range, off its default
    settleFully();
    ASSERT_TRUE(editor->rightPress(92, 110));
    ASSERT_TRUE(editor->session.menu.open);
    EXPECT_EQ(firstText(), parameterTable[6].fullName);
    // The label contains the default as text, so the expected string is built from
    // defaultValueText and does not fix the wording or the number here.
    char value[40];
    defaultValueText(core(), 6, value, sizeof value);
    const std::string reset = std::string("Reset to default (") + value + ")";
    ASSERT_GE(entry(reset.c_str()), 0) << reset;
    EXPECT_TRUE(inkDrawn(entryNamed(reset.c_str()), kMenuInk));
    EXPECT_TRUE(inkDrawn(entryNamed("Undo"), kDisabledInk)) << "nothing to undo yet: greyed";
    takeHostReports();
    choose(reset.c_str());
    EXPECT_FALSE(editor->session.menu.open);
    EXPECT_EQ(hostValue(6), core().defaultValues[6]);
    const std::string reports = describeReports(takeHostReports());
    // rfind at 0 tests for a prefix: the gesture must open before the value is set. The "end 6" is
    // looked for separately because the value's digits lie between them.
    EXPECT_EQ(reports.rfind("begin 6, set 6 ", 0), 0u) << reports;
    EXPECT_NE(reports.find("end 6"), std::string::npos) << reports;
    EXPECT_EQ(hostValue(6), core().defaultValues[6]) << "the press on the menu reached no control";

    // At its default the entry is there but cannot be chosen.
    editor->rightPress(92, 110);
    // The reset put the value on its default, so the same label is now found disabled.
    EXPECT_FALSE(entryNamed(reset.c_str()).enabled);
    editor->click(480, 440);   // outside: it closes and changes nothing
    EXPECT_FALSE(editor->session.menu.open);

    ASSERT_TRUE(editor->rightPress(240, 50));   // between Form and Filter: the panel
    // No control lies under this point, so there is no heading, and the undo entry comes first. It
    // names the reset made above, which shows that a reset is a step like other edits.
    EXPECT_EQ(firstText(), std::string("Undo ") + parameterTable[6].fullName);
    EXPECT_LT(entry(reset.c_str()), 0);
}

TEST_F(MenuTest, ZoomIsPickedWithThePointerOrTheKeysAndEveryLaterEditorFollows) {
    ASSERT_TRUE(editor->rightPress(240, 50));
    const MenuEntry& zoom = entryNamed("Zoom");
    EXPECT_TRUE(entryNamed("100 %").box.empty()) << "the submenu waits for the pointer";
    pointAt(zoom);
    // Lets the opened submenu be painted, since the tick below is read from pixels.
    settleFully();
    ASSERT_GE(entryStarting("Automatic ("), 0);
    EXPECT_TRUE(tickDrawn(menu().entries[entryStarting("Automatic (")])) << "nothing chosen: the display decides";
    const MenuBox& sub = entryNamed("100 %").box;
    // The submenu may open on either side of its parent, and the two boxes may overlap by one
    // pixel.
    EXPECT_TRUE(sub.left >= zoom.box.right - 1 || sub.right <= zoom.box.left + 1) << "beside the menu";
    const MenuEntry& step200 = entryNamed("200 %");
    pointAt(step200);
    EXPECT_EQ(editor->pixel(step200.box.left + 3, step200.box.top + 3), kLitFace);
    choose("200 %");
    EXPECT_FALSE(editor->session.menu.open);
    EXPECT_EQ(core().editorScale, 2.0f);
    // The window is 516 pixels wide at 100 %, so 200 % gives 1032.
    EXPECT_EQ(editor->window->screen().width(), 1032);
    EXPECT_NE(settingsText().find("zoom=200"), std::string::npos) << settingsText();

    // Keys: down to Zoom, into it, down to 150 % (Automatic, 100, 125, 150).
    korVst other(editorTestHost);
    HeadlessEditor second(other.synthCore(), other.constructedFlag());
    second.open();
    // The 100 passed in is what would apply with no choice saved; the saved 200 wins over it, even
    // for another instance of the plugin.
    EXPECT_EQ(openingZoom(other.synthCore(), 100), 200);
    editor->rightPress(480, 100);
    int32_t downs = 0;
    // At most 20 presses, so a Zoom entry that the keys never reach ends in a failed check below
    // and not in an endless loop.
    while (editor->session.menu.hovered != entry("Zoom") && downs++ < 20)
        handleCommandKey(editor->session, CommandKey::down);
    // Right opens the submenu and moves the mark to its first entry. From Automatic, three presses
    // of down pass 100 and 125 and stop at 150.
    handleCommandKey(editor->session, CommandKey::right);
    EXPECT_EQ(editor->session.menu.hovered, entryStarting("Automatic ("));
    for (int i = 0; i < 3; ++i) handleCommandKey(editor->session, CommandKey::down);
    handleCommandKey(editor->session, CommandKey::enter);
    EXPECT_FALSE(editor->session.menu.open);
    EXPECT_EQ(core().editorScale, 1.5f);
    // The second editor belongs to another instance and takes the new choice up in this call; 516
    // x 1.5 makes its window 774 wide.
    followChosenZoom(second.session);
    EXPECT_EQ(other.synthCore().editorScale, 1.5f);
    EXPECT_EQ(second.window->screen().width(), 774);
    second.close();

    // Escape leaves a submenu, then the menu.
    editor->rightPress(480, 100);
    pointAt(entryNamed("Zoom"));
    // Escape is tested from inside the submenu, so the first press must only move the mark back to
    // the parent, with the menu still open.
    handleCommandKey(editor->session, CommandKey::right);
    ASSERT_EQ(menu().entries[editor->session.menu.hovered].parent, entry("Zoom"));
    handleCommandKey(editor->session, CommandKey::escape);
    EXPECT_EQ(editor->session.menu.hovered, entry("Zoom"));
    EXPECT_TRUE(editor->session.menu.open);
    handleCommandKey(editor->session, CommandKey::escape);
    EXPECT_FALSE(editor->session.menu.open);
}

TEST_F(MenuTest, ZoomStepsDownToWhatFitsTheScreenAndAutomaticFollowsTheDisplayAgain) {
    // Replaces the source of the screen's size, so the result does not depend on the machine that
    // runs the test.
    workAreaSource = smallScreen;
    EditorSettings settings;
    settings.zoomPercent = 300;
    writeEditorSettings(settings);
    // The saved 300 % would need 1368 rows. The next step down, 200 %, needs 1032 by 912 and fits,
    // while the 150 % asked for below fits as it is and comes back unchanged.
    EXPECT_EQ(openingZoom(core(), 100), 200) << "300 % is taller than 1200 pixels";
    EXPECT_EQ(fittingZoom(core(), 150), 150);

    editor->rightPress(240, 50);
    pointAt(entryNamed("Zoom"));
    const char* tooLarge = "300 % (too large for this screen)";
    ASSERT_GE(entry(tooLarge), 0);
    EXPECT_FALSE(entryNamed(tooLarge).enabled);
    EXPECT_TRUE(entryNamed("200 %").enabled);
    // choose() does not look at the enabled flag: it clicks like a user, so the refusal has to
    // come from the menu.
    choose(tooLarge);
    EXPECT_TRUE(editor->session.menu.open) << "a disabled entry does nothing";
    EXPECT_EQ(core().editorScale, 1.0f);

    // Automatic: the display's scale again, and the settings file forgets the choice.
    setenv("GDK_SCALE", "1.5", 1);
    // The refused click left the menu open. It is closed and opened again so that the label is
    // made with the new display scale.
    editor->click(480, 440);
    editor->rightPress(240, 50);
    choose("Automatic (150 %)");
    EXPECT_EQ(core().editorScale, 1.5f);
    EXPECT_EQ(settingsText().find("zoom="), std::string::npos) << settingsText();
    // With no choice saved, the percentage passed in decides, in contrast to the saved 300 above.
    EXPECT_EQ(openingZoom(core(), 125), 125);
    // Even 300 % is too tall for this screen, so a display scale of 4 also ends at 200 %.
    setenv("GDK_SCALE", "4", 1);
    EXPECT_EQ(automaticZoom(core()), 200) << "the display's 300 % stepped down";
}

// Plays the features that extend the menu. The functions are static and get their object back
// through the self pointer, and each action writes its value to ran, so the test can tell which
// entries ran and in what order.
struct Added {
    std::vector<std::string> ran;
    bool on = false;
    static void run(EditorSession&, void* self, int32_t value) {
        static_cast<Added*>(self)->ran.push_back(std::to_string(value));
    }
    // Adds nothing when the menu was opened beside the controls, which is why the entry is absent
    // on the panel. The control's index travels as the action's value, so the Range knob records
    // 6.
    static void control(Menu& menu, const MenuTarget& target, void* self) {
        if (!target.control) return;
        menu.item("A feature's control entry", run, self, target.control->index);
    }
    static void editor(Menu& menu, const MenuTarget&, void* self) {
        menu.section("A feature");
        menu.item("A feature's entry", run, self, 1).tick(static_cast<Added*>(self)->on);
    }
    static void owner(Menu& menu, const MenuTarget&, void* self) {
        menu.section();
        menu.beginSubmenu("MIDI channel");
        // The value is 100 plus the channel, so picking "16" records 116 and cannot be mistaken
        // for a control's index. Channel 3 alone carries a tick.
        for (int32_t c = 1; c <= 16; ++c) menu.item(std::to_string(c).c_str(), run, self, 100 + c).tick(c == 3);
        menu.endSubmenu();
        menu.item("Quit", run, self, -1);
    }
};

TEST_F(MenuTest, OtherFeaturesAndTheOwnerAddSectionsThatRunTheirOwnActions) {
    Added added;
    added.on = true;
    EditorSession& session = editor->session;
    // Sections are registered in the reverse of the order they should appear in, so the order
    // checks below prove that the place decides and not the time of adding.
    ASSERT_TRUE(session.addMenuSection(MenuPlace::owner, Added::owner, &added));
    ASSERT_TRUE(session.addMenuSection(MenuPlace::editor, Added::editor, &added));
    ASSERT_TRUE(session.addMenuSection(MenuPlace::control, Added::control, &added));
    // A repeated registration still returns true; the caller need not know that the section was
    // there already.
    ASSERT_TRUE(session.addMenuSection(MenuPlace::control, Added::control, &added)) << "once only";

    editor->rightPress(92, 110);
    const int32_t learn = entry("A feature's control entry");
    ASSERT_GE(learn, 0);
    EXPECT_LT(learn, entry("Undo")) << "with the control's own entries";
    EXPECT_LT(entry("Zoom"), entry("A feature"));
    EXPECT_LT(entry("A feature's entry"), entry("Quit")) << "the owner's come last";
    // The entry just before a named section's heading must be the line that divides it from the
    // section above.
    EXPECT_EQ(menu().entries[entry("A feature") - 1].kind, MenuEntryKind::separator);
    EXPECT_TRUE(entryNamed("A feature's entry").ticked);
    EXPECT_TRUE(entryNamed("3").ticked);
    EXPECT_EQ(entryNamed("3").parent, entry("MIDI channel"));
    choose("A feature's control entry");
    editor->rightPress(240, 50);
    EXPECT_LT(entry("A feature's control entry"), 0) << "not on the panel";
    choose("16");
    editor->rightPress(240, 50);
    choose("Quit");
    EXPECT_EQ(added.ran, (std::vector<std::string>{"6", "116", "-1"}));

    // A section is taken out by the same pair of function and pointer it was added with.
    session.menuSections.remove(Added::owner, &added);
    editor->rightPress(240, 50);
    EXPECT_LT(entry("Quit"), 0);
}

// Two programs of the test's own besides the user program.
class ProgramMenuTest : public MenuTest {
protected:
    // Slots 1 and 2 start as copies of the current sound and differ in name and attack, 100 and
    // 200 ms, so a single number shows which program is loaded.
    void SetUp() override {
        MenuTest::SetUp();
        for (int slot : {1, 2}) {
            core().capturePatch();
            programs.slots[slot] = core().sound;
            std::snprintf(programs.slots[slot].programName, kNameCapacity, slot == 1 ? "Warm Pad" : "Tine Piano");
            programs.slots[slot].ampAttackMs = 100 * slot;
        }
        // The core is given a pointer to the fixture's own bank, which therefore has to live as
        // long as the core may read it. The count is set both in the core and in the structure the
        // host sees.
        core().factoryPrograms = &programs;
        core().numPrograms = 3;
        plugin->getAeffect()->numPrograms = 3;
    }
    ProgramBank programs{};
};

TEST_F(ProgramMenuTest, AProgramPickedInTheMenuIsTheHostsProgram) {
    editor->rightPress(240, 50);
    pointAt(entryNamed("Program"));
    // The editor starts on program 0, so there is nothing before it to step back to.
    EXPECT_TRUE(entryNamed("[user]").ticked);
    EXPECT_FALSE(entryNamed("Previous program").enabled);
    takeHostReports();
    choose("Tine Piano");
    EXPECT_EQ(dispatch(effGetProgram, 0, 0, nullptr), 2);
    EXPECT_EQ(core().sound.ampAttackMs, 200);
    EXPECT_NE(describeReports(takeHostReports()).find("display"), std::string::npos)
        << "the host is told to read the program again";
    char name[kVstMaxProgNameLen] = {};
    dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Tine Piano");

    editor->rightPress(240, 50);
    EXPECT_FALSE(entryNamed("Next program").enabled) << "the last one";
    pointAt(entryNamed("Program"));
    EXPECT_TRUE(entryNamed("Tine Piano").ticked);
    choose("Previous program");
    EXPECT_EQ(dispatch(effGetProgram, 0, 0, nullptr), 1);
    EXPECT_EQ(core().sound.ampAttackMs, 100);

    // The picks are steps: undo goes back through them, program and sound.
    editor->rightPress(240, 50);
    // The step is named after the program that was reached, although it was picked through
    // "Previous program".
    EXPECT_EQ(firstText(), "Undo program Warm Pad");
    choose("Undo program Warm Pad");
    EXPECT_EQ(dispatch(effGetProgram, 0, 0, nullptr), 2);
    EXPECT_EQ(core().sound.ampAttackMs, 200);
    // The picks went from 0 to 2 to 1. The undo from the menu returned to 2, this one reaches 0,
    // and the redo goes forward to 2 again.
    ASSERT_TRUE(undoEdit(editor->session));
    EXPECT_EQ(dispatch(effGetProgram, 0, 0, nullptr), 0);
    ASSERT_TRUE(redoEdit(editor->session));
    EXPECT_EQ(dispatch(effGetProgram, 0, 0, nullptr), 2);

    // A file dropped on Load is a step too.
    ScratchFolder files;
    // A copy of slot 1 with an attack of 700, a value no slot holds, so the check after the drop
    // can only pass if the file was read.
    PatchRecord record = programs.slots[1];
    record.ampAttackMs = 700;
    {
        // The inner block closes the stream, so the whole record is written before the editor
        // opens the file.
        std::ofstream out(files.file("slow.bin"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(&record), sizeof record);
    }
    editor->drop(490, 34, files.file("slow.bin").c_str());   // on Load
    ASSERT_EQ(core().sound.ampAttackMs, 700);
    char text[64];
    // False asks for the text of the undo side.
    undoText(editor->session, false, text, sizeof text);
    EXPECT_STREQ(text, "Undo Load");
    ASSERT_TRUE(handleCommandKey(editor->session, CommandKey::undo));
    EXPECT_EQ(core().sound.ampAttackMs, 200);
    // The load changed the sound but not the program number, so undoing it leaves program 2
    // selected.
    EXPECT_EQ(dispatch(effGetProgram, 0, 0, nullptr), 2);
}

TEST_F(MenuTest, TenEditsAreUndoneAndRedoneEachAsAnEditTheHostSees) {
    // Ten edits of the user: drags, wheel notches and a double click.
    struct Edit {
        int32_t index;
        float before, after;
    };
    std::vector<Edit> edits;
    const int32_t knobs[] = {6, 7, 6, 7, 6, 7, 6, 7, 6, 7};
    // Knob 6 and slider 7 take turns, so undo has to return to the right parameter each time.
    // Turns 0, 4 and 8 drag the knob, 2 and 6 use the wheel, and the odd ones drag the slider up
    // 20 pixels, starting 8 pixels higher for each turn.
    for (int32_t i = 0; i < 10; ++i) {
        const int32_t index = knobs[i];
        const float before = hostValue(index);
        if (index == 6 && i % 4 == 0) editor->drag(92, 110, 92 + 10 + i, 110);
        else if (index == 6) editor->wheel(92, 110, 3);
        else editor->drag(18, 330 - i * 8, 18, 330 - i * 8 - 20);
        edits.push_back({index, before, hostValue(index)});
        // An edit that moved nothing would make its undo impossible to check, so the test stops
        // here.
        ASSERT_NE(edits.back().before, edits.back().after) << "edit " << i;
    }
    // Leaves the knob at a value that no step recorded. Undoing edit 8 must still give that edit's
    // own earlier value, so a step has to restore a value and not a difference.
    hostSetValue(6, 0.25f);   // the host's own automation is no step
    editor->settle();
    takeHostReports();

    char text[64];
    undoText(editor->session, false, text, sizeof text);
    EXPECT_EQ(std::string(text), std::string("Undo ") + parameterTable[7].fullName);
    for (int32_t i = 9; i >= 0; --i) {
        ASSERT_TRUE(handleCommandKey(editor->session, CommandKey::undo)) << i;
        EXPECT_EQ(hostValue(edits[i].index), edits[i].before) << i;
        char expected[64];
        // The comparison covers the whole report, so an undo has to reach the host as one complete
        // gesture with a single set, and reports left over from another step would fail it.
        std::snprintf(expected, sizeof expected, "begin %d, set %d %.4f, end %d", edits[i].index, edits[i].index,
                      double(edits[i].before), edits[i].index);
        EXPECT_EQ(describeReports(takeHostReports()), expected) << i;
    }
    EXPECT_FALSE(handleCommandKey(editor->session, CommandKey::undo)) << "nothing left";
    for (int32_t i = 0; i < 10; ++i) {
        ASSERT_TRUE(handleCommandKey(editor->session, CommandKey::redo)) << i;
        EXPECT_EQ(hostValue(edits[i].index), edits[i].after) << i << " " << edits[i].before;
        EXPECT_EQ(describeReports(takeHostReports()).rfind("begin " + std::to_string(edits[i].index), 0), 0u);
    }
    EXPECT_FALSE(handleCommandKey(editor->session, CommandKey::redo));

    // A new edit after an undo drops what could have been redone.
    handleCommandKey(editor->session, CommandKey::undo);
    editor->wheel(92, 110, 1);
    EXPECT_FALSE(handleCommandKey(editor->session, CommandKey::redo));
}

TEST(UndoHistory, KeepsTheLatestStepsAndDropsTheUndoneOnesAtANewStep) {
    auto history = std::make_unique<UndoHistory>();
    // Each step's earlier value is its own push number, so the value tells later which push a step
    // came from. The remainder keeps the parameter index between 0 and 27.
    for (int32_t i = 0; i < 130; ++i) history->pushParameter(i % 28, float(i), float(i + 1), "edit");
    int32_t undone = 0;
    int32_t lastBefore = -1;
    while (history->canUndo()) {
        lastBefore = int32_t(history->steps[history->undoSlot()].before);
        history->stepBack();
        ++undone;
    }
    EXPECT_EQ(undone, UndoHistory::kSteps);
    // The last step undone is the oldest one kept. With two dropped, that is push number 2, since
    // pushes 0 and 1 are gone.
    EXPECT_EQ(lastBefore, 130 - UndoHistory::kSteps) << "the oldest two made room";
    // Everything is undone at this point. Two steps forward leave two done, and the new push
    // becomes the third and discards the undone steps after them, hence a count of 3.
    history->stepForward();
    history->stepForward();
    history->pushParameter(3, 0.0f, 1.0f, "new");
    EXPECT_FALSE(history->canRedo());
    EXPECT_EQ(history->count, 3);
    EXPECT_STREQ(history->steps[history->undoSlot()].what, "new");
}

// The control's own menu learns its controller, and forgets it again.
TEST_F(MenuTest, AControlsMenuLearnsAndForgetsItsController) {
    SynthCore& core = *editor->session.core;
    editor->rightPress(92, 110);   // the Range knob
    ASSERT_GE(entry("Learn MIDI controller"), 0);
    EXPECT_LT(entry("Learn MIDI controller"), entry("Undo")) << "with the control's own entries";
    choose("Learn MIDI controller");
    // While learning waits, armed holds the index of the parameter to be bound.
    EXPECT_EQ(core.learning.armed.load(), 6) << "the next controller binds the Range knob";

    LearnedControllers map;
    // Empties the map first, so that controller 21 is its only binding.
    map.forgetAll();
    map.parameterOf[21] = 6;
    core.restoreLearned(map);
    editor->rightPress(92, 110);
    choose("Forget controller 21");
    // -1 means that no controller moves the parameter.
    EXPECT_EQ(core.learning.controllerOf(6), -1);
}

// The tuning entries: a scale chosen in the menu's dialog is named and
// ticked, exact pitch toggles with its tick, equal temperament drops the
// scale; a file that does not read is refused with a line that says why
// across the foot of the panel, until the next press.
TEST_F(MenuTest, TheTuningEntriesLoadAndSayWhyAFileIsRefused) {
    ScratchFolder files;
    // In a Scala file the description comes first, then the number of notes, then one pitch on
    // each line. Pitches with a point are cents and the others ratios: seven steps of about 171.43
    // cents reach the octave 2/1.
    std::ofstream(files.file("seven.scl")) << "seven\n7\n171.43\n342.86\n514.29\n685.71\n857.14\n1028.57\n2/1\n";
    // The fourth line, 3/2/1, is not a valid ratio, and the notice checked below has to name that
    // line.
    std::ofstream(files.file("broken.scl")) << "broken\n3\n100.0\n3/2/1\n2/1\n";
    // Static, because the lambda below captures nothing and could not use an ordinary local
    // variable.
    static std::string answer;
    // Takes the place of the file dialog and answers at once with the path in answer, as if the
    // user had picked that file.
    fileDialogHook = [](const FileDialogRequest&, char* path, int32_t capacity) {
        std::snprintf(path, size_t(capacity), "%s", answer.c_str());
        return true;
    };
    const auto openOnPanel = [&] { editor->rightPress(240, 50); };

    openOnPanel();
    EXPECT_TRUE(entryNamed("Equal temperament").ticked);
    EXPECT_FALSE(entryNamed("Exact pitch").ticked);
    answer = files.file("seven.scl");
    choose("Tuning...");
    openOnPanel();
    EXPECT_TRUE(entryNamed("Tuning... (seven.scl)").ticked);
    EXPECT_FALSE(entryNamed("Equal temperament").ticked);
    choose("Exact pitch");
    openOnPanel();
    EXPECT_TRUE(entryNamed("Exact pitch").ticked);
    choose("Equal temperament");
    openOnPanel();
    EXPECT_TRUE(entryNamed("Equal temperament").ticked);
    EXPECT_GE(entry("Tuning..."), 0);
    handleCommandKey(editor->session, CommandKey::escape);

    // The refusal: nothing changes, and the panel says why.
    settleFully();
    // Read with the menu closed and no notice showing, as the colour to compare with before and
    // after the press.
    const Colour before = editor->pixel(20, 441);
    answer = files.file("broken.scl");
    openOnPanel();
    choose("Tuning...");
    // The notice is drawn from the idle call, so the pixel is read only after it.
    editor->idle(tooltipClockMs());
    EXPECT_NE(std::string(core().editorNotice).find("Tuning not loaded: line 4"), std::string::npos)
        << core().editorNotice;
    EXPECT_NE(editor->pixel(20, 441), before) << "the notice across the foot";
    openOnPanel();
    EXPECT_TRUE(entryNamed("Equal temperament").ticked) << "the refused scale changed nothing";
    handleCommandKey(editor->session, CommandKey::escape);
    editor->click(240, 50);
    editor->idle(tooltipClockMs());
    EXPECT_EQ(editor->pixel(20, 441), before) << "a press takes it away";
    // The hook is global and would otherwise go on answering dialogs in later tests.
    fileDialogHook = nullptr;
}

}  // namespace
