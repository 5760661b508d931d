#!/usr/bin/env python3
"""Writes the bundled demo song, examples/demo.mid.

A short piece in C major / A minor, about 42 seconds, in eight sections. The
instrument plays one program at a time, so each section selects its own
program (a MIDI program change on channel 1) and lets its notes end before the
next one starts:

    bars  1-4   keys     (program 1, Soft Keys)     chords, bass notes and a melody
    bars  5-6   pad      (program 6, Warm Pad)      held chords under a mod-wheel swell
    bars  7-8   bass     (program 13, Pluck Bass)   an eighth-note line, bent into its last note
    bars  9-11  lead     (program 17, Saw Lead)     a melody with bends and mod-wheel vibrato
    bars 12-13  bell     (program 22, Tubular Bell) arpeggios over two octaves
    bars 14-15  organ    (program 26, Drawbar Organ) a cadence in repeated chords
    bar  16     pluck    (program 30, Harp)         a fast arpeggio
    bar  17     strings  (program 7, String Pad)    the closing chord, slowing down

Everything is on MIDI channel 1, the channel whose wheel and bend the
instrument follows. The file is format 1: a tempo track, then one track for
the harmony and one for the melody and bass, written with running status.

Usage: make_demo_midi.py [output path]   (default: examples/demo.mid beside
the repository root). Standard library only.
"""
import os
import struct
import sys

TICKS = 480                 # per quarter note
BAR = 4 * TICKS
TEMPO_BPM = 100
CHANNEL = 0                 # MIDI channel 1

# Program number of each section's sound in the factory bank (program 0 is
# the user program).
PROGRAMS = {"keys": 1, "pad": 6, "bass": 13, "lead": 17, "bell": 22, "organ": 26, "pluck": 30, "strings": 7}

# The instrument's bend is linear in frequency: at the top of the wheel it
# reaches twice the frequency, at the bottom half of it.
def bend_value(semitones):
    ratio = 2.0 ** (semitones / 12.0)
    if ratio >= 1.0:
        value = 8192 + (ratio - 1.0) * 8192
    else:
        value = (ratio - 0.5) * 2 * 8192
    return max(0, min(16383, int(round(value))))

NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}

def note(name):
    """'C4' is 60, 'F#3' 54, 'Bb2' 46."""
    pitch = NOTE_NAMES[name[0]]
    rest = name[1:]
    while rest and rest[0] in "#b":
        pitch += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + pitch


class Track:
    def __init__(self, name):
        self.name = name
        self.events = []    # (tick, order, bytes)

    def add(self, tick, data, order=1):
        self.events.append((tick, order, bytes(data)))

    def play(self, tick, length, pitch, velocity):
        """A note; the note-off sorts before note-ons at the same tick."""
        if isinstance(pitch, str):
            pitch = note(pitch)
        self.add(tick, [0x90 | CHANNEL, pitch, velocity])
        self.add(tick + length, [0x80 | CHANNEL, pitch, 0], order=0)

    def chord(self, tick, length, pitches, velocity):
        for p in pitches:
            self.play(tick, length, p, velocity)

    def program(self, tick, number):
        self.add(tick, [0xC0 | CHANNEL, number], order=-1)

    def controller(self, tick, number, value):
        self.add(tick, [0xB0 | CHANNEL, number, value])

    def bend(self, tick, value):
        self.add(tick, [0xE0 | CHANNEL, value & 0x7F, value >> 7])

    def ramp(self, start, end, step, first, last, emit):
        """Values from first to last, one every step ticks, through emit(tick, value)."""
        count = max(1, (end - start) // step)
        for i in range(count + 1):
            emit(start + i * step, int(round(first + (last - first) * i / count)))

    def encode(self):
        out = bytearray()
        meta_name = self.name.encode("ascii")
        out += b"\x00\xff\x03" + quantity(len(meta_name)) + meta_name
        last_tick = 0
        running = None
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1])):
            out += quantity(tick - last_tick)
            last_tick = tick
            if data[0] < 0xF0 and data[0] == running:
                out += data[1:]          # running status
            else:
                out += data
                running = data[0] if data[0] < 0xF0 else None
        out += b"\x00\xff\x2f\x00"
        return b"MTrk" + struct.pack(">I", len(out)) + bytes(out)


def quantity(value):
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(groups))


def tempo_event(bpm):
    return list(b"\xff\x51\x03") + list(struct.pack(">I", int(round(60000000 / bpm)))[1:])


def compose():
    conductor = Track("demo")
    harmony = Track("harmony")
    voice = Track("melody and bass")
    E, Q, H, W = TICKS // 2, TICKS, 2 * TICKS, BAR     # eighth, quarter, half, whole

    conductor.add(0, tempo_event(TEMPO_BPM))
    conductor.add(0, [0xFF, 0x58, 0x04, 4, 2, 24, 8])     # 4/4
    harmony.controller(0, 1, 0)
    harmony.bend(0, 8192)

    def bar(n):
        return n * BAR

    # Bars 1-4, keys: half-note chords, whole-note bass, a melody on top.
    t = bar(0)
    harmony.program(t, PROGRAMS["keys"])
    progression = [["C4", "E4", "G4"], ["A3", "C4", "E4"], ["F3", "A3", "C4"], ["G3", "B3", "D4"]]
    roots = ["C3", "A2", "F2", "G2"]
    for i, (ch, root) in enumerate(zip(progression, roots)):
        for half in range(2):
            harmony.chord(bar(i) + half * H, H - E // 2, ch, 72 if half == 0 else 64)
        voice.play(bar(i), W - E, root, 80)
    melody = [("E5", Q), ("D5", Q), ("C5", Q), ("D5", Q),
              ("E5", Q), ("E5", Q), ("E5", H),
              ("F5", E), ("E5", E), ("D5", Q), ("C5", Q), ("A4", Q),
              ("B4", Q), ("D5", Q), ("G5", H - E)]
    t = bar(0)
    for pitch, length in melody:
        voice.play(t, length - 20, pitch, 96)
        t += length

    # Bars 5-6, pad: two held chords while the wheel swells and falls.
    t = bar(4)
    harmony.program(t, PROGRAMS["pad"])
    harmony.chord(t, W, ["F3", "A3", "C4", "E4"], 70)
    harmony.chord(t + W, W - E, ["E3", "G3", "B3", "D4"], 70)
    voice.play(t, 2 * W - E, "D2", 60)
    harmony.ramp(t, t + W, 60, 0, 110, lambda k, v: harmony.controller(k, 1, v))
    harmony.ramp(t + W + 60, t + 2 * W - E, 60, 110, 0, lambda k, v: harmony.controller(k, 1, v))

    # Bars 7-8, bass: eighth notes, the last one bent up a whole tone and back.
    t = bar(6)
    harmony.program(t, PROGRAMS["bass"])
    harmony.controller(t, 1, 0)
    line = ["A2", "A2", "E2", "G2", "A2", "C3", "D3", "E3",
            "F2", "F2", "C3", "F2", "G2", "G2", "B2", "D3"]
    for i, pitch in enumerate(line[:-1]):
        voice.play(t + i * E, E - 30, pitch, 100 if i % 2 == 0 else 84)
    last = t + 15 * E
    voice.play(last, E, line[-1], 100)
    harmony.ramp(last, last + E // 2, 20, 8192, bend_value(2), lambda k, v: harmony.bend(k, v))
    harmony.bend(last + E + 10, 8192)

    # Bars 9-11, lead: a melody that bends into two of its notes and gets
    # vibrato from the wheel on its long ones.
    t = bar(8)
    harmony.program(t, PROGRAMS["lead"])
    phrase = [("A4", E), ("C5", E), ("D5", Q), ("E5", H),
              ("G5", E), ("E5", E), ("D5", E), ("C5", E), ("D5", H),
              ("E5", Q), ("G5", Q), ("A5", H - E)]
    k = t
    for i, (pitch, length) in enumerate(phrase):
        voice.play(k, length - 15, pitch, 100)
        if i in (3, 8):   # bend up into the note from a semitone below
            harmony.bend(k, bend_value(-1))
            harmony.ramp(k, k + E, 20, bend_value(-1), 8192, lambda kk, v: harmony.bend(kk, v))
        if length >= H - E:
            harmony.ramp(k + Q // 2, k + length - 30, 40, 0, 90, lambda kk, v: harmony.controller(kk, 1, v))
            harmony.controller(k + length - 10, 1, 0)
        k += length
    harmony.chord(t, 3 * W - E, ["A2", "E3"], 50)

    # Bars 12-13, bell: arpeggios of C major 7 and A minor 9 over two octaves.
    t = bar(11)
    harmony.program(t, PROGRAMS["bell"])
    harmony.bend(t, 8192)
    arps = [["C5", "E5", "G5", "B5", "C6", "B5", "G5", "E5"], ["A4", "C5", "E5", "B5", "C6", "E6", "C6", "B5"]]
    for b, arp in enumerate(arps):
        for i, pitch in enumerate(arp):
            start = t + b * W + i * E
            ring = min(E + Q, t + 2 * W - E - start)   # let each ring, but not into the next section
            harmony.play(start, ring, pitch, 90 - 4 * (i % 3))

    # Bars 14-15, organ: a cadence in repeated quarter-note chords.
    t = bar(13)
    harmony.program(t, PROGRAMS["organ"])
    cadence = [["F3", "A3", "C4", "F4"], ["G3", "B3", "D4", "G4"]]
    for b, ch in enumerate(cadence):
        for beat in range(4):
            harmony.chord(t + b * W + beat * Q, Q - 40, ch, 86 if beat == 0 else 74)
        voice.play(t + b * W, W - E, ["F2", "G2"][b], 90)

    # Bar 16, pluck: a sixteenth-note arpeggio up and down.
    t = bar(15)
    harmony.program(t, PROGRAMS["pluck"])
    sixteenth = E // 2
    run = ["A3", "C4", "E4", "A4", "C5", "E5", "A5", "C6", "A5", "E5", "C5", "A4", "E4", "C4", "A3", "E3"]
    for i, pitch in enumerate(run):
        harmony.play(t + i * sixteenth, sixteenth, pitch, 92)

    # Bar 17, strings: the closing chord while the tempo slows.
    t = bar(16)
    harmony.program(t, PROGRAMS["strings"])
    for i, bpm in enumerate([92, 84, 76, 68]):
        conductor.add(t + i * Q, tempo_event(bpm))
    harmony.chord(t, W + H, ["C3", "G3", "C4", "E4", "G4"], 80)
    voice.play(t, W + H, "C5", 84)
    harmony.ramp(t + Q, t + W, 60, 0, 50, lambda k, v: harmony.controller(k, 1, v))

    return [conductor, harmony, voice]


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "examples", "demo.mid")
    tracks = compose()
    data = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS)
    for track in tracks:
        data += track.encode()
    with open(path, "wb") as out:
        out.write(data)
    print(path)


if __name__ == "__main__":
    main()
