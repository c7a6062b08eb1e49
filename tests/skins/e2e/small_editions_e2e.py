#!/usr/bin/python3
"""End to end: the small editions in the real program, each on its shipped tree.

Verify DMC (14): New opens "VerifyDMCTree.qvm" of the program folder and the
editor of "Verify DMC" at once. Texture projection (11) and BRDF (13): the
start's open dialog takes the shipped tree; "Open Scanned Model" opens the
scanned file's editor, "Texture Projection" the set-texture form or the BRDF
material, which the BRDF skin added behind "Model 1". Identify (10) with
"-i" and a tree: the open button is disabled, Identify enabled, and its
click opens the ID tag's editor. Scanner verification (25): New opens the
standard self-test tree with its four buttons and enables the main window's
Normal/Super User button. Each window is saved as a
picture (WB_SCREENSHOT_DIR keeps them).

Usage: small_editions_e2e.py PATH/TO/workbench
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
    """(enabled) of a process button in a skin-text, None without it."""
    found = re.search(r"^button %s visible=\d enabled=(\d)" % name, skin, re.M)
    return None if found is None else found.group(1) == "1"


def verify_dmc(session):
    session.run_script(["wait-activation", "new-document", "wait 1500", "tree-text " + session.f("dmc_tree.txt"),
                        "save-window-png " + session.f("verify_dmc.png"),
                        "save-form-png " + session.f("verify_dmc_editor.png"), "quit"], options=["--edition", "14"])
    session.check_script_ran()
    tree = read(session.f("dmc_tree.txt"))
    for text in ("File Geometry", "Model 1", "Verify DMC", "Model 2"):
        check(text in tree, "the verify-DMC tree holds %s" % text)
    check(os.path.exists(session.f("verify_dmc_editor.png")), "the editor of Verify DMC is open")


def texture(session, edition, shipped, second, picture):
    tree = os.path.join(session.folder, "Trees", shipped)
    session.run_script(["dialog-answer - file=" + tree, "wait-activation", "new-document", "wait 1500",
                        "skin-text " + session.f(picture + "_start.txt"),
                        "skin-click btnOpen", "wait 800", "save-window-png " + session.f(picture + "_open.png"),
                        "skin-click btnProject", "wait 800", "tree-text " + session.f(picture + "_tree.txt"),
                        "save-window-png " + session.f(picture + "_project.png"),
                        "save-form-png " + session.f(picture + "_editor.png"), "quit"],
                       options=["--edition", str(edition)])
    session.check_script_ran()
    skin = read(session.f(picture + "_start.txt"))
    check(button(skin, "btnOpen") is True, "edition %d: Open Scanned Model is enabled at the start" % edition)
    check(button(skin, "btnProject") is False, "edition %d: Texture Projection waits for the open step" % edition)
    check(os.path.exists(session.f(picture + "_editor.png")), "edition %d: the second step's editor is open" % edition)
    tree_text = read(session.f(picture + "_tree.txt"))
    check(second in tree_text, "edition %d: the tree holds %s" % (edition, second))
    return tree_text


def identify(session):
    tree = session.f("shell_IdentifyTree.qvm")
    shutil.copy(os.path.join(session.folder, "Trees", "IdentifyTree.qvm"), tree)
    session.run_script(["wait-activation", "wait 1500", "skin-text " + session.f("identify_start.txt"),
                        "skin-click btnEKfinal", "wait 800", "save-window-png " + session.f("identify.png"),
                        "save-form-png " + session.f("identify_editor.png"),
                        "quit"], options=["--edition", "10", "-i", tree])
    session.check_script_ran()
    skin = read(session.f("identify_start.txt"))
    check(button(skin, "btnEKopen") is False, "integration mode disables Open")
    check(button(skin, "btnEKfinal") is True, "integration mode enables Identify")
    check(os.path.exists(session.f("identify_editor.png")), "Identify opened its item's editor")


def scanner_verification(session):
    session.run_script(["wait-activation", "new-document", "wait 1500",
                        "skin-text " + session.f("vexil_start.txt"), "tree-text " + session.f("vexil_tree.txt"),
                        "button-state %s btnSkinSuperUser" % session.f("vexil_user.txt"),
                        "toolbar-click btnSkinSuperUser", "save-window-png " + session.f("scanner_verification.png"),
                        "quit"],
                       options=["--edition", "25"])
    session.check_script_ran()
    skin = read(session.f("vexil_start.txt"))
    for name, enabled in (("btnScanProperties", True), ("btnPerformScan", True), ("btnShowQuality", False),
                          ("btnSaveBatch", False)):
        check(button(skin, name) is enabled, "%s is %s at the start" % (name, "enabled" if enabled else "disabled"))
    check(read(session.f("vexil_user.txt")).split()[1:] == ["1", "1"],
          "the Normal/Super User button is shown and enabled (%s)" % read(session.f("vexil_user.txt")).strip())
    tree = read(session.f("vexil_tree.txt"))
    for text in ("Scan type request", "Scan 1", "Scan 3", "Point analysis 1", "Point cloud quality 1"):
        check(text in tree, "the self-test tree holds %s" % text)


def main():
    program = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="wb_small_editions_e2e_")
    try:
        session = support.Session(program, work)
        os.environ["WB_DATA_ROOT"] = os.path.join(work, "data") + "/"
        verify_dmc(session)
        texture(session, 11, "TextureProjectionTree.qvm", "Texture Projection", "texture")
        brdf = texture(session, 13, "BRDFVisualizationTree.qvm", "BRDF", "brdf")
        check("Model 2" in brdf, "the BRDF skin added the material's model node")
        identify(session)
        scanner_verification(session)
        session.keep_pictures("small_editions_", ["verify_dmc.png", "verify_dmc_editor.png", "texture_open.png",
                                                  "texture_editor.png", "brdf_editor.png", "identify.png",
                                                  "identify_editor.png", "scanner_verification.png"])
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
