#!/usr/bin/python3
"""End to end: the milling edition (5) in the real program.

"workbench --edition 5" opens the shipped milling tree; the command script
opens a closed shell (a rounded cylinder) through "Open modelled model",
goes Rough preview -> Preview -> Milling, sets Vector speed 50 on the
normal user's panel and presses "&Start". A stand-in runner (a script that
writes its arguments one a line and ends with 0) is the installation's
runner. Below the data root the files 1_fine.nc, 1_fine.dmc, 1_rough.nc,
1_rough.dmc and the combined 1.dmc exist; the combined program is the rough
lines, the thirteen fixed lines and the fine lines (and the closing of the
fine program's open run); the rough G-code holds the incision, the fine
none; the programs hold "VS 12500" and "VA 75000"; the runner got exactly
two arguments, the faceplate system and the combined program's name. The
view opened in perspective; after the job "Save model" is offered, the
operator answers "Autosave files?" with No and names the tree in the save
dialog, and the program ends by itself.

A third start with "-f" and an order file naming a copy of that tree and
the shell: the choose-faceplate dialog asks for the system (the script
picks the third), the job runs for it and the program ends by itself.

A second start with "-f" and the saved tree as an order's milling tree:
"Open modelled model" stays disabled, Start ends the program by itself with
exit code 0 and the tree is saved as base + "_MillingTreeOut.qvm".

Usage: milling_e2e.py PATH/TO/workbench
"""

import math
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

FIXED = ["LE", "AMS", "DP ,,0", "SP 25000, 25000, 25000", "AC 256000, 256000, 256000",
         "DC 256000, 256000, 256000", "SP 25000, 25000, 25000", "PA , -20000", "BG Y", "AM", "PA 0", "BG X", "AM"]


def shell_facets(radius=8.0, height=3.0, segments=96):
    """A cylinder about the z axis with its rims rounded (radius 1), wound
    outwards; fine enough for the milling offset."""
    corners = [(0, 0), (radius - 1, 0)]
    corners += [(radius - 1 + math.sin(math.radians(a)), 1 - math.cos(math.radians(a))) for a in range(10, 91, 10)]
    corners += [(radius, height - 1)]
    corners += [(radius - 1 + math.cos(math.radians(a)), height - 1 + math.sin(math.radians(a)))
                for a in range(10, 91, 10)]
    corners += [(0, height)]
    profile = [corners[0]]
    for (r0, z0), (r1, z1) in zip(corners, corners[1:]):
        n = max(1, int(math.ceil(math.hypot(r1 - r0, z1 - z0) / 0.25)))
        profile += [(r0 + (r1 - r0) * k / n, z0 + (z1 - z0) * k / n) for k in range(1, n + 1)]

    def at(p, k):
        r, z = profile[p]
        a = 2 * math.pi * k / segments
        return (r * math.cos(a), r * math.sin(a), z)
    facets = []
    for p in range(len(profile) - 1):
        for k in range(segments):
            a, b, c, d = at(p, k), at(p, k + 1), at(p + 1, k + 1), at(p + 1, k)
            if profile[p][0] > 0:
                facets.append((a, b, c))
            if profile[p + 1][0] > 0:
                facets.append((a, c, d))
    return facets


def text(path):
    return open(path, errors="replace").read() if os.path.exists(path) else ""


def lines(path):
    return open(path, encoding="latin-1").read().splitlines() if os.path.exists(path) else []


def prepare(session):
    """The runner script, the installation settings and the data root."""
    data = os.path.join(session.work, "data")
    os.makedirs(data)
    os.environ["WB_DATA_ROOT"] = data + "/"
    os.environ["WB_MACHINE_CONFIG_DIR"] = os.path.join(session.work, "machine")
    os.makedirs(os.environ["WB_MACHINE_CONFIG_DIR"])
    runner = session.f("runner.sh")
    with open(runner, "w") as f:
        f.write("#!/bin/sh\nout=\"$(dirname \"$0\")/runner-args.txt\"\n: > \"$out\"\n"
                "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\nexit 0\n")
    os.chmod(runner, 0o755)
    quorin = os.path.join(session.config, "quorin")
    os.makedirs(quorin, exist_ok=True)
    open(os.path.join(quorin, "registry.txt"), "w").write("[SOFTWARE\\\\Quorin]\ns:MillingRunner=%s\n" % runner)
    return data


def interactive_run(session, data):
    shell = session.f("shell.stl")
    open(shell, "wb").write(e2e.binary_stl(shell_facets()))
    session.run_script(["wait-activation", "new-document", "wait 2000", "skin-text " + session.f("skin_start.txt"),
                        "view-perspective " + session.f("perspective.txt"),
                        "button-state " + session.f("perspective_button.txt") + " PerspectiveBtn",
                        "save-window-png " + session.f("milling_toolbar.png"),
                        "skin-click btnEKopen", "wait 500", "set EditSFile " + shell, "ok", "wait 1000",
                        "skin-click btnEKMillPreviewRough", "wait 1000",
                        "save-form-png " + session.f("milling_rough.png"),
                        "skin-click btnEKMillPreview", "wait 1000",
                        "skin-click btnEKfinal", "wait 1000",
                        "set EditVectorSpeed 50", "save-form-png " + session.f("milling_panel.png"),
                        "click Button1", "wait 1000", "skin-text " + session.f("skin_milled.txt"),
                        "answer no",
                        "dialog-answer %s file=%s" % (session.f("save_tree.png"), session.f("shell_MillingTree.qvm")),
                        "skin-click btnEKSaveModel", "wait-terminate 60000"], timeout=600, options=["--edition", "5"])
    session.check_script_ran()
    session.keep_pictures("milling_", ["milling_toolbar.png", "milling_rough.png", "milling_panel.png",
                                       "save_tree.png"])
    check(text(session.f("perspective.txt")).strip() == "1", "the view opened in perspective")
    button = text(session.f("perspective_button.txt")).split()
    check(button[:1] == ["1"], "the Perspective button is down (%s)" % button)
    offered = re.search(r"^button btnEKSaveModel visible=\d enabled=(\d)", text(session.f("skin_milled.txt")), re.M)
    check(offered is not None and offered.group(1) == "1", "\"Save model\" is offered after the milling step")
    check("message (answered no): Autosave files?" in session.output, "the operator was asked whether to autosave")
    check(os.path.exists(session.f("shell_MillingTree.qvm")), "the tree was saved where the save dialog said")
    skin = open(session.f("skin_start.txt"), errors="replace").read() if os.path.exists(
        session.f("skin_start.txt")) else ""
    for name in ("btnEKSaveTree", "btnEKopen", "btnEKMillPreviewRough", "btnEKMillPreview", "btnEKfinal",
                 "btnEKSaveModel"):
        check(re.search(r"^button %s " % name, skin, re.M) is not None, "the toolbar has %s" % name)
    check(re.search(r"^button btnEKopen visible=1 enabled=1 .*glyph=1", skin, re.M) is not None,
          "an enabled button shows its picture")
    check("Unable to perform milling" not in session.output, "the job raised no message")
    names = sorted(os.listdir(data))
    check(names == ["1.dmc", "1_fine.dmc", "1_fine.nc", "1_rough.dmc", "1_rough.nc"],
          "the five files below the data root (%s)" % names)
    rough, fine, combined = (lines(os.path.join(data, n)) for n in ("1_rough.dmc", "1_fine.dmc", "1.dmc"))
    check(len(rough) > 10 and len(fine) > 10, "both programs were written")
    check(combined[:len(rough)] == rough, "the combined program starts with the rough lines")
    check(combined[len(rough):len(rough) + 13] == FIXED, "then the thirteen fixed lines")
    check(combined[len(rough) + 13:len(rough) + 13 + len(fine)] == fine, "then the fine lines")
    check(combined[-2:] == ["LE", "AMS"], "the fine program's run is closed (%s)" % combined[-3:])
    check("VS 12500" in fine and "VA 75000" in fine, "Vector speed 50 gives VS 12500 and VA 75000")
    rough_nc = open(os.path.join(data, "1_rough.nc"), errors="replace").read()
    fine_nc = open(os.path.join(data, "1_fine.nc"), errors="replace").read()
    check("(Incision Start)" in rough_nc, "the rough G-code holds the incision")
    check("Incision" not in fine_nc, "the fine G-code none")
    args = lines(session.f("runner-args.txt"))
    check(len(args) == 2 and args[1] == os.path.join(data, "1.dmc") and args[0] != "",
          "the runner got the system and the program (%s)" % args)


def order_run(session, data):
    tree = session.f("shell_MillingTree.qvm")
    if not check(os.path.exists(tree), "the first start saved the tree"):
        return
    for name in os.listdir(data):
        os.remove(os.path.join(data, name))
    session.run_script(["wait-activation", "wait 2000", "skin-text " + session.f("skin_order.txt"),
                        "skin-click btnEKfinal", "wait 1000", "click Button1", "wait-terminate 120000"],
                       timeout=600, options=["--edition", "5", "-f", tree])
    session.check_script_ran()
    skin = open(session.f("skin_order.txt"), errors="replace").read() if os.path.exists(
        session.f("skin_order.txt")) else ""
    opened = re.search(r"^button btnEKopen visible=\d enabled=(\d)", skin, re.M)
    check(opened is not None and opened.group(1) == "0", "\"Open modelled model\" stays disabled")
    check("Autosave files?" not in session.output, "no autosave question for an order")
    check(os.path.exists(session.f("shell_MillingTreeOut.qvm")), "the tree was saved as base + _MillingTreeOut.qvm")
    check(os.path.exists(os.path.join(data, "1.dmc")), "the order's job wrote the combined program")


def order_file_run(session, data):
    tree = session.f("order_MillingTree.qvm")
    if not check(os.path.exists(session.f("shell_MillingTree.qvm")), "the first start saved the tree"):
        return
    shutil.copy(session.f("shell_MillingTree.qvm"), tree)
    order = session.f("order.xml")
    open(order, "w").write("<Job><HearingAid><MillTree>order_MillingTree.qvm</MillTree>"
                           "<MillModel>shell.stl</MillModel></HearingAid></Job>")
    for name in os.listdir(data):
        os.remove(os.path.join(data, name))
    session.run_script(["dialog-answer %s ComboBoxFaceplateSystem=2 click BtnOK" % session.f("choose_system.png"),
                        "wait-activation", "wait 2000", "skin-text " + session.f("skin_order_file.txt"),
                        "skin-click btnEKfinal", "wait 1000", "click Button1", "wait-terminate 120000"],
                       timeout=600, options=["--edition", "5", "-f", order])
    session.check_script_ran()
    session.keep_pictures("milling_", ["choose_system.png"])
    check('dialog "Choose Faceplate System" answered' in session.output, "the dialog asked for the system")
    skin = open(session.f("skin_order_file.txt"), errors="replace").read() if os.path.exists(
        session.f("skin_order_file.txt")) else ""
    opened = re.search(r"^button btnEKopen visible=\d enabled=(\d)", skin, re.M)
    check(opened is not None and opened.group(1) == "0", "\"Open modelled model\" stays disabled for the order")
    args = lines(session.f("runner-args.txt"))
    check(len(args) == 2 and args[0] == "Faceplate 3", "the runner got the chosen system (%s)" % args)
    check(os.path.exists(session.f("order_MillingTreeOut.qvm")), "the order's tree was saved as _MillingTreeOut.qvm")


def main():
    program = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="wb_milling_e2e_")
    try:
        session = support.Session(program, work)
        data = prepare(session)
        interactive_run(session, data)
        order_run(session, data)
        order_file_run(session, data)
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
