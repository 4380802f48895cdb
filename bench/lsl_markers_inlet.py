"""Reads --count markers of VESK's stream and prints, per marker, the delay in microseconds from
the time stamp it was sent with to its arrival at this inlet (both on the machine's LSL clock)."""
import argparse
import sys

import pylsl

parser = argparse.ArgumentParser()
parser.add_argument("--source-id", required=True)
parser.add_argument("--count", type=int, required=True)
args = parser.parse_args()

found = pylsl.resolve_byprop("source_id", args.source_id, 1, 30)
if not found:
    sys.exit("no stream")
inlet = pylsl.StreamInlet(found[0], max_buflen=360, recover=False)
inlet.open_stream(10)
print("READY", flush=True)
delays = []
while len(delays) < args.count:
    text, stamp = inlet.pull_sample(timeout=10)
    if text is None:
        sys.exit("markers stopped arriving")
    delays.append((pylsl.local_clock() - stamp) * 1e6)
print("\n".join("%.3f" % d for d in delays), flush=True)
