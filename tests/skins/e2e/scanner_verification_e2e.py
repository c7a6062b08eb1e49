#!/usr/bin/python3
"""End to end: the scanner verification edition (25) against our scan-server
simulator.

First start with the shipped settings ("standard"): New opens the standard
self-test tree, one click on "Perform scan" runs the scanner-type request;
the simulator's scanner is a swing-axis one, so the settings take "swing"
(in the user's copy of "ScannerSelfTest.xml"), the message says so and the
run ends there. Second start: the swing tree opens, the one click runs the
request and all four scans without further clicks, the analysis is rebuilt
and "Save batch" (the save dialog answered) writes one point file per model
node, the tree and the settings' copy under the tree's name and the date.
Third start, the simulator gone: the saved tree opened with the dialog
reloads its point files instead of scanning.

Usage: scanner_verification_e2e.py PATH/TO/workbench PATH/TO/scanserver-sim
"""

import datetime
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


def enabled(skin, name):
    found = re.search(r"^button %s visible=\d enabled=(\d)" % name, skin, re.M)
    return found is not None and found.group(1) == "1"


def models(path):
    """Model node text -> vertex count, from a tree-models listing."""
    counts = {}
    for line in read(path).splitlines():
        fields = line.split("\t")
        if len(fields) >= 2 and fields[1].isdigit():
            counts[fields[0]] = int(fields[1])
    return counts


def main():
    program, simulator = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="wb_scanner_verification_e2e_")
    try:
        session = support.Session(program, work)
        f = session.f
        os.environ["WB_DATA_ROOT"] = os.path.join(work, "data") + "/"
        quorin = os.path.join(session.config, "quorin")
        os.makedirs(quorin, exist_ok=True)
        sim, port = session.start_simulator(simulator)
        open(os.path.join(quorin, "registry.txt"), "w").write(
            "[SOFTWARE\\\\Quorin\\\\Scanner]\ni:ScanServerPort=%d\n" % port)
        batch = f("batch")
        os.makedirs(batch)
        try:
            session.run_script(["wait-activation", "new-document", "wait 1000", "skin-click btnPerformScan",
                                "wait-message 120000 The scanner type has been changed", "quit"],
                               timeout=300, options=["--edition", "25"])
            session.check_script_ran()
            stored = read(os.path.join(quorin, "ScannerSelfTest.xml"))
            check('Value="swing"' in stored, "the settings took the reported type swing")

            session.run_script(["wait-activation", "new-document", "wait 1000",
                                "tree-text " + f("swing_tree.txt"), "skin-click btnPerformScan", "wait 150000",
                                "skin-text " + f("swing_done.txt"), "tree-models " + f("swing_models.txt"),
                                "save-window-png " + f("scanner_verification_done.png"),
                                "dialog-answer - file=" + os.path.join(batch, "Model1.pta"),
                                "skin-click btnSaveBatch", "wait 1000", "quit"],
                               timeout=500, options=["--edition", "25"])
            session.check_script_ran()
        finally:
            sim.terminate()
            sim.wait()
        check("Scan 4" in read(f("swing_tree.txt")), "the swing tree opened (four scans)")
        skin = read(f("swing_done.txt"))
        check(enabled(skin, "btnSaveBatch") and enabled(skin, "btnShowQuality"),
              "after the one click every button is enabled")
        counts = models(f("swing_models.txt"))
        for n in range(1, 5):
            check(counts.get("Model %d" % n, 0) > 1000, "scan %d filled its model node (%s)" % (n, counts))
        stamp = datetime.date.today().strftime("%Y%m%d")
        tree = os.path.join(batch, "ScannerSelfTestSwingTree_%s.qvm" % stamp)
        # Beside them the document's modelling-time report of the saved tree.
        names = sorted(n for n in os.listdir(batch) if not n.endswith(".txt"))
        check(names == sorted(["Model%d.pta" % n for n in range(1, 5)] +
                              ["ScannerSelfTestSwingTree_%s.qvm" % stamp, "ScannerSelfTestSwingTree_%s.xml" % stamp]),
              "the batch holds the point files, the tree and the settings (%s)" % names)
        check('Value="swing"' in read(os.path.join(batch, "ScannerSelfTestSwingTree_%s.xml" % stamp)),
              "the batch's settings are the self test's")

        if os.path.exists(tree):
            session.run_script(["dialog-answer - file=" + tree, "wait-activation", "toolbar-click btnSkinOpenTree",
                                "wait 1000", "skin-click btnPerformScan", "wait 20000",
                                "tree-models " + f("reload_models.txt"), "quit"],
                               timeout=300, options=["--edition", "25"])
            session.check_script_ran()
            counts = models(f("reload_models.txt"))
            for n in range(1, 5):
                check(counts.get("Model %d" % n, 0) > 1000, "the saved point file %d was reloaded (%s)" % (n, counts))
        session.keep_pictures("", ["scanner_verification_done.png"])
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
