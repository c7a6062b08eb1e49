#!/usr/bin/python3
"""End to end: the fillet feature in the real program, driven by its
test-only command script and by real X input (xdotool) on the X server this
test runs under.

A tube of radius 3 with rounded ends is opened and the fillet feature
inserted: the editor shows the model uncut. A left drag across the tube
places the cut plane (its section is drawn); from the top view a drag on the
plane's ring tilts it; Extend is set and Apply fillets the tip. A Save Model
step writes the result: admesh finds it closed, Open3D edge- and
vertex-manifold and watertight, CGAL free of self-intersections, and the
tip is gone. The tree is saved; a second start opens it and rebuilds: the
same plane gives the same file byte for byte. The editor is pictured with
its plane, side planes and preview band.

Usage: fillet_e2e.py PATH/TO/workbench PATH/TO/cgal_surface_check
"""

import math
import os
import shutil
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
from workbench_e2e import (binary_stl, check, keep_shots, mean_difference, program_copy, read_png,  # noqa: E402
                           run_in_work, wait_for, xdotool)
from editing_features_e2e import admesh, start  # noqa: E402

RADIUS = 3.0
LENGTH = 20.0
# The drag runs across the tube 5 below the tip's pole (at y = 3).
CUT_Y = -2.0


def tube_facets(radius=RADIUS, length=LENGTH, around=48, spacing=0.5):
    """A tube along -y from y = 0 to -length, closed by half-spheres, wound
    outwards."""
    rings = []
    cap = max(3, int(round(math.pi / 2 * radius / spacing)))
    for k in range(cap - 1, 0, -1):  # the tip's cap, from near the pole down
        a = math.pi / 2 * k / cap
        rings.append((radius * math.sin(a), radius * math.cos(a)))
    body = int(math.ceil(length / spacing))
    for i in range(body + 1):
        rings.append((-length * i / body, radius))
    for k in range(1, cap):
        a = math.pi / 2 * k / cap
        rings.append((-length - radius * math.sin(a), radius * math.cos(a)))

    def point(ring, j):
        y, r = rings[ring]
        a = 2 * math.pi * j / around
        return (r * math.cos(a), y, r * math.sin(a))
    facets = []
    top, bottom = (0.0, radius, 0.0), (0.0, -length - radius, 0.0)
    for j in range(around):
        facets.append((top, point(0, j + 1), point(0, j)))
        for ring in range(len(rings) - 1):
            a, b = point(ring, j), point(ring, j + 1)
            c, d = point(ring + 1, j + 1), point(ring + 1, j)
            facets += [(a, b, c), (a, c, d)]
        facets.append((bottom, point(len(rings) - 1, j), point(len(rings) - 1, j + 1)))
    return facets


def stl_mesh(path):
    """The vertices (merged where equal) and the triangles of a binary STL."""
    data = open(path, "rb").read()
    count = struct.unpack_from("<I", data, 80)[0]
    index, vertices, triangles = {}, [], []
    for i in range(count):
        values = struct.unpack_from("<12f", data, 84 + 50 * i)
        corners = []
        for k in range(3):
            p = values[3 + 3 * k:6 + 3 * k]
            if p not in index:
                index[p] = len(vertices)
                vertices.append(p)
            corners.append(index[p])
        triangles.append(corners)
    return vertices, triangles


def open3d_verdict(vertices, triangles):
    try:
        import numpy
        import open3d
    except ImportError:
        return None
    mesh = open3d.geometry.TriangleMesh(open3d.utility.Vector3dVector(numpy.array(vertices, dtype=float)),
                                        open3d.utility.Vector3iVector(numpy.array(triangles, dtype=numpy.int32)))
    return (mesh.is_edge_manifold(allow_boundary_edges=False), mesh.is_vertex_manifold(), mesh.is_watertight())


def cgal_self_intersects(tool, vertices, triangles, off):
    with open(off, "w") as out:
        out.write("OFF\n%d %d 0\n" % (len(vertices), len(triangles)))
        for p in vertices:
            out.write("%.9g %.9g %.9g\n" % p)
        for t in triangles:
            out.write("3 %d %d %d\n" % tuple(t))
    return subprocess.run([tool, off], capture_output=True, encoding="utf-8", errors="replace").stdout.strip()


def green_pixels(picture):
    _, _, rows = picture
    return sum(1 for row in rows for (r, g, b) in row if g > 90 and r < 60 and b < 60)


def read_point(path):
    return [int(v) for v in open(path).read().split()]


def drag(start, end, steps=12):
    xdotool("mousemove", str(start[0]), str(start[1]))
    time.sleep(0.2)
    xdotool("mousedown", "1")
    for step in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * step // steps
        y = start[1] + (end[1] - start[1]) * step // steps
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.05)
    time.sleep(0.2)
    xdotool("mouseup", "1")


def main():
    program = os.path.abspath(sys.argv[1])
    cgal = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ""
    return run_in_work("wb_fillet_e2e_", lambda work: run(program, cgal, work))


def run(program, cgal, work):
    executable, environment, f = program_copy(program, work)
    open(f("tube.stl"), "wb").write(binary_stl(tube_facets()))
    # The ring is grabbed on its far side from the tip and pulled inwards:
    # a tilt of about 15 degrees about the axis across the grab.
    size = RADIUS + 0.5
    commands = ["open " + f("tube.stl"), "wait-view", "zoom-all", "wait 300",
                "save-view-png " + f("loaded.png"),
                "insert OFilletFeature",
                # The splash stays on top of the view until its time is up.
                "wait-splash", "wait 500",
                "save-view-png " + f("uncut.png"),
                # The editor's panel lies over the view's left side: two
                # radii left of the axis the drag began on the panel as soon
                # as the view stood a little taller.
                "view-point %s %g %g 0" % (f("from.txt"), -1.5 * RADIUS, CUT_Y),
                "view-point %s %g %g 0" % (f("to.txt"), 1.5 * RADIUS, CUT_Y),
                "wait-file " + f("dragged"), "wait 500",
                "save-view-png " + f("placed.png"),
                "toolbar-click btnTopView", "wait 1500",
                "view-point %s %g %g 0" % (f("ring.txt"), -size, CUT_Y),
                "view-point %s %g %g %g" % (f("tilt.txt"), -2.8, CUT_Y, 1.9),
                "wait-file " + f("tilted"), "wait 500",
                "set EditExtend 0.5",
                "save-window-png " + f("editor-window.png"), "save-form-png " + f("editor-form.png"),
                "save-view-png " + f("editor-view.png"),
                "apply", "wait 500",
                "save-view-png " + f("filleted.png"),
                "ok",
                "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.stl"), "ok",
                "save-tree " + f("fillet.qvm")]

    def drive(process):
        if not check(wait_for(f("to.txt"), process), "the script gave the drag across the tube"):
            return
        time.sleep(0.5)
        drag(read_point(f("from.txt")), read_point(f("to.txt")))
        open(f("dragged"), "w").close()
        if not check(wait_for(f("tilt.txt"), process), "the script gave the ring"):
            return
        time.sleep(0.5)
        drag(read_point(f("ring.txt")), read_point(f("tilt.txt")), steps=8)
        open(f("tilted"), "w").close()

    start(executable, environment, work, f, commands, drive)
    shots = ["uncut.png", "placed.png", "editor-window.png", "editor-form.png", "editor-view.png", "filleted.png"]
    keep_shots(f, shots)

    if check(os.path.exists(f("loaded.png")) and os.path.exists(f("uncut.png")), "the views were pictured"):
        check(mean_difference(read_png(f("loaded.png")), read_png(f("uncut.png"))) < 2.0,
              "the editor opens on the uncut model")
    # Right after the drag the plane is seen edge-on, its section hidden under
    # the ring's line; from the top it shows.
    if check(os.path.exists(f("editor-view.png")), "the placed plane was pictured"):
        check(green_pixels(read_png(f("editor-view.png"))) > 20, "the drag placed the plane: its section is drawn")
    if not check(os.path.exists(f("out.stl")), "Save Model wrote the fillet"):
        return
    vertices, triangles = stl_mesh(f("out.stl"))
    check(max(p[1] for p in vertices) < 1.0, "the tip is filleted off (highest y %.2f)" % max(p[1] for p in vertices))
    check(max(p[1] for p in vertices) > -3.0, "the tube keeps its length up to the plateau")
    if shutil.which("admesh"):
        _, figure = admesh(f("out.stl"))
        check(figure("Number of facets", False) == len(triangles), "admesh reads every facet")
        for label in ("Edges fixed", "Facets added", "Backwards edges", "Degenerate facets"):
            check(figure(label) == 0, "admesh finds it closed: %s 0 (%s)" % (label, figure(label)))
        check(figure("Number of parts", False) == 1, "admesh finds one part")
    verdict = open3d_verdict(vertices, triangles)
    if verdict is not None:
        check(verdict == (True, True, True), "Open3D: edge- and vertex-manifold, watertight %s" % (verdict,))
    if cgal:
        check(cgal_self_intersects(cgal, vertices, triangles, f("out.off")) == "0",
              "CGAL finds no self-intersection")

    os.rename(f("out.stl"), f("out-first.stl"))
    start(executable, environment, work, f,
          ["open-tree " + f("fillet.qvm"), "wait-view", "expand-all", "edit Save Model 1", "rebuild", "cancel"])
    if check(os.path.exists(f("out.stl")), "the reopened tree's rebuild wrote the fillet"):
        check(open(f("out.stl"), "rb").read() == open(f("out-first.stl"), "rb").read(),
              "the reopened tree cuts at the same plane: a byte-equal file")


if __name__ == "__main__":
    sys.exit(main())
