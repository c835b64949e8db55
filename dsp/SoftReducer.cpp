#include "dsp/SoftReducer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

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

double Clamp01(double x) {
    return std::min(1.0, std::max(0.0, x));
}

} // namespace

SoftGainRule::SoftGainRule(const SoftSettings& s, double targetShiftDb) {
    // The set position's left-over-right level is -panPot dB.
    setRatio = std::pow(10.0, -s.panPot / 10.0);
    lnShift = targetShiftDb / kDbPerLn;
    levelTolerance = std::max(0.0, s.aParam) * kLevelDbPerA;
    removes = levelTolerance > 0.0;
    // 1 / (the tolerance as a natural log of a power ratio).
    levelSlope = removes ? kDbPerLn / levelTolerance : 0.0;
    const double phaseTolerance = std::clamp(s.pParam * kPhaseDegreesPerP, 1.0, 180.0);
    phaseCosEdge = std::cos(phaseTolerance * kPi / 180.0);
}

SoftRemoval SoftGainRule::Evaluate(double powerL, double powerR, double crossRe,
                                   double crossIm) const {
    SoftRemoval r;
    const double cross2 = crossRe * crossRe + crossIm * crossIm;
    if (!removes || !(powerL > 1e-30) || !(powerR > 1e-30) || !(cross2 > 1e-60))
        return r;
    // The larger eigenvalue of [[powerL, cross], [conj cross, powerR]] and its eigenvector
    // (cross, largest - powerL).
    const double half = 0.5 * (powerL - powerR);
    const double largest = 0.5 * (powerL + powerR) + std::sqrt(half * half + cross2);
    const double right = largest - powerL;
    const double norm = 1.0 / std::sqrt(cross2 + right * right);
    r.leftRe = crossRe * norm;
    r.leftIm = crossIm * norm;
    r.right = right * norm;
    // The component's level ratio over the set position's, as a natural log.
    const double fromSet = std::log(cross2 / (right * right * setRatio));
    r.offsetDb = fromSet * kDbPerLn;
    const double magnitude = std::sqrt(cross2);
    const double level = Clamp01(1.0 - std::fabs(fromSet - lnShift) * levelSlope);
    const double phase = Clamp01((crossRe / magnitude - phaseCosEdge) / (1.0 - phaseCosEdge));
    const double coherence =
        Clamp01((cross2 / (powerL * powerR) - kCoherenceFloor) / (1.0 - kCoherenceFloor));
    r.gain = std::sqrt(level * phase * coherence);
    // Coherent energy in phase votes for its level, more so the nearer the set position.
    r.vote = largest * phase * coherence * Clamp01(1.0 - std::fabs(r.offsetDb) / levelTolerance);
    return r;
}

struct SoftReducer::Workspace {
    Workspace(std::int32_t framePairs, SimdPath path)
        : w(framePairs / 4), h(framePairs / 16), fft(w, path), spectrum(w),
          window(static_cast<std::size_t>(w)), slot(static_cast<std::size_t>(w)),
          history(2 * static_cast<std::size_t>(w + h)), accL(static_cast<std::size_t>(w)),
          accR(static_cast<std::size_t>(w)), readyL(static_cast<std::size_t>(h)),
          readyR(static_cast<std::size_t>(h)) {
        for (int i = 0; i < w; ++i) {
            window[static_cast<std::size_t>(i)] = 0.5 - 0.5 * std::cos(2.0 * kPi * i / w);
            slot[fft.SlotBin(i)] = static_cast<std::uint32_t>(i);
        }
        const auto bins = static_cast<std::size_t>(w / 2 + 1);
        for (std::vector<double>* v : {&pL, &pR, &cRe, &cIm, &iL, &iR, &iRe, &iIm})
            v->assign(bins, 0.0);
        removal.assign(bins, SoftRemoval{});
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
    // Smoothed statistics per bin, this hop's raw statistics, and what goes of each bin.
    std::vector<double> pL, pR, cRe, cIm, iL, iR, iRe, iIm;
    std::vector<SoftRemoval> removal;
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
        for (int c = 0; c < 2; ++c) {
            const double y = std::nearbyint((c == 0 ? ws.readyL : ws.readyR)[i] * 32768.0);
            const double v = settings.inverse ? hist[2 * i + c] - y : y;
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

    // Raw statistics per bin: X[k] holds L + iR, X[W-k] their conjugates' mix.
    const int half = w / 2;
    for (int k = 1; k < half; ++k) {
        const std::uint32_t s = ws.slot[static_cast<std::size_t>(k)];
        const std::uint32_t t = ws.slot[static_cast<std::size_t>(w - k)];
        const double lRe = 0.5 * (re[s] + re[t]), lIm = 0.5 * (im[s] - im[t]);
        const double rRe = 0.5 * (im[s] + im[t]), rIm = -0.5 * (re[s] - re[t]);
        const auto kk = static_cast<std::size_t>(k);
        ws.iL[kk] = lRe * lRe + lIm * lIm;
        ws.iR[kk] = rRe * rRe + rIm * rIm;
        ws.iRe[kk] = lRe * rRe + lIm * rIm;
        ws.iIm[kk] = lIm * rRe - lRe * rIm;
    }

    const SoftGainRule rule(settings, FTargetShiftDb);
    const double hopSeconds = h / std::max(settings.rate, 1.0);
    const double a = std::exp(-hopSeconds / kSmoothingSeconds);
    const double lo = std::min(settings.band1, settings.band2);
    const double hi = std::max(settings.band1, settings.band2);
    const double binHz = settings.rate / w;

    for (int k = 1; k < half; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        // Three bins across, then a few hops along: against musical noise.
        auto across = [&](const std::vector<double>& v) {
            const double side = (k > 1 ? v[kk - 1] : v[kk]) + (k + 1 < half ? v[kk + 1] : v[kk]);
            return 0.5 * v[kk] + 0.25 * side;
        };
        ws.pL[kk] = a * ws.pL[kk] + (1 - a) * across(ws.iL);
        ws.pR[kk] = a * ws.pR[kk] + (1 - a) * across(ws.iR);
        ws.cRe[kk] = a * ws.cRe[kk] + (1 - a) * across(ws.iRe);
        ws.cIm[kk] = a * ws.cIm[kk] + (1 - a) * across(ws.iIm);
        const double f = k * binHz;
        SoftRemoval removal;
        if (lo < f && f < hi)
            removal = rule.Evaluate(ws.pL[kk], ws.pR[kk], ws.cRe[kk], ws.cIm[kk]);
        ws.removal[kk] = removal;
    }

    SearchTarget(ws, settings, hopSeconds);

    for (int k = 1; k < half; ++k) {
        const SoftRemoval& v = ws.removal[static_cast<std::size_t>(k)];
        if (v.gain <= 0.0)
            continue;
        const std::uint32_t s = ws.slot[static_cast<std::size_t>(k)];
        const std::uint32_t t = ws.slot[static_cast<std::size_t>(w - k)];
        const double lRe = 0.5 * (re[s] + re[t]), lIm = 0.5 * (im[s] - im[t]);
        const double rRe = 0.5 * (im[s] + im[t]), rIm = -0.5 * (re[s] - re[t]);
        // p = gain · (conj(left weight)·L + right weight·R): the share of the component that
        // goes; it leaves left as p·(left weight) and right as p·(right weight).
        const double pRe = v.gain * (v.leftRe * lRe + v.leftIm * lIm + v.right * rRe);
        const double pIm = v.gain * (v.leftRe * lIm - v.leftIm * lRe + v.right * rIm);
        const double qRe = pRe * v.leftRe - pIm * v.leftIm, qIm = pRe * v.leftIm + pIm * v.leftRe;
        const double sRe = pRe * v.right, sIm = pIm * v.right;
        re[s] -= qRe - sIm;
        im[s] -= qIm + sRe;
        re[t] -= qRe + sIm;
        im[t] -= -qIm + sRe;
    }

    ws.fft.Inverse(re, im);
    // Hann in and out at a quarter-window hop add up to 1.5.
    const double scale = 1.0 / (1.5 * w);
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

void SoftReducer::SearchTarget(const Workspace& ws, const SoftSettings& settings,
                               double hopSeconds) {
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
    const int reach = std::min(kSearchSteps, static_cast<int>(tolerance / kSearchStepDb));
    for (int k = 1; k < ws.w / 2; ++k) {
        const SoftRemoval& r = ws.removal[static_cast<std::size_t>(k)];
        if (!(r.vote > 0.0))
            continue;
        const long step = std::lround(r.offsetDb / kSearchStepDb);
        if (step >= -reach && step <= reach)
            FVotes[static_cast<std::size_t>(step + kSearchSteps)] += r.vote;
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
