/*
 * Fills each control's slot by id: start-up values for control values, file defaults for
 * parameters.
 */
#include "controls/ControlValues.h"

namespace corvanel {

ControlValues::ControlValues() {
    for (const ControlRow& row : ControlRows())
        (*this)[row.Id] = row.Start;
}

ParameterValues::ParameterValues() {
    for (const ControlRow& row : ControlRows())
        (*this)[row.Id] = row.FileDefault;
}

} // namespace corvanel
