"""Publishes a 34-channel EEG stream (500 Hz) for --seconds, so streamtap has an EEG stream to
record beside VESK's markers."""
import argparse
import time

import pylsl

parser = argparse.ArgumentParser()
parser.add_argument("--seconds", type=float, required=True)
args = parser.parse_args()

info = pylsl.StreamInfo("VESK test EEG", "EEG", 34, 500, pylsl.cf_float32, "vesk-test-eeg")
outlet = pylsl.StreamOutlet(info)
end = time.monotonic() + args.seconds
n = 0
while time.monotonic() < end:
    outlet.push_chunk([[float(n + i)] * 34 for i in range(10)])
    n += 10
    time.sleep(0.02)
