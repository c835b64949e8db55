// The settings loader: whatever a file holds, the values read are finite, the controls set
// from them are numbers, and saving them writes what reads back as the same values.
#include "controls/Settings.h"
#include "fuzz/FuzzInput.h"

#include <cmath>
#include <string>

using namespace corvanel;

namespace {

bool Same(double written, double read) {
    // Written with 15 significant digits, or exactly where 15 would not read back.
    return std::fabs(written - read) <= 1e-14 * std::fabs(written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TIniFile file('.');
    file.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    const TSettings s = ReadSettings(file);
    for (const ControlRow& row : ControlRows())
        CORVANEL_FUZZ_CHECK(std::isfinite(s[row.Id]));

    const ControlValues c = ControlsFromSettings(s, ControlValues{});
    for (const ControlRow& row : ControlRows())
        CORVANEL_FUZZ_CHECK(std::isfinite(c[row.Id]));

    // Saved into the file's own content, as the program does, and read again.
    WriteSettings(file, s);
    TIniFile again('.');
    again.LoadFromBytes("\xEF\xBB\xBF" + file.ToText());
    const TSettings r = ReadSettings(again);
    for (const ControlRow& row : ControlRows()) {
        // Switches and the frame length are whole numbers, the rest written as decimals.
        const bool whole = row.Rule == ControlRule::Switch || row.Rule == ControlRule::FrameSize;
        CORVANEL_FUZZ_CHECK(whole ? r[row.Id] == s[row.Id] : Same(s[row.Id], r[row.Id]));
    }
    return 0;
}
