// kor041.clap's editor through the gui extension's win32 window, in a host
// window under Wine: the host's scale picks the zoom, and a drag reaches the
// host as gesture and value events through flush.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clap_host.h"
#include "win32_host_window.h"

using namespace wintest;
namespace fs = std::filesystem;

namespace {

// Paths compiled in by CMake are Unix paths; Wine shows the Unix root as Z:.
std::string fromBuildPath(const char* path) {
    std::string p = std::string("Z:") + path;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

// Gestures and values as "begin 6", "value 6 70", "end 6".
std::vector<std::string> described(const std::vector<ClapEventStore>& events) {
    std::vector<std::string> lines;
    for (const ClapEventStore& e : events) {
        const auto& gesture = *reinterpret_cast<const clap_event_param_gesture*>(e.bytes);
        const auto& value = *reinterpret_cast<const clap_event_param_value*>(e.bytes);
        if (e.header().type == CLAP_EVENT_PARAM_GESTURE_BEGIN) lines.push_back("begin " + std::to_string(gesture.param_id));
        if (e.header().type == CLAP_EVENT_PARAM_GESTURE_END) lines.push_back("end " + std::to_string(gesture.param_id));
        if (e.header().type == CLAP_EVENT_PARAM_VALUE)
            lines.push_back("value " + std::to_string(value.param_id) + " " + std::to_string(int(value.value + 0.5)));
    }
    return lines;
}

SIZE clientSize(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

TEST(WindowsClapEditor, OpensAtTheHostsScaleAndReportsADrag) {
    char appData[MAX_PATH] = {};
    GetEnvironmentVariableA("APPDATA", appData, MAX_PATH);
    std::error_code ignored;
    fs::remove(fs::path(appData) / "kor041" / "settings", ignored);   // no zoom the user chose

    ClapModule module;
    ClapInstance instance;
    std::string error;
    ASSERT_TRUE(module.open(fromBuildPath(KOR_CLAP_PATH), error) && instance.create(module, error)) << error;
    const auto* gui = static_cast<const clap_plugin_gui*>(instance.plugin->get_extension(instance.plugin, CLAP_EXT_GUI));
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(gui->is_api_supported(instance.plugin, CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE(gui->is_api_supported(instance.plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE(gui->create(instance.plugin, CLAP_WINDOW_API_WIN32, false));

    HostWindow host;
    clap_window parent{};
    parent.api = CLAP_WINDOW_API_WIN32;
    parent.win32 = host.handle();
    ASSERT_TRUE(gui->set_scale(instance.plugin, 2.0));
    ASSERT_TRUE(gui->set_parent(instance.plugin, &parent));
    HostWindow::pump();
    ASSERT_NE(host.child(), nullptr);
    EXPECT_EQ(clientSize(host.child()).cx, 1032);
    EXPECT_EQ(clientSize(host.child()).cy, 912);
    gui->destroy(instance.plugin);
    EXPECT_EQ(host.child(), nullptr);

    // At 100 %, the Range knob dragged 40 pixels up from 50 %.
    instance.flush({clapParamEvent(CLAP_EVENT_PARAM_VALUE, 0, 6, 50.0)});
    ASSERT_TRUE(gui->create(instance.plugin, CLAP_WINDOW_API_WIN32, false));
    ASSERT_TRUE(gui->set_scale(instance.plugin, 1.0));
    ASSERT_TRUE(gui->set_parent(instance.plugin, &parent));
    HostWindow::pump();
    ASSERT_NE(host.child(), nullptr);
    instance.flushRequested = false;
    HostWindow::drag(host.child(), 92, 110, 92, 70);
    EXPECT_TRUE(instance.flushRequested);
    instance.flush({});
    EXPECT_EQ(described(instance.outputEvents), (std::vector<std::string>{"begin 6", "value 6 70", "end 6"}));
    gui->destroy(instance.plugin);
}

}  // namespace
