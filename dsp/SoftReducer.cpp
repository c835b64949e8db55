#include "dsp/SoftReducer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#define CORVANEL_SOFT_INLINE inline __attribute__((always_inline))

namespace corvanel {
namespace {

constexpr double kPi = 3.141592653589793;

// Measured on the separation set (bench/separation): the level tolerance is A/5 dB (14 dB
// at the default 70), the phase tolerance 3·P degrees (45° at the default 15); statistics
// smoothed over about 0.1 s; coherence below 0.5 (squared) removes nothing. The square root
// of the product of the three tests is the gain: the product alone left too much voice.
// The target's level is what the last two seconds or so voted for: long enough to stay put
// between phrases, short enough to follow a voice that moves.
constexpr double kLevelDbPerA = 0.2;
constexpr double kPhaseDegreesPerP = 3.0;
constexpr double kSmoothingSeconds = 0.1;
constexpr double kCoherenceFloor = 0.5;
constexpr double kSearchSeconds = 2.0;
constexpr double kDbPerLn = 4.342944819032518; // 10 / ln 10

// Natural logarithm of a positive normal x to about 1e-8, without a library call or a
// branch, so that the loop over the bins vectorises.
CORVANEL_SOFT_INLINE double FastLn(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    // The biased exponent as a double: 2^52 + e in the low bits, less 2^52 + 1023.
    double exponent =
        std::bit_cast<double>((bits >> 52) | 0x4330000000000000ull) - 4503599627371519.0;
    double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    const bool high = m > 1.4142135623730951;
    m = high ? 0.5 * m : m;
    exponent = high ? exponent + 1.0 : exponent;
    // ln m = 2 atanh t, |t| < 0.172.
    const double t = (m - 1.0) / (m + 1.0), t2 = t * t;
    const double series = 1.0 + t2 * (1.0 / 3 + t2 * (1.0 / 5 + t2 * (1.0 / 7 + t2 * (1.0 / 9))));
    return 2.0 * t * series + exponent * 0.6931471805599453;
}

CORVANEL_SOFT_INLINE double Clamp01(double x) {
    return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
}

// The reduction's parameters as one hop's gain rule reads them.
struct GainRule {
    // targetShiftDb: the target's level from the set position's (left over right, dB).
    GainRule(const SoftSettings& s, double targetShiftDb) {
        lnSetRatio = -s.panPot / kDbPerLn; // the set position's left over right is -panPot dB
        lnShift = targetShiftDb / kDbPerLn;
        const double levelTolerance = std::max(0.0, s.aParam) * kLevelDbPerA;
        removes = levelTolerance > 0.0;
        levelSlope = removes ? kDbPerLn / levelTolerance : 0.0;
        voteSlope = removes ? 1.0 / levelTolerance : 0.0;
        const double phaseTolerance = std::clamp(s.pParam * kPhaseDegreesPerP, 1.0, 180.0);
        phaseCosEdge = std::cos(phaseTolerance * kPi / 180.0);
        phaseScale = 1.0 / (1.0 - phaseCosEdge);
    }

    double lnSetRatio, lnShift; // the set position's powerL / powerR, the target's over it
    double levelSlope;          // gain lost per unit of |ln(power ratio / target's)|
    double voteSlope;           // vote lost per dB from the set position
    double phaseCosEdge;        // cosine of the phase tolerance
    double phaseScale;          // 1 / (1 - phaseCosEdge)
    bool removes;               // false when the level tolerance is 0
};

// Per bin, what goes and along which direction: the share of the strongest coherent
// component that goes (0 … 1), its direction (left weight complex, right weight real, unit
// length), its level from the set position's (dB) and its vote in the search for the
// target (0: no say).
struct BinRemovals {
    double *gain, *leftRe, *leftIm, *right, *offsetDb, *vote;
};

// From the bins' smoothed statistics (powers of left and right, their cross-spectrum
// left·conj(right)): the strongest coherent component, and its share that goes, falling off
// with the distance of its level ratio and phase difference from the target's and with the
// channels' lack of coherence. Bins [first, last).
CORVANEL_SOFT_INLINE void EvaluateBins(const GainRule& rule, const double* powerL,
                                       const double* powerR, const double* crossRe,
                                       const double* crossIm, const BinRemovals& out,
                                       std::size_t first, std::size_t last) {
    constexpr double kCoherenceScale = 1.0 / (1.0 - kCoherenceFloor);
    // None of the arrays overlaps another: said, so that the loop vectorises.
    const double* __restrict inL = powerL;
    const double* __restrict inR = powerR;
    const double* __restrict inRe = crossRe;
    const double* __restrict inIm = crossIm;
    double* __restrict gain = out.gain;
    double* __restrict leftRe = out.leftRe;
    double* __restrict leftIm = out.leftIm;
    double* __restrict right = out.right;
    double* __restrict offsets = out.offsetDb;
    double* __restrict votes = out.vote;
    for (std::size_t k = first; k < last; ++k) {
        const double pl = inL[k], pr = inR[k], cr = inRe[k], ci = inIm[k];
        const double cross2 = cr * cr + ci * ci;
        const bool usable = (pl > 1e-30) & (pr > 1e-30) & (cross2 > 1e-60);
        // An unusable bin's figures are worked out on ones and dropped.
        const double l = usable ? pl : 1.0, r = usable ? pr : 1.0, c2 = usable ? cross2 : 1.0;
        const double re = usable ? cr : 1.0;
        // The larger eigenvalue of [[l, cross], [conj cross, r]] and its eigenvector
        // (cross, largest - l).
        const double half = 0.5 * (l - r);
        const double largest = 0.5 * (l + r) + std::sqrt(half * half + c2);
        const double rightWeight = largest - l;
        const double norm = 1.0 / std::sqrt(c2 + rightWeight * rightWeight);
        // The component's level ratio over the set position's, as a natural log.
        const double fromSet = FastLn(c2 / (rightWeight * rightWeight)) - rule.lnSetRatio;
        const double offsetDb = fromSet * kDbPerLn;
        const double level = Clamp01(1.0 - std::fabs(fromSet - rule.lnShift) * rule.levelSlope);
        const double phase = Clamp01((re / std::sqrt(c2) - rule.phaseCosEdge) * rule.phaseScale);
        const double coherence = Clamp01((c2 / (l * r) - kCoherenceFloor) * kCoherenceScale);
        // Coherent energy in phase votes for its level, more so the nearer the set position.
        const double vote =
            largest * phase * coherence * Clamp01(1.0 - std::fabs(offsetDb) * rule.voteSlope);
        gain[k] = usable ? std::sqrt(level * phase * coherence) : 0.0;
        leftRe[k] = usable ? cr * norm : 0.0;
        leftIm[k] = usable ? ci * norm : 0.0;
        right[k] = usable ? rightWeight * norm : 0.0;
        offsets[k] = usable ? offsetDb : 0.0;
        votes[k] = usable ? vote : 0.0;
    }
}

void EvaluateBinsBaseline(const GainRule& rule, const double* powerL, const double* powerR,
                          const double* crossRe, const double* crossIm, const BinRemovals& out,
                          std::size_t first, std::size_t last) {
    EvaluateBins(rule, powerL, powerR, crossRe, crossIm, out, first, last);
}

// Without FMA, so that every instruction set gives the same bytes.
__attribute__((target("avx2"))) void EvaluateBinsAvx2(const GainRule& rule, const double* powerL,
                                                      const double* powerR, const double* crossRe,
                                                      const double* crossIm, const BinRemovals& out,
                                                      std::size_t first, std::size_t last) {
    EvaluateBins(rule, powerL, powerR, crossRe, crossIm, out, first, last);
}

// x rounded to the nearest integer (ties to even), for |x| < 2^51, without a library call.
double RoundToInteger(double x) {
    constexpr double kShift = 6755399441055744.0; // 1.5 · 2^52
    return (x + kShift) - kShift;
}

} // namespace

struct SoftReducer::Workspace {
    Workspace(std::int32_t framePairs, SimdPath path)
        : w(framePairs / 4), h(framePairs / 8), fft(w, path), spectrum(w),
          window(static_cast<std::size_t>(w)), slot(static_cast<std::size_t>(w)),
          history(2 * static_cast<std::size_t>(w + h)), accL(static_cast<std::size_t>(w)),
          accR(static_cast<std::size_t>(w)), readyL(static_cast<std::size_t>(h)),
          readyR(static_cast<std::size_t>(h)) {
        for (int i = 0; i < w; ++i) {
            window[static_cast<std::size_t>(i)] = std::sin(kPi * i / w);
            slot[fft.SlotBin(i)] = static_cast<std::uint32_t>(i);
        }
        const auto bins = static_cast<std::size_t>(w / 2 + 1);
        for (std::vector<double>* v :
             {&lRe, &lIm, &rRe, &rIm, &pL, &pR, &cRe, &cIm, &iL, &iR, &iRe, &iIm})
            v->assign(bins, 0.0);
        for (std::vector<double>* v : {&gain, &leftRe, &leftIm, &right, &offsetDb, &vote})
            v->assign(bins, 0.0);
    }

    void Clear() {
        std::fill(history.begin(), history.end(), std::int16_t{0});
        for (std::vector<double>* v : {&accL, &accR, &readyL, &readyR, &pL, &pR, &cRe, &cIm})
            std::fill(v->begin(), v->end(), 0.0);
    }

    int w, h;
    PackedFFT fft;
    PackedSpectrum spectrum;
    std::vector<double> window;
    std::vector<std::uint32_t> slot; // slot of each bin
    std::vector<std::int16_t> history;
    std::vector<double> accL, accR, readyL, readyR;
    // Per bin: this hop's left and right spectra, their raw statistics, the smoothed
    // statistics, and what goes (as BinRemovals).
    std::vector<double> lRe, lIm, rRe, rIm, iL, iR, iRe, iIm, pL, pR, cRe, cIm;
    std::vector<double> gain, leftRe, leftIm, right, offsetDb, vote;
};

SoftReducer::SoftReducer(SimdPath path) : FPath(path) {}

SoftReducer::~SoftReducer() {
    for (std::atomic<Workspace*>& s : FWorkspaces)
        delete s.load(std::memory_order_acquire);
}

bool SoftReducer::Supports(std::int32_t framePairs) {
    return framePairs >= 64 && framePairs <= (1 << 22) &&
           std::has_single_bit(static_cast<std::uint32_t>(framePairs));
}

void SoftReducer::Prepare(std::int32_t framePairs) {
    if (Supports(framePairs))
        WorkspaceFor(framePairs);
}

SoftReducer::Workspace& SoftReducer::WorkspaceFor(std::int32_t framePairs) {
    std::atomic<Workspace*>& s = FWorkspaces[static_cast<std::size_t>(
        std::countr_zero(static_cast<std::uint32_t>(framePairs)))];
    Workspace* ws = s.load(std::memory_order_acquire);
    if (ws != nullptr)
        return *ws;
    auto fresh = std::make_unique<Workspace>(framePairs, FPath);
    if (s.compare_exchange_strong(ws, fresh.get(), std::memory_order_acq_rel))
        return *fresh.release();
    return *ws;
}

void SoftReducer::ProcessHop(std::int32_t framePairs, const SoftSettings& settings,
                             const std::int16_t* in, std::int16_t* out) {
    Workspace& ws = WorkspaceFor(framePairs);
    if (&ws != FCurrent || FResetPending) {
        ws.Clear();
        FVotes.fill(0.0);
        FTargetShiftDb = 0.0;
        FCurrent = &ws;
        FResetPending = false;
        FBandFirst = FBandLast = 0;
    }
    const int w = ws.w, h = ws.h;
    const auto hh = static_cast<std::size_t>(h);
    const auto uw = static_cast<std::size_t>(w);

    // The input moves up a hop; the output is the hop finished last time, which lines up
    // with the oldest hop of input held.
    std::int16_t* hist = ws.history.data();
    std::memmove(hist, hist + 2 * hh, 2 * uw * sizeof(std::int16_t));
    std::memcpy(hist + 2 * uw, in, 2 * hh * sizeof(std::int16_t));
    for (std::size_t i = 0; i < hh; ++i) {
        const double y[2] = {RoundToInteger(ws.readyL[i] * 32768.0),
                             RoundToInteger(ws.readyR[i] * 32768.0)};
        for (int c = 0; c < 2; ++c) {
            const double v = settings.inverse ? hist[2 * i + c] - y[c] : y[c];
            out[2 * i + c] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
        }
    }

    // Analysis of the newest W pairs, left as the real part, right as the imaginary part.
    double* re = ws.spectrum.Re();
    double* im = ws.spectrum.Im();
    const std::int16_t* frame = hist + 2 * hh;
    for (std::size_t i = 0; i < uw; ++i) {
        re[i] = frame[2 * i] * (ws.window[i] / 32768.0);
        im[i] = frame[2 * i + 1] * (ws.window[i] / 32768.0);
    }
    ws.fft.Forward(re, im);

    // The band's bins, edges excluded.
    const std::size_t half = uw / 2;
    const double lo = std::min(settings.band1, settings.band2);
    const double hi = std::max(settings.band1, settings.band2);
    const double binHz = settings.rate / w;
    std::size_t first = 1, last = half; // [first, last)
    while (first < half && !(static_cast<double>(first) * binHz > lo))
        ++first;
    while (last > first && !(static_cast<double>(last - 1) * binHz < hi))
        --last;
    const GainRule rule(settings, FTargetShiftDb);
    if (!rule.removes)
        last = first;
    if (first != FBandFirst || last != FBandLast) {
        // Bins new to the band start from silence, as after a reset: what they last held
        // is out of date.
        for (std::size_t k = first; k < last; ++k)
            if (k < FBandFirst || k >= FBandLast)
                for (std::vector<double>* v : {&ws.pL, &ws.pR, &ws.cRe, &ws.cIm})
                    (*v)[k] = 0.0;
        FBandFirst = first;
        FBandLast = last;
    }

    // Each channel's spectrum and raw statistics per bin, the band's and a neighbour each
    // side: X[k] holds L + iR, X[W-k] their conjugates' mix.
    const std::size_t rawFirst = std::max<std::size_t>(first, 2) - 1;
    const std::size_t rawLast = std::min(last + 1, half);
    for (std::size_t k = rawFirst; k < rawLast; ++k) {
        const std::uint32_t s = ws.slot[k];
        const std::uint32_t t = ws.slot[uw - k];
        const double lr = 0.5 * (re[s] + re[t]), li = 0.5 * (im[s] - im[t]);
        const double rr = 0.5 * (im[s] + im[t]), ri = -0.5 * (re[s] - re[t]);
        ws.lRe[k] = lr;
        ws.lIm[k] = li;
        ws.rRe[k] = rr;
        ws.rIm[k] = ri;
        ws.iL[k] = lr * lr + li * li;
        ws.iR[k] = rr * rr + ri * ri;
        ws.iRe[k] = lr * rr + li * ri;
        ws.iIm[k] = li * rr - lr * ri;
    }
    // The edge bins repeat themselves for the smoothing across.
    for (std::vector<double>* v : {&ws.iL, &ws.iR, &ws.iRe, &ws.iIm}) {
        if (first == 1)
            (*v)[0] = (*v)[1];
        if (last == half)
            (*v)[half] = (*v)[half - 1];
    }

    // Three bins across, then a few hops along: against musical noise.
    const double hopSeconds = h / std::max(settings.rate, 1.0);
    const double along = std::exp(-hopSeconds / kSmoothingSeconds);
    const double mid = 0.5 * (1.0 - along), side = 0.25 * (1.0 - along);
    for (auto [smooth, raw] :
         {std::pair{ws.pL.data(), ws.iL.data()}, std::pair{ws.pR.data(), ws.iR.data()},
          std::pair{ws.cRe.data(), ws.iRe.data()}, std::pair{ws.cIm.data(), ws.iIm.data()}}) {
        for (std::size_t k = first; k < last; ++k)
            smooth[k] = along * smooth[k] + mid * raw[k] + side * (raw[k - 1] + raw[k + 1]);
    }

    const BinRemovals removals{ws.gain.data(),  ws.leftRe.data(),   ws.leftIm.data(),
                               ws.right.data(), ws.offsetDb.data(), ws.vote.data()};
    (FPath == SimdPath::Baseline ? EvaluateBinsBaseline : EvaluateBinsAvx2)(
        rule, ws.pL.data(), ws.pR.data(), ws.cRe.data(), ws.cIm.data(), removals, first, last);
    SearchTarget(ws, first, last, settings, hopSeconds);

    for (std::size_t k = first; k < last; ++k) {
        // No branch: a gain of 0 takes nothing away.
        const double g = ws.gain[k];
        const double wRe = ws.leftRe[k], wIm = ws.leftIm[k], wR = ws.right[k];
        const double lr = ws.lRe[k], li = ws.lIm[k], rr = ws.rRe[k], ri = ws.rIm[k];
        // p = gain · (conj(left weight)·L + right weight·R): the share of the component that
        // goes; it leaves left as p·(left weight) and right as p·(right weight).
        const double pRe = g * (wRe * lr + wIm * li + wR * rr);
        const double pIm = g * (wRe * li - wIm * lr + wR * ri);
        const double qRe = pRe * wRe - pIm * wIm, qIm = pRe * wIm + pIm * wRe;
        const double sRe = pRe * wR, sIm = pIm * wR;
        const std::uint32_t s = ws.slot[k];
        const std::uint32_t t = ws.slot[uw - k];
        re[s] -= qRe - sIm;
        im[s] -= qIm + sRe;
        re[t] -= qRe + sIm;
        im[t] -= -qIm + sRe;
    }

    ws.fft.Inverse(re, im);
    // The two square-root Hann windows at a half-window hop add up to one.
    const double scale = 1.0 / w;
    for (std::size_t i = 0; i < uw; ++i) {
        ws.accL[i] += re[i] * ws.window[i] * scale;
        ws.accR[i] += im[i] * ws.window[i] * scale;
    }
    std::copy_n(ws.accL.begin(), hh, ws.readyL.begin());
    std::copy_n(ws.accR.begin(), hh, ws.readyR.begin());
    for (std::vector<double>* acc : {&ws.accL, &ws.accR}) {
        std::move(acc->begin() + static_cast<std::ptrdiff_t>(hh), acc->end(), acc->begin());
        std::fill(acc->end() - static_cast<std::ptrdiff_t>(hh), acc->end(), 0.0);
    }
}

void SoftReducer::SearchTarget(const Workspace& ws, std::size_t first, std::size_t last,
                               const SoftSettings& settings, double hopSeconds) {
    const double tolerance = std::max(0.0, settings.aParam) * kLevelDbPerA;
    if (settings.panPot != FVotedPan || tolerance != FVotedTolerance) {
        // Votes counted from another position or tolerance would pull the wrong way.
        FVotes.fill(0.0);
        FTargetShiftDb = 0.0;
        FVotedPan = settings.panPot;
        FVotedTolerance = tolerance;
    }
    const double fade = std::exp(-hopSeconds / kSearchSeconds);
    for (double& v : FVotes)
        v *= fade;
    // Votes fall on the nearest step; none reaches past the tolerance.
    const double reach = std::min<double>(kSearchSteps, std::floor(tolerance / kSearchStepDb));
    for (std::size_t k = first; k < last; ++k) {
        const double step = RoundToInteger(ws.offsetDb[k] / kSearchStepDb);
        if (ws.vote[k] > 0.0 && std::fabs(step) <= reach)
            FVotes[static_cast<std::size_t>(step + kSearchSteps)] += ws.vote[k];
    }
    std::size_t best = kSearchSteps;
    for (std::size_t i = 0; i < FVotes.size(); ++i)
        if (FVotes[i] > FVotes[best])
            best = i;
    if (!(FVotes[best] > 0.0))
        return;
    // A parabola through the peak and its neighbours places it between the steps.
    double peak = static_cast<double>(best);
    if (best > 0 && best + 1 < FVotes.size()) {
        const double l = FVotes[best - 1], c = FVotes[best], r = FVotes[best + 1];
        const double curve = l - 2.0 * c + r;
        if (curve < 0.0)
            peak += 0.5 * (l - r) / curve;
    }
    FTargetShiftDb = (peak - kSearchSteps) * kSearchStepDb;
}

} // namespace corvanel
