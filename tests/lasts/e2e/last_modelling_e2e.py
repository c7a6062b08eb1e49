#!/usr/bin/python3
"""End to end: the last modelling edition (8) in the real program.

A batch run: the test last (VRML with its named curves and topCrv, from the
fixture tool), its point cloud (PTA) and a batch parameter file with the
tree, the last, the cloud, the shoe size, the toe and heel spring (the toe's
with a comma), the measurement definitions and the four output paths;
"workbench --edition 8 -i FILE". The last carries its top curve, so step 4
is hidden and the start opens step 5; the script clicks steps 6 to 10,
answers Yes at the save and the program ends by itself. The batch file then
holds COMPLETED=YES, TOESPRING=12.5 and HEELSPRING=30; the saved model, the
dimensions VRML, the measurement model and the transformation exist; the
models carry planecut1..4, the dimensions file its lastInfo node, the
aligned last's toe point (the toe end of inFeathCrv) lies at TOESPRING / 5
in Y and the alignment's heel point at HEELSPRING / 5, and the three cut
parts carry their colours: the shipped tree, whose inner and outer cuts
close their loops from the feather, centre, heel and top halves.

A transformation file that cannot be written stops the run at that step:
the batch file stays as it was and the program open.

An inner cut made to fail (a tree whose "Cut inner" lacks heelCrv, so its
curves make no closed loop): the bottom part keeps its colour, the inner
part none, and the user is back at the alignment (step 7).

Interactive "-s TREE" without a point cloud: the point-cloud view button
stays disabled.

Usage: last_modelling_e2e.py workbench last_fixture_maker scanning-tree-maker
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402

check = support.check
e2e = support.e2e

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
STEPS = ["btnSorvikCentreLines", "btnSorvikAlignment", "btnSorvikPlaneCut", "btnSorvikInspect", "btnSorvikSave"]


def read(path):
    return open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""


def buttons(skin_text):
    """Name -> list of (visible, enabled, down) of the skin-text's buttons."""
    found = {}
    for m in re.finditer(r'^button (\S+) visible=(\d) enabled=(\d) down=(\d)', skin_text, re.M):
        found.setdefault(m.group(1), []).append((int(m.group(2)), int(m.group(3)), int(m.group(4))))
    return found


def curves(vrml):
    """Name -> points of the VRML file's line sets."""
    found = {}
    for m in re.finditer(r'DEF (\w+) Shape \{.*?geometry IndexedLineSet \{.*?point \[(.*?)\]', vrml, re.S):
        points = [tuple(float(v) for v in line.replace(",", " ").split())
                  for line in m.group(2).strip().split("\n") if line.strip()]
        found[m.group(1)] = points
    return found


def colours(path):
    """Model node -> (colour word, display flags)."""
    found = {}
    for line in read(path).splitlines():
        fields = line.split("\t")
        if len(fields) == 3:
            found[fields[0]] = (int(fields[1]), int(fields[2]))
    return found


def make_tree(session, tools, name, edit):
    """The shipped listing changed by Edit, made into NAME.qvm."""
    folder = os.path.join(session.work, "listings")
    os.makedirs(folder, exist_ok=True)
    listing = os.path.join(folder, name + ".txt")
    open(listing, "w").write(edit(read(os.path.join(SOURCE, "lasts", "trees", "LastModellingTree.txt"))))
    made = subprocess.run([tools["scanning-tree-maker"], listing, session.files], capture_output=True, text=True,
                          env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    check(made.returncode == 0, "the tree %s was made: %s" % (name, made.stderr))
    return session.f(name + ".qvm")


def write_job(session, job, tree):
    with open(job, "w", newline="") as f:
        f.write("TREEPATH=%s\r\nINPUTMODELPATH=%s\r\nINPUTMODELPATH2=%s\r\nSHOESIZE=40\r\nTOESPRING=12,5\r\n"
                "HEELSPRING=30\r\nMEASURE_DEF_FILENAME=%s\r\nOUTPUTMODELPATH=%s\r\nOUTPUTMODELPATH_DIMENSIONS=%s\r\n"
                "MODELPATH_MEASUREMENT=%s\r\nTRANSFORMPATH=%s\r\n"
                % (tree, session.f("last.wrl"), session.f("last_points.pta"),
                   os.path.join(session.folder, "measurements.ini"), session.f("out.wrl"), session.f("dims.wrl"),
                   session.f("measure.wrl"), session.f("align.wrl")))


def shipped_tree(session, name):
    tree = session.f(name + ".qvm")
    shutil.copy(os.path.join(session.folder, "Trees", "LastModellingTree.qvm"), tree)
    return tree


def open_inner_loop_tree(session, tools):
    """The shipped tree whose inner cut lacks heelCrv: its loop stays open."""
    def edit(text):
        changed = re.sub(r"(named Cut inner\t.*curves inFeathCrv centreCrv) heelCrv", r"\g<1>", text)
        check(changed != text, "the inner cut's curves were changed")
        return changed
    return make_tree(session, tools, "OpenInnerLoop", edit)


def batch_run(session, tools):
    tree = shipped_tree(session, "shipped")
    job = session.f("job.txt")
    write_job(session, job, tree)
    lines = ["wait-activation", "wait 2000", "skin-text " + session.f("start.txt"),
             "save-window-png " + session.f("step5.png")]
    for index, step in enumerate(STEPS):
        lines += ["skin-click " + step, "wait 1000", "save-window-png " + session.f("step%d.png" % (index + 6))]
        if step == "btnSorvikAlignment":
            lines += ["alignment-points %s Alignment" % session.f("aligned_points.txt")]
        if step == "btnSorvikInspect":
            # The point cloud is read when it is first shown, already aligned.
            lines += ["tree-model-colours " + session.f("colours.txt"),
                      "toolbar-click btnSorvikViewPointCloud", "wait 1000",
                      "tree-models " + session.f("cloud_models.txt"),
                      "save-window-png " + session.f("step9_cloud.png")]
    lines += ["skin-text " + session.f("at_save.txt"), "save-form-png " + session.f("save_form.png"),
              "click btnSorvikSkinYes", "wait-terminate 60000"]
    session.run_script(lines, options=["--edition", "8", "-i", job], timeout=300)
    session.check_script_ran()
    check("Unable to find centre lines" not in session.output,
          "reading the tree rebuilds no step before the last is read")
    start = buttons(read(session.f("start.txt")))
    check(start.get("btnSorvikTopCut", [(1,)])[0][0] == 0, "the last carries topCrv: step 4 is hidden")
    check(start.get("btnSorvikAdjust", [(0, 0, 0)])[0][2] == 1, "the start opens step 5")
    check(all(v[0] == 0 for v in start.get("btnSorvikOpen", [(1,)])), "the open steps are hidden in a batch run")
    check(buttons(read(session.f("at_save.txt"))).get("btnSorvikSave", [(0, 0, 0)])[0][2] == 1,
          "the script reached the save step")
    check(read(job).splitlines() == ["COMPLETED=YES", "TOESPRING=12.5", "HEELSPRING=30"],
          "the batch file holds the results with '.' (got %r)" % read(job))
    for name in ("out.wrl", "dims.wrl", "measure.wrl"):
        text = read(session.f(name))
        check(text.startswith("#VRML"), name + " is a VRML file")
        found = curves(text)
        check(all("planecut%d" % i in found for i in range(1, 5)), name + " carries planecut1..4")
    check("DEF lastInfo" in read(session.f("dims.wrl")), "the dimensions file carries the last's information")
    check("DEF transform Transform" in read(session.f("align.wrl")), "the transformation was saved")
    aligned = curves(read(session.f("out.wrl")))
    feather = aligned.get("inFeathCrv", [])
    check(len(feather) > 2, "the saved last carries inFeathCrv")
    if feather:
        toe = max((feather[0], feather[-1]), key=lambda p: p[0])
        check(abs(toe[1] - 12.5 / 5) <= 0.02, "the toe point lies at TOESPRING / 5 in Y (got %.3f)" % toe[1])
    # The alignment's own toe and heel points, where it moved them.
    points = [tuple(float(v) for v in line.split()) for line in read(session.f("aligned_points.txt")).splitlines()]
    check(len(points) == 2, "the alignment has its toe and heel points (got %r)" % points)
    if len(points) == 2:
        check(abs(points[0][1] - 12.5 / 5) <= 0.02, "its toe point lies at TOESPRING / 5 (got %.3f)" % points[0][1])
        check(abs(points[1][1] - 30 / 5) <= 0.02, "its heel point lies at HEELSPRING / 5 (got %.3f)" % points[1][1])
        check(points[0][0] > points[1][0] + 20, "the heel point lies behind the toe point")
    cloud = dict((line.split("\t")[0], int(line.split("\t")[1]))
                 for line in read(session.f("cloud_models.txt")).splitlines() if line.count("\t") == 2)
    check(cloud.get("Model 8", 0) > 1000, "the point cloud was read when shown (got %r)" % cloud.get("Model 8"))
    check(cloud.get("ModelAligned", 0) == cloud.get("Model 8", -1), "and moved by the alignment")
    parts = colours(session.f("colours.txt"))
    for name, word in (("bottomMdl", 2130048), ("innerMdl", 8930919), ("outerMdl", 8212257)):
        got = parts.get(name, (None, 0))
        check(got[0] == word and got[1] & 8, "%s has the colour %d, back faces culled (got %r)" % (name, word, got))
    session.keep_pictures("last_modelling_", ["step%d.png" % i for i in range(5, 11)] + ["step9_cloud.png", "save_form.png"])


def failed_output(session, tools):
    """A further output that cannot be written (a transformation file named
    ".txt", which no writer takes) stops the run at that step with its
    message: no COMPLETED, the batch file as it was, the program open."""
    tree = shipped_tree(session, "shipped_output")
    job = session.f("job_output.txt")
    write_job(session, job, tree)
    text = read(job).replace(session.f("align.wrl"), session.f("align.txt"))
    open(job, "w", newline="").write(text)
    lines = ["wait-activation", "wait 2000"]
    for step in STEPS:
        lines += ["skin-click " + step, "wait 1000"]
    lines += ["click btnSorvikSkinYes", "wait 1500", "document-count " + session.f("output_count.txt"), "quit"]
    session.run_script(lines, options=["--edition", "8", "-i", job], timeout=300)
    session.check_script_ran()
    check('Unable to complete the step "Saving transformation"' in session.output,
          "the failed transformation save is named")
    check(open(job, newline="").read() == text, "the batch file is untouched")
    check(read(session.f("output_count.txt")).strip() == "1", "the program stays open")
    check(not os.path.exists(session.f("align.txt")), "no transformation file was written")


def failed_cut(session, tools):
    """An inner cut whose curves make no closed loop fails: back at the
    alignment, the bottom part coloured, the inner part not."""
    tree = open_inner_loop_tree(session, tools)
    job = session.f("job_cut.txt")
    write_job(session, job, tree)
    before = read(job)
    session.run_script(["wait-activation", "wait 2000"]
                       + [x for step in STEPS[:3] for x in ("skin-click " + step, "wait 1000")]
                       + ["skin-text " + session.f("after_cut.txt"), "save-window-png " + session.f("failed_cut.png"),
                          "tree-model-colours " + session.f("cut_colours.txt"), "quit"],
                       options=["--edition", "8", "-i", job], timeout=300)
    session.check_script_ran()
    check("Unable to do spline cut" in session.output, "the inner cut's failure is shown")
    found = buttons(read(session.f("after_cut.txt")))
    check(found.get("btnSorvikAlignment", [(0, 0, 0)])[0][2] == 1, "the user is back at the alignment step")
    check(found.get("btnSorvikPlaneCut", [(0, 0, 1)])[0][2] == 0, "the cross sections are not opened")
    parts = colours(session.f("cut_colours.txt"))
    check(parts.get("bottomMdl", (None,))[0] == 2130048, "the bottom part keeps its colour")
    check(parts.get("innerMdl", (None,))[0] != 8930919, "the inner part has none")
    check(read(job) == before, "the batch file is untouched")
    session.keep_pictures("last_modelling_", ["failed_cut.png"])


def interactive_run(session):
    """"-s TREE" without a point cloud: its view button stays disabled. The
    user opens the last at step 3 (the second "Open model" button), whose
    reach ends at step 5 (the top part is not marked), goes on to step 5
    and there chooses the cross sections: steps 6 and 7 run first (the
    last is aligned), then the three cuts, which give the parts their
    colours, and the cross sections open."""
    tree = os.path.join(session.folder, "Trees", "LastModellingTree.qvm")
    session.run_script(["wait-activation", "wait 1500", "skin-text " + session.f("interactive.txt"),
                        "save-window-png " + session.f("interactive.png"),
                        "skin-click btnSorvikOpen 1", "wait 500", "set EditSFile " + session.f("last.wrl"), "ok",
                        "wait 1000", "skin-text " + session.f("opened.txt"),
                        "save-window-png " + session.f("interactive_opened.png"),
                        "skin-click btnSorvikAdjust", "wait 1000", "skin-click btnSorvikPlaneCut", "wait 1500", "skin-text " + session.f("chosen.txt"),
                        "tree-models " + session.f("chosen_models.txt"),
                        "tree-model-colours " + session.f("chosen_colours.txt"),
                        "save-window-png " + session.f("interactive_cut.png"), "quit"],
                       options=["--edition", "8", "-s", tree], timeout=300)
    session.check_script_ran()
    found = buttons(read(session.f("interactive.txt")))
    check(found.get("btnSorvikViewPointCloud", [(1, 1, 0)])[0][1] == 0,
          "without a point cloud its view button stays disabled")
    check(found.get("btnSorvikViewDetails", [(0, 0, 0)])[0][1] == 1, "the details button is enabled")
    check("Incompatible" not in session.output, "the shipped tree binds every item")
    check(buttons(read(session.f("opened.txt"))).get("btnSorvikOpen", [(0, 0, 0)] * 2)[1][2] == 1,
          "the last is opened at step 3")
    models = dict((line.split("\t")[0], int(line.split("\t")[2]))
                  for line in read(session.f("chosen_models.txt")).splitlines() if line.count("\t") == 2)
    check(models.get("Model 3", 0) > 0, "choosing step 8 ran the steps up to the alignment")
    chosen = buttons(read(session.f("chosen.txt")))
    check(chosen.get("btnSorvikPlaneCut", [(0, 0, 0)])[0][2] == 1, "the cross sections are opened")
    check(chosen.get("btnSorvikViewPointCloud", [(1, 1, 0)])[0][1] == 0, "the point cloud's button is still off")
    check("Unable to do spline cut" not in session.output, "every cut closed its loop")
    parts = colours(session.f("chosen_colours.txt"))
    for name, word in (("bottomMdl", 2130048), ("innerMdl", 8930919), ("outerMdl", 8212257)):
        check(parts.get(name, (None,))[0] == word, "%s has the colour %d (got %r)" % (name, word, parts.get(name)))
    session.keep_pictures("last_modelling_", ["interactive.png", "interactive_opened.png", "interactive_cut.png"])


def main():
    program = os.path.abspath(sys.argv[1])
    tools = {"last_fixture_maker": sys.argv[2], "scanning-tree-maker": sys.argv[3]}
    work = tempfile.mkdtemp(prefix="wb_last_modelling_e2e_")
    try:
        session = support.Session(program, work)
        made = subprocess.run([tools["last_fixture_maker"], session.files], capture_output=True, text=True)
        check(made.returncode == 0, "the test last was made: " + made.stderr)
        batch_run(session, tools)
        failed_output(session, tools)
        failed_cut(session, tools)
        interactive_run(session)
    finally:
        if not e2e.FAILURES:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept for inspection: " + work)
    if e2e.FAILURES:
        print("%d check(s) failed" % len(e2e.FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
