#!/usr/bin/python3
"""End to end: the ear-mould offset, spline-fit and modify-silhouette
features in the real program, driven by its test-only command script on the
X server this test runs under.

A capsule without its middle band (an impression with two openings) and a
VRML template holding a named curve are opened. The ear-mould offset
feature, linked to a fillet feature, lofts the openings together and a Save
Model step writes the result: admesh finds it closed. The spline fit behind
it takes the template by "Add" from the model node selected in the tree and
its curve from the editor's list; the silhouette feature without drags
passes the model on, and a second Save Model writes it: numpy finds an
output vertex within 0.01 of every curve point, and the facet count of the
loft. The tree is saved, and a second start that opens it and rebuilds the
ear mould's Save Model writes a byte-equal STL, and so does the fit's Save
Model. The three editors are pictured.

Usage: shape_fit_features_e2e.py PATH/TO/workbench
"""

import math
import os
import shutil
import struct
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editing_e2e import admesh_figure, command_starts, main_in_work_folder, reopened_rebuild_is_byte_equal  # noqa: E402,E501
from editing_features_e2e import stl_points  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots  # noqa: E402


def capsule_half(sign, radius=5.0, tube=6.0, rim=2.0, segments=24, cap_rings=6, tube_rings=4):
    """A hemisphere at sign * (tube + radius) and the tube from it to the rim
    at sign * rim, wound outwards; the rim is open."""
    profile = [(sign * (tube + radius * math.cos(math.pi / 2 * k / cap_rings)), radius * math.sin(math.pi / 2 * k / cap_rings))
               for k in range(1, cap_rings + 1)]
    profile += [(sign * (tube + (rim - tube) * k / tube_rings), radius) for k in range(1, tube_rings + 1)]
    ring = [[(r * math.cos(2 * math.pi * j / segments), r * math.sin(2 * math.pi * j / segments), z)
             for j in range(segments)] for z, r in profile]
    pole = (0.0, 0.0, sign * (tube + radius))
    facets = []
    for j in range(segments):
        a, b = ring[0][j], ring[0][(j + 1) % segments]
        facets.append((pole, a, b) if sign > 0 else (pole, b, a))
    for i in range(len(ring) - 1):
        for j in range(segments):
            a, b = ring[i][j], ring[i][(j + 1) % segments]
            c, d = ring[i + 1][(j + 1) % segments], ring[i + 1][j]
            facets += [(a, c, b), (a, d, c)] if sign > 0 else [(a, b, c), (a, c, d)]
    return facets


def curve_points():
    """Twelve points 0.3 outside vertices of the upper cap (the loft leaves
    the caps as they are), so each pulls a vertex of its own."""
    points = []
    for j in range(3):
        for k in range(2, 6):
            polar, turn = math.pi / 2 * k / 6, 2 * math.pi * j / 24
            points.append((5.3 * math.sin(polar) * math.cos(turn), 5.3 * math.sin(polar) * math.sin(turn),
                           6.0 + 5.3 * math.cos(polar)))
    return points


def curve_wrl():
    """A small triangle far off and the curve as the line set "Guide"."""
    points = ", ".join("%g %g %g" % p for p in curve_points())
    return ("#VRML V2.0 utf8\n"
            "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 40 0 0, 41 0 0, 40 1 0 ] }"
            " coordIndex [ 0 1 2 -1 ] } }\n"
            "DEF Guide Shape { geometry IndexedLineSet { coord Coordinate { point [ %s ] }"
            " coordIndex [ %s -1 ] } }\n" % (points, " ".join(str(i) for i in range(12))))


def stl_count(path):
    return struct.unpack_from("<I", open(path, "rb").read(), 80)[0]


def main():
    return main_in_work_folder("wb_shape_fit_features_e2e_", run)


def run(program, work):
    f, start = command_starts(program, work, seconds=400)
    open(f("capsule.stl"), "wb").write(binary_stl(capsule_half(-1) + capsule_half(1)))
    open(f("curve.wrl"), "w").write(curve_wrl())

    # Each insert goes behind the selected item, or at the end when none is.
    commands = ["open " + f("curve.wrl"), "wait-view", "answer no", "open " + f("capsule.stl"), "wait-view",
                "expand-all", "insert OFilletFeature", "ok",
                "insert OEarMouldOffset", "link Fillet 1", "save-form-png " + f("ear.png"), "ok",
                "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.stl"), "ok",
                "insert OSplineFit", "select Model 1", "click BtnAddLinkTemplate",
                "control-state " + f("template.txt") + " ListBoxFeatureLinkTemplate", "set ListReferenceSpline 0",
                "save-form-png " + f("spline.png"), "ok", "select Spline Fit 1",
                "insert OModifySilhouette", "save-form-png " + f("silhouette.png"), "ok", "select Modify Silhouette 1",
                "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("shape.stl"), "ok",
                "save-tree " + f("tree.qvm")]
    output = start("first", commands)
    for name in ("ear", "spline", "silhouette"):
        check(os.path.exists(f(name + ".png")), "the %s editor was pictured" % name)
    keep_shots(f, ["ear.png", "spline.png", "silhouette.png"])
    check("Unable to" not in output, "no step failed")

    if check(os.path.exists(f("out.stl")), "out.stl was written") and shutil.which("admesh"):
        report = subprocess.run(["admesh", f("out.stl")], capture_output=True, encoding="utf-8", errors="replace").stdout
        for label in ("Facets added", "Edges fixed", "Backwards edges"):
            check(admesh_figure(report, label) == 0, "admesh: %s 0 (the loft closed both openings)" % label)
        check(admesh_figure(report, "Number of parts") == 1, "admesh: one part")
    if os.path.exists(f("out.stl")) and check(os.path.exists(f("shape.stl")), "shape.stl was written"):
        check(stl_count(f("shape.stl")) == stl_count(f("out.stl")), "the fit keeps the loft's facets")
        corners = stl_points(f("shape.stl"))
        far = max(min(math.dist(p, q) for q in corners) for p in curve_points())
        check(far < 0.01, "an output vertex within 0.01 of every curve point (farthest %.4f)" % far)
    if check(os.path.exists(f("template.txt")), "the spline editor's links were written"):
        check(open(f("template.txt")).read().split("\n")[1:2] == ["Model 1"],
              "Add linked the model node selected in the tree")

    if os.path.exists(f("shape.stl")):
        os.rename(f("shape.stl"), f("first-shape.stl"))
    reopened_rebuild_is_byte_equal(f, start)
    # Opening the tree rebuilds it: the fit needs the template link and the
    # curve kept in the tree file.
    if check(os.path.exists(f("shape.stl")), "the reopened tree wrote shape.stl"):
        check(open(f("shape.stl"), "rb").read() == open(f("first-shape.stl"), "rb").read(),
              "the reopened tree fits the same curve")


if __name__ == "__main__":
    sys.exit(main())
