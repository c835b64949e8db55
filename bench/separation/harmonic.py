#!/usr/bin/python3
"""Harmonic and onset cues for keeping the centred bass and drums out of the soft mode's
removal, for study.py (each keeper returns a factor on the gain: 0 keeps a bin whole).

- bass: the centred component's strongest peak between 40 and 200 Hz (below the band, so
  the mix shows it untouched), its frequency refined by the phase advance across one hop,
  is taken as the bass's fundamental; in-band bins below 1 kHz within a bin of its
  harmonics (fading out over another half) are kept.
- voice: a harmonic-sum pitch of the centred in-band component between 100 and 1000 Hz
  (magnitudes at ten harmonics, weighted 0.84 per harmonic, on a grid of a tenth of a bin);
  a second voice is the same sum once the first's harmonics are taken out.
- onset: a bin below 1 kHz that rises to twice its power in a hop where more than half of
  the bins between 200 Hz and 4 kHz rise as much (a struck drum is broadband).
"""
import numpy as np

import soft_model as sm

WINDOW = 4096
HOP = WINDOW // 2
BIN_HZ = sm.RATE / WINDOW
FREQ = np.arange(WINDOW // 2 + 1) * BIN_HZ
BASS_F0 = (40.0, 200.0)
VOICE_F0 = (100.0, 1000.0)
KEEP_BELOW = 1000.0


def centre(left, right):
    return 0.5 * (left + right)


def instantaneous(spectrum):
    """Each bin's frequency (Hz) from its phase advance since the hop before (within ±1 bin
    of the bin at a half-window hop)."""
    k = np.arange(spectrum.shape[1])
    advance = np.angle(spectrum[1:] * np.conj(spectrum[:-1]))
    deviation = (advance - 2 * np.pi * k * HOP / WINDOW + np.pi) % (2 * np.pi) - np.pi
    f = (k + deviation * WINDOW / (2 * np.pi * HOP)) * BIN_HZ
    return np.vstack([f[:1], f])


def bass_f0(mid):
    """Per hop, the frequency of the strongest centred peak between 40 and 200 Hz (0 if the
    strongest bin there is not a peak)."""
    lo, hi = int(np.ceil(BASS_F0[0] / BIN_HZ)), int(np.floor(BASS_F0[1] / BIN_HZ))
    power = np.abs(mid) ** 2
    peak = lo + np.argmax(power[:, lo:hi + 1], axis=1)
    rows = np.arange(len(mid))
    local = (power[rows, peak] >= power[rows, peak - 1]) & (
        power[rows, peak] >= power[rows, peak + 1])
    return np.where(local, instantaneous(mid)[rows, peak], 0.0)


def near(f0, width, first, taper=0.5):
    """Per hop and bin: 1 within width bins of a harmonic of f0 (the first'th and up),
    fading to 0 over taper bins."""
    h = np.round(FREQ[None, :] / np.maximum(f0[:, None], 1e-9))
    d = np.abs(FREQ[None, :] - h * f0[:, None]) / BIN_HZ
    w = np.clip((width + taper - d) / taper, 0, 1)
    return np.where((h >= first) & (f0[:, None] > 0), w, 0.0)


def voice_f0(power):
    grid = np.arange(VOICE_F0[0], VOICE_F0[1], BIN_HZ / 10)
    mag = np.sqrt(power)
    total = np.zeros((len(power), len(grid)))
    for h in range(1, 11):
        pos = h * grid / BIN_HZ
        ok = pos < power.shape[1] - 1
        i = np.floor(pos[ok]).astype(int)
        frac = pos[ok] - i
        total[:, ok] += 0.84 ** (h - 1) * ((1 - frac) * mag[:, i] + frac * mag[:, i + 1])
    return grid[np.argmax(total, axis=1)]


def voice_combs(mid, band, voices, width):
    """Per hop and bin, 1 near the harmonics of the strongest voice(s), and the first's f0."""
    power = np.where(band[None, :], np.abs(mid) ** 2, 0.0)
    comb, first = np.zeros(power.shape), None
    for _ in range(voices):
        f0 = voice_f0(power)
        first = f0 if first is None else first
        this = near(f0, width, 1)
        comb = np.maximum(comb, this)
        power = power * (1 - this)
    return comb, first


def low(band):
    return (band & (FREQ < KEEP_BELOW))[None, :]


def bass_keep(left, right, band, t):
    return 1 - near(bass_f0(centre(left, right)), 1.0, 2) * low(band)


def bass_match_keep(left, right, band, t, tolerance=0.15):
    """The bass's harmonics where the bin's own frequency is within tolerance bins of one."""
    mid = centre(left, right)
    f0 = np.maximum(bass_f0(mid), 1e-9)[:, None]
    fi = instantaneous(mid)
    h = np.round(fi / f0)
    on = (h >= 2) & (f0 > 1e-6) & (np.abs(fi - h * f0) < tolerance * BIN_HZ)
    on &= np.abs(FREQ[None, :] - h * f0) < 1.5 * BIN_HZ
    return 1 - on * low(band)


def series_strength(mag, f0, first):
    """Per hop, the mean magnitude at the harmonics of f0 below 1 kHz."""
    out = np.zeros(len(f0))
    for m, x in enumerate(f0):
        hs = np.arange(first, int(KEEP_BELOW / x) + 1) if x > 0 else []
        if len(hs):
            out[m] = mag[m, np.round(hs * x / BIN_HZ).astype(int)].mean()
    return out


def bass_unless_voice_keep(left, right, band, t):
    """The bass's harmonics, but where a bin is near a harmonic of the voice too, the series
    with the stronger harmonics decides."""
    mid = centre(left, right)
    f0 = bass_f0(mid)
    bass = near(f0, 1.0, 2) * low(band)
    voice, fv = voice_combs(mid, band, 1, 1.0)
    mag = np.abs(mid)
    voice_wins = (series_strength(mag, fv, 1) > series_strength(mag, f0, 2))[:, None]
    return 1 - bass * np.where(voice_wins, 1 - voice, 1.0)


def onset_keep(left, right, band, t, rise=2.0, share=0.5):
    e = np.abs(left) ** 2 + np.abs(right) ** 2
    e[:, 1:-1] = 0.5 * e[:, 1:-1] + 0.25 * (e[:, :-2] + e[:, 2:])
    rising = e > rise * np.vstack([e[:1], e[:-1]]) + 1e-12
    wide = (FREQ > 200) & (FREQ < 4000)
    hit = rising[:, wide].mean(1) > share
    return 1 - rising * hit[:, None] * low(band)


def bass_onset_off_voices_keep(left, right, band, t):
    """The bass's harmonics and the broadband onsets, except near two voices' harmonics
    (two bins either side)."""
    keep = np.maximum(1 - bass_keep(left, right, band, t), 1 - onset_keep(left, right, band, t))
    comb, _ = voice_combs(centre(left, right), band, 2, 2.0)
    return 1 - keep * (1 - comb)


def voices_only(left, right, band, t):
    """The other direction: below 1 kHz, removal only near two voices' harmonics."""
    comb, _ = voice_combs(centre(left, right), band, 2, 2.0)
    return np.where(low(band), comb, 1.0)


def true_voice_only(stems):
    """The same with one voice's pitch taken from the vocal stem: the best a pitch estimate
    could do."""
    vocal = centre(*(sm.stft(stems.vocal[:, c], WINDOW, HOP) for c in range(2)))

    def protect(left, right, band, t):
        comb, _ = voice_combs(vocal, band, 1, 2.0)
        return np.where(low(band), comb, 1.0)
    return protect


def bass_oracle_keep(stems):
    """The bass's harmonics, kept only where the accompaniment has ten times the vocal's
    energy (known from the stems): the most a perfect choice within them could give."""
    energy = [sum(np.abs(sm.stft(x[:, c], WINDOW, HOP)) ** 2 for c in range(2))
              for x in (stems.accomp, stems.vocal)]
    clear = energy[0] > 10 * energy[1]

    def protect(left, right, band, t):
        return 1 - (1 - bass_keep(left, right, band, t)) * clear
    return protect
