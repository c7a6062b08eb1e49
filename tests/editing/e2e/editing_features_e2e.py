#!/usr/bin/python3
"""End to end: the mesh-editing feature objects in the real program, driven
by its test-only command script on the X server this test runs under.

Operations: a generated sphere is opened; the transformation, scale,
offset-surface, decimate, refine-mesh, repair-mesh and delete features are
inserted behind it one after the other, each editor's values set and OK
pressed, then a Save Model step writes the result: admesh reads the STL with
the refine step's facet count, closed and without degenerate facets. The
editors are pictured open and with their groups folded (the form follows its
group). The tree is saved; a second start opens it and rebuilds: the STL is
written again byte for byte.

Plane cut: the sphere is opened, a plane-cut feature inserted, and three
left clicks with real X input (xdotool), counter-clockwise around the view's
centre, place its balls; "Close cut" caps the opening. Save Model writes the
cut: admesh finds it closed with the front part gone. The window and the
editor are pictured with the preview; the tree saved and opened again
rebuilds into the same file. The automatic variant's editor is pictured on
an open cup.

Usage: editing_features_e2e.py PATH/TO/workbench
"""

import math
import os
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "e2e"))
from workbench_e2e import (binary_stl, check, keep_shots, program_copy, run_in_work, run_script,  # noqa: E402
                           sphere_facets, wait_for, xdotool)


def have(tool):
    return shutil.which(tool) is not None


def admesh(path):
    report = subprocess.run(["admesh", path], capture_output=True, encoding="utf-8", errors="replace").stdout

    def figure(label, last=True):
        line = report[report.find(label):].split("\n")[0]
        numbers = [int(w) for w in line.replace(":", " ").split() if w.isdigit()]
        return numbers[-1 if last else 0] if numbers else -1
    return report, figure


def png_size(path):
    width, height = struct.unpack(">II", open(path, "rb").read()[16:24])
    return width, height


def stl_points(path):
    data = open(path, "rb").read()
    count = struct.unpack_from("<I", data, 80)[0]
    points = []
    for i in range(count):
        values = struct.unpack_from("<12f", data, 84 + 50 * i)
        points += [values[3:6], values[6:9], values[9:12]]
    return points


def cup_facets(radius=15.0, height=30.0, rings=20, segments=48):
    """An open cup: a tube closed at the bottom, its rim at the top."""
    def point(i, j):
        a = 2 * math.pi * j / segments
        return (radius * math.cos(a), radius * math.sin(a), height * i / (rings - 1))
    facets = []
    for i in range(rings - 1):
        for j in range(segments):
            a, b, c, d = point(i, j), point(i, j + 1), point(i + 1, j + 1), point(i + 1, j)
            facets += [(a, b, c), (a, c, d)]
    for j in range(segments):
        facets.append(((0.0, 0.0, 0.0), point(0, j + 1), point(0, j)))
    return facets


def main():
    program = os.path.abspath(sys.argv[1])

    def body(work):
        run_operations(program, os.path.join(work, "operations"))
        run_plane_cut(program, os.path.join(work, "planecut"))
    return run_in_work("wb_editing_e2e_", body)


def start(executable, environment, work, f, commands, drive=None, seconds=240, arguments=()):
    open(f("script.txt"), "w").write("\n".join(["wait-activation"] + commands + ["quit", ""]))
    process, output = run_script(executable, environment, work, f, drive or (lambda process: None), seconds,
                                 "the program ended in time", arguments)
    check(process.returncode == 0, "the program exited with 0 (got %s)" % process.returncode)
    check("] done, 0 failed" in output, "every command ran")
    return output


# ---- The operation features


EDITORS = [
    # kind, settings, the group folded, picture
    ("OTransformation", ["set EditTransX 5", "set editRotZ 30"], "GroupTrans", "transformation"),
    ("OScaleFeature", ["set PBNumEditScaleX 1.5"], "GroupSettings", "scale"),
    ("OOffsetSurface", ["set PBSpinEditOffset 0.5"], "GroupSettings", "offset"),
    ("ODecimateFeature", ["set rbTrianglesAfter 1", "set editTrianglesAfter 1500"], "GroupMethod", "decimate"),
    ("ORefineFeature", ["set rbTrianglesAfter 1", "set editTrianglesAfter 3000"], "GroupMethod", "refine"),
    ("ORepairMesh", ["set chbox9 0"], "GroupSettings", "repair"),
]


def run_operations(program, work):
    os.makedirs(work)
    executable, environment, f = program_copy(program, work)
    facets = sphere_facets(20.0, 24, 48)
    open(f("sphere.stl"), "wb").write(binary_stl(facets))
    commands = ["open " + f("sphere.stl"), "wait-view"]
    shots = []
    for kind, settings, group, picture in EDITORS:
        commands += ["insert " + kind] + settings
        commands += ["save-form-png " + f(picture + ".png"), "fold %s 1" % group,
                     "save-form-png " + f(picture + "-folded.png"), "fold %s 0" % group, "ok"]
        shots += [picture + ".png", picture + "-folded.png"]
    # The delete feature has no editor and is rebuilt from the tree; nothing
    # is selected, so it keeps all.
    commands += ["insert ODeleteFeature", "select Delete 1", "rebuild"]
    commands += ["insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.stl"), "ok",
                 "save-window-png " + f("window.png"), "save-tree " + f("tree.qvm")]
    start(executable, environment, work, f, commands)
    keep_shots(f, shots + ["window.png"])

    for _, _, _, picture in EDITORS:
        if check(os.path.exists(f(picture + ".png")) and os.path.exists(f(picture + "-folded.png")),
                 "the %s editor was pictured open and folded" % picture):
            open_, folded = png_size(f(picture + ".png")), png_size(f(picture + "-folded.png"))
            check(folded[1] < open_[1], "the %s editor's form is lower with its group folded (%d -> %d)"
                  % (picture, open_[1], folded[1]))
    if check(os.path.exists(f("out.stl")), "Save Model wrote out.stl") and have("admesh"):
        report, figure = admesh(f("out.stl"))
        check(figure("Number of facets", False) == 3000, "admesh reads the refine target of 3000 facets")
        for label in ("Degenerate facets", "Edges fixed", "Facets added", "Backwards edges"):
            check(figure(label) == 0, "admesh: %s 0 (%s)" % (label, figure(label)))
        points = stl_points(f("out.stl"))
        xs = [p[0] for p in points]
        # Scaled 1.5 in x about the origin after the move by 5, offset 0.5.
        check(abs((max(xs) - min(xs)) - 1.5 * 41.0) < 1.5, "the model is 1.5 times as wide in x (%.2f)"
              % (max(xs) - min(xs)))
    check(os.path.exists(f("tree.qvm")), "the tree was saved")

    if os.path.exists(f("out.stl")):
        os.rename(f("out.stl"), f("out-first.stl"))
    start(executable, environment, work, f,
          ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit Save Model 1", "rebuild", "cancel"])
    if check(os.path.exists(f("out.stl")), "the reopened tree's rebuild wrote out.stl"):
        check(open(f("out.stl"), "rb").read() == open(f("out-first.stl"), "rb").read(),
              "the reopened tree writes a byte-equal STL")


# ---- The plane cut


def run_plane_cut(program, work):
    os.makedirs(work)
    executable, environment, f = program_copy(program, work)
    open(f("sphere.stl"), "wb").write(binary_stl(sphere_facets(20.0, 48, 96)))
    commands = ["open " + f("sphere.stl"), "wait-view", "zoom-all", "insert OPlaneCutFeature",
                "set ChBoxCloseCut 1",
                # The splash stays on top of the view until its time is up,
                # and the editor's panel settles the view's size first.
                "wait-splash", "wait 500", "view-rect " + f("view-rect.txt")]
    # A click's rebuild locks the window and drops a click that comes
    # meanwhile: the script answers each click once it is free again.
    for k in range(3):
        commands += ["wait-file " + f("click%d" % k), "wait 300", "view-rect " + f("done%d" % k)]
    commands += ["wait 500", "save-window-png " + f("planecut-window.png"),
                 "save-form-png " + f("planecut-form.png"), "ok", "save-window-png " + f("planecut-after.png"),
                 "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("cut.stl"), "ok",
                 "save-tree " + f("cut.qvm")]

    def drive(process):
        if not check(wait_for(f("view-rect.txt"), process), "the script showed the view"):
            return
        time.sleep(0.5)
        left, top, width, height = [int(v) for v in open(f("view-rect.txt")).read().split()]
        cx, cy = left + width // 2, top + height // 2
        r = min(width, height) // 5
        # Counter-clockwise as the viewer sees it.
        for k in range(3):
            a = 2 * math.pi * k / 3 + 0.3
            x, y = int(cx + r * math.cos(a)), int(cy - r * math.sin(a))
            xdotool("mousemove", str(x), str(y))
            time.sleep(0.2)
            xdotool("click", "1")
            time.sleep(0.3)
            open(f("click%d" % k), "w").close()
            if not wait_for(f("done%d" % k), process):
                return

    start(executable, environment, work, f, commands, drive)
    keep_shots(f, ["planecut-window.png", "planecut-form.png", "planecut-after.png"])
    if check(os.path.exists(f("cut.stl")), "Save Model wrote the cut") and have("admesh"):
        report, figure = admesh(f("cut.stl"))
        check(0 < figure("Number of facets", False) < len(sphere_facets(20.0, 48, 96)), "facets were cut away")
        for label in ("Edges fixed", "Facets added", "Backwards edges", "Degenerate facets", "Normals fixed"):
            check(figure(label) == 0, "admesh finds the cut closed: %s 0 (%s)" % (label, figure(label)))
        # The view looks along -z: the part towards the viewer went.
        zs = [p[2] for p in stl_points(f("cut.stl"))]
        check(max(zs) < 18.5, "the front of the sphere was removed (highest z %.2f)" % max(zs))
    if os.path.exists(f("cut.stl")):
        os.rename(f("cut.stl"), f("cut-first.stl"))
    start(executable, environment, work, f,
          ["open-tree " + f("cut.qvm"), "wait-view", "expand-all", "edit Save Model 1", "rebuild", "cancel"])
    if check(os.path.exists(f("cut.stl")), "the reopened tree's rebuild wrote the cut"):
        check(open(f("cut.stl"), "rb").read() == open(f("cut-first.stl"), "rb").read(),
              "the reopened tree writes a byte-equal cut")

    # The automatic editor on an open cup, pictured with its preview.
    open(f("cup.stl"), "wb").write(binary_stl(cup_facets()))
    start(executable, environment, work, f,
          ["open " + f("cup.stl"), "wait-view", "zoom-all", "insert OPlaneCutAuto", "wait 500",
           "save-window-png " + f("planecutauto-window.png"), "save-form-png " + f("planecutauto-form.png"),
           "ok", "save-tree " + f("cup.qvm")])
    keep_shots(f, ["planecutauto-window.png", "planecutauto-form.png"])
    check(os.path.exists(f("planecutauto-form.png")), "the automatic editor was pictured")


if __name__ == "__main__":
    sys.exit(main())
