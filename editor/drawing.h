#pragma once
#include <cstdint>
#include "editor_session.h"
#include "platform/draw_surface.h"

// Style bits of a node's font.
constexpr uint32_t styleBold = 1u << 24;
constexpr uint32_t styleItalic = 1u << 25;
constexpr uint32_t styleUnderline = 1u << 26;
constexpr uint32_t styleStrikeOut = 1u << 27;

// Each channel of colour times factor, truncated and limited to 255.
Colour shadeColour(Colour colour, double factor);

FontSpec makeFont(int32_t height, uint32_t style);

// Nothing for a null or empty text; otherwise the text centred in the box,
// by its measured extent.
void drawCentredText(DrawSurface& dc, int32_t left, int32_t top, int32_t width, int32_t height,
                     const char* text, Colour colour);

// A raised box: lit from the top left, shaded at the bottom right. line is
// the width of the outline and the rims (lineWidth of the zoom).
void drawBevelBox(DrawSurface& dc, Colour outline, int32_t left, int32_t top, int32_t right,
                  int32_t bottom, Colour colour, int32_t line);

// A raised disc: a light rim over the top, a dark rim under the bottom.
void drawBevelDisc(DrawSurface& dc, Colour outline, int32_t left, int32_t top, int32_t right,
                   int32_t bottom, Colour colour, int32_t line);

// Draws one node by its kind; hidden nodes and unknown kinds draw nothing.
void drawControl(const EditorSession& session, DrawSurface& dc, const ControlNode& node);
