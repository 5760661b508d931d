#pragma once
// The one object a host holds of the plug-in: component, audio processor,
// edit controller, unit information and MIDI mapping over one core (the
// single-component form). What the host's audio side calls (the component,
// the processor) is in kor_vst3.cpp; what its controller side calls (the
// parameters and their texts, the programs, the MIDI mapping, the component
// handler, the editor) in vst3_controller.cpp.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "audio_requests.h"
#include "block_render.h"
#include "handshake.h"
#include "kor_vst3.h"
#include "numeric.h"
#include "output_changes.h"
#include "ref_count.h"
#include "synth_core.h"
#include "vst3_abi.h"

class Vst3View;

namespace korvst3 {

constexpr int32_t kEventBatch = 4096;
constexpr int32_t kMaxPoints = 2048;   // parameter points of one block taken; more wait for none

// A point of a parameter queue, in the block's order.
struct Point {
    int32_t offset;
    vst3::ParamID id;
    double value;
};

class KorVst3 final : public vst3::IComponent, public vst3::IAudioProcessor, public vst3::IEditController,
                      public vst3::IUnitInfo, public vst3::IMidiMapping {
public:
    using tresult = vst3::tresult;
    using TBool = vst3::TBool;
    using ParamID = vst3::ParamID;
    using ParamValue = vst3::ParamValue;

    KorVst3() = default;
    ~KorVst3() { shutDown(); }

    // ---- FUnknown
    tresult queryInterface(const vst3::TUID iid, void** object) override;
    uint32_t addRef() override { return refs.add(); }
    uint32_t release() override { return refs.release(this); }

    // ---- IPluginBase (the component's and the controller's: one object)
    tresult initialize(vst3::FUnknown*) override;
    tresult terminate() override;

    // ---- IComponent
    tresult getControllerClassId(vst3::TUID classId) override;
    tresult setIoMode(int32_t) override { return vst3::kResultOk; }
    int32_t getBusCount(int32_t type, int32_t direction) override;
    tresult getBusInfo(int32_t type, int32_t direction, int32_t index, vst3::BusInfo& info) override;
    tresult getRoutingInfo(vst3::RoutingInfo&, vst3::RoutingInfo&) override { return vst3::kNotImplemented; }
    tresult activateBus(int32_t type, int32_t direction, int32_t index, TBool) override;
    tresult setActive(TBool state) override;
    tresult setState(vst3::IBStream* stream) override;
    tresult getState(vst3::IBStream* stream) override;

    // ---- IAudioProcessor
    tresult setBusArrangements(vst3::SpeakerArrangement*, int32_t numIns, vst3::SpeakerArrangement* outputs,
                               int32_t numOuts) override;
    tresult getBusArrangement(int32_t direction, int32_t index, vst3::SpeakerArrangement& arrangement) override;
    tresult canProcessSampleSize(int32_t size) override;
    uint32_t getLatencySamples() override { return 0; }
    tresult setupProcessing(vst3::ProcessSetup& setup) override;
    tresult setProcessing(TBool state) override;
    tresult process(vst3::ProcessData& data) override;
    uint32_t getTailSamples() override;

    // ---- IEditController
    tresult setComponentState(vst3::IBStream* stream) override;
    int32_t getParameterCount() override;
    tresult getParameterInfo(int32_t index, vst3::ParameterInfo& info) override;
    tresult getParamStringByValue(ParamID id, ParamValue x, vst3::String128 text) override;
    tresult getParamValueByString(ParamID id, vst3::char16* text, ParamValue& x) override;
    ParamValue normalizedParamToPlain(ParamID id, ParamValue x) override;
    ParamValue plainParamToNormalized(ParamID id, ParamValue plain) override;
    ParamValue getParamNormalized(ParamID id) override;
    tresult setParamNormalized(ParamID, ParamValue) override;
    tresult setComponentHandler(vst3::IComponentHandler* handler) override;
    vst3::IPlugView* createView(vst3::FIDString name) override;

    // ---- IUnitInfo: one unit with the factory programs
    int32_t getUnitCount() override { return 1; }
    tresult getUnitInfo(int32_t index, vst3::UnitInfo& info) override;
    int32_t getProgramListCount() override { return 1; }
    tresult getProgramListInfo(int32_t index, vst3::ProgramListInfo& info) override;
    tresult getProgramName(vst3::ProgramListID list, int32_t index, vst3::String128 name) override;
    tresult getProgramInfo(vst3::ProgramListID, int32_t, const char*, vst3::String128) override {
        return vst3::kResultFalse;
    }
    tresult hasProgramPitchNames(vst3::ProgramListID, int32_t) override { return vst3::kResultFalse; }
    tresult getProgramPitchName(vst3::ProgramListID, int32_t, int16_t, vst3::String128) override {
        return vst3::kResultFalse;
    }
    vst3::UnitID getSelectedUnit() override { return vst3::kRootUnitId; }
    tresult selectUnit(vst3::UnitID id) override {
        return id == vst3::kRootUnitId ? vst3::kResultOk : vst3::kResultFalse;
    }
    tresult getUnitByBus(int32_t, int32_t, int32_t, int32_t, vst3::UnitID& unit) override;
    tresult setUnitProgramData(int32_t, int32_t, vst3::IBStream*) override { return vst3::kNotImplemented; }

    // ---- IMidiMapping
    tresult getMidiControllerAssignment(int32_t bus, int16_t channel, int16_t controller, ParamID& id) override;

    // On the audio thread, inside process: setting `index` moved to the
    // normalised `value` at frame `offset` of the block, without the host
    // asking; the host hears it as an output parameter change of this block.
    void reportFromAudioThread(int32_t offset, int32_t index, double value) { outputChanges.add(offset, index, value); }

private:

    vst3::RefCount refs;
    int32_t initialized = 0;
    SynthCore core{};
    Handshake handshake;
    float paramStorage[kParams] = {};
    std::atomic<uint8_t> suspended{1};
    std::atomic<bool> offline{false};
    AudioRequests requests;
    RequestClient requestClient{};
    vst3::IComponentHandler* componentHandler = nullptr;
    Vst3View* view = nullptr;   // the open editor's (UI thread), cleared when it goes
    std::atomic<uint8_t> hostChanged{0};
    QueuedEvent events[kEventBatch];
    Point points[kMaxPoints];
    OutputChanges outputChanges;

    int32_t programCount() const { return core.numPrograms > 1 ? core.numPrograms - 1 : 0; }
    // The bank slot of a program parameter's value (the factory programs
    // follow the user program, slot 0).
    int32_t programOf(double x) const {
        const int32_t n = programCount();
        if (n <= 0) return 1;
        return 1 + int32_t(std::floor(double(clampUnit(float(x))) * (n - 1) + 0.5));
    }

    void shutDown();
    // The controller side's part of initialize and shutDown.
    void connectEditor();
    void releaseHandler();

    static bool readAll(vst3::IBStream* stream, std::vector<uint8_t>& bytes);
    void performRequest(const AudioRequest& request, ChangeBy by);
    bool namesAnotherSetting(int32_t index, float value);
    void keepValuesToReport();
    static void performRealTime(void* context, const AudioRequest& request, const uint8_t*);
    static void performOffline(void* context, const AudioRequest& request, const uint8_t*);
    void requestFromAudioThread(const AudioRequest& request);

    int32_t gatherPoints(vst3::IParameterChanges* changes, int32_t frames);
    void takePoint(BlockRender& block, const Point& point);
};

}  // namespace korvst3
