#pragma once
// The editor's drawing operations on a GDI device context: the back buffer
// of the Win32 editor window, or any memory DC a test draws into.
#include <windows.h>

#include "platform/draw_surface.h"

class GdiSurface : public DrawSurface {
public:
    explicit GdiSurface(HDC context) : dc(context) {}
    ~GdiSurface() override { restoreObjects(); }
    GdiSurface(const GdiSurface&) = delete;
    GdiSurface& operator=(const GdiSurface&) = delete;

    // Draws into another context from now on, after giving the current one
    // its own objects back.
    void attach(HDC context) {
        restoreObjects();
        dc = context;
    }

    void selectPen(Colour colour, int32_t width) override;
    void selectBrush(Colour colour) override;
    void selectFont(const FontSpec& font) override;
    void restoreObjects() override;

    void rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart, int32_t yStart,
             int32_t xEnd, int32_t yEnd) override;
    void moveTo(int32_t x, int32_t y) override;
    void lineTo(int32_t x, int32_t y) override;

    void setTextColour(Colour colour) override;
    TextExtent textExtent(const char* text) override;
    void textOut(int32_t x, int32_t y, const char* text) override;

private:
    // One GDI object kind: the one of ours selected now, and the context's
    // own that was selected before our first one.
    struct Slot {
        HGDIOBJ ours = nullptr;
        HGDIOBJ original = nullptr;
    };
    void select(Slot& slot, HGDIOBJ object);
    void restore(Slot& slot);

    HDC dc;
    Slot pen, brush, font;
};
