/*
 * Plans a batch conversion. ChooseOutputFormat settles the output extension from -o and the wanted
 * format, then finds its encoder in the catalogue's extension section. PlanBatch names each
 * input's output and marks, per file, the clashes that would overwrite an input, a folder or an
 * existing file, or write one file twice. Paths are compared by Identity, so different spellings
 * of one file count as the same.
 */
#include "batch/BatchPlan.h"

#include "export/OutputChoice.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>

namespace corvanel {

namespace fs = std::filesystem;

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    // Case is folded byte by byte, so only ASCII letters fold; strings of different lengths are
    // never equal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

fs::path FromUtf8(std::string_view text) {
    // Going through u8string makes the bytes be read as UTF-8 whatever the platform's narrow
    // encoding.
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string ToUtf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Two spellings of one file compare equal; a file that does not exist yet by its parts.
fs::path Identity(const std::string& path) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(FromUtf8(path), ec);
    // weakly_canonical resolves links along the part that exists. If that fails, the absolute,
    // lexically normalised form is used instead.
    return ec ? fs::absolute(FromUtf8(path), ec).lexically_normal() : canonical;
}

// Containers whose index is written at the end, after going back to the start: a pipe cannot
// go back, so their encoder fails after the whole file was processed.
bool NeedsSeekableOutput(std::string_view extension) {
    for (const std::string_view seeking : {".m4a", ".mp4", ".m4b", ".mov"})
        if (EqualNoCase(extension, seeking))
            return true;
    return false;
}

} // namespace

TOutputFormat ChooseOutputFormat(const std::optional<std::string>& output,
                                 const std::optional<std::string>& wanted,
                                 const TEncoderCatalogue& catalogue) {
    TOutputFormat format;
    // A named file sets the extension. A wanted format must match it without regard to case, so
    // "-o out.FLAC" with flac passes.
    if (output && *output != kStandardStream) {
        format.Extension = std::string(FileExtension(*output));
        if (format.Extension.empty()) {
            format.Error = "-o " + *output + ": the output name needs an extension";
            return format;
        }
        if (wanted && !EqualNoCase(format.Extension, "." + *wanted)) {
            format.Error = "-o " + *output + " does not end in ." + *wanted;
            return format;
        }
    } else {
        // With no output, or standard output, the wanted format chooses the extension, and wav is
        // the default.
        format.Extension = "." + wanted.value_or("wav");
        // This applies only to standard output, since an absent -o means files, which can seek.
        if (output && NeedsSeekableOutput(format.Extension)) {
            format.Error = "-o -: " + format.Extension.substr(1) +
                           " cannot be written to a pipe (name a file with -o)";
            return format;
        }
    }

    // The first line whose value matches the extension gives the encoder; its key is the program.
    for (const auto& line : catalogue.Lines(kExtensionSection)) {
        if (!line.Key.empty() && EqualNoCase(line.Value, format.Extension)) {
            format.EncodeProgram = line.Key;
            break;
        }
    }
    if (format.EncodeProgram.empty()) {
        std::string listed;
        for (const auto& line : catalogue.Lines(kExtensionSection))
            if (!line.Key.empty() && line.Value.size() > 1)
                listed += (listed.empty() ? "" : ", ") + line.Value.substr(1);
        format.Error = "the encoder catalogue lists no encoder for " + format.Extension +
                       (listed.empty() ? " (the catalogue is empty or missing)"
                                       : " (it lists " + listed + ")");
        return format;
    }
    // A name beginning with "<" is built in; any other is a program beside its catalogue.
    if (format.EncodeProgram.front() != '<') {
        const std::string program = catalogue.Folder(format.EncodeProgram) + format.EncodeProgram;
        // A missing program is reported in Missing, not Error, so the format is still returned
        // complete.
        if (!RegularFileExists(program))
            format.Missing = "the encoder program " + program + " is not installed";
    }
    return format;
}

std::string OutputNameFor(std::string_view inputPath, std::string_view extension) {
    // "song.flac" with ".wav" gives "song_vr.wav", and "a.tar.gz" gives "a.tar_vr.wav"; a name
    // with no dot keeps its whole name.
    std::string name(FileNamePart(inputPath));
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    return name + "_vr" + std::string(extension);
}

std::vector<TPlannedFile> PlanBatch(const TBatchRequest& request, std::string_view extension) {
    std::vector<TPlannedFile> plan;
    std::set<fs::path> inputs;
    // All input identities are gathered before any output is checked, so an output that matches a
    // later input is also caught.
    for (const auto& input : request.Inputs)
        inputs.insert(Identity(input));

    std::set<fs::path> outputs;
    for (const auto& input : request.Inputs) {
        TPlannedFile file;
        file.Input = input;
        if (request.Output) {
            // One -o name serves every input, so from the second input on each file gets the
            // "already writes" error, unless the name is standard output.
            file.Output = *request.Output;
        } else {
            const fs::path folder =
                request.OutDir ? FromUtf8(*request.OutDir) : FromUtf8(input).parent_path();
            file.Output = ToUtf8(folder / FromUtf8(OutputNameFor(input, extension)));
        }

        // Standard output is always written.
        if (file.Output == kStandardStream) {
            plan.push_back(std::move(file));
            continue;
        }
        const fs::path identity = Identity(file.Output);
        std::error_code ec;
        // The checks run in order and the first one that matches sets the error; a clashing output
        // is not added to outputs.
        if (inputs.count(identity) != 0)
            file.Error = "the output " + file.Output + " is an input of this batch";
        else if (!outputs.insert(identity).second)
            file.Error = "another input of this batch already writes " + file.Output;
        else if (fs::is_directory(FromUtf8(file.Output), ec))
            file.Error = "the output " + file.Output + " is a folder";
        else if (!request.Force && fs::exists(fs::symlink_status(FromUtf8(file.Output), ec)))
            file.Error = "the output " + file.Output + " exists (--force overwrites it)";
        plan.push_back(std::move(file));
    }
    return plan;
}

} // namespace corvanel
