// What the processor's transform and the step-by-step reference transforms share: the complex
// bin, the circle constants, the phase fold and the message for a length that is not a power of
// two. Pure; any thread.
#pragma once

namespace corvanel {

// The built-in kernels refuse a length that is not a power of two (their butterflies would
// otherwise index past the arrays).
inline constexpr const char* kNotPowerOfTwoMessage = "サンプル数が2の累乗ではありません";

inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kFourPi = 12.566370614359172;

struct TComplex {
    double Re = 0.0;
    double Im = 0.0;
};

// Folds an angle into [-π, π]: sgn(sin x)·arccos(cos x).
double WrapPhase(double x);

} // namespace corvanel
