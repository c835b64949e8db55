#include "engine/StreamChain.h"
#include "engine/TempoTuning.h"

#include "base/TextCodec.h"
#include "dsp/CorvanelError.h"
#include "audio/include/PlaybackLead.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace corvanel {

namespace {

constexpr DWORD kOpenFlags = BASS_UNICODE | BASS_STREAM_DECODE; // 0x80200000
constexpr char kTagSeparator = '\x1e';
// How far the playback stream renders ahead of the device: what a change waits for. More than
// two device periods, so that a late render thread does not starve the device (see the
// latency budget in docs/architecture.md).
constexpr DWORD kPlaybackLeadMilliseconds = 50;
constexpr const char* kUnsupportedFormat = "対応していないファイル形式です";
constexpr const char* kNotStereo = "モノラルや5.1ch音源には対応していません.(Ch=%d)";

// From the last "." of the file name on, dot included; empty if the name has none.
std::string_view Extension(std::string_view path) {
#ifdef _WIN32
    const std::size_t nameStart = path.find_last_of("/\\:");
#else
    const std::size_t nameStart = path.find_last_of('/');
#endif
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || (nameStart != std::string_view::npos && dot < nameStart))
        return {};
    return path.substr(dot);
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

constexpr const char* kChainNotMade = "この音源を処理する準備ができません（%s: error %d）";

// Every handle the chain makes is checked: a stream that was not made would otherwise read as
// one that has ended.
template <typename Handle> Handle Made(Handle handle, const char* what) {
    if (handle == 0) {
        char message[160];
        std::snprintf(message, sizeof message, kChainNotMade, what, BASS_ErrorGetCode());
        throw CorvanelError(message);
    }
    return handle;
}

void StopAndFree(HSTREAM handle) {
    if (handle == 0)
        return;
    BASS_ChannelStop(handle);
    BASS_StreamFree(handle);
}

} // namespace

StreamChain::StreamChain(OutputTap& viewStream) : FViewStream(viewStream) {}

StreamChain::~StreamChain() {
    ReleaseChain();
}

void StreamChain::ReleaseChain() {
    // The playback stream first: once it is freed the renderer is called no more.
    StopAndFree(dwOutStream());
    StopAndFree(dwFxStream());
    StopAndFree(dwStream());
    FLive.reset();
}

void StreamChain::Play(const ChainControls& controls) {
    Build(ChainMode::Playback, controls);
}

void StreamChain::BuildForExport(const ChainControls& controls) {
    Build(ChainMode::Export, controls);
}

void StreamChain::Build(ChainMode mode, const ChainControls& controls) {
    const bool playback = mode == ChainMode::Playback;

    // A paused playback resumes where it was heard.
    if (playback && FLive && BASS_ChannelIsActive(dwOutStream()) == BASS_ACTIVE_PAUSED) {
        BASS_ChannelPlay(dwOutStream(), FALSE);
        return;
    }

    // Stopping takes each stream's render lock: once freed, neither routine can run, and the
    // queues may be emptied here directly.
    ReleaseChain();
    FProcessor.HistoryQueue().Clear();
    FProcessor.TailQueue().Clear();
    FProcessor.SoundQueue().Clear();
    FViewStream.Clear();

    // The name's bytes as they are, also where they are not UTF-8.
    const std::u16string path = PathToUtf16(controls.Path);
    HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, kOpenFlags);
    if (stream == 0) {
        const std::string_view ext = Extension(controls.Path);
        if (EqualsIgnoringAsciiCase(ext, ".aac") || EqualsIgnoringAsciiCase(ext, ".mp4") ||
            EqualsIgnoringAsciiCase(ext, ".m4a"))
            stream = BASS_AAC_StreamCreateFile(FALSE, path.c_str(), 0, 0, kOpenFlags);
        else if (EqualsIgnoringAsciiCase(ext, ".wma"))
            stream = BASS_WMA_StreamCreateFile(FALSE, path.c_str(), 0, 0, kOpenFlags);
    }
    FStream.store(stream, std::memory_order_relaxed);
    if (stream == 0)
        throw CorvanelError(kUnsupportedFormat);

    FChInfo = BASS_CHANNELINFO{};
    BASS_ChannelGetInfo(stream, &FChInfo);
    if (FChInfo.chans != 2) {
        char message[128];
        std::snprintf(message, sizeof message, kNotStereo, static_cast<int>(FChInfo.chans));
        throw CorvanelError(message);
    }
    FProcessor.SetSourceRate(FChInfo.freq);

    ReadTags();

    if (playback) {
        // The tempo stream is pulled by the live renderer, which hands the playback stream
        // what is heard next: see LiveRender.h.
        FFxStream.store(Made(BASS_FX_TempoCreate(stream, BASS_STREAM_DECODE), "tempo"),
                        std::memory_order_relaxed);
        TuneTempoStream(dwFxStream(), FParams);
        FLive = std::make_unique<LiveRender>(dwFxStream(), FParams, FChInfo.freq);
        FOutStream.store(
            Made(BASS_StreamCreate(FChInfo.freq, 2, 0, &LiveRender::Proc, FLive.get()), "output"),
            std::memory_order_relaxed);
        audio::setPlaybackLead(dwOutStream(), kPlaybackLeadMilliseconds);
        Made(BASS_ChannelSetDSP(dwOutStream(), &ViewProc, &FViewStream, 0), "scope");
        SetVolume(controls.Volume);
        BASS_ChannelPlay(dwOutStream(), TRUE);
    } else {
        FFxStream.store(Made(BASS_FX_TempoCreate(stream, BASS_STREAM_DECODE), "tempo"),
                        std::memory_order_relaxed);
        FOutStream.store(
            Made(BASS_StreamCreate(FChInfo.freq, 2, BASS_STREAM_DECODE, STREAMPROC_PUSH, nullptr),
                 "output"),
            std::memory_order_relaxed);
        TuneTempoStream(dwFxStream(), FParams);
    }

    BASS_SetConfig(BASS_CONFIG_ENCODE_QUEUE, 0);
}

void StreamChain::StopPlayback() {
    BASS_ChannelStop(dwOutStream());
    BASS_ChannelStop(dwFxStream());
}

void StreamChain::ReadTags() {
    FChTag.Clear();
    FChTag.SetNameValueSeparator(kTagSeparator);
    static constexpr const char* kFields[][2] = {{"TITLE", "%TITL"},
                                                 {"ARTIST", "%ARTI"},
                                                 {"ALBUM", "%ALBM"},
                                                 {"GENRE", "%GNRE"},
                                                 {"YEAR", "%YEAR"}};
    for (const auto& field : kFields)
        FChTag.Add(std::string(field[0]) + kTagSeparator + field[1]);
    const std::string format = Utf8ToAnsi(FChTag.Text());
    const char* expanded = TAGS_Read(dwStream(), format.c_str());
    FChTag.SetText(AnsiToUtf8(expanded != nullptr ? expanded : ""));
}

void StreamChain::Pause() {
    BASS_ChannelPause(dwOutStream());
}

void StreamChain::Seek(float seconds) {
    const QWORD bytes = BASS_ChannelSeconds2Bytes(dwStream(), static_cast<double>(seconds));
    if (FLive)
        FLive->Seek(bytes);
    else
        BASS_ChannelSetPosition(dwStream(), bytes, BASS_POS_BYTE);
}

void StreamChain::SetLoop(double aSeconds, double bSeconds) {
    if (FLive)
        FLive->SetLoop(BASS_ChannelSeconds2Bytes(dwStream(), aSeconds),
                       BASS_ChannelSeconds2Bytes(dwStream(), bSeconds));
}

void StreamChain::ClearLoop() {
    if (FLive)
        FLive->ClearLoop();
}

double StreamChain::PlayingSeconds() const {
    if (!FLive)
        return 0.0;
    return BASS_ChannelBytes2Seconds(dwStream(), FLive->HandedOutBytes());
}

void StreamChain::SetVolume(float volume) {
    const double gain = std::pow(10.0, -static_cast<double>(volume) / 20.0);
    BASS_ChannelSetAttribute(dwOutStream(), BASS_ATTRIB_VOL, static_cast<float>(gain));
}

void StreamChain::SetKey(double key) {
    FParams.VRKeyChange.store(key, std::memory_order_relaxed);
    // Set here, the tempo stream would play the new key at the old position map before the
    // renderer moves it.
    if (!FLive)
        BASS_ChannelSetAttribute(dwFxStream(), BASS_ATTRIB_TEMPO_PITCH, static_cast<float>(key));
}

void StreamChain::SetTempo(double percent) {
    FParams.VRTempo.store(percent, std::memory_order_relaxed);
    if (!FLive)
        BASS_ChannelSetAttribute(dwFxStream(), BASS_ATTRIB_TEMPO, static_cast<float>(percent));
}

double StreamChain::HeardSeconds() const {
    const HSTREAM source = dwStream();
    QWORD bytes = BASS_ChannelGetPosition(source, BASS_POS_BYTE);
    const QWORD taken = FLive ? BASS_ChannelGetPosition(dwOutStream(), BASS_POS_BYTE) : 0;
    if (FLive && bytes != static_cast<QWORD>(-1) && taken != static_cast<QWORD>(-1)) {
        // Paused or ended, the device has played out what it took.
        const bool playing = BASS_ChannelIsActive(dwOutStream()) == BASS_ACTIVE_PLAYING;
        const std::int64_t heard = std::max<std::int64_t>(
            0, static_cast<std::int64_t>(taken / 4) -
                   (playing ? static_cast<std::int64_t>(audio::kDevicePeriodFrames) : 0));
        bytes = static_cast<QWORD>(FLive->SourceFrameOf(heard)) * 4;
    }
    return BASS_ChannelBytes2Seconds(source, bytes);
}

void StreamChain::SetHighQuality(bool on) {
    FParams.VRHighQuality.store(on, std::memory_order_relaxed);
    // While playing, the renderer changes the engine where it renders anew (see LiveRender.h);
    // changed from here, what the old engine held would be missing from what it has.
    if (!FLive)
        BASS_ChannelSetAttribute(dwFxStream(), BASS_ATTRIB_TEMPO_ENGINE,
                                 on ? BASS_TEMPO_ENGINE_HQ : BASS_TEMPO_ENGINE_STANDARD);
}

void StreamChain::SetReduction(bool on) {
    // Key and tempo stay as the window shows them.
    FParams.VREnable.store(on, std::memory_order_relaxed);
}

std::optional<std::string> StreamChain::ChooseSource(const std::optional<std::string>& chosenPath) {
    if (!chosenPath)
        return std::nullopt;
    StopPlayback();
    return chosenPath;
}

void StreamChain::BeginDrop() {
    FDropPath.clear();
}

bool StreamChain::OfferDrop(const std::vector<std::string>& filePaths) {
    if (!filePaths.empty() && !filePaths.front().empty())
        FDropPath = filePaths.front();
    return !FDropPath.empty();
}

std::string StreamChain::TakeDrop() {
    StopPlayback();
    return FDropPath;
}

} // namespace corvanel
