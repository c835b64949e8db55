#include "dsp/Transform.h"

#include <cmath>

namespace corvanel {

double WrapPhase(double x) {
    double s, c;
#if defined(__GLIBC__)
    ::sincos(x, &s, &c); // glibc's sincos gives exactly sin and cos, at nearly half the cost
#else
    s = std::sin(x);
    c = std::cos(x);
#endif
    const double sign = s > 0 ? 1.0 : (s < 0 ? -1.0 : 0.0);
    return sign * std::acos(c);
}

} // namespace corvanel
