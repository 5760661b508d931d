#pragma once
#include <sys/types.h>

#include <string>
#include "platform/window_services.h"

// The patch file dialog on a Linux desktop: the desktop's own file chooser
// program (zenity or kdialog), run directly with an argument vector, never
// through a shell, as a child process whose answer is collected without
// waiting: the editor's idle calls poll it, so the host's user interface
// never stops while the chooser is open.
class DesktopFileDialog {
public:
    DesktopFileDialog() = default;
    ~DesktopFileDialog() { stop(); }
    DesktopFileDialog(const DesktopFileDialog&) = delete;
    DesktopFileDialog& operator=(const DesktopFileDialog&) = delete;

    // Starts the chooser. False when neither program is installed or it
    // could not be started; the dialog is not open then.
    bool start(const FileDialogRequest& request);
    bool isOpen() const { return child > 0; }
    // Takes what the chooser wrote so far. True once, when it has finished:
    // chosen is then the path (the default extension added to a name typed
    // without one), or empty for a cancel.
    bool poll(std::string& chosen);
    // Ends a chooser still open; its answer is dropped.
    void stop();

private:
    pid_t child = -1;
    int output = -1;          // read end of the chooser's standard output
    bool outputEnded = false;
    std::string answer;
    std::string defaultExtension;
};
