#!/usr/bin/python3
"""End to end: the save-model feature in the real program, driven by its
test-only command script on the X server this test runs under.

A generated sphere is opened and a Save Model step inserted behind it; every
rebuild writes the model to the named file: admesh reads the STL with the
sphere's facet count and volume, numpy reads the PTS points, the program's
own reader the Z3 file, ezdxf audits the DXF, tovrmlx3d parses the VRML; a
triangle model is refused as IGES and ".obj" is refused as an unknown
extension, each with its message. The tree is saved, and a second start
that opens it rebuilds the step into a byte-equal STL. A point cloud saved
under ".stl" becomes a ".pts" file when the question is answered Yes and
nothing when it is answered No.

Usage: save_model_e2e.py PATH/TO/workbench
"""

import os
import shutil
import subprocess
import sys

PYTHON = "/usr/bin/python3"

# The program's own end-to-end test brings the checks and the sphere.
# The shared modules are read from the source tree, which stays clean.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editing_e2e import command_starts, main_in_work_folder  # noqa: E402
from workbench_e2e import binary_stl, check, sphere_facets  # noqa: E402


def volume(facets):
    v = 0.0
    for a, b, c in facets:
        v += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
              a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0
    return v


def have(tool):
    return shutil.which(tool) is not None


def python_can(module):
    return subprocess.run([PYTHON, "-c", "import " + module], capture_output=True).returncode == 0


def main():
    return main_in_work_folder("wb_savemodel_e2e_", run)


def run(program, work):
    f, start = command_starts(program, work)

    facets = sphere_facets(20.0, 12, 24)
    open(f("sphere.stl"), "wb").write(binary_stl(facets))

    def save_as(name):
        return ["edit Save Model 1", "set EditFileName " + f(name), "ok"]

    commands = ["open " + f("sphere.stl"), "wait-view", "insert OSaveModel", "set ChBoxOverWrite 1",
                "click btnClear", "set EditFileName " + f("out.STL"), "save-form-png " + f("form.png"), "ok"]
    # Apply writes too; Cancel then keeps what it wrote.
    commands += ["edit Save Model 1", "set EditFileName " + f("out.pts"), "apply", "cancel"]
    for name in ("out.z3", "out.dxf", "out.wrl", "out.Hps", "out.igs", "out.obj", "final.stl"):
        commands += save_as(name)
    commands += ["view-click 20 20 left"]
    commands += ["save-tree " + f("tree.qvm")]
    output = start("first", commands)
    shots = os.environ.get("WB_SCREENSHOT_DIR")
    if shots and os.path.exists(f("form.png")):
        shutil.copy(f("form.png"), os.path.join(shots, "e2e-savemodel-form.png"))
    check(os.path.exists(f("form.png")), "the open form was pictured")

    # STL: admesh's facet count and volume are the sphere's.
    if check(os.path.exists(f("out.STL")), "out.STL was written"):
        if have("admesh"):
            report = subprocess.run(["admesh", f("out.STL")], capture_output=True, encoding="utf-8", errors="replace").stdout
            stats = report[report.find("Other Statistics"):]
            count = [int(w) for w in report[report.find("Number of facets"):].split("\n")[0].split()
                     if w.isdigit()]
            check(count[:1] == [len(facets)], "admesh reads %d facets (%s)" % (len(facets), count))
            try:
                their = float(stats.split("Volume")[1].split(":")[1].split()[0])
            except (IndexError, ValueError):
                their = float("nan")
            check(abs(their - volume(facets)) < 1e-3 * volume(facets),
                  "admesh's volume %.3f is the sphere's %.3f" % (their, volume(facets)))
    # PTS: numpy's points are the sphere's vertices.
    if check(os.path.exists(f("out.pts")), "out.pts was written") and python_can("numpy"):
        script = ("import sys, numpy as np; a = np.loadtxt(sys.argv[1], skiprows=1); "
                  "print(a.shape[0], round(float(np.abs(np.linalg.norm(a, axis=1) - 20).max()), 3))")
        said = subprocess.run([PYTHON, "-c", script, f("out.pts")], capture_output=True, encoding="utf-8", errors="replace").stdout.split()
        # The sphere has rings - 1 circles of points and its two poles.
        check(said[:1] == [str(11 * 24 + 2)], "numpy reads the sphere's %d vertices (%s)" % (11 * 24 + 2, said))
        # The file keeps a few decimals.
        check(len(said) == 2 and float(said[1]) < 0.01, "every point lies on the sphere (%s)" % said)
    check(os.path.exists(f("out.z3")) and os.path.getsize(f("out.z3")) > 0, "out.z3 was written")
    if check(os.path.exists(f("out.dxf")), "out.dxf was written") and python_can("ezdxf"):
        script = "import sys, ezdxf; a = ezdxf.readfile(sys.argv[1]).audit(); print(len(a.errors), len(a.fixes))"
        said = subprocess.run([PYTHON, "-c", script, f("out.dxf")], capture_output=True, encoding="utf-8", errors="replace")
        check(said.stdout == "0 0\n", "ezdxf audits out.dxf clean (%s%s)" % (said.stdout, said.stderr))
    if check(os.path.exists(f("out.wrl")), "out.wrl was written") and have("tovrmlx3d"):
        said = subprocess.run(["tovrmlx3d", f("out.wrl"), "--encoding", "classic"], capture_output=True, encoding="utf-8", errors="replace")
        check(said.returncode == 0 and "rror" not in said.stderr, "tovrmlx3d parses out.wrl (%s)" % said.stderr)
        check("facetModel" in said.stdout, "the VRML file holds the model as facetModel")
    check(os.path.exists(f("out.Hps")), "out.Hps was written")
    check(not os.path.exists(f("out.igs")), "a triangle model is not written as IGES")
    check("Unable to perform save model (Cannot save triangle model to IGES file)" in output,
          "the IGES refusal is shown")
    check(not os.path.exists(f("out.obj")), "nothing is written for .obj")
    check("Unable to perform save model (unknown file extension)" in output, "the unknown extension is shown")
    check(os.path.exists(f("tree.qvm")), "the tree was saved")

    # Reopened: the stored settings rebuild into the same file.
    if os.path.exists(f("final.stl")):
        os.rename(f("final.stl"), f("final-first.stl"))
    start("second", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit Save Model 1", "rebuild",
                     "cancel"])
    if check(os.path.exists(f("final.stl")), "the reopened tree's rebuild wrote final.stl"):
        check(open(f("final.stl"), "rb").read() == open(f("final-first.stl"), "rb").read(),
              "the reopened tree writes a byte-equal STL")

    # A point cloud under ".stl": Yes writes points, No nothing. (Beside
    # out.pts the loader would take out.z3, the mesh.)
    if os.path.exists(f("out.pts")):
        shutil.copy(f("out.pts"), f("points.pts"))
    output = start("cloud", ["open " + f("points.pts"), "wait-view", "insert OSaveModel",
                             "set EditFileName " + f("cloud.stl"), "answer yes", "ok",
                             "edit Save Model 1", "set EditFileName " + f("none.stl"), "answer no", "ok",
                             # Saved, so that quitting has nothing to ask.
                             "save-tree " + f("cloud.qvm")])
    check(os.path.exists(f("cloud.pts")) and not os.path.exists(f("cloud.stl")),
          "the point cloud answered Yes was saved as cloud.pts")
    check(not os.path.exists(f("none.stl")) and not os.path.exists(f("none.pts")),
          "the point cloud answered No wrote nothing")
    check("can only be saved as points" in output, "the point-cloud question was asked")


if __name__ == "__main__":
    sys.exit(main())
