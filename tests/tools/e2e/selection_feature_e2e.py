#!/usr/bin/python3
"""End to end: the selection feature in the real program, its marks made with
real X input (xdotool) on the X server this test runs under.

A sphere is opened and the selection feature inserted behind its model
node. With the toolbar's Circle down, a click at the circle's centre and one
at its rim make a circle line, and the view shows the selection colour
inside the circle. The line chosen in the list with a click gets its
handles; the rim handle dragged outwards makes the circle larger, the Radius
edit follows, and Apply replays the larger circle. A paint stroke and a
closed curve of three points, closed with a click on its first point, make
two more lines. The tree is saved; a second start opens it and edits the
feature: the same lines, the same marked facets. A third start in the
last-scan edition as a normal user shows the paint panel in place of the
settings.

Usage: selection_feature_e2e.py PATH/TO/workbench
"""

import math
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
from editing_features_e2e import start  # noqa: E402
from workbench_e2e import (check, equator_sphere_stl, keep_shots, program_copy, read_png, read_rect,  # noqa: E402
                           run_in_work, tree_lines, wait_for, xdotool)


def lines_of(path):
    return open(path).read().splitlines() if os.path.exists(path) else []


def numbers(path):
    return [float(w) for w in open(path).read().split()] if os.path.exists(path) else []


def is_selection_blue(p):
    return p[2] > 90 and p[2] > p[0] + 50 and p[2] > p[1] + 50


def blue_share(picture, centre, radius):
    """The share of selection-coloured pixels in the disc, in picture
    coordinates."""
    width, height, rows = picture
    cx, cy = centre
    inside = [(x, y) for y in range(cy - radius, cy + radius) for x in range(cx - radius, cx + radius)
              if (x - cx) ** 2 + (y - cy) ** 2 < radius ** 2 and 0 <= x < width and 0 <= y < height]
    return sum(1 for x, y in inside if is_selection_blue(rows[y][x])) / max(1, len(inside))


def perpendicular(v):
    """The perpendicular the program gives a circle's rim handle: from the
    component of largest magnitude, not normalised."""
    k = 0
    if abs(v[1]) > abs(v[0]):
        k = 1
    if abs(v[2]) > abs(v[k]):
        k = 2
    n, m = (k + 1) % 3, (k + 2) % 3
    r = [0.0, 0.0, 0.0]
    r[k] = -v[n]
    r[n] = v[k]
    r[m] = 0.0
    return r


def click(x, y, pause=0.4):
    xdotool("mousemove", str(int(x)), str(int(y)))
    time.sleep(0.25)
    xdotool("click", "1")
    time.sleep(pause)


def main():
    program = os.path.abspath(sys.argv[1])
    return run_in_work("wb_selection_e2e_", lambda work: run(program, work))


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("sphere.stl"), "wb").write(equator_sphere_stl())

    def signal(name):
        return ["wait-file " + f(name), "wait 800"]

    commands = ["open " + f("sphere.stl"), "wait-view", "zoom-all", "wait-splash",
                "insert OSelection", "wait 800", "toolbar-click BtnOSelectionCircle",
                "save-view-png " + f("plain.png"),
                "view-point " + f("o.txt") + " 0 0 0", "view-point " + f("x.txt") + " 1 0 0",
                "view-point " + f("y.txt") + " 0 1 0", "view-point " + f("z.txt") + " 0 0 1",
                "view-rect " + f("view-rect.txt")]
    commands += signal("circle-drawn") + [
        "save-view-png " + f("circle.png"), "control-state " + f("lines-circle.txt") + " ListBoxSelectionItems",
        "control-rect " + f("row0.txt") + " ListBoxSelectionItems 0"]
    commands += signal("row-clicked") + [
        "control-state " + f("radius-before.txt") + " PBSpinEditRadius",
        "save-view-png " + f("handles.png"), "save-form-png " + f("form-handles.png"),
        "save-window-png " + f("window-handles.png"), "view-rect " + f("ready-drag.txt")]
    commands += signal("dragged") + [
        "control-state " + f("radius-after.txt") + " PBSpinEditRadius",
        "control-state " + f("apply-after.txt") + " BtnApply", "apply", "wait 800",
        "output-marks " + f("marks-applied.txt"), "save-view-png " + f("applied.png"),
        "control-rect " + f("form-tabs.txt") + " TC1", "toolbar-click BtnOSelectionPaint",
        "view-rect " + f("ready-paint.txt")]
    commands += signal("painted") + ["toolbar-click BtnOSelectionSpline", "view-rect " + f("ready-curve.txt")]
    commands += signal("curve-done") + [
        "control-state " + f("lines-all.txt") + " ListBoxSelectionItems", "save-view-png " + f("all.png"),
        "apply", "wait 800", "output-marks " + f("marks-before.txt"), "ok", "wait 800",
        "tree-text " + f("tree-lines.txt"), "save-tree " + f("tree.qvm")]
    geometry = {}

    def drive(process):
        if not check(wait_for(f("view-rect.txt"), process), "the script showed the view"):
            return
        time.sleep(0.5)
        left, top, width, height = read_rect(f("view-rect.txt"))
        o, ex, ey, ez = (numbers(f(n + ".txt")) for n in ("o", "x", "y", "z"))
        # The model's axes on the screen: rows of the view's projection.
        a = [ex[0] - o[0], ey[0] - o[0], ez[0] - o[0]]
        b = [ex[1] - o[1], ey[1] - o[1], ez[1] - o[1]]
        pixels_per_mm = math.sqrt(sum(v * v for v in a))
        # The view's direction: what the projection sends to a point.
        d = [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
        p = perpendicular(d)
        sx, sy = sum(a[i] * p[i] for i in range(3)), sum(b[i] * p[i] for i in range(3))
        norm = math.hypot(sx, sy) or 1.0
        towards_rim = (sx / norm, sy / norm)
        cx, cy = left + width // 2, top + height // 2
        r = min(width, height) // 8
        geometry.update(centre=(cx - left, cy - top), radius=r, pixels_per_mm=pixels_per_mm)
        click(cx, cy, 0.6)
        click(cx + r, cy, 0.8)
        open(f("circle-drawn"), "w").close()

        if not check(wait_for(f("row0.txt"), process), "the list's first row was placed"):
            return
        rl, rt, rw, rh = read_rect(f("row0.txt"))
        click(rl + rw // 2, rt + rh // 2, 0.6)
        open(f("row-clicked"), "w").close()

        if not check(wait_for(f("ready-drag.txt"), process), "the handles were shown"):
            return
        time.sleep(0.3)
        hx, hy = cx + towards_rim[0] * r, cy + towards_rim[1] * r
        xdotool("mousemove", str(int(round(hx))), str(int(round(hy))))
        time.sleep(0.3)
        xdotool("mousedown", "1")
        time.sleep(0.3)
        pull = r // 2
        for step in range(1, 11):
            t = pull * step / 10
            xdotool("mousemove", str(int(round(hx + towards_rim[0] * t))), str(int(round(hy + towards_rim[1] * t))))
            time.sleep(0.08)
        time.sleep(0.3)
        xdotool("mouseup", "1")
        geometry["dragged"] = r + pull
        time.sleep(0.5)
        open(f("dragged"), "w").close()

        if not check(wait_for(f("ready-paint.txt"), process), "the paint tool was chosen"):
            return
        time.sleep(0.3)
        # The form is a window over the view: what is drawn stays right of
        # it (and away from the circle).
        fl, _, fw, _ = read_rect(f("form-tabs.txt"))
        geometry["form-right"] = fl + fw
        # A stroke across the sphere's upper right.
        px, py = cx + int(0.3 * r), cy - int(1.8 * r)
        xdotool("mousemove", str(px), str(py))
        time.sleep(0.3)
        xdotool("mousedown", "1")
        for step in range(1, 13):
            xdotool("mousemove", str(px + step * r // 8), str(py))
            time.sleep(0.08)
        xdotool("mouseup", "1")
        geometry["stroke"] = ((px - left, py - top), (px + 12 * r // 8 - left, py - top))
        geometry["stroke-left"] = px
        time.sleep(0.5)
        open(f("painted"), "w").close()

        if not check(wait_for(f("ready-curve.txt"), process), "the curve tool was chosen"):
            return
        time.sleep(0.3)
        # Three points on the sphere's lower right, closed on the first:
        # counter-clockwise as the viewer sees them, so that the curve's
        # left, which the selection takes, is its inside.
        points = [(cx + int(1.0 * r), cy + int(1.6 * r)), (cx + int(1.9 * r), cy + int(2.0 * r)),
                  (cx + int(2.2 * r), cy + int(1.0 * r))]
        for x, y in points:
            click(x, y, 0.6)
        xdotool("mousemove", str(points[0][0] + 3), str(points[0][1]))
        time.sleep(0.3)
        click(points[0][0], points[0][1], 0.8)
        geometry["curve"] = [(x - left, y - top) for x, y in points]
        open(f("curve-done"), "w").close()

    start(executable, environment, work, f, commands, drive)
    keep_shots(f, ["plain.png", "circle.png", "handles.png", "form-handles.png", "window-handles.png", "applied.png",
                   "all.png"])

    circle_lines = lines_of(f("lines-circle.txt"))[1:]
    check(len(circle_lines) == 1 and circle_lines[0].startswith("Circle"), "a circle line appeared (%s)" % circle_lines)
    if "centre" in geometry and os.path.exists(f("circle.png")):
        inner = int(geometry["radius"] * 0.8)
        share = blue_share(read_png(f("circle.png")), geometry["centre"], inner)
        check(share > 0.8, "the view shows the marks inside the circle (%.2f)" % share)
        check(blue_share(read_png(f("plain.png")), geometry["centre"], inner) < 0.05, "and none before")
    before, after = numbers(f("radius-before.txt"))[2:], numbers(f("radius-after.txt"))[2:]
    if check(before and after, "the Radius edit was read before and after the drag"):
        check(before[0] > 0, "the chosen circle shows its radius (%.2f)" % before[0])
        if "dragged" in geometry:
            wanted = geometry["dragged"] / geometry["pixels_per_mm"]
            check(abs(after[0] - wanted) < 0.15 * wanted,
                  "the Radius edit follows the rim handle (%.2f, about %.2f)" % (after[0], wanted))
            check(after[0] > before[0] * 1.3, "the circle grew (%.2f -> %.2f)" % (before[0], after[0]))
    check(numbers(f("apply-after.txt"))[:2] == [1, 1], "the drag enabled Apply")
    if os.path.exists(f("applied.png")) and "centre" in geometry:
        ring = int(geometry["radius"] * 1.35)
        share = blue_share(read_png(f("applied.png")), geometry["centre"], ring)
        check(share > 0.8, "Apply replays the larger circle (%.2f of the grown disc)" % share)

    if "form-right" in geometry:
        check(geometry["stroke-left"] > geometry["form-right"], "the stroke and the curve lie beside the form")
    lines = lines_of(f("lines-all.txt"))[1:]
    check(len(lines) == 3 and lines[1].startswith("Paint") and lines[2].startswith("Spline"),
          "a paint and a closed curve line followed (%s)" % lines)
    marks = [int(v) for v in numbers(f("marks-before.txt"))]
    check(len(marks) > 100, "the output marks facets (%d)" % max(0, len(marks) - 1))
    check(marks and len(marks) - 1 < marks[0] // 4, "but only a small part of the sphere (%d of %s)"
          % (max(0, len(marks) - 1), marks[:1]))
    if "curve" in geometry and os.path.exists(f("all.png")):
        picture = read_png(f("all.png"))
        xs, ys = zip(*geometry["curve"])
        middle = (sum(xs) // 3, sum(ys) // 3)
        check(blue_share(picture, middle, 6) > 0.8, "the closed curve marks its inside")
        (ax, ay), (bx, _) = geometry["stroke"]
        check(blue_share(picture, ((ax + bx) // 2, ay), 3) > 0.8, "the stroke is marked")

    tree = tree_lines(f("tree-lines.txt")) if os.path.exists(f("tree-lines.txt")) else []
    captions = [line[-1] for line in tree if line and line[-1].startswith("Selection")]
    if not check(len(captions) == 1 and os.path.exists(f("tree.qvm")), "the tree with the feature was saved"):
        return

    start(executable, environment, work, f,
          ["open-tree " + f("tree.qvm"), "wait-view", "wait-splash", "expand-all", "zoom-all",
           "edit " + captions[0], "wait 1000", "control-state " + f("lines-reopened.txt") + " ListBoxSelectionItems",
           "output-marks " + f("marks-reopened.txt"), "save-view-png " + f("reopened.png"), "cancel"])
    keep_shots(f, ["reopened.png"])
    check(lines_of(f("lines-reopened.txt"))[1:] == lines, "the reopened feature lists the same lines")
    reopened = [int(v) for v in numbers(f("marks-reopened.txt"))]
    check(reopened == marks, "the reopened feature marks the same facets (%d and %d marks of %s and %s facets)"
          % (len(reopened) - 1, len(marks) - 1, reopened[:1], marks[:1]))

    # The last-scan edition as a normal user: the paint panel. The edition's
    # skin starts with its template tree ("-s"), as the edition is started.
    template = os.path.join(os.path.dirname(executable), "Trees", "LastScanTree.qvm")
    start(executable, environment, work, f,
          ["open " + f("sphere.stl"), "wait-view", "zoom-all", "wait-splash", "insert OSelection", "wait 800",
           "control-state " + f("sorvik.txt") + " panelSorvikSkin", "control-state " + f("tc1.txt") + " TC1",
           "control-state " + f("description.txt") + " LabelSorvikSkinDescription",
           "control-state " + f("brush.txt") + " PBSpinEditRadius",
           "save-form-png " + f("panel7.png"), "save-window-png " + f("window7.png"), "cancel", "answer no"],
          arguments=("--edition", "7", "-s", template))
    keep_shots(f, ["panel7.png", "window7.png"])
    check(lines_of(f("sorvik.txt"))[:1] == ["1 1"], "the paint panel shows in the last-scan edition")
    check(lines_of(f("tc1.txt"))[:1] == ["0 1"], "in place of the settings")
    check(lines_of(f("description.txt"))[1:] == ["Paint the areas that should be smoothed"],
          "with the smoothing description (%s)" % lines_of(f("description.txt")))
    if os.path.exists(f("panel7.png")):
        width, height, _ = read_png(f("panel7.png"))
        # No picture is installed here: the panel closes up instead of
        # showing an empty frame.
        check(width > 200 and 100 < height < 150,
              "the form is the panel, without an empty picture frame (%dx%d)" % (width, height))
    brush = numbers(f("brush.txt"))
    check(brush[2:] and abs(brush[2] - 0.8) < 1e-4, "the medium brush is chosen (%s)" % brush)


if __name__ == "__main__":
    sys.exit(main())
