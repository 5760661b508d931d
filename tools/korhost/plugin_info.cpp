/*
 * Questions an instance through its dispatcher and record, keeps the answers in a PluginInfo and
 * prints them as a text report. gather does all the talking to the module, while print reads only
 * stored values and so needs no live instance. The instance should have been through openAt before
 * gather, because names, values and displays depend on its current state. Texts that outgrow their
 * buffers are collected along the way and end up as warnings at the bottom of the report.
 */
#include "plugin_info.h"

#include <cstring>

namespace {

// Parameter texts: the interface's limit is 8, but hosts give far more and
// modules rely on it.
constexpr size_t kParamTextSize = 64;

const char* const kCanDoQueries[] = {
    "receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo", "sendVstEvents",
    "sendVstMidiEvent", "bypass", "offline", "midiProgramNames", "MPE", "",
};

// Reads the number as four characters, highest byte first: 0x6B6F7231 gives "kor1". Bytes outside
// printable ASCII become dots, which keeps control characters out of the report. The mask makes
// negative numbers work too, as it drops the copied sign bits.
std::string fourChars(int32_t id) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char((id >> shift) & 0xFF);
        s += (c >= 32 && c < 127) ? c : '.';
    }
    return s;
}

}  // namespace

// Names follow the order of the table, not the order of the bits. Bits missing from the table are
// not lost: they are gathered into one hexadecimal item at the end, such as "other:0x40000000". No
// flags at all give an empty text.
std::string describeFlags(int32_t flags) {
    static const struct { int32_t bit; const char* name; } names[] = {
        {effFlagsHasEditor, "has-editor"},
        {effFlagsCanReplacing, "can-replacing"},
        {effFlagsProgramChunks, "program-chunks"},
        {effFlagsIsSynth, "is-synth"},
        {effFlagsNoSoundInStop, "no-sound-in-stop"},
        {effFlagsCanDoubleReplacing, "can-double-replacing"},
    };
    std::string s;
    int32_t known = 0;
    for (const auto& n : names) {
        known |= n.bit;
        if (flags & n.bit) s += std::string(s.empty() ? "" : " ") + n.name;
    }
    // The loop has collected every bit of the table in known, so a new table entry leaves this
    // remainder by itself.
    if (flags & ~known) {
        char extra[32];
        std::snprintf(extra, sizeof extra, "%sother:0x%x", s.empty() ? "" : " ", unsigned(flags & ~known));
        s += extra;
    }
    return s;
}

// The category number is the index into the table, so the order of the names matters: 2 gives
// "synth". There are twelve names, hence 12 and above, like negative numbers, give "invalid".
const char* categoryName(VstIntPtr category) {
    static const char* const names[] = {"unknown", "effect", "synth", "analysis", "mastering",
                                        "spatializer", "room-fx", "surround-fx", "restoration",
                                        "offline", "shell", "generator"};
    if (category >= 0 && category < VstIntPtr(sizeof names / sizeof names[0])) return names[category];
    return "invalid";
}

void PluginInfo::gather(PluginInstance& instance) {
    *this = PluginInfo();
    AEffect* e = instance.effect;
    // Without an instance the record stays at its defaults, so results of an earlier call do not
    // linger.
    if (!e) return;
    // Wraps text so that an overrun is noted under a readable name together with the buffer size.
    // The shortened text is still returned and stored.
    auto ask = [&](const char* what, int32_t opcode, int32_t index, size_t size) {
        bool overrun = false;
        std::string s = instance.text(opcode, index, size, &overrun);
        if (overrun) overruns.push_back(std::string(what) + " (buffer of " + std::to_string(size) + ")");
        return s;
    };
    effectName = ask("effect name", effGetEffectName, 0, kVstMaxEffectNameLen);
    vendor = ask("vendor string", effGetVendorString, 0, kVstMaxVendorStrLen);
    product = ask("product string", effGetProductString, 0, kVstMaxProductStrLen);
    vendorVersion = instance.dispatch(effGetVendorVersion);
    vstVersion = instance.dispatch(effGetVstVersion);
    category = instance.dispatch(effGetPlugCategory);
    uniqueID = e->uniqueID;
    version = e->version;
    flags = e->flags;
    numPrograms = e->numPrograms;
    numParams = e->numParams;
    numInputs = e->numInputs;
    numOutputs = e->numOutputs;
    initialDelay = e->initialDelay;
    // The answers are stored as raw numbers, because modules may return values other than yes, no
    // and don't know. The cast only satisfies the untyped pointer of dispatch.
    for (const char* feature : kCanDoQueries)
        canDo.push_back({feature, instance.dispatch(effCanDo, 0, 0, const_cast<char*>(feature))});

    // The count comes from the module, so the loop stops at 4096 whatever it claims; a negative
    // count gives no turns. numParams itself keeps the reported number, so the printed count can
    // exceed the list.
    for (int32_t i = 0; i < numParams && i < 4096; ++i) {
        ParameterInfo p;
        p.name = ask("parameter name", effGetParamName, i, kParamTextSize);
        p.label = ask("parameter label", effGetParamLabel, i, kParamTextSize);
        // Values are read through the record's own function pointer, not through the dispatcher.
        p.value = e->getParameter(e, i);
        p.display = ask("parameter display", effGetParamDisplay, i, kParamTextSize);
        VstParameterProperties properties;
        // Zeroed first, so fields the module leaves alone read as empty texts and zeros.
        std::memset(&properties, 0, sizeof properties);
        // Only an answer of exactly 1 counts; otherwise hasProperties stays false and print leaves
        // this parameter out of the properties table.
        if (instance.dispatch(effGetParameterProperties, i, 0, &properties) == 1) {
            // Fixed fields the module may fill to the last byte: read within them.
            auto field = [](const char* text, size_t size) { return std::string(text, strnlen(text, size)); };
            p.hasProperties = true;
            p.fullLabel = field(properties.label, sizeof properties.label);
            p.shortLabel = field(properties.shortLabel, sizeof properties.shortLabel);
            p.categoryLabel = field(properties.categoryLabel, sizeof properties.categoryLabel);
            p.flags = properties.flags;
            p.category = properties.category;
            p.minInteger = properties.minInteger;
            p.maxInteger = properties.maxInteger;
            p.stepInteger = properties.stepInteger;
        }
        parameters.push_back(p);
    }

    // Hosts read names by index and, when a module does not answer exactly 1,
    // by selecting each program in turn.
    VstIntPtr current = instance.dispatch(effGetProgram);
    for (int32_t i = 0; i < numPrograms && i < 4096; ++i) {
        bool overrun = false;
        VstIntPtr result = 0;
        std::string name = instance.text(effGetProgramNameIndexed, i, kVstMaxProgNameLen, &overrun, &result);
        // effGetProgramName has no index and reports on the current program, so program i must be
        // selected before its name is read. One such fallback clears programNamesByIndex for the
        // whole list, even if other names came by index.
        if (result != 1) {
            programNamesByIndex = false;
            instance.selectProgram(i);
            name = instance.text(effGetProgramName, 0, kVstMaxProgNameLen, &overrun);
        }
        if (overrun) overruns.push_back("name of program " + std::to_string(i) + " (buffer of 24)");
        programNames.push_back(name);
    }
    // Puts back the program noted before the loop. This is needed only if the fallback switched
    // programs, and a number outside the module's range is not sent.
    if (!programNamesByIndex && current >= 0 && current < numPrograms) instance.selectProgram(int32_t(current));

    if (flags & effFlagsProgramChunks) {
        void* data = nullptr;
        // The module hands out a pointer to its own data and returns the byte count. Only the
        // count is kept here; the data is neither copied nor freed.
        chunkSize = instance.dispatch(effGetChunk, 0, 0, &data);
        // A size without data describes nothing, so it is reported as 0.
        if (!data) chunkSize = 0;
    }
}

// Writes the single values first, then the lists, in a fixed order. The casts to long long give
// VstIntPtr, whose width depends on the platform, a type that fits the format.
void PluginInfo::print(FILE* out) const {
    std::fprintf(out, "effect name:    %s\n", effectName.c_str());
    std::fprintf(out, "vendor:         %s\n", vendor.c_str());
    std::fprintf(out, "product:        %s\n", product.c_str());
    std::fprintf(out, "vendor version: %lld\n", (long long)vendorVersion);
    std::fprintf(out, "unique ID:      %d ('%s')\n", uniqueID, fourChars(uniqueID).c_str());
    std::fprintf(out, "version:        %d\n", version);
    std::fprintf(out, "VST version:    %lld\n", (long long)vstVersion);
    std::fprintf(out, "category:       %s (%lld)\n", categoryName(category), (long long)category);
    std::fprintf(out, "flags:          %s (0x%x)\n", describeFlags(flags).c_str(), unsigned(flags));
    std::fprintf(out, "programs:       %d\n", numPrograms);
    std::fprintf(out, "parameters:     %d\n", numParams);
    std::fprintf(out, "inputs:         %d\n", numInputs);
    std::fprintf(out, "outputs:        %d\n", numOutputs);
    std::fprintf(out, "initial delay:  %d\n", initialDelay);
    std::fprintf(out, "chunk size:     %lld\n", (long long)chunkSize);
    std::fprintf(out, "canDo:\n");
    for (const CanDoAnswer& c : canDo)
        std::fprintf(out, "  %-22s %lld\n", ("\"" + c.feature + "\"").c_str(), (long long)c.answer);
    std::fprintf(out, "parameters (index, name, label, display, value):\n");
    for (size_t i = 0; i < parameters.size(); ++i) {
        const ParameterInfo& p = parameters[i];
        std::fprintf(out, "  %3zu  %-16s %-6s %-12s %.6f\n", i, p.name.c_str(), p.label.c_str(),
                     p.display.c_str(), double(p.value));
    }
    // The properties table, heading included, appears only when at least one parameter has
    // properties.
    bool anyProperties = false;
    for (const ParameterInfo& p : parameters) anyProperties = anyProperties || p.hasProperties;
    if (anyProperties) {
        std::fprintf(out, "parameter properties (index, label, short label, category, steps):\n");
        for (size_t i = 0; i < parameters.size(); ++i) {
            const ParameterInfo& p = parameters[i];
            if (!p.hasProperties) continue;
            // A dash marks a parameter without a display category, and steps stays empty without
            // an integer range. A range of 0 to 7 with a step of 1 prints as "0..7 by 1".
            std::string group = "-", steps;
            if (p.flags & kVstParameterSupportsDisplayCategory)
                group = std::to_string(p.category) + " " + p.categoryLabel;
            if (p.flags & kVstParameterUsesIntegerMinMax)
                steps = std::to_string(p.minInteger) + ".." + std::to_string(p.maxInteger) +
                        ((p.flags & kVstParameterUsesIntStep) ? " by " + std::to_string(p.stepInteger) : "");
            char line[256];
            // The labels come from the module; snprintf cuts the row at 255 characters instead of
            // writing past the line.
            std::snprintf(line, sizeof line, "  %3zu  %-24s %-8s %-22s %s", i, p.fullLabel.c_str(),
                          p.shortLabel.c_str(), group.c_str(), steps.c_str());
            // The columns are padded to fixed widths, so an empty steps column would leave spaces
            // at the end of the row.
            std::string text = line;
            while (!text.empty() && text.back() == ' ') text.pop_back();
            std::fprintf(out, "%s\n", text.c_str());
        }
    }
    std::fprintf(out, "programs%s:\n", programNamesByIndex ? "" : " (read by selecting each)");
    for (size_t i = 0; i < programNames.size(); ++i)
        std::fprintf(out, "  %3zu  %s\n", i, programNames[i].c_str());
    for (const std::string& o : overruns)
        std::fprintf(out, "warning: the module wrote past the end of the %s\n", o.c_str());
}
