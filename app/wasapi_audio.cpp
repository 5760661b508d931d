// Audio through WASAPI in shared mode on the device chosen in the menu (the
// system's default at first), MIDI from one winmm input device. The
// device's event wakes a render thread of our own; after the wake-up it
// only renders and copies. Without any device the program still runs, its
// window open, silent until a device is chosen.
#include <initguid.h>
#include <windows.h>
#include <audioclient.h>
#include <functiondiscoverykeys_devpkey.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "audio_system.h"
#include "winmm_midi.h"

namespace {

// REFERENCE_TIME is a 64-bit count, which the multiplication by a frame count in openDevice
// depends on: 16384 frames times this constant is far beyond 32 bits.
constexpr REFERENCE_TIME kUnitsPerSecond = 10000000;   // 100 ns units
constexpr int32_t kDefaultBufferFrames = 512;

// Taking the pointer by reference lets it be cleared for the caller, so a repeated release does
// nothing and a null `client` can stand for "no device open" throughout the class.
template <typename T>
void release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// The length -1 makes the API count the terminating zero, so n is one more than the text: "abc"
// gives n = 4 and a string of 3. Null, empty or unconvertible text gives an empty string.
std::string narrow(const wchar_t* text) {
    if (!text) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n - 1 : 0), '\0');
    // The n-th byte written is a zero, which lands on the string's own terminator.
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    return out;
}

// Returns an empty name when the property can't be read. The string belongs to the PROPVARIANT, so
// it is converted before PropVariantClear frees it.
std::string friendlyName(IMMDevice* device) {
    IPropertyStore* store = nullptr;
    std::string name;
    if (SUCCEEDED(device->OpenPropertyStore(STGM_READ, &store))) {
        PROPVARIANT value;
        PropVariantInit(&value);
        if (SUCCEEDED(store->GetValue(PKEY_Device_FriendlyName, &value)) && value.vt == VT_LPWSTR)
            name = narrow(value.pwszVal);
        PropVariantClear(&value);
        store->Release();
    }
    return name;
}

// The render thread reads the interfaces, the format fields and the event without a lock. Code
// that replaces them, as chooseAudioDevice does, must join that thread through stopStream first;
// `running` is the flag the two sides share meanwhile.
class WasapiAudio final : public AudioSystem {
public:
    WasapiAudio() { comReady = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)); }
    ~WasapiAudio() override {
        // The COM interfaces must be released before CoUninitialize, and that call may only
        // balance a CoInitializeEx that succeeded.
        close();
        if (comReady) CoUninitialize();
    }

    // Succeeds even when no device opens: openDevice then leaves `client` null, which the other
    // methods read as silence. No sound starts here, as the stream also needs the instance given
    // to start.
    bool open(const std::string& audioDevice, std::string&) override {
        wantedDevice = audioDevice;
        openDevice();
        return true;
    }
    float sampleRate() const override { return rate; }

    bool start(AppInstance& owner, const Options& options, std::string& error) override {
        if (!options.audioTo.empty() || !options.midiFrom.empty()) {
            error = "--to and --from name JACK ports; on Windows the menu chooses the devices";
            return false;
        }
        app = &owner;
        // Index 0 opens the first MIDI input at once; -1 only hands over the instance, so that a
        // later menu choice can open one.
        midi.open(owner, options.connect ? 0 : -1);
        startStream();
        return true;
    }

    // The render thread and then the MIDI input stop before the instance pointer is cleared,
    // because both use it. stopStream returns early when no stream runs, so suspend is called here
    // as well.
    void close() override {
        stopStream();
        midi.close();
        if (app) app->suspend();
        app = nullptr;
        closeDevice();
    }
    bool lost() const override { return false; }

    std::vector<DeviceChoice> audioDevices() override {
        std::vector<DeviceChoice> out;
        IMMDeviceEnumerator* devices = enumerator();
        IMMDeviceCollection* all = nullptr;
        UINT count = 0;
        if (devices && SUCCEEDED(devices->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &all)) &&
            SUCCEEDED(all->GetCount(&count))) {
            for (UINT i = 0; i < count; ++i) {
                IMMDevice* device = nullptr;
                if (FAILED(all->Item(i, &device))) continue;
                const std::string name = friendlyName(device);
                out.push_back({name, client && name == deviceName});
                device->Release();
            }
        }
        release(all);
        release(devices);
        return out;
    }
    // The order matters: the thread is joined before its interfaces are released, and the new
    // device's rate is known before startStream compares it with the instance's. Before start has
    // been called, the last step does nothing.
    bool chooseAudioDevice(const std::string& name) override {
        stopStream();
        closeDevice();
        wantedDevice = name;
        openDevice();
        startStream();
        return client != nullptr;
    }
    std::string audioDeviceName() override { return client ? deviceName : wantedDevice; }

    std::vector<int32_t> bufferSizes() override { return {128, 256, 512, 1024, 2048}; }
    int32_t bufferSize() override { return bufferFrames; }
    // Sizes from 16 to 16384 frames are accepted, not just those bufferSizes lists. WASAPI fixes
    // the buffer at Initialize, so an open device has to be reopened; without one the size waits
    // for the next open.
    bool chooseBufferSize(int32_t frames) override {
        if (frames < 16 || frames > 16384) return false;
        bufferFrames = frames;
        if (!client) return true;
        return chooseAudioDevice(wantedDevice);
    }

    bool ownsBufferSize() const override { return true; }

    std::vector<DeviceChoice> midiSources() override { return midi.sources(); }
    bool toggleMidiSource(const std::string& name) override { return midi.choose(name); }

private:
    IMMDeviceEnumerator* enumerator() {
        IMMDeviceEnumerator* devices = nullptr;
        if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                    reinterpret_cast<void**>(&devices))))
            return nullptr;
        return devices;
    }

    // Gives the first active output whose friendly name matches, or the system's default when no
    // name is wanted or none matches. The caller owns the returned reference and must release it;
    // null means there is no device at all.
    IMMDevice* findDevice() {
        IMMDeviceEnumerator* devices = enumerator();
        if (!devices) return nullptr;
        IMMDevice* found = nullptr;
        IMMDeviceCollection* all = nullptr;
        UINT count = 0;
        if (!wantedDevice.empty() && SUCCEEDED(devices->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &all)) &&
            SUCCEEDED(all->GetCount(&count))) {
            for (UINT i = 0; i < count && !found; ++i) {
                IMMDevice* device = nullptr;
                if (FAILED(all->Item(i, &device))) continue;
                if (friendlyName(device) == wantedDevice) found = device;
                else device->Release();
            }
        }
        release(all);
        if (!found) devices->GetDefaultAudioEndpoint(eRender, eConsole, &found);
        devices->Release();
        return found;
    }

    void openDevice() {
        IMMDevice* device = findDevice();
        if (!device) {
            std::fprintf(stderr, "kor041: no audio output device; choose one in the menu\n");
            return;
        }
        deviceName = friendlyName(device);
        WAVEFORMATEX* format = nullptr;
        // The length is asked for in time, reckoned at 48 kHz: 512 frames give 5120000000 / 48000
        // = 106666 units, about 10.7 ms.
        const REFERENCE_TIME duration = REFERENCE_TIME(bufferFrames) * kUnitsPerSecond / 48000;
        bool ok = SUCCEEDED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                             reinterpret_cast<void**>(&client))) &&
                  SUCCEEDED(client->GetMixFormat(&format));
        if (ok) {
            channels = format->nChannels;
            rate = float(format->nSamplesPerSec);
            // The cast alone reads nothing. SubFormat lies beyond a plain WAVEFORMATEX, so it is
            // read only once the tag says the format is extensible.
            const auto* extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format);
            // An extensible format's sub-format GUID starts with the plain format tag.
            isFloat = format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT ||
                      (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && extensible->SubFormat.Data1 == WAVE_FORMAT_IEEE_FLOAT);
            // renderLoop writes 32-bit floats or 16-bit integers, so another sample width, such as
            // 24 bits, is refused here. The zero after the duration is the period, which shared
            // mode requires to be 0.
            ok = (isFloat ? format->wBitsPerSample == 32 : format->wBitsPerSample == 16) && channels >= 1 &&
                 SUCCEEDED(client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, duration, 0,
                                              format, nullptr));
        }
        // GetMixFormat allocated this block and Initialize reads it, so it is freed only now, on
        // success and failure alike.
        if (format) CoTaskMemFree(format);
        device->Release();
        UINT32 frames = 0;
        // An auto-reset event, initially unset: each signal lets one wait through and then clears
        // itself. It must be attached before the client is started, since the stream was
        // initialised with the event flag.
        wake = ok ? CreateEventA(nullptr, FALSE, FALSE, nullptr) : nullptr;
        ok = ok && wake && SUCCEEDED(client->SetEventHandle(wake)) && SUCCEEDED(client->GetBufferSize(&frames)) &&
             SUCCEEDED(client->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&render)));
        // A failure may come after some interfaces exist; closeDevice copes with any mixture and
        // leaves `client` null.
        if (!ok) {
            std::fprintf(stderr, "kor041: the audio device \"%s\" would not open\n", deviceName.c_str());
            closeDevice();
            return;
        }
        // WASAPI may grant a different size from the one requested, so the render loop works from
        // this figure and not from bufferFrames.
        deviceFrames = int32_t(frames);
    }

    void closeDevice() {
        release(render);
        release(client);
        if (wake) CloseHandle(wake);
        wake = nullptr;
    }

    void startStream() {
        if (!client || !app || running.load()) return;
        // The rate changes before resume and before the thread exists, so no block is rendered at
        // the old rate.
        if (app->core.sampleRate != rate) app->changeRate(rate);
        app->resume();
        // Set before the thread is created, as renderLoop would otherwise see false and return at
        // once.
        running.store(true);
        thread = std::thread([this] { renderLoop(); });
        client->Start();
    }

    void stopStream() {
        if (!running.load()) return;
        running.store(false);
        // Wakes the thread so that it sees the cleared flag now instead of at the end of its 200
        // ms wait. The join must precede Stop and any release of the interfaces.
        if (wake) SetEvent(wake);
        if (thread.joinable()) thread.join();
        if (client) client->Stop();
        if (app) app->suspend();
    }

    // The render thread: woken by the device, it fills what the device has room for.
    void renderLoop() {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
        while (running.load()) {
            // The timeout lets the loop look at `running` again even if the device stops
            // signalling.
            WaitForSingleObject(wake, 200);
            UINT32 padding = 0;
            if (FAILED(client->GetCurrentPadding(&padding))) continue;
            // Padding is what is still queued to play: with 1056 frames of buffer and 480 queued,
            // 576 can be written.
            int32_t room = deviceFrames - int32_t(padding);
            while (room > 0) {
                // `left` and `right` hold kChunk frames, so a larger room is filled in pieces:
                // 2500 frames go as 1024, 1024 and 452.
                const int32_t n = room < kChunk ? room : kChunk;
                BYTE* data = nullptr;
                if (FAILED(render->GetBuffer(UINT32(n), &data))) break;
                app->takeIncoming();
                app->render(left, right, n);
                if (isFloat) {
                    auto* out = reinterpret_cast<float*>(data);
                    for (int32_t i = 0; i < n; ++i)
                        for (int32_t c = 0; c < channels; ++c)
                            out[i * channels + c] = c == 0 ? left[i] : c == 1 ? right[i] : 0.0f;
                } else {
                    auto* out = reinterpret_cast<int16_t*>(data);
                    for (int32_t i = 0; i < n; ++i)
                        for (int32_t c = 0; c < channels; ++c) {
                            float v = c == 0 ? left[i] : c == 1 ? right[i] : 0.0f;
                            // The conversion to int16_t is undefined outside its range, so peaks
                            // are clamped first; 1.0 becomes 32767 and -1.0 becomes -32767.
                            v = v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v;
                            out[i * channels + c] = int16_t(v * 32767.0f);
                        }
                }
                render->ReleaseBuffer(UINT32(n), 0);
                room -= n;
            }
        }
        CoUninitialize();
    }

    static constexpr int32_t kChunk = 1024;
    bool comReady = false;
    std::string wantedDevice;
    std::string deviceName;
    IAudioClient* client = nullptr;
    IAudioRenderClient* render = nullptr;
    HANDLE wake = nullptr;
    float rate = 48000.0f;
    int32_t channels = 2;
    bool isFloat = true;
    int32_t deviceFrames = 0;
    int32_t bufferFrames = kDefaultBufferFrames;
    AppInstance* app = nullptr;
    std::atomic<bool> running{false};
    std::thread thread;
    float left[kChunk];
    float right[kChunk];
    WinmmMidiInput midi;
};

}  // namespace

std::unique_ptr<AudioSystem> createAudioSystem() { return std::make_unique<WasapiAudio>(); }
