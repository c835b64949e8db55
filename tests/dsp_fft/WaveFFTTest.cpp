/*
 * Tests the reference FFT code at two levels. The free kernels SplitRadixFFT, Radix2FFT and
 * Radix2IFFT are checked against a direct DFT and bit for bit against written-out versions,
 * including first use of a size from several threads; BitReverse, BesselI0 and WrapPhase are
 * checked alongside them. TWaveFFT is the analyser built on the kernels: loading a source sets
 * Count, Execute weights the real part with the current window and runs the chosen procedure, and
 * readers return the lower half of the bins. Other tests cover its count and radix checks, range
 * checks, stabilising and every window type.
 */
#include "dsp/reference/WaveFFT.h"
#include "tests/dsp_fft/DftReference.h"
#include "tests/dsp_fft/ExpectError.h"
#include "tests/dsp_fft/LiteralKernels.h"
#include "tests/support/CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <thread>

using namespace corvanel;
using dsp_test::Dft;
using dsp_test::ExpectError;
using dsp_test::RandomBlock;
using dsp_test::Tolerance;

namespace {

// Wraps the kernel in a named function so the tests can compare TFFTProcedure pointers with it.
void SplitRadixForward(int n, double* ar, double* ai) {
    SplitRadixFFT(n, ar, ai);
}
// Passing false selects the forward direction. Radix2IFFT and LiteralRadix2(…, true) serve as the
// inverse.
void Radix2Forward(int n, double* ar, double* ai) {
    Radix2FFT(n, ar, ai, false);
}

struct KernelCase {
    const char* name;
    TFFTProcedure forward;
    int n;
};

// Gives test names such as "Radix2_512".
std::string KernelCaseName(const testing::TestParamInfo<KernelCase>& info) {
    return std::string(info.param.name) + "_" + std::to_string(info.param.n);
}

class ForwardKernel : public testing::TestWithParam<KernelCase> {};

// Seeds depend on n, so each size gets its own random block.
TEST_P(ForwardKernel, MatchesDirectDftOnRandomComplexInput) {
    const auto [name, forward, n] = GetParam();
    auto re = RandomBlock(n, 11u + n);
    auto im = RandomBlock(n, 97u + n);
    const auto expected = Dft(re, im);
    forward(n, re.data(), im.data());
    for (int k = 0; k < n; ++k) {
        ASSERT_NEAR(re[k], static_cast<double>(expected[k].real()), Tolerance(n)) << "bin " << k;
        ASSERT_NEAR(im[k], static_cast<double>(expected[k].imag()), Tolerance(n)) << "bin " << k;
    }
}

// Getting the input back shows that Radix2IFFT includes the 1/n scaling. The tolerance grows with
// the number of stages: at n = 4096 it is 4e-14 × 13 = 5.2e-13.
TEST_P(ForwardKernel, InverseRadix2ReturnsTheInput) {
    const auto [name, forward, n] = GetParam();
    const auto re0 = RandomBlock(n, 5u + n);
    const auto im0 = RandomBlock(n, 7u + n);
    auto re = re0, im = im0;
    forward(n, re.data(), im.data());
    Radix2IFFT(n, re.data(), im.data());
    for (int t = 0; t < n; ++t) {
        ASSERT_NEAR(re[t], re0[t], 1e-14 * (std::log2(n) + 1) * 4) << "sample " << t;
        ASSERT_NEAR(im[t], im0[t], 1e-14 * (std::log2(n) + 1) * 4) << "sample " << t;
    }
}

// Allocates three extra points. These must come back bit for bit, so the kernel may touch only
// indices 0 … n-1.
TEST_P(ForwardKernel, LeavesPointsBeyondNAlone) {
    const auto [name, forward, n] = GetParam();
    std::vector<double> re = RandomBlock(n + 3, 3), im = RandomBlock(n + 3, 4);
    const std::vector<double> tailRe(re.begin() + n, re.end()), tailIm(im.begin() + n, im.end());
    forward(n, re.data(), im.data());
    EXPECT_EQ(std::vector<double>(re.begin() + n, re.end()), tailRe);
    EXPECT_EQ(std::vector<double>(im.begin() + n, im.end()), tailIm);
}

// Ten sizes times two kernels give 20 cases. n = 1 and n = 2 cover the sizes with no butterfly
// stages or only one.
std::vector<KernelCase> KernelCases() {
    std::vector<KernelCase> cases;
    for (int n : {1, 2, 4, 8, 16, 32, 128, 512, 2048, 4096}) {
        cases.push_back({"SplitRadix", SplitRadixForward, n});
        cases.push_back({"Radix2", Radix2Forward, n});
    }
    return cases;
}

TEST_P(ForwardKernel, GivesTheSameBitsAsTheAlgorithmWrittenOut) {
    const auto [name, forward, n] = GetParam();
    auto re = RandomBlock(n, 71u + n), im = RandomBlock(n, 72u + n);
    auto litRe = re, litIm = im;
    forward(n, re.data(), im.data());
    // The literal version is picked by comparing against the wrapper's address. The inverse half
    // below runs in both kernels' cases.
    if (forward == &SplitRadixForward)
        dsp_test::LiteralSplitRadix(n, litRe.data(), litIm.data());
    else
        dsp_test::LiteralRadix2(n, litRe.data(), litIm.data(), false);
    EXPECT_EQ(re, litRe);
    EXPECT_EQ(im, litIm);

    auto invRe = RandomBlock(n, 73u + n), invIm = RandomBlock(n, 74u + n);
    auto litInvRe = invRe, litInvIm = invIm;
    Radix2IFFT(n, invRe.data(), invIm.data());
    dsp_test::LiteralRadix2(n, litInvRe.data(), litInvIm.data(), true);
    EXPECT_EQ(invRe, litInvRe);
    EXPECT_EQ(invIm, litInvIm);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ForwardKernel, testing::ValuesIn(KernelCases()), KernelCaseName);

// The kernels run the longer stages over the whole array and the shorter ones chunk by
// chunk; at the processor's sizes both regimes are in play.
TEST(Kernels, GiveTheSameBitsAsTheWrittenOutAlgorithmAtTheProcessorsSizes) {
    // The forward outputs are fed to the inverse. The ASSERTs stop the loop at the first mismatch,
    // so each inverse starts from inputs that were just found equal.
    for (int n : {2048, 8192, 16384, 32768}) {
        const auto x = RandomBlock(n, 90u + n);
        auto re = x, im = std::vector<double>(n, 0.0);
        auto litRe = re, litIm = im;
        SplitRadixFFT(n, re.data(), im.data());
        dsp_test::LiteralSplitRadix(n, litRe.data(), litIm.data());
        ASSERT_EQ(re, litRe) << "split radix, n " << n;
        ASSERT_EQ(im, litIm) << "split radix, n " << n;
        Radix2IFFT(n, re.data(), im.data());
        dsp_test::LiteralRadix2(n, litRe.data(), litIm.data(), true);
        ASSERT_EQ(re, litRe) << "radix 2 inverse, n " << n;
        ASSERT_EQ(im, litIm) << "radix 2 inverse, n " << n;
    }
}

// The two kernels order their arithmetic differently, so they are compared within 1e-10 rather
// than bit for bit.
TEST(Kernels, AgreeWithEachOtherAtTheProcessorsSizes) {
    for (int n : {8192, 16384, 32768}) {
        auto re1 = RandomBlock(n, 1), im1 = std::vector<double>(n, 0.0);
        auto re2 = re1, im2 = im1;
        SplitRadixFFT(n, re1.data(), im1.data());
        Radix2FFT(n, re2.data(), im2.data(), false);
        for (int k = 0; k < n; ++k) {
            ASSERT_NEAR(re1[k], re2[k], 1e-10) << "n " << n << " bin " << k;
            ASSERT_NEAR(im1[k], im2[k], 1e-10) << "n " << n << " bin " << k;
        }
    }
}

// Tables are built on first use of a size; several threads may arrive at once.
TEST(Kernels, ThreadsFirstUsingASizeTogetherGetTheSameResult) {
    // No other test uses this size, so its tables are first built while these four threads are
    // running.
    const int n = 1 << 16; // used by no other test
    const auto x = RandomBlock(n, 31);
    std::vector<std::vector<double>> re(4, x), im(4, std::vector<double>(n, 0.0));
    std::vector<std::thread> threads;
    // Threads 0 and 2 run the forward transform and threads 1 and 3 the inverse. Each pair must
    // match bit for bit, and thread 0 must match a later run on a single thread.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            if (t % 2 == 0)
                SplitRadixFFT(n, re[t].data(), im[t].data());
            else
                Radix2IFFT(n, re[t].data(), im[t].data());
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(re[0], re[2]);
    EXPECT_EQ(im[0], im[2]);
    EXPECT_EQ(re[1], re[3]);
    EXPECT_EQ(im[1], im[3]);
    auto check = x;
    std::vector<double> checkIm(n, 0.0);
    SplitRadixFFT(n, check.data(), checkIm.data());
    EXPECT_EQ(re[0], check);
}

// Each call must throw kNotPowerOfTwoMessage. The arrays compared afterwards show that the length
// is checked before any point is written.
TEST(Kernels, RefuseLengthsThatAreNotPowersOfTwoWithoutTouchingData) {
    for (int n : {3, 6, 7, 3000}) {
        auto re = RandomBlock(n, 2), im = RandomBlock(n, 3);
        const auto re0 = re, im0 = im;
        ExpectError([&] { SplitRadixFFT(n, re.data(), im.data()); }, kNotPowerOfTwoMessage);
        ExpectError([&] { Radix2FFT(n, re.data(), im.data(), false); }, kNotPowerOfTwoMessage);
        ExpectError([&] { Radix2IFFT(n, re.data(), im.data()); }, kNotPowerOfTwoMessage);
        EXPECT_EQ(re, re0);
        EXPECT_EQ(im, im0);
    }
}

TEST(Kernels, ZeroLengthDoesNothing) {
    double re = 5, im = 6;
    // Passing true to Radix2FFT selects the inverse, so both directions are checked with a zero
    // length.
    SplitRadixFFT(0, &re, &im);
    Radix2FFT(0, &re, &im, true);
    EXPECT_EQ(re, 5);
    EXPECT_EQ(im, 6);
}

TEST(BitReverse, PermutesIndicesByReversedBits) {
    std::vector<double> re(16), im(16);
    for (int i = 0; i < 16; ++i) {
        re[i] = i;
        im[i] = -i;
    }
    // Sixteen points use 4 bits: index 1 (0001) trades places with 8 (1000), and 3 (0011) with 12
    // (1100). The negated imaginary values show that both arrays move together.
    BitReverse(16, re.data(), im.data());
    const std::vector<double> expected = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    EXPECT_EQ(re, expected);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(im[i], -expected[i]);
}

// The lengths include non-powers of two. Sorting the result back to 0 … n-1 shows that every value
// is still present exactly once.
TEST(BitReverse, StaysInsideArraysOfAnyLength) {
    // Under the address sanitizer an index past n would be caught here.
    for (int n = 3; n <= 40; ++n) {
        std::vector<double> re(n), im(n);
        for (int i = 0; i < n; ++i)
            re[i] = i;
        BitReverse(n, re.data(), im.data());
        std::vector<double> sorted = re;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(sorted[i], i) << "n " << n << ": not a permutation";
    }
}

TEST(Helpers, BesselI0FollowsTheFunctionWithinTheApproximationsAccuracy) {
    // 3.7499 and 3.75 straddle a single point, so both sides of it are checked. The last value is
    // the β that the Kaiser window tests below use. The tolerance is relative, because I0 grows
    // quickly.
    for (double x : {0.0, 0.5, 1.0, 3.0, 3.7499, 3.75, 5.0, 10.0, 26.703537555513243}) {
        const double exact = std::cyl_bessel_i(0.0, x);
        EXPECT_NEAR(BesselI0(x), exact, 2e-7 * exact) << "x " << x;
        EXPECT_EQ(BesselI0(-x), BesselI0(x)) << "x " << x;
    }
}

// 3π/2 wraps to -π/2, and -3π/2 wraps to π/2.
TEST(Helpers, WrapPhaseFoldsIntoPlusMinusPi) {
    const double pi = std::numbers::pi;
    EXPECT_NEAR(WrapPhase(3 * pi / 2), -pi / 2, 1e-12);
    EXPECT_NEAR(WrapPhase(-3 * pi / 2), pi / 2, 1e-12);
    EXPECT_EQ(WrapPhase(0.0), 0.0);
    const auto angles = RandomBlock(200, 8);
    for (double a : angles) {
        // Multiplying by 20 spreads the random angles over several turns in both directions.
        const double x = a * 20;
        const double w = WrapPhase(x);
        const double sign = std::sin(x) > 0 ? 1.0 : (std::sin(x) < 0 ? -1.0 : 0.0);
        // Exact equality: the result must be sign(sin x)·acos(cos x) bit for bit.
        EXPECT_EQ(w, sign * std::acos(std::cos(x))) << "x " << x;
        EXPECT_LE(std::fabs(w), pi);
        // Same angle: the difference is a whole number of turns.
        const double turns = (x - w) / (2 * pi);
        EXPECT_NEAR(turns, std::round(turns), 1e-9) << "x " << x;
    }
}

struct RadixCase {
    int radix;
    int count;
    bool accepted;
};

class RadixTest : public testing::TestWithParam<RadixCase> {};

TEST_P(RadixTest, SetCountAcceptsExactlyThePowers) {
    // Radix 1 is set first so that count 5 is accepted and filled. A refused count must then throw
    // and leave both the count and the source as they were.
    const auto [radix, count, accepted] = GetParam();
    EXPECT_EQ(IsPowerOfRadix(count, radix), accepted);
    TWaveFFT fft;
    fft.SetRadix(1);
    fft.SetCount(5);
    for (int i = 0; i < 5; ++i)
        fft.SetSourceData(i, i + 1.5);
    fft.SetRadix(radix);
    if (accepted) {
        fft.SetCount(count);
        EXPECT_EQ(fft.Count(), count);
    } else {
        ExpectError([&] { fft.SetCount(count); }, kNotPowerOfRadixMessage);
        ASSERT_EQ(fft.Count(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(fft.GetSourceData(i), i + 1.5);
    }
}

// Radix 0 or 1, or a negative radix, accepts any count. With radix 2 a count of 1 (2⁰) and a count
// of 0 are accepted. Radix 4 refuses 8 because 8 is not a power of 4.
INSTANTIATE_TEST_SUITE_P(
    Table, RadixTest,
    testing::Values(RadixCase{2, 1, true}, RadixCase{2, 2, true}, RadixCase{2, 4, true},
                    RadixCase{2, 1024, true}, RadixCase{2, 32768, true}, RadixCase{2, 6, false},
                    RadixCase{2, 3000, false}, RadixCase{2, 3, false}, RadixCase{0, 3000, true},
                    RadixCase{0, 7, true}, RadixCase{1, 6, true}, RadixCase{-4, 6, true},
                    RadixCase{3, 27, true}, RadixCase{3, 18, false}, RadixCase{4, 8, false},
                    RadixCase{4, 64, true}, RadixCase{10, 1000, true}, RadixCase{2, 0, true}),
    [](const auto& row) {
        return "Radix" + test::CaseName(row.param.radix) + "_Count" +
               test::CaseName(row.param.count);
    });

// Radix 0 is one of the settings that accept any count, as the RadixTest table shows.
TEST(TWaveFFT, NewInstanceHasTheDocumentedDefaults) {
    TWaveFFT fft;
    EXPECT_EQ(fft.Count(), 2);
    EXPECT_EQ(fft.Radix(), 0);
    EXPECT_EQ(fft.SamplingRate(), 44100.0);
    EXPECT_FALSE(fft.Stabilize());
    EXPECT_EQ(fft.WindowType(), wtHANNING);
    EXPECT_EQ(fft.FFTProcedure(), &SplitRadixFFT);
}

class AnalyserSize : public testing::TestWithParam<int> {};

// The rectangular window leaves the samples unweighted, so the results equal the direct DFT. Power
// is a square, so its tolerance is scaled up by 2n.
TEST_P(AnalyserSize, RealBlockGivesTheDirectDft) {
    const int n = GetParam();
    const auto x = RandomBlock(n, 21u + n);
    const auto expected = Dft(x, std::vector<double>(n, 0.0));
    TWaveFFT fft;
    fft.SetWindowType(wtRECTANGULAR);
    fft.SetSourceByArray(std::span<const double>(x));
    ASSERT_EQ(fft.Count(), n);
    fft.Execute();
    for (int k = 0; k < n / 2; ++k) {
        const auto e = expected[k];
        ASSERT_NEAR(fft.GetResultReal(k), static_cast<double>(e.real()), Tolerance(n));
        ASSERT_NEAR(fft.GetResultImaginary(k), static_cast<double>(e.imag()), Tolerance(n));
        ASSERT_NEAR(fft.GetResultAmplitude(k), static_cast<double>(std::abs(e)), Tolerance(n));
        ASSERT_NEAR(fft.GetResultPower(k), static_cast<double>(std::norm(e)), 2 * n * Tolerance(n));
    }
    // The upper half stays reachable through the raw reader.
    for (int k = n / 2; k < n; ++k)
        ASSERT_NEAR(fft.GetResultRaw(k).Re, static_cast<double>(expected[k].real()), Tolerance(n));
}

// The Blackman weights are applied to the real part only, and the imaginary part passes through.
// GetSourceData still returns the unweighted input after Execute.
TEST_P(AnalyserSize, WindowWeightsOnlyTheRealPartAndLeavesTheSourceAlone) {
    const int n = GetParam();
    const auto re = RandomBlock(n, 1), im = RandomBlock(n, 2);
    std::vector<TComplex> data(n);
    for (int i = 0; i < n; ++i)
        data[i] = {re[i], im[i]};
    TWaveFFT fft;
    fft.SetWindowType(wtBLACKMAN);
    fft.SetSourceByArrayEx(data);
    fft.Execute();
    std::vector<double> w(n);
    fft.GetWeightWindow(0, w, wtBLACKMAN);
    std::vector<double> weighted(n);
    for (int i = 0; i < n; ++i)
        weighted[i] = re[i] * w[i];
    const auto expected = Dft(weighted, im);
    for (int k = 0; k < n; ++k) {
        ASSERT_NEAR(fft.GetResultRaw(k).Re, static_cast<double>(expected[k].real()), Tolerance(n));
        ASSERT_NEAR(fft.GetResultRaw(k).Im, static_cast<double>(expected[k].imag()), Tolerance(n));
    }
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(fft.GetSourceData(i), re[i]);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AnalyserSize, testing::Values(2, 4, 16, 256, 1024),
                         [](const auto& row) { return "N" + std::to_string(row.param); });

// An impulse gives amplitude 1 and phase exactly 0 in every bin. A constant -0.25 over 64 points
// puts 64 × 0.25 = 16 into bin 0 and about zero elsewhere.
TEST(TWaveFFT, ImpulseAndConstantBlocks) {
    TWaveFFT fft;
    fft.SetWindowType(wtRECTANGULAR);
    std::vector<double> impulse(64, 0.0);
    impulse[0] = 1.0;
    fft.SetSourceByArray(std::span<const double>(impulse));
    fft.Execute();
    for (int k = 0; k < 32; ++k) {
        EXPECT_DOUBLE_EQ(fft.GetResultAmplitude(k), 1.0);
        EXPECT_EQ(fft.GetResultPhase(k), 0.0);
    }
    const std::vector<double> constant(64, -0.25);
    fft.SetSourceByArray(std::span<const double>(constant));
    fft.Execute();
    EXPECT_DOUBLE_EQ(fft.GetResultAmplitude(0), 64 * 0.25);
    for (int k = 1; k < 32; ++k)
        EXPECT_NEAR(fft.GetResultAmplitude(k), 0.0, 1e-13);
}

TEST(TWaveFFT, IntegerOverloadsLoadUnscaledSamples) {
    TWaveFFT fft;
    // The bytes are offset by 128: 128 gives 0, 255 gives 127 and 0 gives -128. The 16- and 32-bit
    // samples are stored as they are, with no scaling to ±1.
    const std::vector<std::uint8_t> bytes = {128, 255, 0};
    fft.SetSourceByArray(std::span<const std::uint8_t>(bytes));
    ASSERT_EQ(fft.Count(), 3);
    EXPECT_EQ(fft.GetSourceData(0), 0.0);
    EXPECT_EQ(fft.GetSourceData(1), 127.0);
    EXPECT_EQ(fft.GetSourceData(2), -128.0);

    const std::vector<std::int16_t> shorts = {-32768, 32767, 5, 0};
    fft.SetSourceByArray(std::span<const std::int16_t>(shorts));
    ASSERT_EQ(fft.Count(), 4);
    EXPECT_EQ(fft.GetSourceData(0), -32768.0);
    EXPECT_EQ(fft.GetSourceData(1), 32767.0);

    const std::vector<std::int32_t> ints = {-2147483647 - 1, 2147483647};
    fft.SetSourceByArray(std::span<const std::int32_t>(ints));
    ASSERT_EQ(fft.Count(), 2);
    EXPECT_EQ(fft.GetSourceData(0), -2147483648.0);
    EXPECT_EQ(fft.GetSourceData(1), 2147483647.0);
}

TEST(TWaveFFT, LoadingRefusedByThePowerTestLeavesTheSourceUntouched) {
    TWaveFFT fft;
    // Radix 2 turns on the power test, so a block of three samples is refused and the four loaded
    // before remain.
    fft.SetRadix(2);
    const std::vector<double> four = {1, 2, 3, 4};
    fft.SetSourceByArray(std::span<const double>(four));
    const std::vector<double> three = {9, 9, 9};
    ExpectError([&] { fft.SetSourceByArray(std::span<const double>(three)); },
                kNotPowerOfRadixMessage);
    ASSERT_EQ(fft.Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fft.GetSourceData(i), four[i]);
}

// Open choices: a negative count is refused; a count that is not a power of two is stored
// (with the power test off) but the built-in kernels refuse to transform it.
TEST(TWaveFFT, NegativeCountIsRefusedAndNonPowerOfTwoIsNotTransformed) {
    // Trace: count 4 with [3] = 7. -1 is refused and nothing changes. With the default radix 0,
    // count 6 is accepted: [3] keeps 7 and [4] and [5] become 0. The kernel then refuses 6 in
    // Execute. With count 0, Execute does nothing.
    TWaveFFT fft;
    fft.SetCount(4);
    fft.SetSourceData(3, 7.0);
    ExpectError([&] { fft.SetCount(-1); }, kNegativeCountMessage);
    ASSERT_EQ(fft.Count(), 4);
    EXPECT_EQ(fft.GetSourceData(3), 7.0);

    fft.SetCount(6);
    EXPECT_EQ(fft.Count(), 6);
    EXPECT_EQ(fft.GetSourceData(3), 7.0); // leading elements kept
    EXPECT_EQ(fft.GetSourceData(5), 0.0); // new ones zero
    ExpectError([&] { fft.Execute(); }, kNotPowerOfTwoMessage);

    fft.SetCount(0);
    fft.Execute();
    EXPECT_EQ(fft.Count(), 0);
}

// A one-point transform leaves the point unchanged in either direction. The rectangular window is
// chosen because its one-point weight is 1, whereas Hanning gives NaN at count 1 (see Windows,
// CountOneGivesNanZeroOrOne).
TEST(TWaveFFT, CountOnePassesTheSampleThroughBothKernels) {
    for (TFFTProcedure proc : {&SplitRadixForward, &Radix2Forward, &Radix2IFFT}) {
        TWaveFFT fft;
        fft.SetWindowType(wtRECTANGULAR);
        fft.SetFFTProcedure(proc);
        fft.SetSourceByArrayEx(std::vector<TComplex>{{-3.5, 2.25}});
        fft.Execute();
        EXPECT_EQ(fft.GetResultRaw(0).Re, -3.5);
        EXPECT_EQ(fft.GetResultRaw(0).Im, 2.25);
    }
}

// The substituted procedure's results must match a direct Radix2FFT call bit for bit. Passing
// nullptr sets the procedure back to SplitRadixFFT.
TEST(TWaveFFT, SubstitutedProcedureIsCalledAndNullRestoresTheDefault) {
    TWaveFFT fft;
    fft.SetWindowType(wtRECTANGULAR);
    fft.SetFFTProcedure(&Radix2Forward);
    const auto x = RandomBlock(32, 4);
    fft.SetSourceByArray(std::span<const double>(x));
    fft.Execute();
    auto re = x;
    std::vector<double> im(32, 0.0);
    Radix2FFT(32, re.data(), im.data(), false);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(fft.GetResultReal(k), re[k]);
    fft.SetFFTProcedure(nullptr);
    EXPECT_EQ(fft.FFTProcedure(), &SplitRadixFFT);
}

using Reader = std::function<void(const TWaveFFT&, int)>;
struct ReaderCase {
    const char* name;
    Reader read;
    bool fullRange; // accepts 0 .. Count-1 instead of 0 .. Count div 2 - 1
};

std::string ReaderCaseName(const testing::TestParamInfo<ReaderCase>& info) {
    return info.param.name;
}

class ResultReaders : public testing::TestWithParam<ReaderCase> {};

// For both 8 and 7 the half range ends at 3, since 7 / 2 is 3. The full range ends at 7 or at 6.
TEST_P(ResultReaders, RefuseIndicesOutsideTheirRange) {
    const auto& c = GetParam();
    for (int count : {8, 7}) {
        TWaveFFT fft;
        fft.SetCount(count);
        const int last = c.fullRange ? count - 1 : count / 2 - 1;
        EXPECT_NO_THROW(c.read(fft, 0));
        EXPECT_NO_THROW(c.read(fft, last));
        ExpectError([&] { c.read(fft, last + 1); }, kOutOfRangeMessage);
        ExpectError([&] { c.read(fft, -1); }, kOutOfRangeMessage);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResultReaders,
    testing::Values(
        ReaderCase{"Real", [](const TWaveFFT& f, int i) { f.GetResultReal(i); }, false},
        ReaderCase{"Imaginary", [](const TWaveFFT& f, int i) { f.GetResultImaginary(i); }, false},
        ReaderCase{"Amplitude", [](const TWaveFFT& f, int i) { f.GetResultAmplitude(i); }, false},
        ReaderCase{"Power", [](const TWaveFFT& f, int i) { f.GetResultPower(i); }, false},
        ReaderCase{"Phase", [](const TWaveFFT& f, int i) { f.GetResultPhase(i); }, false},
        ReaderCase{"Spectram", [](const TWaveFFT& f, int i) { f.GetResultSpectram(i); }, false},
        ReaderCase{"Raw", [](const TWaveFFT& f, int i) { f.GetResultRaw(i); }, true},
        ReaderCase{"SetRaw",
                   [](const TWaveFFT& f, int i) {
                       // Reader takes the analyser as const, so SetRaw works on a copy.
                       TWaveFFT(f).SetResultRaw(i, {1, 2});
                   },
                   true},
        ReaderCase{"Source", [](const TWaveFFT& f, int i) { f.GetSourceData(i); }, true}),
    ReaderCaseName);

// With a rate of 800 and 8 points, bin k sits at 100·k Hz, so bin 3 is at 300. GetResultToArray
// writes 8 / 2 = 4 bins, so the fifth keeps 99. An array of 3 has room for fewer than the 4 bins
// and is refused. Index 6 lies in the upper half, which SetResultRaw accepts.
TEST(TWaveFFT, SpectrumElementAndArrayReader) {
    TWaveFFT fft;
    fft.SetWindowType(wtRECTANGULAR);
    fft.SetSamplingRate(800);
    const auto x = RandomBlock(8, 9);
    fft.SetSourceByArray(std::span<const double>(x));
    fft.Execute();
    const TFFTElement e = fft.GetResultSpectram(3);
    EXPECT_EQ(e.Frequency, 300.0);
    EXPECT_EQ(e.Amplitude, fft.GetResultAmplitude(3));
    EXPECT_EQ(e.Phase, fft.GetResultPhase(3));
    EXPECT_EQ(e.Raw.Re, fft.GetResultReal(3));
    EXPECT_EQ(e.Raw.Im, fft.GetResultImaginary(3));

    std::vector<TComplex> bins(5, TComplex{99, 99});
    fft.GetResultToArray(bins);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(bins[k].Re, fft.GetResultReal(k));
    EXPECT_EQ(bins[4].Re, 99.0); // only Count div 2 bins are written
    std::vector<TComplex> tooShort(3);
    ExpectError([&] { fft.GetResultToArray(tooShort); }, kOutOfRangeMessage);

    fft.SetResultRaw(6, {1.5, -2.5});
    EXPECT_EQ(fft.GetResultRaw(6).Re, 1.5);
    EXPECT_EQ(fft.GetResultRaw(6).Im, -2.5);
}

// Bins from n/2 upward are reported as negative frequencies, (k − 8) × 100: bin 4 is -400 and bin
// 7 is -100. QueryIndex is the inverse of this over [0, 400), so 150 falls between bins at 1.5,
// while 400 and -1 give NaN.
TEST(TWaveFFT, FrequencyAndIndexQueries) {
    TWaveFFT fft;
    fft.SetCount(8);
    fft.SetSamplingRate(800);
    EXPECT_EQ(fft.QueryFrequency(0), 0.0);
    EXPECT_EQ(fft.QueryFrequency(3), 300.0);
    EXPECT_EQ(fft.QueryFrequency(4), -400.0);
    EXPECT_EQ(fft.QueryFrequency(7), -100.0);
    EXPECT_EQ(fft.QueryIndex(300), 3.0f);
    EXPECT_EQ(fft.QueryIndex(150), 1.5f);
    EXPECT_TRUE(std::isnan(fft.QueryIndex(400)));
    EXPECT_TRUE(std::isnan(fft.QueryIndex(-1)));
}

// Each Execute stores sqrt((v² + previous²) / 2) for the lower-half bins. On the first run the
// previous result is 0, giving |v|/√2. On the second it is |v|/√2, giving sqrt((v² + v²/2) / 2).
// The third run, after SetCount(16), uses the second result as its previous one.
TEST(TWaveFFT, StabilizeTakesTheRmsWithThePreviousResult) {
    TWaveFFT fft;
    fft.SetWindowType(wtRECTANGULAR);
    fft.SetStabilize(true);
    const auto x = RandomBlock(16, 13);
    fft.SetSourceByArray(std::span<const double>(x));
    auto re = x;
    std::vector<double> im(16, 0.0);
    SplitRadixFFT(16, re.data(), im.data());

    fft.Execute();
    for (int k = 0; k < 8; ++k) {
        EXPECT_DOUBLE_EQ(fft.GetResultReal(k), std::fabs(re[k]) / std::sqrt(2.0));
        EXPECT_DOUBLE_EQ(fft.GetResultImaginary(k), std::fabs(im[k]) / std::sqrt(2.0));
    }
    for (int k = 8; k < 16; ++k)
        EXPECT_EQ(fft.GetResultRaw(k).Re, re[k]); // upper half as transformed
    fft.Execute();
    for (int k = 0; k < 8; ++k) {
        const double v = re[k];
        EXPECT_DOUBLE_EQ(fft.GetResultReal(k), std::sqrt((v * v + v * v / 2) / 2));
    }
    // Setting the same count keeps the history; a new count starts it afresh at zero.
    fft.SetCount(16);
    fft.Execute();
    const double third = fft.GetResultReal(1);
    const double second = std::sqrt((re[1] * re[1] + re[1] * re[1] / 2) / 2);
    EXPECT_DOUBLE_EQ(third, std::sqrt(re[1] * re[1] + second * second) / std::sqrt(2.0));
}

// ---------------------------------------------------------------------------------------
// Windows

TEST(Windows, CountOneGivesNanZeroOrOne) {
    struct Case {
        TWindowType type;
        double expected; // NaN means NaN
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Of the twelve types, eight give NaN for a single point, Gaussian gives 0, and rectangular,
    // Lanczos and logged square sine give 1. w starts at -7 so that a value never written would
    // not pass.
    const Case cases[] = {
        {wtHANNING, nan},  {wtHAMMING, nan},     {wtBLACKMAN, nan}, {wtBLACKMANHARRIS, nan},
        {wtSINE, nan},     {wtCUBICSINE, nan},   {wtFLATTOP, nan},  {wtKAISER, nan},
        {wtGAUSSIAN, 0.0}, {wtRECTANGULAR, 1.0}, {wtLANCZOS, 1.0},  {wtLOGGEDSQUARESINE, 1.0},
    };
    TWaveFFT fft;
    for (const Case& c : cases) {
        double w = -7;
        fft.GetWeightWindow(1, std::span<double>(&w, 1), c.type);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(w)) << "window " << c.type << " gave " << w;
        else
            EXPECT_EQ(w, c.expected) << "window " << c.type;
    }
}

TEST(Windows, PeaksEndsAndSymmetry) {
    struct Case {
        TWindowType type;
        int n;
        int peakIndex;
        double peak;
        double first; // w(n, 0)
    };
    // The same β as in the BesselI0 test, so the Kaiser window's first value is 1 / I0(β).
    const double i0Beta = BesselI0(26.703537555513243);
    // Blackman-Harris and flat-top peak at the sum of their coefficients rather than at 1. The
    // Gaussian case uses an even length, 8, with its peak of 1 at index 4.
    const Case cases[] = {
        {wtHANNING, 9, 4, 1.0, 0.0},
        {wtHAMMING, 9, 4, 1.0, 0.53836 - 0.46164},
        {wtBLACKMAN, 9, 4, 1.0, 0.42 - (0.5 - 0.08)},
        {wtBLACKMANHARRIS, 9, 4, 0.423 + 0.498 + 0.0792, 0.423 - (0.498 - 0.0792)},
        {wtGAUSSIAN, 8, 4, 1.0, std::exp(-32.0 * 4.0 * 4.0 / 49.0)},
        {wtRECTANGULAR, 9, 4, 1.0, 1.0},
        {wtSINE, 9, 4, 1.0, 0.0},
        {wtCUBICSINE, 9, 4, 1.0, 0.0},
        {wtFLATTOP, 9, 4, 0.2810639 + 0.5208972 + 0.1980399, 0.2810639 - (0.5208972 - 0.1980399)},
        {wtKAISER, 9, 4, 1.0, 1.0 / i0Beta},
        {wtLANCZOS, 9, 4, 1.0, std::sin(-std::numbers::pi) / -std::numbers::pi},
        {wtLOGGEDSQUARESINE, 9, 4, 1.0, std::log2(1 + std::pow(std::sin(-std::numbers::pi), 2))},
    };
    TWaveFFT fft;
    for (const Case& c : cases) {
        std::vector<double> w(c.n);
        fft.GetWeightWindow(0, w, c.type);
        EXPECT_NEAR(w[c.peakIndex], c.peak, 1e-12) << "window " << c.type;
        EXPECT_NEAR(w[0], c.first, 1e-12) << "window " << c.type;
        for (int i = 0; i < c.n; ++i)
            EXPECT_LE(w[i], c.peak + 1e-12) << "window " << c.type << " index " << i;
        // Odd lengths are symmetric about the peak.
        if (c.n % 2 == 1) {
            for (int i = 0; i < c.n; ++i)
                EXPECT_NEAR(w[i], w[c.n - 1 - i], 1e-12) << "window " << c.type;
        }
    }
}

// With 5 points, w[1] lies a quarter of the way along the window. Hanning therefore gives 0.5 −
// 0.5·cos(π/2), and Kaiser gives I0(β·√(1 − 0.5²)) / I0(β).
TEST(Windows, InteriorValuesFollowTheirFormulas) {
    TWaveFFT fft;
    std::vector<double> w(5);
    fft.GetWeightWindow(0, w, wtHANNING);
    EXPECT_NEAR(w[1], 0.5, 1e-15); // 0.5 - 0.5·cos(π/2)
    fft.GetWeightWindow(0, w, wtSINE);
    EXPECT_NEAR(w[1], std::sin(std::numbers::pi / 4), 1e-15);
    fft.GetWeightWindow(0, w, wtCUBICSINE);
    EXPECT_NEAR(w[1], std::pow(std::sin(std::numbers::pi / 4), 3), 1e-15);
    fft.GetWeightWindow(0, w, wtKAISER);
    EXPECT_NEAR(w[1], BesselI0(26.703537555513243 * std::sqrt(0.75)) / BesselI0(26.703537555513243),
                1e-15);
    fft.GetWeightWindow(0, w, wtLANCZOS);
    EXPECT_NEAR(w[3], std::sin(std::numbers::pi / 2) / (std::numbers::pi / 2), 1e-15);
    fft.GetWeightWindow(0, w, wtLOGGEDSQUARESINE);
    EXPECT_NEAR(w[3], 1.0, 1e-15); // log2(1 + sin²(π/2))
}

// The procedure does nothing, so the result holds the weighted block itself. Each pass changes the
// type or the count, so a window kept from an earlier pass would fail here. The source has 8 ones
// and SetCount(16) pads it with zeros, which is why only the first 8 points are compared.
TEST(Windows, ExecuteUsesTheCurrentWindowEvenWhenCountOrTypeChanges) {
    TWaveFFT fft;
    const std::vector<double> ones(8, 1.0);
    for (TWindowType type : {wtHANNING, wtKAISER, wtHANNING}) {
        for (int n : {8, 16, 8}) {
            fft.SetWindowType(type);
            fft.SetSourceByArray(std::span<const double>(ones));
            fft.SetCount(n);
            fft.SetFFTProcedure([](int, double*, double*) {}); // leave the weighted block
            fft.Execute();
            std::vector<double> w(n);
            fft.GetWeightWindow(0, w, type);
            for (int i = 0; i < 8; ++i)
                ASSERT_EQ(fft.GetResultRaw(i).Re, w[i]) << "type " << type << " n " << n;
        }
    }
}

// With count 4, five weights are accepted and only the first four are used. Reading 5 weights is
// refused, and so is setting 3, fewer than the count. Execute multiplies the source by the
// weights, so the -1 weight turns 2 into -2.
TEST(Windows, CustomWeights) {
    TWaveFFT fft;
    fft.SetCount(4);
    const std::vector<double> weights = {0.5, 2.0, -1.0, 4.0, 100.0};
    fft.SetCustomWeightWindow(weights);
    std::vector<double> w(4);
    fft.GetWeightWindow(0, w, wtCUSTOM);
    EXPECT_EQ(w, std::vector<double>(weights.begin(), weights.begin() + 4));
    std::vector<double> tooLong(5);
    ExpectError([&] { fft.GetWeightWindow(0, tooLong, wtCUSTOM); }, kOutOfRangeMessage);
    const std::vector<double> tooFew = {1, 2, 3};
    ExpectError([&] { fft.SetCustomWeightWindow(tooFew); }, kOutOfRangeMessage);

    fft.SetWindowType(wtCUSTOM);
    fft.SetFFTProcedure([](int, double*, double*) {});
    const std::vector<double> x = {2, 2, 2, 2};
    fft.SetSourceByArray(std::span<const double>(x));
    fft.Execute();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fft.GetResultRaw(i).Re, 2 * weights[i]);
}

} // namespace
