#!/usr/bin/python3
"""The soft mode's reduction in numpy, for trying a change before building it.

Offline and with no latency: a short-time transform of WINDOW points at a hop of half of it
(square-root Hann on both sides), the channels' statistics smoothed over three bins and
0.1 s, the strongest coherent component per bin, its gain from the level, phase and
coherence tests, and the target's level found by the votes of the last two seconds, as the
program does them at the default frame (N 16384) and settings. study.py changes its parts.

Run on its own it prints its scores beside those of the program's soft.wav (from `run`):
they agree to a few hundredths of a dB.

Usage: soft_model.py SONGDIR
"""
import os
import sys

import numpy as np

import score

RATE = 44100
DB_PER_LN = 10 / np.log(10)
LEVEL_TOLERANCE_DB = 14.0  # A 70 at 0.2 dB per unit
PHASE_TOLERANCE_DEG = 45.0  # P 15 at 3° per unit
COHERENCE_FLOOR = 0.5
SMOOTHING_SECONDS = 0.1
SEARCH_SECONDS = 2.0
SEARCH_STEP_DB, SEARCH_STEPS = 0.5, 40


def stft(x, window, hop):
    w = np.sin(np.pi * np.arange(window) / window)
    padded = np.concatenate([np.zeros(window), x, np.zeros(window + hop)])
    frames = (len(x) + window) // hop + 1
    index = np.arange(frames)[:, None] * hop + np.arange(window)[None, :]
    return np.fft.rfft(padded[index] * w, axis=1)


def istft(spectra, n, window, hop):
    w = np.sin(np.pi * np.arange(window) / window)
    frames = np.fft.irfft(spectra, n=window, axis=1) * w
    out = np.zeros(len(spectra) * hop + window)
    for m, frame in enumerate(frames):
        out[m * hop:m * hop + window] += frame
    return out[window:window + n] * (2 * hop / window)


def smooth(raw, keep):
    """Three bins across, then a first-order smoother along the hops."""
    across = raw.copy()
    across[:, 1:-1] = 0.5 * raw[:, 1:-1] + 0.25 * (raw[:, :-2] + raw[:, 2:])
    out = np.empty_like(raw)
    state = np.zeros(raw.shape[1], dtype=raw.dtype)
    for m in range(len(raw)):
        state = keep * state + (1 - keep) * across[m]
        out[m] = state
    return out


def tests(pl, pr, cross, shift_db):
    """Per bin: the three tests (0 … 1), the component's direction and its level (dB from
    the centre), and its weight in the vote for the target's level."""
    l, r = pl + 1e-15, pr + 1e-15
    c2 = np.abs(cross) ** 2 + 1e-30
    c = np.sqrt(c2)
    half = 0.5 * (l - r)
    root = np.sqrt(half ** 2 + c2)
    right = root - half
    norm = 1 / np.sqrt(c2 + right ** 2)
    offset_db = np.sign(half) * 2 * np.log((root + np.abs(half)) / c) * DB_PER_LN
    edge = np.cos(np.radians(PHASE_TOLERANCE_DEG))
    t = {
        "level": np.clip(1 - np.abs(offset_db - shift_db) / LEVEL_TOLERANCE_DB, 0, 1),
        "phase": np.clip((cross.real / c - edge) / (1 - edge), 0, 1),
        "coherence": np.clip((c2 / (l * r) - COHERENCE_FLOOR) / (1 - COHERENCE_FLOOR), 0, 1),
        "offset_db": offset_db,
        "largest": 0.5 * (l + r) + root,
    }
    return t, cross * norm, right * norm


def band_of(window, lo, hi):
    k = np.arange(window // 2 + 1)
    f = k * RATE / window
    return (f > lo) & (f < hi) & (k >= 1) & (k < window // 2)


def target_shifts(pl, pr, cross, band, hop):
    """The target's level per hop (dB from the set position), from the votes cast up to the
    hop before, as the program uses it."""
    t, _, _ = tests(pl, pr, cross, 0.0)
    vote = t["largest"] * t["phase"] * t["coherence"]
    vote *= np.clip(1 - np.abs(t["offset_db"]) / LEVEL_TOLERANCE_DB, 0, 1)
    steps = np.round(t["offset_db"] / SEARCH_STEP_DB)
    reach = min(SEARCH_STEPS, np.floor(LEVEL_TOLERANCE_DB / SEARCH_STEP_DB))
    fade = np.exp(-hop / RATE / SEARCH_SECONDS)
    votes = np.zeros(2 * SEARCH_STEPS + 1)
    shift, shifts = 0.0, np.zeros(len(vote))
    for m in range(len(vote)):
        shifts[m] = shift
        votes *= fade
        ok = band & (vote[m] > 0) & (np.abs(steps[m]) <= reach)
        np.add.at(votes, (steps[m][ok] + SEARCH_STEPS).astype(int), vote[m][ok])
        best = int(np.argmax(votes))
        if votes[best] > 0:
            peak = float(best)
            if 0 < best < len(votes) - 1:
                a, b, c = votes[best - 1], votes[best], votes[best + 1]
                if a - 2 * b + c < 0:
                    peak += 0.5 * (a - c) / (a - 2 * b + c)
            shift = (peak - SEARCH_STEPS) * SEARCH_STEP_DB
    return shifts


def gain_rule(t):
    return np.sqrt(t["level"] * t["phase"] * t["coherence"])


def reduce(mix, window=4096, hop=None, lo=200.0, hi=16500.0, gain=gain_rule, protect=None,
           reach=None):
    """The mix with the soft mode's removal; gain(tests) gives the share that goes per bin,
    protect(L, R, band, tests) (optional) a factor on it, reach(frequencies) (optional) the
    share of the removal per bin in place of the band's edges (the target is still searched
    within the band)."""
    hop = hop or window // 2
    left, right = stft(mix[:, 0], window, hop), stft(mix[:, 1], window, hop)
    band = band_of(window, lo, hi)
    keep = np.exp(-hop / RATE / SMOOTHING_SECONDS)
    pl = smooth(np.abs(left) ** 2, keep)
    pr = smooth(np.abs(right) ** 2, keep)
    cross = smooth(left * np.conj(right), keep)
    shifts = target_shifts(pl, pr, cross, band, hop)
    t, w_left, w_right = tests(pl, pr, cross, shifts[:, None])
    if reach is None:
        g = np.where(band[None, :], gain(t), 0.0)
    else:
        g = gain(t) * reach(np.arange(window // 2 + 1) * RATE / window)[None, :]
    if protect is not None:
        g = g * protect(left, right, band, t)
    p = g * (np.conj(w_left) * left + w_right * right)
    n = len(mix)
    return np.stack([istft(left - p * w_left, n, window, hop),
                     istft(right - p * w_right, n, window, hop)], 1)


def as_written(x):
    """Rounded to 16 bits, as the program writes it."""
    return np.clip(np.round(x * 32768), -32768, 32767) / 32768


def scores(output, stems):
    sdr = np.mean([score.si_sdr(output[:, c], stems.accomp[:, c]) for c in range(2)])
    return sdr, score.vocal_left(output, stems)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    print("| song | model SI-SDR | program SI-SDR | model vocal left | program vocal left |")
    print("|---|---:|---:|---:|---:|")
    for song, folder in score.songs(sys.argv[1]):
        stems = score.Stems(folder)
        mix = score.read_wav(os.path.join(folder, "mix.wav"))
        model = scores(as_written(reduce(mix)), stems)
        program = scores(score.read_wav(os.path.join(folder, "soft.wav")), stems)
        print(f"| {song} | {model[0]:.2f} | {program[0]:.2f} | {model[1]:.2f} dB "
              f"| {program[1]:.2f} dB |")


if __name__ == "__main__":
    main()
