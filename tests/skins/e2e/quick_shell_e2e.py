#!/usr/bin/python3
"""End to end: the quick-shell edition (15) and the shell QA edition (6) in
the real program.

New opens the shipped template "QuickShell/ModellingTree.qvm": the skin adds its ID tag,
shell transform, add/remove material, the impression's copy and the scale
bar, and only the open and options buttons are live. "-s" with an order
file beside the tree's folder (the window opened by the main window's
open button) loads the order's impression at the start
without a dialog: the open button is then off and the steps on. Shell QA:
New opens "OstravaQCTree.qvm" with the open button and the report buttons
live and the later steps waiting. Each window
is saved as a picture (WB_SCREENSHOT_DIR keeps them).

Usage: quick_shell_e2e.py PATH/TO/workbench
"""

import os
import re
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402

check = support.check
e2e = support.e2e


def read(path):
    return open(path, errors="replace").read() if os.path.exists(path) else ""


def button(skin, name):
    """(enabled) of a skin button in a skin-text, None without it."""
    found = re.search(r"^button %s visible=\d enabled=(\d)" % name, skin, re.M)
    return None if found is None else found.group(1) == "1"


ADDED = ("Text", "Model 10", "Transform Shell", "Model 11", "Add/Remove Material", "Model 12",
         "Copy Original Impression", "Original Impression", "Scale")


def new_document(session):
    session.run_script(["wait-activation", "new-document", "wait 1500", "skin-text " + session.f("new_skin.txt"),
                        "tree-text " + session.f("new_tree.txt"), "save-window-png " + session.f("new.png"), "quit"],
                       options=["--edition", "15"])
    session.check_script_ran()
    skin = read(session.f("new_skin.txt"))
    check("skin TKestrelSkin" in skin, "the document carries the quick-shell skin")
    check(button(skin, "btnOpen") is True, "Open Scanned Model is enabled at the start")
    check(button(skin, "btnOptions") is True, "Options is enabled at the start")
    check(button(skin, "btnSave") is False, "Save waits for the impression")
    tree = read(session.f("new_tree.txt"))
    for text in ("File Impression", "Plane Cut Impression", "Transducer Exit") + ADDED:
        check(text in tree, "the template tree holds %s" % text)


def order(session):
    orders = os.path.join(session.files, "orders")
    os.makedirs(os.path.join(orders, "A"))
    tree = os.path.join(orders, "A", "A_ModellingTree.qvm")
    shutil.copy(os.path.join(session.folder, "QuickShell", "ModellingTree.qvm"), tree)
    open(os.path.join(orders, "ear.stl"), "wb").write(e2e.binary_stl(e2e.sphere_facets(8.0, 24, 48)))
    open(os.path.join(orders, "A.xml"), "w").write(
        "<Order><HearingAid><ScanModel>ear.stl</ScanModel></HearingAid></Order>\n")
    # "-s" opens no document by itself: the main window's open button does,
    # and the skin takes the tree from the command line.
    session.run_script(["wait-activation", "toolbar-click btnSkinOpenTree", "wait 2500", "skin-text " + session.f("order_skin.txt"),
                        "save-window-png " + session.f("order.png"), "quit"],
                       options=["--edition", "15", "-s", tree])
    session.check_script_ran()
    skin = read(session.f("order_skin.txt"))
    check(button(skin, "btnOpen") is False, "an order's window keeps Open Scanned Model off")
    check(button(skin, "btnOffset") is True, "an order's window offers the steps at once")
    check(button(skin, "btnViewOriginalImpression") is True, "the order's impression was loaded at the start")


def shell_qa(session):
    session.run_script(["wait-activation", "new-document", "wait 1500", "skin-text " + session.f("qa_skin.txt"),
                        "tree-text " + session.f("qa_tree.txt"), "save-window-png " + session.f("qa.png"), "quit"],
                       options=["--edition", "6"])
    session.check_script_ran()
    skin = read(session.f("qa_skin.txt"))
    check("skin TekSkinQA" in skin, "the document carries the shell QA skin")
    check(button(skin, "btnQopen") is True, "Open original model is enabled at the start")
    check(button(skin, "btnQopenreference") is False, "Open model waits for the reference")
    check(button(skin, "btnReportText") is True, "the report buttons are live from the start")
    tree = read(session.f("qa_tree.txt"))
    for text in ("Model file 1", "Model file 2", "Transform 3", "Register transform", "2D slice 1",
                 "Difference map 1", "Generate report 1"):
        check(text in tree, "the QA template holds %s" % text)


def main():
    program = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="wb_quick_shell_e2e_")
    try:
        session = support.Session(program, work)
        os.environ["WB_DATA_ROOT"] = os.path.join(work, "data") + "/"
        new_document(session)
        order(session)
        shell_qa(session)
        session.keep_pictures("quick_shell_", ["new.png", "order.png", "qa.png"])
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
