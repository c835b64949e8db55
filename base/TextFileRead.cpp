/*
 * Reads a whole file into a string, refusing missing, unreadable and oversized files with an
 * outcome code that Describe turns into an English reason.
 */
#include "base/TextFileRead.h"

#include <fstream>
#include <system_error>

namespace corvanel {

TTextFileRead ReadTextFile(const std::filesystem::path& file, std::string& bytes,
                           std::size_t limit) {
    bytes.clear();
    std::error_code error;
    // A status error also makes exists return false, so such a file reports Missing.
    if (!std::filesystem::exists(file, error))
        return TTextFileRead::Missing;
    if (std::filesystem::is_directory(file, error))
        return TTextFileRead::Unreadable;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return TTextFileRead::Unreadable;
    // One byte past the bound tells a file of exactly `limit` bytes from a larger one.
    char chunk[16384];
    // Reads 16 KiB at a time and stops once the bound is passed, so at most limit + 16384 bytes
    // are ever held.
    while (in && bytes.size() <= limit) {
        in.read(chunk, static_cast<std::streamsize>(sizeof chunk));
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    // Only bad() is an error: reaching the end sets eofbit and failbit, which is the normal way
    // out of the loop.
    if (in.bad())
        return TTextFileRead::Unreadable;
    if (bytes.size() > limit) {
        bytes.clear();
        return TTextFileRead::TooLarge;
    }
    return TTextFileRead::Read;
}

std::string Describe(TTextFileRead outcome, std::size_t limit) {
    switch (outcome) {
    case TTextFileRead::Read:
        return {};
    case TTextFileRead::Missing:
        return "no such file";
    case TTextFileRead::Unreadable:
        return "cannot be read";
    case TTextFileRead::TooLarge:
        // A limit of 1 << 20 reads "larger than 1 MiB", and 1000 reads "larger than 1000 bytes".
        return limit % (1u << 20) == 0 ? "larger than " + std::to_string(limit >> 20) + " MiB"
                                       : "larger than " + std::to_string(limit) + " bytes";
    }
    return {};
}

} // namespace corvanel
