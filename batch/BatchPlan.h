#pragma once
// What a batch will write: the output format from the encoder catalogue, and for each input
// its output path, or the reason it cannot be written (same path as an input, written twice
// in the batch, already there without leave to replace it). The command-line tool and the
// window's queue plan their batches here.
//
// Paths and texts are UTF-8. Threads: any; reads the file system only.
#include "export/EncoderCatalogue.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanel {

// As an input: standard input; as the output: standard output.
inline constexpr std::string_view kStandardStream = "-";

struct TOutputFormat {
    std::string Extension;     // with its dot, as the output names get it: ".mp3"
    std::string EncodeProgram; // the catalogue entry that writes it
    std::string Error;         // non-empty: a usage error (extension the catalogue lacks)
    // Non-empty when the entry's program is not beside its catalogue: every file fails.
    std::string Missing;
};

// The extension comes from the output when it names a file (and the format, if also given,
// must agree), else from the format ("mp3", no dot), else "wav". The entry is the first
// "EXTENSION" line with that extension, ignoring case. Errors name the options -o and -f.
TOutputFormat ChooseOutputFormat(const std::optional<std::string>& output,
                                 const std::optional<std::string>& format,
                                 const TEncoderCatalogue& catalogue);

// "dir/song.mp3" with ".flac" -> "song_vr.flac"; a name without a dot gets the suffix added.
std::string OutputNameFor(std::string_view inputPath, std::string_view extension);

struct TPlannedFile {
    std::string Input;
    std::string Output;
    std::string Error; // non-empty: this file fails without being started
};

struct TBatchRequest {
    std::vector<std::string> Inputs;
    std::optional<std::string> Output; // one input only: its output, as it stands
    std::optional<std::string> OutDir; // else the outputs go here, or beside their inputs
    bool Force = false;                // outputs that exist are replaced
};

// One entry per input, in order. Standard output ("-") is never refused.
std::vector<TPlannedFile> PlanBatch(const TBatchRequest& request, std::string_view extension);

} // namespace corvanel
