#pragma once
#include <cstdint>
#include "control_node.h"

// Size of a text as the surface measures it: the sum of the glyph advances
// and the height of the font's character cell.
struct TextExtent {
    int32_t width;
    int32_t height;
};

// What a font is made from: the cell height in pixels (ascent plus descent,
// as GDI's positive heights mean it) and the four style flags.
struct FontSpec {
    int32_t height;
    int32_t weight;   // 400 regular, 700 bold
    bool italic;
    bool underline;
    bool strikeOut;
};

// The drawing operations the editor uses, with GDI's geometry so that a GDI
// device context is a one-to-one implementation:
//   - coordinates are integer pixels, origin top left;
//   - rectangle and ellipse cover left..right-1 and top..bottom-1, outlined
//     with the current pen and filled with the current brush;
//   - arc draws part of the ellipse inscribed in the box, counter-clockwise
//     on screen from the ray towards (xStart, yStart) to the ray towards
//     (xEnd, yEnd); equal rays draw the whole ellipse;
//   - lineTo draws from the current position up to, not including, the end
//     point, which becomes the current position;
//   - textOut puts the top left of the text's cell at (x, y) and draws no
//     background.
// Selecting a pen, brush or font replaces (and frees) the one selected
// before; restoreObjects puts the surface's own objects back.
class DrawSurface {
public:
    virtual ~DrawSurface() = default;

    virtual void selectPen(Colour colour, int32_t width) = 0;
    virtual void selectBrush(Colour colour) = 0;
    virtual void selectFont(const FontSpec& font) = 0;
    virtual void restoreObjects() = 0;

    virtual void rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void arc(int32_t left, int32_t top, int32_t right, int32_t bottom,
                     int32_t xStart, int32_t yStart, int32_t xEnd, int32_t yEnd) = 0;
    virtual void moveTo(int32_t x, int32_t y) = 0;
    virtual void lineTo(int32_t x, int32_t y) = 0;

    virtual void setTextColour(Colour colour) = 0;
    virtual TextExtent textExtent(const char* text) = 0;
    virtual void textOut(int32_t x, int32_t y, const char* text) = 0;
};
