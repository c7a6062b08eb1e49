#!/usr/bin/python3
"""End to end: the custom-shapes feature in the real program, driven by its
test-only command script and by real X input (xdotool) on the X server this
test runs under.

A closed ball of radius 10 is opened and "Bool shapes" inserted; the script
hands its editor a materials file with one sequence of one text shape whose
caption is the shell tag, in DejaVu Sans from the program's Fonts folder.
Restart, a real click on the ball's centre and the typed text "F4" in the
user-input edit build the step; OK runs the sequence to its end, and a Save
Model step writes out.stl, whose letters stand 0.4 mm proud of the ball. The
window and the form are pictured. A second start opens the saved tree,
hands over the materials again, rebuilds, and writes a byte-equal STL.

Usage: bool_shapes_e2e.py PATH/TO/workbench
"""

import math
import os
import shutil
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
from editing_features_e2e import start, stl_points  # noqa: E402
from workbench_e2e import (binary_stl, check, keep_shots, program_copy, run_in_work, sphere_facets,  # noqa: E402
                           wait_for, xdotool)

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
MATERIALS = os.path.join(HERE, "bool_shapes_materials.xml")


def rect(path):
    return [int(v) for v in open(path).read().split()]


def body(work):
    program = os.path.abspath(sys.argv[1])
    executable, environment, f = program_copy(program, work)
    fonts = os.path.join(os.path.dirname(executable), "Fonts")
    os.makedirs(fonts, exist_ok=True)
    shutil.copy(FONT, os.path.join(fonts, "DejaVuSans.ttf"))
    open(f("ball.stl"), "wb").write(binary_stl(sphere_facets(10.0, 48, 96)))
    commands = ["open " + f("ball.stl"), "wait-view", "zoom-all", "insert Bool shapes",
                "bool-shapes-materials " + MATERIALS, "wait-splash", "wait 500", "click BtnContinue",
                "wait 300", "view-rect " + f("view-rect.txt"), "control-rect " + f("edit-rect.txt") + " EditUserInput",
                "wait-file " + f("typed"), "wait 300", "view-rect " + f("ready.txt"),
                "wait-file " + f("clicked"), "wait 800",
                "save-window-png " + f("bool-shapes-window.png"), "save-form-png " + f("bool-shapes-form.png"),
                "click BtnOK2", "wait 300",
                "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.stl"), "ok",
                "save-window-png " + f("bool-shapes-after.png"), "save-tree " + f("tree.qvm")]

    def drive(process):
        if not check(wait_for(f("edit-rect.txt"), process), "the editor showed its user input"):
            return
        time.sleep(0.5)
        left, top, width, height = rect(f("edit-rect.txt"))
        xdotool("mousemove", str(left + width // 2), str(top + height // 2))
        xdotool("click", "1")
        time.sleep(0.2)
        xdotool("key", "ctrl+a")
        xdotool("type", "F4")
        time.sleep(0.3)
        open(f("typed"), "w").close()
        if not wait_for(f("ready.txt"), process):
            return
        left, top, width, height = rect(f("view-rect.txt"))
        xdotool("mousemove", str(left + width // 2), str(top + height // 2))
        time.sleep(0.2)
        xdotool("click", "1")
        time.sleep(0.3)
        open(f("clicked"), "w").close()

    start(executable, environment, work, f, commands, drive, seconds=400)
    keep_shots(f, ["bool-shapes-window.png", "bool-shapes-form.png", "bool-shapes-after.png"])
    if check(os.path.exists(f("out.stl")), "Save Model wrote the embossed ball"):
        radii = [math.sqrt(x * x + y * y + z * z) for x, y, z in stl_points(f("out.stl"))]
        check(max(radii) > 10.3, "the letters stand out of the ball (largest radius %.2f)" % max(radii))
        check(max(radii) < 10.5, "by 0.4 mm (largest radius %.2f)" % max(radii))
        os.rename(f("out.stl"), f("first.stl"))
    if check(os.path.exists(f("tree.qvm")), "the tree was saved"):
        check(b"ShellTag\x00\x05\x00F4\x00" in open(f("tree.qvm"), "rb").read(),
              "the typed text is the feature's shell tag in the saved tree")
    start(executable, environment, work, f,
          ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit Bool shapes 1",
           "bool-shapes-materials " + MATERIALS, "ok", "edit Save Model 1", "rebuild", "cancel"])
    if check(os.path.exists(f("out.stl")), "the reopened tree's rebuild wrote out.stl"):
        check(open(f("out.stl"), "rb").read() == open(f("first.stl"), "rb").read(),
              "the reopened tree writes a byte-equal STL")


def main():
    if not os.path.exists(FONT):
        print("fonts-dejavu-core is missing: nothing to check")
        return 0
    return run_in_work("wb_bool_shapes_e2e_", body)


if __name__ == "__main__":
    sys.exit(main())
