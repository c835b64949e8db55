#!/usr/bin/python3
"""Scores reduced outputs against the evaluation set's stems.

For each song and output: SI-SDR (dB) of the output against the true accompaniment, per
channel and their mean; and the vocal energy left (dB relative to the vocal in the mix),
found per octave band by least squares of the output against the accompaniment and vocal
stems (output ≈ a·accomp + v·vocal in each band and channel), summed over bands weighted by
the vocal's energy there. The output must line up with the mix sample for sample.

Usage: score.py SONGDIR OUTPUT_NAME...   (OUTPUT_NAME: a file in each song's folder)
"""
import os
import sys
import wave

import numpy as np


def read_wav(path):
    with wave.open(path, "rb") as w:
        ch, n = w.getnchannels(), w.getnframes()
        data = np.frombuffer(w.readframes(n), dtype="<i2").astype(np.float64) / 32768.0
    return data.reshape(-1, ch)


def si_sdr(estimate, target):
    alpha = np.dot(estimate, target) / max(np.dot(target, target), 1e-20)
    signal = alpha * target
    noise = estimate - signal
    return 10 * np.log10(max(np.dot(signal, signal), 1e-20) / max(np.dot(noise, noise), 1e-20))


def octave_bands(x, rate=44100):
    """The signal split into octave bands (FFT masks), first band up to 62.5 Hz."""
    spectrum = np.fft.rfft(x)
    freqs = np.fft.rfftfreq(len(x), 1 / rate)
    edges = [0] + [62.5 * 2 ** i for i in range(9)] + [rate]
    return [np.fft.irfft(np.where((freqs >= lo) & (freqs < hi), spectrum, 0), len(x))
            for lo, hi in zip(edges[:-1], edges[1:])]


def vocal_left(output, accomp, vocal):
    kept = total = 0.0
    for c in range(2):
        for y, a, v in zip(octave_bands(output[:, c]), octave_bands(accomp[:, c]),
                           octave_bands(vocal[:, c])):
            ev = np.dot(v, v)
            if ev < 1e-9:
                continue
            basis = np.stack([a, v], 1)
            coef = np.linalg.lstsq(basis, y, rcond=None)[0]
            kept += coef[1] ** 2 * ev
            total += ev
    return 10 * np.log10(max(kept, 1e-20) / max(total, 1e-20))


def score(folder, name):
    accomp = read_wav(os.path.join(folder, "accomp.wav"))
    vocal = read_wav(os.path.join(folder, "vocal.wav"))
    output = read_wav(os.path.join(folder, name))
    if output.shape != accomp.shape:
        raise SystemExit(f"{folder}/{name}: {output.shape} samples, stems {accomp.shape}")
    sdr = [si_sdr(output[:, c], accomp[:, c]) for c in range(2)]
    return sdr, vocal_left(output, accomp, vocal)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    root, names = sys.argv[1], sys.argv[2:]
    print("| song | output | SI-SDR L | SI-SDR R | SI-SDR mean | vocal left |")
    print("|---|---|---:|---:|---:|---:|")
    for song in sorted(os.listdir(root)):
        folder = os.path.join(root, song)
        if not os.path.isfile(os.path.join(folder, "accomp.wav")):
            continue
        for name in names:
            (left, right), kept = score(folder, name)
            print(f"| {song} | {name} | {left:.1f} | {right:.1f} | {(left + right) / 2:.1f} "
                  f"| {kept:.1f} dB |")


if __name__ == "__main__":
    main()
