/*
 * Keeps one progress bar per running file at the bottom of the output, with each finished file's
 * line printed above the bars. In Terminal mode each output call takes FLock, erases the bars by
 * the rows they took, writes its lines, then redraws every bar from FRunning; Summary is the
 * exception and leaves the bars erased. Progress redraws at most once every 100 ms. FDrawnWidths
 * holds the width of each drawn bar, so the next erase can count wrapped rows after a resize.
 */
#include "cli/ProgressDisplay.h"

#include "export/OutputChoice.h"
#include "cli/TerminalText.h"
#include "base/TextCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvanel::cli {

namespace {

std::string Fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Empty when either time is zero or negative, so callers leave the rate out; e.g. 180 s of audio
// in 12 s gives "15.0x real time".
std::string RealTime(double audioSeconds, double seconds) {
    if (seconds <= 0.0 || audioSeconds <= 0.0)
        return {};
    return Fixed(audioSeconds / seconds, 1) + "x real time";
}

} // namespace

TProgressDisplay::TProgressDisplay(std::ostream& out, TMode mode, int columns)
    : FOut(out), FMode(mode), FColumns(std::max(columns, 2)) {}

void TProgressDisplay::FollowColumns(std::function<int()> columns) {
    std::lock_guard lock(FLock);
    FColumnsNow = std::move(columns);
}

void TProgressDisplay::Started(std::size_t file, const std::string& input) {
    if (FMode != TMode::Terminal)
        return;
    std::lock_guard lock(FLock);
    FRunning[file] = TRunning{EscapeInvalidUtf8(FileNamePart(input)), 0.0};
    EraseBars();
    DrawBars();
}

void TProgressDisplay::Progress(std::size_t file, double percent) {
    if (FMode != TMode::Terminal)
        return;
    std::lock_guard lock(FLock);
    const auto it = FRunning.find(file);
    // Progress for a file that was never started, or has already finished, is dropped, so a late
    // update cannot bring its bar back.
    if (it == FRunning.end())
        return;
    it->second.Percent = percent;
    // A redraw per block of every job would flood a slow terminal.
    const auto now = std::chrono::steady_clock::now();
    // The percent is already stored, so a skipped redraw still shows it on the next one.
    if (now - FLastDraw < std::chrono::milliseconds(100))
        return;
    EraseBars();
    DrawBars();
}

void TProgressDisplay::Finished(std::size_t file, const std::string& input,
                                const std::string& output, const TJobResult& result) {
    std::lock_guard lock(FLock);
    // Removed from the running set before the redraw, so the finished file's bar does not reappear
    // below its line.
    FRunning.erase(file);
    // Quiet mode still prints failures and aborts; written and skipped lines are left out.
    const bool show = FMode != TMode::Quiet || result.Outcome == TJobOutcome::Failed ||
                      result.Outcome == TJobOutcome::Aborted;
    if (FMode == TMode::Terminal)
        EraseBars();
    if (show) {
        // Names keep their bytes; those that are not UTF-8 are shown as \xHH.
        FOut << EscapeInvalidUtf8(FinishedLine(input, output, result)) << '\n';
        if (result.Outcome == TJobOutcome::Failed)
            for (std::size_t at = 0; at < result.Details.size();) {
                // Details are split at each '\n' and indented under the 9-column outcome word; a
                // trailing newline adds no empty line, because at then equals the size.
                const std::size_t end =
                    std::min(result.Details.find('\n', at), result.Details.size());
                FOut << "         " << std::string_view(result.Details).substr(at, end - at)
                     << '\n';
                at = end + 1;
            }
    }
    if (FMode == TMode::Terminal)
        DrawBars();
    FOut.flush();
}

void TProgressDisplay::Note(const std::string& text) {
    std::lock_guard lock(FLock);
    if (FMode == TMode::Terminal)
        EraseBars();
    FOut << text << '\n';
    if (FMode == TMode::Terminal)
        DrawBars();
    FOut.flush();
}

void TProgressDisplay::Summary(const std::vector<TJobResult>& results, double wallSeconds) {
    std::lock_guard lock(FLock);
    if (FMode == TMode::Terminal)
        EraseBars();
    if (FMode != TMode::Quiet)
        FOut << SummaryLine(results, wallSeconds) << '\n';
    FOut.flush();
}

std::string TProgressDisplay::FinishedLine(const std::string& input, const std::string& output,
                                           const TJobResult& r) {
    // Each outcome word is padded to 9 columns; NotStarted leaves the switch and is shown as
    // skipped.
    switch (r.Outcome) {
    case TJobOutcome::Written: {
        std::string line = "written  " + input + " -> " + output;
        if (const std::string rate = RealTime(r.AudioSeconds, r.Seconds); !rate.empty())
            line += " (" + Fixed(r.AudioSeconds, 1) + " s in " + Fixed(r.Seconds, 1) + " s, " +
                    rate + ")";
        return line;
    }
    case TJobOutcome::Failed:
        return "FAILED   " + input + ": " + r.Message;
    case TJobOutcome::Aborted:
        return "aborted  " + input + (r.Message.empty() ? "" : ": " + r.Message);
    case TJobOutcome::NotStarted:
        break;
    }
    return "skipped  " + input + (r.Message.empty() ? "" : ": " + r.Message);
}

std::string TProgressDisplay::SummaryLine(const std::vector<TJobResult>& results,
                                          double wallSeconds) {
    int counts[4] = {};
    double audio = 0.0;
    for (const auto& r : results) {
        ++counts[static_cast<int>(r.Outcome)];
        if (r.Outcome == TJobOutcome::Written)
            audio += r.AudioSeconds;
    }
    // Zero counts other than written are left out, e.g. "3 files: 2 written, 1 failed in 5.0 s".
    std::string line = std::to_string(results.size()) +
                       (results.size() == 1 ? " file: " : " files: ") +
                       std::to_string(counts[static_cast<int>(TJobOutcome::Written)]) + " written";
    if (const int n = counts[static_cast<int>(TJobOutcome::Failed)])
        line += ", " + std::to_string(n) + " failed";
    if (const int n = counts[static_cast<int>(TJobOutcome::Aborted)])
        line += ", " + std::to_string(n) + " aborted";
    if (const int n = counts[static_cast<int>(TJobOutcome::NotStarted)])
        line += ", " + std::to_string(n) + " not started";
    line += " in " + Fixed(wallSeconds, 1) + " s";
    if (const std::string rate = RealTime(audio, wallSeconds); !rate.empty())
        line += " (" + rate + " in total)";
    return line;
}

void TProgressDisplay::EraseBars() {
    // The width is asked here, so the rows are counted at the width the terminal has now.
    if (FColumnsNow)
        FColumns = std::max(FColumnsNow(), 2);
    // A narrower terminal has wrapped the lines drawn for the wider one.
    int rows = 0;
    // Each line took ceil(width / columns) rows, and at least one; e.g. a 100-column bar at 40
    // columns took 3 rows.
    for (const int width : FDrawnWidths)
        rows += std::max(1, (width + FColumns - 1) / FColumns);
    // Moves the cursor up that many rows and to column 0, then clears to the end of the screen.
    if (rows > 0)
        FOut << "\x1b[" << rows << "A\r\x1b[J";
    FDrawnWidths.clear();
}

void TProgressDisplay::DrawBars() {
    for (const auto& [file, running] : FRunning) {
        const std::string line = BarLine(running);
        FOut << line << '\n';
        FDrawnWidths.push_back(TextColumns(line));
    }
    FOut.flush();
    // Every redraw sets this, so Started and Finished also restart the 100 ms wait that Progress
    // keeps.
    FLastDraw = std::chrono::steady_clock::now();
}

std::string TProgressDisplay::BarLine(const TRunning& running) const {
    // e.g. 80 columns give a 30-cell bar, 45 columns give 15, and 35 columns give 10.
    const int barWidth = std::clamp(FColumns - 30, 10, 30);
    const double percent = std::clamp(running.Percent, 0.0, 100.0);
    // Rounded to the nearest cell: 50% of 30 cells fills 15.
    const int filled = static_cast<int>(std::lround(percent / 100.0 * barWidth));
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(barWidth - filled), '-') + "] ";
    std::string pct = Fixed(percent, 0) + "%";
    // The percent is right-aligned in 4 columns: "7%" gets two spaces and "100%" none.
    line += std::string(4 - std::min<std::size_t>(pct.size(), 4), ' ') + pct + "  ";
    // The last column stays free: a line that fills it wraps on some terminals.
    return FitColumns(line + running.Name, FColumns - 1);
}

} // namespace corvanel::cli
