#!/usr/bin/python3
"""End to end: the shape boolean form in the real program, driven by its
test-only command script and by real X input (xdotool) on the X server this
test runs under.

A hollow box (walls 1 mm, its top towards the viewer) is opened as a source;
"Shape Boolean" is picked from the Insert menu; a press on the top places the
control point, a drag moves it and the release bores the transducer exit.
Apply, the window and the form are pictured, OK accepts and the tree is
saved. A second start opens the tree and rebuilds it: the same model nodes
with the same facet and vertex counts. Then the same for the sticker: a
transform item behind the box is its base, the front side carves the recess
into the wall at x = 7 (its sides clear of the cavity's faces) and the control point is pressed and dragged as
well (the sticker needs none).

Usage: shape_bool_e2e.py PATH/TO/workbench
"""

import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
from editing_e2e import driven_starts, main_in_work_folder, shown_view_rect  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, wait_for, xdotool  # noqa: E402

# The press and the end of the drag on the top (z = 4).
SPOTS = [(1.0, 1.0, 4.0), (2.0, 1.1, 4.0)]


def grid_box(lo, hi, cell):
    """Facets of the box from lo to hi, each face a grid of about cell,
    wound outwards."""
    n = [max(1, int(round((h - l) / cell))) for l, h in zip(lo, hi)]

    def point(i):
        return tuple(lo[k] + (hi[k] - lo[k]) * i[k] / n[k] for k in range(3))

    facets = []
    for d in range(3):
        u, w = (d + 1) % 3, (d + 2) % 3
        for side in (0, 1):
            for i in range(n[u]):
                for j in range(n[w]):
                    corners = []
                    for du, dw in ((0, 0), (1, 0), (1, 1), (0, 1)):
                        idx = [0, 0, 0]
                        idx[d] = n[d] if side else 0
                        idx[u], idx[w] = i + du, j + dw
                        corners.append(point(idx))
                    a, b, c, e = corners
                    facets += [(a, b, c), (a, c, e)] if side else [(a, c, b), (a, e, c)]
    return facets


def turned(facets):
    return [(a, c, b) for a, b, c in facets]


def models(path):
    return [tuple(line.split("\t")) for line in open(path).read().splitlines() if "\t" in line]


def run(program, work):
    executable, environment, f = program_copy(program, work)
    shell = grid_box((-7, -4, -4), (7, 4, 4), 0.9) + turned(grid_box((-6, -3, -3), (6, 3, 3), 0.9))
    open(f("shell.stl"), "wb").write(binary_stl(shell))
    opening = ["open-source " + f("shell.stl"), "wait-view", "wait-splash", "answer no", "zoom-all"]
    exit_form = ["select Model 1", "menu-insert afOShapeBool", "wait 500", "set ComboBoxType 0",
                 "set EditExitHeight 0.9", "wait 300"]
    sticker_form = ["select Model 1", "menu-insert afOTransform", "wait 500", "ok", "wait 300",
                    "select Model 2", "menu-insert afOShapeBool", "wait 500", "set ComboBoxType 4",
                    "link Transform 1", "set RadioGroupPlacement 0", "set EditStickerOffsetY -1.7", "wait 300"]
    for kind, form in (("exit", exit_form), ("sticker", sticker_form)):
        one_form(executable, environment, work, f, kind, opening + form)


def one_form(executable, environment, work, f, kind, commands):
    for name in ("dragged", "first.txt", "second.txt", "view-rect.txt"):
        if os.path.exists(f(name)):
            os.remove(f(name))
    commands += ["view-point %s %r %r %r" % ((f("spot%d.txt" % k),) + p) for k, p in enumerate(SPOTS)]
    commands += ["view-rect " + f("view-rect.txt"), "wait-file " + f("dragged"), "wait 500",
                 "apply", "wait 500", "save-window-png " + f("shape-bool-%s-window.png" % kind),
                 "save-form-png " + f("shape-bool-%s-form.png" % kind), "ok", "wait 300",
                 "tree-models " + f("first.txt"), "save-tree " + f("tree-%s.qvm" % kind)]
    start = driven_starts(executable, environment, work, f)

    def drive(process):
        if shown_view_rect(f, process) is None:
            return False
        spots = [[int(v) for v in open(f("spot%d.txt" % k)).read().split()] for k in range(len(SPOTS))]
        (x0, y0), (x1, y1) = spots
        # The form's window opens over the middle of the main window: out
        # of the way to the left, so that the press lands on the view.
        found = subprocess.run(["xdotool", "search", "--name", "^Shape Boolean$"], capture_output=True, text=True)
        for window in found.stdout.split():
            xdotool("windowmove", window, "0", "0")
        time.sleep(0.5)
        xdotool("mousemove", str(x0), str(y0))
        time.sleep(0.3)
        xdotool("mousedown", "1")
        time.sleep(0.3)
        for k in range(1, 6):
            xdotool("mousemove", str(x0 + (x1 - x0) * k // 5), str(y0 + (y1 - y0) * k // 5))
            time.sleep(0.1)
        xdotool("mouseup", "1")
        time.sleep(0.5)
        open(f("dragged"), "w").close()
        return True

    start(kind + " first", commands, drive)
    keep_shots(f, ["shape-bool-%s-window.png" % kind, "shape-bool-%s-form.png" % kind])
    if not check(os.path.exists(f("first.txt")), "the tree's models were listed"):
        return
    first = models(f("first.txt"))
    box = [m for m in first if m[0] == "Model 1"]
    bored = first[-1] if first else None
    check(bored is not None and box and bored != box[0] and int(bored[2]) > int(box[0][2]),
          "%s: the shape boolean's output has more facets than the box (%s)" % (kind, first))
    start(kind + " second", ["open-tree " + f("tree-%s.qvm" % kind), "wait-view", "expand-all", "select Model 1",
                             "rebuild", "wait 500", "tree-models " + f("second.txt")])
    if not check(os.path.exists(f("second.txt")), "the reopened tree's models were listed"):
        return
    check(models(f("second.txt")) == first, "%s: the reopened tree gives the same facet and vertex counts (%s)" %
          (kind, models(f("second.txt"))))


def main():
    return main_in_work_folder("wb_shape_bool_e2e_", run)


if __name__ == "__main__":
    sys.exit(main())
