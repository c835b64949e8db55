#include "export/ExportRun.h"

#include "export/EncoderCatalogue.h"
#include "export/EncoderCommandLine.h"
#include "export/OutputPlacement.h"
#include "export/SameFile.h"
#include "audio/include/DecodeOutcome.h"
#include "audio/include/bass.h"
#include "base/TextCodec.h"
#include "audio/include/EncodeFailure.h"
#include "audio/include/EncoderPrograms.h"
#include "audio/include/StandardOutput.h"
#include "dsp/CorvanelError.h"
#include "dsp/ReduceOffline.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <span>
#include <vector>

namespace corvanel {

namespace {

// What the audio layer knew of an encoder's failure when it was met: the cause (exit status,
// broken pipe, disk full) and the encoder's own last lines.
struct EncoderFault {
    std::string Detail;
    std::string Messages;
};

EncoderFault LastEncoderFault() {
    return {audio::encode::lastFailureDetail(), audio::encode::lastProgramMessages()};
}

// The encoder's own last lines follow the reason: they usually say what went wrong.
std::string FailureText(std::string_view reason, const EncoderFault& fault) {
    std::string text(kExportFailedMessage);
    text += '\n';
    text += reason;
    if (!fault.Detail.empty())
        text += "（" + fault.Detail + "）";
    if (!fault.Messages.empty())
        text += "\n" + fault.Messages;
    return text;
}

// Why the encoder's data did not all reach the output, for the error code of the failed
// write or stop.
std::string_view DeliveryReason(int code) {
    if (code == BASS_ERROR_ENDED)
        return "エンコーダーが途中で終了したか、エラーを返しました";
    return "出力ファイルへの書き込みに失敗しました";
}

class ExportFailure : public std::exception {
  public:
    explicit ExportFailure(std::string_view reason, EncoderFault fault = {})
        : FText(FailureText(reason, fault)),
          FReason(std::string(kExportFailedMessage).append(reason)), FFault(std::move(fault)) {}
    const char* what() const noexcept override { return FText.c_str(); }
    const std::string& Reason() const { return FReason; }
    const EncoderFault& Fault() const { return FFault; }

  private:
    std::string FText;
    std::string FReason;
    EncoderFault FFault;
};

// Why what was written did not all reach the output.
struct Undelivered {
    std::string Reason;
    EncoderFault Fault;
};

// The run's encoder on the chain's output stream: started with the run's own queue limit,
// written to block by block, stopped once. A failed write drops what follows and is kept for
// the stop, which says how the delivery ended; an encoder still running when the object goes
// (a failure elsewhere) is cut short, since its output is failed anyway.
class ExportEncoder {
  public:
    // Throws ExportFailure when the encoder cannot be started.
    ExportEncoder(StreamChain& chain, const std::string& command, DWORD flags, bool wave,
                  std::uint32_t queueLimit) {
        const std::u16string command16 = PathToUtf16(command);
        FHandle =
            BASS_Encode_Start(chain.dwOutStream(), command16.c_str(), flags, nullptr, nullptr);
        chain.SetEncoder(FHandle);
        if (FHandle == 0)
            throw ExportFailure(wave ? "出力ファイルを作成できません"
                                     : "エンコーダーを起動できません",
                                {audio::encode::lastFailureDetail(), {}});
        BASS_Encode_SetQueueLimit(FHandle, queueLimit);
    }
    ExportEncoder(const ExportEncoder&) = delete;
    ExportEncoder& operator=(const ExportEncoder&) = delete;
    ~ExportEncoder() {
        if (FHandle != 0) {
            audio::encode::cutShort(FHandle);
            BASS_Encode_Stop(FHandle);
        }
    }

    // False once a write has failed (this one or an earlier one).
    bool Write(const std::uint8_t* data, std::uint32_t length) {
        if (FWriteError != 0)
            return false;
        if (BASS_Encode_Write(FHandle, data, length) == FALSE) {
            FWriteError = BASS_ErrorGetCode();
            FWriteFault = {audio::encode::lastFailureDetail(), {}};
            return false;
        }
        return true;
    }
    bool WriteFailed() const { return FWriteError != 0; }

    // Stops the encoder, after cutting it short when asked (a stopped run does not wait long
    // for one that keeps running). Empty when everything written was delivered; else why not.
    // The stop knows the first failure's cause (exit status, broken pipe, disk full); a
    // failed write only knows that the encoder had failed.
    std::optional<Undelivered> Stop(bool cutShort) {
        const HENCODE handle = FHandle;
        FHandle = 0;
        if (cutShort)
            audio::encode::cutShort(handle);
        if (BASS_Encode_Stop(handle) == FALSE)
            return Undelivered{std::string(DeliveryReason(BASS_ErrorGetCode())),
                               LastEncoderFault()};
        if (FWriteError != 0)
            return Undelivered{std::string(DeliveryReason(FWriteError)), FWriteFault};
        return std::nullopt;
    }

  private:
    HENCODE FHandle = 0;
    int FWriteError = 0;
    EncoderFault FWriteFault;
};

// The encoder's command: the WAV writer's file, or a program's command line from the output
// choice and the source's rate and tags.
std::string EncoderCommand(const StreamChain& chain, const TExportState& output, bool wave,
                           const std::string& writePath) {
    if (wave)
        return writePath;
    return BuildEncoderCommandLine(
        output, output.QualitySelecter, static_cast<int>(chain.ChInfo().freq),
        chain.ChTag().Value("TITLE"), chain.ChTag().Value("ARTIST"), writePath);
}

// Pulls the tempo stream in half-second blocks through the processor into the encoder until
// its data ends (also when the source's reported length was too long or too short), an abort
// or a failed write; then the block after an abort and the processor's held-back end. True
// when the tempo stream's data ended. Throws ExportFailure for a stream that failed.
bool PumpThroughProcessor(StreamChain& chain, TExportView& view, const std::atomic<bool>& abort,
                          ExportEncoder& encoder, TExportResult& result) {
    const HSTREAM source = chain.dwStream();
    const HSTREAM tempo = chain.dwFxStream();
    const QWORD length = BASS_ChannelGetLength(source, BASS_POS_BYTE);
    const double total = length == static_cast<QWORD>(-1) ? 0.0 : static_cast<double>(length);
    const std::uint32_t blockBytes = TExportRun::BlockBytes(chain.ChInfo().freq);
    std::vector<std::uint8_t> buffer(std::max<std::uint32_t>(blockBytes, 4));

    AlignedReducer reducer(chain.Processor(), [&](const std::uint8_t* data, std::uint32_t n) {
        if (encoder.Write(data, n))
            result.BytesWritten += n;
    });
    // One block from the tempo stream through the processor; false at the end of its data.
    auto pullBlock = [&]() {
        const DWORD n = BASS_ChannelGetData(tempo, buffer.data(), blockBytes);
        if (n == static_cast<DWORD>(-1)) {
            // Only the end-of-data code is the end; any other is a stream that failed.
            if (const int code = BASS_ErrorGetCode(); code != BASS_ERROR_ENDED)
                throw ExportFailure("音声を読み出せません（error " + std::to_string(code) + "）");
            return false;
        }
        if (n > 0 && n <= blockBytes) {
            result.BytesPulled += n;
            reducer.Feed(std::span<const std::uint8_t>(buffer.data(), n));
        }
        return true;
    };

    struct ProgressReset {
        TExportView& view;
        ~ProgressReset() { view.SetProgress(0.0); }
    } progressReset{view};
    bool ended = false;
    while (!ended && !encoder.WriteFailed()) {
        ended = !pullBlock();
        view.ProcessEvents();
        const QWORD pos = BASS_ChannelGetPosition(source, BASS_POS_BYTE);
        double progress = 0.0;
        if (total > 0.0 && pos != static_cast<QWORD>(-1))
            progress = std::min(100.0, static_cast<double>(pos) / total * 100.0);
        view.SetProgress(progress);
        if (abort.load())
            break;
    }
    if (!ended && !encoder.WriteFailed())
        pullBlock();
    if (!encoder.WriteFailed())
        reducer.Finish();
    return ended;
}

// Moves the finished output into place; throws ExportFailure when it cannot be placed or the
// encoder wrote nothing (it may end well without writing, or its template may name no output).
void PlaceOutput(TOutputPlacement& placement, bool replaceExisting, const std::string& target) {
    if (!placement.Written())
        throw ExportFailure("エンコーダーが出力ファイルを書きませんでした");
    std::string placeReason;
    switch (placement.Place(replaceExisting, placeReason)) {
    case TPlaceOutcome::Placed:
        return;
    case TPlaceOutcome::Exists:
        throw ExportFailure(std::string(kOutputExistsReason) + "（" + target + " exists）");
    case TPlaceOutcome::Failed:
        throw ExportFailure("出力ファイルを置けません（" + placeReason + "）");
    }
}

} // namespace

TExportRun::TExportRun(StreamChain& chain, TExportView& view, TExportOptions options)
    : TExportRun(chain, view, FOwnAbortFlag, options) {}

TExportRun::TExportRun(StreamChain& chain, TExportView& view, std::atomic<bool>& abortFlag,
                       TExportOptions options)
    : FChain(chain), FView(view), FOptions(options), _AbortFlag(abortFlag) {}

TExportResult TExportRun::Run(const ExportRequest& request) {
    if (FRunning)
        return TExportResult{};
    FRunning = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{FRunning};
    return Export(request.Source, request.Output);
}

TExportResult TExportRun::Export(const ChainControls& controls, const TExportState& output) {
    TExportResult result;

    // 1. Output check.
    if (output.Edit2.empty()) {
        result.Outcome = TExportOutcome::Cancelled;
        return result;
    }
    // The WAV writer writes standard output through its own name for it.
    const bool wave = IsWaveEncoder(output.EncodeProgram);
    const std::string target =
        wave && output.Edit2 == "-" ? std::string(audio::kStandardOutputPath) : output.Edit2;
    auto refuse = [&](std::string_view message) {
        result.Outcome = TExportOutcome::Failed;
        result.Message = message;
        FView.ShowError(result.Message);
        return result;
    };
    // 2. Encoder check; and an output that is the source itself would be truncated by the
    // encoder before the source is read.
    if (output.EncodeProgram.empty())
        return refuse(kUnknownEncoderMessage);
    if (SameFile(controls.Path, target))
        return refuse(kSameAsSourceMessage);

    // 3.
    FView.ShowWritingView(true);
    _AbortFlag.store(false);

    bool finished = false; // got through the encoder's stop
    std::string failure;
    // Removes an unfinished output on every way out.
    TOutputPlacement placement(target);
    try {
        // 4. The chain, 5. the encoder, 6.–9. the blocks, 10. the stop and the output's place.
        FChain.BuildForExport(controls);
        const HSTREAM source = FChain.dwStream();
        // A program writing "-" writes the standard output this process was given.
        const DWORD flags = wave                  ? kWaveEncodeFlags
                            : output.Edit2 == "-" ? kProgramEncodeFlags | BASS_ENCODE_STDOUT
                                                  : kProgramEncodeFlags;
        ExportEncoder encoder(FChain, EncoderCommand(FChain, output, wave, placement.WritePath()),
                              flags, wave, FOptions.EncoderQueueLimit);
        const bool ended = PumpThroughProcessor(FChain, FView, _AbortFlag, encoder, result);
        const std::optional<Undelivered> undelivered = encoder.Stop(_AbortFlag.load());
        finished = true;
        if (undelivered)
            throw ExportFailure(undelivered->Reason, undelivered->Fault);
        PlaceOutput(placement, FOptions.ReplaceExisting, target);
        // The output is complete as far as the source could be decoded, but that is not the
        // whole source.
        if (ended && audio::decodeStoppedEarly(source)) {
            throw ExportFailure(
                "入力ファイルが途中から読めないため、途中までしか書き出せませんでした");
        }
    } catch (const ExportFailure& e) {
        failure = e.what();
        result.EncoderMessages = e.Fault().Messages;
        result.Cause = e.Fault().Detail;
        result.Reason = e.Reason();
    } catch (const CorvanelError& e) {
        failure = e.what();
        result.Reason = failure;
    } catch (const std::exception& e) {
        failure = FailureText(e.what(), {});
        result.Reason = std::string(kExportFailedMessage) + e.what();
    }

    // 11. Clean-up on every path from the rebuild on.
    FView.ShowWritingView(false);
    FView.RewindPosition();
    BASS_ChannelSetPosition(FChain.dwFxStream(), 0, BASS_POS_BYTE);
    BASS_ChannelStop(FChain.dwFxStream());

    if (!failure.empty() || !finished) {
        result.Outcome = TExportOutcome::Failed;
        result.Message = failure.empty() ? std::string(kExportFailedMessage) : failure;
        FView.ShowError(result.Message);
    } else if (_AbortFlag.load()) {
        result.Outcome = TExportOutcome::Aborted;
        result.Message = kExportAbortedMessage;
        FView.ShowWarning(result.Message);
    } else {
        result.Outcome = TExportOutcome::Completed;
        result.Message = kExportFinishedMessage;
        FView.ShowInformation(result.Message);
    }
    return result;
}

} // namespace corvanel
