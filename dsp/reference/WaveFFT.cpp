/*
 * Wraps the FFT kernels in two objects that keep their own arrays between calls. TWaveFFT takes N
 * source samples, weights the real parts by a chosen window, transforms a copy in place with a
 * replaceable procedure, and reads back the lower half of the spectrum as parts, amplitude, phase
 * or frequency. TWaveIFFT takes M half-spectrum bins, mirrors them into a conjugate-symmetric
 * spectrum of 2M points, inverts that, and reads back real samples, rounded and clamped for
 * integer types. The order is: set the count (directly or through a SetSourceByArray), fill the
 * source, call Execute, then read. Resizing builds new arrays before committing, and a bad count
 * or index throws CorvanelError.
 */
#include "dsp/reference/WaveFFT.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <math.h>

namespace corvanel {
namespace {

// w(N, i). Integers and their products become doubles before the trigonometric step, in the
// order the window formulas are written, so that the weights match them bit for bit.
double WindowWeight(TWindowType type, int N, int i) {
    // M = N - 1 is the denominator of the symmetric shapes, so i = 0 and i = M fall on the two
    // ends; h = N / 2 is the centre used by the Kaiser, Lanczos and logged-square-sine shapes. For
    // N = 5 (M = 4), Hanning at i = 2 gives 0.5 - 0.5·cos(π) = 1.
    const int M = N - 1;
    const int h = N / 2;
    const double di = i;
    const double dM = M;
    switch (type) {
    case wtHANNING:
        return 0.5 - 0.5 * std::cos((di * kTwoPi) / dM);
    case wtHAMMING:
        return 0.53836 - 0.46164 * std::cos((di * kTwoPi) / dM);
    case wtBLACKMAN:
        return 0.42 - (0.5 * std::cos((di * kTwoPi) / dM) - 0.08 * std::cos((di * kFourPi) / dM));
    case wtBLACKMANHARRIS:
        return 0.423 -
               (0.498 * std::cos((di * kTwoPi) / dM) - 0.0792 * std::cos((di * kFourPi) / dM));
    case wtGAUSSIAN: {
        // For N = 8 the peak (weight 1) is at i = 4, where x = 4 - 3.5 - 0.5 = 0.
        const double x = di - dM / 2 - 0.5;
        return std::exp(-32 * (x * x) / (dM * dM));
    }
    case wtRECTANGULAR:
        return 1.0;
    case wtSINE:
        // The angle is π·i/M, a half sine running from 0 at i = 0 up to 1 at i = M/2 and back to 0
        // at i = M.
        return std::sin((di * kTwoPi) / static_cast<double>(2 * M));
    case wtCUBICSINE: {
        const double s = std::sin((di * kTwoPi) / static_cast<double>(2 * M));
        return s * s * s;
    }
    case wtFLATTOP:
        return 0.2810639 - (0.5208972 * std::cos((di * kTwoPi) / dM) -
                            0.1980399 * std::cos((di * kFourPi) / dM));
    case wtKAISER: {
        const double beta = 26.703537555513243;
        // For N = 8 (M = 7, h = 4), i = 0 gives e = -8/7, so v is negative, and the clamp makes
        // that weight I0(0)/I0(beta) = 1/I0(beta) instead of taking the root of a negative number.
        const double e = static_cast<double>(2 * (i - h)) / dM;
        const double v = 1 - e * e;
        // A NaN must come through (Count 1), as "max" with a NaN second argument lets it.
        const double clamped = 0 > v ? 0.0 : v;
        return BesselI0(beta * std::sqrt(clamped)) / BesselI0(beta);
    }
    case wtLANCZOS: {
        // At the centre y is 0 and sin y / y would be 0/0, so the centre's weight is given
        // outright.
        if (i == h)
            return 1.0;
        const double y = (static_cast<double>(i - h) * kTwoPi) / dM;
        return std::sin(y) / y;
    }
    case wtLOGGEDSQUARESINE: {
        // The centre is given its weight outright here as well, rather than taken from the
        // formula.
        if (i == h)
            return 1.0;
        const double s = std::sin((static_cast<double>(i - h) * kTwoPi) / dM);
        return std::log2(1 + s * s);
    }
    case wtCUSTOM:
        // A custom window lives in FWindow and is read by WindowWeights and GetWeightWindow; here
        // it falls through to weight 1.
        break;
    }
    return 1.0;
}

// glibc's sincos shares its code with sin and cos (the same results) at nearly half the cost.
inline void CosSin(double x, double& c, double& s) {
#if defined(__GLIBC__)
    ::sincos(x, &s, &c);
#else
    // Outside glibc the two separate calls give the same values.
    c = std::cos(x);
    s = std::sin(x);
#endif
}

// Resizing only on a change leaves a vector that already has the size untouched; a vector that
// grows gets zeros at its new end and keeps its old values.
template <typename T> void ResizeIfDifferent(std::vector<T>& v, std::size_t size) {
    if (v.size() != size)
        v.resize(size, T{});
}

// Spans measure in size_t while counts are int, so a length above INT_MAX throws instead of
// wrapping to a wrong count.
int CheckedCount(std::size_t length) {
    if (length > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw CorvanelError(kOutOfRangeMessage);
    return static_cast<int>(length);
}

// Round to nearest, ties to even, into 64 bits; no 64-bit value means the lowest one.
std::int64_t RoundTo64(double v) {
    // nearbyint follows the current rounding mode (nearest-even unless changed). The range test is
    // written so that NaN fails it too: 2.5 gives 2, 3.5 gives 4, and NaN or ±infinity give
    // INT64_MIN.
    const double r = std::nearbyint(v);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

template <typename T> T RoundClamp(double v) {
    // The 64-bit value is clamped into T: 40000.0 read as int16 gives 32767, and NaN, through
    // INT64_MIN, gives T's lowest value (-32768, or 0 for uint8).
    const std::int64_t r = RoundTo64(v);
    const std::int64_t lo = std::numeric_limits<T>::min();
    const std::int64_t hi = std::numeric_limits<T>::max();
    return static_cast<T>(std::clamp(r, lo, hi));
}

} // namespace

// ---------------------------------------------------------------------------------------
// TWaveFFT

TWaveFFT::TWaveFFT() {
    SetCount(2);
}

void TWaveFFT::SetCount(int Value) {
    if (Value < 0)
        throw CorvanelError(kNegativeCountMessage);
    if (!IsPowerOfRadix(Value, FRadix))
        throw CorvanelError(kNotPowerOfRadixMessage);
    // An unchanged count, once it has passed the checks, keeps every array and its contents,
    // including the stabilizing history.
    if (FCount == Value)
        return;
    const auto size = static_cast<std::size_t>(Value);
    // Build the new arrays before changing anything, so a failed allocation leaves all as it was.
    auto sourceRe = FSourceRe, sourceIm = FSourceIm, window = FWindow, resultRe = FResultRe,
         resultIm = FResultIm, beforeRe = FBeforeResultRe, beforeIm = FBeforeResultIm;
    ResizeIfDifferent(sourceRe, size);
    ResizeIfDifferent(sourceIm, size);
    ResizeIfDifferent(window, size);
    ResizeIfDifferent(resultRe, size);
    ResizeIfDifferent(resultIm, size);
    ResizeIfDifferent(beforeRe, size);
    ResizeIfDifferent(beforeIm, size);
    // The moves that follow cannot throw, so FCount and the array sizes never disagree.
    FCount = Value;
    FSourceRe = std::move(sourceRe);
    FSourceIm = std::move(sourceIm);
    FWindow = std::move(window);
    FResultRe = std::move(resultRe);
    FResultIm = std::move(resultIm);
    FBeforeResultRe = std::move(beforeRe);
    FBeforeResultIm = std::move(beforeIm);
}

void TWaveFFT::SetFFTProcedure(TFFTProcedure Value) {
    // A null procedure selects the split-radix kernel, so after this call FFFTProc is never null.
    FFFTProc = Value != nullptr ? Value : SplitRadixFFT;
}

void TWaveFFT::CountFromLength(std::size_t Length) {
    // A length that is not a valid count throws inside SetCount; a length equal to the current
    // count skips SetCount and keeps the arrays as they are.
    const int count = CheckedCount(Length);
    if (count != FCount)
        SetCount(count);
}

void TWaveFFT::SetSourceByArray(std::span<const std::uint8_t> Data) {
    CountFromLength(Data.size());
    for (int i = 0; i < FCount; ++i) {
        // Unsigned 8-bit samples are centred by subtracting 128, so 128 becomes 0 and 0 becomes
        // -128. The imaginary parts are cleared so that no part of an earlier source remains.
        FSourceRe[i] = static_cast<double>(Data[i]) - 128;
        FSourceIm[i] = 0.0;
    }
}

void TWaveFFT::SetSourceByArray(std::span<const std::int16_t> Data) {
    CountFromLength(Data.size());
    for (int i = 0; i < FCount; ++i) {
        FSourceRe[i] = Data[i];
        FSourceIm[i] = 0.0;
    }
}

void TWaveFFT::SetSourceByArray(std::span<const std::int32_t> Data) {
    CountFromLength(Data.size());
    for (int i = 0; i < FCount; ++i) {
        FSourceRe[i] = Data[i];
        FSourceIm[i] = 0.0;
    }
}

void TWaveFFT::SetSourceByArray(std::span<const double> Data) {
    CountFromLength(Data.size());
    std::copy_n(Data.begin(), FCount, FSourceRe.begin());
    std::fill(FSourceIm.begin(), FSourceIm.end(), 0.0);
}

void TWaveFFT::SetSourceByArrayEx(std::span<const TComplex> Data) {
    CountFromLength(Data.size());
    for (int i = 0; i < FCount; ++i) {
        FSourceRe[i] = Data[i].Re;
        FSourceIm[i] = Data[i].Im;
    }
}

double TWaveFFT::GetSourceData(int index) const {
    CheckFullIndex(index);
    return FSourceRe[index];
}

void TWaveFFT::SetSourceData(int index, double Data) {
    CheckFullIndex(index);
    FSourceRe[index] = Data;
}

void TWaveFFT::SetCustomWeightWindow(std::span<const double> Window) {
    // A longer window is accepted and only its first FCount weights are kept; a shorter one throws
    // before anything is copied.
    if (Window.size() < static_cast<std::size_t>(FCount))
        throw CorvanelError(kOutOfRangeMessage);
    std::copy_n(Window.begin(), FCount, FWindow.begin());
}

void TWaveFFT::GetWeightWindow([[maybe_unused]] int ACount, std::span<double> WinBuffer,
                               TWindowType WinType) const {
    // The length is taken from the buffer, not from ACount. A built-in shape is computed for that
    // length; a custom window copies the first length weights of FWindow, which must hold that
    // many.
    const int length = CheckedCount(WinBuffer.size());
    if (WinType == wtCUSTOM) {
        if (length > FCount)
            throw CorvanelError(kOutOfRangeMessage);
        std::copy_n(FWindow.begin(), length, WinBuffer.begin());
        return;
    }
    for (int i = 0; i < length; ++i)
        WinBuffer[i] = WindowWeight(WinType, length, i);
}

const double* TWaveFFT::WindowWeights() {
    if (FWindowType == wtCUSTOM)
        return FWindow.data();
    // The built-in weights are recomputed only when the type or the count has changed since the
    // last fill, so repeated Execute calls at one setting reuse them.
    if (FWeightCacheType != FWindowType || FWeightCacheCount != FCount) {
        FWeightCache.resize(static_cast<std::size_t>(FCount));
        for (int i = 0; i < FCount; ++i)
            FWeightCache[i] = WindowWeight(FWindowType, FCount, i);
        FWeightCacheType = FWindowType;
        FWeightCacheCount = FCount;
    }
    return FWeightCache.data();
}

void TWaveFFT::Execute() {
    if (FWindowType == wtRECTANGULAR) {
        // Weight 1.0 changes no value.
        std::copy(FSourceRe.begin(), FSourceRe.end(), FResultRe.begin());
    } else {
        // Only the real parts are weighted. The imaginary parts are copied unweighted, so a
        // complex source keeps its imaginary part exactly as it was given.
        const double* w = WindowWeights();
        for (int i = 0; i < FCount; ++i)
            FResultRe[i] = FSourceRe[i] * w[i];
    }
    std::copy(FSourceIm.begin(), FSourceIm.end(), FResultIm.begin());

    // The procedure works in place on the result arrays, so the source is left intact for another
    // Execute.
    FFFTProc(FCount, FResultRe.data(), FResultIm.data());

    // With stabilizing on, each bin below N/2 takes, separately for its real and imaginary parts,
    // the root mean square of this result and the previous stabilized one. The history starts at
    // zero, so on a first call a real part of 1 becomes 1/√2 ≈ 0.707. Bins from N/2 up stay as the
    // transform left them.
    if (FStabilize) {
        const double root2 = std::sqrt(2.0);
        for (int k = 0; k < FCount / 2; ++k) {
            const double a = FResultRe[k], b = FBeforeResultRe[k];
            const double c = FResultIm[k], d = FBeforeResultIm[k];
            FResultRe[k] = std::sqrt(a * a + b * b) / root2;
            FResultIm[k] = std::sqrt(c * c + d * d) / root2;
            FBeforeResultRe[k] = FResultRe[k];
            FBeforeResultIm[k] = FResultIm[k];
        }
    }
}

void TWaveFFT::CheckHalfIndex(int index) const {
    // Half-spectrum reads accept indices 0 to N/2 - 1; for N = 8 that is 0 to 3, and for N = 0 or
    // 1 every index throws.
    if (index < 0 || index > FCount / 2 - 1)
        throw CorvanelError(kOutOfRangeMessage);
}

void TWaveFFT::CheckFullIndex(int index) const {
    if (index < 0 || index > FCount - 1)
        throw CorvanelError(kOutOfRangeMessage);
}

TComplex TWaveFFT::GetResultRaw(int index) const {
    CheckFullIndex(index);
    return {FResultRe[index], FResultIm[index]};
}

void TWaveFFT::SetResultRaw(int index, TComplex Data) {
    CheckFullIndex(index);
    FResultRe[index] = Data.Re;
    FResultIm[index] = Data.Im;
}

double TWaveFFT::GetResultReal(int index) const {
    CheckHalfIndex(index);
    return FResultRe[index];
}

double TWaveFFT::GetResultImaginary(int index) const {
    CheckHalfIndex(index);
    return FResultIm[index];
}

double TWaveFFT::GetResultAmplitude(int index) const {
    CheckHalfIndex(index);
    const double re = FResultRe[index], im = FResultIm[index];
    // Where the squares can neither overflow nor lose bits to underflow, the plain root is
    // hypot within rounding at a fraction of its cost; elsewhere hypot itself.
    const double s = re * re + im * im;
    if (s >= 0x1p-1000 && s <= 0x1p+1000)
        return std::sqrt(s);
    return std::hypot(re, im);
}

double TWaveFFT::GetResultPower(int index) const {
    const double a = GetResultAmplitude(index);
    return a * a;
}

double TWaveFFT::GetResultPhase(int index) const {
    CheckHalfIndex(index);
    return std::atan2(FResultIm[index], FResultRe[index]);
}

TFFTElement TWaveFFT::GetResultSpectram(int index) const {
    CheckHalfIndex(index);
    TFFTElement e;
    e.Frequency = QueryFrequency(index);
    e.Amplitude = GetResultAmplitude(index);
    e.Phase = GetResultPhase(index);
    e.Raw = {FResultRe[index], FResultIm[index]};
    return e;
}

void TWaveFFT::GetResultToArray(std::span<TComplex> Data) const {
    // Only the lower half is written; any further elements of Data are left untouched.
    const int half = FCount / 2;
    if (Data.size() < static_cast<std::size_t>(half))
        throw CorvanelError(kOutOfRangeMessage);
    for (int k = 0; k < half; ++k)
        Data[k] = {FResultRe[k], FResultIm[k]};
}

double TWaveFFT::QueryFrequency(int Index) const {
    // Indices up to N/2 - 1 are positive frequencies and the rest negative: for N = 8 at 8000 Hz,
    // index 3 maps to 3000 Hz, 4 to -4000 Hz and 5 to -3000 Hz.
    if (Index <= FCount / 2 - 1)
        return Index * FSamplingRate / FCount;
    return (Index - FCount) * FSamplingRate / FCount;
}

float TWaveFFT::QueryIndex(double Freq) const {
    // The fractional index is kept: N = 1024 at 44100 Hz puts 1000 Hz at about 23.22. A frequency
    // below 0 or above bin N/2 - 1 gives NaN.
    const float v = static_cast<float>(FCount * Freq / FSamplingRate);
    if (v > FCount / 2 - 1 || v < 0)
        return std::numeric_limits<float>::quiet_NaN();
    return v;
}

// ---------------------------------------------------------------------------------------
// TWaveIFFT

TWaveIFFT::TWaveIFFT() {
    SetCount(2);
}

void TWaveIFFT::SetCount(int Value) {
    if (Value < 0)
        throw CorvanelError(kNegativeCountMessage);
    if (!IsPowerOfRadix(Value, FRadix))
        throw CorvanelError(kNotPowerOfRadixMessage);
    // The output length 2M must stay a 32-bit count.
    if (Value > std::numeric_limits<int>::max() / 2)
        throw CorvanelError(kOutOfRangeMessage);
    if (Value == FCount)
        return;
    const auto size = static_cast<std::size_t>(Value);
    // The arrays are copied, resized and then committed, so a failed allocation leaves FCount and
    // the arrays as they were.
    auto sourceRe = FSourceRe, resultRe = FResultRe, sourceIm = FSourceIm, resultIm = FResultIm;
    sourceRe.resize(size, 0.0);
    resultRe.resize(2 * size, 0.0);
    sourceIm.resize(size, 0.0);
    resultIm.resize(2 * size, 0.0);
    FCount = Value;
    FSourceRe = std::move(sourceRe);
    FResultRe = std::move(resultRe);
    FSourceIm = std::move(sourceIm);
    FResultIm = std::move(resultIm);
}

void TWaveIFFT::SetIFFTProcedure(TFFTProcedure Value) {
    // A null procedure selects Radix2IFFT, so FIFFTProc is never null after this call.
    FIFFTProc = Value != nullptr ? Value : Radix2IFFT;
}

void TWaveIFFT::SetSourceByArray(std::span<const TComplex> Data) {
    if (Data.size() < static_cast<std::size_t>(FCount))
        throw CorvanelError(kOutOfRangeMessage);
    for (int i = 0; i < FCount; ++i) {
        FSourceRe[i] = Data[i].Re;
        FSourceIm[i] = Data[i].Im;
    }
}

void TWaveIFFT::SetSourceComplex(std::span<const double> Real, std::span<const double> Imaginary) {
    const auto m = static_cast<std::size_t>(FCount);
    if (Real.size() < m || Imaginary.size() < m)
        throw CorvanelError(kOutOfRangeMessage);
    std::copy_n(Real.begin(), m, FSourceRe.begin());
    std::copy_n(Imaginary.begin(), m, FSourceIm.begin());
}

void TWaveIFFT::SetSourcePolar(std::span<const double> Amplitude, std::span<const double> Phase) {
    const auto m = static_cast<std::size_t>(FCount);
    if (Amplitude.size() < m || Phase.size() < m)
        throw CorvanelError(kOutOfRangeMessage);
    // Written straight into the source: the same values as converting into temporaries first.
    for (std::size_t i = 0; i < m; ++i) {
        double c, s;
        // Each bin of amplitude A and phase φ becomes A·cos φ + i·A·sin φ; A = 2 with φ = π/2
        // gives about 0 + 2i.
        CosSin(Phase[i], c, s);
        FSourceRe[i] = Amplitude[i] * c;
        FSourceIm[i] = Amplitude[i] * s;
    }
}

void TWaveIFFT::CheckSourceIndex(int index) const {
    if (index < 0 || index > FCount - 1)
        throw CorvanelError(kOutOfRangeMessage);
}

void TWaveIFFT::CheckResultIndex(int index) const {
    // Result indices run over all 2M output points, not only the M source bins.
    if (index < 0 || static_cast<std::size_t>(index) >= FResultRe.size())
        throw CorvanelError(kOutOfRangeMessage);
}

void TWaveIFFT::CheckOutputLength(std::size_t Length) const {
    if (Length < FResultRe.size())
        throw CorvanelError(kOutOfRangeMessage);
}

void TWaveIFFT::SetSourceData(int index, TComplex Data) {
    CheckSourceIndex(index);
    FSourceRe[index] = Data.Re;
    FSourceIm[index] = Data.Im;
}

TComplex TWaveIFFT::GetSourceData(int index) const {
    CheckSourceIndex(index);
    return {FSourceRe[index], FSourceIm[index]};
}

void TWaveIFFT::Execute() {
    const int M = FCount;
    const int n = 2 * M;
    if (M == 0)
        return;
    std::copy(FSourceRe.begin(), FSourceRe.end(), FResultRe.begin());
    std::copy(FSourceIm.begin(), FSourceIm.end(), FResultIm.begin());
    // The upper half is filled with conjugates of source bins 1 to M - 1 in reverse order, so the
    // spectrum is conjugate-symmetric and its inverse is real up to rounding. For M = 4 (n = 8),
    // slots 7, 6 and 5 take the conjugates of bins 3... of bins 1, 2 and 3 respectively, and bin 0
    // is not mirrored.
    for (int i = 0; i <= M - 2; ++i) {
        FResultRe[n - 1 - i] = FSourceRe[i + 1];
        FResultIm[n - 1 - i] = 0.0 - FSourceIm[i + 1];
    }
    // No source bin reaches half the sampling rate: the output has no component there.
    FResultRe[M] = 0.0;
    FResultIm[M] = 0.0;

    // The inverse runs in place over all n = 2M points.
    FIFFTProc(n, FResultRe.data(), FResultIm.data());

    // When FMutingCoef is set, each real output is divided by n = 2M after the procedure has run;
    // the imaginary parts are left as they are.
    if (FMutingCoef) {
        const double divisor = n;
        for (double& v : FResultRe)
            v /= divisor;
    }
}

double TWaveIFFT::GetResultDouble(int index) const {
    CheckResultIndex(index);
    return FResultRe[index];
}

std::int32_t TWaveIFFT::GetResultInteger(int index) const {
    CheckResultIndex(index);
    return RoundClamp<std::int32_t>(FResultRe[index]);
}

std::int16_t TWaveIFFT::GetResultSmallInt(int index) const {
    CheckResultIndex(index);
    return RoundClamp<std::int16_t>(FResultRe[index]);
}

std::uint8_t TWaveIFFT::GetResultByte(int index) const {
    CheckResultIndex(index);
    // Adding 128 undoes the centring applied to 8-bit input: 0.0 maps to 128, -200.0 clamps to 0,
    // and 200.0 clamps to 255.
    return RoundClamp<std::uint8_t>(FResultRe[index] + 128.0);
}

void TWaveIFFT::GetResultToArray(std::span<double> Data) const {
    // Data must hold all 2M samples; anything beyond them is left untouched.
    CheckOutputLength(Data.size());
    std::copy(FResultRe.begin(), FResultRe.end(), Data.begin());
}

void TWaveIFFT::GetResultToArray(std::span<std::int32_t> Data) const {
    CheckOutputLength(Data.size());
    for (std::size_t t = 0; t < FResultRe.size(); ++t)
        Data[t] = RoundClamp<std::int32_t>(FResultRe[t]);
}

void TWaveIFFT::GetResultToArray(std::span<std::int16_t> Data) const {
    CheckOutputLength(Data.size());
    for (std::size_t t = 0; t < FResultRe.size(); ++t)
        Data[t] = RoundClamp<std::int16_t>(FResultRe[t]);
}

void TWaveIFFT::GetResultToArray(std::span<std::uint8_t> Data) const {
    CheckOutputLength(Data.size());
    for (std::size_t t = 0; t < FResultRe.size(); ++t)
        Data[t] = RoundClamp<std::uint8_t>(FResultRe[t] + 128.0);
}

} // namespace corvanel
