#pragma once
// The passage from a control's value to the processor's parameter it sets, the one route the
// window's change handlers and the command-line tool share: the row's rule turns the value into
// the parameter, the row's slot says which one it is. Units as in controls/ControlTable.h and
// dsp/ReduceParams.h.
//
// Threads: any; the parameters are one lock-free word each, so the UI thread may write them
// while the audio thread reads them.
#include "controls/ControlTable.h"
#include "controls/ControlValues.h"

namespace corvanel {

struct ReduceParams;

// Sets the control's parameter from the control's value; nothing for a control without one.
void ApplyControl(ControlId id, double controlValue, ReduceParams& params);
// Every control's parameter, as after each control's change handler ran.
void ApplyControls(const ControlValues& controls, ReduceParams& params);

// Each control's parameter from the control's value, by the row's rule.
ParameterValues ParametersOfControls(const ControlValues& controls);
// Each control's parameter as `params` holds it; a control without one in the processor
// keeps its value in `others`.
ParameterValues ParametersOf(const ReduceParams& params,
                             const ParameterValues& others = ParameterValues());

} // namespace corvanel
