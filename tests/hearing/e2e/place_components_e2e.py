#!/usr/bin/python3
"""End to end: the final-placement editor in the real program, driven by its
test-only command script and by real X input (xdotool) on the X server this
test runs under.

A hollow box shell (walls 1 mm) is opened as a source and the place-components
feature inserted behind it with a main electronics, a receiver and a free
component (as the skin would fill it from the order); the tree is stored.
A second start opens that tree and the editor; a real click on the palette's
third button picks the free component, a real Alt-drag of 18 pixels (4 units)
pushes it into the wall, where it collides (dark red in the window's picture),
"Move clear" pushes it out again, the form is closed, the feature rebuilt, a
Save Model step writes out.stl and the tree is saved. A third start opens
that tree and rebuilds: the same component matrices within 1e-6 and an STL
of byte-equal facet records (their order follows the document's depth sort
of the see-through shell, which differs between starts). The window before and after the push and the form are
pictured.

Usage: place_components_e2e.py PATH/TO/workbench
"""

import os
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
from editing_e2e import driven_starts, main_in_work_folder  # noqa: E402
from shape_bool_e2e import grid_box, turned  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, read_png, wait_for, xdotool  # noqa: E402

ITEM = "Place Components 1"
DRAG_PIXELS = 18


def matrices(path):
    """{index: (colliding, [12 numbers])} of a place-components-dump file."""
    rows = {}
    for line in open(path).read().splitlines():
        words = line.split()
        rows[int(words[0])] = (words[1] == "1", [float(w) for w in words[2:]])
    return rows


def reddish(path):
    """The pixels of the colliding component's colours ($4040A0, $0000A0)
    as the view's lighting shows them: red well above green and blue."""
    _, _, rows = read_png(path)
    return sum(1 for row in rows for r, g, b in row if r > 90 and r > g + 50 and r > b + 50)


def records(stl):
    """The 50-byte facet records of a binary STL."""
    return [stl[84 + 50 * i:134 + 50 * i] for i in range((len(stl) - 84) // 50)]


def rect(path):
    return [int(v) for v in open(path).read().split()]


def run(program, work):
    executable, environment, f = program_copy(program, work)
    shell = grid_box((-7, -4, -4), (7, 4, 4), 0.9) + turned(grid_box((-6, -3, -3), (6, 3, 3), 0.9))
    open(f("shell.stl"), "wb").write(binary_stl(shell))
    open(f("main.stl"), "wb").write(binary_stl(grid_box((-5.5, -0.5, -0.5), (-4.5, 0.5, 0.5), 1.0)))
    open(f("receiver.stl"), "wb").write(binary_stl(grid_box((-5.5, -2.5, -2.5), (-4.5, -1.5, -1.5), 1.0)))
    open(f("part.stl"), "wb").write(binary_stl(grid_box((-2.5, -2.5, -2.5), (2.5, 2.5, 2.5), 1.0)))
    start = driven_starts(executable, environment, work, f)

    start("storing", ["open-source " + f("shell.stl"), "wait-view", "wait-splash", "answer no", "zoom-all",
                      "select Model 1", "insert OPlaceComponentsFeature", "wait 300",
                      "place-components-add main " + f("main.stl"),
                      "place-components-add receiver " + f("receiver.stl"),
                      "place-components-add free " + f("part.stl"), "wait 300",
                      "place-components-dump " + f("stored.txt"), "cancel", "save-tree " + f("stored.qvm")])
    if not check(os.path.exists(f("stored.qvm")), "the tree with the three components was stored"):
        return

    editing = ["open-tree " + f("stored.qvm"), "wait-view", "expand-all", "zoom-all", "edit " + ITEM, "wait 500",
               "control-rect " + f("button.txt") + " BtnComponent3", "view-rect " + f("view-rect.txt"),
               "wait-file " + f("dragged"), "wait 500", "place-components-dump " + f("hit.txt"),
               "save-window-png " + f("place-hit.png"), "click BtnFreeFloatMoveClear", "wait 500",
               "place-components-dump " + f("clear.txt"), "save-window-png " + f("place-clear.png"),
               "save-form-png " + f("place-form.png"), "cancel", "wait 300",
               "select " + ITEM, "rebuild", "insert OSaveModel", "set ChBoxOverWrite 1",
               "set EditFileName " + f("out.stl"), "ok", "save-tree " + f("tree.qvm")]

    def drive(process):
        if not check(wait_for(f("view-rect.txt"), process), "the editor opened"):
            return False
        time.sleep(0.5)
        left, top, width, height = rect(f("button.txt"))
        view = rect(f("view-rect.txt"))
        xdotool("mousemove", str(left + width // 2), str(top + height // 2))
        time.sleep(0.2)
        xdotool("click", "1")
        time.sleep(0.5)
        # Left in the view, clear of the form; the Alt-drag moves the current
        # component wherever it starts.
        x0, y0 = view[0] + 40, view[1] + view[3] // 2
        xdotool("mousemove", str(x0), str(y0))
        time.sleep(0.2)
        xdotool("keydown", "alt")
        xdotool("mousedown", "1")
        time.sleep(0.2)
        for k in range(1, DRAG_PIXELS + 1):
            xdotool("mousemove", str(x0 + k), str(y0))
            time.sleep(0.03)
        xdotool("mouseup", "1")
        xdotool("keyup", "alt")
        time.sleep(0.8)
        open(f("dragged"), "w").close()
        return True

    start("editing", editing, drive)
    keep_shots(f, ["place-hit.png", "place-clear.png", "place-form.png"])
    if not check(os.path.exists(f("hit.txt")) and os.path.exists(f("clear.txt")), "the placements were listed"):
        return
    stored, hit, clear = matrices(f("stored.txt")), matrices(f("hit.txt")), matrices(f("clear.txt"))
    moved = [hit[2][1][k] - stored[2][1][k] for k in (3, 7, 11)]
    check(abs(sum(v * v for v in moved) ** 0.5 - DRAG_PIXELS / 4.472136) < 0.05,
          "the Alt-drag of %d pixels moved the free component by %.3f (%s)" %
          (DRAG_PIXELS, DRAG_PIXELS / 4.472136, moved))
    check(hit[2][0], "dragged into the wall, the free component collides")
    check(not clear[2][0], "after Move clear it no longer collides")
    check(reddish(f("place-hit.png")) > 50, "the colliding component is drawn in its hit colour (%d pixels)" %
          reddish(f("place-hit.png")))
    check(reddish(f("place-clear.png")) < reddish(f("place-hit.png")) // 4,
          "cleared, the hit colour is gone (%d pixels)" % reddish(f("place-clear.png")))
    if not check(os.path.exists(f("out.stl")) and os.path.exists(f("tree.qvm")), "the model and the tree were saved"):
        return
    os.rename(f("out.stl"), f("first.stl"))
    start("reopened", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "select " + ITEM, "rebuild",
                       "edit " + ITEM, "wait 300", "place-components-dump " + f("reopened.txt"), "cancel",
                       "edit Save Model 1", "rebuild", "cancel"])
    if check(os.path.exists(f("reopened.txt")), "the reopened placements were listed"):
        reopened = matrices(f("reopened.txt"))
        worst = max(abs(a - b) for i in clear for a, b in zip(clear[i][1], reopened[i][1]))
        check(sorted(reopened) == sorted(clear) and worst <= 1e-6,
              "the reopened tree holds the same component matrices (largest difference %g)" % worst)
    if check(os.path.exists(f("out.stl")), "the reopened tree's rebuild wrote out.stl"):
        # The output keeps the shell's facets in the order the document's
        # depth sort of the see-through shell last left them, which differs
        # between the starts: the facet records are compared byte by byte,
        # not their order.
        first, again = open(f("first.stl"), "rb").read(), open(f("out.stl"), "rb").read()
        check(first[:84] == again[:84] and sorted(records(first)) == sorted(records(again)),
              "the reopened tree writes the same STL header and byte-equal facet records")


def main():
    return main_in_work_folder("wb_place_components_e2e_", run)


if __name__ == "__main__":
    sys.exit(main())
