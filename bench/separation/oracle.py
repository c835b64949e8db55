#!/usr/bin/python3
"""The ceiling of a per-bin decision at the soft mode's resolution, from the stems.

A short-time transform like the soft mode's at the default frame (W = 4096 points, hop W/2,
square-root Hann on both sides) splits each mix into its component along the vocal's
direction (the principal direction of the vocal stem's 2×2 covariance) and the rest. An
oracle that knows the stems takes that component out of every in-band bin (200 to 16500 Hz)
where the vocal's share of it is more than BETA times the accompaniment's, and keeps it
elsewhere. No rule that sees only the mix decides better than this per bin; what it scores
is what is within reach of any soft gain at this resolution. Scored as score.py scores.
The row "band" is the floor for the vocal left by any mode that keeps the band's edges:
every bit of the vocal inside the band taken out, nothing else touched.

Usage: oracle.py SONGDIR [BETA...]   (default BETA: 0.1 0.3 1)
"""
import sys

import numpy as np

import score

W, HOP, RATE = 4096, 2048, 44100
WINDOW = np.sin(np.pi * np.arange(W) / W)


def stft(x):
    padded = np.concatenate([np.zeros(W), x, np.zeros(W + HOP)])
    frames = (len(x) + W) // HOP + 1
    index = np.arange(frames)[:, None] * HOP + np.arange(W)[None, :]
    return np.fft.rfft(padded[index] * WINDOW, axis=1)


def istft(spectra, n):
    frames = np.fft.irfft(spectra, n=W, axis=1) * WINDOW
    out = np.zeros(len(spectra) * HOP + W)
    for m, frame in enumerate(frames):
        out[m * HOP:m * HOP + W] += frame
    return out[W:W + n]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    betas = [float(b) for b in sys.argv[2:]] or [0.1, 0.3, 1.0]
    print("| song | beta | SI-SDR mean | vocal left |")
    print("|---|---:|---:|---:|")
    for song, folder in score.songs(root):
        stems = score.Stems(folder)
        n = len(stems.accomp)
        _, vectors = np.linalg.eigh(stems.vocal.T @ stems.vocal)
        d = vectors[:, -1] * np.sign(vectors[:, -1].sum())
        acc = [stft(stems.accomp[:, c]) for c in range(2)]
        voc = [stft(stems.vocal[:, c]) for c in range(2)]
        along_acc = d[0] * acc[0] + d[1] * acc[1]
        along_voc = d[0] * voc[0] + d[1] * voc[1]
        freqs = np.arange(W // 2 + 1) * RATE / W
        band = (freqs > 200) & (freqs < 16500)
        outside = np.stack([istft(np.where(band[None, :], 0, voc[c]), n) for c in range(2)], 1)
        floor = np.clip(np.round((stems.accomp + outside) * 32768), -32768, 32767) / 32768
        print(f"| {song} | band | - | {score.vocal_left(floor, stems):.1f} dB |")
        for beta in betas:
            take = (np.abs(along_voc) ** 2 > beta * np.abs(along_acc) ** 2) & band[None, :]
            removed = np.where(take, along_acc + along_voc, 0)
            out = np.stack(
                [istft(acc[c] + voc[c] - d[c] * removed, n) for c in range(2)], 1)
            out = np.clip(np.round(out * 32768), -32768, 32767) / 32768
            sdr = np.mean([score.si_sdr(out[:, c], stems.accomp[:, c]) for c in range(2)])
            print(f"| {song} | {beta:g} | {sdr:.1f} | {score.vocal_left(out, stems):.1f} dB |")


if __name__ == "__main__":
    main()
