#!/usr/bin/python3
"""End to end: notes pinned on a model in the annotations editor of the real
program, by real X input (xdotool) on the X server this test runs under,
with the program's own dialogs left to that input.

A sphere is opened and the editor inserted. A left click on the sphere
opens the text dialog for real; the note is typed and Enter pressed, and
the view then shows the note's label beside the spot. A click on the
empty view shows no label there, a drag from the label moves it, its
pop-up menu's Edit lengthens the note and its Delete takes it away, and
"C&lear" takes a second note away again.

Usage: annotations_e2e.py PATH/TO/workbench
"""

import math
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "e2e"))
from editing_e2e import driven_starts, main_in_work_folder, shown_view_rect  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, read_png, sphere_facets, wait_for, xdotool  # noqa: E402

RADIUS = 20.0
# Off every vertex of the sphere's mesh, so the ray meets a facet inside.
SPOT = (3.1, 2.3, math.sqrt(RADIUS * RADIUS - 3.1 * 3.1 - 2.3 * 2.3))
MOVE = (70, 50)  # how far the label is dragged, in pixels
SHOTS = ["before", "noted", "empty-click", "dragged", "menu", "edited", "deleted", "renoted", "cleared"]


def label_box(path, around, reach=90):
    """The bounding box (left, top, right, bottom) of the black pixels (a
    label's outline and text, its leader line) within reach of a point of
    the view's picture, or None: the sphere is shaded lighter there."""
    width, height, rows = read_png(path)
    xs, ys = [], []
    for y in range(max(0, around[1] - reach), min(height, around[1] + reach)):
        for x in range(max(0, around[0] - reach), min(width, around[0] + reach)):
            if max(rows[y][x]) < 60:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if len(xs) > 20 else None


def main():
    return main_in_work_folder("wb_annotations_e2e_", run)


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("sphere.stl"), "wb").write(binary_stl(sphere_facets(RADIUS, 24, 48)))
    commands = ["open " + f("sphere.stl"), "wait-view", "zoom-all", "insert afOAnnotations", "wait-splash",
                "wait 500", "dialogs-by-hand", "view-point %s %r %r %r" % ((f("spot.txt"),) + SPOT),
                "save-view-png " + f("before.png"), "view-rect " + f("view-rect.txt")]
    # Each X step is answered by a picture of the view once it is done.
    for k, name in enumerate(SHOTS[1:]):
        if name == "cleared":
            commands += ["click BtnClear"]
        else:
            commands += ["wait-file " + f("step%d" % k), "wait 300"]
        if name == "menu":
            commands += ["popup-items " + f("menu.txt")]
        commands += ["save-view-png " + f(name + ".png"), "view-rect " + f("done%d" % k)]
    # Saved, the tree asks nothing on quitting.
    commands += ["save-tree " + f("tree.qvm")]
    start = driven_starts(executable, environment, work, f, seconds=240)

    # The X input answers False at the first step that fails, after saying
    # which: the program is then ended at once, instead of running out each
    # wait of the steps that would never come.
    def drive(process):
        view = shown_view_rect(f, process)
        if view is None:
            return False
        x, y = [int(v) for v in open(f("spot.txt")).read().split()]

        def done(k):
            open(f("step%d" % k), "w").close()
            return check(wait_for(f("done%d" % k), process, 30), "the program pictured step %d (%s)" % (k, SHOTS[k + 1]))

        xdotool("mousemove", str(x), str(y))
        time.sleep(0.3)
        xdotool("click", "1")
        time.sleep(0.8)
        xdotool("type", "Note")
        xdotool("key", "Return")
        if not done(0):
            return False
        xdotool("mousemove", str(view[0] + view[2] - 40), str(view[1] + 40))
        time.sleep(0.3)
        xdotool("click", "1")
        time.sleep(0.8)
        xdotool("key", "Escape")
        if not done(1):
            return False
        box = label_box(f("noted.png"), (x - view[0], y - view[1]))
        if not check(box is not None, "the typed note shows a label to drag"):
            return False
        # Drag from the middle of the label, at the far corner of the box
        # that also holds its leader line.
        bx, by = view[0] + box[2] - 15, view[1] + box[1] + 8
        xdotool("mousemove", str(bx), str(by))
        time.sleep(0.2)
        xdotool("mousedown", "1")
        for step in range(1, 11):
            xdotool("mousemove", str(bx + MOVE[0] * step // 10), str(by + MOVE[1] * step // 10))
            time.sleep(0.05)
        xdotool("mouseup", "1")
        time.sleep(0.3)
        if not done(2):
            return False
        def pick(entry):
            # The note's pop-up menu, opened on its marker at the spot and
            # its entry chosen by the keyboard.
            xdotool("mousemove", str(x), str(y))
            time.sleep(0.2)
            xdotool("click", "3")
            time.sleep(0.6)
            if entry is not None:
                for _ in range(entry + 1):
                    xdotool("key", "Down")
                xdotool("key", "Return")
                time.sleep(0.8)

        pick(None)
        if not done(3):
            return False
        menu = open(f("menu.txt")).read() if os.path.exists(f("menu.txt")) else ""
        entries = [line.split("\t")[0] for line in menu.splitlines()]
        if not check("Edit" in entries and "Delete" in entries, "the note's pop-up menu opened (%r)" % entries):
            return False
        pick(entries.index("Edit"))
        xdotool("key", "End")
        xdotool("type", " and more")
        xdotool("key", "Return")
        if not done(4):
            return False
        pick(entries.index("Delete"))
        if not done(5):
            return False
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.3)
        xdotool("click", "1")
        time.sleep(0.8)
        xdotool("type", "Again")
        xdotool("key", "Return")
        if not done(6):
            return False
        # Clear, the last picture and the save need no input: a program still
        # running after them waits on a message of a failed command.
        try:
            process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            return check(False, "the program quit after its last step")
        return True

    output = start("first", commands, drive)
    keep_shots(f, [name + ".png" for name in SHOTS])
    if not check(all(os.path.exists(f(name + ".png")) for name in SHOTS), "every step was pictured"):
        return
    view = [int(v) for v in open(f("view-rect.txt")).read().split()]
    x, y = [int(v) for v in open(f("spot.txt")).read().split()]
    spot = (x - view[0], y - view[1])
    check(label_box(f("before.png"), spot) is None, "no label before the click")
    noted = label_box(f("noted.png"), spot)
    check(noted is not None and noted[0] - 10 <= spot[0] <= noted[2] + 10 and noted[1] - 10 <= spot[1] <= noted[3] + 10,
          "the typed note shows its label beside the spot clicked (%s at %s)" % (noted, spot))
    corner = (view[2] - 40, 40)
    _, _, rows = read_png(f("empty-click.png"))
    dark = sum(1 for yy in range(corner[1] - 30, corner[1] + 30) for xx in range(corner[0] - 30, corner[0] + 30)
               if max(rows[yy][xx]) < 128)
    check(dark == 0 and label_box(f("empty-click.png"), spot) == noted,
          "a click on the empty view adds no label (%d dark pixels there)" % dark)
    dragged = label_box(f("dragged.png"), (spot[0] + MOVE[0], spot[1] + MOVE[1]), 120)
    # The label's right edge moved with the mouse, its lower edge went down
    # (before, the box's lower edge was the leader line's start at the spot).
    check(noted is not None and dragged is not None and abs(dragged[2] - noted[2] - MOVE[0]) <= 4
          and dragged[3] - noted[3] >= MOVE[1] - 10, "the drag moved the label (%s to %s)" % (noted, dragged))
    menu = open(f("menu.txt")).read() if os.path.exists(f("menu.txt")) else ""
    check("Edit\t1" in menu and "Delete\t1" in menu, "the label's pop-up offers Edit and Delete (%r)" % menu)
    moved = (spot[0] + MOVE[0], spot[1] + MOVE[1])
    edited = label_box(f("edited.png"), moved, 160)
    check(dragged is not None and edited is not None and edited[2] - dragged[2] >= 20,
          "Edit lengthened the note's label (%s to %s)" % (dragged, edited))
    check(label_box(f("deleted.png"), moved, 160) is None and label_box(f("deleted.png"), spot, 160) is None,
          "Delete took the note away")
    check(label_box(f("renoted.png"), spot) is not None, "a second click added a second note")
    check(label_box(f("cleared.png"), spot, 160) is None, "C&lear took the note away")
    check("Unable to" not in output, "no step failed")


if __name__ == "__main__":
    sys.exit(main())
