/*
 * Converts window control values to reduction parameters row by row, through ParameterFromControl
 * and each row's Store; ParametersOf reads the parameters back through each row's Load, on top of
 * the given values.
 */
#include "controls/ControlParameters.h"

#include "controls/ControlRules.h"

namespace corvanel {

void ApplyControl(ControlId id, double controlValue, ReduceParams& params) {
    const ControlRow& row = ControlRowOf(id);
    // A row without a Store is skipped and leaves params unchanged.
    if (row.Parameter.Store)
        row.Parameter.Store(params, ParameterFromControl(row, controlValue));
}

void ApplyControls(const ControlValues& controls, ReduceParams& params) {
    for (const ControlRow& row : ControlRows())
        ApplyControl(row.Id, controls[row.Id], params);
}

ParameterValues ParametersOfControls(const ControlValues& controls) {
    ParameterValues values;
    for (const ControlRow& row : ControlRows())
        values[row.Id] = ParameterFromControl(row, controls[row.Id]);
    return values;
}

ParameterValues ParametersOf(const ReduceParams& params, const ParameterValues& others) {
    ParameterValues values = others;
    // A row without a Load keeps its value from others.
    for (const ControlRow& row : ControlRows())
        if (row.Parameter.Load)
            values[row.Id] = row.Parameter.Load(params);
    return values;
}

} // namespace corvanel
