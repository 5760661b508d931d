#pragma once
// The application's window: a top-level frame titled with the sound's name,
// the editor inside it, sized to the editor's zoom. The frame's close button
// quits. One per run, on the main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_instance.h"
#include "app_menu.h"

class AppWindow {
public:
    virtual ~AppWindow() = default;
    // The application's entries of the editor's right-click menu, built
    // afresh each time the menu opens.
    using MenuEntries = std::function<std::vector<AppMenuEntry>()>;
    // False with the reason when no window can be made (no display).
    virtual bool open(AppInstance& app, MenuEntries entries, std::string& error) = 0;
    // The window's work for up to `ms` milliseconds; false once the user
    // has closed it.
    virtual bool run(int ms) = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void close() = 0;
};

std::unique_ptr<AppWindow> createAppWindow();

// "<sound name> - kor041", "Untitled sound - kor041" for a sound without a name.
std::string windowTitle(SynthCore& core);
