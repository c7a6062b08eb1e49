#!/usr/bin/python3
"""End to end: the fast-decimate, prepare-CAD, Gaussian-noise, curvature,
edge-mark, centre-line and texture feature objects in the real program,
driven by its test-only command script on the X server this test runs
under.

Mesh chain: a generated 40 k-facet sphere is opened; fast decimate (to 5000
facets), prepare CAD (refine), Gaussian noise (mean 0.1, no deviation),
curvature, edge mark and the centre line are inserted behind it, each
editor's values set, pictured and OK pressed; a left click with real X input
(xdotool) on the sphere places the centre line's guess. Save Model writes the
result: admesh reads 5000 facets, closed; Open3D finds it edge-manifold; the
sphere's centre moved by (0.1, 0.1, 0.1). The tree is saved; a second start
opens it and rebuilds: the STL and the tree file are written again byte for
byte.

Textures: a flat grid whose texture coordinates cover u 0 .. 0.5 of a
1024 x 512 picture (a VRML file with its picture made by Pillow) is opened;
the reduce-texture-size editor is pictured with the sizes it shows, OK
rebuilds, Save Model writes the grid, and the scanner-texture feature, on a
model without a picture sketch, fails with "Unable to locate image texture".

Usage: small_features_e2e.py PATH/TO/workbench
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "e2e"))
from workbench_e2e import (binary_stl, check, keep_shots, program_copy, run_in_work,  # noqa: E402
                           sphere_facets, wait_for, xdotool)
from editing_features_e2e import admesh, have, png_size, start, stl_points  # noqa: E402

PYTHON = "/usr/bin/python3"


def open3d_edge_manifold(path):
    """1 or 0 from Open3D's edge-manifold test (rims allowed) of the STL with
    its corners welded; None without Debian's python3-open3d."""
    script = ("import sys, open3d\n"
              "m = open3d.io.read_triangle_mesh(sys.argv[1])\n"
              "m.remove_duplicated_vertices()\n"
              "print(int(m.is_edge_manifold(allow_boundary_edges=True)), len(m.triangles))\n")
    answer = subprocess.run([PYTHON, "-c", script, path], capture_output=True, encoding="utf-8", errors="replace")
    if answer.returncode != 0:
        return None, None
    words = answer.stdout.split()
    return int(words[0]), int(words[1])


def main():
    program = os.path.abspath(sys.argv[1])

    def body(work):
        run_mesh_chain(program, os.path.join(work, "chain"))
        run_textures(program, os.path.join(work, "textures"))
    return run_in_work("wb_small_features_e2e_", body)


# ---- The mesh chain


EDITORS = [
    # kind, settings, the group folded (None: no group), picture
    ("OFastDecimateFeature", ["set PBNumEdit1 5000", "set PBNumEditArea 1000"], "GroupSettings", "fastdecimate"),
    ("OPrepareCADModel", ["set ComboBoxMethod 1"], None, "preparecad"),
    ("ODebugFeature", ["set PBSMeanGauss 0.1", "set PBSStdGauss 0"], "GroupGauss", "noise"),
    ("OCurvatureFeature", ["set PBNumEditGrayLevel 0.02"], "GroupSettings", "curvature"),
    ("OEdgeMarkFeature", ["set PBNumEditEdgeLength 3"], "GroupSettings", "edgemark"),
]


def run_mesh_chain(program, work):
    os.makedirs(work)
    executable, environment, f = program_copy(program, work)
    facets = sphere_facets(20.0, 100, 200)
    open(f("sphere.stl"), "wb").write(binary_stl(facets))
    commands = ["open " + f("sphere.stl"), "wait-view", "zoom-all"]
    shots = []
    for kind, settings, group, picture in EDITORS:
        commands += ["insert " + kind] + settings + ["save-form-png " + f(picture + ".png")]
        shots.append(picture + ".png")
        if group:
            commands += ["fold %s 1" % group, "save-form-png " + f(picture + "-folded.png"), "fold %s 0" % group]
            shots.append(picture + "-folded.png")
        commands.append("ok")
    # The centre line: a click on the sphere's middle places the guess and
    # traces again; the window shows the line.
    commands += ["insert OExtractCenterLine", "set PBNumEdit1 3", "apply", "wait-splash", "wait 500",
                 "view-rect " + f("view-rect.txt"), "wait-file " + f("clicked"), "wait 500",
                 "save-form-png " + f("centreline.png"), "save-window-png " + f("centreline-window.png"), "ok"]
    shots += ["centreline.png", "centreline-window.png"]
    commands += ["insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.stl"), "ok",
                 "save-tree " + f("tree.qvm")]

    def drive(process):
        if not check(wait_for(f("view-rect.txt"), process), "the script showed the view"):
            return
        time.sleep(0.5)
        left, top, width, height = [int(v) for v in open(f("view-rect.txt")).read().split()]
        xdotool("mousemove", str(left + width // 2), str(top + height // 2))
        time.sleep(0.2)
        xdotool("click", "1")
        time.sleep(0.3)
        open(f("clicked"), "w").close()

    output = start(executable, environment, work, f, commands, drive)
    keep_shots(f, shots)
    for picture in shots:
        check(os.path.exists(f(picture)), "%s was pictured" % picture)
    for _, _, group, picture in EDITORS:
        if group and os.path.exists(f(picture + ".png")) and os.path.exists(f(picture + "-folded.png")):
            open_, folded = png_size(f(picture + ".png")), png_size(f(picture + "-folded.png"))
            check(folded[1] < open_[1], "the %s editor's form is lower with its group folded (%d -> %d)"
                  % (picture, open_[1], folded[1]))
    check("error:" not in output and "Unable to" not in output, "no feature reported a failure")
    if check(os.path.exists(f("out.stl")), "Save Model wrote out.stl"):
        if have("admesh"):
            report, figure = admesh(f("out.stl"))
            check(figure("Number of facets", False) == 5000, "admesh reads the 5000 facets of the fast decimate (%d)"
                  % figure("Number of facets", False))
            for label in ("Edges fixed", "Facets added", "Backwards edges", "Degenerate facets"):
                check(figure(label) == 0, "admesh: %s 0 (%s)" % (label, figure(label)))
        manifold, triangles = open3d_edge_manifold(f("out.stl"))
        if manifold is not None:
            check(manifold == 1 and triangles == 5000, "Open3D finds the 5000 facets edge-manifold")
        points = stl_points(f("out.stl"))
        centre = [(min(p[k] for p in points) + max(p[k] for p in points)) / 2 for k in range(3)]
        check(all(abs(c - 0.1) < 0.05 for c in centre), "the noise moved the sphere by 0.1 along each axis (%s)"
              % ", ".join("%.3f" % c for c in centre))
    check(os.path.exists(f("tree.qvm")), "the tree was saved")

    if not os.path.exists(f("out.stl")):
        return
    os.rename(f("out.stl"), f("out-first.stl"))
    start(executable, environment, work, f,
          ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit Save Model 1", "rebuild", "cancel",
           "save-tree " + f("tree-again.qvm")])
    if check(os.path.exists(f("out.stl")), "the reopened tree's rebuild wrote out.stl"):
        check(open(f("out.stl"), "rb").read() == open(f("out-first.stl"), "rb").read(),
              "the reopened tree writes a byte-equal STL")
    if check(os.path.exists(f("tree-again.qvm")), "the reopened tree was saved again"):
        check(open(f("tree-again.qvm"), "rb").read() == open(f("tree.qvm"), "rb").read(),
              "the reopened tree is saved byte for byte as it was read")


# ---- Textures


def textured_grid_wrl(picture, n=10, width=50.0, height=100.0):
    """A flat grid with texture coordinates u = x / 100, v = y / 100."""
    points, uvs, faces = [], [], []
    for j in range(n + 1):
        for i in range(n + 1):
            x, y = width * i / n, height * j / n
            points.append("%g %g 0" % (x, y))
            uvs.append("%g %g" % (x / 100, y / 100))
    for j in range(n):
        for i in range(n):
            a = j * (n + 1) + i
            faces += ["%d %d %d -1" % (a, a + 1, a + n + 2), "%d %d %d -1" % (a, a + n + 2, a + n + 1)]
    return ("#VRML V2.0 utf8\nShape {\n appearance Appearance { texture ImageTexture { url \"%s\" } }\n"
            " geometry IndexedFaceSet {\n  coord Coordinate { point [ %s ] }\n  coordIndex [ %s ]\n"
            "  texCoord TextureCoordinate { point [ %s ] }\n  texCoordIndex [ %s ]\n }\n}\n"
            % (picture, ", ".join(points), " ".join(faces), ", ".join(uvs), " ".join(faces)))


def run_textures(program, work):
    os.makedirs(work)
    executable, environment, f = program_copy(program, work)
    made = subprocess.run([PYTHON, "-c", "import sys\nfrom PIL import Image\n"
                           "im = Image.new('RGB', (1024, 512))\n"
                           "im.putdata([(x // 4, y // 2, 128) for y in range(512) for x in range(1024)])\n"
                           "im.save(sys.argv[1])\n", f("picture.png")])
    if not check(made.returncode == 0, "Pillow made the picture"):
        return
    open(f("grid.wrl"), "w").write(textured_grid_wrl(f("picture.png")))
    commands = ["open " + f("grid.wrl"), "wait-view", "zoom-all",
                "insert OReduceTextureSize", "save-form-png " + f("reducetexture.png"), "ok",
                "save-window-png " + f("reduced-window.png"),
                "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("grid.stl"), "ok",
                # Last, since a failed feature holds up the ones behind it.
                "insert OTavorApplyTexture", "set editMMperPixel 0.5", "save-form-png " + f("scannertexture.png"),
                "ok", "save-tree " + f("grid.qvm")]
    output = start(executable, environment, work, f, commands)
    shots = ["reducetexture.png", "reduced-window.png", "scannertexture.png"]
    keep_shots(f, shots)
    for picture in shots:
        check(os.path.exists(f(picture)), "%s was pictured" % picture)
    check("Unable to reduce texture size" not in output, "the texture was reduced without an error")
    check("Unable to apply texture: Unable to locate image texture" in output,
          "the scanner texture without a picture sketch fails with its text")
    check(os.path.exists(f("grid.stl")), "Save Model wrote the grid")


if __name__ == "__main__":
    sys.exit(main())
