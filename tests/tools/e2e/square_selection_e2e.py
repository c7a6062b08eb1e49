#!/usr/bin/python3
"""End to end: the square-selection feature in the real program, its square
drawn with real X input (xdotool) on the X server this test runs under.

A sphere is opened and the view switched to perspective; the feature is
inserted behind the sphere's model node: the view goes parallel and the
perspective button up and disabled, the toolbar keeps the square tools
only. Two clicks draw a rectangle: the view shows the selection colour
inside it and the model's own colour around it. OK gives the perspective
and the toolbar back. The tree is saved; a second start in a parallel view
opens it, edits the feature and shows the same marks, and the view stays
parallel after Cancel.

Usage: square_selection_e2e.py PATH/TO/workbench
"""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
from editing_features_e2e import start  # noqa: E402
from workbench_e2e import (check, equator_sphere_stl, keep_shots, program_copy, read_png, read_rect,  # noqa: E402
                           run_in_work, tree_lines, wait_for, xdotool)


def state(f, name):
    return open(f(name)).read().split() if os.path.exists(f(name)) else []


def is_selection_blue(p):
    return p[2] > 90 and p[2] > p[0] + 50 and p[2] > p[1] + 50


def is_model_grey(p):
    return max(p) - min(p) < 30 and max(p) > 40


def blue_share(picture, box):
    """The share of selection-coloured pixels in box (left, top, right,
    bottom), in picture coordinates."""
    _, _, rows = picture
    left, top, right, bottom = box
    pixels = [rows[y][x] for y in range(top, bottom) for x in range(left, right)]
    return sum(1 for p in pixels if is_selection_blue(p)) / max(1, len(pixels))


def main():
    program = os.path.abspath(sys.argv[1])
    return run_in_work("wb_square_e2e_", lambda work: run(program, work))


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("sphere.stl"), "wb").write(equator_sphere_stl())

    commands = ["open " + f("sphere.stl"), "wait-view", "zoom-all", "wait-splash",
                "toolbar-click PerspectiveBtn", "wait 800", "view-perspective " + f("before.txt"),
                "insert OSurfaceToolSquareSelection", "wait 800",
                "view-perspective " + f("shown.txt"),
                "button-state " + f("perspective-shown.txt") + " PerspectiveBtn",
                "button-state " + f("square-shown.txt") + " BtnOSelectionSquare",
                "button-state " + f("rim-shown.txt") + " BtnOSelectionRim",
                "button-state " + f("undo-shown.txt") + " BtnOSelectionUndo",
                "save-view-png " + f("plain.png"), "save-form-png " + f("form.png"), "view-rect " + f("view-rect.txt"),
                "wait-file " + f("drawn"), "wait 800",
                "save-view-png " + f("marked.png"), "save-window-png " + f("window.png"),
                "ok", "wait 800",
                "view-perspective " + f("hidden.txt"),
                "button-state " + f("perspective-hidden.txt") + " PerspectiveBtn",
                "button-state " + f("rim-hidden.txt") + " BtnOSelectionRim",
                "tree-text " + f("tree-lines.txt"), "save-tree " + f("tree.qvm")]
    corners = {}

    def drive(process):
        if not check(wait_for(f("view-rect.txt"), process), "the script showed the view"):
            return
        time.sleep(0.5)
        left, top, width, height = read_rect(f("view-rect.txt"))
        cx, cy = width // 2, height // 2
        side = min(width, height)
        # A rectangle well inside the sphere's outline, from its top left.
        first, second = (cx - side // 8, cy - side // 10), (cx + side // 12, cy + side // 14)
        corners["box"] = (first[0], first[1], second[0], second[1])
        for x, y in (first, second):
            xdotool("mousemove", str(left + x), str(top + y))
            time.sleep(0.3)
            xdotool("click", "1")
            time.sleep(0.6)
        open(f("drawn"), "w").close()

    start(executable, environment, work, f, commands, drive)
    keep_shots(f, ["plain.png", "marked.png", "window.png", "form.png"])

    check(state(f, "before.txt") == ["1"], "the view was in perspective before the feature")
    check(state(f, "shown.txt") == ["0"], "showing the form made the view parallel")
    check(state(f, "perspective-shown.txt")[:2] == ["0", "0"], "the perspective button is up and disabled")
    check(state(f, "square-shown.txt") == ["1", "1", "1"], "the square tool is down")
    check(state(f, "rim-shown.txt")[2:] == ["0"], "the rim tool is hidden while the form shows")
    check(state(f, "undo-shown.txt")[2:] == ["1"], "undo stays on the toolbar")
    check(state(f, "hidden.txt") == ["1"], "hiding the form gave the perspective back")
    check(state(f, "perspective-hidden.txt") == ["1", "1", "1"], "the perspective button is down and enabled again")
    check(state(f, "rim-hidden.txt")[2:] == ["1"], "the rim tool shows again after the form")

    box = corners.get("box")
    if check(box is not None and os.path.exists(f("marked.png")), "the rectangle was drawn and the view saved"):
        marked, plain = read_png(f("marked.png")), read_png(f("plain.png"))
        left, top, right, bottom = box
        inner = (left + 4, top + 4, right - 4, bottom - 4)
        check(blue_share(marked, inner) > 0.9,
              "the selection colour fills the rectangle (%.2f)" % blue_share(marked, inner))
        check(blue_share(plain, inner) < 0.05, "nothing was marked before the clicks")
        # A facet the rectangle touches is marked whole: the marks reach at
        # most a facet (about 10 pixels here) beyond the rectangle, and the
        # model keeps its colour farther out.
        ring = [(left - 30, (top + bottom) // 2), (right + 30, (top + bottom) // 2),
                ((left + right) // 2, top - 30), ((left + right) // 2, bottom + 30)]
        _, _, rows = marked
        outside = [rows[y][x] for x, y in ring]
        check(all(is_model_grey(p) for p in outside), "the model's colour around the rectangle (%s)" % outside)
        width, height, _ = marked
        grown = (left - 24, top - 24, right + 24, bottom + 24)
        stray = sum(1 for y in range(height) for x in range(width)
                    if not (grown[0] <= x < grown[2] and grown[1] <= y < grown[3]) and is_selection_blue(rows[y][x]))
        check(stray == 0, "no selection colour away from the rectangle (%d pixels)" % stray)

    lines = tree_lines(f("tree-lines.txt")) if os.path.exists(f("tree-lines.txt")) else []
    captions = [line[-1] for line in lines if line and line[-1].startswith("Square Selection")]
    if not check(len(captions) == 1 and os.path.exists(f("tree.qvm")), "the tree with the feature was saved"):
        return

    # A second start in a parallel view.
    for name in ("before.txt", "shown.txt"):
        if os.path.exists(f(name)):
            os.remove(f(name))
    start(executable, environment, work, f,
          ["open-tree " + f("tree.qvm"), "wait-view", "wait-splash", "expand-all", "zoom-all",
           "view-perspective " + f("before.txt"), "edit " + captions[0], "wait 800",
           "view-perspective " + f("shown.txt"), "save-view-png " + f("reopened.png"),
           "cancel", "wait 800", "view-perspective " + f("after.txt"),
           "button-state " + f("perspective-after.txt") + " PerspectiveBtn"])
    keep_shots(f, ["reopened.png"])
    check(state(f, "before.txt") == ["0"] and state(f, "shown.txt") == ["0"], "the second run began parallel")
    check(state(f, "after.txt") == ["0"], "a run begun in a parallel view stays parallel")
    check(state(f, "perspective-after.txt") == ["0", "1", "1"], "the perspective button is up and enabled")
    if box and check(os.path.exists(f("reopened.png")), "the reopened view was saved"):
        reopened = read_png(f("reopened.png"))
        left, top, right, bottom = box
        inner = (left + 6, top + 6, right - 6, bottom - 6)
        check(blue_share(reopened, inner) > 0.9, "the reopened tree marks the same rectangle (%.2f)"
              % blue_share(reopened, inner))
        _, _, rows = reopened
        check(not any(is_selection_blue(rows[y][x]) for x, y in
                      [(left - 30, (top + bottom) // 2), (right + 30, (top + bottom) // 2)]),
              "and nothing beside it")


if __name__ == "__main__":
    sys.exit(main())
