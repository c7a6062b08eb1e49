#!/usr/bin/python3
"""End to end, edition 0 as a new operator meets it: the tools that stood
beside a working twin and did nothing, and the failures that went unsaid,
in the real program driven by its test-only command script and by real X
input (xdotool) on the X server this test runs under.

- Transform: X = 10 and aZ = 30 typed into the default type "Free", OK, and
  a Save Model step writes the box turned by 30 degrees about z and moved by
  10 in x.
- Close holes with its default "Close all (best local angle)" closes the
  spider of the assimp test models without a message (it used to fail where
  "Close all (best split)" worked).
- The toolbar's "Plane-Cut" on the spider, three balls clicked: with "Close
  cut" (its default) the cut is capped and admesh finds the model closed
  (the spider is read inside out and the cut leaves near twins on the rim:
  the cap used to fail there); with "Close cut" off it cuts as the menu's
  "Plane Cut" does on the same three clicks.
- A plane cut whose opening cannot be closed tells the operator why in a
  box that the error log keeps as well (it used to fail without a word).
- Cancel on an operation just inserted before a built one leaves the view
  and the built one as they were.
- The menu's "Plane Cut" takes an offset of -3.5 typed key by key.
- Boolean: OK without a second model says what is missing and keeps the
  editor open; the second torus's model node selected, "Add" links it, and
  OK writes the union of two tori with the volume CGAL's corefinement gives.

Usage: daily_use_e2e.py PATH/TO/workbench PATH/TO/cgal_boolean
"""

import math
import os
import struct
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editing_e2e import admesh_figure, driven_starts, main_in_work_folder, shown_view_rect  # noqa: E402
from transform_e2e import admesh_bounds, box_facets, stl_corners  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, wait_for, xdotool  # noqa: E402

SPIDER = "/usr/share/assimp/models/STL/Spider_binary.stl"
# Three points on the spider's abdomen and a leg, as the view from +z shows
# them; the plane through them crosses several legs.
SPIDER_SPOTS = [(0.615729, 0.948034, 0.270455), (0.662828, 0.0, 0.143676), (1.31395, 0.554956, 1.45853)]
BOX = (10.0, 0.0, 0.0, 30.0, 10.0, 5.0)


def torus_facets(shift, big=20.0, small=6.0, n=96, m=48):
    """A closed torus about z, wound outwards; every corner computed once so
    that the seams meet exactly."""
    def point(i, j):
        a, b = 2 * math.pi * (i % n) / n, 2 * math.pi * (j % m) / m
        r = big + small * math.cos(b)
        return (r * math.cos(a) + shift[0], r * math.sin(a) + shift[1], small * math.sin(b) + shift[2])
    corners = {(i, j): point(i, j) for i in range(n) for j in range(m)}
    facets = []
    for i in range(n):
        for j in range(m):
            a, b = corners[(i, j)], corners[((i + 1) % n, j)]
            c, d = corners[((i + 1) % n, (j + 1) % m)], corners[(i, (j + 1) % m)]
            facets += [(a, b, c), (a, c, d)]
    return facets


def write_off(facets, path):
    index, faces = {}, []
    for f in facets:
        faces.append([index.setdefault(p, len(index)) for p in f])
    with open(path, "w") as out:
        out.write("OFF\n%d %d 0\n" % (len(index), len(faces)))
        for p in sorted(index, key=index.get):
            out.write("%r %r %r\n" % p)
        for f in faces:
            out.write("3 %d %d %d\n" % tuple(f))


def admesh_report(path):
    return subprocess.run(["admesh", path], capture_output=True, encoding="utf-8", errors="replace").stdout


def admesh_number(report, label):
    line = report[report.find(label):].split("\n")[0]
    words = [w for w in line.replace(":", " ").split() if w.replace(".", "", 1).replace("-", "", 1).isdigit()]
    return float(words[-1]) if words else -1.0


def facet_count(path):
    return struct.unpack_from("<I", open(path, "rb").read(), 80)[0] if os.path.exists(path) else -1


def error_log(work):
    """The lines of the program's error log (the settings folder's *.log)."""
    lines = []
    for folder, _, names in os.walk(os.path.join(work, "config")):
        for name in names:
            if name.endswith(".log"):
                lines += open(os.path.join(folder, name), encoding="utf-8", errors="replace").read().splitlines()
    return lines


def save_model(f, name, after=None):
    return (["select " + after] if after else []) + [
        "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f(name), "ok"]


def main():
    return main_in_work_folder("wb_daily_use_e2e_", run)


def run(program, work):
    cgal = os.path.abspath(sys.argv[2])
    executable, environment, f = program_copy(program, work)
    start = driven_starts(executable, environment, work, f)

    # Transform: typed into "Free", OK.
    open(f("box.stl"), "wb").write(binary_stl(box_facets(*BOX)))
    start("transform", ["open " + f("box.stl"), "wait-view", "insert OTransform", "set EditXTrans 10",
                        "set EditCRot 30", "ok"] + save_model(f, "box-moved.stl"))
    if check(os.path.exists(f("box-moved.stl")), "the transform's output was saved"):
        c, s = math.cos(math.radians(30)), math.sin(math.radians(30))
        wanted = [(c * x - s * y + 10, s * x + c * y, z) for x, y, z in stl_corners(f("box.stl"))]
        misfit = max(abs(a - b) for p, q in zip(wanted, stl_corners(f("box-moved.stl"))) for a, b in zip(p, q))
        check(misfit < 1e-3, "OK took the typed X = 10 and aZ = 30 (largest misfit %.3g)" % misfit)

    # Cancel on an operation inserted before a built one: the form stays in
    # the tree, the one after it is rebuilt to what it was, so the model
    # node they write holds the same model as before.
    open(f("torus.stl"), "wb").write(binary_stl(torus_facets((0, 0, 0))))
    start("cancel", ["open " + f("torus.stl"), "wait-view", "insert OSmooth", "ok",
                     "tree-model-save %s Model 2" % f("smoothed.stl"), "select Model 1", "insert OTransform",
                     "wait 300", "cancel", "wait 300", "tree-model-save %s Model 2" % f("cancelled.stl"),
                     "save-window-png " + f("cancelled.png"), "tree-text " + f("cancelled-tree.txt")])
    keep_shots(f, ["cancelled.png"])
    if check(os.path.exists(f("cancelled.stl")), "the model node was saved after Cancel"):
        check(open(f("cancelled.stl"), "rb").read() == open(f("smoothed.stl"), "rb").read(),
              "after Cancel the node after the smoothing holds the smoothed model again")
        check("Transform 1" in open(f("cancelled-tree.txt")).read(), "the cancelled operation stays in the tree")

    if not check(os.path.exists(SPIDER), "the assimp test models are installed (assimp-testmodels)"):
        return
    # Close holes with its defaults.
    output = start("close-holes", ["open " + SPIDER, "wait-view", "insert OCloseHoles", "ok"] +
                   save_model(f, "spider-closed.stl"))
    check("Unable to close" not in output, "the default closer closed the spider without a message")
    check(facet_count(f("spider-closed.stl")) > facet_count(SPIDER),
          "facets were added (%d, the spider has %d)" % (facet_count(f("spider-closed.stl")), facet_count(SPIDER)))

    # The toolbar's plane cut and the menu's, on the same three clicks.
    def cut(name, insert, settings, model=SPIDER, points=SPIDER_SPOTS, typed_offset=None):
        spots = [f("%s-spot%d.txt" % (name, k)) for k in range(3)]
        commands = ["open " + model, "wait-view", "wait-splash", "zoom-all"] + insert + ["wait 500"]
        commands += ["view-point %s %r %r %r" % ((spots[k],) + p) for k, p in enumerate(points)]
        commands += ["view-rect " + f("view-rect.txt")]
        for k in range(3):
            commands += ["wait-file " + f("%s-step%d" % (name, k)), "wait 300", "view-rect " + f("%s-done%d" % (name, k))]
        if typed_offset:
            commands += ["control-rect %s EditOffset" % f(name + "-offset-rect.txt"), "wait-file " + f(name + "-typed"),
                         "wait 500", "control-state %s EditOffset" % f(name + "-offset.txt")]
        commands += ["wait 300", "save-window-png " + f(name + ".png")] + settings + ["ok"]
        # The clicks leave the source selected: the step goes after the
        # cut's output node.
        commands += save_model(f, name + ".stl", "Model 2")

        def drive(process):
            if shown_view_rect(f, process) is None:
                return False
            for k in range(3):
                x, y = open(spots[k]).read().split()
                xdotool("mousemove", x, y)
                time.sleep(0.2)
                xdotool("click", "1")
                time.sleep(0.3)
                open(f("%s-step%d" % (name, k)), "w").close()
                if not wait_for(f("%s-done%d" % (name, k)), process):
                    return False
            if typed_offset:
                if not wait_for(f(name + "-offset-rect.txt"), process):
                    return False
                x, y, w, h = [int(v) for v in open(f(name + "-offset-rect.txt")).read().split()]
                xdotool("mousemove", str(x + w // 3), str(y + h // 2))
                time.sleep(0.2)
                xdotool("click", "--repeat", "3", "1")
                time.sleep(0.3)
                xdotool("key", "--delay", "150", *typed_offset)
                xdotool("key", "Tab")
                time.sleep(0.5)
                open(f(name + "-typed"), "w").close()
            return True

        if os.path.exists(f("view-rect.txt")):
            os.remove(f("view-rect.txt"))
        return start(name, commands, drive)

    # The menu's plane cut takes an offset typed key by key: "-" on the way
    # to "-3.5" is no number yet and must not put 0 back.
    rim = [(24.24 * math.cos(a), 24.24 * math.sin(a), 4.24) for a in (-0.7, 0.0, 0.7)]
    cut("offset", ["insert Plane Cut"], [], f("torus.stl"), rim, ["minus", "3", "period", "5"])
    if check(os.path.exists(f("offset-offset.txt")), "the offset box was read"):
        value = float(open(f("offset-offset.txt")).read().split("\n")[1])
        check(abs(value + 3.5) < 1e-6, "the typed offset -3.5 took (the box holds %g)" % value)
    if check(os.path.exists(f("offset.stl")), "the offset cut was saved"):
        report = admesh_report(f("offset.stl"))
        low, high = admesh_bounds(report)[4:6]
        # The balls hit facets near z = 4.24; unmoved, the cut would leave
        # the top there.
        check(0.24 < high < 1.74, "the cut lies about 3.5 below the balls (z from %.3f to %.3f)" % (low, high))

    output = cut("toolbar-close", ["toolbar-click BtnOPlaneCut"], [])
    check("Unable to perform plane cut" not in output, "the toolbar's plane cut closed its cut without a message")
    cut("toolbar", ["toolbar-click BtnOPlaneCut"], ["set ChBoxCloseCut 0"])
    cut("menu", ["insert Plane Cut"], [])
    if check(os.path.exists(f("toolbar-close.stl")), "the closed cut was saved"):
        # The spider's own holes lie on the side cut away; its facets wind
        # inwards and the cap winds as they do.
        report = admesh_report(f("toolbar-close.stl"))
        fixes = [admesh_figure(report, label) for label in ("Edges fixed", "Facets added", "Backwards edges")]
        check(fixes == [0, 0, 0], "admesh finds the closed cut closed (edges fixed, facets added, backwards: %s)"
              % fixes)
    # The menu's plane cut of the closed torus with "Close cut" and its balls
    # cleared: no cut, so no opening to close.
    before = len(error_log(work))
    output = cut("cleared", ["insert Plane Cut"], ["set ChBoxCloseCut 1", "click BtnClear"], f("torus.stl"), rim)
    told = "Cannot close the plane cut"
    check(told in output, "the operator is told why the cut could not be closed")
    check(any(told in line for line in error_log(work)[before:]), "the error log keeps the plane cut's failure")
    keep_shots(f, ["toolbar-close.png", "toolbar.png", "menu.png"])
    kept = facet_count(f("toolbar.stl"))
    check(0 < kept < facet_count(SPIDER), "the toolbar's plane cut cut the spider (%d facets kept)" % kept)
    check(kept == facet_count(f("menu.stl")), "the toolbar cut as the menu's Plane Cut (%d and %d facets)"
          % (kept, facet_count(f("menu.stl"))))

    # Boolean of two tori.
    first, second = torus_facets((0, 0, 0)), torus_facets((10.3, 3.1, 1.7))
    open(f("torus1.stl"), "wb").write(binary_stl(first))
    open(f("torus2.stl"), "wb").write(binary_stl(second))
    write_off(first, f("torus1.off"))
    write_off(second, f("torus2.off"))
    before = len(error_log(work))
    output = start("boolean", ["open " + f("torus1.stl"), "wait-view", "answer no", "open " + f("torus2.stl"),
                               "wait-view", "expand-all", "select Model 1", "insert Boolean", "ok",
                               "select Model 2", "click BtnAddLink", "ok"] + save_model(f, "union.stl", "Model 3"))
    missing = "there is no second model to combine with"
    check(missing in output, "OK without a second model says what is missing")
    check(any(missing in line for line in error_log(work)[before:]), "the error log keeps it")
    if check(os.path.exists(f("union.stl")), "the union was saved"):
        report = admesh_report(f("union.stl"))
        volume = admesh_number(report, "Volume")
        said = subprocess.run([cgal, f("torus1.off"), f("torus2.off")], capture_output=True, encoding="utf-8",
                              errors="replace").stdout.split()
        if check(len(said) == 3 and said[0] != "nan", "CGAL built the union (%s)" % " ".join(said)):
            reference = float(said[0])
            check(abs(volume - reference) < 0.01 * reference,
                  "the union's volume %.1f is CGAL's %.1f within 1 %%" % (volume, reference))
        check(admesh_figure(report, "Number of parts") == 1, "admesh: one part")


if __name__ == "__main__":
    sys.exit(main())
