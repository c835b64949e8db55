#!/usr/bin/python3
"""What this round tried against the soft mode's shortfall on the centred songs, in the
numpy model (soft_model.py), and the table of it: SI-SDR (dB) and vocal left (dB) per song.

- window: a longer transform (16384 points, a quarter-window hop) below 2 kHz and the
  soft mode's own above it, offline (the program's quarter-frame latency leaves no room for
  it); what finer bins alone would give.
- exact vote: the soft gain only in bins the exact mode's test (within 12 dB of the
  centre, phase difference below P) calls the target, at the soft mode's bins.
- edge: removal fading in over a third of an octave below the band's lower edge.
- firm: the gain doubled (capped at 1), so that a bin that is partly voice goes whole.
- firm + oracle: that, with the bins between 200 and 1000 Hz where the accompaniment has
  more than ten times the vocal's energy (known from the stems) kept whole: what keeping
  the centred bass and drums would give if they could be told apart.
- firm + onset / decay / below / weak: the same, kept whole by a rule that sees only the mix: a
  bin's power four times its smoothed level (a drum's onset), falling four hops in a row (a
  struck or plucked note's decay), or a hop whose centre below 200 Hz (bass, kick) is
  stronger than between 200 and 1000 Hz; or anywhere in the band, by being more than 30 dB
  below the hop's strongest centred bin (fading in over 10 dB): a voice's partials are the
  strongest, the bass's upper partials and a drum's noise weaker.

- firm + harmonic and onset keepers (harmonic.py says how each finds its bins): the bass's
  harmonics below 1 kHz kept; the same where the voice's harmonic series is not the
  stronger; kept only where the stems say the accompaniment dominates (the most a bass
  cue could give); broadband onsets kept; bass harmonics and onsets kept off two voices'
  harmonics; and the other direction, removal below 1 kHz only near two voices' harmonics,
  from the mix or (one voice) from the vocal stem's own pitch; and the hops where the
  vocal stem is silent between 200 Hz and 1 kHz kept whole (a perfect voice-activity cue).

With --shares, per song and keeper: the shares of the accompaniment's and of the vocal's
energy between 200 Hz and 1 kHz that it keeps (a bin's energy times the kept fraction).

With --weights, the table of the 27 gain rules level^a · phase^b · coherence^c (a, b and c
each 1/4, 1/2 or 1; the soft mode's is 1/2, 1/2, 1/2) instead.

Usage: study.py SONGDIR [--weights | --shares]   (nice it: a few minutes of one core)
"""
import os
import sys

import numpy as np

import harmonic as hm
import score
import soft_model as sm

LOW = (200.0, 1000.0)  # where the accompaniment lost gathers


def firm(t):
    return np.clip(2 * sm.gain_rule(t), 0, 1)


def in_low(window):
    f = np.arange(window // 2 + 1) * sm.RATE / window
    return (f >= LOW[0]) & (f < LOW[1])


def oracle(stems, window=4096):
    hop = window // 2
    acc = sum(np.abs(sm.stft(stems.accomp[:, c], window, hop)) ** 2 for c in range(2))
    voc = sum(np.abs(sm.stft(stems.vocal[:, c], window, hop)) ** 2 for c in range(2))
    return lambda left, right, band, t: np.where(in_low(window) & (acc > 10 * voc), 0.0, 1.0)


def silent_voice(stems, window=4096):
    """Between 200 Hz and 1 kHz, hops where the vocal (from the stem) is 40 dB below its
    loudest hop there, with both neighbours, kept whole: what a perfect voice-activity
    detector could keep."""
    hop = window // 2
    energy = sum(np.abs(sm.stft(stems.vocal[:, c], window, hop)) ** 2 for c in range(2))
    energy = energy[:, in_low(window)].sum(1)
    quiet = energy < 1e-4 * energy.max()
    quiet[1:-1] &= quiet[:-2] & quiet[2:]
    return lambda left, right, band, t: np.where(quiet[:, None] & in_low(window), 0.0, 1.0)


def power3(left, right):
    e = np.abs(left) ** 2 + np.abs(right) ** 2
    out = e.copy()
    out[:, 1:-1] = 0.5 * e[:, 1:-1] + 0.25 * (e[:, :-2] + e[:, 2:])
    return out


def onset(left, right, band, t):
    e = power3(left, right)
    before = np.vstack([np.zeros((1, e.shape[1])), sm.smooth(e, np.exp(-2048 / 44100 / 0.1))[:-1]])
    return np.where(in_low(4096) & (e > 4 * before + 1e-12), 0.0, 1.0)


def decay(left, right, band, t):
    e = power3(left, right)
    falling = np.ones(e.shape, dtype=bool)
    for j in range(4):
        falling[5:] &= e[5 - j:len(e) - j] < e[4 - j:len(e) - j - 1]
    falling[:5] = False
    return np.where(in_low(4096) & falling, 0.0, 1.0)


def below(left, right, band, t):
    f = np.arange(left.shape[1]) * sm.RATE / 4096
    centre = np.abs(0.5 * (left + right)) ** 2
    under = centre[:, (f > 60) & (f < 200)].sum(1)
    over = centre[:, (f > LOW[0]) & (f < LOW[1])].sum(1)
    return np.where(in_low(4096)[None, :] & (under > over)[:, None], 0.0, 1.0)


def exact_vote(left, right, band, t):
    level_db = 20 * np.log10((np.abs(left) + 1e-20) / (np.abs(right) + 1e-20))
    phase_deg = np.degrees(np.angle(left * np.conj(right)))
    return ((np.abs(level_db) <= 12) & (phase_deg < 15)).astype(float)


def weak(left, right, band, t):
    centred = np.where(band[None, :], t["largest"], 0.0)
    below_db = 10 * np.log10((centred + 1e-30) / (centred.max(1, keepdims=True) + 1e-30))
    return np.clip((below_db + 30) / 10, 0, 1)


def two_windows(mix, split=2000.0):
    low = sm.reduce(mix, window=16384, hop=4096, hi=split)
    high = sm.reduce(mix, lo=split)
    return low + high - mix


def edge(frequencies):
    lo, hi = 200.0, 16500.0
    below_edge = np.log(np.maximum(frequencies, 1e-9) / lo) / np.log(2 ** (1 / 3))
    return np.clip(1 + below_edge, 0, 1) * (frequencies < hi) * (frequencies > 0)


STUDIES = [
    ("soft mode", lambda mix, stems: sm.reduce(mix)),
    ("window", lambda mix, stems: two_windows(mix)),
    ("exact vote", lambda mix, stems: sm.reduce(mix, protect=exact_vote)),
    ("edge", lambda mix, stems: sm.reduce(mix, reach=edge)),
    ("firm", lambda mix, stems: sm.reduce(mix, gain=firm)),
    ("firm + oracle", lambda mix, stems: sm.reduce(mix, gain=firm, protect=oracle(stems))),
    ("firm + onset", lambda mix, stems: sm.reduce(mix, gain=firm, protect=onset)),
    ("firm + decay", lambda mix, stems: sm.reduce(mix, gain=firm, protect=decay)),
    ("firm + below", lambda mix, stems: sm.reduce(mix, gain=firm, protect=below)),
    ("firm + weak", lambda mix, stems: sm.reduce(mix, gain=firm, protect=weak)),
]
KEEPERS = [
    ("bass", lambda stems: hm.bass_keep),
    ("bass unless voice", lambda stems: hm.bass_unless_voice_keep),
    ("bass (oracle)", hm.bass_oracle_keep),
    ("onsets", lambda stems: hm.onset_keep),
    ("bass + onsets off voices", lambda stems: hm.bass_onset_off_voices_keep),
    ("near voices only", lambda stems: hm.voices_only),
    ("near true voice only", hm.true_voice_only),
    ("silent voice (oracle)", silent_voice),
]
STUDIES += [(f"firm + {name}", lambda mix, stems, make=make: sm.reduce(
    mix, gain=firm, protect=make(stems))) for name, make in KEEPERS]
SHARES = [("oracle", oracle), ("bass, frequency matched", lambda stems: hm.bass_match_keep)]
SHARES += KEEPERS


def weighted(a, b, c):
    return lambda t: t["level"] ** a * t["phase"] ** b * t["coherence"] ** c


WEIGHTS = [(f"{a:g} {b:g} {c:g}", lambda mix, stems, a=a, b=b, c=c: sm.reduce(
    mix, gain=weighted(a, b, c))) for a in (0.25, 0.5, 1) for b in (0.25, 0.5, 1)
    for c in (0.25, 0.5, 1)]


def shares(root):
    window, hop = 4096, 2048
    print("| keeper | " + " | ".join(song for song, _ in score.songs(root)) + " |")
    print("|---|" + "---:|" * len(list(score.songs(root))))
    cells = {name: [] for name, _ in SHARES}
    for song, folder in score.songs(root):
        stems = score.Stems(folder)
        mix = score.read_wav(os.path.join(folder, "mix.wav"))
        left, right = (sm.stft(mix[:, c], window, hop) for c in range(2))
        band = sm.band_of(window, 200, 16500)
        region = (in_low(window) & band)[None, :]
        energy = [region * sum(np.abs(sm.stft(x[:, c], window, hop)) ** 2 for c in range(2))
                  for x in (stems.accomp, stems.vocal)]
        for name, make in SHARES:
            kept = 1 - make(stems)(left, right, band, None)
            a, v = ((kept * e).sum() / e.sum() for e in energy)
            cells[name].append(f"{100 * a:.0f} %, {100 * v:.2f} %")
    for name, _ in SHARES:
        print(f"| {name} | " + " | ".join(cells[name]) + " |")


def main():
    if len(sys.argv) not in (2, 3) or sys.argv[2:] not in ([], ["--weights"], ["--shares"]):
        sys.exit(__doc__)
    if sys.argv[2:] == ["--shares"]:
        return shares(sys.argv[1])
    studies = WEIGHTS if sys.argv[2:] else STUDIES
    results = {}
    names = []
    for song, folder in score.songs(sys.argv[1]):
        names.append(song)
        stems = score.Stems(folder)
        mix = score.read_wav(os.path.join(folder, "mix.wav"))
        for study, run in studies:
            results[study, song] = sm.scores(sm.as_written(run(mix, stems)), stems)
    print("| study | " + " | ".join(names) + " |")
    print("|---|" + "---:|" * len(names))
    for study, _ in studies:
        cells = [f"{results[study, s][0]:.1f}, {results[study, s][1]:.1f} dB" for s in names]
        print(f"| {study} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
