/*
 * Draws two contact sheets as PNG files with cairo. drawForms builds a wave table for each form
 * preset and plots it; drawPatches loads each patch file into a fresh synth core, plots its wave
 * table, then renders a held note and plots the spectrum. Both lay their cells out row by row
 * below a 30-pixel title strip and share the Canvas, text and plot helpers. The image is saved
 * only at the end, so an earlier error writes no file.
 */
#include "pictures.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "waveform.h"
#include "form_bank.h"
#include "synth_core.h"
#include "file_bytes.h"
#include "numeric.h"

namespace {

constexpr int kTableLength = 4410;   // the table length at 44100 Hz

// Owns the surface and its drawing context, so pass it by reference: a copy would destroy both
// twice. The surface must stay declared before the context, which is created from it.
struct Canvas {
    cairo_surface_t* surface;
    cairo_t* cr;
    Canvas(int w, int h)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h)), cr(cairo_create(surface)) {
        cairo_set_source_rgb(cr, 0.95, 0.95, 0.93);
        cairo_paint(cr);
        cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    }
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    bool save(const std::string& path, std::string& error) {
        cairo_surface_flush(surface);
        if (cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS) return true;
        error = "cannot write " + path;
        return false;
    }
};

// The y position is the text's baseline, not its top. The colour set here stays in the context,
// which is why each plot sets its own before drawing.
void text(cairo_t* cr, double x, double y, double size, const char* s) {
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.25);
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s);
}

// A wave of n samples in -1..1 drawn into the box.
void plotWave(cairo_t* cr, const float* wave, int n, double x, double y, double w, double h) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x, y + h / 2);
    cairo_line_to(cr, x + w, y + h / 2);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.1, 0.3, 0.7);
    cairo_set_line_width(cr, 1.3);
    for (int px = 0; px <= static_cast<int>(w); ++px) {
        // Takes one sample per pixel column without averaging, so peaks between columns can be
        // missed. With w = 168 and n = 4410, column 84 reads sample 2205; column 168 would read
        // 4410, one past the end, and is held to 4409.
        const int i = std::min(n - 1, static_cast<int>(px / w * n));
        const double v = std::isfinite(wave[i]) ? std::fmax(-1.0, std::fmin(1.0, wave[i])) : 0.0;
        // Leaves 2 pixels free at the top and bottom: a value of 1 lands at y + 2 and -1 at y + h
        // - 2.
        const double py = y + h / 2 - v * (h / 2 - 2);
        if (px == 0)
            cairo_move_to(cr, x + px, py);
        else
            cairo_line_to(cr, x + px, py);
    }
    cairo_stroke(cr);
}

// Magnitude spectrum in dB (0 at the loudest bin) over 30 Hz..12 kHz on a
// logarithmic axis.
void plotSpectrum(cairo_t* cr, const std::vector<float>& signal, double rate, double x, double y, double w,
                  double h) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    const int n = static_cast<int>(signal.size());
    const double lo = std::log(30.0), hi = std::log(12000.0);
    std::vector<double> level(static_cast<size_t>(w) + 1, 0.0);
    // Starts above zero so that silence does not divide by zero below; it then draws as a flat
    // line at the bottom.
    double peak = 1e-30;
    for (size_t px = 0; px < level.size(); ++px) {
        // Equal pixel steps are equal frequency ratios: the middle column is sqrt(30 * 12000) =
        // 600 Hz.
        const double f = std::exp(lo + (hi - lo) * px / w);
        // The bin is usually fractional, for example 600 * 4096 / 44100 = 55.7, so each column
        // sums the transform directly at its own frequency. The cost grows with width times signal
        // length.
        const double bin = f * n / rate;
        double re = 0, im = 0;
        for (int i = 0; i < n; ++i) {
            // A Hann window fades both ends to lessen leakage, as the signal need not hold whole
            // periods.
            const double window = 0.5 - 0.5 * std::cos(2 * kPi * i / n);
            const double a = 2 * kPi * bin * i / n;
            re += signal[i] * window * std::cos(a);
            im -= signal[i] * window * std::sin(a);
        }
        level[px] = std::sqrt(re * re + im * im);
        peak = std::fmax(peak, level[px]);
    }
    cairo_set_source_rgb(cr, 0.7, 0.2, 0.1);
    cairo_set_line_width(cr, 1.2);
    for (size_t px = 0; px < level.size(); ++px) {
        const double db = 20 * std::log10(std::fmax(level[px] / peak, 1e-4));   // down to -80 dB
        // 0 dB lies on the top edge, -40 dB halfway down and -80 dB on the bottom edge.
        const double py = y + h - (db + 80) / 80 * h;
        if (px == 0)
            cairo_move_to(cr, x + px, py);
        else
            cairo_line_to(cr, x + px, py);
    }
    cairo_stroke(cr);
}

}  // namespace

bool drawForms(const std::string& formFile, const std::string& pngPath, std::string& error) {
    std::unique_ptr<FormBank> bank(new FormBank());
    // Opened only to report an unreadable file, because nothing is taken from readFormFile's
    // return below.
    std::FILE* probe = std::fopen(formFile.c_str(), "r");
    if (!probe) {
        error = "cannot read " + formFile;
        return false;
    }
    std::fclose(probe);
    bank->readFormFile(formFile.c_str());

    const int cellW = 180, cellH = 120, columns = 8;
    Canvas canvas(columns * cellW, 8 * cellH + 30);
    text(canvas.cr, 8, 20, 14, "The 64 form presets (drawn without the end taper)");
    std::vector<float> table(kTableLength);
    for (int i = 0; i < kFormPresets; ++i) {
        // Preset 10 falls in column 2, row 1, so its cell starts at x = 366, y = 150.
        const double x = (i % columns) * cellW + 6, y = (i / columns) * cellH + 30;
        // One table serves all presets, so it is cleared before the components are added and
        // normalised once they are all in.
        clearWave(kTableLength, table.data());
        for (const FormComponent& c : bank->forms[i].components) addComponent(c, kTableLength, table.data());
        normaliseWave(kTableLength, table.data());
        char label[48];
        std::snprintf(label, sizeof label, "%d  %s", i, bank->formNames[i]);
        text(canvas.cr, x, y + 14, 12, label);
        plotWave(canvas.cr, table.data(), kTableLength, x, y + 20, cellW - 12, cellH - 28);
    }
    return canvas.save(pngPath, error);
}

bool drawPatches(const std::vector<std::string>& patchFiles, const std::string& pngPath, std::string& error) {
    const int columns = 4, cellW = 300, cellH = 190;
    // Rounds up so that a part-filled last row gets its space: 9 files give (9 + 3) / 4 = 3 rows.
    const int rows = (static_cast<int>(patchFiles.size()) + columns - 1) / columns;
    Canvas canvas(columns * cellW, rows * cellH + 30);
    text(canvas.cr, 8, 20, 14, "Factory programs: wave table (top) and spectrum of middle C, 30 Hz - 12 kHz, 80 dB (bottom)");

    for (size_t p = 0; p < patchFiles.size(); ++p) {
        std::vector<uint8_t> bytes;
        if (!readFileBytes(patchFiles[p], bytes)) {
            error = "cannot read " + patchFiles[p];
            return false;
        }
        // A core as the plug-in sets it up, without a preset folder.
        std::unique_ptr<SynthCore> core(new SynthCore());
        core->prepareForSetUp("", nullptr);
        core->setUp();
        // The engine is checked before loadPatch is called, and a result of 0 counts as failure.
        // Past setUp, each way out of this pass calls tearDown.
        if (!core->engine || core->loadPatch(bytes.data(), static_cast<int32_t>(bytes.size())) == 0) {
            error = patchFiles[p] + " is not a patch the instrument loads";
            core->tearDown();
            return false;
        }
        // Refers into the core's engine, so use it only before tearDown.
        const EngineState& e = *core->engine;
        const double x = (p % columns) * cellW + 6, y = (p / columns) * cellH + 30;
        text(canvas.cr, x, y + 14, 12, core->sound.programName);
        plotWave(canvas.cr, e.waveTable, e.tableLength, x, y + 20, cellW - 12, 70);

        // 0.1 s into a held middle C, 4096 samples.
        core->noteEvent(0x90, 60, 100);
        std::vector<float> left(4410), right(4410), signal;
        float* outputs[2] = {left.data(), right.data()};
        core->renderBlock(outputs, 4410);
        // Overwrites the first block in the same buffers, which skips the start of the note and
        // leaves the second block to be analysed.
        core->renderBlock(outputs, 4410);
        // Only the left channel is analysed. The spectrum is scaled to its own peak, so levels
        // cannot be compared between patches.
        signal.assign(left.begin(), left.begin() + 4096);
        plotSpectrum(canvas.cr, signal, 44100.0, x, y + 94, cellW - 12, 88);
        core->tearDown();
    }
    return canvas.save(pngPath, error);
}
