#!/usr/bin/python3
"""End to end: a hearing shell modelled from an impression and saved, in the
real program (edition 1) with its shipped files.

A new document on the template opens a generated ear-like impression with
"Open scanned model", the plane cut takes its three points, and the process
buttons are pressed in order, each entering its step, through "Final" and
"Save model"; the save form is answered with every box on. The written
files are then checked by other tools: every STL read by admesh and closed,
the order passing xmllint with its file references relative to its folder,
the output shell closed and edge-manifold (Open3D) with its wall within
10 % of the shell thickness at 200 points. A second run opens the saved
tree through the written order: its process buttons are enabled up to
"Save model". The finished shell is kept as a picture (WB_SCREENSHOT_DIR
keeps them).

With "command-line", a run started by "-s ORDER" instead goes through the
same steps and "Save model" writes every file without a question, after
which the program ends by itself.

Usage: modelling_save_e2e.py PATH/TO/workbench [command-line]
"""

import os
import re
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "scanner", "e2e"))
import modelling_ears_copy_e2e as ears  # noqa: E402
import modelling_edition_e2e as edition  # noqa: E402
import scan_e2e_support as support  # noqa: E402

check = support.check
e2e = support.e2e
read = edition.read

# The process buttons after "Open scanned model" and the step each enters.
STEPS = [("btnEKOffsetSurface", 2), ("btnEKRemoveCracks", 3), ("btnEKFillet", 4), ("btnEKStepVent1", 5),
         ("btnEKRemoveMaterial", 6), ("btnEKelectronics", 7), ("btnEKaddmaterial", 8), ("btnEKintersection", 9),
         ("btnEKshell", 10), ("btnEKvent", 12), ("btnEKphoneexit", 13), ("btnEKfinalposition", 14),
         ("btnEKfinal", 16)]
SAVE_BOXES = ["ChBoxAutoSave", "ChBoxModelingTree", "ChBoxMaterialList", "ChBoxMillingModel", "ChBoxSLS", "ChBoxSLA",
              "ChBoxOutputModel", "ChBoxFaceplate", "ChBoxComponents"]
# The files of a save with every box on, by the order reference naming each.
OUTPUTS = {"PrintModel": "_OutputModel.stl", "MillModel": "_MillModel.stl", "ModelTree": "_ModellingTreeOut.qvm",
           "FaceplateModel": "_FacePlateModel.stl"}
PRINTERS = ["_OutputModel_SLS.stl", "_OutputModel_SLA.stl"]
# The shell thickness the shipped materials give the default order.
SHELL_THICKNESS = 0.8


def admesh_closed(path):
    """(read without errors, closed) by admesh."""
    run = subprocess.run(["admesh", path], capture_output=True, text=True)
    # The counts before admesh's own repair, which it prints first.
    fixed = re.search(r"Edges fixed\s*:\s*(\d+)", run.stdout)
    backwards = re.search(r"Backwards edges\s*:\s*(\d+)", run.stdout)
    opened = re.search(r"Total disconnected facets\s*:\s*(\d+)", run.stdout)
    ok = run.returncode == 0 and None not in (fixed, backwards, opened)
    return ok, ok and int(opened.group(1)) == 0 and int(fixed.group(1)) == 0 and int(backwards.group(1)) == 0


def open3d_shell(shell, wall):
    """(closed, edge-manifold, wall distances) of the written shell by
    Open3D; WALL is the shell step's output that tells the surfaces apart."""
    code = ("import sys, open3d as o3d\n"
            "m = o3d.io.read_triangle_mesh(sys.argv[1]); m.remove_duplicated_vertices()\n"
            "print(int(m.is_watertight()), int(m.is_edge_manifold(allow_boundary_edges=False)))\n")
    run = subprocess.run(["/usr/bin/python3", "-c", code, shell], capture_output=True, text=True)
    words = run.stdout.split()
    walls = subprocess.run(["/usr/bin/python3", os.path.join(here, "..", "skin", "shell_wall_check.py"), shell, wall,
                            "200"], capture_output=True, text=True).stdout.splitlines()
    # Open3D's own notices share the output: only the lines of one number.
    return words[:1] == ["1"], words[1:2] == ["1"], [float(v) for v in walls if re.fullmatch(r"-?[0-9.e+-]+", v)]


def stl_to_obj(stl, obj):
    """An OBJ of a binary STL's facets for the wall check's reader."""
    points = edition.stl_points(stl)
    with open(obj, "w") as out:
        for p in points:
            out.write("v %.6f %.6f %.6f\n" % p)
        for f in range(0, len(points), 3):
            out.write("f %d %d %d\n" % (f + 1, f + 2, f + 3))


def stop_at_first_failure(session):
    """A drive for run_script that ends the program once a command of its
    script failed: every later step waits for one that never comes."""
    def drive(process):
        log = os.path.join(session.work, "stderr.txt")
        while process.poll() is None:
            if re.search(r"^command-script: \[ *\d+ ms\] \d+: failed", read(log), re.M):
                process.terminate()
                return
            time.sleep(1)
    return drive


def write_rays(session):
    """The plane cut's picks round the concha, as in the left ear of the
    two-ear run."""
    rays = [(30, -5, 0, -1, 0, 0), (0, -5, 30, 0, 0, -1), (-30, -5, 0, 1, 0, 0)]
    open(session.f("rays.txt"), "w").write("".join("%g %g %g %g %g %g\n" % r for r in rays))


def step_lines(session, after=lambda step: []):
    """The script lines that press each process button in order and wait
    for its step: the plane cut takes the picks of write_rays at step 2 and
    the intersection cut its "Place" at step 9, as a user presses it;
    AFTER(step) gives the lines to run once the step is entered."""
    lines = []
    for button, step in STEPS:
        lines += ["skin-click " + button, "wait-skin-step %d 120000" % step, "wait 500"]
        if step == 2:
            lines += ["plane-cut-balls " + session.f("rays.txt")]
        if step == 9:
            lines += ["click BtnEKSkinPlace", "wait 1000"]
        lines += after(step)
    return lines


def model_and_save(session):
    open(session.f("ear.stl"), "wb").write(e2e.binary_stl(ears.left_impression()))
    write_rays(session)
    lines = ["wait-activation", "new-document", "wait 2000", "open-file " + session.f("ear.stl"), "skin-click btnEKopen",
             "wait 2000", "tree-models " + session.f("models1.txt"), "tree-shown " + session.f("shown1.txt"),
             "save-window-png " + session.f("impression.png")]
    lines += step_lines(session, lambda step: ["skin-text " + session.f("skin%d.txt" % step)] + (
        ["spline-cut-b-splines " + session.f("splines9.txt"), "save-window-png " + session.f("cut.png")]
        if step == 9 else []))
    lines += ["tree-models " + session.f("models16.txt"), "tree-model-save %s model 33" % session.f("wall.stl"),
              "zoom-all", "wait 1000", "save-window-png " + session.f("final.png"),
              # The run lays no vent line, so the save first warns of what
              # was not built; the user saves anyway.
              "dialog-answer %s click BtnIgnore" % session.f("save_missing.png"),
              "dialog-answer %s %s click BtnOK" % (session.f("save_form.png"), " ".join(b + "=1" for b in SAVE_BOXES)),
              "skin-click btnEKSaveModel", "wait 3000",
              "skin-text " + session.f("saved_skin.txt"), "save-window-png " + session.f("saved.png"), "close-all",
              "quit"]
    session.run_script(lines, timeout=840, options=["--edition", "1"], drive=stop_at_first_failure(session))
    session.check_script_ran()
    models = edition.tree_models(read(session.f("models1.txt")))
    impression_facets = len(edition.stl_points(session.f("ear.stl"))) // 3
    check(models.get("Model 1") == impression_facets, "the impression is opened (%s facets)" % models.get("Model 1"))
    check("Model 1" in edition.drawn(read(session.f("shown1.txt"))), "the view draws the impression")
    for _, step in STEPS:
        check("modelling step %d " % step in read(session.f("skin%d.txt" % step)), "the run entered step %d" % step)
    # The default order is a full concha: the cut opens in its two-splines
    # style, and "Place" lays both splines round the seam.
    splines = read(session.f("splines9.txt")).splitlines()
    counts = [int(line) for line in splines[1:] if re.fullmatch(r"\d+", line)]
    check(splines[:1] == ["1 1"], "the intersection cut opens in its full-concha style (%s)" % splines[:1])
    check(len(counts) == 2 and min(counts) >= 3, "Place laid both cut splines (%s points)" % counts)
    check(edition.tree_models(read(session.f("models16.txt"))).get("Model 29", 0) > 0, "Final built the shell")


def saved_base(session):
    """The written tree's path before "_ModellingTreeOut.qvm": the default
    order's output base is the impression's name, in the save folder."""
    for folder, _, names in os.walk(session.work):
        if "ear_ModellingTreeOut.qvm" in names:
            return os.path.join(folder, "ear")
    return session.f("ear")


def check_files(session):
    base = saved_base(session)
    check(os.path.exists(base + "_ModellingTreeOut.qvm"), "the save wrote the modelling tree")
    for suffix in list(OUTPUTS.values()) + PRINTERS:
        if suffix.endswith(".stl"):
            read_ok, closed = admesh_closed(base + suffix)
            check(read_ok and closed, "admesh reads %s and finds it closed" % os.path.basename(base + suffix))
    order = base + "_ModellingTreeOut.xml"
    check(subprocess.run(["xmllint", "--noout", order], capture_output=True).returncode == 0, "the order is well formed")
    if os.path.exists(order):
        ear = ElementTree.parse(order).getroot().find("HearingAid")
        for reference, suffix in OUTPUTS.items():
            found = ear.findtext(reference) if ear is not None else None
            check(found == "ear" + suffix, "the order's %s is the written name, relative (%r)" % (reference, found))
        scan = ear.findtext("ScanModel") if ear is not None else None
        check(scan is not None and scan.endswith("ear.stl"), "the order names the scan (%r)" % scan)
    if not check(os.path.exists(base + "_OutputModel.stl"), "the output shell was written"):
        return
    stl_to_obj(base + "_OutputModel.stl", session.f("shell.obj"))
    stl_to_obj(session.f("wall.stl"), session.f("wall.obj"))
    closed, manifold, walls = open3d_shell(session.f("shell.obj"), session.f("wall.obj"))
    check(closed and manifold, "Open3D finds the output shell closed (%s) and edge-manifold (%s)" % (closed, manifold))
    off = [d for d in walls if abs(d - SHELL_THICKNESS) > 0.1 * SHELL_THICKNESS]
    thin = [d for d in off if d < SHELL_THICKNESS]
    check(len(walls) == 200 and not off,
          "the wall is %.1f mm within 10 %% at 200 points (%d of %d off, %d of them thin; %s)" %
          (SHELL_THICKNESS, len(off), len(walls), len(thin), sorted(off)[:3] + sorted(off)[-3:]))


def reopen_tree(session):
    # Through the written order, which names the tree and the scan.
    session.run_script(["wait-activation", "wait 4000", "skin-text " + session.f("reopened.txt"),
                        "save-window-png " + session.f("reopened.png"), "answer ignore", "close-all", "quit"],
                       options=["--edition", "1", "-s", saved_base(session) + "_ModellingTreeOut.xml"])
    session.check_script_ran()
    skin = read(session.f("reopened.txt"))
    for button, _ in STEPS + [("btnEKSaveModel", 17)]:
        check(edition.button(skin, button) is True, "the reopened tree enables %s" % button)


def command_line_save(session):
    """"-s ORDER": the order names the tree and the scan, which the start
    loads; "Save model" then writes every file without a question and the
    program ends by itself (the shipped step list has AutoExit on)."""
    order = edition.order_file(session, "S", "esLeft", "S_ModellingTree.qvm")
    open(session.f("ear_S.stl"), "wb").write(e2e.binary_stl(ears.left_impression()))
    write_rays(session)
    lines = ["wait-activation", "wait 4000"] + step_lines(session)
    # No quit: the program has to end by itself, or the run times out.
    lines += ["skin-text " + session.f("cl_skin16.txt"), "skin-click btnEKSaveModel", "wait-terminate 30000"]
    session.run_script(lines, timeout=600, options=["--edition", "1", "-s", order],
                       drive=stop_at_first_failure(session))
    session.check_script_ran()
    check("modelling step 16 " in read(session.f("cl_skin16.txt")), "the command-line run reached Final")
    saved_at = session.output.find("skin-click btnEKSaveModel")
    after = session.output[saved_at:] if saved_at >= 0 else ""
    check(saved_at >= 0 and not re.search(r'dialog "|^(Warning|Confirmation|Message):', after, re.M),
          "the save and the way out asked nothing")
    for suffix in list(OUTPUTS.values()) + PRINTERS:
        check(os.path.exists(session.f("S" + suffix)), "the command-line save wrote S%s" % suffix)
    # The order keeps naming the tree it was started with.
    ear = ElementTree.parse(order).getroot().find("HearingAid")
    expected = dict(OUTPUTS, ModelTree="_ModellingTree.qvm")
    for reference, suffix in expected.items():
        found = ear.findtext(reference) if ear is not None else None
        check(found == "S" + suffix, "the order's %s is S%s, relative (%r)" % (reference, suffix, found))


def main():
    if sys.argv[2:] == ["command-line"]:
        return edition.run("modelling_command_line_save_", [command_line_save], [])
    return edition.run("modelling_save_", [model_and_save, check_files, reopen_tree],
                       ["impression.png", "cut.png", "final.png", "save_missing.png", "save_form.png", "saved.png",
                        "reopened.png"])


if __name__ == "__main__":
    sys.exit(main())
