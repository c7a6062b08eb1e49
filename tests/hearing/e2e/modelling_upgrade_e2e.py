#!/usr/bin/python3
"""End to end: an older modelling tree brought up to date in the real program.

The tree maker makes a tree in the numbered scheme of the oldest layout
(the listing of the upgrade's unit tests, with its older forms). The plain
workbench shows it as it was saved. An order naming it opens it in the
hearing-shell modelling edition (1), which shows the tree in the current
layout; "Save tree" saves that, and the plain workbench shows the saved
tree item for item. The layout just before the placement features (the
tree maker makes it from the unit tests' listing) is upgraded and saved
the same way; reopened, a second upgrade finds nothing to do, and the
process buttons take it through its steps up to the shell (10) on an
ear-like impression, with no warning: each step's model up to the second
add/remove material (8) written and read by admesh as one piece, open
where the plane cut went, and the shell built. A bare older
tree, without the items most stages read, opens all the same, each
skipped stage named in the error log. The trees before and after and
steps 8 and 10 are saved as pictures (WB_SCREENSHOT_DIR keeps them).

Usage: modelling_upgrade_e2e.py PATH/TO/workbench PATH/TO/scanning-tree-maker
"""

import os
import re
import shutil
import subprocess
import sys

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


def captions(text):
    return {caption for _, caption in tree_lines(text)}


def older_tree(session, items, name):
    """An older tree, made by the tree maker from its listing: ITEMS (kind,
    text, depth), or without them the listing of NAME beside the unit
    tests."""
    # Not beside the tree: the maker writes its time report there.
    os.makedirs(os.path.join(session.work, "listing"), exist_ok=True)
    listing = os.path.join(session.work, "listing", name + ".txt")
    if items is None:
        shutil.copy(os.path.join(here, "..", "skin", name + ".txt"), listing)
    else:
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


def upgrade_and_save(session, tree, name):
    """TREE opened in the edition through an order that names it and saved
    with "Save tree": the tree-text of the upgrade (NAME_upgraded.txt, its
    window NAME_after.png) and the saved tree's path."""
    order = edition.order_file(session, name, "esLeft", name + "_ModellingTree.qvm")
    shutil.copy(tree, session.f(name + "_ModellingTree.qvm"))
    saved = session.f(name + "_Saved.qvm")
    logged = len(error_log(session))
    session.run_script(["wait-activation", "wait 4000", "tree-text " + session.f(name + "_upgraded.txt"),
                        "save-window-png " + session.f(name + "_after.png"),
                        "dialog-answer - file=" + saved, "skin-click btnEKSaveTree", "wait-file " + saved,
                        "answer ignore", "close-all", "quit"],
                       options=["--edition", "1", "-s", order])
    session.check_script_ran()
    # Every stage found what it reads, and the program's forms took every
    # setting and operation the stages give.
    check("Tree upgrade" not in error_log(session)[logged:], "the upgrade ran without a skipped or unfinished stage")
    check(os.path.exists(saved), "Save tree wrote the upgraded tree")
    return read(session.f(name + "_upgraded.txt")), saved


def numbered_tree(session):
    """The oldest layout, numbered names and older forms, comes out in the
    current layout and is saved as such."""
    tree = older_tree(session, OLDER_TREE, "NumberedTree")
    if not os.path.exists(tree):
        return
    before = plain_tree(session, tree, "before")
    check(len(tree_lines(before)) == len(OLDER_TREE) + 1, "the older tree opens with its %d items" % len(OLDER_TREE))
    check({"File 1", "Fillet 1", "Transform 1"} <= captions(before), "the older tree keeps its numbered names")
    upgraded, saved = upgrade_and_save(session, tree, "N")
    names = captions(upgraded)
    check({"File Impression", "fillet Tip", "Place Components", "Initial Placement", "Shell Feature"} <= names,
          "the edition shows the tree in the current layout")
    check(not ({"File 1", "Fillet 1", "Transform 1", "Shape boolean 1"} & names), "no numbered older item is left")
    if os.path.exists(saved):
        check(tree_lines(plain_tree(session, saved, "after_tree")) == tree_lines(upgraded),
              "the saved tree holds the upgraded tree, under its one root")


# The process buttons after the impression and the step each enters.
STEPS = [("btnEKOffsetSurface", 2), ("btnEKRemoveCracks", 3), ("btnEKFillet", 4), ("btnEKStepVent1", 5),
         ("btnEKRemoveMaterial", 6), ("btnEKelectronics", 7), ("btnEKaddmaterial", 8), ("btnEKintersection", 9),
         ("btnEKshell", 10)]
# The models the steps write: the ear below the plane cut, open
# where the cut went through it.
BUILT = ["Model 2", "Model 3", "Step Vent 1 input", "model 9", "model 22", "Model 58", "model 27"]


def admesh_parts(path):
    """(read without errors, number of parts, facets with an open edge) of
    an STL file, by admesh."""
    run = subprocess.run(["admesh", path], capture_output=True, text=True)
    parts = re.search(r"Number of parts\s*:\s*(\d+)", run.stdout)
    edges = [re.search(r"Facets with\s+%d disconnected edges?\s*:\s*(\d+)" % n, run.stdout) for n in (1, 2, 3)]
    if run.returncode != 0 or parts is None or None in edges:
        return False, 0, 0
    return True, int(parts.group(1)), sum(int(e.group(1)) for e in edges)


def upgrade_save_reopen_build(session):
    """The layout just before the placement features, as the tree maker
    makes it for the unit tests too: upgraded, saved, reopened with nothing
    left to upgrade, and built by the process buttons up to the shell."""
    tree = older_tree(session, None, "OlderModellingTree")
    if not os.path.exists(tree):
        return
    upgraded, saved = upgrade_and_save(session, tree, "O")
    check({"Place Components", "Initial Placement", "Shell Feature"} <= captions(upgraded),
          "the edition shows the tree in the current layout")
    check(not ({"Transform Electronics", "Extract Channel", "Auto Carving"} & captions(upgraded)),
          "the items the placement features replace are gone")
    if not os.path.exists(saved):
        return

    # The saved tree reopened in the edition on an ear-like impression:
    # nothing left to upgrade. Then the process buttons, each waiting for
    # its step.
    order = edition.order_file(session, "S", "esLeft", "S_ModellingTree.qvm")
    shutil.copy(saved, session.f("S_ModellingTree.qvm"))
    open(session.f("ear_S.stl"), "wb").write(e2e.binary_stl(ears.left_impression()))
    plane = [(30, -5, 0, -1, 0, 0), (-30, -5, 0, 1, 0, 0), (0, -5, 30, 0, 0, -1)]
    open(session.f("plane_rays.txt"), "w").write("".join("%g %g %g %g %g %g\n" % r for r in plane))
    script = ["wait-activation", "wait 4000", "tree-text " + session.f("reopened.txt")]
    for button, step in STEPS:
        script += ["skin-click " + button, "wait-skin-step %d 180000" % step, "wait 500",
                   "skin-text " + session.f("step%d_skin.txt" % step)]
        if step == 2:
            script += ["plane-cut-balls " + session.f("plane_rays.txt")]
        if step == 8:
            script += ["save-window-png " + session.f("step8.png")]
        if step == 9:
            # The intersection cut's "Place", as a user presses it.
            script += ["click BtnEKSkinPlace", "wait 1000"]
    script += ["tree-models " + session.f("models.txt"), "save-window-png " + session.f("step10.png")]
    script += ["tree-model-save %s %s" % (session.f("built_%d.stl" % i), node) for i, node in enumerate(BUILT)]
    script += ["answer ignore", "close-all", "quit"]
    logged = len(error_log(session))
    session.run_script(script, timeout=900, options=["--edition", "1", "-s", order])
    session.check_script_ran()
    check("Tree upgrade" not in error_log(session)[logged:], "the reopened tree needs no stage")
    reopened = read(session.f("reopened.txt"))
    check(reopened == upgraded and reopened != "", "the reopened tree is the saved one, item for item")
    check('dialog "Warning"' not in session.output, "no step warns")
    for _, step in STEPS:
        check("modelling step %d " % step in read(session.f("step%d_skin.txt" % step)), "step %d entered" % step)
    models = edition.tree_models(read(session.f("models.txt")))
    check(models.get("model 33", 0) > 0, "the shell step built the shell (%s facets)" % models.get("model 33"))
    for i, node in enumerate(BUILT):
        check(models.get(node, 0) > 0, "the steps wrote %s (%s facets)" % (node, models.get(node)))
        read_ok, parts, opened = admesh_parts(session.f("built_%d.stl" % i))
        check(read_ok and parts == 1 and opened > 0,
              "admesh reads %s as one piece, open at the cut (%d parts, %d open facets)" % (node, parts, opened))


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
    return edition.run("modelling_upgrade_", [numbered_tree, upgrade_save_reopen_build, missing_items],
                       ["before.png", "N_after.png", "after_tree.png", "O_after.png", "step8.png", "step10.png"])

if __name__ == "__main__":
    sys.exit(main())
