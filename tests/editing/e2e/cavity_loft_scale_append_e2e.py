#!/usr/bin/python3
"""End to end: the cavity, loft, scale and append forms in the real
program, driven by its test-only command script, with their links dropped
by real clicks (xdotool) on the tree items while the form is open.

One document holds a ball 20 mm across, a cube, a cylinder with a band
missing and a small box, each read by a file source. The cavity takes the cube and cuts the ball by
"And", "Or" and "Sub": each result has the volume of CGAL's corefinement
within 1 % and is closed for admesh. The loft bridges the cylinder's gap
into one closed surface by both types. The scale form scales the box by 2
about (1, 0, 0), swaps its normals and mirrors it (Open3D's signed volume
says which way its facets face). The append form adds the cylinder and the
box to the cube (admesh counts the facets). A Save Model step behind each
form writes its result. The tree is saved; a second start opens it and
rebuilds every Save Model step into the same bytes. The four forms are
pictured, the cavity and the loft again after the reopening.

Usage: cavity_loft_scale_append_e2e.py PATH/TO/workbench PATH/TO/cgal_boolean
"""

import math
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editing_e2e import admesh_figure, main_in_work_folder  # noqa: E402
from transform_e2e import admesh_bounds, admesh_report, admesh_volume, box_facets, stl_corners  # noqa: E402
from workbench_e2e import (binary_stl, check, click_at, keep_shots, program_copy, read_rect,  # noqa: E402
                           run_script, sphere_facets, wait_for, xdotool)

PYTHON = "/usr/bin/python3"
CUBE = (3.37, -2.21, -4.13, 15.37, 9.79, 7.87)
BOX = (0.0, 0.0, 1.0, 4.0, 2.0, 3.0)


def gapped_cylinder(radius=5.0, segments=24):
    """A cylinder about the z axis from -10 to 10 with flat ends and without
    its band between -2 and 2: two cups whose open rims face each other."""
    facets = []

    def ring(z):
        return [(radius * math.cos(2 * math.pi * i / segments), radius * math.sin(2 * math.pi * i / segments), z)
                for i in range(segments)]

    for end, rim in ((-10.0, -2.0), (10.0, 2.0)):
        rings = [ring(end + (rim - end) * k / 4) for k in range(5)]
        up = rim > end
        centre = (0.0, 0.0, end)
        for i in range(segments):
            j = (i + 1) % segments
            a, b = rings[0][i], rings[0][j]
            facets.append((centre, a, b) if not up else (centre, b, a))
            for k in range(4):
                lo, hi = (rings[k], rings[k + 1]) if up else (rings[k + 1], rings[k])
                facets += [(lo[i], lo[j], hi[j]), (lo[i], hi[j], hi[i])]
    return facets


def stl_to_off(stl, off):
    """The STL's facets with corners closer than 1e-5 welded (the sphere's
    seam and poles differ in their last bits), as an OFF file."""
    corners = stl_corners(stl)
    index, points, faces = {}, [], []
    for k in range(0, len(corners), 3):
        face = []
        for p in corners[k:k + 3]:
            key = tuple(round(c, 5) for c in p)
            if key not in index:
                index[key] = len(points)
                points.append(p)
            face.append(index[key])
        faces.append(face)
    with open(off, "w") as out:
        out.write("OFF\n%d %d 0\n" % (len(points), len(faces)))
        out.writelines("%.9g %.9g %.9g\n" % p for p in points)
        out.writelines("3 %d %d %d\n" % tuple(face) for face in faces)


def facet_count(report):
    """The facets admesh read, before its repairs."""
    line = report[report.find("Number of facets"):].split("\n")[0]
    numbers = [int(w) for w in line.replace(":", " ").split() if w.isdigit()]
    return numbers[0] if numbers else -1


def closed(report, what):
    for label in ("Edges fixed", "Facets added", "Backwards edges"):
        check(admesh_figure(report, label) == 0, "admesh: %s, %s 0" % (what, label))
    check(admesh_figure(report, "Number of parts") == 1, "admesh: %s is one part" % what)


def signed_volume(path):
    """The volume Open3D's triangles enclose with their winding: positive
    when they face outwards."""
    script = ("import sys, numpy, open3d\n"
              "m = open3d.io.read_triangle_mesh(sys.argv[1])\n"
              "v, t = numpy.asarray(m.vertices), numpy.asarray(m.triangles)\n"
              "a, b, c = v[t[:, 0]], v[t[:, 1]], v[t[:, 2]]\n"
              "print(float(numpy.einsum('ij,ij->i', a, numpy.cross(b, c)).sum() / 6))\n")
    said = subprocess.run([PYTHON, "-c", script, path], capture_output=True, encoding="utf-8", errors="replace")
    try:
        return float(said.stdout)
    except ValueError:
        return float("nan")


def main():
    return main_in_work_folder("wb_cavity_loft_e2e_", run)


def run(program, work):
    cgal_boolean = os.path.abspath(sys.argv[2])
    executable, environment, f = program_copy(program, work)
    open(f("ball.stl"), "wb").write(binary_stl(sphere_facets(10.0, 24, 48)))
    open(f("cube.stl"), "wb").write(binary_stl(box_facets(*CUBE)))
    open(f("tube.stl"), "wb").write(binary_stl(gapped_cylinder()))
    open(f("box.stl"), "wb").write(binary_stl(box_facets(*BOX)))
    drops = []

    def drop(caption, form):
        """The commands that let the driver click the tree item Caption
        while the form titled Form is open."""
        n = len(drops)
        drops.append((caption, form))
        return ["item-rect %s %s" % (f("rect-%d.txt" % n), caption), "wait-file " + f("dropped-%d" % n), "wait 300"]

    def save(name):
        return ["insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f(name), "ok"]

    def again(step, name, change):
        """Save Model Step takes the new name before Change alters its form,
        and writes once the change is made."""
        return (["edit Save Model %d" % step, "set EditFileName " + f(name), "cancel"] + change +
                ["edit Save Model %d" % step, "rebuild", "cancel"])

    # The cavity and the loft take model nodes of the older design: the
    # files come in as source forms.
    commands = ["open-source " + f("ball.stl"), "wait-view", "wait-splash"]
    for name in ("cube.stl", "tube.stl", "box.stl"):
        commands += ["answer no", "open-source " + f(name), "wait-view"]
    # Model 1 the ball, 2 the cube, 3 the cylinder, 4 the box.
    commands += ["select Model 1", "insert OCavity", "set ComboBoxType 0"] + drop("Model 2", "Cavity")
    commands += ["save-form-png " + f("cavity.png"), "set TC1 2", "save-form-png " + f("cavity-ha1.png"),
                 "set TC1 1", "save-form-png " + f("cavity-general.png"), "set TC1 0", "ok",
                 "select Cavity 1"] + save("and.stl")
    commands += again(1, "or.stl", ["edit Cavity 1", "set ComboBoxType 1", "ok"])
    commands += again(1, "cavity.stl", ["edit Cavity 1", "set ComboBoxType 2", "ok"])
    commands += ["select Model 3", "insert OLoft", "set TC1 2"] + drop("Model 1", "Loft feature")
    commands += ["save-form-png " + f("loft-references.png"), "set TC1 0", "save-form-png " + f("loft.png"), "ok",
                 "select Loft 1"] + save("loft-spline.stl")
    commands += again(2, "loft.stl", ["edit Loft 1", "set ComboBoxLoftType 1", "ok"])
    commands += ["select Model 4", "insert OScale", "set ComboBoxType 2", "set EditScaleFactor 2",
                 "set EditOriginX 1", "save-form-png " + f("scale.png"), "ok", "select Scale 1"] + save("scale.stl")
    commands += again(3, "swap.stl", ["edit Scale 1", "set ComboBoxType 3", "ok"])
    commands += again(3, "mirror.stl", ["edit Scale 1", "set ComboBoxType 4", "ok"])
    commands += ["select Model 2", "insert OAppend"] + drop("Model 3", "OAppendFeatureForm") + drop("Model 4", "OAppendFeatureForm")
    commands += ["save-form-png " + f("append.png"), "ok", "select Append 1"] + save("append.stl")
    commands += ["tree-text " + f("items.txt"), "save-tree " + f("tree.qvm")]
    open(f("script.txt"), "w").write("\n".join(["wait-activation"] + commands + ["quit", ""]))

    def drive(process):
        for n, (caption, form) in enumerate(drops):
            if not check(wait_for(f("rect-%d.txt" % n), process, 240), "the script showed %s" % caption):
                return
            time.sleep(0.5)
            # The form opens over the top of the tree: it moves aside first.
            found = subprocess.run(["xdotool", "search", "--name", "^%s$" % form], capture_output=True, encoding="utf-8", errors="replace")
            for window in found.stdout.split():
                xdotool("windowmove", window, "700", "450")
            time.sleep(0.5)
            click_at(read_rect(f("rect-%d.txt" % n)))
            time.sleep(0.5)
            open(f("dropped-%d" % n), "w").close()

    process, output = run_script(executable, environment, work, f, drive, 600, "the first start ended in time")
    check(process.returncode == 0, "the first start exited with 0 (got %s)" % process.returncode)
    check("] done, 0 failed" in output, "every command of the first start ran")
    check("Unable to" not in output, "no step failed")
    shots = ["cavity.png", "cavity-ha1.png", "cavity-general.png", "loft.png", "loft-references.png", "scale.png",
             "append.png"]
    keep_shots(f, shots)
    for shot in shots:
        check(os.path.exists(f(shot)), "%s was pictured" % shot)

    # The cavity beside CGAL's corefinement of the same two meshes.
    stl_to_off(f("ball.stl"), f("ball.off"))
    stl_to_off(f("cube.stl"), f("cube.off"))
    said = subprocess.run([cgal_boolean, f("ball.off"), f("cube.off")], capture_output=True, encoding="utf-8", errors="replace").stdout.split()
    if check(len(said) == 3, "CGAL's three volumes (%s)" % said):
        union, difference, intersection = [float(v) for v in said]
        for name, theirs in (("and.stl", intersection), ("or.stl", union), ("cavity.stl", difference)):
            if not check(os.path.exists(f(name)), "%s was written" % name):
                continue
            report = admesh_report(f(name))
            ours = admesh_volume(report)
            check(abs(ours - theirs) < 0.01 * theirs, "%s: volume %.2f, CGAL's %.2f" % (name, ours, theirs))
            closed(report, name)

    for name in ("loft-spline.stl", "loft.stl"):
        if check(os.path.exists(f(name)), "%s was written" % name):
            report = admesh_report(f(name))
            closed(report, name)
            check(facet_count(report) > len(gapped_cylinder()), "%s bridged the gap" % name)

    if check(os.path.exists(f("scale.stl")), "scale.stl was written"):
        report = admesh_report(f("scale.stl"))
        check(abs(admesh_volume(report) - 8 * 16) < 1e-3, "scaled by 2: eight times the volume")
        expected = [1 + 2 * (BOX[0] - 1), 1 + 2 * (BOX[3] - 1), 0, 4, 2, 6]
        check(max(abs(a - b) for a, b in zip(admesh_bounds(report), expected)) < 1e-4,
              "scaled about (1, 0, 0): %s" % admesh_bounds(report))
    if check(os.path.exists(f("swap.stl")), "swap.stl was written"):
        check(sorted(stl_corners(f("swap.stl"))) == sorted(stl_corners(f("box.stl"))), "swapping moved no vertex")
        check(abs(signed_volume(f("swap.stl")) + 16) < 1e-3, "Open3D: the swapped facets face inwards")
    if check(os.path.exists(f("mirror.stl")), "mirror.stl was written"):
        mirrored = sorted((x, y, -z) for x, y, z in stl_corners(f("box.stl")))
        check(sorted(stl_corners(f("mirror.stl"))) == mirrored, "the mirror maps z to -z")
        check(abs(signed_volume(f("mirror.stl")) - 16) < 1e-3, "Open3D: the mirrored facets face outwards")

    if check(os.path.exists(f("append.stl")), "append.stl was written"):
        report = admesh_report(f("append.stl"))
        expected = len(box_facets(*CUBE)) + len(gapped_cylinder()) + len(box_facets(*BOX))
        check(facet_count(report) == expected,
              "admesh: the appended facets add up to %d" % expected)

    # Reopened: the links come back and every step writes the same bytes.
    finals = ["cavity.stl", "loft.stl", "mirror.stl", "append.stl"]
    for name in finals:
        if os.path.exists(f(name)):
            os.rename(f(name), f("first-" + name))
    second = ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "tree-text " + f("items-again.txt")]
    for step in range(1, 5):
        second += ["edit Save Model %d" % step, "rebuild", "cancel"]
    # The cavity's and the append's links show in the bytes; the loft's
    # reference, which no box puts to use, only in its list.
    second += ["edit Cavity 1", "save-form-png " + f("cavity-again.png"), "cancel",
               "edit Loft 1", "set TC1 2", "save-form-png " + f("loft-again.png"), "cancel"]
    open(f("script.txt"), "w").write("\n".join(["wait-activation"] + second + ["quit", ""]))
    process, output = run_script(executable, environment, work, f, lambda p: None, 600,
                                 "the second start ended in time")
    check(process.returncode == 0 and "] done, 0 failed" in output, "every command of the second start ran")
    check(os.path.exists(f("items-again.txt")) and open(f("items-again.txt")).read() == open(f("items.txt")).read(),
          "the reopened tree has the same items")
    for name in finals:
        if check(os.path.exists(f(name)), "the reopened tree wrote %s" % name):
            check(open(f(name), "rb").read() == open(f("first-" + name), "rb").read(),
                  "the reopened tree writes %s byte for byte" % name)
    keep_shots(f, ["cavity-again.png", "loft-again.png"])


if __name__ == "__main__":
    sys.exit(main())
