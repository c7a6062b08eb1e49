#!/usr/bin/python3
"""End to end: the "View 2D slice" presentation in the real program (the
plain workbench), driven by its test-only command script.

A ball is opened, the Primitives toolbar's button inserts the slice view
and Default places the three profile points: the view shows the
translucent disc and, at its bottom right, the transparent 2-D window with
the profile. "Save as DXF" writes the profile through the save dialog;
ezdxf reads and audits it. The tree is saved; a second start opens it: the
same profile points give a second file equal to the first, and the offset
label reads the same.

Usage: p2dslice_e2e.py PATH/TO/workbench
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
from workbench_e2e import binary_stl, check, keep_shots, read_png, read_rect, run_in_work, sphere_facets  # noqa: E402
from editing_features_e2e import start  # noqa: E402

RADIUS = 10.0
FORM = "View 2D slice1"


def audit(path):
    """(errors, polylines, vertices) as ezdxf reads the file."""
    out = subprocess.run(
        ["/usr/bin/python3", "-c",
         "import sys, ezdxf; d = ezdxf.readfile(sys.argv[1]); a = d.audit(); "
         "p = [e for e in d.modelspace() if e.dxftype() == 'POLYLINE']; "
         "print(len(a.errors), len(p), sum(len(list(e.vertices)) for e in p))", path],
        capture_output=True, text=True)
    words = out.stdout.split()
    return tuple(int(w) for w in words) if len(words) == 3 else (-1, -1, -1)


def main():
    program = os.path.abspath(sys.argv[1])
    return run_in_work("wb_p2dslice_e2e_", lambda work: run(program, work))


def run(program, work):
    from workbench_e2e import program_copy
    executable, environment, f = program_copy(program, work)
    open(f("ball.stl"), "wb").write(binary_stl(sphere_facets(RADIUS, 48, 96)))
    start(executable, environment, work, f,
          ["open " + f("ball.stl"), "wait-view", "zoom-all", "wait 300",
           "toolbar-click BtnP2DSlice", "wait 500",
           "click btnDefault", "wait 500",
           "view-rect " + f("view.txt"),
           "save-view-png " + f("slice.png"),
           "control-state " + f("offset-first.txt") + " lblOffset",
           "dialog-answer - file=" + f("first.dxf"),
           "click btnSave", "wait 500",
           "save-tree " + f("slice.qvm"),
           "click btnClear", "wait 300",
           "save-view-png " + f("cleared.png")])
    keep_shots(f, ["slice.png", "cleared.png"])

    if check(os.path.exists(f("slice.png")) and os.path.exists(f("view.txt")), "the view was pictured"):
        width, height, rows = read_png(f("slice.png"))
        teal = sum(1 for y in range(0, height // 2, 2) for x in range(0, width, 2)
                   if rows[y][x][1] > rows[y][x][0] + 30 and rows[y][x][2] > rows[y][x][0] + 15)
        check(teal > 200, "the translucent disc tints the view (%d pixels)" % teal)
        # The 2-D window: its grey panel fills the bottom right corner, with
        # the profile's dark line on it.
        corner = [rows[y][x] for y in range(height * 3 // 4, height - 4) for x in range(width * 3 // 4, width - 4)]
        grey = sum(1 for r, g, b in corner if abs(r - b) < 30 and abs(r - g) < 30 and 150 < r < 245)
        check(grey > len(corner) // 2, "the 2-D window stands at the bottom right (%d of %d)" % (grey, len(corner)))
        # Clear takes the profile away: its line is grey, darker than what
        # shows there without it.
        _, _, cleared = read_png(f("cleared.png"))
        line = 0
        for y in range(height // 2, height - 4):
            for x in range(width // 2, width - 4):
                r, g, b = rows[y][x]
                if max(r, g, b) - min(r, g, b) < 16 and sum(cleared[y][x]) - (r + g + b) > 90:
                    line += 1
        check(line > 30, "the profile shows in the 2-D window (%d pixels of its line)" % line)
    if not check(os.path.exists(f("first.dxf")), "Save as DXF wrote the profile"):
        return
    errors, polylines, vertices = audit(f("first.dxf"))
    check(errors == 0 and polylines == 1 and vertices > 20,
          "ezdxf reads one audited polyline (%d errors, %d polylines, %d vertices)" % (errors, polylines, vertices))

    start(executable, environment, work, f,
          ["open-tree " + f("slice.qvm"), "wait-view", "expand-all", "wait 300",
           "edit " + FORM, "wait 800",
           "control-state " + f("offset-second.txt") + " lblOffset",
           "dialog-answer - file=" + f("second.dxf"),
           "click btnSave", "wait 500"])
    if check(os.path.exists(f("second.dxf")), "the reopened tree saved its profile"):
        check(open(f("second.dxf"), "rb").read() == open(f("first.dxf"), "rb").read(),
              "the reopened tree keeps the three profile points: an equal file")
    if check(os.path.exists(f("offset-second.txt")), "the offset label was read"):
        check(open(f("offset-second.txt")).read() == open(f("offset-first.txt")).read(),
              "the offset label reads the same (%r)" % open(f("offset-second.txt")).read())


if __name__ == "__main__":
    sys.exit(main())
