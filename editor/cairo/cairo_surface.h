#pragma once
#include <cairo.h>
#include "platform/draw_surface.h"

// The editor's drawing surface on a Cairo image: the back buffer of the X11
// window and the picture of the headless backend. Shapes are drawn without
// antialiasing and with GDI's pixel rules, so a control looks the same here
// as on a GDI device context.
class CairoSurface : public DrawSurface {
public:
    CairoSurface(int32_t width, int32_t height);
    ~CairoSurface() override;
    CairoSurface(const CairoSurface&) = delete;
    CairoSurface& operator=(const CairoSurface&) = delete;

    bool valid() const { return cr != nullptr; }
    // A new, black image of the size; the drawing state starts afresh.
    void resize(int32_t width, int32_t height);
    cairo_surface_t* image() const { return surface; }
    int32_t width() const { return surfaceWidth; }
    int32_t height() const { return surfaceHeight; }
    // The pixel at (x, y) as 0x00BBGGRR; 0 outside the image.
    Colour pixel(int32_t x, int32_t y) const;
    bool writePng(const char* path) const;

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
    void create(int32_t width, int32_t height);
    void release();
    void setSource(Colour colour);
    void strokeWithPen();
    void applyFont();

    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    int32_t surfaceWidth = 0;
    int32_t surfaceHeight = 0;
    Colour penColour = 0;
    int32_t penWidth = 1;
    Colour brushColour = 0xFFFFFF;
    Colour textColour = 0;
    FontSpec font{16, 400, false, false, false};
    double fontScale = 0.0;   // Cairo size that gives the font's cell height
    double fontAscent = 0.0;
    int32_t currentX = 0;
    int32_t currentY = 0;
};
