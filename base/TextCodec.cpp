/*
 * Converts text between UTF-8 and UTF-16, and on Windows between UTF-8 and the ANSI code page.
 * Decoding goes through ValidSequence, which accepts only shortest-form scalar values. Each
 * invalid byte becomes U+FFFD, an escaped surrogate U+DC00 + byte, or \xHH. Encoding goes through
 * appendUtf8, and path bytes survive the round trip because convert turns each escaped surrogate
 * back into its byte.
 */
#include "base/TextCodec.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#endif

namespace corvanel {

namespace {

// Length of the sequence a lead byte starts, 0 for a byte that cannot lead.
int SequenceLength(unsigned char c) {
    if (c < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because every sequence they lead is overlong; bytes from 0xF5 up
    // would exceed U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF)
        return 2;
    if (c >= 0xE0 && c <= 0xEF)
        return 3;
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    return 0;
}

#ifdef _WIN32
std::string Convert(std::string_view text, UINT from, UINT to) {
    if (text.empty())
        return {};
    // Each Windows call is made twice: first to size the buffer, then to fill it.
    const int wide =
        MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), w.data(), wide);
    const int narrow = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(to, 0, w.data(), wide, out.data(), narrow, nullptr, nullptr);
    return out;
}
#endif

void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // For example, U+00E9 becomes 0xC3 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Converts zero-terminated UTF-16; an unpaired surrogate becomes `replacement`, or ends the
// conversion with nullopt when there is none. With `escapedBytes`, U+DC80 ... U+DCFF alone
// is the byte it carries.
std::optional<std::string> convert(const char16_t* text, std::optional<uint32_t> replacement,
                                   bool escapedBytes = false) {
    std::string out;
    for (const char16_t* p = text; *p != 0; ++p) {
        uint32_t c = *p;
        // p[1] can be read safely because the terminating zero is never a low surrogate, so the
        // pair test fails before reading further. D83D DE00 combines to 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t{p[1]} - 0xDC00);
            ++p;
        } else if (escapedBytes && c >= 0xDC80 && c <= 0xDCFF) {
            out += static_cast<char>(c - 0xDC00);
            continue;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            if (!replacement)
                return std::nullopt;
            c = *replacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

// The length of the valid UTF-8 sequence at utf8[i] and its code point; 0 when the byte
// there starts none.
int ValidSequence(std::string_view utf8, std::size_t i, char32_t& cp) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int n = SequenceLength(lead);
    if (n == 1) {
        cp = lead;
        return 1;
    }
    if (n <= 1 || i + static_cast<std::size_t>(n) > utf8.size())
        return 0;
    // Keeps the lead's payload bits: mask 0x1F for n = 2, 0x0F for n = 3, 0x07 for n = 4.
    char32_t v = lead & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
        if ((c & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    const bool shortest = (n == 3 && v >= 0x800) || (n == 4 && v >= 0x10000) || n == 2;
    // F4 90 80 80 decodes to 0x110000, which is past U+10FFFF and so refused.
    if (!shortest || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF)
        return 0;
    cp = v;
    return n;
}

// Invalid bytes become U+FFFD, or U+DC00 + byte with `escapeBytes`.
std::u16string ToUtf16(std::string_view utf8, bool escapeBytes) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        const int used = ValidSequence(utf8, i, cp);
        if (used == 0)
            cp = escapeBytes ? 0xDC00 + static_cast<unsigned char>(utf8[i]) : 0xFFFD;
        // An invalid byte advances one position, so each bad byte yields exactly one replacement
        // unit.
        i += static_cast<std::size_t>(std::max(used, 1));
        if (cp >= 0x10000) {
            // For example, U+1F600 minus 0x10000 is 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

} // namespace

std::optional<std::string> Utf16ToUtf8(const char16_t* text) {
    if (text == nullptr)
        return std::nullopt;
    return convert(text, std::nullopt);
}

std::string Utf16ToUtf8Lossy(const char16_t* text) {
    if (text == nullptr)
        return {};
    // Dereferencing is fine because a replacement is always given, so convert never returns
    // nullopt here.
    return *convert(text, 0xFFFD);
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    return ToUtf16(utf8, false);
}

std::u16string PathToUtf16(std::string_view bytes) {
    return ToUtf16(bytes, true);
}

std::optional<std::string> PathFromUtf16(const char16_t* text) {
    if (text == nullptr)
        return std::nullopt;
    return convert(text, std::nullopt, true);
}

bool IsValidUtf8(std::string_view bytes) {
    // Empty input is valid.
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const int used = ValidSequence(bytes, i, cp);
        if (used == 0)
            return false;
        i += static_cast<std::size_t>(used);
    }
    return true;
}

std::string EscapeInvalidUtf8(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        if (const int used = ValidSequence(bytes, i, cp); used > 0) {
            out.append(bytes.substr(i, static_cast<std::size_t>(used)));
            i += static_cast<std::size_t>(used);
            continue;
        }
        // For example, the lone byte 0xFF becomes the four characters \xFF.
        const auto b = static_cast<unsigned char>(bytes[i++]);
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
#ifdef _WIN32
    return Convert(utf8, CP_UTF8, CP_ACP);
#else
    // Elsewhere the narrow encoding is taken to be UTF-8, so the bytes pass unchanged.
    return std::string(utf8);
#endif
}

std::string AnsiToUtf8(std::string_view ansi) {
#ifdef _WIN32
    return Convert(ansi, CP_ACP, CP_UTF8);
#else
    return std::string(ansi);
#endif
}

} // namespace corvanel
