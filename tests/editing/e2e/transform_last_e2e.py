#!/usr/bin/python3
"""End to end: the transform form's landmark and last-alignment types in the
real program, with the points clicked by real X input (xdotool).

A fine ball of radius 10 at the origin is opened and the transform form inserted
with "Landmark correlation": six clicks on the ball mark the landmarks, OK,
and a Save Model step writes the moved ball. It is the ball moved rigidly
(the corners fit a turn and a shift to 1e-3, admesh finds the same volume),
it moved, and the point the motion takes to the origin, the tragus, lies on
the ball. The same is done with "Last alignment" and two clicks, the toe and
the heel, on a long fine ellipsoid standing in for a last: a rigid motion that
moves it. Each tree is saved; a later start opens it and rebuilds its Save
Model step into the same bytes, so the clicked points came back from the
tree file.

Usage: transform_last_e2e.py PATH/TO/workbench
"""

import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editing_e2e import (admesh_figure, driven_starts, main_in_work_folder,  # noqa: E402
                         reopened_rebuild_is_byte_equal, shown_view_rect)
from transform_e2e import admesh_report, admesh_volume, stl_corners  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, sphere_facets, xdotool  # noqa: E402

LANDMARK_TYPE = 9
LAST_TYPE = 8
RADIUS = 10.0
# A pick is the mesh vertex within 0.25 of the ray, as on a scan: the test
# bodies are fine enough for every click to find one.
RINGS, SEGMENTS = 200, 400


def ellipsoid_facets():
    """The ball stretched to 40 along x and 16 across: a last-like body."""
    return [tuple((p[0] * 2.0, p[1] * 0.8, p[2] * 0.8) for p in tri) for tri in sphere_facets(RADIUS, RINGS, SEGMENTS)]


def rigid_fit(before, after):
    """(R, t, misfit) of the rigid motion after = R before + t, least
    squares."""
    import numpy as np
    a, b = np.array(before), np.array(after)
    ca, cb = a.mean(axis=0), b.mean(axis=0)
    u, _, vt = np.linalg.svd((a - ca).T @ (b - cb))
    d = np.sign(np.linalg.det(vt.T @ u.T))
    r = vt.T @ np.diag([1, 1, d]) @ u.T
    t = cb - r @ ca
    return r, t, float(np.abs(a @ r.T + t - b).max())


def clicks_in_view(rect, offsets):
    """Screen pixels at fractions of the view's half size from its centre."""
    left, top, width, height = rect
    half = min(width, height) // 2
    return [(left + width // 2 + int(dx * half), top + height // 2 + int(dy * half)) for dx, dy in offsets]


def one_type(program, work, name, facets, type_index, offsets):
    executable, environment, f = program_copy(program, os.path.join(work, name))
    open(f("in.stl"), "wb").write(binary_stl(facets))
    commands = ["open " + f("in.stl"), "wait-view", "wait-splash", "zoom-all", "insert OTransform",
                "set ComboBoxType %d" % type_index, "wait 500", "view-rect " + f("view-rect.txt"),
                "wait-file " + f("clicked"), "wait 500", "control-state %s ListBoxAlignmentSelections" % f("points.txt"),
                "control-state %s ComboBoxType" % f("type.txt"), "save-window-png " + f(name + "-window.png"),
                "save-form-png " + f(name + "-form.png"), "ok",
                "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.stl"), "ok",
                "save-tree " + f("tree.qvm")]
    start = driven_starts(executable, environment, work, f)

    def drive(process):
        rect = shown_view_rect(f, process)
        if rect is None:
            return
        # The form opens over the view's middle: moved aside, it leaves the
        # model free.
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Transform$"],
                               capture_output=True, text=True).stdout.split()
        if not check(len(found) > 0, "the transform form's window was found"):
            return False
        xdotool("windowmove", found[0], "1200", "20")
        time.sleep(0.5)
        # A first click beside the model activates the program's window and
        # picks nothing.
        left, top, width, height = rect
        for x, y in [(left + width - 30, top + 30)] + clicks_in_view(rect, offsets):
            xdotool("mousemove", str(x), str(y))
            time.sleep(0.2)
            xdotool("click", "1")
            time.sleep(0.4)
        open(f("clicked"), "w").close()

    output = start("first " + name, commands, drive)
    if os.path.exists(f("points.txt")):
        lines = open(f("points.txt")).read().split("\n")[1:]
        print("points listed: %r; type: %r" % (lines, open(f("type.txt")).read()))
        check(len([line for line in lines if line]) == len(offsets), "%s: every click is a point" % name)
    check("Unable to" not in output, "no step of the %s run failed" % name)
    keep_shots(f, [name + "-window.png", name + "-form.png"])
    if not check(os.path.exists(f("out.stl")), "Save Model wrote the %s output" % name):
        return None
    before, after = stl_corners(f("in.stl")), stl_corners(f("out.stl"))
    if not check(len(before) == len(after), "the same facets after the %s type" % name):
        return None
    r, t, misfit = rigid_fit(before, after)
    check(misfit < 1e-3, "%s: a rigid motion (misfit %.2g)" % (name, misfit))
    moved = max(abs(a - b) for p, q in zip(before, after) for a, b in zip(p, q))
    check(moved > 1.0, "%s: the model moved (by up to %.2f)" % (name, moved))
    report_in, report_out = admesh_report(f("in.stl")), admesh_report(f("out.stl"))
    check(abs(admesh_volume(report_out) - admesh_volume(report_in)) < 1e-3 * admesh_volume(report_in),
          "%s: admesh finds the same volume" % name)
    check(admesh_figure(report_out, "Number of parts") == 1, "%s: admesh finds one part" % name)
    reopened_rebuild_is_byte_equal(f, lambda n, c: start(n + " " + name, c))
    return r, t


def run(program, work):
    # Six landmarks on the lower right of the ball (the form opens at the
    # document's top left): bubble, its opposite side, tragus, left and right
    # of the tragus, antitragus.
    landmarks = [(0.1, 0.05), (0.55, 0.1), (0.3, 0.5), (0.1, 0.45), (0.5, 0.55), (0.35, 0.25)]
    fit = one_type(program, work, "landmarks", sphere_facets(RADIUS, RINGS, SEGMENTS), LANDMARK_TYPE, landmarks)
    if fit:
        import numpy as np
        r, t = fit
        tragus = r.T @ (-t)
        check(abs(float(np.linalg.norm(tragus)) - RADIUS) < 0.2,
              "the point moved to the origin, the tragus, lies on the ball (|p| = %.3f)" %
              float(np.linalg.norm(tragus)))
    # The toe and the heel near the ends of the long body.
    one_type(program, work, "last", ellipsoid_facets(), LAST_TYPE, [(0.45, 0.05), (-0.45, 0.05)])


def main():
    return main_in_work_folder("wb_transform_last_e2e_", run)


if __name__ == "__main__":
    sys.exit(main())
