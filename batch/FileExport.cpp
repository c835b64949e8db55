#include "batch/FileExport.h"

#include "batch/BatchPlan.h"
#include "controls/ControlParameters.h"
#include "export/EncoderCatalogue.h"
#include "export/ExportRun.h"
#include "export/SameFile.h"
#include "audio/include/bass.h"
#include "engine/StreamChain.h"
#include "dsp/ReduceParams.h"

#include <cerrno>
#include <chrono>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanel {

namespace {

// The window's side of a run without a window: progress goes to the batch's display, the
// abort request is read once per block, message boxes become the job's result.
class TJobView final : public TExportView {
  public:
    TJobView(const std::function<void(double)>& progress, const std::atomic<bool>& abort)
        : FProgress(progress), FAbort(abort) {}

    void SetRun(TExportRun& run) { FRun = &run; }

    void ShowWritingView(bool) override {}
    void SetProgress(double percent) override {
        if (FProgress && percent > 0.0)
            FProgress(percent);
    }
    void ProcessEvents() override {
        if (FAbort.load() && FRun != nullptr)
            FRun->RequestStop();
    }
    void RewindPosition() override {}
    void ShowInformation(const std::string&) override {}
    void ShowWarning(const std::string&) override {}
    void ShowError(const std::string&) override {}

  private:
    const std::function<void(double)>& FProgress;
    const std::atomic<bool>& FAbort;
    TExportRun* FRun = nullptr;
};

// The run's messages may span lines; a batch shows one line per file.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// The system's word for an input that cannot be read at all; empty when it can be.
std::string UnreadableReason(const std::string& path) {
    struct stat st {};
    int error = 0;
    if (::stat(path.c_str(), &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    // /dev/zero, /dev/null, /dev/urandom: there is nothing to say of their bytes but that.
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "is a device, not a file";
    else if (S_ISSOCK(st.st_mode))
        return "is a socket, not a file";
    else if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); fd < 0)
        error = errno;
    else
        ::close(fd);
    switch (error) {
    case 0:
        return {};
    case ENOENT:
        return "no such file";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EISDIR:
        return "is a directory";
    default:
        return std::generic_category().message(error);
    }
}

// Where the run reads for "-": the process's own standard input.
constexpr const char* kStdinPath = "/dev/stdin";

} // namespace

TJobResult ExportFile(const TFileExport& job, const TEncoderCatalogue& catalogue,
                      const std::function<void(double)>& progress, const std::atomic<bool>& abort) {
    const auto started = std::chrono::steady_clock::now();

    OutputTap tap;
    StreamChain chain(tap);
    ApplyControls(job.Controls, chain.Params());
    chain.Processor().PrepareFrameSize(chain.Params().VRFFTPoint.load());

    const bool toStdout = job.Output == kStandardStream;
    const std::string input = job.Input == kStandardStream ? kStdinPath : job.Input;
    ExportRequest request;
    request.Source.Path = input;
    // The encoder is chosen by the extension, which standard output lacks.
    AcceptOutputChoice(request.Output, catalogue, job.Output,
                       toStdout ? std::string_view(job.Extension) : FileExtension(job.Output));
    request.Output.QualitySelecter = job.Quality;

    // Standard output redirected into the input (`>> song.wav`, `1<> song.wav`) would be
    // written while it is read.
    if (toStdout && SameFileAsDescriptor(input, STDOUT_FILENO)) {
        TJobResult refused;
        refused.Outcome = TJobOutcome::Failed;
        refused.Message = std::string(kSameAsSourceMessage) + "（standard output is the input）";
        return refused;
    }

    TJobView view(progress, abort);
    TExportOptions options;
    options.ReplaceExisting = job.Force;
    TExportRun run(chain, view, options);
    view.SetRun(run);
    const TExportResult exported = run.Run(request);

    TJobResult result;
    result.Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const QWORD length = BASS_ChannelGetLength(chain.dwStream(), BASS_POS_BYTE);
    if (length != static_cast<QWORD>(-1) && chain.ChInfo().freq > 0 && chain.ChInfo().chans > 0)
        result.AudioSeconds = static_cast<double>(length) /
                              (static_cast<double>(chain.ChInfo().freq) * chain.ChInfo().chans * 2);
    switch (exported.Outcome) {
    case TExportOutcome::Completed:
        result.Outcome = TJobOutcome::Written;
        break;
    case TExportOutcome::Aborted:
        result.Outcome = TJobOutcome::Aborted;
        result.Message = "stopped; " + job.Output + " is closed with what was written";
        break;
    default: {
        result.Outcome = TJobOutcome::Failed;
        // The first line says the real cause; the run's own wording (Japanese) and the
        // encoder's lines follow it, each on a line of its own.
        if (const std::string reason = UnreadableReason(input); !reason.empty()) {
            result.Message = reason;
        } else if (!exported.Cause.empty()) {
            result.Message = OneLine(exported.Cause);
            result.Details = OneLine(exported.Reason);
            if (!exported.EncoderMessages.empty())
                result.Details += "\n" + exported.EncoderMessages;
        } else {
            std::string message = exported.Reason.empty() ? exported.Message : exported.Reason;
            result.Message = OneLine(message.empty() ? "the export did not run" : message);
            result.Details = exported.EncoderMessages;
        }
        break;
    }
    }
    return result;
}

TJobResult ExportPlannedFile(const TPlannedFile& file, const TOutputFormat& format,
                             const ControlValues& controls, int quality, bool force,
                             const TEncoderCatalogue& catalogue,
                             const std::function<void(double)>& progress,
                             const std::atomic<bool>& abort) {
    if (const std::string& reason = !file.Error.empty() ? file.Error : format.Missing;
        !reason.empty()) {
        TJobResult failed;
        failed.Outcome = TJobOutcome::Failed;
        failed.Message = reason;
        return failed;
    }
    const TFileExport job{file.Input, file.Output, format.Extension, controls, quality, force};
    return ExportFile(job, catalogue, progress, abort);
}

} // namespace corvanel
