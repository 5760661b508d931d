/*
 * Fills the editor's menu and carries out what its entries choose. buildEditorMenu adds the
 * sections in order; each reads the core's state, under the writers' lock where it says so, and
 * pairs an entry's text with a small action function and one number for it. Ticks and enabled
 * states are worked out while the menu is built, so resetToDefault and pickProgram test their
 * number again when they run. Changes go through the gesture functions or a SoundStep, which is
 * how they become undo steps.
 */
#include "editor_menu.h"

#include <cstdio>
#include <cstring>

#include "editor_commands.h"
#include "editor_undo.h"
#include "editor_zoom.h"
#include "handshake.h"
#include "input.h"
#include "learn_menu.h"
#include "overlays.h"
#include "parameter_table.h"
#include "zoom.h"

namespace {

// Wrapped in a gesture as a knob's drag is: beginParameterGesture must note the old value before
// the edit, and endParameterGesture compares it with the new one to make a single undo step.
void resetToDefault(EditorSession& session, void*, int32_t index) {
    SynthCore& core = *session.core;
    if (!isParameterIndex(core, index)) return;
    ControlNode& node = core.parameterControls[index];
    beginParameterGesture(session, node);
    editControlValue(session, &node, core.defaultValues[index]);
    endParameterGesture(session, node);
}

// The learn entries carry the parameter and the action in one value.
void learnAction(EditorSession& session, void*, int32_t value) {
    // Parameter 7 arrives as 14 to learn and as 15 to forget; halving gives 7 for both, and the
    // remainder picks the action.
    chooseLearnEntry(session, value / 2, value % 2 == 0 ? LearnAction::learn : LearnAction::forget);
}

void undoAction(EditorSession& session, void*, int32_t) { undoEdit(session); }
void redoAction(EditorSession& session, void*, int32_t) { redoEdit(session); }
void programAction(EditorSession& session, void*, int32_t slot) { pickProgram(session, slot); }
void zoomAction(EditorSession& session, void*, int32_t percent) { chooseZoom(session, percent); }

// Adds nothing for a control that hasReadout turns down. That test has to stay first, because the
// index then goes into the parameter table without another check.
void controlSection(EditorSession& session, Menu& menu, ControlNode& control) {
    SynthCore& core = *session.core;
    if (!hasReadout(core, control)) return;
    const int32_t index = control.index;
    menu.section(parameterTable[index].fullName);
    char value[40], text[kMenuTextCapacity];
    defaultValueText(core, index, value, sizeof value);
    std::snprintf(text, sizeof text, "Reset to default (%s)", value);
    float now = 0.0f;
    {
        // Only the read is held under the lock; the entry is built from the copy.
        WriterLock writers(core.handshake);
        now = controlValue(core, control);
    }
    // The comparison is exact, so the entry is greyed only when the value is the very float a
    // reset would set.
    menu.item(text, resetToDefault, nullptr, index).enable(now != core.defaultValues[index]);
    LearnMenuEntry learn[kLearnMenuEntries];
    const int32_t entries = learnMenuEntries(core, index, learn);
    // The packing has to match learnAction: twice the index to learn, one more to forget.
    for (int32_t i = 0; i < entries; ++i)
        menu.item(learn[i].text, learnAction, nullptr, index * 2 + (learn[i].action == LearnAction::learn ? 0 : 1))
            .enable(learn[i].enabled);
}

void undoSection(EditorSession& session, Menu& menu) {
    char text[kMenuTextCapacity];
    menu.section();
    undoText(session, false, text, sizeof text);
    // The history is made with the first step, so a null pointer here means there is nothing to
    // undo.
    menu.item(text, undoAction).enable(session.history && session.history->canUndo());
    undoText(session, true, text, sizeof text);
    menu.item(text, redoAction).enable(session.history && session.history->canRedo());
}

// The number of programs the menu may offer, never beyond the bank's slots and 0 while there is no
// engine. pickProgram checks against the same count, so the menu and the action agree on which
// slots exist.
int32_t programCount(const SynthCore& core) {
    const int32_t n = core.numPrograms < kProgramSlots ? core.numPrograms : kProgramSlots;
    return core.engine && n > 0 ? n : 0;
}

// Callers hold the writers off while this reads the slot. The name is copied at its full width and
// given a NUL of its own, so one that fills its field still ends. An empty name in slot 0 reads
// "[user]", in slot 5 "Program 5".
void programName(const SynthCore& core, int32_t slot, char* text, int32_t capacity) {
    const char* name = core.programSlot(slot).programName;
    char copy[kNameCapacity + 1];
    std::memcpy(copy, name, kNameCapacity);
    copy[kNameCapacity] = 0;
    // A nameless user program as the hosts list it.
    if (!copy[0]) std::snprintf(copy, sizeof copy, slot == 0 ? "[user]" : "Program %d", static_cast<int>(slot));
    std::snprintf(text, static_cast<size_t>(capacity), "%s", copy);
}

void programSection(EditorSession& session, Menu& menu) {
    SynthCore& core = *session.core;
    const int32_t count = programCount(core);
    if (count <= 0) return;
    menu.section();
    int32_t current = 0;
    // The names are copied out so that the lock can be released before the menu is built.
    char names[kProgramSlots][kNameCapacity + 1];
    {
        // A host thread may be loading a program or a chunk meanwhile.
        WriterLock writers(core.handshake);
        current = core.currentProgram;
        for (int32_t i = 0; i < count; ++i) programName(core, i, names[i], sizeof names[i]);
    }
    menu.beginSubmenu("Program");
    for (int32_t i = 0; i < count; ++i) menu.item(names[i], programAction, nullptr, i).tick(i == current);
    menu.endSubmenu();
    // The current number may lie outside the bank, so both bounds are tested for each entry. With
    // 8 programs, current 0 greys Previous and current 7 greys Next; a current of -1 still lets
    // Next reach slot 0, and a current of 8 lets Previous reach slot 7.
    menu.item("Previous program", programAction, nullptr, current - 1).enable(current > 0 && current - 1 < count);
    menu.item("Next program", programAction, nullptr, current + 1).enable(current + 1 < count && current >= -1);
}

// These values travel as the entries' numbers from tuningSection to tuningAction.
enum TuningChoice : int32_t { chooseScale, chooseMap, equalTemperament, exactPitch };

void tuningAction(EditorSession& session, void*, int32_t choice) {
    SynthCore& core = *session.core;
    switch (choice) {
    case chooseScale: chooseScaleFile(core); break;
    case chooseMap: chooseKeyboardMapFile(core); break;
    case equalTemperament: useEqualTemperament(core); break;
    case exactPitch: toggleExactPitch(core); break;
    default: break;
    }
}

// The scale and keyboard map in use, named by their files; equal
// temperament ticked while neither is loaded.
void tuningSection(EditorSession& session, Menu& menu) {
    SynthCore& core = *session.core;
    char scale[64] = {}, map[64] = {};
    bool tuned = false;
    {
        WriterLock writers(core.handshake);
        if (const TuningFiles* files = core.extras.hasFiles() ? core.extras.files : nullptr) {
            if (files->scale.length > 0) std::snprintf(scale, sizeof scale, "%s", files->scale.name);
            if (files->keyboardMap.length > 0) std::snprintf(map, sizeof map, "%s", files->keyboardMap.name);
        }
        // Retunes count as well as files: with a retune but no file, neither file entry is ticked
        // and Equal temperament is not ticked either.
        tuned = core.extras.hasFiles() || core.extras.retunes.any();
    }
    char text[kMenuTextCapacity];
    menu.section("Tuning");
    // Without a file name the chosen format has no %s, and snprintf ignores the spare argument.
    std::snprintf(text, sizeof text, scale[0] ? "Tuning... (%s)" : "Tuning...", scale);
    menu.item(text, tuningAction, nullptr, chooseScale).tick(scale[0] != 0);
    std::snprintf(text, sizeof text, map[0] ? "Keyboard map... (%s)" : "Keyboard map...", map);
    menu.item(text, tuningAction, nullptr, chooseMap).tick(map[0] != 0);
    menu.item("Equal temperament", tuningAction, nullptr, equalTemperament).tick(!tuned);
    menu.item("Exact pitch", tuningAction, nullptr, exactPitch).tick(exactPitchTicked(core));
}

void zoomSection(EditorSession& session, Menu& menu) {
    const SynthCore& core = *session.core;
    menu.section();
    menu.beginSubmenu("Zoom");
    const int32_t current = zoomPercent(core.editorScale);
    const int32_t chosen = chosenZoom();
    const int32_t largest = largestFittingZoom(core);
    char text[kMenuTextCapacity];
    std::snprintf(text, sizeof text, "Automatic (%d %%)", static_cast<int>(automaticZoom(core)));
    // The number 0 stands for Automatic, in chooseZoom as in the settings.
    menu.item(text, zoomAction, nullptr, 0).tick(chosen == 0);
    for (int32_t step : kZoomSteps) {
        const bool fits = step <= largest;
        if (fits)
            std::snprintf(text, sizeof text, "%d %%", static_cast<int>(step));
        else
            std::snprintf(text, sizeof text, "%d %% (too large for this screen)", static_cast<int>(step));
        // The tick follows the scale in use rather than the stored choice, so a choice cut down to
        // fit the screen is ticked at the step it was cut to. Under Automatic no step is ticked,
        // even the one that matches.
        menu.item(text, zoomAction, nullptr, step).tick(chosen != 0 && step == current).enable(fits);
    }
    menu.endSubmenu();
}

}  // namespace

void defaultValueText(const SynthCore& core, int32_t index, char* text, int32_t capacity) {
    if (!text || capacity <= 0) return;
    // Emptied first, so a bad index or a parameter without a conversion leaves an empty string
    // rather than old text.
    text[0] = 0;
    if (!isParameterIndex(core, index)) return;
    const ParameterRow& row = parameterTable[index];
    if (row.conversion == convNone) return;
    char display[16] = {};
    // Defaults are stored as normalised values; the parameter's law turns one into its setting and
    // then into text.
    row.law().writeText(row.law().settingFor(core.defaultValues[index]), display);
    display[sizeof display - 1] = 0;
    if (row.label && row.label[0])
        std::snprintf(text, static_cast<size_t>(capacity), "%s %s", display, row.label);
    else
        std::snprintf(text, static_cast<size_t>(capacity), "%s", display);
}

void pickProgram(EditorSession& session, int32_t slot) {
    SynthCore& core = *session.core;
    if (slot < 0 || slot >= programCount(core)) return;
    // SoundStep keeps only the pointer and reads it in its destructor, so this buffer has to
    // outlive the block that holds the step.
    char what[48];
    {
        WriterLock writers(core.handshake);
        char name[kNameCapacity + 1];
        programName(core, slot, name, sizeof name);
        std::snprintf(what, sizeof what, "program %s", name);
    }
    {
        // The snapshots are taken as the step is made and as the block ends, so the program change
        // must happen between them. The lock above is released first, since the step takes it
        // itself.
        SoundStep step(session, what);
        core.changeProgram(slot, ChangeBy::editor);
    }
    // The host asks which program is current, and reads the parameters.
    core.host.reportDisplayChange();
    // Raised but never lowered: the two paints that an opening window asks for must not shrink to
    // one.
    if (core.redrawCounter < 1) core.redrawCounter = 1;
    if (session.window) session.window->invalidate();
}

// The caller must have made open.entries already. The control's own sections are built only when
// the menu was opened on a control; the others come in every menu.
void buildEditorMenu(EditorSession& session) {
    OpenMenu& open = session.menu;
    Menu& menu = *open.entries;
    menu.clear();
    const MenuTarget target{&session, open.control};
    if (open.control) {
        controlSection(session, menu, *open.control);
        session.menuSections.build(MenuPlace::control, menu, target);
    }
    undoSection(session, menu);
    programSection(session, menu);
    zoomSection(session, menu);
    tuningSection(session, menu);
    session.menuSections.build(MenuPlace::editor, menu, target);
    session.menuSections.build(MenuPlace::owner, menu, target);
}
