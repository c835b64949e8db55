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
import struct
import sys

import numpy as np


def read_wav(path):
    """16-bit PCM, plain or extensible (the Python wave module refuses the latter)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a WAV file")
    at, fmt, samples = 12, None, None
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
            if fmt[0] == 0xFFFE:
                fmt = (struct.unpack("<H", body[24:26])[0],) + fmt[1:]
        elif tag == b"data":
            samples = body
        at += 8 + size + (size & 1)
    if fmt is None or samples is None or fmt[0] != 1 or fmt[5] != 16:
        raise SystemExit(f"{path}: not 16-bit PCM")
    pcm = np.frombuffer(samples[: len(samples) // (2 * fmt[1]) * 2 * fmt[1]], dtype="<i2")
    return (pcm.astype(np.float64) / 32768.0).reshape(-1, fmt[1])


def si_sdr(estimate, target):
    alpha = np.dot(estimate, target) / max(np.dot(target, target), 1e-20)
    signal = alpha * target
    noise = estimate - signal
    return 10 * np.log10(max(np.dot(signal, signal), 1e-20) / max(np.dot(noise, noise), 1e-20))


EDGES = [0] + [62.5 * 2 ** i for i in range(9)] + [1e9]  # octave bands, the first to 62.5 Hz


def songs(root):
    """The song folders under root (those holding stems), by name."""
    for song in sorted(os.listdir(root)):
        folder = os.path.join(root, song)
        if os.path.isfile(os.path.join(folder, "accomp.wav")):
            yield song, folder


class Stems:
    """A song's stems and, per channel, their spectra over the whole length."""

    def __init__(self, folder):
        self.accomp = read_wav(os.path.join(folder, "accomp.wav"))
        self.vocal = read_wav(os.path.join(folder, "vocal.wav"))
        n = len(self.accomp)
        freqs = np.fft.rfftfreq(n, 1 / 44100)
        self.bands = [(freqs >= lo) & (freqs < hi) for lo, hi in zip(EDGES[:-1], EDGES[1:])]
        # Parseval for a real signal: every bin but DC (and Nyquist) counts twice.
        self.weight = np.full(len(freqs), 2.0)
        self.weight[0] = 1.0
        if n % 2 == 0:
            self.weight[-1] = 1.0
        self.a = [np.fft.rfft(self.accomp[:, c]) for c in range(2)]
        self.v = [np.fft.rfft(self.vocal[:, c]) for c in range(2)]


def vocal_left(output, stems):
    """Least squares per octave band and channel, output ≈ a·accomp + v·vocal, in the
    frequency domain (the same sums as over the band-passed signals)."""
    kept = total = 0.0
    for c in range(2):
        y = np.fft.rfft(output[:, c])
        for band in stems.bands:
            w, a, v, yb = stems.weight[band], stems.a[c][band], stems.v[c][band], y[band]
            dot = lambda p, q: float(np.sum(w * (p.real * q.real + p.imag * q.imag)))
            ev = dot(v, v)
            if ev < 1e-9 * len(output):
                continue
            gram = np.array([[dot(a, a), dot(a, v)], [dot(a, v), ev]])
            coef = np.linalg.lstsq(gram, np.array([dot(a, yb), dot(v, yb)]), rcond=None)[0]
            kept += coef[1] ** 2 * ev
            total += ev
    return 10 * np.log10(max(kept, 1e-20) / max(total, 1e-20))


def score(folder, name, stems):
    output = read_wav(os.path.join(folder, name))
    if output.shape != stems.accomp.shape:
        raise SystemExit(f"{folder}/{name}: {output.shape} samples, stems {stems.accomp.shape}")
    sdr = [si_sdr(output[:, c], stems.accomp[:, c]) for c in range(2)]
    return sdr, vocal_left(output, stems)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    root, names = sys.argv[1], sys.argv[2:]
    print("| song | output | SI-SDR L | SI-SDR R | SI-SDR mean | vocal left |")
    print("|---|---|---:|---:|---:|---:|")
    for song, folder in songs(root):
        stems = Stems(folder)
        for name in names:
            (left, right), kept = score(folder, name, stems)
            print(f"| {song} | {name} | {left:.1f} | {right:.1f} | {(left + right) / 2:.1f} "
                  f"| {kept:.1f} dB |")


if __name__ == "__main__":
    main()
