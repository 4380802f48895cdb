"""Publishes a 34-channel EEG stream (100 Hz) for --seconds, so streamtap has an EEG stream to
record beside VESK's markers. The low rate keeps a busy machine's lag below the size at which
streamtap drops a chunk (and the marker it took)."""
import argparse
import time

import pylsl

parser = argparse.ArgumentParser()
parser.add_argument("--seconds", type=float, required=True)
args = parser.parse_args()

info = pylsl.StreamInfo("VESK test EEG", "EEG", 34, 100, pylsl.cf_float32, "vesk-test-eeg")
outlet = pylsl.StreamOutlet(info)
end = time.monotonic() + args.seconds
n = 0
while time.monotonic() < end:
    outlet.push_chunk([[float(n + i)] * 34 for i in range(2)])
    n += 2
    time.sleep(0.02)
