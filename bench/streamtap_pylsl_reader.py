"""Peer of the streamtap benchmark: a pylsl inlet as its users open it, recording to a file.

A default StreamInlet (the library's buffer and chunking) read with pull_chunk; one marker taken
per chunk, as streamtap does; every sample written as streamtap's print-mode-1 file line to
vesk15_filtered_data.raw after its header, one write and flush per chunk. Runs until SIGTERM.
"""
import signal

import pylsl

FILE = (
    "%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,"
    "%.5f,%.5f,%.5f, %.5f, %.5f, %.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f, %.5f, %.5f, %.5f,  %.5f,"
    " %d, %s,%.4f\n"
)
HEADER = (
    ",".join("chan%d" % c for c in range(1, 35)) + ", timestamps, m, , mrkr, timestamp2 \n"
)

stop = False


def on_term(*_):
    global stop
    stop = True


signal.signal(signal.SIGTERM, on_term)
eeg = pylsl.StreamInlet(pylsl.resolve_byprop("type", "EEG", 1, 60)[0])
markers = pylsl.StreamInlet(pylsl.resolve_byprop("type", "Markers", 1, 60)[0])
out = open("vesk15_filtered_data.raw", "w")
out.write(HEADER)
out.flush()
marker = ""
while not stop:
    samples, stamps = eeg.pull_chunk(timeout=0.2)
    if not samples:
        continue
    sample, marker_stamp = markers.pull_sample(timeout=0.0)
    if sample is not None:
        marker = sample[0]
    else:
        marker_stamp = 0.0
    out.write("".join(FILE % (*values, stamp, index, marker, marker_stamp)
                      for index, (values, stamp) in enumerate(zip(samples, stamps))))
    out.flush()
out.close()
