/*
 * Puts the shared editor into a host's window as a plug-in view. The host hands over a frame,
 * attaches a parent window and later removes it; in between, idle() does the recurring work,
 * called from the host's run loop or, failing that, from the window's own timer. The editor's size
 * lives in the core as editorScale, which the sizing calls read or set whether or not a window is
 * open. The free functions at the end let the owning instance make, close and resize a view
 * without seeing its class.
 */
#include "vst3_view.h"

#include <atomic>
#include <cstring>

#include "editor_lifecycle.h"
#include "editor_session.h"
#include "editor_window.h"
#include "editor_zoom.h"
#include "platform/platform_window.h"
#include "zoom.h"
#include "ref_count.h"

using namespace vst3;

namespace {

#ifdef _WIN32
constexpr const char* kPlatformType = kPlatformTypeHWND;
#else
constexpr const char* kPlatformType = kPlatformTypeX11EmbedWindowID;
#endif

}  // namespace

class Vst3View final : public IPlugView, public IPlugViewContentScaleSupport, public IEventHandler,
                       public ITimerHandler {
public:
    explicit Vst3View(const Vst3ViewOwner& o) : owner(o) {
        owner.object->addRef();
        session.core = owner.core;
    }
    // The owner's reference goes last, since the slot and the core are reached through the owner.
    // The slot is cleared only if it still holds this view, so that a newer view's entry stays.
    ~Vst3View() {
        close();
        setFrame(nullptr);
        if (*owner.slot == this) *owner.slot = nullptr;
        owner.object->release();
    }

    tresult queryInterface(const TUID iid, void** object) override {
        if (!object) return kInvalidArgument;
        void* found = nullptr;
        // FUnknown is answered through the IPlugView base, so both ids give the same address
        // although the class has several interface bases.
        if (iidFUnknown.matches(iid) || iidPlugView.matches(iid))
            found = static_cast<IPlugView*>(this);
        else if (iidPlugViewContentScaleSupport.matches(iid))
            found = static_cast<IPlugViewContentScaleSupport*>(this);
        else if (iidEventHandler.matches(iid))
            found = static_cast<IEventHandler*>(this);
        else if (iidTimerHandler.matches(iid))
            found = static_cast<ITimerHandler*>(this);
        return handOutInterface(*this, found, object);
    }
    uint32_t addRef() override { return refs.add(); }
    uint32_t release() override { return refs.release(this); }

    tresult isPlatformTypeSupported(FIDString type) override {
        return type && std::strcmp(type, kPlatformType) == 0 ? kResultTrue : kResultFalse;
    }
    tresult attached(void* parent, FIDString type) override {
        if (!parent || isPlatformTypeSupported(type) != kResultTrue || window) return kResultFalse;
        SynthCore& core = *owner.core;
        // A hostScale of 0 means that the host gave no factor, so the display's zoom is used. It
        // is settled before the window is made, whose size is taken from the core.
        if (hostScale <= 0.0f) core.editorScale = zoomScale(openingZoom(core, displayZoomPercent(nullptr, 0)));
        PlatformWindow* made = createPlatformWindow(session, handle, parent, 0, editorPixelWidth(core),
                                                    editorPixelHeight(core));
        if (!made || !made->exists()) {
            delete made;
            return kResultFalse;
        }
        window = made;
        handle.platformWindow = made;
        beginEditorSession(session, handle, made);
        made->invalidate();
        // The run loop is found through the frame, so the frame must be set before this call. The
        // reference got here is held until close().
        if (frame) {
            void* loop = nullptr;
            if (frame->queryInterface(iidRunLoop.data(), &loop) == kResultOk) runLoop = static_cast<IRunLoop*>(loop);
        }
        if (runLoop) {
            // Each registration is recorded by itself, so that close() undoes only those that
            // succeeded.
            if (made->eventFd() >= 0 && runLoop->registerEventHandler(this, made->eventFd()) == kResultOk)
                watching = true;
            timing = runLoop->registerTimer(this, kEditorIdlePeriodMs) == kResultOk;
        }
        // A Windows host has no run loop to offer: the window times the idle.
        if (!timing) windowTiming = made->startIdleTimer(kEditorIdlePeriodMs, idleFromWindow, this);
        idle();
        return kResultOk;
    }
    tresult removed() override {
        close();
        return kResultOk;
    }
    tresult onWheel(float) override { return kResultFalse; }
    tresult onKeyDown(char16, int16_t, int16_t) override { return kResultFalse; }
    tresult onKeyUp(char16, int16_t, int16_t) override { return kResultFalse; }
    tresult getSize(ViewRect* size) override {
        if (!size) return kInvalidArgument;
        *size = {0, 0, editorPixelWidth(*owner.core), editorPixelHeight(*owner.core)};
        return kResultOk;
    }
    // The host's new size, one of the zoom steps' (checkSizeConstraint
    // gives them).
    tresult onSize(ViewRect* size) override {
        if (!size) return kInvalidArgument;
        SynthCore& core = *owner.core;
        const int32_t step = zoomStepForSize(core, size->width(), size->height());
        const float scale = zoomScale(step);
        // Only the exact size of a step is taken; a size even one pixel off is refused and the
        // scale stays as it was.
        if (scaledLength(core.editorWidth, scale) != size->width() ||
            scaledLength(core.editorHeight, scale) != size->height())
            return kResultFalse;
        if (window) applyZoom(session, step);
        else core.editorScale = scale;
        return kResultOk;
    }
    tresult onFocus(TBool) override { return kResultOk; }
    tresult setFrame(IPlugFrame* newFrame) override {
        // The new frame is referenced before the old one is released, so that setting the same
        // frame again cannot drop its last reference.
        if (newFrame) newFrame->addRef();
        if (frame) frame->release();
        frame = newFrame;
        return kResultOk;
    }
    tresult canResize() override { return kResultTrue; }
    tresult checkSizeConstraint(ViewRect* rect) override {
        if (!rect) return kInvalidArgument;
        const SynthCore& core = *owner.core;
        const float scale = zoomScale(zoomStepForSize(core, rect->width(), rect->height()));
        // The top left corner stays and the other edges move: with left at 10 and a scaled width
        // of 600, right becomes 610.
        rect->right = rect->left + scaledLength(core.editorWidth, scale);
        rect->bottom = rect->top + scaledLength(core.editorHeight, scale);
        return kResultOk;
    }
    // The host's scale picks the zoom step the editor opens at (the user's
    // own choice still comes first).
    tresult setContentScaleFactor(float factor) override {
        // Written as a negation so that NaN is refused along with zero and negative factors.
        if (!(factor > 0.0f)) return kResultFalse;
        hostScale = factor;
        // With a window open the factor is only remembered, and the editor keeps its present size.
        if (!window) owner.core->editorScale = zoomScale(openingZoom(*owner.core, nearestZoomStep(factor), true));
        return kResultOk;
    }
    void onFDIsSet(int) override { idle(); }
    void onTimer() override { idle(); }

    bool requestResize(int32_t width, int32_t height) {
        if (!frame) return false;
        ViewRect size{0, 0, width, height};
        return frame->resizeView(this, &size) == kResultOk;
    }
    // May be called repeatedly: by removed(), by the instance and by the destructor. The callbacks
    // are unregistered first, so that none arrives for a window that is gone, and the session ends
    // while its window still exists.
    void close() {
        if (runLoop) {
            if (watching) runLoop->unregisterEventHandler(this);
            if (timing) runLoop->unregisterTimer(this);
            runLoop->release();
        }
        runLoop = nullptr;
        watching = timing = false;
        if (!window) return;
        if (windowTiming) window->stopIdleTimer();
        windowTiming = false;
        endEditorSession(session, handle);
        handle.platformWindow = nullptr;
        delete window;
        window = nullptr;
    }
private:
    void idle() {
        // Read and cleared in one step: a change raised after this point stays set for the next
        // idle.
        const bool changed = owner.hostChanged->exchange(0) != 0;
        if (!window) return;
        if (changed) invalidateEditorWindow(&handle);
        editorIdle(session);
        window->processEvents();
    }

    // The window's timer takes a plain function and a pointer; the pointer is the view that
    // attached() passed.
    static void idleFromWindow(void* view) { static_cast<Vst3View*>(view)->idle(); }

    RefCount refs;
    Vst3ViewOwner owner;
    EditorSession session;
    EditorWindowHandle handle;
    // Owned by the view; null while it is not attached.
    PlatformWindow* window = nullptr;
    IPlugFrame* frame = nullptr;
    IRunLoop* runLoop = nullptr;
    bool watching = false;
    bool timing = false;
    bool windowTiming = false;
    float hostScale = 0.0f;
};

// When memory runs out this gives null and the constructor does not run, so no reference to the
// owner is taken.
Vst3View* createVst3View(const Vst3ViewOwner& owner) { return new (std::nothrow) Vst3View(owner); }
IPlugView* asPlugView(Vst3View* view) { return view; }
void closeVst3View(Vst3View* view) {
    if (view) view->close();
}
bool resizeVst3View(Vst3View* view, int32_t width, int32_t height) {
    return view && view->requestResize(width, height);
}
