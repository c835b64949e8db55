/*
 * Runs one command from arguments to exit status: parsing, the checks on standard input and
 * output, the output format, the plan and the controls of each file, then the jobs, with every
 * start, percentage and result going through one TProgressDisplay. The job lambda reads the plan,
 * the format, the controls and the folder error, all settled before RunJobs starts and only read
 * while jobs run. Each usage error returns before any output folder is created or any job runs.
 */
#include "cli/CliMain.h"

#include "cli/OptionsPlan.h"
#include "cli/CliOptions.h"
#include "batch/FileExport.h"
#include "batch/JobRunner.h"
#include "export/OutputChoice.h"
#include "cli/ProgressDisplay.h"
#include "controls/SongMemory.h"

#include <chrono>
#include <optional>
#include <system_error>

namespace corvanel::cli {

namespace fs = std::filesystem;

namespace {

int UsageError(std::ostream& err, const std::string& message) {
    err << kProgramName << ": " << message << "\nTry '" << kProgramName << " --help'.\n";
    return kExitUsage;
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const TCliEnvironment& env) {
    const TParseResult parsed = ParseCliArguments(args);
    if (!parsed.Error.empty())
        return UsageError(err, parsed.Error);
    const TCliOptions& options = parsed.Options;
    // Help and version are answered before the standard streams and the catalogue are looked at,
    // so they work from any terminal.
    if (options.Action == TCliOptions::TAction::Help) {
        out << UsageText();
        return kExitWritten;
    }
    if (options.Action == TCliOptions::TAction::Version) {
        out << VersionText();
        return kExitWritten;
    }

    // Audio is not read from or written to a terminal, where it could only be typed or shown.
    for (const auto& input : options.Inputs) {
        if (input == kStandardStream && !env.InputOpen)
            return UsageError(err, "standard input is closed: pipe audio into -, or name a file");
        if (input == kStandardStream && env.InputTerminal)
            return UsageError(err, "standard input is a terminal: pipe audio into -, or name "
                                   "a file");
    }
    if (options.Output == kStandardStream && !env.OutputOpen)
        return UsageError(err, "standard output is closed: redirect it, or name a file with -o");
    if (options.Output == kStandardStream && env.OutputTerminal)
        return UsageError(err, "standard output is a terminal: redirect it, or name a file "
                               "with -o");

    const TEncoderCatalogue catalogue = LoadEncoderCatalogue(env.ExecutableFolder);
    const TOutputFormat format = ChooseOutputFormat(options, catalogue);
    if (!format.Error.empty())
        return UsageError(err, format.Error);
    // Notes are printed only once the format is accepted, so a usage error is shown alone.
    if (!options.Quiet)
        for (const auto& note : options.Notes)
            err << kProgramName << ": " << note << '\n';

    std::string folderError;
    if (options.OutDir) {
        std::error_code ec;
        const std::u8string dir(options.OutDir->begin(), options.OutDir->end());
        fs::create_directories(fs::path(dir), ec);
        // A folder that cannot be created does not end the command here: every job then fails with
        // folderError, so each file is reported and the exit status is 1.
        if (ec)
            folderError = "cannot create the folder " + *options.OutDir + ": " + ec.message();
    }

    const std::vector<TPlannedFile> plan = PlanBatch(options, format.Extension);
    // Read once, before any job starts; the batch never writes the memory.
    std::vector<ControlValues> controls(plan.size(), options.Controls);
    if (options.PerSong) {
        const SongMemory memory(SongMemoryPath());
        // The memory's problem is printed even with --quiet, and the files are still written with
        // the controls given.
        if (!memory.Problem().empty())
            err << kProgramName << ": " << memory.Problem() << "\n";
        // Each file starts with the options' controls and a remembered song replaces only its own
        // entry; standard input has no path and so no key.
        for (std::size_t i = 0; i < plan.size(); ++i) {
            const std::optional<std::string> key =
                plan[i].Input == kStandardStream
                    ? std::nullopt
                    : SongKeyOf(
                          fs::path(std::u8string(plan[i].Input.begin(), plan[i].Input.end())));
            if (!key)
                continue;
            if (const std::optional<SongSettings> song = memory.Recall(*key))
                controls[i] = WithSongSettings(*song, options.Controls);
        }
    }
    const auto mode = options.Quiet  ? TProgressDisplay::TMode::Quiet
                      : env.Terminal ? TProgressDisplay::TMode::Terminal
                                     : TProgressDisplay::TMode::Lines;
    TProgressDisplay display(err, mode, env.Columns);
    if (env.ColumnsNow)
        display.FollowColumns(env.ColumnsNow);
    std::atomic<bool> noAbort{false};
    // Without an abort flag a local flag that stays false is used; it outlives every job because
    // RunJobs returns before this function does.
    const std::atomic<bool>& abort = env.Abort != nullptr ? *env.Abort : noAbort;

    const auto started = std::chrono::steady_clock::now();
    auto job = [&](std::size_t i) {
        const TPlannedFile& file = plan[i];
        TJobResult result;
        if (!folderError.empty()) {
            result.Outcome = TJobOutcome::Failed;
            result.Message = folderError;
        } else {
            // A file the plan refuses, or any file when the encoder program is not installed, gets
            // no start line, only its result.
            if (file.Error.empty() && format.Missing.empty())
                display.Started(i, file.Input);
            const std::function<void(double)> progress = [&display, i](double percent) {
                display.Progress(i, percent);
            };
            result = ExportPlannedFile(file, format, controls[i], options.Quality, options.Force,
                                       catalogue, progress, abort);
        }
        display.Finished(i, file.Input, file.Output, result);
        return result;
    };
    std::vector<TJobResult> results =
        RunJobs(plan.size(), WorkerCount(options.Jobs, plan.size()), job, abort);
    for (std::size_t i = 0; i < results.size(); ++i) {
        // A job RunJobs never started never reached display.Finished, so its result is reported
        // here, after the others.
        if (results[i].Outcome == TJobOutcome::NotStarted) {
            results[i].Message = "stopped before it began";
            display.Finished(i, plan[i].Input, plan[i].Output, results[i]);
        }
    }
    display.Summary(
        results, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());

    // One result that is not Written is enough for exit status 1.
    for (const auto& r : results)
        if (r.Outcome != TJobOutcome::Written)
            return kExitFailed;
    return kExitWritten;
}

} // namespace corvanel::cli
