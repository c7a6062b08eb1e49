#!/usr/bin/python3
"""Checks the tree unit's stored reference models on their own, apart from
the program: admesh must find each closed and consistently oriented, with
the number of parts the operation gives, and the enclosed volume (numpy, by
the divergence theorem) must agree with what the operation should do to its
input model within that operation's tolerance.

    cavity_refs_check.py <reference folder> <input model folder>

Exits 1 and names each reference that fails."""
import os
import re
import struct
import subprocess
import sys

import numpy as np


def corners(path):
    data = open(path, "rb").read()
    count = struct.unpack("<I", data[80:84])[0]
    if len(data) != 84 + 50 * count:
        raise ValueError(f"{path}: {len(data)} bytes for {count} facets")
    rows = np.frombuffer(data[84:], dtype=np.dtype([("n", "<f4", 3), ("v", "<f4", (3, 3)), ("a", "<u2")]))
    return rows["v"].astype(np.float64)


def volume(t):
    return float(np.sum(np.einsum("ij,ij->i", t[:, 0], np.cross(t[:, 1], t[:, 2]))) / 6.0)


def open_edges(t):
    """(directed edges met twice, edges without their opposite): a
    consistently oriented surface has none of the first; a closed one none
    of the second."""
    points = np.round(t.reshape(-1, 3), 4)
    _, ids = np.unique(points, axis=0, return_inverse=True)
    f = ids.reshape(-1, 3)
    edges = np.concatenate([f[:, [0, 1]], f[:, [1, 2]], f[:, [2, 0]]])
    seen = {}
    for a, b in map(tuple, edges):
        seen[(a, b)] = seen.get((a, b), 0) + 1
    twice = sum(1 for n in seen.values() if n > 1)
    lone = sum(1 for (a, b) in seen if (b, a) not in seen)
    return twice, lone


def admesh(path):
    out = subprocess.run(["admesh", path], capture_output=True, text=True, check=True).stdout
    field = lambda name: int(re.search(name + r"\s*:\s*(\d+)", out).group(1))
    return {"disconnected": field("Total disconnected facets"), "reversed": field("Facets reversed"),
            "backwards": field("Backwards edges"), "parts": field("Number of parts")}


def torus_share_outside_ball(centre, radius, ring=12.0, tube=4.0, step=0.1):
    """The share of the ideal torus (ring and tube radii about the z axis)
    left outside a ball, by counting the cells of a grid over the ball."""
    g = np.arange(-radius + step / 2, radius, step)
    x, y, z = np.meshgrid(g, g, g, indexing="ij")
    ball = x * x + y * y + z * z < radius * radius
    x, y, z = x + centre[0], y + centre[1], z + centre[2]
    torus = (np.sqrt(x * x + y * y) - ring) ** 2 + z * z < tube * tube
    inside = np.count_nonzero(ball & torus) * step ** 3
    return 1.0 - inside / (2 * np.pi ** 2 * ring * tube * tube)


# reference: (input model(s), expected volume from the inputs' volumes, relative tolerance, parts[, open])
# An open reference (the spline cut leaves the cut-away cap's hole) is
# checked for consistent orientation and a hole by its edges instead of by
# admesh's closed-surface counts, which count the facets admesh adds to fill
# the hole; its volume is taken about the origin, the sphere's centre.
# Decimation and smoothing keep the volume within a few percent; refining
# (which smooths as it splits) shrinks it a little; scaling multiplies it by
# the factor cubed; a shell keeps a wall, far less than the solid, in two
# surfaces; an offset surface grows it; a closed plane cut across the
# cylinder's straight side keeps the share of its height below the plane,
# and a fillet there as much, less the little its rounded edge takes off;
# the cavity cut of the half-size sphere (scaled about (22, 4, 5), so centred
# at (11, 2, 2.5)) out of the torus leaves the share of the ideal shapes; the
# spline cut of the sphere's cap above z = 7 leaves, about the centre, the
# ball less the cap's sector (a share of 1 - 2/3 pi R^2 h / (4/3 pi R^3)).
EXPECT = {
    "test01a": ("sphere", lambda v: v, 0.02, 1),
    "test01b": ("sphere", lambda v: v * (1 - 0.5 * 3 / 10), 0.02, 1, True),
    "test02": ("sphere", lambda v: v, 0.01, 1),
    "test03": ("sphere", lambda v: v, 0.03, 1),
    "test04a": ("sphere", lambda v: v, 0.02, 1),
    "test04b": ("torus", lambda v: v * torus_share_outside_ball((11, 2, 2.5), 5), 0.01, 1),
    "test05": ("torus", lambda v: v, 0.03, 1),
    "test06": ("torus", lambda v: v, 0.01, 1),
    "test07": ("torus", lambda v: v, 0.04, 1),
    "test08a": ("cylinder", lambda v: v, 0.04, 1),
    "test08b": ("cylinder", lambda v: v * 14.2 / 20, 0.01, 1),
    "test09": ("impression", lambda v: v * 1.04, 0.03, 1),
    "test10": ("cylinder", lambda v: v, 0.02, 1),
    "test11": ("impression", lambda v: v * 0.45, 0.15, 2),
    "test12": ("impression", lambda v: v, 0.02, 1),
    "test13": ("impression", lambda v: v, 0.02, 1),
    "test14": ("impression", lambda v: v * 0.45, 0.15, 2),
    "test15": ("sphere", lambda v: v * 8, 1e-4, 1),
    "test16": ("torus", lambda v: v, 1e-6, 1),
    "test17": (("sphere", "torus"), lambda v: v, 1e-4, 2),
    "test18": ("impression", lambda v: v, 0.02, 1),
    "test19": ("sphere", lambda v: v / 8, 0.03, 1),
    "test20a": ("cylinder", lambda v: v, 0.01, 1),
    "test20b": ("cylinder", lambda v: v * 11 / 20, 1e-5, 1),
    "test21": ("impression", lambda v: v * 1.04, 0.03, 1),
    "test22a": ("torus", lambda v: v, 0.01, 1),
    "test22b": ("torus", lambda v: v, 0.02, 1),
    "test23a": ("impression", lambda v: v, 0.01, 1),
    "test23b": ("impression", lambda v: v * 0.45, 0.15, 2),
    "test24": ("cylinder", lambda v: v * 1.5 ** 3, 0.04, 1),
}


def main():
    references, models = sys.argv[1], sys.argv[2]
    failed = []
    for name, (inputs, expect, tolerance, parts, *rest) in sorted(EXPECT.items()):
        is_open = bool(rest and rest[0])
        path = os.path.join(references, name + ".stl")
        inputs = inputs if isinstance(inputs, tuple) else (inputs,)
        source = sum(volume(corners(os.path.join(models, m + ".stl"))) for m in inputs)
        got = volume(corners(path))
        want = expect(source)
        mesh = admesh(path)
        problems = []
        if is_open:
            twice, lone = open_edges(corners(path))
            if twice or mesh["backwards"]:
                problems.append(f"not consistently oriented: {twice} edges twice the same way, {mesh}")
            if not lone:
                problems.append("closed, a hole expected")
        elif mesh["disconnected"] or mesh["reversed"] or mesh["backwards"]:
            problems.append(f"not closed and consistently oriented: {mesh}")
        if mesh["parts"] != parts:
            problems.append(f"{mesh['parts']} parts, {parts} expected")
        if abs(got - want) > tolerance * abs(want):
            problems.append(f"volume {got:.3f}, {want:.3f} expected within {tolerance:.0%}")
        print(f"{name}: volume {got:.3f} (input {source:.3f}), {mesh['parts']} part(s)"
              + ("" if not problems else ": " + "; ".join(problems)))
        if problems:
            failed.append(name)
    if failed:
        print("failed: " + " ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
