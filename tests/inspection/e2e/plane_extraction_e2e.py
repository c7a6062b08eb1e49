#!/usr/bin/python3
"""End to end: a plane extraction in the real program (edition 0).

A finely meshed box is opened, the Geometric features folder and a plane
extraction are inserted, the face toward the viewer is picked with the plane
selection tool through a click in the view, Apply fits the plane and the
view is saved as a picture (a translucent plane with a black outline over
that face). The tree is saved, opened again, the plane rebuilt and the tree
saved again: both files are equal.

Usage: plane_extraction_e2e.py PATH/TO/workbench
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
from editing_features_e2e import start  # noqa: E402
from workbench_e2e import binary_stl, check, program_copy, run_in_work  # noqa: E402


def box_facets(size, cells):
    """The closed box [-size/2, size/2]^3, each side cells x cells squares,
    facets wound outwards."""
    h, step = size / 2.0, size / cells
    facets = []
    # Each side: the fixed axis and its sign; the two running axes in the
    # order that winds it outwards.
    for axis, sign in ((0, 1), (0, -1), (1, 1), (1, -1), (2, 1), (2, -1)):
        u, v = [(1, 2), (2, 0), (0, 1)][axis]
        if sign < 0:
            u, v = v, u
        for a in range(cells):
            for b in range(cells):
                def corner(da, db):
                    p = [0.0, 0.0, 0.0]
                    p[axis] = sign * h
                    p[u] = -h + (a + da) * step
                    p[v] = -h + (b + db) * step
                    return tuple(p)
                facets.append((corner(0, 0), corner(1, 0), corner(1, 1)))
                facets.append((corner(0, 0), corner(1, 1), corner(0, 1)))
    return facets


def png_size(path):
    data = open(path, "rb").read(24)
    return struct.unpack(">II", data[16:24])


def png_pixels(path):
    """The picture's rows of (r, g, b), top row first: an 8-bit RGB or RGBA
    PNG without interlace, as the program saves its view."""
    import zlib
    data = open(path, "rb").read()
    at, chunks, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks += body
        at += 12 + length
    width, height, depth, colour = header[0], header[1], header[2], header[3]
    channels = {2: 3, 6: 4}[colour]
    raw = zlib.decompress(chunks)
    stride = width * channels
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = prev[i], prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[k * channels:k * channels + 3]) for k in range(width)])
        prev = line
    return rows


def main():
    program = os.path.abspath(sys.argv[1])
    return run_in_work("wb_plane_extraction_e2e_", lambda work: run(program, work))


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("box.stl"), "wb").write(binary_stl(box_facets(20.0, 8)))
    # The view's size first, for a click in its middle.
    start(executable, environment, work, f,
          ["open " + f("box.stl"), "wait-view", "wait-splash", "save-view-png " + f("probe.png")])
    if not check(os.path.exists(f("probe.png")), "the view was saved"):
        return
    width, height = png_size(f("probe.png"))
    start(executable, environment, work, f,
          ["open " + f("box.stl"), "wait-view", "wait-splash",
           "insert IPlaneExtract", "wait 300",
           "toolbar-click BtnOSelectionPlane", "wait 100",
           "view-click %d %d left" % (width // 2, height // 2), "wait 300",
           # Closed, the plane shows over the model node itself.
           "apply", "wait 500", "ok", "wait 300", "save-view-png " + f("plane.png"),
           # The folder's form has no buttons and stays the open form: it
           # comes after the plane.
           "insert NGeometricFeatures", "wait 300",
           "tree-text " + f("saved-tree.txt"), "save-tree " + f("first.qvm"), "close-all", "wait 300",
           "open-tree " + f("first.qvm"), "wait-view", "edit Plane 1", "wait 300", "rebuild",
           "wait 300", "ok", "wait 300", "save-tree " + f("second.qvm")])
    if not check(os.path.exists(f("plane.png")), "the view with the plane was saved"):
        return
    rows = png_pixels(f("plane.png"))
    before = png_pixels(f("probe.png"))
    # The face in the middle of the view is tinted toward the inspection
    # colour (32, 128, 128): less red than green and blue.
    r, g, b = rows[height // 2][width // 2]
    r0, g0, b0 = before[height // 2][width // 2]
    check(g - r > g0 - r0 + 10, "the face is covered by the translucent plane (%s, was %s)" % (
        (r, g, b), (r0, g0, b0)))
    dark = sum(1 for row in rows for p in row if max(p) < 40)
    dark0 = sum(1 for row in before for p in row if max(p) < 40)
    check(dark > dark0, "the plane's black outline is drawn (%d dark pixels, %d before)" % (dark, dark0))
    if check(os.path.exists(f("first.qvm")) and os.path.exists(f("second.qvm")), "both trees were saved"):
        check(open(f("first.qvm"), "rb").read() == open(f("second.qvm"), "rb").read(),
              "the tree saved again after reopening and rebuilding is the same file")


if __name__ == "__main__":
    sys.exit(main())
