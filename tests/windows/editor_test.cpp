// The Win32 editor as a host drives it: opened through the dispatcher as a
// child of a host window, fed posted mouse messages, its pixels taken back
// with BitBlt and WM_PRINTCLIENT and compared with the Linux editor's
// picture of the same state.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>   // DROPFILES, SHGetFolderPathA

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "editor_commands.h"
#include "kor_vst.h"
#include "editor_script.h"
#include "win32_host_window.h"
#include "windows_test_support.h"

using namespace wintest;

namespace {

constexpr int32_t kWidth = 516, kHeight = 456;

// The frame sizes the editor asked the host for, in order.
std::vector<std::pair<int32_t, int32_t>> sizeRequests;

// What the editor's edits told the host, in order, and on which thread.
std::vector<std::string> editReports;
std::vector<DWORD> editReportThreads;

VstIntPtr editorHost(AEffect*, int32_t opcode, int32_t index, VstIntPtr value, void*, float opt) {
    char text[32] = {};
    switch (opcode) {
    case audioMasterSizeWindow: sizeRequests.emplace_back(index, int32_t(value)); return 1;
    case audioMasterBeginEdit: std::snprintf(text, sizeof text, "begin %d", int(index)); break;
    case audioMasterEndEdit: std::snprintf(text, sizeof text, "end %d", int(index)); break;
    case audioMasterAutomate: std::snprintf(text, sizeof text, "set %d %.2f", int(index), double(opt)); break;
    case audioMasterUpdateDisplay: std::snprintf(text, sizeof text, "display"); break;
    default: return opcode == audioMasterVersion ? kVstVersion : 0;
    }
    editReports.push_back(text);
    editReportThreads.push_back(GetCurrentThreadId());
    return 0;
}

// The editor's settings file in this test's Wine prefix (%APPDATA%).
fs::path settingsFile() {
    char appData[MAX_PATH] = {};
    GetEnvironmentVariableA("APPDATA", appData, MAX_PATH);
    return fs::path(appData) / "kor041" / "settings";
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Box {
    const char* what;
    int32_t x, y, w, h;
};

// Parts of the picture that hold no text (text differs between the two
// platforms' fonts and rasterisers): slider tracks and thumbs whole, the
// outlines and corners of labels and buttons, the background between them.
const Box kTextFreeBoxes[] = {
    {"slider A", 132, 24, 20, 114},           {"slider D", 204, 24, 20, 114},
    {"amp attack slider", 68, 184, 28, 224}, {"amp release slider", 196, 184, 28, 224},
    {"mod begin slider", 228, 184, 28, 224}, {"mod release slider", 484, 184, 28, 224},
    {"Save button, left edge", 468, 2, 6, 20}, {"Load button, right edge", 506, 24, 6, 20},
    {"Balance title, left edge", 132, 2, 5, 20}, {"Name field, left edge", 288, 2, 6, 20},
    {"background right of the buttons", 512, 1, 3, 100}, {"background below the Mod. caption", 4, 158, 56, 4},
    {"window border, bottom", 0, 452, 516, 4},
};

// Pixels of the two pictures in the box that differ; the first is reported.
int32_t differingPixels(const Picture& a, const Picture& b, const Box& box, std::string& first) {
    int32_t count = 0;
    for (int32_t y = box.y; y < box.y + box.h; ++y)
        for (int32_t x = box.x; x < box.x + box.w; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                if (count++ == 0) {
                    char text[96];
                    std::snprintf(text, sizeof text, "(%d, %d): %06X against %06X", x, y, unsigned(a.at(x, y)),
                                  unsigned(b.at(x, y)));
                    first = text;
                }
            }
    return count;
}

void expectLikeLinux(const Picture& windows, const char* referenceName) {
#ifdef KOR_EDITOR_REFERENCE_DIR
    const Picture linux = readPpm((fromBuildPath(KOR_EDITOR_REFERENCE_DIR) / referenceName).string());
    ASSERT_FALSE(linux.empty()) << "no Linux reference picture " << referenceName;
    ASSERT_EQ(linux.width, windows.width);
    ASSERT_EQ(linux.height, windows.height);
    for (const Box& box : kTextFreeBoxes) {
        std::string first;
        EXPECT_EQ(differingPixels(windows, linux, box, first), 0) << box.what << ", first at " << first;
    }
    // A knob body's centre and its value arc's colour at the top of the
    // track: the same colours, wherever the rasterisers' edges fall.
    EXPECT_EQ(windows.at(80, 30), linux.at(80, 30)) << "Window knob body";
#else
    (void)windows;
    (void)referenceName;
    GTEST_SKIP() << "no Linux build configured to compare with";
#endif
}

class WindowsEditor : public ::testing::Test {
protected:
    void SetUp() override {
        SetCursorPos(1000, 740);   // away from the windows, so no move of its own arrives
        plugin = new korVst(editorHost);
        effect = plugin->getAeffect();
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove(settingsFile(), ignored);   // every test starts without a chosen zoom
        sizeRequests.clear();
        editReports.clear();
        editReportThreads.clear();
        fileDialogHook = nullptr;
        dispatch(effEditClose);
        dispatch(effClose);   // deletes the instance
        HostWindow::pump();
    }
    VstIntPtr dispatch(int32_t opcode, int32_t index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    HWND openEditor() {
        dispatch(effEditOpen, 0, 0, host.handle());
        HostWindow::pump();
        return host.child();
    }
    // The instance keeps the last query in a one-entry cache that the next
    // query of the same index returns: another index first makes it read anew.
    // The sound's name, as a host's chunk brings it.
    void renameSound(const char* name) {
        void* chunk = nullptr;
        ASSERT_EQ(dispatch(effGetChunk, 0, 0, &chunk), 436);
        std::string record(static_cast<const char*>(chunk), 436);
        std::memset(&record[28], 0, 32);
        std::memcpy(&record[28], name, std::strlen(name));
        ASSERT_EQ(dispatch(effSetChunk, 0, 436, &record[0]), 436);
    }
    static bool sameFolder(const std::string& a, const std::string& b) {
        std::error_code error;
        return !a.empty() && fs::equivalent(fs::path(a), fs::path(b), error);
    }
    float parameter(int32_t index) {
        effect->getParameter(effect, index == 0 ? 1 : 0);
        return effect->getParameter(effect, index);
    }

    HostWindow host;
    korVst* plugin = nullptr;
    AEffect* effect = nullptr;
};

}  // namespace

TEST_F(WindowsEditor, OpensAChildWindowThatShowsWhatTheLinuxEditorShows) {
    ERect* rect = nullptr;
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, kWidth);
    EXPECT_EQ(rect->bottom - rect->top, kHeight);

    HWND child = openEditor();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), host.handle());
    char className[100] = {};
    GetClassNameA(child, className, sizeof className);
    char expected[100];
    std::snprintf(expected, sizeof expected, "VST_kor041_%X",
                  unsigned(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr))));
    EXPECT_STREQ(className, expected);
    EXPECT_EQ(GetClassLongPtrA(child, GCL_STYLE), LONG_PTR(CS_GLOBALCLASS | CS_DBLCLKS));
    EXPECT_EQ(GetClassLongPtrA(child, GCL_CBCLSEXTRA), 32);
    EXPECT_EQ(GetClassLongPtrA(child, GCL_CBWNDEXTRA), 32);
    EXPECT_TRUE(GetWindowLongPtrA(child, GWL_EXSTYLE) & WS_EX_COMPOSITED);   // Wine reports version 6 or later
    RECT client;
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, kWidth);
    EXPECT_EQ(client.bottom, kHeight);
    HWND edit = FindWindowExA(child, nullptr, "edit", nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetDlgCtrlID(edit), 1);

    const Picture shown = captureByBitBlt(child, kWidth, kHeight);
    const Picture printed = captureByPrintClient(child, kWidth, kHeight);
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(shown.pixels == printed.pixels) << "WM_PRINTCLIENT hands over what the window shows";
    EXPECT_EQ(shown.at(300, 455), 0x555555u) << "outline";
    EXPECT_EQ(shown.at(514, 300), 0x888888u) << "background";
    expectLikeLinux(shown, "fresh.ppm");
}

TEST_F(WindowsEditor, PostedMouseMessagesChangeWhatTheHostReads) {
    HWND child = openEditor();
    ASSERT_NE(child, nullptr);
    const float range = parameter(6), mode = parameter(5);
    for (const EditorAction& a : kEditorScript) {
        if (a.kind == EditorAction::drag) HostWindow::drag(child, a.x, a.y, a.toX, a.toY);
        else HostWindow::click(child, a.x, a.y);
    }
    EXPECT_NEAR(parameter(6), range + 0.2f, 0.005f) << "the Range knob, dragged 40 pixels up";
    EXPECT_FLOAT_EQ(parameter(5), mode == 0.0f ? 0.5f : mode == 0.5f ? 1.0f : 0.0f) << "mode button, one step";
    EXPECT_FLOAT_EQ(parameter(1), 1.0f) << "slider A pressed at the top";
    EXPECT_FLOAT_EQ(parameter(9), 0.0f) << "amp attack pressed at the bottom";
    expectLikeLinux(captureByBitBlt(child, kWidth, kHeight), "operated.ppm");

    // Moves while the button is up change nothing; a capture drag that leaves
    // the window keeps working (the Range knob, 300 pixels to the right: full).
    HostWindow::post(child, WM_MOUSEMOVE, 92, 10);
    EXPECT_NEAR(parameter(6), range + 0.2f, 0.005f);
    HostWindow::drag(child, 92, 110, 400 + kWidth, 110);
    EXPECT_FLOAT_EQ(parameter(6), 1.0f);

    // The second press of a double click arrives as WM_LBUTTONDBLCLK (the
    // class asks for them) and is left to the default handling: one step.
    const float stepped = parameter(5);
    HostWindow::click(child, 34, 110);
    HostWindow::post(child, WM_LBUTTONDBLCLK, 34, 110);
    HostWindow::post(child, WM_LBUTTONUP, 34, 110);
    EXPECT_FLOAT_EQ(parameter(5), stepped == 0.0f ? 0.5f : stepped == 0.5f ? 1.0f : 0.0f);
}

// Posted mouse messages reach the host as edits: begin at the press, every
// value, end at the release; a typed name and Keep as a display update.
TEST_F(WindowsEditor, TheHostHearsEveryEditInOrder) {
    using Reports = std::vector<std::string>;
    HWND child = openEditor();
    ASSERT_NE(child, nullptr);
    effect->setParameter(effect, 6, 0.5f);
    effect->setParameter(effect, 5, 0.0f);
    editReports.clear();
    editReportThreads.clear();

    HostWindow::drag(child, 92, 110, 92, 70);   // the Range knob, 40 pixels up
    EXPECT_EQ(editReports, (Reports{"begin 6", "set 6 0.70", "end 6"}));
    editReports.clear();
    HostWindow::click(child, 34, 110);   // the Freq. mode button
    EXPECT_EQ(editReports, (Reports{"begin 5", "set 5 0.50", "end 5"}));

    editReports.clear();
    HWND edit = FindWindowExA(child, nullptr, "edit", nullptr);
    ASSERT_NE(edit, nullptr);
    HostWindow::click(child, 300, 12);
    SetWindowTextA(edit, "Typed");
    HostWindow::click(child, 240, 50);   // bare background
    EXPECT_EQ(editReports, (Reports{"display"})) << "the typed name";
    editReports.clear();
    HostWindow::click(child, 490, 56);   // Keep
    EXPECT_EQ(editReports, (Reports{"display"}));
    for (DWORD thread : editReportThreads) EXPECT_EQ(thread, GetCurrentThreadId()) << "the window's thread";
}

// The program name is typed into a real edit box laid over the name field;
// the next press elsewhere takes the text into the sound and hides the box.
TEST_F(WindowsEditor, TheNameFieldIsEditedInAnEditBox) {
    HWND child = openEditor();
    ASSERT_NE(child, nullptr);
    HWND edit = FindWindowExA(child, nullptr, "edit", nullptr);
    ASSERT_NE(edit, nullptr);
    HostWindow::click(child, 300, 12);   // the name field: 288, 2, 176 by 20
    RECT box;
    GetWindowRect(edit, &box);
    MapWindowPoints(nullptr, child, reinterpret_cast<POINT*>(&box), 2);
    EXPECT_EQ(box.left, 288);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right - box.left, 176);
    EXPECT_EQ(box.bottom - box.top, 20);

    SetWindowTextA(edit, "A name far longer than thirty-one characters");
    HostWindow::click(child, 250, 300);   // elsewhere: the background of the Modulation group
    GetWindowRect(edit, &box);
    EXPECT_TRUE(box.right == box.left || box.bottom == box.top) << "the box is out of sight";
    void* chunk = nullptr;
    ASSERT_EQ(dispatch(effGetChunk, 0, 0, &chunk), 436);
    const char* name = static_cast<const char*>(chunk) + 28;   // programName
    EXPECT_EQ(std::string(name, strnlen(name, 32)), "A name far longer than thirty-o");

    HostWindow::click(child, 300, 12);
    char text[64] = {};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "A name far longer than thirty-o") << "reopened with the stored name";
}

// A host thread that loads a chunk asks the window to repaint; the window
// system then sends WM_PAINT on the window's own thread.
TEST_F(WindowsEditor, AChunkLoadedOnAHostThreadRepaintsTheWindow) {
    HWND child = openEditor();
    ASSERT_NE(child, nullptr);
    const Picture before = captureByBitBlt(child, kWidth, kHeight);
    void* chunk = nullptr;
    ASSERT_EQ(dispatch(effGetChunk, 0, 0, &chunk), 436);
    std::string record(static_cast<const char*>(chunk), 436);
    std::memset(&record[28], 0, 32);
    std::memcpy(&record[28], "From the host", 13);
    ASSERT_FALSE(GetUpdateRect(child, nullptr, FALSE));
    std::thread hostThread([&] { dispatch(effSetChunk, 0, 436, &record[0]); });
    hostThread.join();
    EXPECT_TRUE(GetUpdateRect(child, nullptr, FALSE)) << "invalidated from the other thread";
    HostWindow::pump();
    const Picture after = captureByBitBlt(child, kWidth, kHeight);
    std::string first;
    EXPECT_GT(differingPixels(before, after, Box{"name field", 288, 2, 176, 20}, first), 0)
        << "the new name is shown";
}

TEST_F(WindowsEditor, SaveAndLoadGoThroughTheFileDialog) {
    HWND child = openEditor();
    ASSERT_NE(child, nullptr);
    const fs::path folder = fs::temp_directory_path() / "kor041 dialog test";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    effect->setParameter(effect, 23, 0.25f);
    renameSound("Warm: Pad");
    char documents[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents), S_OK);
    {
        // A new file: the open dialog lets it be named, as the path exists.
        // Nothing saved before: it opens in Documents, offering the sound's name.
        FileDialogAnswer answer((folder / "saved.bin").string());
        HostWindow::click(child, 490, 12);   // "Save"
        ASSERT_EQ(answer.titles.size(), 1u);
        EXPECT_EQ(answer.titles[0], "Save Patch file");
        EXPECT_EQ(answer.fileTypes[0], "Patch file(*.bin)");
        EXPECT_TRUE(sameFolder(answer.folders[0], documents)) << answer.folders[0] << " against " << documents;
        EXPECT_EQ(answer.offeredNames[0], "Warm_ Pad.bin");
    }
    const std::string saved = readAll(folder / "saved.bin");
    ASSERT_EQ(saved.size(), 436u);
    void* chunk = nullptr;
    ASSERT_EQ(dispatch(effGetChunk, 0, 0, &chunk), 436);
    EXPECT_EQ(saved, std::string(static_cast<const char*>(chunk), 436)) << "the file is the host's chunk";

    effect->setParameter(effect, 23, 0.75f);
    {
        FileDialogAnswer cancel("");
        HostWindow::click(child, 490, 34);   // "Load", cancelled
        ASSERT_EQ(cancel.titles.size(), 1u);
        EXPECT_EQ(cancel.titles[0], "Load Patch file");
    }
    EXPECT_NEAR(parameter(23), 0.75f, 0.01f);
    {
        FileDialogAnswer answer((folder / "saved.bin").string());
        HostWindow::click(child, 490, 34);
        ASSERT_EQ(answer.titles.size(), 1u);
        EXPECT_TRUE(sameFolder(answer.folders[0], folder.string())) << "where the last patch was saved";
        EXPECT_EQ(answer.offeredNames[0], "") << "Load offers no name";
    }
    EXPECT_NEAR(parameter(23), 0.25f, 0.01f) << "the loaded file's high-pass setting";
    fs::remove_all(folder, ignored);
}

// The dialog's answer is on screen as the dialog closes: a host that fetches
// no message for a while after the click still shows the loaded sound.
TEST_F(WindowsEditor, ALoadedSoundIsPaintedAsTheDialogCloses) {
    HWND child = openEditor();
    ASSERT_NE(child, nullptr);
    const fs::path file = fs::temp_directory_path() / "kor041 painted.bin";
    void* chunk = nullptr;
    ASSERT_EQ(dispatch(effGetChunk, 0, 0, &chunk), 436);
    std::string record(static_cast<const char*>(chunk), 436);
    std::memset(&record[28], 0, 32);
    std::memcpy(&record[28], "From the dialog", 15);
    std::ofstream(file, std::ios::binary).write(record.data(), std::streamsize(record.size()));
    const Picture before = captureByBitBlt(child, kWidth, kHeight);
    {
        FileDialogAnswer answer(file.string());
        HostWindow::post(child, WM_LBUTTONDOWN, 490, 34);   // "Load"
        // The release as a host's loop hands it over, and no message fetched after it.
        SendMessageA(child, WM_LBUTTONUP, 0, MAKELPARAM(490, 34));
        ASSERT_EQ(answer.titles.size(), 1u);
    }
    const Picture closed = captureByBitBlt(child, kWidth, kHeight);
    std::string first;
    const Box nameField{"name field", 288, 2, 176, 20};
    EXPECT_GT(differingPixels(before, closed, nameField, first), 0) << "the loaded name is shown";
    HostWindow::pump();
    EXPECT_EQ(differingPixels(closed, captureByBitBlt(child, kWidth, kHeight), nameField, first), 0)
        << "as every later paint shows it, first at " << first;
    std::error_code ignored;
    fs::remove(file, ignored);
}

TEST_F(WindowsEditor, AFileDroppedOnSaveIsRememberedAndNothingIsSaved) {
    HWND child = openEditor();
    ASSERT_NE(child, nullptr);
    const fs::path target = fs::temp_directory_path() / "kor041 dropped.bin";
    std::error_code ignored;
    fs::remove(target, ignored);
    const std::string path = target.string();

    // What the shell sends: a DROPFILES block with one name and a closing NUL.
    HGLOBAL drop = GlobalAlloc(GHND, sizeof(DROPFILES) + path.size() + 2);
    ASSERT_NE(drop, nullptr);
    auto* files = static_cast<DROPFILES*>(GlobalLock(drop));
    files->pFiles = sizeof(DROPFILES);
    files->pt = POINT{490, 12};
    std::memcpy(reinterpret_cast<char*>(files + 1), path.c_str(), path.size());
    GlobalUnlock(drop);

    RECT frame;
    GetWindowRect(child, &frame);
    SetCursorPos(frame.left + 490, frame.top + 12);   // over "Save"
    FileDialogAnswer answer(path);
    SendMessageA(child, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    HostWindow::pump();
    SetCursorPos(1000, 740);

    EXPECT_STREQ(plugin->synthCore().droppedFile, path.c_str());
    EXPECT_TRUE(answer.titles.empty()) << "no dialog";
    EXPECT_FALSE(fs::exists(target)) << "nothing saved";
}

TEST_F(WindowsEditor, ClosesReopensAndSharesItsWindowClass) {
    HWND child = openEditor();
    ASSERT_NE(child, nullptr);
    // Released off the knob, so no value readout stays over it.
    HostWindow::drag(child, 92, 110, 92, 70);
    const Picture before = captureByBitBlt(child, kWidth, kHeight);
    char className[100] = {};
    GetClassNameA(child, className, sizeof className);
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA info;

    // A second instance's editor, open at the same time, uses the same class;
    // closing one leaves it registered for the other.
    HostWindow otherHost;
    AEffect* other = (new korVst(editorHost))->getAeffect();
    other->dispatcher(other, effEditOpen, 0, 0, otherHost.handle(), 0.0f);
    HostWindow::pump();
    ASSERT_NE(otherHost.child(), nullptr);
    dispatch(effEditClose);
    HostWindow::pump();
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(host.child(), nullptr);
    EXPECT_TRUE(GetClassInfoA(instance, className, &info)) << "still in use by the other editor";
    other->dispatcher(other, effEditClose, 0, 0, nullptr, 0.0f);
    other->dispatcher(other, effClose, 0, 0, nullptr, 0.0f);
    EXPECT_FALSE(GetClassInfoA(instance, className, &info)) << "no editor window left";

    // Reopened: the same picture, the knob where it was left.
    child = openEditor();
    ASSERT_NE(child, nullptr);
    const Picture after = captureByBitBlt(child, kWidth, kHeight);
    EXPECT_TRUE(before.pixels == after.pixels);
}

// Some hosts destroy their window, and with it the editor's child, before
// they close the editor.
TEST_F(WindowsEditor, SurvivesTheHostDestroyingItsWindowFirst) {
    HostWindow shortLived;
    HWND parent = shortLived.handle();
    ASSERT_NE(parent, nullptr);
    dispatch(effEditOpen, 0, 0, parent);
    HostWindow::pump();
    HWND child = FindWindowExA(parent, nullptr, nullptr, "Window");
    ASSERT_NE(child, nullptr);
    char className[100] = {};
    GetClassNameA(child, className, sizeof className);
    DestroyWindow(parent);
    HostWindow::pump();
    dispatch(effEditClose);
    WNDCLASSA info;
    EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), className, &info));
    // And the editor opens again in a window that lives.
    ASSERT_NE(openEditor(), nullptr);
}

// Through the DLL: its window class must not outlive its code, or the next
// window after a reload would call into unmapped memory. An instance
// destroyed with its editor still open is the hard case.
TEST(WindowsEditorModule, UnloadsAndReloadsWithItsEditor) {
    ModuleFolder folder("editor reload");
    HostWindow host;
    for (int round = 0; round < 3; ++round) {
        AEffect* effect = folder.createInstance();
        ASSERT_NE(effect, nullptr) << "round " << round;
        ASSERT_TRUE(effect->flags & effFlagsHasEditor);
        effect->dispatcher(effect, effEditOpen, 0, 0, host.handle(), 0.0f);
        HostWindow::pump();
        HWND child = host.child();
        ASSERT_NE(child, nullptr) << "round " << round;
        HostWindow::click(child, 34, 110);
        const Picture shown = captureByBitBlt(child, kWidth, kHeight);
        EXPECT_EQ(shown.at(514, 300), 0x888888u) << "round " << round;
        char className[100] = {};
        GetClassNameA(child, className, sizeof className);
        const HINSTANCE module = folder.module;
        if (round == 1) effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
        ModuleFolder::destroyInstance(effect);   // rounds 0 and 2: with the editor open
        HostWindow::pump();
        EXPECT_EQ(host.child(), nullptr) << "round " << round;
        folder.unload();
        // A module reloaded at another address would find the old class and
        // its dangling window procedure; at the same address it works by luck.
        WNDCLASSA info;
        EXPECT_FALSE(GetClassInfoA(module, className, &info)) << className << " outlived its module";
    }
}

// The zoom chosen in the settings file sizes the editor before it opens,
// stepped down to what fits the screen (Wine's is 1024 by 768: 200 % does
// not fit, 150 % does); the right-click menu, worked with its keys, resizes
// it while open and asks the host to follow; the drawing is made at the size
// (two-pixel outlines at 150 %).
TEST_F(WindowsEditor, OpensAtTheChosenZoomThatFitsAndTheMenuResizesIt) {
    std::error_code ignored;
    fs::create_directories(settingsFile().parent_path(), ignored);
    std::ofstream(settingsFile()) << "zoom=200\n";
    RECT area{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    ASSERT_LT(area.bottom - area.top, 912) << "a screen on which 200 % does not fit";
    ERect* rect = nullptr;
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right - rect->left, 774);
    EXPECT_EQ(rect->bottom - rect->top, 684);
    HWND child = openEditor();
    ASSERT_NE(child, nullptr);
    RECT client;
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 774);
    EXPECT_EQ(client.bottom, 684);
    Picture shown = captureByPrintClient(child, 774, 684);
    EXPECT_EQ(shown.at(1, 600), 0x555555u) << "the window outline, two pixels wide";
    EXPECT_EQ(shown.at(2, 600), 0x888888u);
    EXPECT_EQ(shown.at(6, 600), 0x555555u) << "the sustain slider's outline";

    // Right-click on the panel between Form and Filter (240, 50 in the
    // design); Up goes round to the last entry, Exact pitch, and four more
    // past the other tuning entries to Zoom; Right opens it at Automatic;
    // two steps down is 125 %.
    HostWindow::post(child, WM_RBUTTONDOWN, 360, 75);
    HostWindow::post(child, WM_RBUTTONUP, 360, 75);
    for (WPARAM key : {WPARAM(VK_UP), WPARAM(VK_UP), WPARAM(VK_UP), WPARAM(VK_UP), WPARAM(VK_UP), WPARAM(VK_RIGHT),
                       WPARAM(VK_DOWN), WPARAM(VK_DOWN), WPARAM(VK_RETURN)}) {
        PostMessageA(child, WM_KEYDOWN, key, 0);
        HostWindow::pump();
    }
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 645);
    EXPECT_EQ(client.bottom, 570);
    ASSERT_FALSE(sizeRequests.empty());
    EXPECT_EQ(sizeRequests.back(), std::make_pair(645, 570));
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right, 645);
    EXPECT_NE(readAll(settingsFile()).find("zoom=125"), std::string::npos) << "remembered for every instance";
    // The slider at 125 % takes a press where the zoom put it.
    HostWindow::click(child, 22, 370);   // sustain slider: 5, 230, 35 by 280; middle 370
    EXPECT_NEAR(parameter(7), 0.5f, 1e-6);
}

// The wheel over a knob moves it 1 % of its travel per notch; the second
// press of a double click (WM_LBUTTONDBLCLK) puts it back to the default.
TEST_F(WindowsEditor, TheWheelStepsAKnobAndADoubleClickResetsIt) {
    HWND child = openEditor();
    ASSERT_NE(child, nullptr);
    effect->setParameter(effect, 6, 0.5f);
    POINT onKnob{92, 110};
    ClientToScreen(child, &onKnob);
    PostMessageA(child, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(onKnob.x, onKnob.y));
    HostWindow::pump();
    EXPECT_NEAR(parameter(6), 0.51f, 1e-5) << "one notch up";
    PostMessageA(child, WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(-240)), MAKELPARAM(onKnob.x, onKnob.y));
    HostWindow::pump();
    EXPECT_NEAR(parameter(6), 0.49f, 1e-5) << "two notches down";
    // Half notches add up.
    PostMessageA(child, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), MAKELPARAM(onKnob.x, onKnob.y));
    HostWindow::pump();
    EXPECT_NEAR(parameter(6), 0.49f, 1e-5);
    PostMessageA(child, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), MAKELPARAM(onKnob.x, onKnob.y));
    HostWindow::pump();
    EXPECT_NEAR(parameter(6), 0.50f, 1e-5);

    HostWindow::click(child, 92, 110);
    HostWindow::post(child, WM_LBUTTONDBLCLK, 92, 110);
    HostWindow::post(child, WM_LBUTTONUP, 92, 110);
    EXPECT_EQ(parameter(6), 0.0f) << "the default sound's Range";
}

// Return in the name field's edit box keeps what was typed, Escape goes back
// to the name as it was; either takes the box out of sight.
TEST_F(WindowsEditor, ReturnAndEscapeEndTheTypingInTheNameField) {
    HWND child = openEditor();
    ASSERT_NE(child, nullptr);
    HWND edit = FindWindowExA(child, nullptr, "edit", nullptr);
    ASSERT_NE(edit, nullptr);
    auto programName = [&] {
        void* chunk = nullptr;
        if (dispatch(effGetChunk, 0, 0, &chunk) != 436) return std::string("?");
        const char* name = static_cast<const char*>(chunk) + 28;
        return std::string(name, strnlen(name, 32));
    };
    auto boxHidden = [&] {
        RECT box;
        GetWindowRect(edit, &box);
        return box.right == box.left || box.bottom == box.top;
    };
    HostWindow::click(child, 300, 12);
    SetWindowTextA(edit, "Kept");
    PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    HostWindow::pump();
    EXPECT_EQ(programName(), "Kept");
    EXPECT_TRUE(boxHidden());

    HostWindow::click(child, 300, 12);
    SetWindowTextA(edit, "Dropped");
    PostMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    HostWindow::pump();
    EXPECT_TRUE(boxHidden());
    HostWindow::click(child, 250, 300);   // elsewhere: nothing is taken from the box
    EXPECT_EQ(programName(), "Kept");
}

namespace {

// Key messages the host's window got from the editor.
std::vector<WPARAM> parentKeys;
WNDPROC hostProcedure = nullptr;
LRESULT CALLBACK recordingParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN) parentKeys.push_back(wParam);
    return CallWindowProcA(hostProcedure, hwnd, message, wParam, lParam);
}

}  // namespace

// Tab and the arrows as window messages and as the host's key calls; the
// keys the editor does not use go to the host's window, or back to the host.
TEST_F(WindowsEditor, TabAndTheArrowsStepTheFocusedKnobAndOtherKeysGoToTheHost) {
    HWND child = openEditor();
    ASSERT_NE(child, nullptr);
    hostProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(host.handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recordingParent)));
    parentKeys.clear();
    effect->setParameter(effect, 6, 0.5f);
    const auto key = [&](WPARAM vk) {
        PostMessageA(child, WM_KEYDOWN, vk, 1);
        PostMessageA(child, WM_KEYUP, vk, 0xC0000001);
        HostWindow::pump();
    };
    for (int i = 0; i < 80 && parameter(6) == 0.5f; ++i) {
        key(VK_TAB);
        key(VK_UP);
    }
    EXPECT_NEAR(parameter(6), 0.51f, 1e-5) << "Up on the focused Range knob";
    key(VK_HOME);
    const float bottom = parameter(6);
    EXPECT_LT(bottom, 0.01f);
    // The host's own key calls (virtual key 12 is Up, 9 End).
    EXPECT_EQ(dispatch(effEditKeyDown, 0, 12, nullptr, 0.0f), 1);
    EXPECT_NEAR(parameter(6), bottom + 0.01f, 1e-5);
    EXPECT_EQ(dispatch(effEditKeyDown, 0, 9, nullptr, 0.0f), 1);
    EXPECT_EQ(parameter(6), 1.0f);
    EXPECT_EQ(dispatch(effEditKeyDown, 'a', 0, nullptr, 0.0f), 0) << "not the editor's";

    // Up on a button on the way is not the editor's either.
    EXPECT_NE(std::find(parentKeys.begin(), parentKeys.end(), WPARAM(VK_UP)), parentKeys.end());
    parentKeys.clear();
    key('A');
    EXPECT_EQ(parentKeys, std::vector<WPARAM>{WPARAM('A')});
    SetWindowLongPtrA(host.handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hostProcedure));
}
