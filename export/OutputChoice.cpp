/*
 * Finds the encoder catalogue, turns its entries into the save dialog's file types and records an
 * accepted output choice in the export state. ChooseOutput ties these together. It loads the
 * shipped catalogue with the user's entries over it and builds the filter from entries whose
 * program exists. It then opens the dialog beside the source with a default name. On acceptance,
 * AcceptOutputChoice fills Edit2, the three template lists, the encoder picked by extension and
 * that encoder's folder.
 */
#include "export/OutputChoice.h"

#include "base/InstallPaths.h"
#include "base/MarkedText.h"

#include <system_error>

namespace corvanel {

namespace {
#ifdef _WIN32
// On Windows a drive colon also ends the folder part, so "C:song.mp3" has the name "song.mp3".
constexpr std::string_view kPathSeparators = "\\/:";
#else
constexpr std::string_view kPathSeparators = "/";
#endif

// Shown for a "|" in a description, which would otherwise end the entry's display text.
constexpr std::string_view kFilterBarStandIn = "\xEF\xBD\x9C"; // U+FF5C
} // namespace

namespace {

std::filesystem::path CatalogueIn(const std::filesystem::path& parent) {
    return parent / "addon.win" / std::string(kCatalogueFileName);
}

} // namespace

std::filesystem::path ShippedCatalogueFile(const std::filesystem::path& executableFolder,
                                           const TFileExists& exists) {
    const std::filesystem::path beside = CatalogueIn(executableFolder);
    if (exists(beside.string()))
        return beside;
    const std::filesystem::path installed = CatalogueIn(InstalledDataFolder(executableFolder));
    // When neither copy exists the path beside the program is still returned, so callers always
    // get a non-empty path.
    return exists(installed.string()) ? installed : beside;
}

std::filesystem::path UserCatalogueFile() {
    const std::filesystem::path user = UserConfigFolder();
    // An empty configuration folder stays empty rather than becoming the relative path
    // "addon.win/encoder.inf".
    return user.empty() ? user : CatalogueIn(user);
}

TEncoderCatalogue LoadEncoderCatalogue(const std::filesystem::path& executableFolder,
                                       const TFileExists& exists) {
    return TEncoderCatalogue::Load(ShippedCatalogueFile(executableFolder, exists),
                                   UserCatalogueFile());
}

bool RegularFileExists(const std::string& path) {
    std::error_code error;
    // The error_code overload makes a missing or unreadable path give false instead of throwing.
    return std::filesystem::is_regular_file(path, error);
}

std::string SaveDialogFilter(const TEncoderCatalogue& catalogue, const TFileExists& exists) {
    std::string filter;
    for (const TCatalogueLine& line : catalogue.Lines(kEncodersSection)) {
        const std::string& name = line.Key;
        const std::string ext = catalogue.Value(kExtensionSection, name).value_or(std::string());
        // "|" separates the filter's fields: an extension holding it cannot be a pattern.
        if (ext.empty() || name.empty() || ext.find('|') != std::string::npos)
            continue;
        // Built-in names starting with "<" skip the file check; any other entry is left out of the
        // dialog unless Folder(name) + name exists.
        if (name.front() != '<' && !exists(catalogue.Folder(name) + name))
            continue;
        std::string description;
        // Each "|" becomes the three-byte full-width bar and every other byte is copied as is, so
        // UTF-8 text survives: "MP3 | 192k" with ".mp3" gives "MP3 ｜ 192k (*.mp3)|*.mp3|".
        for (char c : line.Value)
            description += c == '|' ? std::string(kFilterBarStandIn) : std::string(1, c);
        filter += description + " (*" + ext + ")|*" + ext + "|";
    }
    return filter;
}

std::vector<std::pair<std::string, std::string>> SplitDialogFilter(std::string_view filter) {
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    // A trailing "|" ends the loop without an empty last part: "A|*.a|" splits into "A" and "*.a"
    // as pos reaches the size.
    while (pos < filter.size()) {
        std::size_t bar = filter.find('|', pos);
        if (bar == std::string_view::npos)
            bar = filter.size();
        parts.push_back(filter.substr(pos, bar - pos));
        pos = bar + 1;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    // An odd last part, a display text without its pattern, is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

std::string_view FileNamePart(std::string_view path) {
    const std::size_t separator = path.find_last_of(kPathSeparators);
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string_view FileExtension(std::string_view path) {
    const std::string_view name = FileNamePart(path);
    // The dot is searched only in the file name, so "/a.b/c" has no extension, and "x.tar.gz"
    // gives ".gz".
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string DefaultOutputName(std::string_view sourcePath) {
    const std::string_view name = FileNamePart(sourcePath);
    const std::size_t dot = name.rfind('.');
    // With no dot, substr(0, npos) keeps the whole name, so "song" gives "song_vr.wav".
    return std::string(name.substr(0, dot)) + "_vr.wav";
}

std::string DefaultOutputFolder(std::string_view sourcePath) {
    if (sourcePath.find("://") != std::string_view::npos)
        return {};
    const std::size_t separator = sourcePath.find_last_of(kPathSeparators);
    if (separator == std::string_view::npos)
        return {};
    // The root keeps its separator.
    return std::string(sourcePath.substr(0, separator == 0 ? 1 : separator));
}

void AcceptOutputChoice(TExportState& state, const TEncoderCatalogue& catalogue,
                        std::string_view chosenPath) {
    AcceptOutputChoice(state, catalogue, chosenPath, FileExtension(chosenPath));
}

void AcceptOutputChoice(TExportState& state, const TEncoderCatalogue& catalogue,
                        std::string_view chosenPath, std::string_view extension) {
    const std::string ext(extension); // may point into the old Edit2
    state.Edit2 = std::string(chosenPath);
    state.EncodeProgram.clear();
    for (std::size_t i = 0; i < state.Encoders.size(); ++i)
        state.Encoders[i] = catalogue.Lines(kTemplateSections[i]);

    for (const TCatalogueLine& line : catalogue.Lines(kExtensionSection)) {
        // The first match wins without regard to case, so ".MP3" picks an entry written ".mp3".
        // With no match EncodeProgram stays empty, and a run then refuses the export as an unknown
        // encoder.
        if (markedtext::EqualNoCase(line.Value, ext)) {
            state.EncodeProgram = line.Key;
            break;
        }
    }
    // Without an encoder: the shipped catalogue's folder.
    state.EncodeDir = catalogue.Folder(state.EncodeProgram);
}

std::optional<std::string> ChooseOutput(TExportState& state,
                                        const std::filesystem::path& executableFolder,
                                        std::string_view sourcePath, const TSaveDialog& dialog,
                                        const TFileExists& exists) {
    // The catalogue is read afresh for each choice with the default existence check; `exists` only
    // filters what the dialog offers.
    const TEncoderCatalogue catalogue = LoadEncoderCatalogue(executableFolder);

    TSaveDialogRequest request;
    request.Filter = SaveDialogFilter(catalogue, exists);
    request.FileName = DefaultOutputName(sourcePath);
    // Beside the source, where the batch tool writes too.
    request.Folder = DefaultOutputFolder(sourcePath);
    request.DefaultExt = ".wav";
    const std::optional<std::string> chosen = dialog(request);
    if (chosen)
        AcceptOutputChoice(state, catalogue, *chosen);
    return chosen;
}

} // namespace corvanel
