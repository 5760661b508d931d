#pragma once
#include "editor_session.h"
#include "editor_window.h"
#include "audio_effect.h"

class korVst;
class PlatformWindow;

// The plug-in's editor: the host asks it for its size, opens it as a child
// of a window of its own and closes it again. The window itself comes from
// the window-system backend of the build (createPlatformWindow).
class korGui : public AEffEditor {
public:
    explicit korGui(korVst* owner);
    ~korGui() override;

    bool getRect(ERect** rect) override;
    bool open(void* parent, VstIntPtr value) override;
    void close() override;
    void idle() override;
    // Keys the host passes on; 0 tells it the editor did not use one.
    int32_t onKeyDown(int32_t character, VstIntPtr virtualKey, float modifiers) override;

private:
    // The rectangle at the core's zoom.
    void updateRect();
    static bool resizeHostFrame(void* context, int32_t width, int32_t height);

    ERect editorRect;
    EditorSession session;
    EditorWindowHandle handle;
    PlatformWindow* window = nullptr;
};
