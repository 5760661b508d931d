/*
 * Holds one line of text in a fixed 256-byte buffer with a caret and an all-or-nothing selection,
 * and paints it through Cairo on a child window of its own. handle turns X events into changes of
 * that state and then calls draw, which repaints the whole box from it. Every edit keeps 0 <=
 * caret <= length <= 255 and a zero at buffer[length], since Cairo is handed the buffer as a C
 * string. Nothing is drawn until move has given the box a positive size. Return and Escape change
 * nothing here and are only reported to the caller.
 */
#include "platform_x11/x11_edit_box.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cstring>

#include "platform_x11/x11_error_trap.h"

namespace {

constexpr double kTextLeft = 3.0;
constexpr double kFontSize = 13.0;
constexpr const char* kFaceName = "Liberation Sans";

}  // namespace

// Shared by draw and caretFromX, so that a click is measured in the same font and size as the
// painted text.
void X11EditBox::selectFont(cairo_t* cr) const {
    cairo_select_font_face(cr, kFaceName, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kFontSize * scale);
}

void X11EditBox::setScale(float s) { scale = s > 0.0f ? s : 1.0; }

// The selection is always the whole text, so removing it empties the buffer. Callers check
// selectedAll first and redraw afterwards.
void X11EditBox::deleteSelection() {
    buffer[0] = 0;
    length = caret = 0;
    selectedAll = false;
}

X11EditBox::X11EditBox(Display* d, Window parent, Visual* visual, int depth) : display(d) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    attributes.border_pixel = 0;
    attributes.event_mask = ExposureMask | ButtonPressMask | KeyPressMask | FocusChangeMask;
    attributes.colormap = CopyFromParent;
    // X refuses a window of size 0, so the box starts unmapped at 1 by 1 until move sizes and maps
    // it.
    box = XCreateWindow(display, parent, 0, 0, 1, 1, 0, depth, InputOutput, visual,
                        CWEventMask | CWBorderPixel, &attributes);
    if (box) surface = cairo_xlib_surface_create(display, box, visual, 1, 1);
}

X11EditBox::~X11EditBox() {
    if (surface) cairo_surface_destroy(surface);
    if (box) {
        X11ErrorTrap trap(display);
        XDestroyWindow(display, box);
    }
}

void X11EditBox::setText(const char* text) {
    // strncpy writes no zero when the text fills all 255 bytes, hence the one set below. Longer
    // text is cut and null counts as empty.
    std::strncpy(buffer, text ? text : "", sizeof buffer - 1);
    buffer[sizeof buffer - 1] = 0;
    length = static_cast<int>(std::strlen(buffer));
    caret = length;
    selectedAll = false;
    if (shown) draw();
}

// Cuts to capacity - 1 bytes and ends with a zero: "Brass" into a capacity of 4 gives "Bra" and
// returns 3.
int32_t X11EditBox::text(char* out, int32_t capacity) const {
    if (!out || capacity <= 0) return 0;
    int32_t n = 0;
    while (n < capacity - 1 && n < length) {
        out[n] = buffer[n];
        ++n;
    }
    out[n] = 0;
    return n;
}

void X11EditBox::move(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!box) return;
    if (width <= 0 || height <= 0) {
        if (shown) XUnmapWindow(display, box);
        shown = false;
        focused = false;
        return;
    }
    boxWidth = width;
    boxHeight = height;
    XMoveResizeWindow(display, box, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Cairo does not notice a window's new size by itself; without this it would go on drawing
    // within the old one.
    if (surface) cairo_xlib_surface_set_size(surface, width, height);
    XMapRaised(display, box);
    shown = true;
    draw();
}

void X11EditBox::draw() {
    if (!surface || !shown) return;
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    // Half-pixel corners put the line's centre on whole pixels: at width 100 it runs from 0.5 to
    // 99.5 and fills columns 0 and 99.
    cairo_rectangle(cr, 0.5, 0.5, boxWidth - 1, boxHeight - 1);
    cairo_stroke(cr);
    selectFont(cr);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    // Centres the font's full line height, not the text's own: height 20, ascent 12 and descent 3
    // give 2.5 + 12 = 14.5.
    const double baseline = (boxHeight - (font.ascent + font.descent)) / 2.0 + font.ascent;
    cairo_rectangle(cr, 1, 1, boxWidth - 2, boxHeight - 2);
    cairo_clip(cr);
    const double textLeft = kTextLeft * scale;
    if (allSelected()) {
        // Selected text is drawn light on dark.
        cairo_text_extents_t extents;
        cairo_text_extents(cr, buffer, &extents);
        cairo_rectangle(cr, static_cast<int>(textLeft), 2, static_cast<int>(extents.x_advance + 1), boxHeight - 4);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
    }
    cairo_move_to(cr, textLeft, baseline);
    cairo_show_text(cr, buffer);
    cairo_set_source_rgb(cr, 0, 0, 0);
    if (focused) {
        char head[sizeof buffer];
        std::memcpy(head, buffer, static_cast<size_t>(caret));
        head[caret] = 0;
        cairo_text_extents_t extents;
        cairo_text_extents(cr, head, &extents);
        const double x = textLeft + extents.x_advance;
        cairo_rectangle(cr, static_cast<int>(x), 3, 1, boxHeight - 6);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

// Takes the first caret place at or right of the click. With places at 3, 11 and 19, x = 12 gives
// index 2; a click past the text gives length.
int X11EditBox::caretFromX(int x) {
    cairo_t* cr = cairo_create(surface);
    selectFont(cr);
    char head[sizeof buffer];
    int best = length;
    for (int i = 0; i <= length; ++i) {
        std::memcpy(head, buffer, static_cast<size_t>(i));
        head[i] = 0;
        cairo_text_extents_t extents;
        cairo_text_extents(cr, head, &extents);
        if (kTextLeft * scale + extents.x_advance >= x) {
            best = i;
            break;
        }
    }
    cairo_destroy(cr);
    return best;
}

void X11EditBox::insert(const char* bytes, int count) {
    // Looks ahead, so that a key yielding only control bytes does not wipe a selection.
    bool printable = false;
    for (int i = 0; i < count; ++i) printable = printable || (bytes[i] >= 0x20 && bytes[i] <= 0x7E);
    // Typing over a selection replaces it.
    if (printable && selectedAll) deleteSelection();
    for (int i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // Names travel to hosts as plain bytes; printable ASCII only.
        if (c < 0x20 || c > 0x7E || length >= static_cast<int>(sizeof buffer) - 1) continue;
        // The count includes the closing zero: "ace" with the caret at 1 moves 3 bytes, "c", "e"
        // and the zero.
        std::memmove(buffer + caret + 1, buffer + caret, static_cast<size_t>(length - caret + 1));
        buffer[caret++] = static_cast<char>(c);
        ++length;
    }
}

X11EditBox::Outcome X11EditBox::handle(XEvent& event) {
    switch (event.type) {
    case Expose:
        if (event.xexpose.count == 0) draw();
        break;
    case ButtonPress: {
        if (event.xbutton.button != Button1) break;
        XWindowAttributes attributes;
        // Focusing a window that is not viewable is an X error; the trap covers the box vanishing
        // between this check and the request.
        if (XGetWindowAttributes(display, box, &attributes) && attributes.map_state == IsViewable) {
            X11ErrorTrap trap(display);
            XSetInputFocus(display, box, RevertToParent, CurrentTime);
        }
        focused = true;
        selectedAll = false;
        caret = caretFromX(event.xbutton.x);
        draw();
        break;
    }
    case FocusIn:
        focused = true;
        draw();
        break;
    case FocusOut:
        focused = false;
        draw();
        break;
    case KeyPress: {
        char bytes[16];
        KeySym key = 0;
        const int count = XLookupString(&event.xkey, bytes, sizeof bytes, &key, nullptr);
        if (key == XK_Return || key == XK_KP_Enter) return Outcome::commit;
        if (key == XK_Escape) return Outcome::cancel;
        if ((event.xkey.state & ControlMask) && (key == XK_a || key == XK_A)) {
            selectedAll = true;
            caret = length;
            draw();
            break;
        }
        if (selectedAll && (key == XK_BackSpace || key == XK_Delete || key == XK_KP_Delete)) {
            deleteSelection();
            draw();
            break;
        }
        // Shift and Ctrl are exempt, or pressing Shift for a capital would drop the selection
        // before the letter could replace it.
        if (key != XK_Shift_L && key != XK_Shift_R && key != XK_Control_L && key != XK_Control_R &&
            (count == 0 || bytes[0] < 0x20 || bytes[0] > 0x7E))
            selectedAll = false;   // a movement ends the selection
        switch (key) {
        case XK_BackSpace:
            if (caret > 0) {
                std::memmove(buffer + caret - 1, buffer + caret, static_cast<size_t>(length - caret + 1));
                --caret;
                --length;
            }
            break;
        case XK_Delete:
        case XK_KP_Delete:
            if (caret < length) {
                std::memmove(buffer + caret, buffer + caret + 1, static_cast<size_t>(length - caret));
                --length;
            }
            break;
        case XK_Left:
        case XK_KP_Left:
            if (caret > 0) --caret;
            break;
        case XK_Right:
        case XK_KP_Right:
            if (caret < length) ++caret;
            break;
        case XK_Home:
        case XK_KP_Home:
            caret = 0;
            break;
        case XK_End:
        case XK_KP_End:
            caret = length;
            break;
        default:
            insert(bytes, count);
            break;
        }
        draw();
        break;
    }
    default:
        break;
    }
    return Outcome::none;
}
