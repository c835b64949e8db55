#pragma once
// One value per control of the table, indexed by the control's id, in two units: the
// controls' own (what the widgets hold) and their parameters' (what the processor and the
// settings file hold). Units per control in controls/ControlTable.h and controls/Settings.h.
// Plain values; any thread.

#include "controls/ControlTable.h"

#include <array>
#include <cstddef>

namespace corvanel {

class ValuesById {
  public:
    double& operator[](ControlId id) { return FValues[static_cast<std::size_t>(id)]; }
    double operator[](ControlId id) const { return FValues[static_cast<std::size_t>(id)]; }
    bool operator==(const ValuesById&) const = default;

  protected:
    std::array<double, kControlCount> FValues{};
};

// Each control's value; a new one holds every control's start-up value.
struct ControlValues : ValuesById {
    ControlValues();
};

// Each control's parameter, in the settings file's units; a new one holds the values a
// missing settings key gives (the table's file defaults).
struct ParameterValues : ValuesById {
    ParameterValues();
};

} // namespace corvanel
