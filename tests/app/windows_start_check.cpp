// The Windows program under Wine: it starts, shows its window titled after
// the sound with the editor inside, and a close of the window ends it with
// exit code 0 and the session saved.
//   windows_start_check <kor041.exe> <session file>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

// Runs the program once from start to exit, judging it from outside by its window, exit code and
// session file. Failed checks of these are counted, so one run can report several; a failed start
// or a process that does not end returns 1 at once.
int main(int argc, char** argv) {
    if (argc != 3) return 2;
    // A session left by an earlier run would otherwise satisfy the last check.
    DeleteFileA(argv[2]);
    std::string command = std::string("\"") + argv[1] + "\" --state \"" + argv[2] + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("kor041.exe did not start (%lu)\n", GetLastError());
        return 1;
    }
    HWND frame = nullptr;
    char title[256] = {};
    // Up to 300 polls 50 ms apart, about 15 s, given up early if the process ends.
    for (int i = 0; i < 300 && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT; ++i) {
        frame = FindWindowA("kor041App", nullptr);
        if (frame && GetWindowTextA(frame, title, sizeof title) && std::strstr(title, " - kor041")) break;
        Sleep(50);
    }
    int failures = 0;
    if (!frame || !std::strstr(title, " - kor041")) {
        std::printf("no window titled after the sound (found %p, \"%s\")\n", static_cast<void*>(frame), title);
        ++failures;
    } else if (!FindWindowExA(frame, nullptr, nullptr, nullptr)) {
        std::printf("the window holds no editor\n");
        ++failures;
    }
    // Posting returns at once, so a hung window cannot block here and the timed wait below
    // decides.
    if (frame) PostMessageA(frame, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
        std::printf("kor041.exe did not end after its window was closed\n");
        TerminateProcess(process.hProcess, 3);
        return 1;
    }
    // Starts as a failure, in case the exit code cannot be read.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    if (code != 0) {
        std::printf("kor041.exe exited with %lu\n", code);
        ++failures;
    }
    FILE* session = std::fopen(argv[2], "rb");
    // The 17th byte stays zero and ends the 16 bytes read, so strcmp sees just the file's
    // beginning.
    char head[17] = {};
    if (!session || std::fread(head, 1, 16, session) != 16 || std::strcmp(head, "kor041-session 1") != 0) {
        std::printf("no session saved at %s\n", argv[2]);
        ++failures;
    }
    if (session) std::fclose(session);
    if (!failures) std::printf("started, showed \"%s\", closed cleanly with the session saved\n", title);
    return failures ? 1 : 0;
}
