// The plug-in object's edit controller side: the parameters a host lists
// and their texts through the core's one law per setting, the program list,
// the MIDI mapping's hidden targets, the component handler the editor's
// edits reach the host through, and the editor's view.
#include <cstdio>
#include <cstring>
#include <optional>

#include "editor_commands.h"
#include "kor_vst3_instance.h"
#include "parameter_table.h"
#include "vst3_parameters.h"
#include "vst3_view.h"

using namespace vst3;

namespace korvst3 {

namespace {

constexpr ProgramListID kFactoryList = 1;

}  // namespace

// The component's state already made the sound: this object is both.
tresult KorVst3::setComponentState(IBStream* stream) {
    std::vector<uint8_t> bytes;
    if (!readAll(stream, bytes)) return kResultFalse;
    PatchRecord accepted;
    return SynthCore::acceptRecord(bytes.data(), int32_t(bytes.size()), accepted) ? kResultOk : kResultFalse;
}

int32_t KorVst3::getParameterCount() { return kParameterCount; }

tresult KorVst3::getParameterInfo(int32_t index, ParameterInfo& info) {
    if (index < 0 || index >= kParameterCount) return kInvalidArgument;
    info = {};
    info.unitId = kRootUnitId;
    if (index < kParams) {
        const ParameterRow& row = parameterTable[index];
        info.id = ParamID(index);
        copyText(info.title, 128, row.fullName);
        copyText(info.shortTitle, 128, row.shortName);
        copyText(info.units, 128, row.label);
        if (row.conversion == convNone) {
            info.flags = kIsReadOnly | kIsHidden;
            return kResultOk;
        }
        int32_t first = 0, last = 0;
        if (row.choiceRange(first, last)) {
            info.stepCount = last - first;
            info.flags = kCanAutomate | kIsList;
        } else {
            info.flags = kCanAutomate;
        }
        info.defaultNormalizedValue = core.engine ? core.defaultValues[index] : 0.0;
        return kResultOk;
    }
    if (index == kParams) {
        info.id = kProgramParamId;
        copyText(info.title, 128, "Program");
        copyText(info.shortTitle, 128, "Prog");
        info.stepCount = programCount() > 1 ? programCount() - 1 : 0;
        info.flags = kCanAutomate | kIsList | kIsProgramChange;
        return kResultOk;
    }
    // The MIDI mapping's targets: neither automatable nor read-only, and
    // hidden, so hosts show no control for them.
    const int32_t n = index - kParams - 1;
    if (n >= kChannels * kMappedCount) {
        const int16_t controller = learnableController(n - kChannels * kMappedCount);
        info.id = kLearnableParamBase + ParamID(controller);
        char title[48];
        std::snprintf(title, sizeof title, "Controller %d", int(controller));
        copyText(info.title, 128, title);
        copyText(info.shortTitle, 128, title);
        info.flags = kIsHidden;
        return kResultOk;
    }
    const int32_t channel = n / kMappedCount;
    const int32_t slot = n % kMappedCount;
    info.id = midiParamId(channel, slot);
    char title[48];
    if (kMappedControllers[slot] == kPitchBend)
        std::snprintf(title, sizeof title, "Pitch Bend %d", int(channel + 1));
    else
        std::snprintf(title, sizeof title, "Controller %d %d", int(kMappedControllers[slot]), int(channel + 1));
    copyText(info.title, 128, title);
    copyText(info.shortTitle, 128, title);
    info.defaultNormalizedValue = kMappedControllers[slot] == kPitchBend ? 0.5 : 0.0;
    info.flags = kIsHidden;
    return kResultOk;
}

tresult KorVst3::getParamStringByValue(ParamID id, ParamValue x, String128 text) {
    char shown[64] = {0};
    if (isSetting(id)) {
        const ConversionLaw& law = lawOfParam(id);
        char number[16] = {0};
        law.writeText(settingOf(law, clampUnit(float(x))), number);
        const char* unit = parameterTable[id].label;
        std::snprintf(shown, sizeof shown, unit[0] ? "%s %s" : "%s", number, unit);
    } else if (id == kProgramParamId) {
        if (programCount() == 0) return kInvalidArgument;
        std::memcpy(shown, core.programSlot(programOf(x)).programName, kNameCapacity);
    } else if (id < ParamID(kParams)) {
        // "Names" stands for the sound's name, whatever its value.
        if (!core.engine) return kResultFalse;
        WriterLock writers(&handshake);
        std::memcpy(shown, core.sound.programName, kNameCapacity);
        shown[kNameCapacity - 1] = 0;
    } else {
        int32_t channel = 0;
        int16_t controller = 0;
        if (!midiTarget(id, channel, controller)) return kInvalidArgument;
        std::snprintf(shown, sizeof shown, "%d", int(midiByteOf(x, controller == kPitchBend ? 16383.0 : 127.0)));
    }
    copyText(text, 128, shown);
    return kResultOk;
}

tresult KorVst3::getParamValueByString(ParamID id, char16* text, ParamValue& x) {
    if (!text) return kInvalidArgument;
    char typed[128];
    copyText(typed, 128, text);
    if (isSetting(id)) {
        const std::optional<float> value = parameterTable[id].normalisedFromText(typed);
        if (!value) return kResultFalse;
        x = *value;
        return kResultOk;
    }
    if (id == kProgramParamId) {
        for (int32_t i = 0; i < programCount(); ++i) {
            char name[kNameCapacity + 1] = {0};
            std::memcpy(name, core.programSlot(i + 1).programName, kNameCapacity);
            if (std::strcmp(name, typed) == 0) {
                x = plainParamToNormalized(id, i);
                return kResultOk;
            }
        }
    }
    return kResultFalse;
}

ParamValue KorVst3::normalizedParamToPlain(ParamID id, ParamValue x) {
    if (isSetting(id)) return lawOfParam(id).unitsOf(settingOf(lawOfParam(id), float(x)));
    if (id == kProgramParamId) return double(programOf(x) - 1);
    return x;
}

ParamValue KorVst3::plainParamToNormalized(ParamID id, ParamValue plain) {
    if (isSetting(id)) return lawOfParam(id).normalisedFromUnits(float(plain));
    if (id == kProgramParamId) return programCount() > 1 ? clampUnit(float(plain / (programCount() - 1))) : 0.0;
    return plain;
}

ParamValue KorVst3::getParamNormalized(ParamID id) {
    if (!core.engine) return 0.0;
    if (isSetting(id)) {
        WriterLock writers(&handshake);
        return lawOfParam(id).normalisedOf(parameterSetting(core.sound, int32_t(id)));
    }
    if (id == kProgramParamId) {
        WriterLock writers(&handshake);
        return plainParamToNormalized(id, core.currentProgram - 1);
    }
    int32_t channel = 0;
    int16_t controller = 0;
    if (midiTarget(id, channel, controller) && controller == kPitchBend) return 0.5;
    return 0.0;
}

// The host's copy of a value for the controller: the sound itself is
// changed only through process (or a state), never by a value read back
// from here, which may not name a setting exactly.
tresult KorVst3::setParamNormalized(ParamID, ParamValue) { return kResultOk; }

tresult KorVst3::setComponentHandler(IComponentHandler* handler) {
    if (handler == componentHandler) return kResultOk;
    if (handler) handler->addRef();
    if (componentHandler) componentHandler->release();
    componentHandler = handler;
    return kResultOk;
}

void KorVst3::releaseHandler() {
    if (componentHandler) componentHandler->release();
    componentHandler = nullptr;
}

// The editor's edits, on the host's UI thread, reach the host through its
// component handler alone; the core already plays them. They are not also
// output parameter changes of a block: a host that records both would
// write each edit into its automation twice.
void KorVst3::connectEditor() {
    core.editorCommand = runEditorCommand;
    core.host.context = this;
    core.host.beginEdit = [](void* c, int32_t index) {
        if (IComponentHandler* h = static_cast<KorVst3*>(c)->componentHandler) h->beginEdit(ParamID(index));
    };
    core.host.endEdit = [](void* c, int32_t index) {
        if (IComponentHandler* h = static_cast<KorVst3*>(c)->componentHandler) h->endEdit(ParamID(index));
    };
    core.host.parameterEdited = [](void* c, int32_t index, float value) {
        IComponentHandler* h = static_cast<KorVst3*>(c)->componentHandler;
        if (!h || !isSetting(ParamID(index))) return;
        // The value as the host reads it back: that of the setting played.
        const ConversionLaw& law = lawOfParam(ParamID(index));
        h->performEdit(ParamID(index), law.normalisedOf(settingOf(law, value)));
    };
    // The values, the "Names" text and the program's title all changed.
    core.host.displayChanged = [](void* c) {
        if (IComponentHandler* h = static_cast<KorVst3*>(c)->componentHandler)
            h->restartComponent(kParamValuesChanged | kParamTitlesChanged);
    };
    core.host.resize = [](void* c, int32_t width, int32_t height) {
        return resizeVst3View(static_cast<KorVst3*>(c)->view, width, height);
    };
}

// One editor at a time.
IPlugView* KorVst3::createView(FIDString name) {
    if (!core.engine || view || !name || std::strcmp(name, "editor") != 0) return nullptr;
    view = createVst3View({static_cast<IComponent*>(this), &core, &view, &hostChanged});
    return asPlugView(view);
}

// ---- IUnitInfo

tresult KorVst3::getUnitInfo(int32_t index, UnitInfo& info) {
    if (index != 0) return kInvalidArgument;
    info = {};
    info.id = kRootUnitId;
    info.parentUnitId = kNoParentUnitId;
    copyText(info.name, 128, kProductName);
    info.programListId = kFactoryList;
    return kResultOk;
}

tresult KorVst3::getProgramListInfo(int32_t index, ProgramListInfo& info) {
    if (index != 0) return kInvalidArgument;
    info = {};
    info.id = kFactoryList;
    copyText(info.name, 128, "Factory Programs");
    info.programCount = programCount();
    return kResultOk;
}

tresult KorVst3::getProgramName(ProgramListID list, int32_t index, String128 name) {
    if (list != kFactoryList || index < 0 || index >= programCount()) return kInvalidArgument;
    char text[kNameCapacity + 1] = {0};
    std::memcpy(text, core.programSlot(index + 1).programName, kNameCapacity);
    copyText(name, 128, text);
    return kResultOk;
}

tresult KorVst3::getUnitByBus(int32_t, int32_t, int32_t, int32_t, UnitID& unit) {
    unit = kRootUnitId;
    return kResultOk;
}

// ---- IMidiMapping

tresult KorVst3::getMidiControllerAssignment(int32_t bus, int16_t channel, int16_t controller, ParamID& id) {
    if (bus != 0 || channel < 0 || channel >= kChannels) return kResultFalse;
    for (int32_t slot = 0; slot < kMappedCount; ++slot)
        if (kMappedControllers[slot] == controller) {
            id = midiParamId(channel, slot);
            return kResultOk;
        }
    // The others arrive from every channel as one parameter each: the
    // engine ignores them unless one is learned.
    if (controller < 0 || controller >= 128) return kResultFalse;
    id = kLearnableParamBase + ParamID(controller);
    return kResultOk;
}

}  // namespace korvst3
