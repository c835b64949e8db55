#!/usr/bin/python3
"""Makes the separation evaluation set: short songs whose accompaniment and vocal are known.

Accompaniment: MIDI written here, rendered with fluidsynth and a General MIDI soundfont (drums
and bass centred, other instruments panned). Vocal: a formant-synthesised sung line, or
espeak-ng speech bent onto a melody, placed centred or off centre, dry, with a mono reverb or
with a decorrelated stereo reverb tail (sox). Writes <out>/<song>/{mix,accomp,vocal}.wav,
16-bit stereo 44.1 kHz, with mix = accomp + vocal before rounding.

Usage: make_songs.py OUTDIR   (needs fluidsynth, fluid-soundfont-gm, espeak-ng, sox, numpy)
"""
import os
import struct
import subprocess
import sys
import tempfile
import wave

import numpy as np

RATE = 44100
SECONDS = 24.0
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
BPM = 100
BEAT = 60.0 / BPM


# --- a tiny standard MIDI file writer -------------------------------------------------
def varlen(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.append(0x80 | (v & 0x7F))
        v >>= 7
    return bytes(reversed(out))


def midi_file(tracks, tpq=480):
    """tracks: lists of (tick, status bytes); returns the file's bytes."""
    chunks = [b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks) + 1, tpq)]
    tempo = b"\x00\xff\x51\x03" + (int(BEAT * 1e6)).to_bytes(3, "big") + b"\x00\xff\x2f\x00"
    chunks.append(b"MTrk" + struct.pack(">I", len(tempo)) + tempo)
    for events in tracks:
        data = b""
        now = 0
        for tick, msg in sorted(events, key=lambda e: (e[0], e[1][0] & 0xF0 != 0x80)):
            data += varlen(tick - now) + msg
            now = tick
        data += b"\x00\xff\x2f\x00"
        chunks.append(b"MTrk" + struct.pack(">I", len(data)) + data)
    return b"".join(chunks)


def track(channel, program, pan, notes, volume=100):
    """notes: (start beat, length in beats, key, velocity)."""
    ev = [(0, bytes([0xC0 | channel, program])), (0, bytes([0xB0 | channel, 10, pan])),
          (0, bytes([0xB0 | channel, 7, volume]))]
    for start, length, key, vel in notes:
        t0 = int(start * 480)
        t1 = int((start + length) * 480) - 1
        ev.append((t0, bytes([0x90 | channel, key, vel])))
        ev.append((t1, bytes([0x80 | channel, key, 0])))
    return ev


CHORDS = {  # root and triad per bar, four bars repeated
    "pop": [(48, [0, 4, 7]), (45, [0, 3, 7]), (41, [0, 4, 7]), (43, [0, 4, 7])],
    "minor": [(45, [0, 3, 7]), (41, [0, 4, 7]), (43, [0, 4, 7]), (40, [0, 3, 7])],
}


def accompaniment(style, bars):
    chords = CHORDS[style]
    drums, bass, keys, pad, guitar = [], [], [], [], []
    for bar in range(bars):
        root, triad = chords[bar % 4]
        b0 = bar * 4
        for beat in range(4):
            drums.append((b0 + beat, 0.25, 42, 70))        # closed hi-hat
            drums.append((b0 + beat + 0.5, 0.25, 42, 50))
            drums.append((b0 + beat, 0.25, 36 if beat % 2 == 0 else 38, 105))
            bass.append((b0 + beat, 0.9, root - 12 + (7 if beat == 2 else 0), 95))
            for k in triad:
                keys.append((b0 + beat + 0.5, 0.45, root + 12 + k, 70))
        for k in triad:
            pad.append((b0, 4, root + 24 + k, 60))
        for i, k in enumerate(triad * 2):
            guitar.append((b0 + i * 0.66, 0.6, root + 24 + k + (12 if i > 2 else 0), 65))
    return [
        track(9, 0, 64, drums),
        track(0, 33, 64, bass),                           # fingered bass, centred
        track(1, 0, 30, keys, 90),                        # piano, left
        track(2, 48 if style == "pop" else 19, 100, pad, 80),  # strings / organ, right
        track(3, 25, 88, guitar, 80),                     # steel guitar, right of centre
    ]


def render_midi(tracks, path, tmp):
    mid = os.path.join(tmp, "song.mid")
    with open(mid, "wb") as f:
        f.write(midi_file(tracks))
    subprocess.run(["fluidsynth", "-ni", "-q", "-g", "0.6", "-r", str(RATE), "-F", path,
                    SOUNDFONT, mid], check=True, stdout=subprocess.DEVNULL)


# --- vocals ---------------------------------------------------------------------------
VOWELS = {  # formant frequencies and bandwidths (Hz)
    "a": [(800, 80), (1150, 90), (2900, 120), (3900, 130)],
    "e": [(400, 60), (1600, 80), (2700, 120), (3300, 150)],
    "i": [(350, 50), (1700, 100), (2700, 120), (3700, 150)],
    "o": [(450, 70), (800, 80), (2830, 100), (3500, 130)],
    "u": [(325, 50), (700, 60), (2530, 170), (3500, 180)],
}


def resonator(x, freq, bw):
    r = np.exp(-np.pi * bw / RATE)
    a1, a2 = 2 * r * np.cos(2 * np.pi * freq / RATE), -r * r
    y = np.zeros_like(x)
    y1 = y2 = 0.0
    g = 1 - r
    for i in range(len(x)):  # short notes: fine in plain Python
        y0 = g * x[i] + a1 * y1 + a2 * y2
        y[i] = y0
        y2, y1 = y1, y0
    return y


def sung_note(freq, seconds, vowel, rng):
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    vib = 1 + 0.012 * np.sin(2 * np.pi * 5.5 * t) * np.clip(t / 0.3, 0, 1)
    jitter = 1 + 0.003 * np.cumsum(rng.standard_normal(n)) / np.sqrt(n)
    phase = np.cumsum(freq * vib * jitter / RATE)
    # Glottal pulse: a skewed pulse per period, plus a little breath noise.
    frac = phase % 1.0
    source = np.where(frac < 0.6, np.sin(np.pi * frac / 0.6) ** 2, 0.0)
    source = np.diff(source, prepend=0.0) + 0.02 * rng.standard_normal(n)
    y = sum(resonator(source, f, bw) * (0.9 ** j) for j, (f, bw) in enumerate(VOWELS[vowel]))
    env = np.minimum(1, np.minimum(t / 0.05, (seconds - t) / 0.08).clip(0))
    return y * env


def sung_line(melody, rng, transpose=0):
    out = np.zeros(int(SECONDS * RATE))
    vowels = "aeiou"
    for i, (start, length, key) in enumerate(melody):
        f = 440.0 * 2 ** ((key + transpose - 69) / 12)
        note = sung_note(f, length * BEAT * 0.95, vowels[(i * 3) % 5], rng)
        at = int(start * BEAT * RATE)
        end = min(len(out), at + len(note))
        out[at:end] += note[: end - at]
    return out / (np.max(np.abs(out)) + 1e-12)


def spoken_line(text_words, melody, tmp):
    """espeak-ng speech, one word per melody note, each word at the note's pitch."""
    out = np.zeros(int(SECONDS * RATE))
    for i, (start, length, key) in enumerate(melody):
        word = text_words[i % len(text_words)]
        pitch = int(np.clip((key - 48) * 3, 0, 99))
        path = os.path.join(tmp, "word.wav")
        subprocess.run(["espeak-ng", "-v", "en", "-p", str(pitch), "-s", "140", "-w", path, word],
                       check=True)
        subprocess.run(["sox", path, "-r", str(RATE), path + ".r.wav"], check=True)
        w = read_wav(path + ".r.wav")[:, 0]
        at = int(start * BEAT * RATE)
        end = min(len(out), at + len(w))
        out[at:end] += w[: end - at]
    return out / (np.max(np.abs(out)) + 1e-12)


def melody_for(bars, seed):
    rng = np.random.default_rng(seed)
    scale = [60, 62, 64, 65, 67, 69, 71, 72]
    notes, beat = [], 1.0
    while beat < bars * 4 - 1:
        length = rng.choice([0.5, 1.0, 1.0, 1.5, 2.0])
        notes.append((beat, length, int(rng.choice(scale))))
        beat += length + (0.5 if rng.random() < 0.25 else 0.0)
    return notes


# --- files and effects ----------------------------------------------------------------
def read_wav(path):
    with wave.open(path, "rb") as w:
        ch, n = w.getnchannels(), w.getnframes()
        data = np.frombuffer(w.readframes(n), dtype="<i2").astype(np.float64) / 32768.0
    return data.reshape(-1, ch)


def write_wav(path, x):
    pcm = np.clip(np.round(x * 32768.0), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def fit(x, n):
    out = np.zeros((n, x.shape[1]))
    out[: min(n, len(x))] = x[:n]
    return out


def sox_effect(x, tmp, *effect):
    src, dst = os.path.join(tmp, "fx_in.wav"), os.path.join(tmp, "fx_out.wav")
    peak = np.max(np.abs(x)) + 1e-12
    write_wav(src, x / peak * 0.5)
    subprocess.run(["sox", src, dst, *effect], check=True)
    return fit(read_wav(dst), len(x)) * (peak / 0.5)


def place(mono, gain_left_db, gain_right_db):
    return np.stack([mono * 10 ** (gain_left_db / 20), mono * 10 ** (gain_right_db / 20)], 1)


# --- the songs ------------------------------------------------------------------------
def make_song(name, out_dir, tmp, style, vocal_kind, placement, reverb, seed, vocal_db=0.0):
    rng = np.random.default_rng(seed)
    bars = int(SECONDS / (4 * BEAT))
    n = int(SECONDS * RATE)
    acc_path = os.path.join(tmp, "acc.wav")
    render_midi(accompaniment(style, bars), acc_path, tmp)
    acc = fit(read_wav(acc_path), n)
    melody = melody_for(bars, seed)
    if vocal_kind == "sung":
        mono = sung_line(melody, rng)
    elif vocal_kind == "choir":  # two sung voices a third apart, both centred
        mono = sung_line(melody, rng) + 0.7 * sung_line(melody, rng, transpose=-4)
        mono /= np.max(np.abs(mono))
    else:
        mono = spoken_line(["la", "sing", "oh", "my", "love", "go", "home", "night"], melody, tmp)
    vocal = place(mono, *placement)
    if reverb == "mono":
        wet = sox_effect(np.stack([mono, mono], 1), tmp, "reverb", "-w", "60", "50", "80")
        vocal = vocal + 0.5 * wet[:, :1] * vocal.max(0) / max(vocal.max(), 1e-12)
    elif reverb == "stereo":
        # Wet only, widened: each channel its own tail, decorrelated from the other.
        wet = sox_effect(vocal, tmp, "reverb", "-w", "70", "60", "100", "100", "20")
        vocal = vocal + 0.6 * wet
    # The vocal sits a little above the accompaniment, as in a pop mix.
    rms = lambda x: np.sqrt(np.mean(x ** 2)) + 1e-12
    vocal *= rms(acc) / rms(vocal) * 10 ** ((vocal_db + 2.0) / 20)
    mix = acc + vocal
    scale = 0.89 / max(np.max(np.abs(mix)), 1e-12)
    folder = os.path.join(out_dir, name)
    os.makedirs(folder, exist_ok=True)
    for part, x in (("mix", mix), ("accomp", acc), ("vocal", vocal)):
        write_wav(os.path.join(folder, part + ".wav"), x * scale)
    print(f"{name}: {SECONDS:.0f} s", file=sys.stderr)


SONGS = [  # name, style, vocal, (left dB, right dB), reverb, seed
    ("pop_centre_dry", "pop", "sung", (0, 0), "none", 1),
    ("choir_mono_reverb", "minor", "choir", (0, 0), "mono", 2),
    ("left_6db", "pop", "sung", (0, -6), "none", 3),
    ("stereo_tail", "minor", "sung", (0, 0), "stereo", 4),
    ("speech_centre", "pop", "speech", (0, 0), "mono", 5),
]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out_dir = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        for name, style, kind, placement, reverb, seed in SONGS:
            make_song(name, out_dir, tmp, style, kind, placement, reverb, seed)


if __name__ == "__main__":
    main()
