#include "platform/av/playback/SdlAudioSink.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Console.h"

namespace av {

namespace {

// The sound system is the process's own, like the device it drives: once no device opened
// under a driver choice, later players do not probe it again (each probe of a machine without
// sound costs time and prints the sound library's complaints). Devices open and close on
// whichever thread needs them; SDL's audio calls are not safe side by side, so the probe's lock
// covers every open and close.
struct DeviceProbe {
    std::mutex mutex;
    std::optional<std::string> failedDriver;
    bool quietened = false;
};

DeviceProbe& probe() {
    static DeviceProbe p;
    return p;
}

void discardSoundLibraryMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA, which SDL loads when it tries that driver, prints its own complaints on standard error
// where there is no sound card (eight lines ending in "Unknown PCM default"). Its printer is one
// for the process, so it is turned off here, before SDL first loads the library; what did not
// open is reported once, in one line, by open().
void quietenSoundLibrary() {
    using Printer = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetPrinter = int (*)(Printer);
    // Kept loaded: the printer is part of the library's state, and SDL loads the same library.
    void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return;
    if (auto set = reinterpret_cast<SetPrinter>(::dlsym(alsa, "snd_lib_error_set_handler"))) set(&discardSoundLibraryMessage);
}

std::string driverChoice() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return driver ? driver : "";
}

}  // namespace

std::unique_ptr<AudioSink> AudioSink::openDefault(Pull pull) { return SdlAudioSink::open(std::move(pull)); }

// SDL frees its per-thread state (its error text) only for threads it started itself.
void AudioSink::releaseThreadState() { SDL_TLSCleanup(); }

std::unique_ptr<SdlAudioSink> SdlAudioSink::open(Pull pull) {
    std::lock_guard lock(probe().mutex);
    const std::string driver = driverChoice();
    if (probe().failedDriver == driver) return nullptr;
    if (!probe().quietened) {
        quietenSoundLibrary();
        probe().quietened = true;
    }
    std::string reason;
    auto sink = openDevice(std::move(pull), reason);
    if (!sink) {
        probe().failedDriver = driver;
        ns::Console::log("No sound output (" + reason + "): clips play without sound");
    }
    return sink;
}

std::unique_ptr<SdlAudioSink> SdlAudioSink::openDevice(Pull pull, std::string& reason) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlAudioSink> sink(new SdlAudioSink());
    sink->pull_ = std::move(pull);
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = &SdlAudioSink::callback;
    wanted.userdata = sink.get();
    SDL_AudioSpec got{};
    // SDL converts to whatever the device takes, so the callback always sees the format asked for.
    sink->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (sink->device_ == 0) {
        reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    sink->sampleRate_ = got.freq;
    SDL_PauseAudioDevice(sink->device_, 0);
    return sink;
}

SdlAudioSink::~SdlAudioSink() {
    if (device_ == 0) return;
    std::lock_guard lock(probe().mutex);
    // Closing waits for a running callback, so nothing calls pull_ after this.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioSink::callback(void* userdata, std::uint8_t* stream, int length) {
    auto* self = static_cast<SdlAudioSink*>(userdata);
    self->pull_(reinterpret_cast<std::int16_t*>(stream), length / static_cast<int>(sizeof(std::int16_t) * 2));
}

}  // namespace av
