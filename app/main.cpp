// kor041 as a program of its own: the instrument on the platform's audio and
// MIDI (audio_system.h), its editor in a window of its own (app_window.h) or
// none (--no-gui), and the last session kept in the user's configuration
// folder (session_file.h).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#endif

#include "app_window.h"
#include "audio_system.h"
#include "data_path.h"
#include "host_state.h"
#include "options.h"
#include "session_file.h"

namespace {

using Clock = std::chrono::steady_clock;
// How long a change may wait before the session file has it.
constexpr auto kSaveInterval = std::chrono::seconds(2);

volatile std::sig_atomic_t stopRequested = 0;
void requestStop(int) { stopRequested = 1; }

int fail(const std::string& message, int code) {
    std::fprintf(stderr, "kor041: %s\n", message.c_str());
    return code;
}

// Writes the session whenever it differs from the one last written.
struct SessionKeeper {
    std::string path;
    std::string written;
    Clock::time_point lastLook = Clock::now();

    Session current(AppInstance& app, AudioSystem& audio) const {
        Session s;
        {
            WriterLock writers(app.core.handshake);   // the worker changes it
            s.program = app.core.currentProgram;
        }
        s.midiChannel = app.midiChannel.load();
        s.audioDevice = audio.audioDeviceName();
        s.bufferFrames = audio.ownsBufferSize() ? audio.bufferSize() : 0;
        s.state = captureHostState(app.core);
        return s;
    }
    // `atExit`: written whatever the file holds.
    void keep(AppInstance& app, AudioSystem& audio, bool atExit) {
        if (path.empty() || (!atExit && Clock::now() - lastLook < kSaveInterval)) return;
        lastLook = Clock::now();
        const Session s = current(app, audio);
        if (s.state.empty()) return;
        const std::string bytes = s.encode();
        if (!atExit && bytes == written) return;
        std::string error;
        if (writeSessionFile(path, s, error)) written = bytes;
        else std::fprintf(stderr, "kor041: the session was not saved: %s\n", error.c_str());
    }
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // A window program has no console of its own; started from one, it
    // writes its messages there.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
#endif
    Options options;
    std::string problem;
    if (!options.parse(argc, argv, problem)) return fail(problem, 2);
    if (options.help) {
        std::fputs(kUsageText, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kor041 %s\n", KOR_VERSION_TEXT);
        return 0;
    }

    // From here on a stop request ends the run the ordinary way, session saved.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);

    SessionKeeper keeper;
    keeper.path = options.statePath.empty() ? defaultSessionPath() : options.statePath;
    Session session;
    const SessionRead read = keeper.path.empty() ? SessionRead::missing : readSessionFile(keeper.path, session, problem);
    bool damaged = read == SessionRead::damaged;

    std::unique_ptr<AudioSystem> audio = createAudioSystem();
    if (!audio->open(session.audioDevice, problem)) return fail(problem, 1);

    static AppInstance app;   // large, and the audio thread's for the whole run
    app.exactPrograms = !options.lowLatency;
    if (!app.start(applicationDataPath().c_str(), audio->sampleRate())) {
        audio->close();
        return fail("the instrument could not be set up (out of memory?)", 1);
    }
    if (!damaged && !session.state.empty()) {
        damaged = !restoreHostState(app.core, session.state.data(), session.state.size());
        if (!damaged && session.program < app.core.numPrograms) {
            WriterLock writers(app.core.handshake);
            app.core.currentProgram = session.program;
        }
    }
    if (damaged) {
        std::fprintf(stderr, "kor041: %s is damaged (%s); starting with the default sound\n", keeper.path.c_str(),
                     problem.empty() ? "the sound in it was refused" : problem.c_str());
        session = Session();
    }
    app.midiChannel.store(options.channel >= 0 ? options.channel : session.midiChannel);
    if (session.bufferFrames > 0 && audio->ownsBufferSize() && read == SessionRead::loaded && !damaged)
        audio->chooseBufferSize(session.bufferFrames);
    if (!audio->start(app, options, problem)) {
        audio->close();
        app.stop();
        return fail(problem, 1);
    }
    bool quitPicked = false;
    std::unique_ptr<AppWindow> window;
    if (!options.noGui) {
        window = createAppWindow();
        AudioSystem* system = audio.get();
        const auto entries = [system, &quitPicked] {
            return appMenuEntries(app, *system, [&quitPicked] { quitPicked = true; });
        };
        if (!window->open(app, entries, problem)) {
            window.reset();
            audio->close();
            app.stop();
            return fail(problem, 1);
        }
    }
    if (read == SessionRead::loaded && !damaged) keeper.written = keeper.current(app, *audio).encode();
    uint32_t titled = ~0u;
    bool lost = false;
    while (!stopRequested && !quitPicked) {
        if (window) {
            if (!window->run(20)) break;
            const uint32_t changes = app.programChanges.load(std::memory_order_acquire) + app.core.redrawCounter.load();
            if (changes != titled) {
                titled = changes;
                window->setTitle(windowTitle(app.core));
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (audio->lost()) {
            lost = true;
            break;
        }
        keeper.keep(app, *audio, false);
    }
    keeper.keep(app, *audio, true);
    if (window) window->close();
    audio->close();
    app.stop();
    if (const uint32_t late = app.lateFrames.load())
        std::fprintf(stderr, "kor041: %u frames were played as silence, waiting for program changes\n", late);
    if (lost) return fail("the JACK server stopped", 1);
    return 0;
}
