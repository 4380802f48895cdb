"""Reads a BIDS dataset the way its users' tools do and prints what they found.

pybids indexes the dataset; pandas reads every TSV with the column types its
JSON sidecar states (a value that does not fit its type fails the read). Prints
one JSON object: the entities pybids found and the rows of each table.
Usage: python bids_check.py DATASET
"""

import csv
import json
import os
import sys

import bids
import pandas as pd

PANDAS_TYPE = {"integer": "Int64", "number": "float64", "string": "string"}


def sidecar_for(layout, path):
    # The sidecar that applies by the inheritance principle, merged top down.
    meta = layout.get_file(path).get_metadata()
    if not meta:
        raise SystemExit(f"{path}: no sidecar applies")
    return meta


def read_typed(path, meta):
    with open(path, encoding="utf-8") as f:
        header = f.readline().rstrip("\n").split("\t")
    types = {}
    for name in header:
        column = meta.get(name)
        if not isinstance(column, dict) or "Description" not in column:
            raise SystemExit(f"{path}: column {name} is not described by its sidecar")
        types[name] = PANDAS_TYPE[column.get("Format", "string")]
    return pd.read_csv(path, sep="\t", dtype=types, na_values=["n/a"], keep_default_na=False,
                       quoting=csv.QUOTE_NONE)


def main(root):
    layout = bids.BIDSLayout(root, validate=True)
    found = {
        "subjects": sorted(layout.get_subjects()),
        "sessions": sorted(layout.get_sessions()),
        "tasks": sorted(layout.get_tasks()),
        "runs": [],
        "rows": {},
    }
    for f in layout.get(suffix=["beh", "events"], extension=".tsv"):
        e = f.get_entities()
        table = read_typed(f.path, sidecar_for(layout, f.path))
        rel = os.path.relpath(f.path, root)
        found["rows"][rel] = len(table)
        if e["suffix"] == "beh":
            found["runs"].append(f"sub-{e['subject']}_ses-{e['session']}_task-{e['task']}_run-{e['run']}")
        else:
            if list(table.columns[:2]) != ["onset", "duration"]:
                raise SystemExit(f"{rel}: onset and duration are not the first columns")
            if table["onset"].isna().any() or (table["onset"] < 0).any():
                raise SystemExit(f"{rel}: an onset is missing or negative")
    participants = pd.read_csv(os.path.join(root, "participants.tsv"), sep="\t", dtype="string")
    found["participants"] = sorted(p[len("sub-"):] for p in participants["participant_id"])
    found["runs"].sort()
    print(json.dumps(found, indent=1, sort_keys=True))


if __name__ == "__main__":
    main(sys.argv[1])
