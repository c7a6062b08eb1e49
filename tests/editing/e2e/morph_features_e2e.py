#!/usr/bin/python3
"""End to end: the morph, warp, average-model and teeth-registration feature
objects in the real program, driven by its test-only command script on the X
server this test runs under. Each destination is linked by a real click
(xdotool) on its tree item while the editor is open, as the tree's drop does.

Morph: a sphere and an ellipsoid are opened into one document; the morph is
inserted behind the sphere and linked to the ellipsoid; Save Model writes the
result: its facet count and welded vertex count are the sphere's, and CGAL's
AABB tree finds every vertex within 0.1 of the ellipsoid.

Warp: two spheres, the second 30 to the right; five guide pairs are picked
with real clicks (source on the first, target on the second); Save Model
writes the warped sphere: CGAL finds it on the second sphere within 0.5.

Average: three files of the sphere scaled by 0.9, 1.0 and 1.1 and a missing
one are added; Save Model writes the mean: numpy finds every vertex within
0.05 of radius 10; the tree is saved, reopened and rebuilt into the same STL.

Teeth: an arch with two stumps and two tooth scans of them, moved; the arch
point of each tooth is picked with a real click; Save Model writes the merge:
numpy finds every tooth vertex in it and the arch outside the teeth's boxes
kept. The reopened tree has no points ("No point picked for"); its files added
again and picked again, it rebuilds into the same merge (the picked points
are not stored, and the reopened view picks them through other pixels).

The four editors are pictured.

Usage: morph_features_e2e.py PATH/TO/workbench PATH/TO/cgal_offset_distance
"""

import math
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "e2e"))
from workbench_e2e import (binary_stl, check, keep_shots, program_copy, read_rect, run_in_work,  # noqa: E402
                           run_script, sphere_facets, wait_for, xdotool)
from editing_features_e2e import stl_points  # noqa: E402

PYTHON = "/usr/bin/python3"


def main():
    program = os.path.abspath(sys.argv[1])
    cgal = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ""

    def body(work):
        run_morph(program, cgal, os.path.join(work, "morph"))
        run_warp(program, cgal, os.path.join(work, "warp"))
        run_average(program, os.path.join(work, "average"))
        run_teeth(program, os.path.join(work, "teeth"))
    return run_in_work("wb_morph_features_e2e_", body)


def start(executable, environment, work, f, commands, drive=None, seconds=300):
    open(f("script.txt"), "w").write("\n".join(["wait-activation"] + commands + ["answer no", "quit", ""]))
    process, output = run_script(executable, environment, work, f, drive or (lambda process: None), seconds,
                                 "the program ended in time")
    check(process.returncode == 0, "the program exited with 0 (got %s)" % process.returncode)
    return output


def click_item(f, rect_file, process):
    """A real left click on the tree item whose rectangle the script wrote."""
    if not check(wait_for(f(rect_file), process), "the script gave the tree item's place (%s)" % rect_file):
        return False
    time.sleep(0.5)
    left, top, width, height = read_rect(f(rect_file))
    xdotool("mousemove", str(left + width // 2), str(top + height // 2))
    time.sleep(0.2)
    xdotool("click", "1")
    time.sleep(0.4)
    return True


def click_points(f, names, process):
    """Real left clicks where the script said each point shows."""
    for name in names:
        if not check(wait_for(f(name), process), "the script gave the place of %s" % name):
            return False
        x, y = [int(v) for v in open(f(name)).read().split()]
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.2)
        xdotool("click", "1")
        time.sleep(0.4)
    return True


def touch(f, name):
    open(f(name), "w").close()


def welded(points):
    index, vertices, facets = {}, [], []
    for k in range(0, len(points), 3):
        corners = []
        for p in points[k:k + 3]:
            key = tuple(round(c, 5) for c in p)
            if key not in index:
                index[key] = len(vertices)
                vertices.append(p)
            corners.append(index[key])
        facets.append(corners)
    return vertices, facets


def write_off(path, points):
    vertices, facets = welded(points)
    with open(path, "w") as out:
        out.write("OFF\n%d %d 0\n" % (len(vertices), len(facets)))
        for v in vertices:
            out.write("%.9g %.9g %.9g\n" % tuple(v))
        for c in facets:
            out.write("3 %d %d %d\n" % tuple(c))


def cgal_largest(cgal, f, surface_points, result_points):
    """CGAL's largest distance from the result's vertices to the surface;
    None without the tool."""
    if not cgal or not os.path.exists(cgal):
        return None
    write_off(f("surface.off"), surface_points)
    write_off(f("result.off"), result_points)
    answer = subprocess.run([cgal, f("surface.off"), f("result.off")], capture_output=True, encoding="utf-8", errors="replace")
    words = answer.stdout.split()
    return float(words[2]) if answer.returncode == 0 and len(words) == 3 else None


def facet_points(facets):
    return [p for tri in facets for p in tri]


def numpy(script, *arguments):
    answer = subprocess.run([PYTHON, "-c", script, *arguments], capture_output=True, encoding="utf-8", errors="replace")
    check(answer.returncode == 0, "numpy ran (%s)" % answer.stderr.strip()[-200:])
    return [float(w) for w in answer.stdout.split()]


def write_points(path, points):
    with open(path, "w") as out:
        for p in points:
            out.write("%.9g %.9g %.9g\n" % tuple(p))


def shots_exist(f, shots):
    keep_shots(f, shots)
    for picture in shots:
        check(os.path.exists(f(picture)), "%s was pictured" % picture)


# ---- Morph


def run_morph(program, cgal, work):
    os.makedirs(work)
    executable, environment, f = program_copy(program, work)
    sphere = sphere_facets(10.0, 16, 32)
    ellipsoid = [tuple((p[0] * 1.2, p[1], p[2] * 0.8) for p in tri) for tri in sphere_facets(10.0, 16, 32)]
    open(f("sphere.stl"), "wb").write(binary_stl(sphere))
    open(f("ellipsoid.stl"), "wb").write(binary_stl(ellipsoid))
    commands = ["open " + f("sphere.stl"), "wait-view", "answer no", "open " + f("ellipsoid.stl"), "wait-view",
                "wait-splash", "zoom-all", "expand-all", "select Model 1", "insert OMorph",
                "item-rect " + f("rect.txt") + " Model 2", "wait-file " + f("dropped"),
                "save-form-png " + f("morph.png"), "apply", "ok", "select Model 3", "insert OSaveModel",
                "set ChBoxOverWrite 1", "set EditFileName " + f("morph-out.stl"), "ok",
                "tree-text " + f("tree.txt")]

    def drive(process):
        if click_item(f, "rect.txt", process):
            touch(f, "dropped")

    output = start(executable, environment, work, f, commands, drive)
    shots_exist(f, ["morph.png"])
    check("Morph error:" not in output, "the morph raised nothing")
    if not check(os.path.exists(f("morph-out.stl")), "Save Model wrote the morph"):
        return
    result = stl_points(f("morph-out.stl"))
    vertices, facets = welded(result)
    sphere_vertices, _ = welded(facet_points(sphere))
    check(len(facets) == len(sphere) and len(vertices) == len(sphere_vertices),
          "the morph keeps the sphere's %d facets and %d vertices (%d, %d)"
          % (len(sphere), len(sphere_vertices), len(facets), len(vertices)))
    far = cgal_largest(cgal, f, facet_points(ellipsoid), result)
    if far is not None:
        check(far < 0.1, "CGAL: every vertex within 0.1 of the ellipsoid (%.4f)" % far)


# ---- Warp


WARP_SOURCES = [(0, 0, 10), (6, 0, 8), (0, 6, 8), (-6, -3, 7.416), (3, -7, 6.481)]


def run_warp(program, cgal, work):
    os.makedirs(work)
    executable, environment, f = program_copy(program, work)
    sphere = sphere_facets(10.0, 24, 48)
    shifted = [tuple((p[0] + 30, p[1], p[2]) for p in tri) for tri in sphere]
    open(f("sphere.stl"), "wb").write(binary_stl(sphere))
    open(f("target.stl"), "wb").write(binary_stl(shifted))
    commands = ["open " + f("sphere.stl"), "wait-view", "answer no", "open " + f("target.stl"), "wait-view",
                "wait-splash", "zoom-all", "expand-all", "select Model 1", "insert OWarp",
                "item-rect " + f("rect.txt") + " Model 2", "wait-file " + f("dropped"), "wait 300"]
    names = []
    for i, p in enumerate(WARP_SOURCES):
        for end, q in (("s", p), ("t", (p[0] + 30, p[1], p[2]))):
            names.append("point-%d%s.txt" % (i, end))
            commands.append("view-point %s %g %g %g" % (f(names[-1]), q[0], q[1], q[2]))
    commands += ["wait-file " + f("picked"), "save-form-png " + f("warp.png"), "apply", "ok", "select Model 3",
                 "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("warp-out.stl"), "ok"]

    def drive(process):
        if click_item(f, "rect.txt", process):
            touch(f, "dropped")
            if click_points(f, names, process):
                touch(f, "picked")

    output = start(executable, environment, work, f, commands, drive)
    shots_exist(f, ["warp.png"])
    check("Warp error:" not in output, "the warp raised nothing")
    if not check(os.path.exists(f("warp-out.stl")), "Save Model wrote the warp"):
        return
    result = stl_points(f("warp-out.stl"))
    centre = [sum(p[k] for p in result) / len(result) for k in range(3)]
    check(abs(centre[0] - 30) < 0.5 and abs(centre[1]) < 0.5 and abs(centre[2]) < 0.5,
          "the warp carried the sphere onto the second one (centre %s)" % ", ".join("%.3f" % c for c in centre))
    far = cgal_largest(cgal, f, facet_points(shifted), result)
    if far is not None:
        check(far < 0.5, "CGAL: every warped vertex within 0.5 of the second sphere (%.4f)" % far)


# ---- Average


def run_average(program, work):
    os.makedirs(work)
    executable, environment, f = program_copy(program, work)
    sphere = sphere_facets(10.0, 16, 32)
    open(f("sphere.stl"), "wb").write(binary_stl(sphere))
    files = []
    for name, factor in (("small.stl", 0.9), ("same.stl", 1.0), ("large;1.stl", 1.1)):
        open(f(name), "wb").write(binary_stl([tuple(tuple(c * factor for c in p) for p in tri) for tri in sphere]))
        files.append(f(name))
    files.insert(1, f("missing.stl"))
    commands = ["open " + f("sphere.stl"), "wait-view", "wait-splash", "zoom-all", "expand-all", "select Model 1",
                "insert OAverageModel", "set TntCheckBoxPreregister 0", "open-files " + "|".join(files),
                "click TntButtonAdd", "apply", "save-form-png " + f("average.png"), "ok", "select Model 2",
                "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("average-out.stl"), "ok",
                "save-tree " + f("tree.qvm")]
    output = start(executable, environment, work, f, commands)
    shots_exist(f, ["average.png"])
    check("Morph error:" not in output, "the average raised nothing")
    if not check(os.path.exists(f("average-out.stl")), "Save Model wrote the average"):
        return
    write_points(f("average.txt"), stl_points(f("average-out.stl")))
    worst = numpy("import sys, numpy as np; p = np.loadtxt(sys.argv[1]); "
                  "print(np.max(np.abs(np.linalg.norm(p, axis=1) - 10)))", f("average.txt"))
    check(bool(worst) and worst[0] < 0.05, "numpy: the mean lies within 0.05 of radius 10 (%s)" % worst)
    if not check(os.path.exists(f("tree.qvm")), "the tree was saved"):
        return
    os.rename(f("average-out.stl"), f("average-first.stl"))
    start(executable, environment, work, f,
          ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit Average Model 1",
           "save-form-png " + f("average-reopened.png"), "apply", "cancel", "edit Save Model 1", "rebuild",
           "cancel"])
    shots_exist(f, ["average-reopened.png"])
    if check(os.path.exists(f("average-out.stl")), "the reopened tree's rebuild wrote the average"):
        check(open(f("average-out.stl"), "rb").read() == open(f("average-first.stl"), "rb").read(),
              "the reopened average writes a byte-equal STL")


# ---- Teeth


def cast_height(x, z):
    q = (x / 3.5) ** 2 + (z / 2.5) ** 2
    return 7 * math.exp(-q * q) + 1.0 * math.exp(-((x - 1.5) ** 2 + (z - 1) ** 2))


def arch_height(x, z):
    return cast_height(x - 6, z) + cast_height(-(x + 6), z)


def height_field(keep, half, step, motion=None):
    n = int(round(2 * half / step)) + 1
    grid = {}
    for i in range(n):
        for j in range(n):
            x, z = -half + i * step, -half + j * step
            y = arch_height(x, z)
            if keep(x, z, y):
                grid[i, j] = motion((x, y, z)) if motion else (x, y, z)
    facets = []
    for i in range(n - 1):
        for j in range(n - 1):
            a, b, c, d = grid.get((i, j)), grid.get((i + 1, j)), grid.get((i + 1, j + 1)), grid.get((i, j + 1))
            if a and c and b:
                facets.append((a, c, b))
            if a and d and c:
                facets.append((a, d, c))
    return facets


def small_motion(angle, shift):
    """A turn about y by Angle degrees and a shift."""
    s, c = math.sin(math.radians(angle)), math.cos(math.radians(angle))
    return lambda p: (c * p[0] + s * p[2] + shift[0], p[1] + shift[1], -s * p[0] + c * p[2] + shift[2])


TEETH_POINTS = [(-6.0, 2.0), (6.0, 2.0)]


def run_teeth(program, work):
    os.makedirs(work)
    executable, environment, f = program_copy(program, work)
    arch = height_field(lambda x, z, y: True, 12, 0.4)
    left = height_field(lambda x, z, y: y > 0.5 and x < 0, 12, 0.3, small_motion(3, (0.3, 0.2, -0.2)))
    right = height_field(lambda x, z, y: y > 0.5 and x > 0, 12, 0.3, small_motion(-2, (-0.2, 0.1, 0.3)))
    left_place = height_field(lambda x, z, y: y > 0.5 and x < 0, 12, 0.3)
    right_place = height_field(lambda x, z, y: y > 0.5 and x > 0, 12, 0.3)
    open(f("arch.stl"), "wb").write(binary_stl(arch))
    open(f("tooth 1.stl"), "wb").write(binary_stl(left))
    open(f("tooth 2.stl"), "wb").write(binary_stl(right))
    names = ["arch-point-%d.txt" % i for i in range(2)]

    def pick_commands(prefix):
        commands = []
        for i, (x, z) in enumerate(TEETH_POINTS):
            commands += ["set TntListBox1 %d" % i,
                         "view-point %s %g %g %g" % (f(prefix + names[i]), x, arch_height(x, z), z),
                         "wait-file " + f(prefix + "clicked-%d" % i)]
        return commands

    def drive_picks(prefix):
        def drive(process):
            for i in range(2):
                if not click_points(f, [prefix + names[i]], process):
                    return
                touch(f, prefix + "clicked-%d" % i)
        return drive

    commands = ["open " + f("arch.stl"), "wait-view", "wait-splash", "zoom-all", "expand-all", "select Model 1",
                "insert OTeethRegisterFeature", "open-files " + f("tooth 1.stl") + "|" + f("tooth 2.stl"),
                "click TntButtonAdd", "wait 300"] + pick_commands("first-") + [
                "apply", "save-form-png " + f("teeth.png"), "save-window-png " + f("teeth-window.png"), "ok",
                "select Model 2", "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("teeth-out.stl"),
                "ok", "save-tree " + f("tree.qvm")]
    output = start(executable, environment, work, f, commands, drive_picks("first-"))
    shots_exist(f, ["teeth.png", "teeth-window.png"])
    check("Morph error:" not in output, "the teeth registration raised nothing")
    if not check(os.path.exists(f("teeth-out.stl")), "Save Model wrote the merged arch"):
        return
    write_points(f("arch.txt"), welded(facet_points(arch))[0])
    write_points(f("left.txt"), welded(facet_points(left_place))[0])
    write_points(f("right.txt"), welded(facet_points(right_place))[0])
    write_points(f("out.txt"), welded(stl_points(f("teeth-out.stl")))[0])
    answer = numpy("""
import sys, numpy as np
arch, left, right, out = (np.loadtxt(a) for a in sys.argv[1:5])
def nearest(points):
    return np.array([np.min(np.linalg.norm(out - p, axis=1)) for p in points])
outside = np.ones(len(arch), dtype=bool)
for t in (left, right):
    lo, hi = t.min(axis=0) - 2, t.max(axis=0) + 2
    outside &= ~np.all((arch >= lo) & (arch <= hi), axis=1)
print(int(outside.sum()), np.max(nearest(arch[outside])), np.max(nearest(left)), np.max(nearest(right)))
""", f("arch.txt"), f("left.txt"), f("right.txt"), f("out.txt"))
    if check(len(answer) == 4, "numpy answered"):
        check(answer[0] > 1000 and answer[1] < 1e-4,
              "numpy: the %d arch vertices outside the teeth's boxes are kept (%.2g)" % (answer[0], answer[1]))
        # The tooth scans were moved away from their places; the local
        # registration puts them back to within its residual.
        check(answer[2] < 0.1 and answer[3] < 0.1,
              "numpy: every tooth vertex is in the output, in its place within 0.1 (%.3f, %.3f)"
              % (answer[2], answer[3]))
    if not check(os.path.exists(f("tree.qvm")), "the tree was saved"):
        return
    os.rename(f("teeth-out.stl"), f("teeth-first.stl"))
    output = start(executable, environment, work, f,
                   ["open-tree " + f("tree.qvm"), "wait-view", "wait-splash", "zoom-all", "expand-all",
                    "edit Teeth Register 1", "apply", "wait 300", "click TntButtonClear",
                    "open-files " + f("tooth 1.stl") + "|" + f("tooth 2.stl"), "click TntButtonAdd",
                    "wait 300"] + pick_commands("again-") +
                   ["apply", "ok", "edit Save Model 1", "rebuild", "cancel"], drive_picks("again-"))
    check("Morph error:No point picked for " + f("tooth 1.stl") in output,
          "the reopened tree without points says which file has none")
    if not check(os.path.exists(f("teeth-out.stl")), "the reopened tree, picked again, wrote the merged arch"):
        return
    # The reopened tree's view is zoomed otherwise, so the same places are
    # picked through other pixels: the seeds, and so the registrations,
    # differ by a fraction of a pixel. An arch vertex at a tooth region's
    # edge may then stay in one merge and not in the other: the vertices
    # that the counts' allowance lets differ have no partner, the rest must
    # lie within 0.1.
    write_points(f("first.txt"), welded(stl_points(f("teeth-first.stl")))[0])
    write_points(f("again.txt"), welded(stl_points(f("teeth-out.stl")))[0])
    answer = numpy("""
import sys, numpy as np
a, b = np.loadtxt(sys.argv[1]), np.loadtxt(sys.argv[2])
spare = int(0.005 * len(a))
d = np.sort([np.min(np.linalg.norm(b - p, axis=1)) for p in a])
print(len(a), len(b), d[len(d) - 1 - spare], int(np.sum(d >= 0.1)))
""", f("first.txt"), f("again.txt"))
    if check(len(answer) == 4, "numpy answered"):
        check(abs(answer[0] - answer[1]) <= 0.005 * answer[0] and answer[2] < 0.1,
              "the reopened and picked again tree gives the same merge (%d and %d vertices, all but %d within %.3f)"
              % (answer[0], answer[1], answer[3], answer[2]))


if __name__ == "__main__":
    sys.exit(main())
