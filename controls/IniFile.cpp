/*
 * Holds an INI settings file as an ordered list of sections, each with its entries in file order.
 * Loading decodes any byte-order mark and records the encoding, then parses the text line by line.
 * Reads match sections and keys case-insensitively. Each write is first rebuilt as file text and
 * re-read through ReadLine, so what is stored always parses back the same. ToText and ToBytes
 * serialise the list, and SaveToFile writes the bytes through QSaveFile. Numbers are formatted and
 * parsed with this object's one decimal separator.
 */
#include "controls/IniFile.h"

#include "base/TextCodec.h"
#include "base/TextFileRead.h"

#include "base/MarkedText.h"

#include <QLocale>
#include <QSaveFile>
#include <QString>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace corvanel {
namespace {

using markedtext::EqualNoCase;
using markedtext::TMark;
using markedtext::Trim;

#ifdef _WIN32
// Every line ToText writes, including the blank line after each section, ends with this.
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

// Ansi has no mark, so its bytes are encoded without one.
TMark MarkOf(TIniFile::TTextEncoding encoding) {
    switch (encoding) {
    case TIniFile::TTextEncoding::Utf8:
        return TMark::Utf8;
    case TIniFile::TTextEncoding::Utf16LE:
        return TMark::Utf16LE;
    case TIniFile::TTextEncoding::Utf16BE:
        return TMark::Utf16BE;
    case TIniFile::TTextEncoding::Ansi:
        break;
    }
    return TMark::None;
}

// A file without a mark counts as Ansi.
TIniFile::TTextEncoding EncodingOf(TMark mark) {
    switch (mark) {
    case TMark::Utf8:
        return TIniFile::TTextEncoding::Utf8;
    case TMark::Utf16LE:
        return TIniFile::TTextEncoding::Utf16LE;
    case TMark::Utf16BE:
        return TIniFile::TTextEncoding::Utf16BE;
    case TMark::None:
        break;
    }
    return TIniFile::TTextEncoding::Ansi;
}

// The separator is held in one char, so a locale's separator is used only when it is a single
// ASCII character; any other falls back to '.'.
char UserDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() < 0x80)
        return static_cast<char>(point.at(0).unicode());
    return '.';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Going through UTF-16 keeps non-ASCII path characters intact for Qt.
QString ToQString(const std::filesystem::path& path) {
    const std::u16string text = path.u16string();
    return QString::fromStdU16String(text);
}

} // namespace

TIniFile::TIniFile(char decimalSeparator)
    : FDecimalSeparator(decimalSeparator != 0 ? decimalSeparator : UserDecimalSeparator()) {}

// Only a successful read replaces the sections; every other outcome leaves the object's content as
// it was.
TIniFile::TLoadResult TIniFile::LoadFromFile(const std::filesystem::path& file) {
    std::string bytes;
    switch (ReadTextFile(file, bytes)) {
    case TTextFileRead::Read:
        break;
    case TTextFileRead::Missing:
        return TLoadResult::Missing;
    case TTextFileRead::Unreadable:
        return TLoadResult::Unreadable;
    case TTextFileRead::TooLarge:
        return TLoadResult::TooLarge;
    }
    LoadFromBytes(bytes);
    return TLoadResult::Loaded;
}

// The recorded encoding is what ToBytes later writes back, with the same mark.
void TIniFile::LoadFromBytes(std::string_view bytes) {
    const markedtext::TDecoded decoded = markedtext::Decode(bytes);
    FEncoding = EncodingOf(decoded.Mark);
    Parse(decoded.Text);
}

// What one line of the file holds; `Text` is the section name, or the key of an entry.
struct TIniFile::TLine {
    enum class TKind { Skipped, Section, Entry };
    TKind Kind = TKind::Skipped;
    std::string_view Text;
    std::string_view Value;
    bool HasEquals = false;
};

// Example: "  Volume = 20 " gives the key "Volume" and the value "20". Only the first '=' splits
// the line, so a value may itself hold '='.
TIniFile::TLine TIniFile::ReadLine(std::string_view text) {
    const std::string_view line = Trim(text);
    if (line.empty() || line.front() == ';')
        return {};
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2)
        return {TLine::TKind::Section, Trim(line.substr(1, line.size() - 2)), {}, false};
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return {TLine::TKind::Entry, line, {}, false};
    return {TLine::TKind::Entry, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), true};
}

bool TIniFile::CarriedByOneLine(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos;
}

// A final line without a line break is still read. Entries before the first section are dropped
// because current is null. A repeated section name, in any case, merges into the first section of
// that name.
void TIniFile::Parse(std::string_view text) {
    FSections.clear();
    TSection* current = nullptr;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const TLine line = ReadLine(text.substr(pos, end - pos));
        // CRLF counts as one break; a lone CR or a lone LF also ends a line.
        pos = end + 1;
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;

        if (line.Kind == TLine::TKind::Section) {
            // current points into FSections; push_back may move the sections, so current is taken
            // again from back() right after.
            current = FindSection(line.Text);
            if (current == nullptr) {
                FSections.push_back({std::string(line.Text), {}});
                current = &FSections.back();
            }
        } else if (line.Kind == TLine::TKind::Entry && current != nullptr) {
            current->Entries.push_back(
                {std::string(line.Text), std::string(line.Value), line.HasEquals});
        }
    }
}

// Entries read without '=' are written back as the bare key.
std::string TIniFile::ToText() const {
    std::string text;
    for (const TSection& section : FSections) {
        text += '[';
        text += section.Name;
        text += ']';
        text += kLineEnd;
        for (const TEntry& entry : section.Entries) {
            text += entry.Key;
            if (entry.HasEquals) {
                text += '=';
                text += entry.Value;
            }
            text += kLineEnd;
        }
        text += kLineEnd;
    }
    return text;
}

std::string TIniFile::ToBytes() const {
    return markedtext::Encode(ToText(), MarkOf(FEncoding));
}

// Any exception, such as one from building the bytes, becomes false, which keeps the function
// noexcept.
bool TIniFile::SaveToFile(const std::filesystem::path& file, std::string* reason) const noexcept {
    try {
        const std::string bytes = ToBytes();
        QSaveFile out(ToQString(file));
        // A folder the user may not create files in can still hold a writable file.
        out.setDirectWriteFallback(true);
        const auto fail = [&] {
            if (reason)
                *reason = out.errorString().toStdString();
            return false;
        };
        if (!out.open(QIODevice::WriteOnly))
            return fail();
        if (out.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
            // The reason is taken before the write is cancelled.
            fail();
            out.cancelWriting();
            return false;
        }
        // A failed commit still records the reason and returns false.
        return out.commit() || fail();
    } catch (...) {
        return false;
    }
}

// The first section whose name matches without regard to case wins. The non-const overload reuses
// this one, which is valid because it is only called on a non-const object.
const TIniFile::TSection* TIniFile::FindSection(std::string_view name) const {
    for (const TSection& section : FSections)
        if (EqualNoCase(section.Name, name))
            return &section;
    return nullptr;
}

TIniFile::TSection* TIniFile::FindSection(std::string_view name) {
    return const_cast<TSection*>(std::as_const(*this).FindSection(name));
}

// Only entries that had '=' can match, and the first matching key wins.
std::optional<std::string> TIniFile::ReadString(std::string_view section,
                                                std::string_view key) const {
    const TSection* found = FindSection(section);
    if (found == nullptr)
        return std::nullopt;
    for (const TEntry& entry : found->Entries)
        if (entry.HasEquals && EqualNoCase(entry.Key, key))
            return entry.Value;
    return std::nullopt;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    const std::optional<std::string> text = ReadString(section, key);
    if (!text)
        return def;
    // Example: with '.' as the separator, "1,5" is not a number and gives the default.
    return ParseFloat(*text).value_or(def);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t def) const {
    const std::optional<std::string> text = ReadString(section, key);
    if (!text)
        return def;
    return ParseInteger(*text).value_or(def);
}

// Example: "2" reads true, while "yes" is not an integer and gives the default.
bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// Example: the key "[a" with the value "]" makes the line "[a=]", which reads as a section, so it
// is refused. The key " Vol" comes back trimmed to "Vol", so it is refused too.
bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // Only what reads back as the same section, key and value is written.
    const std::string sectionLine = "[" + std::string(section) + "]";
    const TLine asSection = ReadLine(sectionLine);
    if (!CarriedByOneLine(section) || asSection.Kind != TLine::TKind::Section ||
        asSection.Text != section)
        return false;
    const std::string entryLine = std::string(key) + "=" + std::string(value);
    // A UTF-16 file carries characters: bytes that are none would come back changed.
    const bool utf16 = FEncoding == TTextEncoding::Utf16LE || FEncoding == TTextEncoding::Utf16BE;
    // This runs before the entry check, so both the section name and the key with its value must
    // be valid UTF-8 for a UTF-16 file.
    if (utf16 && !(IsValidUtf8(section) && IsValidUtf8(entryLine)))
        return false;
    const TLine asEntry = ReadLine(entryLine);
    if (!CarriedByOneLine(entryLine) || asEntry.Kind != TLine::TKind::Entry || !asEntry.HasEquals ||
        asEntry.Text != key || asEntry.Value != value)
        return false;

    TSection* target = FindSection(section);
    if (target == nullptr) {
        FSections.push_back({std::string(section), {}});
        target = &FSections.back();
    }
    // An existing key keeps its spelling in the file; only its value is replaced.
    for (TEntry& entry : target->Entries) {
        if (entry.HasEquals && EqualNoCase(entry.Key, key)) {
            entry.Value = std::string(value);
            return true;
        }
    }
    target->Entries.push_back({std::string(key), std::string(value), true});
    return true;
}

bool TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    if (!std::isfinite(value))
        return false; // would read back as the default
    return WriteString(section, key, FormatFloat(value));
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> TIniFile::SectionNames() const {
    std::vector<std::string> names;
    for (const TSection& section : FSections)
        names.push_back(section.Name);
    return names;
}

std::string TIniFile::FormatFloat(double value) const {
    if (value == 0.0)
        value = 0.0; // no "-0"
    // With a precision argument, to_chars uses 15 significant digits. Without one, it writes the
    // shortest text that reads back exactly. Example: 2.5 with ',' as the separator becomes "2,5".
    auto format = [this](double v, auto... precision) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, v,
                                          std::chars_format::general, precision...);
        std::string text(buffer, result.ptr);
        for (char& c : text)
            if (c == '.')
                c = FDecimalSeparator;
        return text;
    };
    const std::string text = format(value, 15);
    // Rounded to 15 digits, the largest doubles go beyond the largest double and would not
    // read back: those are written in the shortest form that reads back exactly.
    if (std::isfinite(value) && !ParseFloat(text))
        return format(value);
    return text;
}

// The text is rebuilt in a form from_chars accepts: '.' replaces the separator and a leading '+'
// is dropped, since from_chars accepts no '+'. Digits may stand on either side of the separator
// alone, so ".5" and "5." both parse while "." does not. An exponent needs digits, so "1e" is
// refused. Trailing text and out-of-range results are refused as well.
std::optional<double> TIniFile::ParseFloat(std::string_view text) const {
    // sign, digits with at most one separator, optional exponent: nothing else (no "inf").
    std::string plain;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            plain += '-';
        ++i;
    }
    bool digits = false;
    while (i < text.size() && IsDigit(text[i])) {
        plain += text[i++];
        digits = true;
    }
    if (i < text.size() && text[i] == FDecimalSeparator) {
        plain += '.';
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            plain += text[i++];
            digits = true;
        }
    }
    if (!digits)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            plain += text[i++];
        bool exponentDigits = false;
        while (i < text.size() && IsDigit(text[i])) {
            plain += text[i++];
            exponentDigits = true;
        }
        if (!exponentDigits)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    double value = 0.0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> TIniFile::ParseInteger(std::string_view text) {
    // Hexadecimal takes no sign. More than eight digits overflow the unsigned word, so from_chars
    // reports an error. "0x" alone takes the decimal path, and its 'x' makes it fail there.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint32_t value = 0;
        const char* first = text.data() + 2;
        const char* last = text.data() + text.size();
        const auto result = std::from_chars(first, last, value, 16);
        if (result.ec != std::errc() || result.ptr != last)
            return std::nullopt;
        // Eight hex digits fill the word, so 0xFFFFFFFF reads as -1.
        return static_cast<std::int32_t>(value);
    }
    std::size_t skip = (!text.empty() && text[0] == '+') ? 1 : 0;
    // Without this check, "+-5" would parse as -5 once the '+' is skipped.
    if (skip == 1 && text.size() > 1 && text[1] == '-')
        return std::nullopt;
    std::int32_t value = 0;
    const char* first = text.data() + skip;
    const char* last = text.data() + text.size();
    // An empty text and a lone "+" are refused here.
    if (first == last)
        return std::nullopt;
    const auto result = std::from_chars(first, last, value, 10);
    if (result.ec != std::errc() || result.ptr != last)
        return std::nullopt;
    return value;
}

} // namespace corvanel
