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
#include <span>
#include <vector>

namespace corvanel {

namespace {

// The encoder's own last lines follow the reason: they usually say what went wrong.
std::string FailureText(std::string_view reason) {
    const std::string& detail = audio::encode::lastFailureDetail();
    const std::string& programMessages = audio::encode::lastProgramMessages();
    std::string text(kExportFailedMessage);
    text += '\n';
    text += reason;
    if (!detail.empty())
        text += "（" + detail + "）";
    if (!programMessages.empty())
        text += "\n" + programMessages;
    return text;
}

// Why the encoder's data did not all reach the output, for the error code of the failed
// write or stop.
std::string_view DeliveryReason(int code) {
    if (code == BASS_ERROR_ENDED)
        return "エンコーダーが途中で終了したか、エラーを返しました";
    return "出力ファイルへの書き込みに失敗しました";
}

// Stops the encoder on every way out; the result of a stop made here is reported by Stop().
class EncoderGuard {
  public:
    explicit EncoderGuard(HENCODE handle) : FHandle(handle) {}
    EncoderGuard(const EncoderGuard&) = delete;
    EncoderGuard& operator=(const EncoderGuard&) = delete;
    ~EncoderGuard() {
        if (FHandle != 0) {
            audio::encode::cutShort(FHandle); // the output is failed anyway
            BASS_Encode_Stop(FHandle);
        }
    }
    bool Stop() {
        const HENCODE h = FHandle;
        FHandle = 0;
        return BASS_Encode_Stop(h) != FALSE;
    }

  private:
    HENCODE FHandle;
};

class ExportFailure : public std::exception {
  public:
    explicit ExportFailure(std::string_view reason)
        : FText(FailureText(reason)), FReason(std::string(kExportFailedMessage).append(reason)) {}
    const char* what() const noexcept override { return FText.c_str(); }
    const std::string& Reason() const { return FReason; }

  private:
    std::string FText;
    std::string FReason;
};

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
        // 4.
        FChain.BuildForExport(controls);
        const HSTREAM source = FChain.dwStream();
        const HSTREAM tempo = FChain.dwFxStream();
        const std::uint32_t rate = FChain.ChInfo().freq;

        // 5. Start the encoder, then give it the run's own queue limit before anything is
        // written to it.
        const std::string text =
            wave ? placement.WritePath()
                 : BuildEncoderCommandLine(output, output.QualitySelecter, static_cast<int>(rate),
                                           FChain.ChTag().Value("TITLE"),
                                           FChain.ChTag().Value("ARTIST"), placement.WritePath());
        const std::u16string text16 = PathToUtf16(text);
        // A program writing "-" writes the standard output this process was given.
        const DWORD flags = wave                  ? kWaveEncodeFlags
                            : output.Edit2 == "-" ? kProgramEncodeFlags | BASS_ENCODE_STDOUT
                                                  : kProgramEncodeFlags;
        const HENCODE encoder =
            BASS_Encode_Start(FChain.dwOutStream(), text16.c_str(), flags, nullptr, nullptr);
        FChain.SetEncoder(encoder);
        if (encoder == 0) {
            audio::encode::setLastProgramMessages({});
            throw ExportFailure(wave ? "出力ファイルを作成できません"
                                     : "エンコーダーを起動できません");
        }
        EncoderGuard guard(encoder);
        BASS_Encode_SetQueueLimit(encoder, FOptions.EncoderQueueLimit);

        // 6.
        const QWORD length = BASS_ChannelGetLength(source, BASS_POS_BYTE);
        const double total = length == static_cast<QWORD>(-1) ? 0.0 : static_cast<double>(length);

        // 7.
        const std::uint32_t blockBytes = BlockBytes(rate);
        std::vector<std::uint8_t> buffer(std::max<std::uint32_t>(blockBytes, 4));

        int writeError = 0;
        std::string writeDetail;
        ReduceProcessor& processor = FChain.Processor();
        AlignedReducer reducer(processor, [&](const std::uint8_t* data, std::uint32_t n) {
            if (writeError != 0)
                return;
            if (BASS_Encode_Write(encoder, data, n) == FALSE) {
                writeError = BASS_ErrorGetCode();
                writeDetail = audio::encode::lastFailureDetail();
                return;
            }
            result.BytesWritten += n;
        });

        // One block from the tempo stream through the processor; false at the end of its data.
        auto pullBlock = [&]() {
            const DWORD n = BASS_ChannelGetData(tempo, buffer.data(), blockBytes);
            if (n == static_cast<DWORD>(-1)) {
                // Only the end-of-data code is the end; any other is a stream that failed.
                if (const int code = BASS_ErrorGetCode(); code != BASS_ERROR_ENDED)
                    throw ExportFailure("音声を読み出せません（error " + std::to_string(code) +
                                        "）");
                return false;
            }
            if (n > 0 && n <= blockBytes) {
                result.BytesPulled += n;
                reducer.Feed(std::span<const std::uint8_t>(buffer.data(), n));
            }
            return true;
        };

        // 8. Until the tempo stream's data ends (also when the source's reported length was
        // too long or too short), an abort, or a failed write.
        struct ProgressReset {
            TExportView& view;
            ~ProgressReset() { view.SetProgress(0.0); }
        } progressReset{FView};
        bool ended = false;
        while (!ended && writeError == 0) {
            ended = !pullBlock();
            FView.ProcessEvents();
            const QWORD pos = BASS_ChannelGetPosition(source, BASS_POS_BYTE);
            double progress = 0.0;
            if (total > 0.0 && pos != static_cast<QWORD>(-1))
                progress = std::min(100.0, static_cast<double>(pos) / total * 100.0);
            FView.SetProgress(progress);
            if (_AbortFlag.load())
                break;
        }
        // 9. The block after an abort, then the processor's held-back end.
        if (!ended && writeError == 0)
            pullBlock();
        if (writeError == 0)
            reducer.Finish();

        // 10. A stopped run does not wait long for an encoder that keeps running.
        if (_AbortFlag.load())
            audio::encode::cutShort(encoder);
        // The stop knows the first failure's cause (exit status, broken pipe, disk full);
        // a failed write only knows that the encoder had failed.
        const bool stopped = guard.Stop();
        finished = true;
        if (!stopped)
            throw ExportFailure(DeliveryReason(BASS_ErrorGetCode()));
        if (writeError != 0) {
            audio::encode::setLastFailureDetail(writeDetail);
            audio::encode::setLastProgramMessages({});
            throw ExportFailure(DeliveryReason(writeError));
        }
        audio::encode::setLastFailureDetail({});
        audio::encode::setLastProgramMessages({});
        // An encoder may end well without writing (or its template may name no output).
        if (!placement.Written())
            throw ExportFailure("エンコーダーが出力ファイルを書きませんでした");
        std::string placeReason;
        switch (placement.Place(FOptions.ReplaceExisting, placeReason)) {
        case TPlaceOutcome::Placed:
            break;
        case TPlaceOutcome::Exists:
            throw ExportFailure(std::string(kOutputExistsReason) + "（" + target + " exists）");
        case TPlaceOutcome::Failed:
            throw ExportFailure("出力ファイルを置けません（" + placeReason + "）");
        }
        // The output is complete as far as the source could be decoded, but that is not the
        // whole source.
        if (ended && audio::decodeStoppedEarly(source)) {
            audio::encode::setLastFailureDetail({});
            throw ExportFailure(
                "入力ファイルが途中から読めないため、途中までしか書き出せませんでした");
        }
    } catch (const ExportFailure& e) {
        failure = e.what();
        result.EncoderMessages = audio::encode::lastProgramMessages();
        result.Cause = audio::encode::lastFailureDetail();
        result.Reason = e.Reason();
    } catch (const CorvanelError& e) {
        failure = e.what();
        result.Reason = failure;
    } catch (const std::exception& e) {
        audio::encode::setLastFailureDetail({});
        audio::encode::setLastProgramMessages({});
        failure = FailureText(e.what());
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
