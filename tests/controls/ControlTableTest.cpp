// The table of controls against the processor's own start values and the settings file, and
// the controls' rules both ways.
#include "controls/ControlParameters.h"
#include "controls/ControlRules.h"
#include "controls/Settings.h"
#include "dsp/ReduceParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace corvanel;

namespace {

const double kNoNumber = std::numeric_limits<double>::quiet_NaN();

TEST(ControlTable, StartValuesGiveTheProcessorsStartParameters) {
    const ReduceParams start;
    for (const ControlRow& row : ControlRows()) {
        if (row.Parameter.Load) {
            EXPECT_EQ(ParameterFromControl(row, row.Start), row.Parameter.Load(start)) << row.Name;
        }
    }
}

// Each control sets its own parameter and no other's: a value put through one control's
// slot is read back there and leaves every other control's parameter as it started.
TEST(ControlTable, EachControlSetsOneParameterOfItsOwn) {
    const ParameterValues start = ParametersOf(ReduceParams{});
    for (const ControlRow& row : ControlRows()) {
        if (!row.Parameter.Store) {
            ReduceParams params;
            ApplyControl(row.Id, row.Range.Max, params);
            EXPECT_EQ(ParametersOf(params), start) << row.Name << " sets a parameter";
            continue;
        }
        // The end of the range away from the start value, so that the parameter moves.
        const double value = row.Start == row.Range.Max ? row.Range.Min : row.Range.Max;
        ReduceParams params;
        ApplyControl(row.Id, value, params);
        const ParameterValues after = ParametersOf(params);
        EXPECT_EQ(after[row.Id], ParameterFromControl(row, value)) << row.Name;
        for (const ControlRow& other : ControlRows())
            if (other.Id != row.Id) {
                EXPECT_EQ(after[other.Id], start[other.Id]) << row.Name << " moved " << other.Name;
            }
    }
}

// A design, start or reset value the control could not hold would move on the first touch.
TEST(ControlTable, EveryValueIsOneItsControlHolds) {
    for (const ControlRow& row : ControlRows()) {
        EXPECT_LE(row.Range.Min, row.Range.Max) << row.Name;
        EXPECT_EQ(ConstrainToControl(row.Range, row.Design, kNoNumber), row.Design) << row.Name;
        EXPECT_EQ(ConstrainToControl(row.Range, row.Start, kNoNumber), row.Start) << row.Name;
        if (row.Resets) {
            const double reset = ResetValue(row);
            EXPECT_EQ(ConstrainToControl(row.Range, reset, kNoNumber), reset) << row.Name;
        }
    }
}

// The command line's notes show a control's value in the file's units: the rule backwards
// must land on the same control value.
TEST(ControlRules, SettingsValueOfAControlValueLoadsBackToIt) {
    for (const ControlRow& row : ControlRows()) {
        for (const double value : {row.Range.Min, row.Start, row.Range.Max}) {
            const double setting = SettingOfControlValue(row, value);
            EXPECT_EQ(ControlFromSetting(row, setting, kNoNumber), value)
                << row.Name << " at " << value << " (setting " << setting << ")";
        }
    }
}

// What the settings file says of the controls, section and key, in the file's order.
std::vector<std::string> SectionsAndKeys(const std::string& bytes) {
    std::vector<std::string> found;
    std::istringstream lines(bytes);
    std::string section;
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            section = line.substr(1, line.size() - 2);
        else if (const auto equals = line.find('='); equals != std::string::npos)
            found.push_back(section + "/" + line.substr(0, equals));
    }
    return found;
}

TEST(ControlTableSettings, AWrittenFileHoldsEveryRowsKeyInTheTablesOrder) {
    TIniFile file('.');
    WriteSettings(file, TSettings{});
    std::vector<std::string> expected;
    for (const ControlRow& row : ControlRows())
        expected.push_back(std::string(row.Section) + "/" + std::string(row.Key));
    EXPECT_EQ(SectionsAndKeys(file.ToBytes()), expected);
}

} // namespace
