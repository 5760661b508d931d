// Writes the bundle's Turtle at build time from the same sources the
// instrument reads: the parameter table (names, groups, laws) for the ports, the
// factory form file (through a core set up in the bundle) for the names of the
// 64 forms, and the factory patch files for the presets.
//
//   kor041_lv2_turtle BUNDLE_DIR PATCH.bin...
//
// BUNDLE_DIR must already hold preset/form.txt. The patch files are given in
// program order, so preset n is program n of the VST module.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lv2_uris.h"
#include "port_units.h"
#include "parameter_table.h"

#ifndef KOR_VERSION_MINOR
#define KOR_VERSION_MINOR 0
#endif
#ifndef KOR_VERSION_MICRO
#define KOR_VERSION_MICRO 0
#endif

namespace {

// Prefixes hold only within one Turtle document, so each of the three writers starts with this
// block. A prefix used in any writer must be declared here, or that file will not parse.
const char* kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
    "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix rsz: <http://lv2plug.in/ns/ext/resize-port#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

// A Turtle string literal of at most `limit` bytes of text (names in records
// may lack their NUL).
std::string quoted(const char* text, size_t limit) {
    // The limit is tested before the byte is read, so a name that fills its field without a NUL is
    // not read past its end. It counts input bytes: escapes can make the result longer, and a
    // two-byte UTF-8 character becomes two question marks.
    std::string out = "\"";
    for (size_t i = 0; i < limit && text[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            out += '?';   // names are plain ASCII; anything else is not text
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// A number Turtle reads back as the same float.
std::string number(float v) {
    char text[48];
    // Nine significant digits tell any two floats apart; 0.1f, for example, is written as
    // 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", double(v));
    std::string s = text;
    // Without a point or an exponent Turtle would read an integer, so 20 becomes 20.0, while 1e+10
    // stays as it is.
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    return s;
}

std::string base64(const uint8_t* data, size_t size) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < size; i += 3) {
        // Bytes missing from the last group count as zero and their digits become '='. The single
        // byte 0x4D gives TQ==, and a 436-byte record is 145 full groups and one byte, so 584
        // characters ending in two '='.
        const uint32_t a = data[i], b = i + 1 < size ? data[i + 1] : 0, c = i + 2 < size ? data[i + 2] : 0;
        const uint32_t triple = (a << 16) | (b << 8) | c;
        out += digits[(triple >> 18) & 63];
        out += digits[(triple >> 12) & 63];
        out += i + 1 < size ? digits[(triple >> 6) & 63] : '=';
        out += i + 2 < size ? digits[triple & 63] : '=';
    }
    return out;
}

// Null means no unit, and the caller then leaves units:unit out.
const char* unitName(ParameterUnit unit) {
    switch (unit) {
    case ParameterUnit::percent: return "units:pc";
    case ParameterUnit::milliseconds: return "units:ms";
    case ParameterUnit::hertz: return "units:hz";
    case ParameterUnit::none: break;
    }
    return nullptr;
}

// Indexed by ParameterGroup, so the order must follow that enum. The first entry is an empty
// filler, which writeGroups steps over by starting at 1.
const char* const groupSymbols[kParameterGroups] = {"", "form", "modulation", "amp_envelope",
                                                    "mod_envelope", "filters", "chorus"};

// A port's pg:group and the group's own definition must name the same URI, so both are built here.
std::string groupUri(ParameterGroup group) {
    return std::string("<") + KOR_LV2_URI "#group_" + groupSymbols[group] + ">";
}

// The panel's groups, as hosts that group ports show them.
void writeGroups(std::ostream& out) {
    // The outputs are no ParameterGroup, so their group is spelled out here; the URI must match
    // the one the two audio ports name in writePlugin.
    out << "\n<" KOR_LV2_URI "#group_outputs>\n    a pg:StereoGroup , pg:OutputGroup ;\n";
    out << "    lv2:symbol \"outputs\" ;\n    lv2:name \"Outputs\" .\n";
    for (int g = 1; g < kParameterGroups; ++g)
        out << "\n" << groupUri(ParameterGroup(g)) << "\n    a pg:Group ;\n    lv2:symbol \"" << groupSymbols[g]
            << "\" ;\n    lv2:name " << quoted(parameterGroupNames[g], 64) << " .\n";
}

std::string presetUri(size_t program) {
    char text[16];
    // Two digits at least: program 1 becomes #program01 and program 12 #program12. Hosts identify
    // a preset by its URI, so a change of format makes saved references miss.
    std::snprintf(text, sizeof text, "%02zu", program);
    return std::string("<") + KOR_LV2_PRESET_URI_PREFIX + text + ">";
}

void writeControlPort(std::ostream& out, const SynthCore& core, int32_t index) {
    const ParameterRow& row = parameterTable[index];
    const ConversionLaw& law = row.law();
    // Hosts and the presets refer to a port by its symbol, so that has to stay stable, while the
    // displayed name may change.
    out << "    [\n        a lv2:InputPort , lv2:ControlPort ;\n";
    out << "        lv2:index " << index << " ;\n";
    out << "        lv2:symbol \"" << portSymbols[index] << "\" ;\n";
    out << "        lv2:name " << quoted(row.fullName, 64) << " ;\n";
    if (row.group != groupNone) out << "        pg:group " << groupUri(row.group) << " ;\n";
    // The default is whatever the core is set to at this moment, so the ports must be written
    // before a patch is loaded into it.
    out << "        lv2:default " << number(portValueOf(core, index)) << " ;\n";
    out << "        lv2:minimum " << number(law.minimum) << " ;\n";
    // From here on a line is left without its semicolon: each optional part begins with its own "
    // ;", so leaving one out leaves no stray separator.
    out << "        lv2:maximum " << number(law.maximum);
    if (const char* unit = unitName(law.unit)) out << " ;\n        units:unit " << unit;
    std::vector<std::string> properties;
    if (law.whole) properties.push_back("lv2:integer");
    int32_t first = 0, last = 0;
    // The two bounds mean something only when this returns true, and the scale points below rely
    // on that.
    const bool choice = row.choiceRange(first, last);
    if (choice) properties.push_back("lv2:enumeration");
    if (portIsLogarithmic(index)) properties.push_back("pprops:logarithmic");
    // The program-name field of the editor: listed like the other
    // parameters, with no sound behind it.
    // Not automatable either: a host's lane for it would move nothing.
    if (row.conversion == convNone) {
        properties.push_back("pprops:notOnGUI");
        properties.push_back("pprops:notAutomatic");
    }
    // The first property opens the predicate and the rest follow after commas, as in "lv2:integer
    // , lv2:enumeration". An empty list writes nothing, not even the predicate.
    for (size_t i = 0; i < properties.size(); ++i)
        out << (i == 0 ? " ;\n        lv2:portProperty " : " , ") << properties[i];
    if (row.conversion == convForm) {
        // Reads the names straight from the engine, so the core must have one; main checks that
        // before it calls writePlugin.
        for (int f = 0; f < kFormPresets; ++f) {
            const char* name = core.engine->formBank.formNames[f];
            // A form without a name is still listed, under its number: an empty name at index 12
            // becomes "Form 12".
            const std::string label = name[0] ? quoted(name, kNameCapacity) : "\"Form " + std::to_string(f) + "\"";
            out << (f == 0 ? " ;\n        lv2:scalePoint " : " ,\n            ") << "[ rdfs:label " << label
                << " ; rdf:value " << f << " ]";
        }
    }
    if (choice && law.names) {
        // Both bounds are included, so a choice from 0 to 2 gets three scale points.
        for (int32_t v = first; v <= last; ++v)
            out << (v == first ? " ;\n        lv2:scalePoint " : " ,\n            ") << "[ rdfs:label \""
                << law.nameOf(float(v)) << "\" ; rdf:value " << v << " ]";
    }
    // Ends without a separator, because only the caller knows whether another port follows.
    out << "\n    ]";
}

// Expects a core that is set up and still has its initial settings. All ports form one
// comma-separated list, and the indices written must together run from 0 to kPortCount - 1 without
// gaps, as LV2 demands.
void writePlugin(std::ostream& out, const SynthCore& core) {
    out << kPrefixes;
    out << "<" KOR_LV2_URI ">\n";
    // A doap:Project, which is what names a maintainer.
    out << "    a lv2:Plugin , lv2:InstrumentPlugin , doap:Project ;\n";
    out << "    doap:name \"" << kEffectName << "\" ;\n";
    out << "    doap:maintainer [\n        a foaf:Organization ;\n        foaf:name \"kor\"\n    ] ;\n";
    out << "    rdfs:comment \"A 16-voice phase-modulation wavetable instrument.\" ;\n";
    out << "    lv2:minorVersion " << KOR_VERSION_MINOR << " ;\n";
    out << "    lv2:microVersion " << KOR_VERSION_MICRO << " ;\n";
    // A host that lacks a required feature must not load the plug-in. The optional ones may be
    // absent, so the plug-in cannot count on having a worker or being told block lengths.
    out << "    lv2:requiredFeature urid:map ;\n";
    out << "    lv2:optionalFeature lv2:hardRTCapable , opts:options , work:schedule ;\n";
    out << "    opts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n";
    out << "    lv2:extensionData state:interface , work:interface ;\n";
    out << "    ui:ui <" KOR_LV2_UI_URI "> ;\n";
    out << "    lv2:port\n";
    for (int32_t i = 0; i < kParams; ++i) {
        writeControlPort(out, core, i);
        out << " ,\n";
    }
    // The designation marks this as the port for the host's control messages. Besides notes it has
    // to accept patch:Message, since the editor's name, patch and learning requests arrive here.
    out << "    [\n        a lv2:InputPort , atom:AtomPort ;\n";
    out << "        atom:bufferType atom:Sequence ;\n        atom:supports midi:MidiEvent , patch:Message ;\n";
    out << "        lv2:designation lv2:control ;\n";
    out << "        lv2:index " << kMidiInputPort << " ;\n        lv2:symbol \"midi_in\" ;\n";
    out << "        lv2:name \"MIDI input\"\n    ] ,\n";
    // One signal on both outputs, offered as a stereo pair.
    const char* sides[2][3] = {{"out_left", "Left output", "pg:left"}, {"out_right", "Right output", "pg:right"}};
    // The counter is both the row in the table above and the offset from the left port, so the
    // right output must directly follow the left. With 29 parameters they are ports 30 and 31.
    for (int c = 0; c < 2; ++c) {
        out << "    [\n        a lv2:OutputPort , lv2:AudioPort ;\n";
        out << "        lv2:index " << kLeftOutputPort + uint32_t(c) << " ;\n";
        out << "        lv2:symbol \"" << sides[c][0] << "\" ;\n        lv2:name \"" << sides[c][1] << "\" ;\n";
        out << "        pg:group <" KOR_LV2_URI "#group_outputs> ;\n        lv2:designation " << sides[c][2] << "\n    ]";
        out << " ,\n";
    }
    // Offline (an export) the plug-in makes the ports' changes at once, in
    // run(); in real time it hands them to a worker.
    out << "    [\n        a lv2:InputPort , lv2:ControlPort ;\n";
    out << "        lv2:index " << kFreeWheelPort << " ;\n        lv2:symbol \"free_wheeling\" ;\n";
    out << "        lv2:name \"Free-wheeling\" ;\n        lv2:designation lv2:freeWheeling ;\n";
    // Connection being optional, a host may leave this port without a buffer, so its pointer can
    // be null in the plug-in.
    out << "        lv2:portProperty lv2:toggled , lv2:connectionOptional , pprops:notOnGUI ;\n";
    out << "        lv2:default 0 ;\n        lv2:minimum 0 ;\n        lv2:maximum 1\n    ] ,\n";
    // The sound as a whole for the UI (a patch:Set of the record), which
    // the control ports alone cannot tell it, and the learned controllers'
    // map and values.
    out << "    [\n        a lv2:OutputPort , atom:AtomPort ;\n";
    out << "        atom:bufferType atom:Sequence ;\n        atom:supports patch:Message ;\n";
    out << "        lv2:designation lv2:control ;\n";
    out << "        lv2:index " << kNotifyOutputPort << " ;\n        lv2:symbol \"notify\" ;\n";
    out << "        lv2:name \"Notification output\" ;\n";
    // The full stop ends the whole plug-in description. A port added after this one needs a comma
    // here and takes over the full stop.
    out << "        rsz:minimumSize " << kNotifyMinimumSize << "\n    ] .\n";
    // Groups are subjects of their own, so they can come only after the plug-in's statement is
    // closed.
    writeGroups(out);
    // The key under which the state and the presets hold the patch record.
    out << "\n<" KOR_LV2_PATCH_URI ">\n    a rdf:Property ;\n    rdfs:label \"patch record\" ;\n";
    out << "    rdfs:comment \"The 436-byte patch record of the sound, as the VST module's chunk holds it.\" ;\n";
    out << "    rdfs:range atom:Chunk .\n";
    out << "\n<" KOR_LV2_PROGRAM_NAME_URI ">\n    a rdf:Property ;\n    rdfs:label \"program name\" ;\n";
    out << "    rdfs:comment \"The name of the sound, at most 31 characters, as the editor's name field sets it.\" ;\n";
    out << "    rdfs:range atom:String .\n";
}

// One factory program ready for writing. The URI already has its angle brackets and the label its
// quotes and escapes, so the writers insert both unchanged.
struct Preset {
    std::string uri;
    std::string label;
    PatchRecord record;
    float portValues[kParams];
};

// Hosts read the manifest of every bundle to discover what there is, so it holds just the types,
// binaries and labels, and points to the other two files for the rest.
void writeManifest(std::ostream& out, const std::vector<Preset>& presets) {
    out << kPrefixes;
    out << "<" KOR_LV2_URI ">\n    a lv2:Plugin ;\n    lv2:binary <" << kPluginBinary << "> ;\n";
    out << "    rdfs:seeAlso <kor041.ttl> .\n\n";
    out << "<" KOR_LV2_UI_URI ">\n    a ui:X11UI ;\n    ui:binary <" << kUiBinary << "> ;\n";
    out << "    lv2:requiredFeature ui:idleInterface , ui:parent , urid:map ;\n";
    out << "    lv2:optionalFeature ui:resize , ui:touch ;\n";
    out << "    lv2:extensionData ui:idleInterface .\n";
    for (const Preset& p : presets) {
        // The URI, type and appliesTo are repeated in presets.ttl; here they let a host list the
        // presets before it opens that file.
        out << "\n" << p.uri << "\n    a pset:Preset ;\n    lv2:appliesTo <" KOR_LV2_URI "> ;\n";
        out << "    rdfs:label " << p.label << " ;\n    rdfs:seeAlso <presets.ttl> .\n";
    }
}

void writePresets(std::ostream& out, const std::vector<Preset>& presets) {
    out << kPrefixes;
    for (const Preset& p : presets) {
        out << p.uri << "\n    a pset:Preset ;\n    lv2:appliesTo <" KOR_LV2_URI "> ;\n";
        out << "    rdfs:label " << p.label << " ;\n";
        // A preset carries the sound twice: as port values, which the host sets on the control
        // ports, and as the whole record, which it hands back through the state interface.
        out << "    lv2:port";
        for (int32_t i = 0; i < kParams; ++i)
            out << (i == 0 ? " " : " ,\n        ") << "[ lv2:symbol \"" << portSymbols[i]
                << "\" ; pset:value " << number(p.portValues[i]) << " ]";
        // The property is the key the plug-in's state uses, so both must change together. The
        // record's bytes go out just as readRecord took them from the file.
        out << " ;\n    state:state [\n        <" KOR_LV2_PATCH_URI "> \""
            << base64(reinterpret_cast<const uint8_t*>(&p.record), sizeof p.record) << "\"^^xsd:base64Binary\n    ] .\n\n";
    }
}

bool readRecord(const char* path, PatchRecord& record) {
    std::ifstream in(path, std::ios::binary);
    // The file is read straight into the struct, so PatchRecord must have exactly the file's
    // layout. A missing or short file yields too few bytes and returns false; bytes beyond the
    // record are ignored.
    in.read(reinterpret_cast<char*>(&record), sizeof record);
    return in.gcount() == std::streamsize(sizeof record);
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Flushing first brings out errors, such as a full disk, that would otherwise surface only in
    // the destructor, where nobody sees them. A file that did not open also gives false.
    return bool(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BUNDLE_DIR PATCH.bin...\n", argv[0]);
        return 2;
    }
    const std::string bundle = argv[1];
    // The path the plug-in's binary has inside the bundle; through it the core finds this bundle's
    // form file.
    const std::string modulePath = bundle + kPathSeparator + kPluginBinary;
    // Static storage starts zeroed, keeps these objects off the stack and lasts as long as the
    // core holds pointers to them.
    static Handshake handshake;
    static SynthCore core;
    static float values[kParams];
    core.prepareForSetUp(modulePath.c_str(), &handshake);
    core.setUp();
    core.paramValues = values;
    // Has to come before writePlugin, which reads the form names through the engine and would get
    // 0 for each default without one.
    if (!core.engine) {
        std::fprintf(stderr, "no memory for the core\n");
        return 1;
    }
    std::ostringstream plugin;
    // Must run before the loop below, or the port defaults would be those of the last patch
    // loaded.
    writePlugin(plugin, core);

    std::vector<Preset> presets;
    for (int a = 2; a < argc; ++a) {
        Preset p;
        // The core sees only a completely read record, and a result of 0 means it refused it. One
        // bad patch ends the run before any file is written, so no preset moves to another
        // program's number.
        if (!readRecord(argv[a], p.record) ||
            core.loadPatch(reinterpret_cast<const uint8_t*>(&p.record), kRecordSize) == 0) {
            std::fprintf(stderr, "%s: not a patch record the instrument takes\n", argv[a]);
            return 1;
        }
        // The preset is added only at the end of the pass, so the size plus one is its program
        // number: the first patch file becomes program 1.
        p.uri = presetUri(presets.size() + 1);
        p.label = quoted(p.record.programName, kNameCapacity);
        // The core still holds this patch, so its settings give the matching port values; they
        // must be taken before the next pass loads another.
        for (int32_t i = 0; i < kParams; ++i) p.portValues[i] = portValueOf(core, i);
        presets.push_back(p);
    }
    std::ostringstream manifest, presetText;
    writeManifest(manifest, presets);
    writePresets(presetText, presets);
    // Stops at the first failure, so files written before it stay in the bundle; the exit status
    // of 1 tells the build not to use them.
    const bool ok = writeFile(bundle + "/manifest.ttl", manifest.str()) &&
                    writeFile(bundle + "/kor041.ttl", plugin.str()) &&
                    writeFile(bundle + "/presets.ttl", presetText.str());
    core.tearDown();
    if (!ok) std::fprintf(stderr, "cannot write the Turtle files into %s\n", bundle.c_str());
    return ok ? 0 : 1;
}
