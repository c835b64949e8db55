#pragma once
// The choice of the output file and of the encoder that writes it (the save-to command),
// without widgets: the window supplies the save dialog as a function and holds the state.
//
// Paths and texts are UTF-8. Threads: UI thread.
#include "export/EncoderCatalogue.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvanel {

// What an accepted choice leaves for the export run. Each accepted choice replaces Edit2,
// EncodeProgram and Encoders at once; a cancelled one changes nothing.
struct TExportState {
    std::string Edit2;         // full path of the output file; empty until the first choice
    std::string EncodeProgram; // encoder name of the chosen entry; empty: encoder unknown
    std::string EncodeDir;     // the encoder's catalogue folder, ending in a path separator
    // Lines of "PARAMETER-LO", "-MD", "-HI" (encoder name = template), in file order.
    std::array<std::vector<TCatalogueLine>, 3> Encoders;
    // Selected item of the quality list: 0 high compression, 1 normal, 2 low compression.
    // Read when a run starts; not saved.
    int QualitySelecter = 1;
};

// Whether a path is an existing file (a link to one counts).
using TFileExists = std::function<bool(const std::string& path)>;
bool RegularFileExists(const std::string& path);

// The shipped catalogue "addon.win/encoder.inf": beside the program (a portable copy, the
// build tree) when there is one, else the installed one (the one beside the program when
// neither exists).
std::filesystem::path ShippedCatalogueFile(const std::filesystem::path& executableFolder,
                                           const TFileExists& exists = RegularFileExists);
// The user's own "addon.win/encoder.inf" under the XDG configuration folder; empty when there
// is no such folder.
std::filesystem::path UserCatalogueFile();
// The shipped catalogue with the user's entries over it (TEncoderCatalogue::Load).
TEncoderCatalogue LoadEncoderCatalogue(const std::filesystem::path& executableFolder,
                                       const TFileExists& exists = RegularFileExists);

// The save dialog's file types: "description (*ext)|*ext|" per offered "ENCODERS" line, in
// that section's order, a "|" in the description shown as the full-width "｜". A line is
// offered when its name and its "EXTENSION" value are both non-empty, the extension holds no
// "|" and the name is built in ("<...") or names an existing file in its entry's folder.
std::string SaveDialogFilter(const TEncoderCatalogue& catalogue,
                             const TFileExists& exists = RegularFileExists);

// The filter's pairs (display text, pattern), for toolkits that take them apart.
std::vector<std::pair<std::string, std::string>> SplitDialogFilter(std::string_view filter);

// The file-name part of a path, after its last separator.
std::string_view FileNamePart(std::string_view path);
// The extension of the path's file name from its last dot on, the dot included; empty when
// the name has no dot.
std::string_view FileExtension(std::string_view path);
// "song.mp3" -> "song_vr.wav"; "" -> "_vr.wav"; a name without a dot gets "_vr.wav" added.
std::string DefaultOutputName(std::string_view sourcePath);

// Where the save dialog opens: the source's folder ("/music/song.mp3" -> "/music"); empty
// when the source names no folder (no source, a bare name, an address like "http://...").
std::string DefaultOutputFolder(std::string_view sourcePath);

// Steps of an accepted choice: the output path, the three template lists and the encoder,
// which is the key of the first "EXTENSION" line whose value equals the chosen path's
// extension without regard to case (whether or not the entry was offered), with its folder.
void AcceptOutputChoice(TExportState& state, const TEncoderCatalogue& catalogue,
                        std::string_view chosenPath);
// The same with the encoder picked by `extension` (with its dot), for an output whose name
// has none of its own, such as "-" (standard output).
void AcceptOutputChoice(TExportState& state, const TEncoderCatalogue& catalogue,
                        std::string_view chosenPath, std::string_view extension);

struct TSaveDialogRequest {
    std::string Filter;     // "|"-separated, see SaveDialogFilter
    std::string FileName;   // default file name
    std::string Folder;     // where the dialog opens; empty: the dialog's own choice
    std::string DefaultExt; // ".wav"
};
// Shows the save dialog modally (asking before overwriting); nullopt when cancelled.
using TSaveDialog = std::function<std::optional<std::string>(const TSaveDialogRequest&)>;

// The whole output choice (Button2Click): reads the catalogue, asks through `dialog` and, when
// a path is accepted, updates the state and returns the path; nullopt when cancelled (the
// state is unchanged). `sourcePath` is the text of the source path box. A missing catalogue
// shows no message: only the WAV writer is offered.
std::optional<std::string> ChooseOutput(TExportState& state,
                                        const std::filesystem::path& executableFolder,
                                        std::string_view sourcePath, const TSaveDialog& dialog,
                                        const TFileExists& exists = RegularFileExists);

} // namespace corvanel
