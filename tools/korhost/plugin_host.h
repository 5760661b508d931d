#pragma once
// Loads a VST 2.4 module through its entry point and drives instances of it
// through the AEffect record only, as any host does.
#include <cstdint>
#include <string>
#include <vector>
#include "vst2_abi.h"
#include "platform.h"

// One module file, opened once; any number of instances come from it.
struct PluginModule {
    using EntryFn = AEffect* (*)(AudioMasterCallback);

    LoadedLibrary library;
    EntryFn entry = nullptr;
    std::string path;          // absolute: the module finds its data beside itself

    bool open(const std::string& modulePath, std::string& error);
    void close();
};

// What the host tells an instance about itself through the callback.
struct HostContext {
    float sampleRate = 44100.0f;
    int32_t blockSize = 512;
    int32_t processLevel = 1;  // 1 user thread, 2 real-time, 4 offline
    int32_t automateCalls = 0; // parameter changes the instance reported
};

// One instance of a module. Not copyable: the instance keeps a pointer to it.
struct PluginInstance {
    AEffect* effect = nullptr;
    HostContext context;

    PluginInstance() = default;
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;
    ~PluginInstance() { destroy(); }

    // Calls the entry point and checks the record; no request is sent yet.
    bool create(const PluginModule& module, std::string& error);
    // effClose; the record is the module's to free, so it is forgotten here.
    void destroy();

    VstIntPtr dispatch(int32_t opcode, int32_t index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);

    // effOpen, effSetSampleRate, effSetBlockSize, then program 0 between
    // effBeginSetProgram and effEndSetProgram, as hosts do at load: it is the
    // state a module expects before any other program request.
    void openAt(float sampleRate, int32_t blockSize);
    // effMainsChanged 1, effStartProcess / effStopProcess, effMainsChanged 0.
    void start();
    void stop();
    // Program change bracketed like a host's; false (and nothing sent) when
    // the number is outside the module's programs.
    bool selectProgram(int32_t program);

    // Text requests with buffers of the sizes hosts give. The buffer has
    // spare room behind its nominal size and is cut to a terminated text, so a
    // module that writes too much is caught rather than trusted; `overrun`
    // (if given) reports that it wrote past the nominal size.
    std::string text(int32_t opcode, int32_t index, size_t nominalSize, bool* overrun = nullptr,
                     VstIntPtr* result = nullptr);
};

// Host answers to the instance's callback.
VstIntPtr hostCallback(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr,
                       float opt);
