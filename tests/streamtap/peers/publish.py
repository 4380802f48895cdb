"""Publishes EEG and marker streams for streamtap to record and writes down everything it pushed.

The first --eeg and --markers streams are the ones streamtap should pick; the others are decoys
with values of their own and the marker text "decoy". Record file lines (tab-separated):
  S <stream> <time stamp> <value> ...    one pushed EEG sample
  M <stream> <text> <time stamp>         one pushed marker
  DONE                                   the plan is complete
"""
import argparse
import sys
import time

import pylsl

FORMATS = {"float32": pylsl.cf_float32, "double64": pylsl.cf_double64, "int32": pylsl.cf_int32}

parser = argparse.ArgumentParser()
parser.add_argument("--eeg", action="append", required=True)
parser.add_argument("--markers", action="append", default=[])
parser.add_argument("--channels", type=int, default=34, help="channels of the first EEG stream")
parser.add_argument("--format", default="float32", help="format of the first EEG stream")
parser.add_argument("--record", required=True)
parser.add_argument("--wait", type=float, default=30.0, help="seconds to wait for streamtap")
parser.add_argument(
    "--burst", type=int, default=0,
    help="instead of the chunk plan: one marker, then this many samples at the nominal rate")
args = parser.parse_args()

eeg = []
for i, name in enumerate(args.eeg):
    channels = args.channels if i == 0 else 34
    fmt = FORMATS[args.format] if i == 0 else pylsl.cf_float32
    info = pylsl.StreamInfo(name, "EEG", channels, 1000, fmt, "eeg-%d" % i)
    eeg.append((name, channels, pylsl.StreamOutlet(info)))
markers = []
for i, name in enumerate(args.markers):
    info = pylsl.StreamInfo(name, "Markers", 1, 0, pylsl.cf_string, "markers-%d" % i)
    markers.append((name, pylsl.StreamOutlet(info)))

record = open(args.record, "w")
sample_number = 0
marker_number = 0


def push_chunk(size):
    """Pushes `size` samples at once on every EEG stream; values are exact in 32-bit floats."""
    global sample_number
    for i, (name, channels, outlet) in enumerate(eeg):
        rows, stamps = [], []
        for n in range(sample_number, sample_number + size):
            row = [(1 if c % 2 == 0 else -1) * ((i + 1) * 10000 + n + c / 4) for c in range(channels)]
            rows.append(row)
            stamps.append(100.0 + n * 0.01 + i * 1000)
        outlet.push_chunk(rows, stamps)
        for row, stamp in zip(rows, stamps):
            record.write("S\t%s\t%r\t%s\n" % (name, stamp, "\t".join(repr(float(v)) for v in row)))
    sample_number += size
    record.flush()


def push_marker(text):
    global marker_number
    stamp = 5000.0 + marker_number * 1.5 + 0.123
    marker_number += 1
    for i, (name, outlet) in enumerate(markers):
        value = text if i == 0 else "decoy"
        outlet.push_sample([value], stamp)
        record.write("M\t%s\t%s\t%r\n" % (name, value, stamp))
    record.flush()


if not eeg[0][2].wait_for_consumers(args.wait):
    sys.exit("no EEG consumer")
push_chunk(3)
# streamtap opens its marker inlet with the first marker pull, after its first chunk.
if markers and not markers[0][1].wait_for_consumers(args.wait):
    sys.exit("no marker consumer")
# streamtap's first time correction waits for the clocks to be compared: let it finish, so each
# chunk below reaches streamtap on its own.
time.sleep(1.5)

GAP = 0.15  # between chunks: streamtap has taken one before the next arrives
if args.burst:
    push_chunk(2)
    time.sleep(GAP)
    push_marker("S 11")
    time.sleep(GAP)
    start = time.monotonic()
    for k in range(args.burst // 10):
        time.sleep(max(0.0, start + k * 0.01 - time.monotonic()))
        push_chunk(10)
    time.sleep(0.3)
    record.write("DONE\n")
    record.close()
    sys.exit(0)
push_chunk(2)
time.sleep(GAP)
push_marker("S 11")
time.sleep(GAP)
for size in (4, 1, 5):
    push_chunk(size)
    time.sleep(GAP)
push_marker("R  2")
time.sleep(GAP)
push_chunk(2)
time.sleep(GAP)
push_marker("R  4")  # two markers waiting: one is taken per chunk
push_marker("R  8")
time.sleep(GAP)
for size in (3, 3, 1):
    push_chunk(size)
    time.sleep(GAP)
time.sleep(0.3)
record.write("DONE\n")
record.close()
