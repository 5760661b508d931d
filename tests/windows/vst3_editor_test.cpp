// kor041.vst3's editor as a view in an HWND under Wine: the host's content
// scale picks the zoom, a drag reaches the host's component handler as
// beginEdit, performEdit and endEdit, and a value the host changes is
// repainted without any idle call from the host.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "vst3_host.h"
#include "win32_host_window.h"

using namespace wintest;
using namespace vst3;
namespace fs = std::filesystem;

namespace {

// Paths compiled in by CMake are Unix paths; Wine shows the Unix root as Z:.
std::string fromBuildPath(const char* path) {
    std::string p = std::string("Z:") + path;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

SIZE clientSize(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

TEST(WindowsVst3Editor, OpensAtTheHostsScaleReportsADragAndShowsHostChanges) {
    char appData[MAX_PATH] = {};
    GetEnvironmentVariableA("APPDATA", appData, MAX_PATH);
    std::error_code ignored;
    fs::remove(fs::path(appData) / "kor041" / "settings", ignored);   // no zoom the user chose

    Vst3Module module;
    std::string error;
    ASSERT_TRUE(module.open(fromBuildPath(KOR_VST3_PATH), error)) << error;
    {
        Vst3Instance instance;
        ASSERT_TRUE(instance.create(module, error)) << error;
        HostWindow host;
        IPlugView* view = instance.controller->createView("editor");
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
        EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultFalse);
        void* object = nullptr;
        ASSERT_EQ(view->queryInterface(iidPlugViewContentScaleSupport.data(), &object), kResultOk);
        static_cast<IPlugViewContentScaleSupport*>(object)->setContentScaleFactor(2.0f);
        static_cast<IPlugViewContentScaleSupport*>(object)->release();
        ASSERT_EQ(view->attached(host.handle(), kPlatformTypeHWND), kResultOk);
        HostWindow::pump();
        ASSERT_NE(host.child(), nullptr);
        EXPECT_EQ(clientSize(host.child()).cx, 1032);
        EXPECT_EQ(clientSize(host.child()).cy, 912);
        view->removed();
        EXPECT_EQ(host.child(), nullptr);
        EXPECT_EQ(view->release(), 0u);

        // At 100 %, the Range knob dragged 40 pixels up from 50 %.
        ASSERT_TRUE(instance.activate(48000.0, 256));
        instance.startProcessing();
        instance.changes.add(6, 0, 0.5);
        std::vector<float> left(256), right(256);
        ASSERT_TRUE(instance.process(left.data(), right.data(), 256));
        view = instance.controller->createView("editor");
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->queryInterface(iidPlugViewContentScaleSupport.data(), &object), kResultOk);
        static_cast<IPlugViewContentScaleSupport*>(object)->setContentScaleFactor(1.0f);
        static_cast<IPlugViewContentScaleSupport*>(object)->release();
        ASSERT_EQ(view->attached(host.handle(), kPlatformTypeHWND), kResultOk);
        HostWindow::pump();
        ASSERT_NE(host.child(), nullptr);
        instance.handler.calls.clear();
        HostWindow::drag(host.child(), 92, 110, 92, 70);
        const auto& calls = instance.handler.calls;
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls.front().kind, 'b');
        EXPECT_EQ(calls.back().kind, 'e');
        EXPECT_NEAR(calls[calls.size() - 2].value, 0.7, 1e-6);
        EXPECT_NEAR(instance.controller->getParamNormalized(6), 0.7, 1e-6);

        // The host turns the Range knob while the view is open; only the
        // window's own idle timer can bring that to the screen.
        HostWindow::pump();
        const SIZE size = clientSize(host.child());
        const Picture before = captureByPrintClient(host.child(), size.cx, size.cy);
        instance.changes.add(6, 0, 0.1);
        ASSERT_TRUE(instance.process(left.data(), right.data(), 256));
        bool repainted = false;
        for (DWORD start = GetTickCount(); !repainted && GetTickCount() - start < 500;) {
            Sleep(10);
            HostWindow::pump();
            repainted = captureByPrintClient(host.child(), size.cx, size.cy).pixels != before.pixels;
        }
        EXPECT_TRUE(repainted) << "the host's change, repainted within 500 ms";
        view->removed();
        view->release();
    }
    module.close();
}

}  // namespace
