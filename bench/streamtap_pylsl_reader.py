"""Baseline of the streamtap benchmark: a pylsl inlet reading the benchmark's EEG stream.

The stream's first channel counts the samples. Reads until SIGTERM, then prints one line:
  <samples received> <first count> <last count> <gaps>
"""
import signal

import numpy as np
import pylsl

stop = False


def on_term(*_):
    global stop
    stop = True


signal.signal(signal.SIGTERM, on_term)
info = pylsl.resolve_byprop("type", "EEG", 1, 60)[0]
# The inlet streamtap opens: 1 s of buffer, samples sent one by one, reconnecting.
inlet = pylsl.StreamInlet(info, max_buflen=1, max_chunklen=1, recover=True)
received, first, last, gaps = 0, None, None, 0
while not stop:
    samples, _ = inlet.pull_chunk(timeout=0.2, max_samples=8192, min_samples=1, as_numpy=True)
    if samples is None or len(samples) == 0:
        continue
    counts = samples[:, 0].astype(np.int64)
    if first is None:
        first = int(counts[0])
    elif counts[0] != last + 1:
        gaps += 1
    gaps += int(np.count_nonzero(np.diff(counts) != 1))
    last = int(counts[-1])
    received += len(counts)
print(received, first if first is not None else -1, last if last is not None else -1, gaps, flush=True)
