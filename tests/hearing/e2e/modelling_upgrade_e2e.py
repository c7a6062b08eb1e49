#!/usr/bin/python3
"""End to end: an older modelling tree brought up to date in the real program.

The tree maker makes a tree in the numbered scheme of the oldest layout
(the listing of the upgrade's unit tests, with its older forms). The plain
workbench shows it as it was saved. An order naming it opens it in the
hearing-shell modelling edition (1), which shows the tree in the current
layout; "Save tree" saves that, and the saved tree reopened is the same
tree item for item: a second upgrade finds nothing to do. The process
buttons then take the reopened tree through its steps up to the second
add/remove material (8). A bare older tree, without the items most stages
read, opens all the same, each skipped stage named in the error log. The
trees before and after are saved as pictures (WB_SCREENSHOT_DIR keeps
them).

Usage: modelling_upgrade_e2e.py PATH/TO/workbench PATH/TO/scanning-tree-maker
"""

import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "scanner", "e2e"))
import modelling_edition_e2e as edition  # noqa: E402
import scan_e2e_support as support  # noqa: E402

check = support.check
read = edition.read

# The oldest layout as the unit tests list it (kind, text, depth), but with
# the top file's model numbered 6, as the current layout still has it: the
# upgrade deletes a "Model 5" with the electronics, and a file left without
# its model node would read back with its chain on the top level.
OLDER_TREE = [
    ("SFile", "File 1", 0), ("PModel", "Model 1", 1), ("OPlaneCut", "Plane-Cut 1", 1), ("PModel", "Model 95", 1),
    ("OOffsetFa", "Offset Surface 1", 1), ("PModel", "Model 20", 1), ("OFillet", "Fillet 1", 1),
    ("PModel", "Model 7", 1), ("OSplineCut", "Spline-Cut 1", 1), ("PModel", "Model 8", 1), ("OLoft", "Loft 1", 1),
    ("PModel", "Model 10", 1), ("OShell", "Shell 1", 1), ("PModel", "Model 11", 1),
    ("OAddMaterial", "Remove material 1", 1), ("PModel", "Model 13", 1), ("OAddMaterial", "Add material 1", 1),
    ("PModel", "Model 14", 1), ("OOffsetFa", "Offset Surface 2", 1), ("PModel", "Model 26", 1),
    ("ODecimate", "Decimate 1", 1), ("PModel", "Model 35", 1), ("OVent", "Vent 1", 1), ("PModel", "Model 21", 1),
    ("OShapeBool", "Shape boolean 1", 1), ("PModel", "Model 22", 1), ("OIDTag", "ID Tag 1", 1),
    ("PModel", "Model 25", 1), ("OCavity", "Cavity 2", 1), ("PModel", "Model 12", 1), ("OCavity", "Cavity 1", 1),
    ("PModel", "Model 15", 1), ("OPlaneCut", "Plane-Cut 2", 1), ("PModel", "Model 16", 1),
    ("SFile", "File 2", 0), ("PModel", "Model 3", 1), ("OTransform", "Transform 1", 1), ("PModel", "Model 4", 1),
    ("SFile", "File 3", 0), ("PModel", "Model 6", 1), ("OTransform", "Transform 2", 1), ("PModel", "Model 9", 1),
    ("SFile", "File 5", 0), ("PModel", "Model 19", 1), ("PModel", "Model 2", 1), ("OTransform", "Transform 4", 1),
    ("PModel", "Model 23", 1),
]


def tree_lines(text):
    """(depth, caption) of each line of a tree-text."""
    return [tuple(line.split("\t", 1)) for line in text.splitlines() if "\t" in line]


def below_root(text):
    """A tree-text without its "Assembly" roots: the edition's document
    lists its own root beside the tree file's."""
    return [line for line in tree_lines(text) if line != ("0", "Assembly")]


def captions(text):
    return {caption for _, caption in tree_lines(text)}


def older_tree(session, items=OLDER_TREE, name="OlderTree"):
    """An older tree, made by the tree maker from its listing."""
    # Not beside the tree: the maker writes its time report there.
    os.makedirs(os.path.join(session.work, "listing"), exist_ok=True)
    listing = os.path.join(session.work, "listing", name + ".txt")
    open(listing, "w").write("".join("%s%s\t%s\tnamed %s\n" % ("  " * depth, kind, text, text)
                                     for kind, text, depth in items))
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    made = subprocess.run([os.path.abspath(sys.argv[2]), listing, session.files], env=environment,
                          capture_output=True, text=True, timeout=120)
    check(made.returncode == 0,
          "the tree maker made the older tree" + (": " + made.stderr.strip() if made.returncode else ""))
    return session.f(name + ".qvm")


def error_log(session):
    """The program's error log (in its settings folder), all runs so far."""
    text = ""
    for folder, _, names in os.walk(session.config):
        text += "".join(read(os.path.join(folder, n)) for n in sorted(names) if n.endswith(".log"))
    return text


def plain_tree(session, tree, name):
    """The tree-text of a tree file as the plain workbench opens it (no
    edition, so no upgrade), its window kept as NAME.png."""
    session.run_script(["wait-activation", "open-tree " + tree, "wait 1000", "expand-all",
                        "tree-text " + session.f(name + ".txt"), "save-window-png " + session.f(name + ".png"),
                        "close-all", "quit"])
    session.check_script_ran()
    return read(session.f(name + ".txt"))


def upgrade_save_reopen_build(session):
    tree = older_tree(session)
    if not os.path.exists(tree):
        return
    before = plain_tree(session, tree, "before")
    check(len(tree_lines(before)) == len(OLDER_TREE) + 1, "the older tree opens with its %d items" % len(OLDER_TREE))
    check({"File 1", "Fillet 1", "Transform 1"} <= captions(before), "the older tree keeps its numbered names")

    # Opened in the edition through an order that names it.
    order = edition.order_file(session, "L", "esLeft", "L_ModellingTree.qvm")
    shutil.copy(tree, session.f("L_ModellingTree.qvm"))
    saved = session.f("Saved_ModellingTree.qvm")
    session.run_script(["wait-activation", "wait 4000", "tree-text " + session.f("upgraded.txt"),
                        "save-window-png " + session.f("after.png"),
                        "dialog-answer - file=" + saved, "skin-click btnEKSaveTree", "wait-file " + saved,
                        "answer ignore", "close-all", "quit"],
                       options=["--edition", "1", "-s", order])
    session.check_script_ran()
    # Every stage found what it reads, and the program's forms took every
    # setting and operation the stages give.
    check("Tree upgrade" not in error_log(session), "the upgrade ran without a skipped or unfinished stage")
    upgraded = read(session.f("upgraded.txt"))
    names = captions(upgraded)
    check({"File Impression", "fillet Tip", "Place Components", "Initial Placement", "Shell Feature"} <= names,
          "the edition shows the tree in the current layout")
    check(not ({"File 1", "Fillet 1", "Transform 1", "Shape boolean 1"} & names), "no numbered older item is left")
    check(os.path.exists(saved), "Save tree wrote the upgraded tree")
    if not os.path.exists(saved):
        return

    # The upgraded tree as the plain workbench's tree shows it.
    check(below_root(plain_tree(session, saved, "after_tree")) == below_root(upgraded),
          "the saved tree holds the upgraded tree")

    # The saved tree reopened in the edition: nothing left to upgrade. Then
    # the process buttons, each waiting for its step. The listing has
    # neither the artefact removal nor the copy of the shell, so nothing
    # below the plane cut and offset is built, and the intersection cut and
    # the shell, which need the copy, are left out.
    reopened_order = edition.order_file(session, "S", "esLeft", "S_ModellingTree.qvm")
    shutil.copy(saved, session.f("S_ModellingTree.qvm"))
    rays = session.f("rays.txt")
    open(rays, "w").write("50 0 -4 -1 0 0\n0 50 -5 0 -1 0\n0 -50 -5 0 1 0\n")
    steps = [("btnEKOffsetSurface", 2), ("btnEKRemoveCracks", 3), ("btnEKFillet", 4), ("btnEKStepVent1", 5),
             ("btnEKRemoveMaterial", 6), ("btnEKelectronics", 7), ("btnEKaddmaterial", 8)]
    script = ["wait-activation", "wait 4000", "tree-text " + session.f("reopened.txt")]
    for button, step in steps:
        script += ["skin-click " + button, "wait-skin-step %d 180000" % step, "wait 500",
                   "skin-text " + session.f("step%d_skin.txt" % step)]
        if step == 2:
            script += ["plane-cut-balls " + rays]
    script += ["tree-models " + session.f("models.txt"), "save-window-png " + session.f("step8.png"),
               "answer ignore", "close-all", "quit"]
    logged = len(error_log(session))
    session.run_script(script, timeout=900, options=["--edition", "1", "-s", reopened_order])
    session.check_script_ran()
    check("Tree upgrade" not in error_log(session)[logged:], "the reopened tree needs no stage")
    reopened = read(session.f("reopened.txt"))
    check(reopened == upgraded and reopened != "", "the reopened tree is the saved one, item for item")
    check('dialog "Warning"' not in session.output, "no step warns")
    for _, step in steps:
        check("modelling step %d " % step in read(session.f("step%d_skin.txt" % step)), "step %d entered" % step)
    # The first step reads the upgraded tree's impression.
    models = dict(line.split("\t", 1) for line in read(session.f("models.txt")).splitlines() if "\t" in line)
    check(models.get("Model 95", "0").split("\t")[0] != "0", "the plane cut and offset wrote its model")


def missing_items(session):
    """A tree without the items most stages read still opens: those stages
    are skipped, each with its line in the error log."""
    tree = older_tree(session, [("SFile", "File Impression", 0), ("PModel", "Model 1", 1), ("PModel", "Model 2", 1)],
                      "BareTree")
    order = edition.order_file(session, "B", "esLeft", "B_ModellingTree.qvm")
    shutil.copy(tree, session.f("B_ModellingTree.qvm"))
    logged = len(error_log(session))
    session.run_script(["wait-activation", "wait 3000", "modelling-ears " + session.f("bare_ears.txt"),
                        "tree-text " + session.f("bare.txt"), "answer ignore", "close-all", "quit"],
                       options=["--edition", "1", "-s", order])
    session.check_script_ran()
    check(read(session.f("bare_ears.txt")).startswith("left caption "), "the bare tree's document opens")
    check("Extract Channel" in captions(read(session.f("bare.txt"))), "the stages with their items ran")
    log = error_log(session)[logged:]
    for line in ('Tree upgrade stage 1 skipped: the tree has no "Transform Electronics"',
                 'Tree upgrade stage 43 skipped: the tree has no "Fillet Tip"'):
        check(line in log, "the error log says " + line)


def main():
    return edition.run("modelling_upgrade_", [upgrade_save_reopen_build, missing_items],
                       ["before.png", "after.png", "after_tree.png", "step8.png"])

if __name__ == "__main__":
    sys.exit(main())
