#include "platform_win32/gdi_surface.h"

#include <cstring>

namespace {

int textLength(const char* text) {
    const size_t n = text ? std::strlen(text) : 0;
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : int(n);
}

}  // namespace

// Each step creates its object, selects it and deletes the one it replaced,
// so at most one pen, one brush and one font of ours exist at a time.
void GdiSurface::select(Slot& slot, HGDIOBJ object) {
    if (!object) return;   // creation failed: keep drawing with what is selected
    HGDIOBJ previous = SelectObject(dc, object);
    if (slot.ours)
        DeleteObject(slot.ours);
    else
        slot.original = previous;
    slot.ours = object;
}

void GdiSurface::restore(Slot& slot) {
    if (!slot.ours) return;
    SelectObject(dc, slot.original);
    DeleteObject(slot.ours);
    slot.ours = nullptr;
    slot.original = nullptr;
}

void GdiSurface::selectPen(Colour colour, int32_t width) {
    select(pen, CreatePen(PS_SOLID, width, COLORREF(colour)));
}

void GdiSurface::selectBrush(Colour colour) { select(brush, CreateSolidBrush(COLORREF(colour))); }

void GdiSurface::selectFont(const FontSpec& f) {
    // Character set, precisions, quality and pitch all 0 and no face name:
    // the system's default face at this cell height.
    select(font, CreateFontA(f.height, 0, 0, 0, f.weight, f.italic, f.underline, f.strikeOut, 0, 0, 0, 0, 0,
                             nullptr));
}

void GdiSurface::restoreObjects() {
    restore(pen);
    restore(brush);
    restore(font);
}

void GdiSurface::rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Rectangle(dc, left, top, right, bottom);
}

void GdiSurface::ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Ellipse(dc, left, top, right, bottom);
}

void GdiSurface::arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart,
                     int32_t yStart, int32_t xEnd, int32_t yEnd) {
    // GDI's default direction is the one the editor draws in: counter-clockwise.
    Arc(dc, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

void GdiSurface::moveTo(int32_t x, int32_t y) { MoveToEx(dc, x, y, nullptr); }

void GdiSurface::lineTo(int32_t x, int32_t y) { LineTo(dc, x, y); }

void GdiSurface::setTextColour(Colour colour) { SetTextColor(dc, COLORREF(colour)); }

TextExtent GdiSurface::textExtent(const char* text) {
    SIZE size{0, 0};
    if (!GetTextExtentPoint32A(dc, text ? text : "", textLength(text), &size)) return {0, 0};
    return {int32_t(size.cx), int32_t(size.cy)};
}

void GdiSurface::textOut(int32_t x, int32_t y, const char* text) {
    const int n = textLength(text);
    if (n > 0) TextOutA(dc, x, y, text, n);
}
