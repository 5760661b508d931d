#pragma once
#include <X11/Xlib.h>
#include <cairo.h>
#include <cstdint>

// The single-line edit box of the name field: a child window that draws its
// text and caret and takes typing, Backspace, Delete, the arrow keys, Home,
// End and Ctrl+A (select all) once the user has clicked into it; Return and
// Escape end the typing, which the owner carries out.
class X11EditBox {
public:
    enum class Outcome { none, commit, cancel };

    X11EditBox(Display* display, Window parent, Visual* visual, int depth);
    ~X11EditBox();
    X11EditBox(const X11EditBox&) = delete;
    X11EditBox& operator=(const X11EditBox&) = delete;

    Window window() const { return box; }
    void setText(const char* text);
    int32_t text(char* out, int32_t capacity) const;
    // A width or height of 0 takes the box out of sight.
    void move(int32_t x, int32_t y, int32_t width, int32_t height);
    bool visible() const { return shown; }
    // The zoom the text is drawn at.
    void setScale(float scale);
    bool allSelected() const { return selectedAll && length > 0; }
    // Events for the box window.
    Outcome handle(XEvent& event);

private:
    void draw();
    void insert(const char* bytes, int count);
    void deleteSelection();
    void selectFont(cairo_t* cr) const;
    int caretFromX(int x);

    Display* display;
    Window box = 0;
    cairo_surface_t* surface = nullptr;
    int32_t boxWidth = 1;
    int32_t boxHeight = 1;
    bool shown = false;
    bool focused = false;
    char buffer[256] = {};
    int length = 0;
    int caret = 0;
    bool selectedAll = false;
    double scale = 1.0;
};
