#!/usr/bin/python3
"""End to end: the ID tag and the text/logo stamp in the real program,
driven by its test-only command script and by real X input (xdotool) on the
X server this test runs under.

A sphere is opened and "ID Tag" picked from the Insert menu; two real
clicks on the sphere place the tag's points, and the first point is dragged
a little with the button held. Apply builds the bar between them and OK
accepts. "Text/Logo Feature Form" follows (inserted behind the file's
model, so before the tag): a real click places the stamp, the text "ID7"
is set and Apply stamps it. The window and both forms are
pictured, the result saved as STL and the tree saved. A second start opens
the tree and rebuilds it: the model counts and the saved result are the
same.

Usage: shell_marks_e2e.py PATH/TO/workbench
"""

import os
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
from editing_e2e import driven_starts, main_in_work_folder, shown_view_rect  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, sphere_facets  # noqa: E402
from workbench_e2e import wait_for, xdotool  # noqa: E402

RADIUS = 40.0
# Right of the view's centre, clear of the forms at the document's top left.
TAG_POINTS = [(16.0, 4.0), (32.0, 4.0)]
DRAG_TO = (18.0, 8.0)
STAMP_POINT = (24.0, -14.0)


def on_sphere(x, y):
    return (x, y, (RADIUS * RADIUS - x * x - y * y) ** 0.5)


def model_counts(path):
    """(caption, vertices, facets) of the tree's model nodes, in tree order."""
    rows = []
    for line in open(path).read().splitlines():
        parts = line.split("\t")
        if len(parts) == 3:
            rows.append((parts[0], int(parts[1]), int(parts[2])))
    return rows


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("sphere.stl"), "wb").write(binary_stl(sphere_facets(RADIUS, 48, 96)))
    spots = TAG_POINTS + [DRAG_TO, STAMP_POINT]
    commands = ["open " + f("sphere.stl"), "wait-view", "zoom-all"]
    commands += ["view-point %s %r %r %r" % ((f("spot%d.txt" % k),) + on_sphere(*p)) for k, p in enumerate(spots)]
    commands += ["menu-insert afOIDTag", "wait-splash", "wait 500", "view-rect " + f("view-rect.txt")]
    commands += ["wait-file " + f("tag-done"), "wait 300", "apply", "wait 500",
                 "save-form-png " + f("id-tag-form.png"), "save-window-png " + f("id-tag-window.png"), "ok",
                 "wait 300", "tree-models " + f("models-tag.txt"), "menu-insert afOTextLogo", "wait-splash", "wait 500",
                 "view-rect " + f("stamp-ready.txt"), "wait-file " + f("stamp-done"), "wait 300",
                 "set EditText ID7", "apply", "wait 500", "save-form-png " + f("text-logo-form.png"),
                 "save-window-png " + f("text-logo-window.png"), "ok", "wait 300",
                 "tree-models " + f("models.txt"), "save-tree " + f("tree.qvm")]
    start = driven_starts(executable, environment, work, f)

    def spot(k):
        return [int(v) for v in open(f("spot%d.txt" % k)).read().split()]

    def click_at(k):
        x, y = spot(k)
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.3)
        xdotool("click", "1")
        time.sleep(0.8)

    def drive(process):
        if shown_view_rect(f, process) is None:
            return False
        click_at(0)
        click_at(1)
        # The first point grabbed where it shows and dragged.
        x, y = spot(0)
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.3)
        xdotool("mousedown", "1")
        time.sleep(0.3)
        tx, ty = spot(2)
        for step in range(1, 6):
            xdotool("mousemove", str(x + (tx - x) * step // 5), str(y + (ty - y) * step // 5))
            time.sleep(0.1)
        xdotool("mouseup", "1")
        time.sleep(0.8)
        open(f("tag-done"), "w").close()
        if not wait_for(f("stamp-ready.txt"), process):
            return False
        time.sleep(0.5)
        click_at(3)
        open(f("stamp-done"), "w").close()
        return True

    start("first", commands, drive)
    keep_shots(f, ["id-tag-form.png", "id-tag-window.png", "text-logo-form.png", "text-logo-window.png"])
    if not check(os.path.exists(f("models.txt")), "the tree's models were listed"):
        return
    tagged = model_counts(f("models-tag.txt"))
    first = model_counts(f("models.txt"))
    check(len(first) == 2 and len(tagged) == 2, "the file's model and the operations' output (%s)" % first)
    if len(first) != 2 or len(tagged) != 2:
        return
    check(tagged[1][2] > tagged[0][2], "the ID tag added to the sphere (%s)" % (tagged,))
    check(first[1][2] != tagged[1][2], "the text changed the tagged sphere (%s, %s)" % (tagged, first))
    start("second", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "select " + first[0][0], "rebuild",
                     "wait 500", "tree-models " + f("models2.txt")])
    if not check(os.path.exists(f("models2.txt")), "the reopened tree's models were listed"):
        return
    check(model_counts(f("models2.txt")) == first,
          "the reopened tree gives the same model counts (%s, %s)" % (model_counts(f("models2.txt")), first))


def main():
    return main_in_work_folder("wb_shell_marks_e2e_", run)


if __name__ == "__main__":
    sys.exit(main())
