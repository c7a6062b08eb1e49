#!/usr/bin/python3
"""End to end: every process step of the hearing-shell modelling edition (1)
entered in the real program, each with its editor.

A new document on the template opens a generated impression with "Open
scanned model", and the process buttons are pressed in order up to "Final":
after each the skin must be at the button's step with the editor of that
step's feature open and shown. With "two-orders", "-s" opens a left and a
right ear's order; each ear is made active in turn and run the same way up
to "Final", and "Save model" on the right ear writes its files without a
question while the program keeps running with the left ear still open; both
then close. The window, and for the new document the open editor, are saved
as a picture at each step (WB_SCREENSHOT_DIR keeps them).

Usage: modelling_edition_steps_e2e.py PATH/TO/workbench [two-orders]
"""

import os
import re
import sys

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "scanner", "e2e"))
import modelling_ears_copy_e2e as ears  # noqa: E402
import modelling_edition_e2e as edition  # noqa: E402
import modelling_save_e2e as save  # noqa: E402
import scan_e2e_support as support  # noqa: E402

check = support.check
e2e = support.e2e
read = edition.read

# The tree item whose feature each step's editor edits.
EDITORS = {2: "Plane Cut and Offset", 3: "Remove Artefacts", 4: "fillet Tip", 5: "Step Vent 1",
           6: "Add/Remove Material 1", 7: "Initial Placement", 8: "Add/Remove Material 2", 9: "Spline Cut Full",
           10: "Shell Feature", 12: "Vent Feature", 13: "transducer Exit", 14: "Place Components", 16: "Bool Shapes"}


def editor(skin):
    """(tree item, class, shown) of the open editor in a skin-text."""
    found = re.search(r'^editor "([^"]*)" class (\S+) visible=(\d)$', skin, re.M)
    return (found.group(1), found.group(2), found.group(3) == "1") if found else (None, None, False)


def check_steps(session, prefix, label):
    for _, step in save.STEPS:
        skin = read(session.f("%s%d.txt" % (prefix, step)))
        item, kind, shown = editor(skin)
        check("modelling step %d " % step in skin and item == EDITORS[step] and shown,
              "%s step %d opens the editor of %r (%r, %s, shown %s)" % (label, step, EDITORS[step], item, kind, shown))


def new_document_steps(session):
    open(session.f("ear.stl"), "wb").write(e2e.binary_stl(ears.left_impression()))
    save.write_rays(session)
    lines = ["wait-activation", "new-document", "wait 2000", "open-file " + session.f("ear.stl"),
             "skin-click btnEKopen", "wait 2000", "save-window-png " + session.f("step1.png")]
    lines += save.step_lines(session, lambda step: [
        "skin-text " + session.f("skin%d.txt" % step), "save-window-png " + session.f("step%d.png" % step),
        "save-form-png " + session.f("form%d.png" % step)])
    lines += ["answer ignore", "close-all", "quit"]
    session.run_script(lines, timeout=540, options=["--edition", "1"], drive=save.stop_at_first_failure(session))
    session.check_script_ran()
    check_steps(session, "skin", "the new document's")


def two_orders(session):
    """Both ears to "Final", then the right one saved by the command line."""
    left = edition.order_file(session, "L", "esLeft", "L_ModellingTree.qvm")
    right = edition.order_file(session, "R", "esRight", "R_ModellingTree.qvm")
    open(session.f("ear_L.stl"), "wb").write(e2e.binary_stl(ears.left_impression()))
    open(session.f("ear_R.stl"), "wb").write(e2e.binary_stl(ears.mirrored(ears.left_impression())))
    save.write_rays(session)
    lines = ["wait-activation", "wait 4000"]
    for side in ("L", "R"):
        lines += ["activate-ear " + ("left" if side == "L" else "right")]
        lines += save.step_lines(session, lambda step, side=side: [
            "skin-text " + session.f("%s%d.txt" % (side, step)),
            "save-window-png " + session.f("%s%d.png" % (side, step))])
    lines += ["skin-click btnEKSaveModel", "wait 5000", "skin-text " + session.f("R_saved.txt"),
              "document-count " + session.f("count_saved.txt"), "modelling-ears " + session.f("ears_saved.txt"),
              "activate-ear left", "skin-text " + session.f("L_after.txt"),
              "save-window-png " + session.f("saved.png"),
              # The unsaved left ear asks before it closes; the saved one not.
              "answer ignore", "close-all", "document-count " + session.f("count_closed.txt"), "quit"]
    session.run_script(lines, timeout=840, options=["--edition", "1", "-s", left, right],
                       drive=save.stop_at_first_failure(session))
    session.check_script_ran()
    check_steps(session, "L", "the left ear's")
    check_steps(session, "R", "the right ear's")
    saved_at = session.output.find("skin-click btnEKSaveModel")
    after = session.output[saved_at:] if saved_at >= 0 else ""
    check(saved_at >= 0 and not re.search(r'dialog "|^(Warning|Confirmation|Message):', after.split("close-all")[0],
                                          re.M), "the command-line save asked nothing")
    for suffix in list(save.OUTPUTS.values()) + save.PRINTERS:
        check(os.path.exists(session.f("R" + suffix)), "the right ear's save wrote R%s" % suffix)
        check(not os.path.exists(session.f("L" + suffix)), "the left ear wrote no L%s" % suffix)
    saved = read(session.f("R_saved.txt"))
    check("terminating 0" in saved, "the program keeps running after the save with two ears open")
    check(re.search(r'^caption "\(saved\) ', saved, re.M) is not None, "the saved ear's caption says so")
    check(read(session.f("count_saved.txt")).strip() == "2", "both documents stay open after the save")
    ears_saved = read(session.f("ears_saved.txt"))
    check(re.search(r"^left .* step 16", ears_saved, re.M) is not None, "the left ear stays at Final")
    check("modelling step 16 " in read(session.f("L_after.txt")), "the left ear still answers at Final")
    check(read(session.f("count_closed.txt")).strip() == "0", "both documents close")


def main():
    if sys.argv[2:] == ["two-orders"]:
        return edition.run("modelling_edition_two_orders_", [two_orders],
                           ["L%d.png" % s for _, s in save.STEPS] + ["R%d.png" % s for _, s in save.STEPS] +
                           ["saved.png"])
    return edition.run("modelling_edition_steps_", [new_document_steps],
                       ["step1.png"] + ["step%d.png" % s for _, s in save.STEPS] +
                       ["form%d.png" % s for _, s in save.STEPS])


if __name__ == "__main__":
    sys.exit(main())
