"""Reads the two streams that `streamtap send` publishes for a number of seconds.

Output file lines (tab-separated):
  I <name> <type> <channels> <rate> <format> <source id>   the stream descriptions
  S <time stamp> <value> ...                              one EEG sample
  M <text> <time stamp>                                   one marker
"""
import argparse
import time

import pylsl

parser = argparse.ArgumentParser()
parser.add_argument("--seconds", type=float, required=True)
parser.add_argument("--out", required=True)
args = parser.parse_args()

eeg_info = pylsl.resolve_byprop("name", "vesk_EEG_Stream", 1, 30)[0]
marker_info = pylsl.resolve_byprop("name", "vesk_Marker_Stream", 1, 30)[0]
eeg = pylsl.StreamInlet(eeg_info, max_buflen=360, recover=False)
marker = pylsl.StreamInlet(marker_info, max_buflen=360, recover=False)
eeg.open_stream(10)
marker.open_stream(10)

out = open(args.out, "w")
for info in (eeg.info(10), marker.info(10)):
    out.write("I\t%s\t%s\t%d\t%r\t%d\t%s\n" % (info.name(), info.type(), info.channel_count(),
                                             info.nominal_srate(), info.channel_format(), info.source_id()))
end = time.monotonic() + args.seconds
while time.monotonic() < end:
    samples, stamps = eeg.pull_chunk(timeout=0.05)
    for row, stamp in zip(samples, stamps):
        out.write("S\t%r\t%s\n" % (stamp, "\t".join(repr(float(v)) for v in row)))
    while True:
        text, stamp = marker.pull_sample(timeout=0.0)
        if text is None:
            break
        out.write("M\t%s\t%r\n" % (text[0], stamp))
out.close()
