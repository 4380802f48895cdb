"""Baseline of the streamtap benchmark: a pylsl inlet that records like streamtap's print mode 1.

It opens the inlet streamtap opens, pulls chunks with pull_chunk, takes one marker per chunk,
skips a chunk of 180 samples or more, and writes for every sample the console line (to standard
output) and the file line (to vesk15_filtered_data.raw, after its header) in streamtap's layouts,
with one flush of each per chunk. Runs until SIGTERM.
"""
import signal
import sys

import pylsl

CONSOLE = ",".join(["%.4f"] * 35) + ",%d,%s,%.4f\n"
FILE = (
    "%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,"
    "%.5f,%.5f,%.5f, %.5f, %.5f, %.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f, %.5f, %.5f, %.5f,  %.5f,"
    " %d, %s,%.4f\n"
)
HEADER = (
    ",".join("chan%d" % c for c in range(1, 35)) + ", timestamps, m, , mrkr, timestamp2 \n"
)
MAX_CHUNK = 179

stop = False


def on_term(*_):
    global stop
    stop = True


signal.signal(signal.SIGTERM, on_term)
eeg_info = pylsl.resolve_byprop("type", "EEG", 1, 60)[0]
marker_info = pylsl.resolve_byprop("type", "Markers", 1, 60)[0]
# The inlets streamtap opens: 1 s of buffer, samples sent one by one, reconnecting.
eeg = pylsl.StreamInlet(eeg_info, max_buflen=1, max_chunklen=1, recover=True)
markers = pylsl.StreamInlet(marker_info, max_buflen=1, max_chunklen=1, recover=True)
eeg.time_correction()
console = sys.stdout
out = open("vesk15_filtered_data.raw", "w")
out.write(HEADER)
out.flush()
marker = ""
while not stop:
    samples, stamps = eeg.pull_chunk(timeout=0.2, max_samples=8192, min_samples=1)
    if not samples:
        continue
    sample, marker_stamp = markers.pull_sample(timeout=0.0)
    if sample is not None:
        marker = sample[0]
    else:
        marker_stamp = 0.0
    eeg.time_correction()
    if len(samples) > MAX_CHUNK:
        continue
    console_lines = []
    file_lines = []
    for index, (values, stamp) in enumerate(zip(samples, stamps)):
        fields = (*values, stamp, index, marker, marker_stamp)
        console_lines.append(CONSOLE % fields)
        file_lines.append(FILE % fields)
    console.write("".join(console_lines))
    console.flush()
    out.write("".join(file_lines))
    out.flush()
out.close()
