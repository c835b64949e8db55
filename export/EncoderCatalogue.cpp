/*
 * Reads INI-style encoder catalogues into named sections of key and value lines and answers
 * lookups on them, matching names without regard to case. A file goes through ReadFile and then
 * FromBytes, which drops encoders with unsafe templates before any caller sees them. Load then
 * overlays the user's catalogue on the shipped one, and KeepTheWaveWriter runs last so that it
 * sees the final lines. Overlay also records which catalogue's folder each encoder's program lives
 * in.
 */
#include "export/EncoderCatalogue.h"

#include "export/EncoderCommandLine.h"
#include "base/MarkedText.h"
#include "base/TextFileRead.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

namespace corvanel {

using markedtext::EqualNoCase;
using markedtext::Trim;

namespace {

bool SameName(std::string_view a, std::string_view b) {
    return EqualNoCase(a, b);
}

} // namespace

// A failed read leaves bytes empty, giving an empty catalogue. The folder is the file's parent
// plus a separator, so "dir/encoder.inf" gives "dir/".
TEncoderCatalogue TEncoderCatalogue::ReadFile(const std::filesystem::path& file) {
    std::string bytes;
    if (ReadTextFile(file, bytes) != TTextFileRead::Read)
        bytes.clear();
    TEncoderCatalogue catalogue = FromBytes(bytes);
    std::filesystem::path folder = file.parent_path();
    folder += std::filesystem::path::preferred_separator;
    catalogue.FFolder = folder.string();
    return catalogue;
}

TEncoderCatalogue TEncoderCatalogue::LoadFromFile(const std::filesystem::path& file) {
    TEncoderCatalogue catalogue = ReadFile(file);
    catalogue.KeepTheWaveWriter();
    return catalogue;
}

// The user file is filtered on its own before the overlay, so its unsafe encoders never replace
// shipped ones.
TEncoderCatalogue TEncoderCatalogue::Load(const std::filesystem::path& shippedFile,
                                          const std::filesystem::path& userFile) {
    TEncoderCatalogue catalogue = ReadFile(shippedFile);
    if (!userFile.empty())
        catalogue.Overlay(ReadFile(userFile));
    catalogue.KeepTheWaveWriter();
    return catalogue;
}

// An encoder the user names anywhere loses all its shipped lines. If the shipped EXTENSION holds
// lame=.mp3 but the user names lame only under ENCODERS, lame ends up with no extension line.
void TEncoderCatalogue::Overlay(const TEncoderCatalogue& user) {
    std::vector<std::string> named;
    // This is a linear, case-insensitive search of the names collected below.
    auto isNamed = [&](std::string_view key) {
        return std::any_of(named.begin(), named.end(),
                           [&](const std::string& n) { return SameName(n, key); });
    };
    // Lines with an empty key are never named, so shipped blank lines survive.
    for (const TSection& section : user.FSections)
        for (const TCatalogueLine& line : section.Lines)
            if (!line.Key.empty() && !isNamed(line.Key))
                named.push_back(line.Key);

    for (TSection& section : FSections) {
        // This is empty when the user file lacks the section, which removes named encoders from
        // it.
        const std::vector<TCatalogueLine>& own = user.Lines(section.Name);
        // An overridden entry keeps its place in the list; a new one goes first, so that it
        // takes an extension it shares with a shipped entry.
        std::vector<TCatalogueLine> merged;
        std::vector<std::string> placed;
        for (const TCatalogueLine& line : section.Lines) {
            if (!isNamed(line.Key)) {
                merged.push_back(line);
                continue;
            }
            // A named encoder listed twice in the shipped section is replaced once; its later
            // lines are dropped.
            if (std::any_of(placed.begin(), placed.end(),
                            [&](const std::string& p) { return SameName(p, line.Key); }))
                continue;
            placed.push_back(line.Key);
            for (const TCatalogueLine& mine : own)
                if (SameName(mine.Key, line.Key))
                    merged.push_back(mine);
        }
        // These are the user's lines for encoders absent from this shipped section, kept in the
        // user's order.
        std::vector<TCatalogueLine> added;
        for (const TCatalogueLine& mine : own)
            if (std::none_of(placed.begin(), placed.end(),
                             [&](const std::string& p) { return SameName(p, mine.Key); }))
                added.push_back(mine);
        merged.insert(merged.begin(), added.begin(), added.end());
        section.Lines = std::move(merged);
    }
    // Sections only the user has are appended whole.
    for (const TSection& own : user.FSections)
        if (std::none_of(FSections.begin(), FSections.end(),
                         [&](const TSection& s) { return SameName(s.Name, own.Name); }))
            FSections.push_back(own);

    // The user catalogue came from ReadFile and has no per-entry folders, so user.Folder returns
    // its file's folder for each named encoder.
    std::erase_if(FEntryFolders, [&](const TCatalogueLine& entry) { return isNamed(entry.Key); });
    for (const std::string& name : named)
        FEntryFolders.push_back({name, user.Folder(name)});
}

// Encoders without a recorded entry take the folder of the catalogue that was read first.
std::string TEncoderCatalogue::Folder(std::string_view encoder) const {
    for (const TCatalogueLine& entry : FEntryFolders)
        if (SameName(entry.Key, encoder))
            return entry.Value;
    return FFolder;
}

TEncoderCatalogue TEncoderCatalogue::FromBytes(std::string_view bytes) {
    const std::string text = markedtext::Decode(bytes).Text;
    TEncoderCatalogue catalogue;
    std::vector<TCatalogueLine>* current = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // CR and LF each end a line, so CRLF yields an empty line, which is then skipped.
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = Trim(std::string_view(text).substr(pos, end - pos));
        // At the last line, end equals the text size, so pos passes it and the loop ends.
        pos = end + 1;

        if (line.empty() || line.front() == ';')
            continue;
        // A header needs at least "[]". A repeated header, in any case, continues the first
        // section of that name.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string_view name = Trim(line.substr(1, line.size() - 2));
            current = nullptr;
            for (TSection& section : catalogue.FSections)
                if (EqualNoCase(section.Name, name))
                    current = &section.Lines;
            if (current == nullptr) {
                catalogue.FSections.push_back({std::string(name), {}});
                current = &catalogue.FSections.back().Lines;
            }
            continue;
        }
        // Lines before the first header belong to no section and are dropped.
        if (current == nullptr)
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            current->push_back({});
        else
            current->push_back({std::string(Trim(line.substr(0, equals))),
                                std::string(Trim(line.substr(equals + 1)))});
    }
    catalogue.LeaveOutUnsafeTemplates();
    return catalogue;
}

// Nothing changes when both lines are there already. A missing section is created at the end, and
// the WAV line goes to its front.
void TEncoderCatalogue::KeepTheWaveWriter() {
    if (Value(kEncodersSection, kWaveEncoder) && Value(kExtensionSection, kWaveEncoder))
        return;
    auto section = [this](std::string_view name) -> std::vector<TCatalogueLine>& {
        for (TSection& s : FSections)
            if (EqualNoCase(s.Name, name))
                return s.Lines;
        FSections.push_back({std::string(name), {}});
        return FSections.back().Lines;
    };
    // First, as the shipped catalogue lists it; a line of the file's own is not replaced.
    for (const auto& [name, value] : {std::pair{kEncodersSection, kWaveDescription},
                                      std::pair{kExtensionSection, kWaveExtension}}) {
        std::vector<TCatalogueLine>& lines = section(name);
        if (!Value(name, kWaveEncoder))
            lines.insert(lines.begin(), {std::string(kWaveEncoder), std::string(value)});
    }
}

// An encoder flagged in any template section is erased from every section, ENCODERS and EXTENSION
// included. The unsafe list also keeps its standard-error message to one per encoder.
void TEncoderCatalogue::LeaveOutUnsafeTemplates() {
    std::vector<std::string> unsafe;
    for (std::string_view section : kTemplateSections) {
        for (const TCatalogueLine& line : Lines(section)) {
            // Lines with an empty key are skipped here and never erased.
            if (line.Key.empty() || TemplateKeepsValuesWhole(line.Value))
                continue;
            const bool known = std::any_of(unsafe.begin(), unsafe.end(), [&](const auto& name) {
                return EqualNoCase(name, line.Key);
            });
            if (known)
                continue;
            unsafe.push_back(line.Key);
            std::cerr << kCatalogueFileName << ": encoder \"" << line.Key << "\" left out: in ["
                      << section
                      << "] a placeholder is inside quotes, after a backslash or before a quote, "
                         "where a tag value could split into more arguments\n";
        }
    }
    for (TSection& section : FSections)
        std::erase_if(section.Lines, [&](const TCatalogueLine& line) {
            return std::any_of(unsafe.begin(), unsafe.end(),
                               [&](const auto& name) { return EqualNoCase(name, line.Key); });
        });
}

// The static empty vector keeps the returned reference valid for a missing section. Only the first
// section of a name is searched.
const std::vector<TCatalogueLine>& TEncoderCatalogue::Lines(std::string_view section) const {
    static const std::vector<TCatalogueLine> none;
    for (const TSection& s : FSections)
        if (EqualNoCase(s.Name, section))
            return s.Lines;
    return none;
}

std::optional<std::string> TEncoderCatalogue::Value(std::string_view section,
                                                    std::string_view key) const {
    if (key.empty())
        return std::nullopt; // an empty key never names an encoder
    // The first matching line wins, so lines placed first by Overlay or KeepTheWaveWriter shadow
    // later duplicates.
    for (const TCatalogueLine& line : Lines(section))
        if (EqualNoCase(line.Key, key))
            return line.Value;
    return std::nullopt;
}

bool IsWaveEncoder(std::string_view encodeProgram) {
    return EqualNoCase(encodeProgram, kWaveEncoder);
}

} // namespace corvanel
