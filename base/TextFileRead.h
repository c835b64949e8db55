#pragma once
// Reading a whole text file the program keeps (settings, the encoder catalogue), bounded: a
// name that leads to /dev/zero, a huge file or an endless pipe is refused once it passed the
// bound instead of filling memory.
//
// Threads: any.
#include <cstddef>
#include <filesystem>
#include <string>

namespace corvanel {

// Far above any settings file or catalogue the program writes or ships.
inline constexpr std::size_t kTextFileLimit = 1u << 20;

enum class TTextFileRead { Read, Missing, Unreadable, TooLarge };

// The file's bytes into `bytes` (emptied first); `bytes` holds nothing useful unless Read.
TTextFileRead ReadTextFile(const std::filesystem::path& file, std::string& bytes,
                           std::size_t limit = kTextFileLimit);

// Why a read that was not Read failed, in English for a command line ("larger than 1 MiB").
std::string Describe(TTextFileRead outcome, std::size_t limit = kTextFileLimit);

} // namespace corvanel
