#!/usr/bin/python3
"""Checks the files of the modelling skin's final save with numpy and
ElementTree: the order's references and matrix texts, and the vertices of
the moved models. The test writes what it expects as JSON:

  order: the order file; refs: {element: expected text};
  matrices: {element: 16 numbers, row order};
  models: [{file, source: [[x, y, z], ...], matrix: 16 numbers}]

Exits non-zero with the first difference."""

import json
import struct
import sys
import xml.etree.ElementTree as ET

import numpy as np


def stl_vertices(name):
    with open(name, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<I", data, 80)[0]
    if len(data) != 84 + 50 * count:
        raise AssertionError(f"{name}: {count} facets in {len(data)} bytes")
    rows = np.frombuffer(data, dtype=np.dtype([("n", "<f4", 3), ("v", "<f4", (3, 3)), ("a", "<u2")]),
                         count=count, offset=84)
    return rows["v"].reshape(-1, 3).astype(np.float64)


def main():
    expected_files = json.load(open(sys.argv[1]))
    root = ET.parse(expected_files["order"]).getroot()

    def text(element):
        found = root.find(".//" + element)
        if found is None:
            raise AssertionError(f"order has no {element}")
        return found.text or ""

    for element, expected in expected_files["refs"].items():
        if text(element) != expected:
            raise AssertionError(f"{element}: {text(element)!r} != {expected!r}")
    for element, expected in expected_files["matrices"].items():
        numbers = [float(x) for x in text(element).split(";") if x.strip()]
        if not np.allclose(numbers, expected, atol=1e-5):
            raise AssertionError(f"{element}: {numbers} != {expected}")
    for model in expected_files["models"]:
        m = np.array(model["matrix"], dtype=np.float64).reshape(4, 4)
        source = np.array(model["source"], dtype=np.float64)
        moved = (np.c_[source, np.ones(len(source))] @ m.T)[:, :3]
        written = stl_vertices(model["file"])
        # Every written corner is a moved source vertex, and every moved
        # vertex is written.
        d = np.linalg.norm(written[:, None, :] - moved[None, :, :], axis=2)
        if d.min(axis=1).max() > 1e-4 or d.min(axis=0).max() > 1e-4:
            raise AssertionError(f"{model['file']}: off by {max(d.min(axis=1).max(), d.min(axis=0).max())}")
    print("ok")


main()
