// How each kind of control looks: plain rectangles, ellipses, arcs, lines
// and text, in the proportions and angles the controls were designed with.
#include "drawing.h"

#include <cmath>

#include "parameter_table.h"
#include "zoom.h"

namespace {

constexpr double kDegree = 0.017453292519943295;
constexpr Colour kKnobTrack = 0x555555;
constexpr Colour kFocusedFieldPen = 0xFF9999;
constexpr Colour kFocusedFieldFace = 0xCCCCCC;

// In double precision: 170 times 1.3 must come to 221, which the float
// nearest 1.3 (slightly below it) truncates to 220.
int32_t shadeChannel(uint32_t channel, double factor) {
    const int32_t v = static_cast<int32_t>(static_cast<double>(channel) * factor);
    return v > 255 ? 255 : (v < 0 ? 0 : v);
}

void fillBox(DrawSurface& dc, Colour colour, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (right <= left || bottom <= top) return;
    dc.selectPen(colour, 1);
    dc.selectBrush(colour);
    dc.rectangle(left, top, right, bottom);
}

// A wider outline is a box in the pen's colour with the face inside it: a
// GDI pen wider than a pixel would straddle the edge and round the corners.
void outlinedRectangle(DrawSurface& dc, Colour pen, Colour brush, int32_t left, int32_t top,
                       int32_t right, int32_t bottom, int32_t line) {
    if (line <= 1) {
        dc.selectPen(pen, 1);
        dc.selectBrush(brush);
        dc.rectangle(left, top, right, bottom);
        return;
    }
    fillBox(dc, pen, left, top, right, bottom);
    fillBox(dc, brush, left + line, top + line, right - line, bottom - line);
}

// A node's text, cut at its buffer's end: a name read from a record need
// not carry a NUL within its 32 bytes.
const char* shownText(const ControlNode& node, char* buffer, int32_t bufferSize) {
    if (!node.text || node.textCapacity <= 0) return node.text;
    int32_t n = 0;
    const int32_t limit = node.textCapacity < bufferSize - 1 ? node.textCapacity : bufferSize - 1;
    while (n < limit && node.text[n] != 0) {
        buffer[n] = node.text[n];
        ++n;
    }
    buffer[n] = 0;
    return buffer;
}

const char* parameterText(const SynthCore& core, int32_t index, char* text) {
    text[0] = 0;
    const_cast<SynthCore&>(core).readParameter(index, text);
    return text;
}

void drawKnob(const EditorSession& session, DrawSurface& dc, const ControlNode& node,
              const ScaledRect& r, float v) {
    const SynthCore& core = *session.core;
    const int32_t left = r.left, top = r.top, w = r.width, h = r.height;
    const int32_t half = w / 2;
    const int32_t cx = left + half;
    const int32_t cy = top + half;
    int32_t p = static_cast<int32_t>(0.12f * static_cast<float>(w));
    if (p < 3) p = 3;

    const int32_t boxLeft = left + p / 2 + 1;
    const int32_t boxTop = top + p / 2 + 1;
    const int32_t boxRight = left + w - p / 2 - 1;
    const int32_t boxBottom = top + h - p / 2 - 1;
    const double wd = w;
    // The track runs from the lower right over the top to the lower left.
    const int32_t trackStartX = static_cast<int32_t>(cx + 0.70710665 * wd);
    const int32_t trackStartY = static_cast<int32_t>(cy + 0.57357657 * wd);
    const int32_t trackEndX = static_cast<int32_t>(cx - 0.7071068 * wd);
    const int32_t trackEndY = static_cast<int32_t>(cy + 0.7071067 * wd);
    dc.selectPen(kKnobTrack, p);
    dc.arc(boxLeft, boxTop, boxRight, boxBottom, trackStartX, trackStartY, trackEndX, trackEndY);

    // 0 points to the lower left (225 degrees), 1 to the lower right (-45).
    const double a = (225.0 - 270.0 * static_cast<double>(v)) * kDegree;
    const double cosA = std::cos(a);
    const double sinA = std::sin(a);
    const int32_t valueX = static_cast<int32_t>(cx + wd * cosA);
    const int32_t valueY = static_cast<int32_t>(cy - wd * sinA);
    // Equal ends would make the arc a whole ellipse.
    if (valueX != trackEndX || valueY != trackEndY) {
        dc.selectPen(node.inkColour, p);
        dc.arc(boxLeft, boxTop, boxRight, boxBottom, valueX, valueY, trackEndX, trackEndY);
    }

    drawBevelDisc(dc, core.outlineColour, left + p, top + p, left + w - p, top + w - p, node.faceColour,
                  lineWidth(core.editorScale));

    // A short stroke from the body's rim toward the centre.
    const double outer = (w - p) * 0.5;
    const double inner = half - 1.5 * p;
    dc.selectPen(shadeColour(node.faceColour, 1.3), p);
    dc.moveTo(static_cast<int32_t>(cx + outer * cosA), static_cast<int32_t>(cy - outer * sinA));
    dc.lineTo(static_cast<int32_t>(cx + inner * cosA), static_cast<int32_t>(cy - inner * sinA));

    if (node.fontHeight != 0) {
        dc.selectFont(makeFont(r.fontHeight, node.style));
        char text[48];
        if (isParameterIndex(core, node.index)) {
            const char* shown = parameterText(core, node.index, text);
            if (shown[0]) drawCentredText(dc, left, top, w, h, shown, node.inkColour);
        } else {
            drawCentredText(dc, left, top, w, h, node.text, node.inkColour);
        }
    }
}

void drawWaveView(const EditorSession& session, DrawSurface& dc, const ControlNode& node,
                  const ScaledRect& r) {
    const SynthCore& core = *session.core;
    const int32_t line = lineWidth(core.editorScale);
    outlinedRectangle(dc, core.outlineColour, node.faceColour, r.left, r.top, r.left + r.width,
                      r.top + r.height, line);
    // The latest wave a writer built: the engine's own table is the audio
    // thread's, which swaps it while the editor paints.
    const float* wave = core.shownWave;
    const WaveView* view = node.waveView;
    if (!core.engine || !view || !wave || core.shownWaveLength <= 0) return;
    const int32_t n = core.shownWaveLength;
    const float span = view->maxValue - view->minValue;
    const float xStep = static_cast<float>(r.width) / static_cast<float>(n);
    const float yScale = span != 0.0f ? static_cast<float>(r.height) / span : 0.0f;
    const float baseline = static_cast<float>(r.top + r.height);
    auto pointX = [&](int32_t i) {
        return static_cast<int32_t>(static_cast<float>(r.left) + static_cast<float>(i) * xStep);
    };
    auto pointY = [&](int32_t i) {
        const float y = baseline - (wave[i] - view->minValue) * yScale;
        // A table holds finite samples; anything else is drawn on the baseline.
        if (!(y > -1.0e6f && y < 1.0e6f)) return static_cast<int32_t>(baseline);
        return static_cast<int32_t>(y);
    };
    dc.selectPen(node.inkColour, line);
    dc.moveTo(pointX(0), pointY(0));
    for (int32_t i = 1; i < n; ++i) dc.lineTo(pointX(i), pointY(i));
}

}  // namespace

Colour shadeColour(Colour colour, double factor) {
    const int32_t red = shadeChannel(colour & 0xFF, factor);
    const int32_t green = shadeChannel((colour >> 8) & 0xFF, factor);
    const int32_t blue = shadeChannel((colour >> 16) & 0xFF, factor);
    return static_cast<Colour>(red | (green << 8) | (blue << 16));
}

FontSpec makeFont(int32_t height, uint32_t style) {
    FontSpec font;
    font.height = height;
    font.weight = (style & styleBold) ? 700 : 400;
    font.italic = (style & styleItalic) != 0;
    font.underline = (style & styleUnderline) != 0;
    font.strikeOut = (style & styleStrikeOut) != 0;
    return font;
}

void drawCentredText(DrawSurface& dc, int32_t left, int32_t top, int32_t width, int32_t height,
                     const char* text, Colour colour) {
    if (!text || !text[0]) return;
    dc.setTextColour(colour);
    const TextExtent extent = dc.textExtent(text);
    dc.textOut(left + (width - extent.width) / 2, top + (height - extent.height) / 2, text);
}

void drawBevelBox(DrawSurface& dc, Colour outline, int32_t left, int32_t top, int32_t right,
                  int32_t bottom, Colour colour, int32_t line) {
    outlinedRectangle(dc, outline, shadeColour(colour, 1.1), left, top, right, bottom, line);
    if (line <= 1) {
        dc.selectPen(shadeColour(colour, 0.8), 1);
        dc.moveTo(left + 1, bottom - 2);
        dc.lineTo(right - 2, bottom - 2);
        dc.lineTo(right - 2, top);
        dc.selectPen(shadeColour(colour, 1.3), 1);
        dc.moveTo(left + 1, bottom - 3);
        dc.lineTo(left + 1, top);
        dc.lineTo(right - 2, top);
        return;
    }
    // The same strokes as bands of the line's width: the shade along the
    // bottom and the right inside the outline, the light down the left and
    // over the top edge.
    const Colour shade = shadeColour(colour, 0.8);
    fillBox(dc, shade, left + line, bottom - 2 * line, right - 2 * line, bottom - line);
    fillBox(dc, shade, right - 2 * line, top + line, right - line, bottom - line);
    const Colour light = shadeColour(colour, 1.3);
    fillBox(dc, light, left + line, top + line, left + 2 * line, bottom - 2 * line);
    fillBox(dc, light, left + line, top, right - 2 * line, top + line);
}

void drawBevelDisc(DrawSurface& dc, Colour outline, int32_t left, int32_t top, int32_t right,
                   int32_t bottom, Colour colour, int32_t line) {
    if (line <= 1) {
        dc.selectPen(outline, 1);
        dc.selectBrush(colour);
        dc.ellipse(left, top, right, bottom);
    } else {
        dc.selectPen(outline, 1);
        dc.selectBrush(outline);
        dc.ellipse(left, top, right, bottom);
        dc.selectPen(colour, 1);
        dc.selectBrush(colour);
        dc.ellipse(left + line, top + line, right - line, bottom - line);
    }
    // The disc is taken to be circular: its width gives both radii, and only
    // the direction of each arc end from the centre matters. The rims lie
    // just inside the outline, as wide as it.
    const int32_t d = right - left;
    const double cx = left + d / 2;
    const double cy = top + d / 2;
    const double dd = d;
    const int32_t inset = line + (line - 1) / 2;
    dc.selectPen(shadeColour(colour, 1.3), line);
    dc.arc(left + inset, top + inset, right - inset, bottom - inset,
           static_cast<int32_t>(cx + 0.70710677 * dd), static_cast<int32_t>(cy - 0.70710677 * dd),
           static_cast<int32_t>(cx - 0.9659258 * dd), static_cast<int32_t>(cy + 0.25881907 * dd));
    dc.selectPen(shadeColour(colour, 0.8), line);
    dc.arc(left + inset, top + inset, right - inset, bottom - inset,
           static_cast<int32_t>(cx - 0.7071068 * dd), static_cast<int32_t>(cy + 0.7071067 * dd),
           static_cast<int32_t>(cx + 0.9659258 * dd), static_cast<int32_t>(cy - 0.25881904 * dd));
}

void drawControl(const EditorSession& session, DrawSurface& dc, const ControlNode& node) {
    const SynthCore& core = *session.core;
    const ScaledRect r = node.scaledRect(core.editorScale);
    const int32_t right = r.left + r.width;
    const int32_t bottom = r.top + r.height;
    const int32_t h16 = scaledLength(16, core.editorScale);
    const int32_t line = lineWidth(core.editorScale);
    // Values from a host may lie outside 0..1; they are drawn at the ends.
    float v = controlValue(core, node);
    if (!(v >= 0.0f)) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    char text[48];

    switch (node.kind) {
    case kindButton:
        drawBevelBox(dc, core.outlineColour, r.left, r.top, right, bottom, node.faceColour, line);
        if (node.fontHeight != 0) {
            dc.selectFont(makeFont(r.fontHeight, node.style));
            drawCentredText(dc, r.left, r.top, r.width, r.height, node.text, node.inkColour);
        }
        break;
    case kindVSlider: {
        outlinedRectangle(dc, core.outlineColour, node.faceColour, r.left, r.top, right, bottom, line);
        // 1 puts the thumb at the top, 0 at the bottom.
        const int32_t thumbY = static_cast<int32_t>(static_cast<float>(r.height - h16) * (1.0f - v) +
                                                    static_cast<float>(r.top));
        drawBevelBox(dc, core.outlineColour, r.left, thumbY, right, thumbY + h16, node.inkColour, line);
        break;
    }
    case kindKnob:
        drawKnob(session, dc, node, r, v);
        break;
    case kindLabel:
        outlinedRectangle(dc, core.outlineColour, node.faceColour, r.left, r.top, right, bottom, line);
        dc.selectFont(makeFont(r.fontHeight, node.style));
        if (node.text) {
            drawCentredText(dc, r.left, r.top, r.width, r.height, shownText(node, text, sizeof text),
                            node.inkColour);
        } else if (node.index >= paramVolumeA && node.index <= paramNames) {
            drawCentredText(dc, r.left, r.top, r.width, r.height, parameterText(core, node.index, text),
                            node.inkColour);
        }
        break;
    case kindTextField:
        if (&node == session.focusedNode)
            outlinedRectangle(dc, kFocusedFieldPen, kFocusedFieldFace, r.left, r.top, right, bottom, line);
        else
            outlinedRectangle(dc, core.outlineColour, node.faceColour, r.left, r.top, right, bottom, line);
        dc.selectFont(makeFont(r.fontHeight, node.style));
        drawCentredText(dc, r.left, r.top, r.width, r.height, shownText(node, text, sizeof text),
                        node.inkColour);
        break;
    case kindWaveView:
        drawWaveView(session, dc, node, r);
        break;
    default:
        break;
    }
}
