#include "platform_x11/desktop_file_dialog.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

enum class Chooser { none, zenity, kdialog };

// Looks the program up in PATH, as the spawn would, without a shell.
bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs(path);
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + program;
            if (access(candidate.c_str(), X_OK) == 0) return true;
        }
        start = end + 1;
    }
    return false;
}

Chooser findChooser() {
    if (onPath("zenity")) return Chooser::zenity;
    if (onPath("kdialog")) return Chooser::kdialog;
    return Chooser::none;
}

// Where the chooser starts: the folder, with the file name to offer for
// saving. Both choosers take a path that ends in '/' as a folder alone.
std::string startPath(const FileDialogRequest& request) {
    std::string path = request.initialDirectory ? request.initialDirectory : "";
    if (!path.empty() && path.back() != '/') path += '/';
    const char* name = request.forSaving && request.suggestedName ? request.suggestedName : "";
    if (!path.empty() && name[0] && !std::strchr(name, '/')) path += name;
    return path;
}

std::vector<std::string> chooserArguments(Chooser chooser, const FileDialogRequest& request) {
    const std::string start = startPath(request);
    const std::string pattern = request.filterPattern ? request.filterPattern : "*";
    const std::string description = request.filterDescription ? request.filterDescription : "";
    std::vector<std::string> args;
    if (chooser == Chooser::zenity) {
        args = {"zenity", "--file-selection", std::string("--title=") + request.title,
                "--file-filter=" + description + " | " + pattern};
        if (!start.empty()) args.push_back("--filename=" + start);
        if (request.forSaving) {
            args.push_back("--save");
            args.push_back("--confirm-overwrite");
        }
    } else {
        args = {"kdialog", "--title", request.title,
                request.forSaving ? "--getsavefilename" : "--getopenfilename",
                start.empty() ? std::string(".") : start, pattern + "|" + description};
    }
    return args;
}

// A name typed without an extension gets the default one.
void addDefaultExtension(std::string& chosen, const char* extension) {
    if (!extension || !extension[0]) return;
    const size_t slash = chosen.rfind('/');
    const size_t dot = chosen.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return;
    chosen += ".";
    chosen += extension;
}

// What the chooser wrote, as a path: one line, at most a few kilobytes.
bool answerToPath(std::string answer, const std::string& extension, bool succeeded, std::string& chosen) {
    chosen.clear();
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    if (!succeeded || answer.empty() || answer.find('\n') != std::string::npos) return false;
    addDefaultExtension(answer, extension.c_str());
    chosen = answer;
    return true;
}

// A path longer than this is no answer.
constexpr size_t kMaxAnswerBytes = 8192;

}  // namespace

bool DesktopFileDialog::start(const FileDialogRequest& request) {
    if (isOpen()) return false;
    const Chooser chooser = findChooser();
    if (chooser == Chooser::none) return false;

    std::vector<std::string> args = chooserArguments(chooser, request);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    // Only our end reads without waiting; the chooser writes as it always does.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    pid_t spawnedChild = 0;
    const int spawned = posix_spawnp(&spawnedChild, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return false;
    }
    child = spawnedChild;
    output = fds[0];
    outputEnded = false;
    answer.clear();
    defaultExtension = request.defaultExtension ? request.defaultExtension : "";
    return true;
}

bool DesktopFileDialog::poll(std::string& chosen) {
    chosen.clear();
    if (!isOpen()) return false;
    while (!outputEnded) {
        char chunk[512];
        const ssize_t n = read(output, chunk, sizeof chunk);
        if (n > 0) {
            if (answer.size() < kMaxAnswerBytes) answer.append(chunk, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return false;   // nothing more yet: ask again at the next idle
        outputEnded = true;                           // end of the output, or an error reading it
    }
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, WNOHANG);
    } while (waited < 0 && errno == EINTR);
    if (waited == 0) return false;   // closed its output but still running
    // A host that reaps its children itself leaves no status; the answer on
    // the pipe still tells.
    const bool succeeded = waited < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(output);
    output = -1;
    child = -1;
    if (answer.size() >= kMaxAnswerBytes || !answerToPath(answer, defaultExtension, succeeded, chosen)) chosen.clear();
    return true;
}

void DesktopFileDialog::stop() {
    if (output >= 0) close(output);
    output = -1;
    if (child > 0) {
        pid_t waited;
        do {
            waited = waitpid(child, nullptr, WNOHANG);
        } while (waited < 0 && errno == EINTR);
        // Only a chooser still running and still ours is stopped: one the
        // host has reaped already may have left its number to another process.
        if (waited == 0) {
            kill(child, SIGKILL);
            do {
                waited = waitpid(child, nullptr, 0);
            } while (waited < 0 && errno == EINTR);
        }
    }
    child = -1;
}
