#!/usr/bin/python3
"""End to end: the intersection cut's splines in the real program, driven by
its test-only command script and by real X input (xdotool) on the X server
this test runs under.

The full-concha pair (a tube joined with a wide disc above it, so that the
seam is the tube's circle at y = 0) is opened with the two references it was
joined from; "Intersection Cut" is picked from the Insert menu on the joined
model, the full-concha style set as the skin would, and the references
linked by real clicks on their boxes. In fast mode a real click on "Auto
Place" puts both splines round the seam; the tube's spline point nearest the
viewer is dragged sideways with real X input; "Preview + Splines" lofts the
band and shows the impression overlay. The window is pictured at each
stage. OK cuts the band out (admesh: the tube and the disc apart), then the
tree is saved; a second start opens it: the form holds the same splines and
the rebuilt cut is the same file byte for byte.

Usage: spline_cut_b_e2e.py PATH/TO/workbench
"""

import math
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "e2e"))
from editing_e2e import admesh_figure, driven_starts, main_in_work_folder, shown_view_rect  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, read_png, wait_for, xdotool  # noqa: E402
from fillet_e2e import drag  # noqa: E402

SEGMENTS = 96
SEAM, TOP = 5.0, 15.0
# The rings beside the seam are turned a little, so that no cross-section of
# the crease runs exactly along edges; the top is turned by half a segment,
# so that its sides meet the tube between seam vertices.
JOINED = [(0, -20), (SEAM, -20), (SEAM, -12), (SEAM, -6, 0.3), (SEAM, -3), (SEAM, -1.5, 0.3), (SEAM, 0),
          (6.5, 0, 0.3), (8, 0), (11, 0, 0.3), (TOP, 0), (TOP, 10), (0, 10)]
IMPRESSION = [(0, -20), (SEAM, -20), (SEAM, 5), (0, 5)]
TOP_MODEL = [(0, 0), (TOP, 0, 0.5), (TOP, 10, 0.5), (0, 10)]
SHOTS = ["spline-cut-b-placed.png", "spline-cut-b-dragged.png", "spline-cut-b-preview.png", "spline-cut-b-form.png"]


def revolve(profile):
    """Facets of a profile of (radius, height[, turn in segments]) revolved
    about y; rings of radius 0 are poles. Wound outwards."""
    rings = []
    for ring in profile:
        r, y = ring[0], ring[1]
        turn = ring[2] if len(ring) > 2 else 0
        if r == 0:
            rings.append([(0.0, y, 0.0)])
        else:
            rings.append([(r * math.cos(2 * math.pi * (k + turn) / SEGMENTS), y,
                           r * math.sin(2 * math.pi * (k + turn) / SEGMENTS)) for k in range(SEGMENTS)])
    facets = []
    for a, b in zip(rings, rings[1:]):
        for k in range(SEGMENTS):
            n = (k + 1) % SEGMENTS
            if len(a) == 1:
                facets.append((a[0], b[k], b[n]))
            elif len(b) == 1:
                facets.append((a[k], b[0], a[n]))
            else:
                facets += [(a[k], b[k], b[n]), (a[k], b[n], a[n])]
    volume = sum(p[0] * (q[1] * s[2] - q[2] * s[1]) - p[1] * (q[0] * s[2] - q[2] * s[0]) +
                 p[2] * (q[0] * s[1] - q[1] * s[0]) for p, q, s in facets)
    return facets if volume > 0 else [(p, s, q) for p, q, s in facets]


def read_splines(path):
    """(full concha, fast, [bottom points, top points], (vertices, facets))."""
    lines = open(path).read().splitlines()
    flags = lines[0].split()
    splines, at = [], 1
    for _ in range(2):
        count = int(lines[at])
        splines.append([tuple(float(v) for v in line.split()) for line in lines[at + 1:at + 1 + count]])
        at += 1 + count
    counts = tuple(int(v) for v in lines[at].split())
    return flags[0] == "1", flags[1] == "1", splines, counts


def green_pixels(path):
    """Pixels of the splines' green ($8000, lit)."""
    width, height, rows = read_png(path)
    return sum(1 for row in rows for p in row if p[1] > 60 and p[0] < 40 and p[2] < 40)


def overlay_pixels(before, after):
    """Pixels that the impression overlay ($808000 as blue-green-red: teal,
    mostly transparent) tinted between two pictures."""
    _, _, rows_before = read_png(before)
    _, _, rows_after = read_png(after)
    return sum(1 for row_b, row_a in zip(rows_before, rows_after) for p, q in zip(row_b, row_a)
               if p != q and q[1] - q[0] > 15 and q[2] - q[0] > 15)


def run(program, work):
    executable, environment, f = program_copy(program, work)
    for name, profile in (("joined.stl", JOINED), ("top.stl", TOP_MODEL), ("impression.stl", IMPRESSION)):
        open(f(name), "wb").write(binary_stl(revolve(profile)))
    for name in ("moved", "top-linked", "impression-linked", "place-clicked", "dragged"):
        if os.path.exists(f(name)):
            os.remove(f(name))
    commands = ["open " + f("joined.stl"), "wait-view", "wait-splash", "answer no", "open " + f("top.stl"),
                "wait-view", "answer no", "open " + f("impression.stl"), "wait-view", "shown top 1 0", "shown impression 1 0",
                "select Model 1", "menu-insert afOSplineCutB", "wait 500", "spline-cut-b-full-concha 1", "set TC1 2",
                "zoom-all", "wait 300", "view-rect " + f("view-rect.txt"), "wait-file " + f("moved"), "wait 300", "control-rect %s ListBoxFullTopReference" % f("top-box.txt"),
                "wait-file " + f("top-linked"), "link Model 2",
                "control-rect %s ListBoxExtendedImpressionReference" % f("impression-box.txt"),
                "wait-file " + f("impression-linked"), "link Model 3", "control-state %s ListBoxFullTopReference" % f("top-state.txt"),
                "control-state %s ListBoxExtendedImpressionReference" % f("impression-state.txt"), "set TC1 0", "click ChBoxFast",
                "control-rect %s BtnAutoPlace" % f("place-button.txt"), "wait-file " + f("place-clicked"), "wait 500",
                "spline-cut-b-splines " + f("placed.txt"), "save-window-png " + f(SHOTS[0]),
                "spline-cut-b-point " + f("point.txt"), "wait-file " + f("dragged"), "wait 500",
                "spline-cut-b-splines " + f("dragged.txt"), "save-window-png " + f(SHOTS[1]),
                "click BtnEKSkinPreviewSplines", "wait 500", "spline-cut-b-splines " + f("first.txt"),
                "save-window-png " + f(SHOTS[2]), "save-form-png " + f(SHOTS[3]), "ok", "wait 300",
                "tree-text " + f("items.txt"), "tree-models " + f("models-first.txt"),
                "tree-model-save %s Model 4" % f("cut-first.stl"), "save-tree " + f("tree.qvm")]
    start = driven_starts(executable, environment, work, f)

    def click_box(name, after, process):
        if not check(wait_for(f(name), process), "the script gave " + name):
            return False
        time.sleep(0.3)
        left, top, width, height = [int(v) for v in open(f(name)).read().split()]
        xdotool("mousemove", str(left + width // 2), str(top + height // 2))
        time.sleep(0.2)
        xdotool("click", "1")
        time.sleep(0.3)
        open(f(after), "w").close()
        return True

    def drive(process):
        rect = shown_view_rect(f, process)
        if rect is None:
            return False
        # A right drag upwards turns the front view so that the disc's
        # underside, where the upper spline runs, shows.
        left, top, width, height = rect
        cx, cy = left + width * 3 // 4, top + height // 2
        xdotool("mousemove", str(cx), str(cy))
        xdotool("mousedown", "3")
        for step in range(1, 11):
            xdotool("mousemove", str(cx), str(cy - step * 6))
            time.sleep(0.02)
        xdotool("mouseup", "3")
        # The form opens over the middle of the main window: out of the way.
        found = subprocess.run(["xdotool", "search", "--name", "^Intersection Cut$"], capture_output=True, text=True)
        for window in found.stdout.split():
            xdotool("windowmove", window, "0", "0")
        time.sleep(0.5)
        open(f("moved"), "w").close()
        if not click_box("top-box.txt", "top-linked", process):
            return False
        if not click_box("impression-box.txt", "impression-linked", process):
            return False
        if not click_box("place-button.txt", "place-clicked", process):
            return False
        if not check(wait_for(f("point.txt"), process), "the script gave the spline point"):
            return False
        time.sleep(0.3)
        values = [int(v) for v in open(f("point.txt")).read().split("\n")[0].split()]
        drag(values[0:2], values[2:4])
        time.sleep(0.3)
        open(f("dragged"), "w").close()
        return True

    output = start("first", commands, drive)
    keep_shots(f, SHOTS)
    check("Unable to" not in output, "no step failed")
    for name in ("placed.txt", "dragged.txt", "first.txt", "point.txt", "tree.qvm"):
        if not check(os.path.exists(f(name)), name + " was written"):
            print(output)
            return
    full, fast, placed, _ = read_splines(f("placed.txt"))
    check(full and fast, "the form is in the full-concha style and fast mode")
    check(len(placed[0]) > 3 and len(placed[1]) > 3, "Place put both splines (%d, %d points)" %
          (len(placed[0]), len(placed[1])))
    # Both run round the seam: the tube's at radius 5 below it, the disc's
    # on its underside outside the tube.
    sides = sorted(placed, key=lambda s: sum(p[1] for p in s) / max(1, len(s)))
    # A ball of the fillet radius 1 rolled in the right-angled seam touches
    # each surface R / tan(45 degrees) = 1 from it.
    below = [-p[1] for p in sides[0]]
    around = [math.hypot(p[0], p[2]) - SEAM for p in sides[1]]
    check(all(abs(math.hypot(p[0], p[2]) - SEAM) < 0.01 for p in sides[0]) and all(abs(d - 1) < 0.05 for d in below),
          "the lower spline lies on the tube 1 below the seam (%.3f .. %.3f)" % (min(below), max(below)))
    check(all(abs(p[1]) < 0.01 for p in sides[1]) and all(abs(d - 1) < 0.05 for d in around),
          "the upper spline lies on the disc's underside 1 round the tube (%.3f .. %.3f)" % (min(around), max(around)))
    check(green_pixels(f(SHOTS[0])) > 50, "the placed splines are drawn in the window")

    which, index = open(f("point.txt")).read().split("\n")[1].split()
    before = tuple(float(v) for v in open(f("point.txt")).read().split("\n")[2].split())
    _, _, dragged, _ = read_splines(f("dragged.txt"))
    moved = dragged[0 if which == "bottom" else 1]
    if check(int(index) < len(moved), "the dragged spline keeps its point %s" % index):
        after = moved[int(index)]
        check(math.dist(before, after) > 0.3, "the drag moved the spline point (%s to %s)" % (before, after))
        check(abs(math.hypot(after[0], after[2]) - SEAM) < 0.05, "the dragged point stays on the tube (%s)" % (after,))
    other = dragged[1 if which == "bottom" else 0]
    check(other == placed[1 if which == "bottom" else 0], "the other spline stayed as it was")

    _, _, first, counts = read_splines(f("first.txt"))
    check(all(len(a) == len(b) and all(math.dist(p, q) < 1e-4 for p, q in zip(a, b)) for a, b in zip(first, dragged)),
          "the preview keeps the dragged splines")
    # Where the band was cut away the overlay shows the joined model.
    tinted = overlay_pixels(f(SHOTS[1]), f(SHOTS[2]))
    check(tinted > 200, "the preview shows the impression overlay over the band (%d pixels)" % tinted)
    check(counts[1] > 0, "the preview's output has facets (%s)" % (counts,))

    # OK cuts the band out (the loft is the next item's): the tube and the
    # disc come apart, each with one open rim.
    if check(os.path.exists(f("cut-first.stl")), "the cut was saved"):
        report = subprocess.run(["admesh", f("cut-first.stl")], capture_output=True, encoding="utf-8",
                                errors="replace").stdout
        check(admesh_figure(report, "Number of parts") == 2, "admesh: the tube and the disc apart (%d parts)" %
              admesh_figure(report, "Number of parts"))
        check(admesh_figure(report, "Facets added") > 0, "admesh: the cut left open rims")
        check(admesh_figure(report, "Backwards edges") == 0, "admesh: no backwards edges")

    items = [line.split("\t")[-1].strip() for line in open(f("items.txt")).read().splitlines()]
    name = next((i for i in items if i.startswith("Spline-CutB")), None)
    if not check(name is not None, "the tree holds the intersection cut (%s)" % items):
        return
    start("second", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "tree-models " + f("models-second.txt"),
                     "tree-model-save %s Model 4" % f("cut-second.stl"),
                     "edit " + name, "wait 300", "spline-cut-b-splines " + f("second.txt"), "cancel"])
    if not check(os.path.exists(f("second.txt")), "the reopened form's splines were written"):
        return
    _, fast, second, _ = read_splines(f("second.txt"))
    # The full-concha style is the skin's to set at each start; the record
    # keeps the fast mode and the splines.
    check(fast, "the reopened form is in fast mode")
    check(len(second) == 2 and all(len(a) == len(b) and all(math.dist(p, q) < 1e-4 for p, q in zip(a, b))
                                   for a, b in zip(second, first)),
          "the reopened tree gives the same splines")
    models_first = open(f("models-first.txt")).read()
    models_second = open(f("models-second.txt")).read()
    print("models first:\n" + models_first + "models second:\n" + models_second)
    check(models_first == models_second, "the reopened tree's models have the same counts")
    check(os.path.exists(f("cut-second.stl")) and
          open(f("cut-second.stl"), "rb").read() == open(f("cut-first.stl"), "rb").read(),
          "the reopened tree rebuilds the same cut byte for byte")


def main():
    return main_in_work_folder("wb_spline_cut_b_e2e_", run)


if __name__ == "__main__":
    sys.exit(main())
