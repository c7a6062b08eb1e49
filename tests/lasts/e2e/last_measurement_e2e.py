#!/usr/bin/python3
"""End to end: the last measurement edition (9) in the real program.

A batch run: the test last (VRML with its named curves, from the fixture
tool) and a batch parameter file naming the shipped tree (a copy), the last,
the output model, the shoe size, the last number and the measurement
definitions; "workbench --edition 9 -i FILE" opens and measures the last, the
script presses "Save model" and answers Yes, and the program ends by itself.
The batch file then holds COMPLETED=YES and the eleven measures in order,
each within 0.05 of the reference tool's value on the same file; the saved
model is a VRML file and the tree written back loads again with its items.
A save that fails (its folder is missing) leaves the save form open, the
batch file as it was and the program running.

An interactive run "-s TREE" for a normal user: the process toolbar's
buttons (names, hints, enabled by the enable table), the tree hidden, and
the last-measure form's list once the last is opened and measured; the
pictures are kept. A tree without "Last Measure 1" warns once; a tree file
named ".txt" is refused and its document window closes.

Usage: last_measurement_e2e.py workbench last_fixture_maker last_measures scanning-tree-maker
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

RESULT_NAMES = ["JointGirth", "LowerInstepGirth", "LastBottomLength", "EntranceVolume", "JointVoume", "BottomWidth",
                "BottomShankLength", "AnatomyHeel", "AnatomyBall", "ToeHeight", "InstepGirth"]
ITEMS = ["Input model", "Model 1", "Scale 1", "Last Spline Cut 1", "Last Measure 1", "Save Model", "Measure"]
# Name, hint, visible and enabled once the interactive run stands at step 2.
BUTTONS = [
    ("btnSorvikOpen", "Open model", 1, 1),
    ("btnSorvikLastMeasure", "Measure", 1, 1),
    ("btnSorvikManualMeasure", "Manual measure", 1, 1),
    ("btnSorvikSave", "Save model", 1, 1),
    ("btnSorvikLoadTree", "Load tree", 0, 0),
    ("btnSorvikSaveTree", "Save tree", 1, 1),
]


def read(path):
    return open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""


def buttons(skin_text):
    """Name -> (visible, enabled, down, hint) of the skin-text's buttons."""
    found = {}
    for m in re.finditer(r'^button (\S+) visible=(\d) enabled=(\d) down=(\d).*hint="([^"]*)"', skin_text, re.M):
        found[m.group(1)] = (int(m.group(2)), int(m.group(3)), int(m.group(4)), m.group(5))
    return found


def batch_run(session, tools):
    # A file name in UTF-8, as the calling program writes it.
    last = session.f("Leiste M\u00fcller.wrl")
    shutil.copy(session.f("last.wrl"), last)
    tree = session.f("tree.qvm")
    shutil.copy(os.path.join(session.folder, "Trees", "LastMeasurementTree.qvm"), tree)
    definitions = os.path.join(session.folder, "measurements.ini")
    job = session.f("job.txt")
    with open(job, "wb") as f:
        f.write(("TREEPATH=%s\r\nINPUTMODELPATH=%s\r\nOUTPUTMODELPATH=%s\r\nSHOESIZE=40\r\n"
                 "LASTID=M\u00fcller 7\r\nMEASURE_DEF_FILENAME=%s\r\n"
                 % (tree, last, session.f("saved.wrl"), definitions)).encode("utf-8"))
    session.run_script(["wait-activation", "wait 2000", "skin-text " + session.f("batch_skin.txt"),
                        "save-window-png " + session.f("batch_measured.png"),
                        "skin-click btnSorvikSave", "wait 500", "save-form-png " + session.f("batch_save.png"),
                        "click btnSorvikSkinYes", "wait-terminate 60000"],
                       options=["--edition", "9", "-i", job])
    session.check_script_ran()
    skin = read(session.f("batch_skin.txt"))
    check('caption "M\u00fcller 7"' in skin, "the last number is the document's caption")
    check(buttons(skin).get("btnSorvikOpen", (1,))[0] == 0, "the open step is hidden in a batch run")
    lines = read(job).splitlines()
    check(lines[:1] == ["COMPLETED=YES"], "COMPLETED=YES first (got %r)" % lines[:1])
    names = [line.split("=", 1)[0] for line in lines[1:]]
    check(names == RESULT_NAMES, "the eleven measures in order (got %r)" % names)
    reference = subprocess.run([tools["last_measures"], last, definitions, "40"], capture_output=True, text=True)
    check(reference.returncode == 0, "the reference tool ran: " + reference.stderr)
    expected = [float(line.split()[1]) for line in reference.stdout.splitlines()]
    for line, want in zip(lines[1:], expected):
        name, value = line.split("=", 1)
        check(abs(float(value) - want) <= 0.05, "%s = %s, the reference %s" % (name, value, want))
        check(want > 0, "the reference measured %s" % name)
    saved = read(session.f("saved.wrl"))
    check(saved.startswith("#VRML") and "IndexedFaceSet" in saved, "the saved model is a VRML file with facets")
    # The tree written back loads again, with the items the skin binds.
    session.run_script(["wait-activation", "wait 1000", "tree-text " + session.f("tree_again.txt"), "quit"],
                       options=["--edition", "9", "-s", tree])
    session.check_script_ran()
    again = [line.split("\t", 1)[1] for line in read(session.f("tree_again.txt")).splitlines() if "\t" in line]
    for item in ITEMS:
        check(item in again, "the tree written back holds " + item)
    check("Incompatible" not in session.output, "the tree written back binds every item")
    session.keep_pictures("last_measurement_", ["batch_measured.png", "batch_save.png"])


def failed_save(session):
    """A save that fails keeps the run open: the save form stays with its
    error, the batch file is untouched and the program does not end."""
    tree = session.f("tree_failed.qvm")
    shutil.copy(os.path.join(session.folder, "Trees", "LastMeasurementTree.qvm"), tree)
    job = session.f("job_failed.txt")
    text = ("TREEPATH=%s\r\nINPUTMODELPATH=%s\r\nOUTPUTMODELPATH=%s\r\nSHOESIZE=40\r\n"
            % (tree, session.f("last.wrl"), session.f("missing-folder/saved.wrl")))
    open(job, "w", newline="").write(text)
    session.run_script(["wait-activation", "wait 2000", "skin-click btnSorvikSave", "wait 500",
                        "click btnSorvikSkinYes", "wait 1000", "save-form-png " + session.f("failed_save.png"),
                        "quit"], options=["--edition", "9", "-i", job])
    session.check_script_ran()
    check(os.path.exists(session.f("failed_save.png")), "the save form stays open after a failed save")
    check("Unable to perform save model" in session.output, "the save's error is shown")
    check(open(job, newline="").read() == text, "the batch file is untouched")
    check(not os.path.exists(session.f("missing-folder")), "nothing was written")
    session.keep_pictures("last_measurement_", ["failed_save.png"])


def interactive_run(session):
    tree = os.path.join(session.folder, "Trees", "LastMeasurementTree.qvm")
    session.run_script(["wait-activation", "wait 1000", "skin-text " + session.f("skin.txt"),
                        "save-window-png " + session.f("interactive.png"),
                        "save-top-png ViewToolBar " + session.f("view_toolbar.png"),
                        "set EditSFile " + session.f("last.wrl"), "ok", "wait 500",
                        "skin-click btnSorvikLastMeasure", "wait 500",
                        "save-form-png " + session.f("measure_list.png"),
                        "save-window-png " + session.f("measured.png"), "quit"],
                       options=["--edition", "9", "-s", tree])
    session.check_script_ran()
    skin = read(session.f("skin.txt"))
    found = buttons(skin)
    for name, hint, visible, enabled in BUTTONS:
        got = found.get(name)
        check(got is not None and got[:2] == (visible, enabled) and got[3] == hint,
              "%s shown %d, enabled %d, hint %r (got %r)" % (name, visible, enabled, hint, got))
    check(found.get("btnSorvikOpen", (0, 0, 0))[2] == 1, "step 2 is the current step")
    for view in ("btnSorvikViewSplines", "btnSorvikViewDetails"):
        check(found.get(view, (0, 0))[1] == 1, view + " is enabled once the tree is loaded")
    check("tree-panel visible=0" in skin, "a normal user does not see the tree")
    check("toolbar ProcessToolBar dock=DockLeft" in skin, "the process toolbar stands in the document's left dock")
    check(re.search(r"toolbar ViewToolBar dock=MordanaMainForm visible=1", skin) is not None,
          "the view toolbar floats above the main window")
    check(os.path.exists(session.f("measure_list.png")), "the measure list was shown")
    session.keep_pictures("last_measurement_", ["interactive.png", "view_toolbar.png", "measure_list.png", "measured.png"])


def refused_trees(session, tools):
    # The listing apart from the tree: the maker keeps no file of the tree's
    # name and another extension beside it.
    os.makedirs(os.path.join(session.work, "listings"), exist_ok=True)
    listing = os.path.join(session.work, "listings", "NoMeasureTree.txt")
    shipped = read(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "lasts", "trees",
                                "LastMeasurementTree.txt"))
    open(listing, "w").write("".join(line + "\n" for line in shipped.splitlines() if "OLastMeasure" not in line))
    made = subprocess.run([tools["scanning-tree-maker"], listing, session.files], capture_output=True, text=True,
                          env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    check(made.returncode == 0, "the tree without the last measure was made: " + made.stderr)
    session.run_script(["wait-activation", "wait 1000", "document-count " + session.f("count1.txt"), "quit"],
                       options=["--edition", "9", "-s", session.f("NoMeasureTree.qvm")])
    session.check_script_ran()
    check(session.output.count("Warning: Incompatible tree file!") == 1,
          "a tree without \"Last Measure 1\" warns once")
    check(read(session.f("count1.txt")).strip() == "1", "and its document stays open")
    text_tree = session.f("tree.txt")
    shutil.copy(os.path.join(session.folder, "Trees", "LastMeasurementTree.qvm"), text_tree)
    session.run_script(["wait-activation", "wait 1000", "document-count " + session.f("count2.txt"), "quit"],
                       options=["--edition", "9", "-s", text_tree])
    session.check_script_ran()
    check(("File not in QVM format: " + text_tree) in session.output, "a \".txt\" tree is refused")
    check(read(session.f("count2.txt")).strip() == "0", "and its document window closes")


def main():
    program = os.path.abspath(sys.argv[1])
    tools = {"last_fixture_maker": sys.argv[2], "last_measures": sys.argv[3], "scanning-tree-maker": sys.argv[4]}
    work = tempfile.mkdtemp(prefix="wb_last_measurement_e2e_")
    try:
        session = support.Session(program, work)
        made = subprocess.run([tools["last_fixture_maker"], session.files], capture_output=True, text=True)
        check(made.returncode == 0, "the test last was made: " + made.stderr)
        batch_run(session, tools)
        failed_save(session)
        interactive_run(session)
        refused_trees(session, tools)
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
