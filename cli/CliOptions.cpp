/*
 * Turns the argument list into TCliOptions, or into the first error found. ParseCliArguments
 * splits each argument into an option and its values, looking names up in kOptions through
 * FindLong or FindShort, then hands them to TParser::Apply, which checks each value and writes it
 * into the options or their controls; numbers pass through the control rules, and a value the rule
 * changes leaves a note. Options apply left to right, so a later one overrides an earlier, and
 * --settings replaces every control set before it. Once all are applied, the combinations of
 * inputs, -o and -d are checked.
 */
#include "cli/CliOptions.h"
#include "base/TextFileRead.h"
#include "base/Version.h"

#include "controls/ControlRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace corvanel::cli {

namespace {

std::optional<double> ParseNumber(std::string_view text) {
    // from_chars takes no leading plus, but "--key +2" is what people type.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing text such as "2x" fails the end check, and "inf" or "nan", which from_chars
    // accepts, fail isfinite.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> ParseInteger(std::string_view text) {
    int value = 0;
    // No plus is stripped here, so "+4" is refused; a value outside int fails with
    // result_out_of_range.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::string Shown(double value) {
    char text[40];
    // Nine significant digits print any float so that it reads back unchanged: 15.1 held as a
    // float prints as 15.1000004.
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

struct TOptionSpec {
    const char* Long;
    char Short; // 0: none
    int Values; // how many values follow
};

// Order matters to the ambiguity message, which lists candidates in table order; --band is the
// only option with two values and so the only one that cannot take "=".
constexpr TOptionSpec kOptions[] = {
    {"output", 'o', 1}, {"out-dir", 'd', 1}, {"format", 'f', 1},    {"quality", 'q', 1},
    {"off", 0, 0},      {"inverse", 0, 0},   {"amplitude", 'a', 1}, {"phase", 'p', 1},
    {"pan", 0, 1},      {"fft", 0, 1},       {"band", 0, 2},        {"key", 0, 1},
    {"tempo", 0, 1},    {"settings", 0, 1},  {"jobs", 'j', 1},      {"quiet", 0, 0},
    {"force", 0, 0},    {"version", 0, 0},   {"help", 'h', 0},      {"stretcher", 0, 1},
    {"mode", 0, 1},     {"per-song", 0, 0},
};

// The option the name spells out, or the one option it begins (an abbreviation); an
// abbreviation of several is refused with their names.
const TOptionSpec* FindLong(std::string_view name, std::string& error) {
    const TOptionSpec* found = nullptr;
    std::string candidates;
    int matches = 0;
    for (const auto& spec : kOptions) {
        const std::string_view full = spec.Long;
        if (name == full)
            return &spec;
        // An exact name has already returned, so a full name is never ambiguous. Example: "--out"
        // begins both --output and --out-dir and gives "option --out is ambiguous (--output,
        // --out-dir)", while "--inv" finds --inverse alone.
        if (!name.empty() && full.substr(0, name.size()) == name) {
            found = &spec;
            ++matches;
            candidates += std::string(candidates.empty() ? "" : ", ") + "--" + spec.Long;
        }
    }
    if (matches == 1)
        return found;
    // An empty name, as in "--=x", matches nothing and reads "unknown option --".
    error = matches == 0 ? "unknown option --" + std::string(name)
                         : "option --" + std::string(name) + " is ambiguous (" + candidates + ")";
    return nullptr;
}

const TOptionSpec* FindShort(char letter) {
    for (const auto& spec : kOptions)
        if (spec.Short != 0 && spec.Short == letter)
            return &spec;
    return nullptr;
}

class TParser {
  public:
    TParser(TCliOptions& options, const TSettingsLoader& loader)
        : FOptions(options), FLoader(loader) {}

    // Empty when the option was taken.
    std::string Apply(const TOptionSpec& spec, const std::string& shownName,
                      const std::vector<std::string>& values) {
        // Apply relies on receiving exactly spec.Values values, which ParseCliArguments ensures,
        // and dispatches on the long name; shownName is "-x" for a short option and the full long
        // name otherwise, even when an abbreviation was typed.
        const std::string name = spec.Long;
        ControlValues& c = FOptions.Controls;
        if (name == "output") {
            if (values[0].empty())
                return shownName + ": an empty file name";
            FOptions.Output = values[0];
        } else if (name == "out-dir") {
            if (values[0].empty())
                return shownName + ": an empty folder name";
            FOptions.OutDir = values[0];
        } else if (name == "format") {
            std::string ext = values[0];
            // One leading dot is dropped, so ".mp3" and "mp3" both give "mp3"; any further dot or
            // a slash is refused, so "tar.gz" and "..mp3" fail.
            if (!ext.empty() && ext.front() == '.')
                ext.erase(0, 1);
            if (ext.empty() || ext.find_first_of("/\\.") != std::string::npos)
                return shownName + ": \"" + values[0] + "\" is not an extension";
            FOptions.Format = ext;
        } else if (name == "quality") {
            static constexpr const char* levels[] = {"lo", "md", "hi"};
            int found = -1;
            for (int i = 0; i < 3; ++i)
                if (values[0] == levels[i])
                    found = i;
            if (found < 0)
                return shownName + ": expected lo, md or hi, not \"" + values[0] + "\"";
            // Stored as an index: lo 0, md 1, hi 2.
            FOptions.Quality = found;
        } else if (name == "off") {
            c[ControlId::Switch1] = 0.0;
        } else if (name == "inverse") {
            c[ControlId::Switch2] = 1.0;
        } else if (name == "mode") {
            if (values[0] != "exact" && values[0] != "soft")
                return shownName + ": expected exact or soft, not \"" + values[0] + "\"";
            c[ControlId::SwitchSoftMode] = values[0] == "soft" ? 1.0 : 0.0;
        } else if (name == "amplitude") {
            return PutNumber(shownName, values[0], ControlId::TrackAParam);
        } else if (name == "phase") {
            return PutNumber(shownName, values[0], ControlId::TrackPParam);
        } else if (name == "pan") {
            return PutNumber(shownName, values[0], ControlId::TrackPanPot);
        } else if (name == "key") {
            return PutNumber(shownName, values[0], ControlId::SpinKeyChange);
        } else if (name == "fft") {
            const auto n = ParseInteger(values[0]);
            // Only the three listed sizes pass; the control then takes its value from the size by
            // the control's rule, keeping its current value as the fallback.
            if (!n || (*n != 8192 && *n != 16384 && *n != 32768))
                return shownName + ": expected 8192, 16384 or 32768, not \"" + values[0] + "\"";
            c[ControlId::PopboxFFT] =
                ControlFromSetting(ControlRowOf(ControlId::PopboxFFT), *n, c[ControlId::PopboxFFT]);
        } else if (name == "band") {
            // Both edges are checked before either is stored, so a bad second edge leaves the
            // first untouched.
            for (int i = 0; i < 2; ++i) {
                const auto hz = ParseNumber(values[i]);
                if (!hz || *hz <= 0.0)
                    return shownName + ": \"" + values[i] + "\" is not a frequency in Hz";
            }
            PutSetting(shownName, *ParseNumber(values[0]), ControlId::Freqbar1);
            PutSetting(shownName, *ParseNumber(values[1]), ControlId::Freqbar2);
        } else if (name == "tempo") {
            const auto percent = ParseNumber(values[0]);
            // A change of -100 % or less is refused; other values reach the control's rule, which
            // may clamp them with a note.
            if (!percent || *percent <= -100.0)
                return shownName + ": \"" + values[0] + "\" is not a tempo change in percent";
            PutSetting(shownName, *percent, ControlId::TrackTempo);
        } else if (name == "stretcher") {
            if (values[0] != "standard" && values[0] != "hq")
                return shownName + ": expected standard or hq, not \"" + values[0] + "\"";
            c[ControlId::SwitchStretcher] = values[0] == "hq" ? 1.0 : 0.0;
        } else if (name == "settings") {
            const auto settings = FLoader(values[0]);
            // The file is read again only to name why it failed; when it reads, the fault lies in
            // its content and no reason is added.
            if (!settings) {
                std::string bytes;
                const TTextFileRead read = ReadTextFile(std::filesystem::path(values[0]), bytes);
                return shownName + ": cannot read the settings file \"" + values[0] + "\"" +
                       (read == TTextFileRead::Read ? "" : " (" + Describe(read) + ")");
            }
            // The window loads into its start-up controls, whatever came before.
            c = ControlsFromSettings(*settings, ControlValues{});
        } else if (name == "jobs") {
            const auto n = ParseInteger(values[0]);
            if (!n || *n < 1)
                return shownName + ": expected a number of jobs of 1 or more, not \"" + values[0] +
                       "\"";
            FOptions.Jobs = *n;
        } else if (name == "quiet") {
            FOptions.Quiet = true;
        } else if (name == "force") {
            FOptions.Force = true;
        } else if (name == "per-song") {
            FOptions.PerSong = true;
        } else if (name == "version") {
            FOptions.Action = TCliOptions::TAction::Version;
        } else if (name == "help") {
            FOptions.Action = TCliOptions::TAction::Help;
        }
        return {};
    }

  private:
    // The control's previous value is the fallback given to ConstrainToControl. A note is made
    // only when the held value differs from the typed one after the float rounding a
    // single-precision control applies, so typing 0.1 into such a control makes no note when the
    // rule only rounds it, while a value moved to a bound or a step does.
    std::string PutNumber(const std::string& shownName, const std::string& text, ControlId id) {
        double& control = FOptions.Controls[id];
        const ControlRange& range = ControlRowOf(id).Range;
        const auto value = ParseNumber(text);
        if (!value)
            return shownName + ": \"" + text + "\" is not a number";
        control = ConstrainToControl(range, *value, control);
        // The float rounding of a bar is the rule itself, not worth a note.
        const double asTyped =
            range.SinglePrecision ? static_cast<double>(static_cast<float>(*value)) : *value;
        if (control != asTyped)
            FOptions.Notes.push_back(shownName + " " + text + ": the control holds " +
                                     Shown(control));
        return {};
    }

    // A value in the settings file's units, put into its control by the control's rule (the
    // band and tempo bars hold logarithms).
    void PutSetting(const std::string& shownName, double given, ControlId id) {
        // The setting is converted to the bar's value first, so the range test compares bar
        // values, and the note shows the setting of the held bar value. Example: "--band 200
        // 30000" whose upper bar is clamped notes "--band 30000: the control holds" followed by
        // the setting of the clamped bar.
        double& control = FOptions.Controls[id];
        const ControlRow& row = ControlRowOf(id);
        const double barValue = ControlValueOfSetting(row, given);
        control = ConstrainToControl(row.Range, barValue, control);
        // Only a clamp is worth a note: the float rounding of the bar is the rule itself.
        if (barValue < row.Range.Min || barValue > row.Range.Max)
            FOptions.Notes.push_back(shownName + " " + Shown(given) + ": the control holds " +
                                     Shown(SettingOfControlValue(row, control)));
    }

    // The parser writes into the result it was built on; the loader must outlive the parse.
    TCliOptions& FOptions;
    const TSettingsLoader& FLoader;
};

} // namespace

TParseResult ParseCliArguments(const std::vector<std::string>& args,
                               const TSettingsLoader& loadSettings) {
    TParseResult result;
    TParser parser(result.Options, loadSettings);
    bool optionsEnded = false;
    // i also advances inside the loop when an option takes its values from the following
    // arguments.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is shorter than two characters and so is an input, the standard stream; every
        // argument after "--" is an input even when it begins with "-".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            result.Options.Inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const TOptionSpec* spec = nullptr;
        std::string shownName;
        std::vector<std::string> values;
        if (arg[1] == '-') {
            std::string name = arg.substr(2);
            std::optional<std::string> inlineValue;
            // Only the first "=" splits, so "--output=a=b" gives the value "a=b"; "--output="
            // gives an empty value, which Apply refuses.
            if (const auto eq = name.find('='); eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.erase(eq);
            }
            spec = FindLong(name, result.Error);
            if (!spec)
                return result;
            shownName = std::string("--") + spec->Long;
            if (inlineValue) {
                if (spec->Values != 1) {
                    result.Error = shownName + " takes " +
                                   (spec->Values == 0 ? "no value" : "two values, not \"=\"");
                    return result;
                }
                values.push_back(*inlineValue);
            }
        } else {
            spec = FindShort(arg[1]);
            shownName = arg.substr(0, 2);
            if (!spec) {
                result.Error = "unknown option " + shownName;
                return result;
            }
            // Letters are not bundled: "-ofile" and "-qhi" carry their value, but "-hq" on an
            // option without a value is reported as unknown option -hq.
            if (arg.size() > 2) {
                if (spec->Values != 1) {
                    result.Error = "unknown option " + arg;
                    return result;
                }
                values.push_back(arg.substr(2));
            }
        }
        // Values not given inline are taken from the next arguments whatever they look like, so
        // "-o -" and "--key -2" work, and "--band 200" at the end reads "--band needs two values".
        while (static_cast<int>(values.size()) < spec->Values) {
            if (++i >= args.size()) {
                result.Error = shownName + " needs " +
                               (spec->Values == 1 ? std::string("a value") : "two values");
                return result;
            }
            values.push_back(args[i]);
        }
        // Parsing stops at the first refused value; options applied before it stay in the result,
        // but the caller acts on the error.
        if (std::string error = parser.Apply(*spec, shownName, values); !error.empty()) {
            result.Error = std::move(error);
            return result;
        }
    }

    TCliOptions& o = result.Options;
    // Help and version skip the input checks, so they work with no inputs and with any other
    // options.
    if (o.Action != TCliOptions::TAction::Run)
        return result;
    const bool readsStdin =
        std::find(o.Inputs.begin(), o.Inputs.end(), kStandardStream) != o.Inputs.end();
    // The checks run in this order and only the first that applies is reported.
    if (o.Inputs.empty())
        result.Error = "no input file";
    else if (readsStdin && !o.Output)
        result.Error = "standard input (-) needs -o FILE, or -o - for standard output";
    else if (o.Output && o.Inputs.size() > 1)
        result.Error = "-o names the output of one input only; use -d for several";
    else if (o.Output && o.OutDir)
        result.Error = "-o and -d do not go together";
    return result;
}

std::string UsageText() {
    // The ranges and defaults in this text are literal, not read from the control rules, so a
    // change to a rule leaves them as they are.
    return R"(Usage: corvanel-cli [OPTIONS] INPUT...
Writes each stereo input with its vocals reduced, the way the window's export does.
An INPUT of - reads standard input (with -o): WAV, MP3, Ogg, FLAC or ADTS AAC, the
formats recognised without seeking; not MP4/M4A.

  -o, --output FILE        output file (one input only); - writes standard output:
                           WAV of unknown length, or the encoder's own stream with -f
  -d, --out-dir DIR        folder for outputs (default: beside each input)
  -f, --format EXT         wav (default), or any extension the encoder catalogue
                           lists (mp3, flac, ogg, opus, m4a as shipped)
  -q, --quality lo|md|hi   the catalogue's template: high compression, normal (md,
                           default), low compression
      --off                reduction switched off (key and tempo only)
      --inverse            output what the reduction removes
      --mode exact|soft    exact (default): a yes/no decision per bin; soft: a windowed
                           transform with a gain per bin, gentler on the accompaniment
  -a, --amplitude DB       0..70, default 70
  -p, --phase DEG          1..60 in steps of 0.1, default 15
      --pan VALUE          -20..20, default 0
      --fft N              8192 | 16384 | 32768, default 16384
      --band LO HI         band edges in Hz, 10..24000, default 200 16500
      --key SEMITONES      -7..7, default 0
      --tempo PERCENT      about -50..100, default 0 (changes within 5 % count as 0)
      --stretcher standard|hq
                           key and tempo engine: standard (default) takes a fraction of
                           the processor time, hq sounds cleaner
      --settings FILE      every parameter from the window's settings file; options
                           given after it override
      --per-song           an input the window remembers settings for (per-song
                           memory) is written with those; the others as given
  -j, --jobs N             files processed at once (default: the number of cores)
      --quiet              no progress output (failures are still reported)
      --force              overwrite existing outputs
      --version, --help
Long options may be shortened to any unique start (--inv, --outp).

The default output name is the input's name with its extension replaced by "_vr"
and the output extension. Values are held by the window's control rules (ranges,
steps, single precision). Progress and messages go to standard error; an encoder's
own messages are shown only when its file fails.

Exit status: 0 every file written; 1 any file failed, was aborted or not started;
2 usage error (nothing written); 130 after Ctrl+C (SIGINT), 143 after SIGTERM,
129 after SIGHUP, once the running outputs are closed.

Examples:
  corvanel-cli -f mp3 -d karaoke *.wav
      every WAV file here to MP3 in the folder karaoke, the centre vocal reduced
  corvanel-cli --key -2 --tempo 10 -o practice.flac song.mp3
      one song two semitones lower and 10 % faster, to FLAC
)";
}

std::string VersionText() {
    return std::string("corvanel-cli ") + kProgramVersion + "\n";
}

} // namespace corvanel::cli
