/*
 * Carries out GDI-style drawing calls on an in-memory Cairo image. Selecting a pen or brush just
 * records it, and the shapes hand colour and line width to Cairo as they are drawn; a font goes to
 * Cairo at once through applyFont, because it has to be measured first. create and release manage
 * the image and its context together, and while there is no context the shape and text calls draw
 * nothing. Whole Cairo coordinates lie on the edges between pixels, so outlines and lines are
 * moved by half a pixel to run through pixel centres.
 */
#include "cairo/cairo_surface.h"

#include <cmath>
#include <cstring>

#include "numeric.h"

namespace {


// The editor names no face; this is the one the project installs everywhere
// (fontconfig falls back to any sans face without it).
constexpr const char* kFaceName = "Liberation Sans";

double channel(Colour c, int shift) { return static_cast<double>((c >> shift) & 0xFF) / 255.0; }

}  // namespace

CairoSurface::CairoSurface(int32_t width, int32_t height) { create(width, height); }

CairoSurface::~CairoSurface() { release(); }

void CairoSurface::resize(int32_t width, int32_t height) {
    release();
    create(width, height);
}

void CairoSurface::release() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    // Cleared because create may return early: valid() must then be false, not see a destroyed
    // context.
    cr = nullptr;
    surface = nullptr;
}

void CairoSurface::create(int32_t width, int32_t height) {
    surfaceWidth = width;
    surfaceHeight = height;
    penColour = 0;
    penWidth = 1;
    brushColour = 0xFFFFFF;
    textColour = 0;
    font = FontSpec{16, 400, false, false, false};
    currentX = currentY = 0;
    // An empty size leaves cr null, but the drawing state above is already reset and the size
    // reads back as requested.
    if (width <= 0 || height <= 0) return;
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        surface = nullptr;
        return;
    }
    cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // A fresh bitmap is black, as a new compatible bitmap is.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    applyFont();
}

Colour CairoSurface::pixel(int32_t x, int32_t y) const {
    if (!surface || x < 0 || y < 0 || x >= surfaceWidth || y >= surfaceHeight) return 0;
    // Drawing still pending must reach the image memory before it is read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    uint32_t argb;
    std::memcpy(&argb, data + y * stride + x * 4, 4);
    const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    // The image word is 0x00RRGGBB in native byte order, so red and blue change places: 0x112233
    // comes back as 0x332211.
    return r | (g << 8) | (b << 16);
}

bool CairoSurface::writePng(const char* path) const {
    if (!surface) return false;
    cairo_surface_flush(surface);
    return cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
}

// Uses cr unchecked; callers test it first.
void CairoSurface::setSource(Colour colour) {
    cairo_set_source_rgb(cr, channel(colour, 0), channel(colour, 8), channel(colour, 16));
}

void CairoSurface::selectPen(Colour colour, int32_t width) {
    penColour = colour;
    penWidth = width < 1 ? 1 : width;
}

void CairoSurface::selectBrush(Colour colour) { brushColour = colour; }

void CairoSurface::selectFont(const FontSpec& chosen) {
    font = chosen;
    applyFont();
}

// Text colour and current point are not touched, unlike in create.
void CairoSurface::restoreObjects() {
    penColour = 0;
    penWidth = 1;
    brushColour = 0xFFFFFF;
    font = FontSpec{16, 400, false, false, false};
    applyFont();
}

// Strokes the current path and consumes it. Cap and join are set each time because rectangle
// leaves a square cap behind in the context.
void CairoSurface::strokeWithPen() {
    setSource(penColour);
    cairo_set_line_width(cr, penWidth);
    // Wide GDI pens end round; a one-pixel pen covers exactly its pixels.
    cairo_set_line_cap(cr, penWidth > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, penWidth > 1 ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    cairo_stroke(cr);
}

void CairoSurface::rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!cr || right <= left || bottom <= top) return;
    setSource(brushColour);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_fill(cr);
    // The outline runs along the inside of left..right-1, top..bottom-1.
    cairo_rectangle(cr, left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    setSource(penColour);
    // The outline is one pixel wide whatever pen width is selected; arc and lineTo are the calls
    // that use penWidth.
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void CairoSurface::ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!cr || right <= left || bottom <= top) return;
    // Half a pixel less, so the outline stays inside the box: 20 pixels across give a radius of
    // 9.5, and half the line's width brings it to 10.
    const double rx = (right - left) / 2.0 - 0.5;
    const double ry = (bottom - top) / 2.0 - 0.5;
    // A box one pixel across has radius 0, and scaling by 0 would put the context into a lasting
    // error state.
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, (left + right) / 2.0, (top + bottom) / 2.0);
    cairo_scale(cr, rx, ry);
    cairo_new_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    // Undoes the scaling before the stroke, or the line would be as distorted as the unit circle.
    // The path itself survives the restore.
    cairo_restore(cr);
    setSource(brushColour);
    cairo_fill_preserve(cr);
    setSource(penColour);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void CairoSurface::arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart,
                       int32_t yStart, int32_t xEnd, int32_t yEnd) {
    if (!cr || right <= left || bottom <= top) return;
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    // Does not allow for penWidth: a pen 5 wide reaches 2 pixels past the box, so callers must
    // inset it.
    const double rx = (right - left) / 2.0 - 0.5;
    const double ry = (bottom - top) / 2.0 - 0.5;
    if (rx <= 0 || ry <= 0) return;
    // Angles in Cairo's frame (y down). Counter-clockwise on screen is the
    // direction of falling angles there.
    const double start = std::atan2((yStart - cy) / ry, (xStart - cx) / rx);
    double end = std::atan2((yEnd - cy) / ry, (xEnd - cx) / rx);
    // From the right (0) to the bottom (pi/2) the end becomes -3pi/2, three quarters of the way
    // round over the top. Equal angles give the whole ellipse.
    if (end >= start) end -= 2 * kPi;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_path(cr);
    cairo_arc_negative(cr, 0, 0, 1, start, end);
    cairo_restore(cr);
    strokeWithPen();
}

void CairoSurface::moveTo(int32_t x, int32_t y) {
    currentX = x;
    currentY = y;
}

void CairoSurface::lineTo(int32_t x, int32_t y) {
    if (!cr) return;
    const double dx = x - currentX;
    const double dy = y - currentY;
    const double length = std::sqrt(dx * dx + dy * dy);
    // A line of no length draws nothing, and would divide by zero below.
    if (length > 0) {
        double x0 = currentX + 0.5, y0 = currentY + 0.5, x1 = x + 0.5, y1 = y + 0.5;
        if (penWidth == 1) {
            // Shift the line half a pixel back along itself: it then covers
            // the first pixel and stops short of the end point, as LineTo.
            const double ux = dx / length * 0.5, uy = dy / length * 0.5;
            // From (10,5) to (20,5) the stroke runs from x 10 to 20 and so covers pixels 10 to 19.
            x0 -= ux;
            y0 -= uy;
            x1 -= ux;
            y1 -= uy;
        }
        cairo_new_path(cr);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        strokeWithPen();
    }
    // Keeps the unshifted end, so that a following line starts on the pixel this one left out.
    currentX = x;
    currentY = y;
}

void CairoSurface::setTextColour(Colour colour) { textColour = colour; }

void CairoSurface::applyFont() {
    if (!cr) return;
    cairo_select_font_face(cr, kFaceName, font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           font.weight >= 700 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // A GDI height is the whole character cell, so find the Cairo size whose
    // ascent plus descent comes to it.
    const double height = font.height > 0 ? font.height : 16;
    cairo_set_font_size(cr, height);
    cairo_font_extents_t extents;
    cairo_font_extents(cr, &extents);
    const double cell = extents.ascent + extents.descent;
    // Assumes the cell grows in proportion to the size: if it measures 20 at size 16, the size
    // becomes 16 * 16 / 20 = 12.8.
    fontScale = cell > 0 ? height * height / cell : height;
    cairo_set_font_size(cr, fontScale);
    // Measured again, as textOut needs the ascent at the final size.
    cairo_font_extents(cr, &extents);
    fontAscent = extents.ascent;
    // Text takes its antialiasing from the font options, not from the context's setting, which
    // create turned off for shapes.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

TextExtent CairoSurface::textExtent(const char* text) {
    // The height is the requested cell, not a measurement, with the same fallback of 16 as
    // applyFont.
    TextExtent extent{0, font.height > 0 ? font.height : 16};
    if (!cr || !text) return extent;
    cairo_text_extents_t te;
    cairo_text_extents(cr, text, &te);
    extent.width = static_cast<int32_t>(std::lround(te.x_advance));
    return extent;
}

void CairoSurface::textOut(int32_t x, int32_t y, const char* text) {
    if (!cr || !text || !text[0]) return;
    setSource(textColour);
    // y is the top of the cell, while Cairo places text by its baseline.
    const double baseline = y + fontAscent;
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, text);
    // Drops the current point that showing the text leaves behind.
    cairo_new_path(cr);
    if (font.underline || font.strikeOut) {
        const double width = textExtent(text).width;
        const double thickness = font.height >= 20 ? 2 : 1;
        if (font.underline) cairo_rectangle(cr, x, std::floor(baseline + 1), width, thickness);
        // The floor puts each bar on a whole pixel row. Both are filled together in the text
        // colour, which is still the source.
        if (font.strikeOut) cairo_rectangle(cr, x, std::floor(baseline - fontAscent * 0.3), width, thickness);
        cairo_fill(cr);
    }
}
