#include "paint.h"

#include <chrono>
#include <thread>

#include "drawing.h"
#include "handshake.h"
#include "editor_zoom.h"
#include "keyboard.h"
#include "tooltip.h"
#include "overlays.h"
#include "zoom.h"

void paintEditor(EditorSession& session) {
    SynthCore& core = *session.core;
    if (!session.window) return;
    DrawSurface* surface = session.window->backBuffer();
    const int32_t width = editorPixelWidth(core);
    const int32_t height = editorPixelHeight(core);
    // A paint that arrives before the plug-in finished constructing would
    // read an incomplete engine.
    while (!session.pluginConstructed()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    if (surface) {
        DrawSurface& dc = *surface;
        // Painting the controls reads the settings, the parameter values and
        // the dirty marks that host threads change: it holds their writes off
        // as their own queries do (never the audio thread). The overlays take
        // the lock for themselves.
        {
            WriterLock writers(core.handshake);
            dc.selectPen(core.outlineColour, 1);
            dc.selectBrush(core.backgroundColour);
            dc.selectFont(makeFont(10, 0));
            if (core.redrawCounter != 0) {
                // Every control shows the engine's current setting. The display
                // text goes to a buffer of our own: the core's scratch text is
                // written by host threads meanwhile.
                char discarded[sizeof core.scratchText];
                if (core.paramValues)
                    for (int32_t i = 0; i < kParams; ++i) core.paramValues[i] = core.readParameter(i, discarded);
                const int32_t line = lineWidth(core.editorScale);
                if (line > 1) {
                    // The window's outline at the width of every other line.
                    dc.selectBrush(core.outlineColour);
                    dc.rectangle(0, 0, width, height);
                    dc.selectPen(core.backgroundColour, 1);
                    dc.selectBrush(core.backgroundColour);
                    dc.rectangle(line, line, width - line, height - line);
                } else {
                    dc.rectangle(0, 0, width, height);
                }
                for (ControlNode* node = core.controlList; node; node = node->next)
                    if (node->kind >= 0) drawControl(session, dc, *node);
                session.drawnTooltip = OverlayBox{};
                --core.redrawCounter;
            } else {
                eraseOverlays(session, dc);
                eraseTooltip(session, dc);
                const float s = core.editorScale;
                for (ControlNode* node = core.controlList; node; node = node->next) {
                    if (node->kind < 0 || !node->dirty) continue;
                    dc.selectPen(core.backgroundColour, 1);
                    dc.selectBrush(core.backgroundColour);
                    dc.rectangle(static_cast<int32_t>(static_cast<float>(node->x) * s),
                                 static_cast<int32_t>(static_cast<float>(node->y) * s),
                                 static_cast<int32_t>(static_cast<float>(node->x + node->width) * s),
                                 static_cast<int32_t>(static_cast<float>(node->y + node->height) * s));
                    drawControl(session, dc, *node);
                    node->dirty = 0;
                }
            }
            drawFocusRing(session, dc);
        }
        drawOverlays(session, dc);
        drawTooltip(session, dc);
        dc.restoreObjects();
    }
    session.window->presentBackBuffer(width, height);
}
