/*
 * Opens a module, obtains AEffect records from its entry point and turns host actions into
 * dispatcher requests, while hostCallback answers the requests that come back. The two directions
 * meet in the record's resvd1 field, which create points at the PluginInstance so that a callback
 * can find its HostContext. The order is module open, create, openAt, start, processing, stop,
 * destroy, and the module must stay open until its instances are destroyed, since their functions
 * live in the library.
 */
#include "plugin_host.h"

#include <cstring>

namespace {

// The instance being created: its callbacks arrive before the host has had a
// chance to mark the record as its own.
thread_local PluginInstance* instanceBeingCreated = nullptr;

// The record's own link wins. While the entry point still runs, the record may be null or its
// resvd1 unset, so the thread's pending instance stands in. The result is null when neither is
// known, and callers need a default for that.
HostContext* contextOf(AEffect* effect) {
    if (effect && effect->resvd1) return &reinterpret_cast<PluginInstance*>(effect->resvd1)->context;
    if (instanceBeingCreated) return &instanceBeingCreated->context;
    return nullptr;
}

// strncpy fills the unused part with zeros, so ptr must have room for the full capacity even when
// the text is short.
void copyText(void* ptr, const char* text, size_t capacity) {
    if (!ptr) return;
    std::strncpy(static_cast<char*>(ptr), text, capacity - 1);
    static_cast<char*>(ptr)[capacity - 1] = 0;
}

constexpr size_t kSpareTextBytes = 512;   // room for modules that ignore the limit

}  // namespace

VstIntPtr hostCallback(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr,
                       float opt) {
    (void)index;
    (void)value;
    (void)opt;
    HostContext* context = contextOf(effect);
    switch (opcode) {
        case audioMasterVersion: return kVstVersion;
        case audioMasterCurrentId: return effect ? effect->uniqueID : 0;
        case audioMasterAutomate:
            if (context) ++context->automateCalls;
            return 0;
        // The answer is an integer, so a fractional rate loses its fraction: 44100.5 is reported
        // as 44100. Without a context the defaults match those of HostContext.
        case audioMasterGetSampleRate: return context ? VstIntPtr(context->sampleRate) : 44100;
        case audioMasterGetBlockSize: return context ? context->blockSize : 512;
        case audioMasterGetCurrentProcessLevel: return context ? context->processLevel : 0;
        case audioMasterGetVendorString: copyText(ptr, "kor", kVstMaxVendorStrLen); return 1;
        case audioMasterGetProductString: copyText(ptr, "korhost", kVstMaxProductStrLen); return 1;
        case audioMasterGetVendorVersion: return 1;
        case audioMasterCanDo: {
            const char* feature = static_cast<const char*>(ptr);
            if (!feature) return 0;
            static const char* const yes[] = {"sendVstEvents", "sendVstMidiEvent", "startStopProcess"};
            for (const char* f : yes)
                if (std::strcmp(feature, f) == 0) return 1;
            // In this interface -1 is a definite no, while 0 means don't know.
            return -1;
        }
        default: return 0;   // time info, idle, window and display requests: not offered
    }
}

bool PluginModule::open(const std::string& modulePath, std::string& error) {
    close();
    path = absolutePath(modulePath);
    if (path.empty()) {
        error = "no such module: " + modulePath;
        return false;
    }
    if (!library.open(path, error)) return false;
    entry = reinterpret_cast<EntryFn>(library.symbol("VSTPluginMain"));
    // Older modules export their entry point as plain main, so that name is tried second.
    if (!entry) entry = reinterpret_cast<EntryFn>(library.symbol("main"));
    if (!entry) {
        error = path + " exports neither VSTPluginMain nor main";
        library.close();
        return false;
    }
    return true;
}

void PluginModule::close() {
    library.close();
    // The pointer led into the library just unloaded; clearing it makes create refuse this module
    // until it is opened again.
    entry = nullptr;
}

bool PluginInstance::create(const PluginModule& module, std::string& error) {
    destroy();
    if (!module.entry) {
        error = "module not open";
        return false;
    }
    // Set only around the entry call, and per thread, so that creating instances on two threads at
    // once does not mix up their contexts.
    instanceBeingCreated = this;
    AEffect* created = module.entry(hostCallback);
    instanceBeingCreated = nullptr;
    if (!created) {
        error = "the module refused to create an instance";
        return false;
    }
    // The magic is tested before any other field is read, because the remaining fields mean
    // nothing without it.
    if (created->magic != kEffectMagic) {
        error = "the module's record does not carry the VST magic";
        return false;   // not ours to close: it may not be a record at all
    }
    if (!created->dispatcher || !created->processReplacing) {
        error = "the module's record lacks a dispatcher or processReplacing";
        return false;
    }
    // The renderer allocates one buffer per input and output from these counts, so negative or
    // huge values must stop here. By now the dispatcher is known to be present, so the record can
    // be closed through destroy.
    if (created->numInputs < 0 || created->numOutputs < 0 || created->numInputs > 64 ||
        created->numOutputs > 64) {
        error = "the module reports an impossible number of inputs or outputs";
        effect = created;
        destroy();
        return false;
    }
    effect = created;
    effect->resvd1 = reinterpret_cast<VstIntPtr>(this);
    return true;
}

void PluginInstance::destroy() {
    if (!effect) return;
    AEffect* closing = effect;
    // Cleared before effClose is sent, so a nested destroy or dispatch during closing finds no
    // instance. Callbacks still reach the context through resvd1.
    effect = nullptr;
    closing->dispatcher(closing, effClose, 0, 0, nullptr, 0.0f);
}

VstIntPtr PluginInstance::dispatch(int32_t opcode, int32_t index, VstIntPtr value, void* ptr,
                                   float opt) {
    if (!effect) return 0;
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

void PluginInstance::openAt(float sampleRate, int32_t blockSize) {
    context.sampleRate = sampleRate;
    context.blockSize = blockSize;
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effSetBlockSize, 0, blockSize);
    if (effect && effect->numPrograms > 0) selectProgram(0);
}

void PluginInstance::start() {
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
}

void PluginInstance::stop() {
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
}

bool PluginInstance::selectProgram(int32_t program) {
    if (!effect || program < 0 || program >= effect->numPrograms) return false;
    dispatch(effBeginSetProgram);
    dispatch(effSetProgram, 0, program);
    dispatch(effEndSetProgram);
    return true;
}

// The nominal size includes the terminator and must be at least 1. With 24, the module gets 536
// zeroed bytes; a text of 23 characters passes, while one of 24 sets overrun and is cut to 23.
std::string PluginInstance::text(int32_t opcode, int32_t index, size_t nominalSize, bool* overrun,
                                 VstIntPtr* result) {
    std::vector<char> buffer(nominalSize + kSpareTextBytes, 0);
    VstIntPtr r = dispatch(opcode, index, 0, buffer.data(), 0.0f);
    if (result) *result = r;
    // The search is bounded by the whole buffer, since a module may have left no terminator in it.
    size_t length = strnlen(buffer.data(), buffer.size());
    if (overrun) *overrun = length >= nominalSize;
    if (length >= nominalSize) length = nominalSize - 1;
    return std::string(buffer.data(), length);
}
