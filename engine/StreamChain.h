// StreamChain: the source file, the tempo stream on it and the stream the listener hears,
// built anew for each playback from the beginning and for each export, with the reduction
// processor and the output tap wired in; and the playback controls that act on that chain.
// In playback the tempo stream decodes and the heard stream (dwOutStream) is rendered on
// demand by a LiveRender with a processor of its own, so every control is heard at once; an
// export runs the chain's processor (see export/ExportRun.h) and writes to an encoder on the
// push stream.
// It is the one owner of the handles dwStream, dwFxStream, dwOutStream, dwEncoder and of
// ChInfo and ChTag, and holds the path of a drag in progress. The window's handlers pass it
// the values their controls hold and write back what it returns; the batch tool and the
// tests use it the same way.
//
// Units: volume in dB of attenuation (VolumeBar), key in semitones (SpinKeyChange), tempo
// change in percent (TrackTempo's parameter), positions in seconds (TrackPosition).
// Paths and tag text are UTF-8. Handles are the audio layer's (0 = none); they keep their
// values after their streams are freed until the next build overwrites them.
//
// Threads: every member runs on the chain's owning thread (the UI thread in the window; a
// batch tool's worker for its export). The parameters are read by the render thread while
// playback runs.
// Several chains may exist, each with its own parameters, processor and tap; the tap must
// outlive the chain.
#pragma once

#include "base/AudioThread.h"
#include "audio/include/bass.h"
#include "engine/LiveRender.h"
#include "engine/OutputTap.h"
#include "engine/TagList.h"
#include "dsp/ReduceProcessor.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvanel {

// What a build takes besides the chain's parameters (key, tempo and their engine are read
// from Params(), as the controls' handlers wrote them).
struct ChainControls {
    std::string Path;     // Edit1, UTF-8
    float Volume = 20.0f; // VolumeBar, dB of attenuation (0 ... 90)
};

// What a chain is built for.
enum class ChainMode { Playback, Export };

class StreamChain {
  public:
    // The chain's processor starts on its parameters' defaults; the owner writes Params().
    // viewStream outlives the chain.
    explicit StreamChain(OutputTap& viewStream);
    // Stops and frees this chain's streams.
    ~StreamChain();
    StreamChain(const StreamChain&) = delete;
    StreamChain& operator=(const StreamChain&) = delete;

    // Plays controls.Path: resumes a paused playback where it was, or releases the old chain,
    // opens the file, reads its tags, builds the playing chain, applies volume, key and tempo
    // and starts it from the beginning; playback reaches the song's last sample whatever the
    // reduction holds back.
    // Throws CorvanelError "対応していないファイル形式です" when no opener takes the file
    // (dwStream 0), or "モノラルや5.1ch音源には対応していません.(Ch=N)" when the source is not
    // stereo (dwStream stays open, no tempo or output stream is made); CorvanelError for a
    // stream of the chain that could not be made.
    void Play(const ChainControls& controls);
    // The same build for an export: decoding streams, nothing attached, nothing started,
    // volume not applied. Throws as Play.
    void BuildForExport(const ChainControls& controls);

    // Pauses the playback stream, within one device period.
    void Pause();
    // Playback goes on from there after the lead; without a playing chain the source stream
    // is sought.
    void Seek(float seconds);
    // The A–B loop of the playing chain, in seconds of the source: from B playback goes back
    // to A (see LiveRender). Nothing without a playing chain; a new build starts without one.
    void SetLoop(double aSeconds, double bSeconds);
    void ClearLoop();
    // Seconds of the source the playing chain is handing to the device (0 without one).
    double PlayingSeconds() const;
    // Gain 10^(-volume/20) on the heard stream; volume in dB of attenuation.
    void SetVolume(float volume);
    // Key in semitones: VRKeyChange and the tempo stream's pitch (while playing, the renderer
    // sets the pitch, at the frame it renders anew from).
    void SetKey(double key);
    // Tempo change in percent: VRTempo and the
    // tempo stream's tempo (while playing, as the key).
    void SetTempo(double percent);
    // VRHighQuality, and the tempo stream's engine: high quality when on. While playing, a
    // change is rendered and cross-faded like a key change.
    void SetHighQuality(bool on);
    // The reduction on or off (VREnable); key and tempo stay as they are.
    void SetReduction(bool on);

    // A source chosen in the open dialog: a confirmed path stops playback and is returned;
    // a cancelled dialog (nullopt) does nothing.
    std::optional<std::string> ChooseSource(const std::optional<std::string>& chosenPath);
    // A drag of files: BeginDrop forgets the last one, OfferDrop takes the first path and
    // returns whether a drop would be accepted, TakeDrop stops playback and returns it.
    void BeginDrop();
    bool OfferDrop(const std::vector<std::string>& filePaths);
    std::string TakeDrop();
    const std::string& DropPath() const { return FDropPath; }

    HSTREAM dwStream() const { return FStream.load(std::memory_order_relaxed); }
    HSTREAM dwFxStream() const { return FFxStream.load(std::memory_order_relaxed); }
    HSTREAM dwOutStream() const { return FOutStream.load(std::memory_order_relaxed); }
    HENCODE dwEncoder() const { return FEncoder.load(std::memory_order_relaxed); }
    // Set by the export run around its encoder's life.
    void SetEncoder(HENCODE encoder) { FEncoder.store(encoder, std::memory_order_relaxed); }
    const BASS_CHANNELINFO& ChInfo() const { return FChInfo; }
    const TagList& ChTag() const { return FChTag; }

    // The reduction's parameters, which the window or the batch tool writes; playback's
    // renderer and an export's processor read them.
    ReduceParams& Params() { return FParams; }
    const ReduceParams& Params() const { return FParams; }
    // The export's processor (playback renders with one of its own on the same parameters).
    ReduceProcessor& Processor() { return FProcessor; }
    OutputTap& ViewStream() { return FViewStream; }
    // Seconds of the source heard now: in playback the frame the device plays (the lead and,
    // while playing, a device period behind what was rendered; seeks and tempo followed),
    // otherwise the source stream's position. Negative when the source has no position.
    double HeardSeconds() const;
    // The playing chain's renderer (none before a playback and for an export).
    const LiveRender* Live() const { return FLive.get(); }

  private:
    void Build(ChainMode mode, const ChainControls& controls);
    void ReleaseChain();
    void ReadTags();
    // Stops the playback stream and the tempo stream under it.
    void StopPlayback();

    ReduceParams FParams;
    ReduceProcessor FProcessor{FParams};
    OutputTap& FViewStream;
    // Read by the render thread's procedures.
    std::atomic<HSTREAM> FStream{0}, FFxStream{0}, FOutStream{0};
    std::atomic<HENCODE> FEncoder{0};
    // The playback renderer of the playing chain (none for an export).
    std::unique_ptr<LiveRender> FLive;
    BASS_CHANNELINFO FChInfo{};
    TagList FChTag;
    std::string FDropPath;
};

} // namespace corvanel
