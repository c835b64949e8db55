#include "dsp/SoftReducer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#define CORVANEL_SOFT_INLINE inline __attribute__((always_inline))
// GCC's partial redundancy elimination turns the gain rule's clamps back into branches, and a
// loop with branches does not vectorise.
#if defined(__GNUC__) && !defined(__clang__)
#define CORVANEL_SOFT_NO_PRE __attribute__((optimize("no-tree-pre")))
#else
#define CORVANEL_SOFT_NO_PRE
#endif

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

// Natural logarithm of a positive normal x to about 1e-6, without a library call or a
// branch, so that the loop over the bins vectorises.
CORVANEL_SOFT_INLINE float FastLn(float x) {
    const auto bits = std::bit_cast<std::uint32_t>(x);
    float exponent = static_cast<float>(static_cast<std::int32_t>(bits >> 23) - 127);
    float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
    // 1 when m > √2, else 0: a sign rather than a choice, which GCC vectorises.
    const float high = 0.5f + std::copysign(0.5f, m - 1.41421356f);
    m *= 1.0f - 0.5f * high;
    exponent += high;
    // ln m = 2 atanh t, |t| < 0.172.
    const float t = (m - 1.0f) / (m + 1.0f), t2 = t * t;
    const float series = 1.0f + t2 * (1.0f / 3 + t2 * (1.0f / 5 + t2 * (1.0f / 7)));
    return 2.0f * t * series + exponent * 0.693147181f;
}

CORVANEL_SOFT_INLINE float Clamp01(float x) {
    return std::min(std::max(x, 0.0f), 1.0f);
}

// The reduction's parameters as one hop's gain rule reads them.
struct GainRule {
    // targetShiftDb: the target's level from the set position's (left over right, dB).
    GainRule(const SoftSettings& s, double targetShiftDb) {
        // The set position's left over right is -panPot dB.
        lnSetRatio = static_cast<float>(-s.panPot / kDbPerLn);
        lnShift = static_cast<float>(targetShiftDb / kDbPerLn);
        const double levelTolerance = std::max(0.0, s.aParam) * kLevelDbPerA;
        removes = levelTolerance > 0.0;
        levelSlope = static_cast<float>(removes ? kDbPerLn / levelTolerance : 0.0);
        voteSlope = static_cast<float>(removes ? 1.0 / levelTolerance : 0.0);
        const double phaseTolerance = std::clamp(s.pParam * kPhaseDegreesPerP, 1.0, 180.0);
        const double cosEdge = std::cos(phaseTolerance * kPi / 180.0);
        phaseCosEdge = static_cast<float>(cosEdge);
        phaseScale = static_cast<float>(1.0 / (1.0 - cosEdge));
    }

    float lnSetRatio, lnShift; // the set position's powerL / powerR, the target's over it
    float levelSlope;          // gain lost per unit of |ln(power ratio / target's)|
    float voteSlope;           // vote lost per dB from the set position
    float phaseCosEdge;        // cosine of the phase tolerance
    float phaseScale;          // 1 / (1 - phaseCosEdge)
    bool removes;              // false when the level tolerance is 0
};

// From the bins' smoothed statistics (powers of left and right, their cross-spectrum
// left·conj(right)): the strongest coherent component, and its share that goes, falling off
// with the distance of its level ratio and phase difference from the target's and with the
// channels' lack of coherence. Per bin [first, last): the share that goes (gain, 0 … 1), the
// component's direction (left weight complex, right weight real, unit length), its level
// from the set position's (dB) and its vote in the search for the target (0: no say).
// Single precision: eight bins a vector, and a gain needs no more.
// None of the arrays overlaps another: said of the parameters, so that the loops vectorise.
#define CORVANEL_SOFT_EVALUATE_PARAMETERS                                                          \
    const GainRule &ruleIn, const float *__restrict inL, const float *__restrict inR,              \
        const float *__restrict inRe, const float *__restrict inIm, float *__restrict gain,        \
        float *__restrict leftRe, float *__restrict leftIm, float *__restrict right,               \
        float *__restrict offsets, float *__restrict votes, std::size_t first, std::size_t last
#define CORVANEL_SOFT_EVALUATE_ARGUMENTS                                                           \
    ruleIn, inL, inR, inRe, inIm, gain, leftRe, leftIm, right, offsets, votes, first, last

CORVANEL_SOFT_INLINE void EvaluateBins(CORVANEL_SOFT_EVALUATE_PARAMETERS) {
    constexpr float kCoherenceScale = static_cast<float>(1.0 / (1.0 - kCoherenceFloor));
    constexpr float kFloor = static_cast<float>(kCoherenceFloor);
    // Far below a least significant bit of input at the shortest window.
    constexpr float kSilentPower = 1e-15f, kSilentCross = 1e-30f;
    const GainRule rule = ruleIn; // a copy the stores below cannot alias
    for (std::size_t k = first; k < last; ++k) {
        const float pl = inL[k], pr = inR[k], cr = inRe[k], ci = inIm[k];
        const float cross2 = cr * cr + ci * ci;
        const float usable =
            ((pl > kSilentPower) & (pr > kSilentPower) & (cross2 > kSilentCross)) ? 1.0f : 0.0f;
        // An unusable bin's figures are worked out on its floor and dropped. (Added rather
        // than taken as a maximum: GCC turns that into branches here.)
        const float l = pl + kSilentPower, r = pr + kSilentPower;
        const float c2 = cross2 + kSilentCross;
        const float c = std::sqrt(c2);
        // The larger eigenvalue of [[l, cross], [conj cross, r]] is (l + r)/2 + root, its
        // eigenvector (cross, root - half). root - half and root + half multiply to c2:
        // the smaller one comes from the larger without cancelling.
        const float half = 0.5f * (l - r);
        const float root = std::sqrt(half * half + c2);
        const float big = root + std::fabs(half);
        const float small = c2 / big;
        // Multiplied by exact ones and zeros rather than chosen: that vectorises.
        const float leftLouder = 0.5f + std::copysign(0.5f, half);
        const float rightWeight = leftLouder * small + (1.0f - leftLouder) * big;
        const float largest = 0.5f * (l + r) + root;
        const float norm = 1.0f / std::sqrt(c2 + rightWeight * rightWeight);
        // The component's level ratio c2 / rightWeight² over the set position's, as a natural
        // log: ±ln(big² / c2).
        const float lnRatio = std::copysign(2.0f * FastLn(big / c), half);
        const float fromSet = lnRatio - rule.lnSetRatio;
        const float offsetDb = fromSet * static_cast<float>(kDbPerLn);
        const float level = Clamp01(1.0f - std::fabs(fromSet - rule.lnShift) * rule.levelSlope);
        const float phase = Clamp01((cr / c - rule.phaseCosEdge) * rule.phaseScale);
        const float coherence = Clamp01((c2 / (l * r) - kFloor) * kCoherenceScale);
        gain[k] = usable * std::sqrt(level * phase * coherence);
        leftRe[k] = usable * cr * norm;
        leftIm[k] = usable * ci * norm;
        right[k] = usable * rightWeight * norm;
        offsets[k] = usable * offsetDb;
        votes[k] = usable * largest * phase * coherence;
    }
    // Coherent energy in phase votes for its level, more so the nearer the set position. A
    // loop of its own: with it, GCC gives up vectorising the one above.
    for (std::size_t k = first; k < last; ++k)
        votes[k] *= Clamp01(1.0f - std::fabs(offsets[k]) * rule.voteSlope);
}

CORVANEL_SOFT_NO_PRE void EvaluateBinsBaseline(CORVANEL_SOFT_EVALUATE_PARAMETERS) {
    EvaluateBins(CORVANEL_SOFT_EVALUATE_ARGUMENTS);
}

// Without FMA, so that every instruction set gives the same bytes.
__attribute__((target("avx2"))) CORVANEL_SOFT_NO_PRE void
EvaluateBinsAvx2(CORVANEL_SOFT_EVALUATE_PARAMETERS) {
    EvaluateBins(CORVANEL_SOFT_EVALUATE_ARGUMENTS);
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
        for (std::vector<double>* v : {&lRe, &lIm, &rRe, &rIm})
            v->assign(bins, 0.0);
        for (std::vector<float>* v : {&iL, &iR, &iRe, &iIm, &pL, &pR, &cRe, &cIm, &gain, &leftRe,
                                      &leftIm, &right, &offsetDb, &vote})
            v->assign(bins, 0.0f);
    }

    void Clear() {
        std::fill(history.begin(), history.end(), std::int16_t{0});
        for (std::vector<double>* v : {&accL, &accR, &readyL, &readyR})
            std::fill(v->begin(), v->end(), 0.0);
        for (std::vector<float>* v : {&pL, &pR, &cRe, &cIm})
            std::fill(v->begin(), v->end(), 0.0f);
    }

    int w, h;
    PackedFFT fft;
    PackedSpectrum spectrum;
    std::vector<double> window;
    std::vector<std::uint32_t> slot; // slot of each bin
    std::vector<std::int16_t> history;
    std::vector<double> accL, accR, readyL, readyR;
    // Per bin: this hop's left and right spectra, their raw statistics, the smoothed
    // statistics, and what goes (as EvaluateBins gives it).
    std::vector<double> lRe, lIm, rRe, rIm;
    std::vector<float> iL, iR, iRe, iIm, pL, pR, cRe, cIm;
    std::vector<float> gain, leftRe, leftIm, right, offsetDb, vote;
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
                for (std::vector<float>* v : {&ws.pL, &ws.pR, &ws.cRe, &ws.cIm})
                    (*v)[k] = 0.0f;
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
        ws.iL[k] = static_cast<float>(lr * lr + li * li);
        ws.iR[k] = static_cast<float>(rr * rr + ri * ri);
        ws.iRe[k] = static_cast<float>(lr * rr + li * ri);
        ws.iIm[k] = static_cast<float>(li * rr - lr * ri);
    }
    // The edge bins repeat themselves for the smoothing across.
    for (std::vector<float>* v : {&ws.iL, &ws.iR, &ws.iRe, &ws.iIm}) {
        if (first == 1)
            (*v)[0] = (*v)[1];
        if (last == half)
            (*v)[half] = (*v)[half - 1];
    }

    // Three bins across, then a few hops along: against musical noise.
    const double hopSeconds = h / std::max(settings.rate, 1.0);
    const double along = std::exp(-hopSeconds / kSmoothingSeconds);
    const auto keep = static_cast<float>(along);
    const auto mid = static_cast<float>(0.5 * (1.0 - along));
    const auto side = static_cast<float>(0.25 * (1.0 - along));
    for (auto [smooth, raw] :
         {std::pair{ws.pL.data(), ws.iL.data()}, std::pair{ws.pR.data(), ws.iR.data()},
          std::pair{ws.cRe.data(), ws.iRe.data()}, std::pair{ws.cIm.data(), ws.iIm.data()}}) {
        for (std::size_t k = first; k < last; ++k)
            smooth[k] = keep * smooth[k] + mid * raw[k] + side * (raw[k - 1] + raw[k + 1]);
    }

    (FPath == SimdPath::Baseline ? EvaluateBinsBaseline : EvaluateBinsAvx2)(
        rule, ws.pL.data(), ws.pR.data(), ws.cRe.data(), ws.cIm.data(), ws.gain.data(),
        ws.leftRe.data(), ws.leftIm.data(), ws.right.data(), ws.offsetDb.data(), ws.vote.data(),
        first, last);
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
