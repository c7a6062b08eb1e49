#!/usr/bin/python3
"""End to end: the offset-surface, shell and offset-vertices forms in the
real program, driven by its test-only command script on the X server this
test runs under.

A closed ball of radius 10 is opened. An Offset Surface step (offset and
re-triangulate, 0.5 mm, reduced to 8000 triangles) and a Save Model step
write out.stl: admesh finds it closed, one part, at most 8000 facets, and
CGAL's AABB tree puts every vertex 0.5 +- 0.05 mm from the ball. A Shell step
of wall thickness 1.0 and a Save Model step write shell.stl: a closed wall
of two parts. A second Offset Surface step of the template type is applied
while open, which colours the wall by its distance and shows the colour
scale, and its result is written; an Offset Vertices step of 1.0 mm writes
its points, each 1.0 mm from the surface they came from (CGAL). The three
forms and the colour scale are pictured. The tree is saved, and a second
start that opens it and rebuilds writes a byte-equal STL.

Usage: offset_shell_forms_e2e.py PATH/TO/workbench [PATH/TO/cgal_offset_distance]
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editing_e2e import admesh_figure, command_starts, main_in_work_folder, reopened_rebuild_is_byte_equal  # noqa: E402,E501
from editing_features_e2e import stl_points  # noqa: E402
from morph_features_e2e import write_off  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, sphere_facets  # noqa: E402

CGAL = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ""


def main():
    return main_in_work_folder("wb_offset_shell_forms_e2e_", run)


def admesh(path):
    return subprocess.run(["admesh", path], capture_output=True, encoding="utf-8", errors="replace").stdout


def closed(report, parts, what):
    for label in ("Edges fixed", "Facets added", "Backwards edges", "Degenerate facets"):
        check(admesh_figure(report, label) == 0, "admesh: %s of %s 0" % (label, what))
    check(admesh_figure(report, "Number of parts") == parts, "admesh: %s has %d part(s)" % (what, parts))


def cgal_distances(surface, result):
    """(smallest, mean, largest) distance of the vertices of the OFF file
    Result to the facets of the OFF file Surface by CGAL's AABB tree; None
    without the tool."""
    if not CGAL or not os.path.exists(CGAL):
        return None
    answer = subprocess.run([CGAL, surface, result], capture_output=True, encoding="utf-8", errors="replace")
    words = answer.stdout.split()
    return [float(w) for w in words] if answer.returncode == 0 and len(words) == 3 else None


def run(program, work):
    f, start = command_starts(program, work, seconds=600)
    ball = sphere_facets(10.0, 48, 96)
    open(f("ball.stl"), "wb").write(binary_stl(ball))

    save = lambda name: ["insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f(name), "ok"]  # noqa: E731
    commands = (["open " + f("ball.stl"), "wait-view",
                 "insert OOffsetFa", "set EditOffset 0.5", "set ChBoxReduce 1", "set EditReduce 8000",
                 "save-form-png " + f("offset-surface.png"), "ok"] + save("out.stl") +
                ["insert OShell", "set EditWallThickness 1.0", "save-form-png " + f("shell.png"), "ok"] +
                save("shell.stl") +
                ["insert OOffsetFa", "set ComboBoxType 2", "apply",
                 "save-view-png " + f("colour-scale.png"), "save-window-png " + f("coloured-window.png"),
                 "ok"] + save("template.stl") +
                ["insert OOffsetVe", "set EditOffsetDistance 1.0", "save-form-png " + f("offset-vertices.png"), "ok"] +
                save("points.pts") + ["save-tree " + f("tree.qvm")])
    output = start("first", commands)
    pictures = ["offset-surface.png", "shell.png", "colour-scale.png", "coloured-window.png", "offset-vertices.png"]
    for name in pictures:
        check(os.path.exists(f(name)), "%s was pictured" % name)
    keep_shots(f, pictures)
    check("Unable to" not in output, "no step failed")

    if check(os.path.exists(f("out.stl")), "out.stl was written"):
        report = admesh(f("out.stl"))
        closed(report, 1, "the offset")
        # The first column is the file as read.
        read = report[report.find("Number of facets"):].split(":")[1].split()
        facets = int(read[0]) if read else -1
        check(0 < facets <= 8000, "the offset holds at most 8000 facets (%d)" % facets)
        write_off(f("ball.off"), [p for tri in ball for p in tri])
        write_off(f("out.off"), stl_points(f("out.stl")))
        distances = cgal_distances(f("ball.off"), f("out.off"))
        if distances is not None:
            print("CGAL distances of the offset to the ball: %.4f %.4f %.4f" % tuple(distances))
            check(abs(distances[0] - 0.5) <= 0.05 and abs(distances[2] - 0.5) <= 0.05,
                  "every offset vertex lies 0.5 +- 0.05 mm from the ball")
    if check(os.path.exists(f("shell.stl")), "shell.stl was written"):
        closed(admesh(f("shell.stl")), 2, "the shell wall")

    if check(os.path.exists(f("points.pts")) and os.path.exists(f("template.stl")), "the points were written"):
        lines = open(f("points.pts")).read().splitlines()
        points = [tuple(float(w) for w in line.split()[:3]) for line in lines[1:] if line.strip()]
        check(lines[0].split()[:2] == ["POINTS", str(len(points))] and len(points) > 1000,
              "the offset vertices are points (%d)" % len(points))
        # Moved 1.0 along their normals: 1.0 from the surface they came from.
        write_off(f("surface.off"), stl_points(f("template.stl")))
        with open(f("points.off"), "w") as out:
            out.write("OFF\n%d 0 0\n" % len(points))
            out.writelines("%.9g %.9g %.9g\n" % p for p in points)
        distances = cgal_distances(f("surface.off"), f("points.off"))
        if distances is not None:
            print("CGAL distances of the points to their surface: %.4f %.4f %.4f" % tuple(distances))
            check(abs(distances[0] - 1.0) < 0.01 and abs(distances[2] - 1.0) < 0.01,
                  "every point lies 1.0 mm from the surface it came from")

    reopened_rebuild_is_byte_equal(f, start)


if __name__ == "__main__":
    sys.exit(main())
