// Public API: the output device, configuration, versions and error codes.
#include "audio/include/AudioDiagnostics.h"
#include "audio/include/bass.h"
#include "audio/internal/ApiGuard.h"
#include "audio/internal/Channel.h"
#include "audio/internal/Config.h"
#include "audio/internal/PlaybackDevice.h"

#include <mutex>

using namespace corvanel::audio;

namespace {
// Held by both calls so two callers cannot both find no device and each open one, nor free a
// device while another is being opened.
std::mutex initLock; // BASS_Init and BASS_Free against each other
}

namespace corvanel::audio {

// With no current device the device counters keep their defaults and only contendedLocks is
// filled; nanoseconds become seconds, e.g. 2500000000 gives 2.5.
AudioDiagnostics audioDiagnostics() {
    AudioDiagnostics d;
    if (auto device = currentDevice()) {
        d.callbacks = device->callbacks;
        d.underruns = device->underruns;
        d.callbackSeconds = static_cast<double>(device->callbackNanos) * 1e-9;
        d.updateCycles = device->updateCycles();
        d.updateCpuSeconds = static_cast<double>(device->updateCpuNanos()) * 1e-9;
    }
    d.contendedLocks = contendedLocks();
    return d;
}

} // namespace corvanel::audio

extern "C" {

// The flags, window and class arguments are ignored; a second init without BASS_Free fails with
// BASS_ERROR_ALREADY.
BOOL BASS_Init(int device, DWORD freq, DWORD, void*, const void*) {
    return apiCall<BOOL>(FALSE, [&]() -> BOOL {
        std::lock_guard guard(initLock);
        if (currentDevice())
            return fail<BOOL>(BASS_ERROR_ALREADY, FALSE);
        // -1 and 1: the default output; 0: no sound (played silently, in real time).
        if (device < -1 || device > 1)
            return fail<BOOL>(BASS_ERROR_DEVICE, FALSE);
        // 0 means 44100; the accepted range is 8000 to 192000 inclusive, so 48000 passes and 4000
        // fails with BASS_ERROR_FREQ.
        if (freq == 0)
            freq = 44100;
        if (freq < 8000 || freq > 192000)
            return fail<BOOL>(BASS_ERROR_FREQ, FALSE);
        // device 0 opens a silent device; when opening fails, FALSE is returned without calling
        // fail here.
        auto opened = PlaybackDevice::open(freq, device == 0);
        if (!opened)
            return FALSE;
        setCurrentDevice(std::move(opened));
        return TRUE;
    });
}

BOOL BASS_Free(void) {
    return apiCall<BOOL>(FALSE, [&]() -> BOOL {
        std::lock_guard guard(initLock);
        auto device = currentDevice();
        if (!device)
            return fail<BOOL>(BASS_ERROR_INIT, FALSE);
        // Cleared before shutdown, so calls arriving during teardown find no device and fail with
        // BASS_ERROR_INIT.
        setCurrentDevice(nullptr);
        device->shutdown();
        // Every registered object is taken out of the registry and released in two passes:
        // channels, then all the rest.
        auto objects = takeAllObjects();
        // Channels first: their free hooks may still reach the other objects.
        for (auto& [handle, object] : objects)
            if (dynamic_cast<Channel*>(object.get()))
                object->onRelease();
        for (auto& [handle, object] : objects)
            if (!dynamic_cast<Channel*>(object.get()))
                object->onRelease();
        return TRUE;
    });
}

BOOL BASS_Start(void) {
    return apiCall<BOOL>(FALSE, [&]() -> BOOL {
        auto device = currentDevice();
        if (!device)
            return fail<BOOL>(BASS_ERROR_INIT, FALSE);
        device->start();
        return TRUE;
    });
}

BOOL BASS_Stop(void) {
    return apiCall<BOOL>(FALSE, [&]() -> BOOL {
        auto device = currentDevice();
        if (!device)
            return fail<BOOL>(BASS_ERROR_INIT, FALSE);
        device->stop();
        return TRUE;
    });
}

BOOL BASS_SetConfig(DWORD option, DWORD value) {
    return apiCall<BOOL>(FALSE, [&]() -> BOOL {
        // An option or value that setConfigValue refuses is reported as BASS_ERROR_ILLPARAM.
        return setConfigValue(option, value) ? TRUE : fail<BOOL>(BASS_ERROR_ILLPARAM, FALSE);
    });
}

DWORD BASS_GetConfig(DWORD option) {
    // The failure value is -1 as a DWORD, 0xFFFFFFFF.
    return apiCall<DWORD>(static_cast<DWORD>(-1), [&]() -> DWORD {
        if (!knownConfigOption(option))
            return fail<DWORD>(BASS_ERROR_ILLPARAM, static_cast<DWORD>(-1));
        return configValue(option);
    });
}

int BASS_ErrorGetCode(void) {
    // Read directly, outside apiCall, returning the code stored by the last call that set one.
    return lastError();
}

DWORD BASS_GetVersion(void) {
    // This and the FX and mixer version queries all report the same CORVANEL_AUDIO_VERSION.
    return CORVANEL_AUDIO_VERSION;
}
DWORD BASS_FX_GetVersion(void) {
    return CORVANEL_AUDIO_VERSION;
}
DWORD BASS_Mixer_GetVersion(void) {
    return CORVANEL_AUDIO_VERSION;
}

} // extern "C"
