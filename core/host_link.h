#pragma once
#include <cstdint>

// How the editor reaches whatever hosts the instance, without knowing which
// plug-in standard that is. The shell that owns the core fills it in; an
// entry left null does nothing, which is also what a bare core (tests,
// pictures) gets.
//
// The editor applies every change to the core itself first (under the
// writers' side of the flag exchange) and then reports it here, so the
// shell only has to pass it on: a press on a parameter's control opens an
// edit, each value the drag or the press gives is reported, and the release
// closes the edit. Every beginEdit is matched by one endEdit of the same
// index, also when the window closes during a drag.
//
// Called on the editor's thread, never on the audio thread, and never with
// the writers' mutex held.
//
// The rest of what the editor needs of its host is the core's own: it reads
// a parameter from paramValues, sets one through changeParameter, runs its
// commands through editorCommand, and the shell asks the open window for a
// repaint with invalidateEditorWindow (editor_window.h).
struct HostLink {
    void* context;   // handed back to every entry: the shell's instance

    // The user takes hold of parameter `index` / lets go of it.
    void (*beginEdit)(void* context, int32_t index);
    void (*endEdit)(void* context, int32_t index);
    // Parameter `index` now has the normalised value `value` (0..1), set by
    // the user through the editor; the core already plays it.
    void (*parameterEdited)(void* context, int32_t index, float value);
    // The sound or the program list changed as a whole (Keep, Load, a form
    // reload): the host should read the parameters and program names again.
    void (*displayChanged)(void* context);
    // Asks the host to make its editor frame width by height pixels (a zoom
    // change); false when it cannot or will not.
    bool (*resize)(void* context, int32_t width, int32_t height);

    void beginEditOf(int32_t index) const {
        if (beginEdit) beginEdit(context, index);
    }
    void endEditOf(int32_t index) const {
        if (endEdit) endEdit(context, index);
    }
    void reportEdit(int32_t index, float value) const {
        if (parameterEdited) parameterEdited(context, index, value);
    }
    void reportDisplayChange() const {
        if (displayChanged) displayChanged(context);
    }
    bool requestResize(int32_t width, int32_t height) const {
        return resize && resize(context, width, height);
    }
};
