"""Reads VESK's marker stream through a pylsl inlet.

Output file lines (tab-separated):
  RESOLVING                                               the inlet is looking for the stream
  I <name> <type> <channels> <rate> <format> <source id>   the stream as the inlet sees it
  D <version> <participant> <site> <definition>          the run described in its metadata
  X <description xml on one line>
  READY                                                   the inlet is connected
  M <text> <time stamp>                                   one marker
  DONE                                                    --count markers read, or the time ran out
"""
import argparse
import time

import pylsl

parser = argparse.ArgumentParser()
parser.add_argument("--source-id", required=True)
parser.add_argument("--count", type=int, required=True)
parser.add_argument("--out", required=True)
parser.add_argument("--seconds", type=float, default=60.0)
args = parser.parse_args()

out = open(args.out, "w", buffering=1)
out.write("RESOLVING\n")
found = pylsl.resolve_byprop("source_id", args.source_id, 1, 30)
if not found:
    out.write("DONE\n")
    raise SystemExit(1)
inlet = pylsl.StreamInlet(found[0], max_buflen=360, recover=False)
inlet.open_stream(10)
info = inlet.info(10)
out.write("I\t%s\t%s\t%d\t%r\t%d\t%s\n" % (info.name(), info.type(), info.channel_count(),
                                         info.nominal_srate(), info.channel_format(), info.source_id()))
run = info.desc().child("vesk")
out.write("D\t%s\n" % "\t".join(run.child_value(k) for k in ("version", "participant", "site", "definition")))
out.write("X\t%s\n" % info.as_xml().replace("\n", " "))
out.write("READY\n")
end = time.monotonic() + args.seconds
count = 0
while count < args.count and time.monotonic() < end:
    text, stamp = inlet.pull_sample(timeout=0.2)
    if text is None:
        continue
    out.write("M\t%s\t%r\n" % (text[0], stamp))
    count += 1
out.write("DONE\n")
